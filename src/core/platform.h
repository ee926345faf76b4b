#pragma once
// Stand-ins for the operating-system services the engine needs. The windows
// fill in what only they can know (the appearance) at start-up.
#include <atomic>
#include <cstdint>
#include <string>

namespace sorvex::platform {

struct OsVersion {
  std::string name;  // "Linux"; empty when the system could not be asked
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::string build = "0";
};

// Version numbers of the running system (kernel release here).
OsVersion QueryOsVersion();

// True when the program is shown in a dark appearance; set by the windows.
inline std::atomic<bool> darkMode{false};

}  // namespace sorvex::platform
