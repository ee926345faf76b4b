#pragma once
// Where this build put the programs the tests start. The paths live in one
// generated file of the build folder, not on every compile line, so the test
// objects do not depend on the build folder and the compiler cache shares
// them between builds (the sanitizer build reuses the ordinary one's).
namespace sorvex::test {
const char* BuiltProgram();  // the program itself
const char* BuiltProbe();    // sorvex-probe
}  // namespace sorvex::test
