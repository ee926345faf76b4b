#pragma once
// The benchmark process's own memory, read from /proc (Linux): what a
// command grew it by and its high-water mark.
#include <filesystem>
#include <string_view>

namespace sorvex::bench {

// A field of /proc/self/status ("VmRSS", "VmHWM") in MB.
double StatusMB(const char* field);
// Starts a new high-water mark at the present resident set.
void ResetPeak();
// The folder named by SORVEX_BENCH_DIR, where a generated database is kept
// between runs; otherwise a new temporary folder "<name>-XXXXXX".
std::filesystem::path KeptDataFolder(std::string_view name);

}  // namespace sorvex::bench
