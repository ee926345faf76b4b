#pragma once
// What the application object knows without a window: its version data and
// the hand-over of a document that the desktop gives to the running program.
#include <filesystem>

namespace sorvex::app {

// Fixed when the program is built. The version the program shows, stores and
// compares is DECLenFUNCTIES::sProgvers ("2.15a"), not these.
struct VersionData {
  int MajorVersion = 2;
  int MinorVersion = 15;
  int BugVersion = 0;
  int NonReleaseVersion = 0;
  int StageCode = 3;  // final release
  const char* LongVersion = "2.15";
  const char* ShortVersion = "2.15";
  const char* PackageInfo = "Sorvex";
};
inline constexpr VersionData kVersionData{};

// A document handed to the program: when it is an existing file, marks it
// as the input of the next read job (DECLenFUNCTIES::bOpenAppWithFile and
// fOpenAppdirect) and answers true; otherwise changes nothing.
bool HandOverDocument(const std::filesystem::path& file);

}  // namespace sorvex::app
