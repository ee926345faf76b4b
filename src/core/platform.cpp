/*
 * Fills an OsVersion from uname; when that call fails the defaults are returned, with an empty
 * name.
 */
#include "core/platform.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <string>

namespace sorvex::platform {

OsVersion QueryOsVersion() {
  OsVersion v;
  utsname u{};
  if (uname(&u) != 0) return v;
  v.name = u.sysname;
  // "6.1.0-18-amd64": major 6, minor 1, build 0.
  const char* p = u.release;
  char* end = nullptr;
  // Each strtoll leaves `end` at the first character it did not take, so "6.1-rc2" stops after
  // minor 1 and build stays "0".
  v.major = std::strtoll(p, &end, 10);
  if (end && *end == '.') {
    v.minor = std::strtoll(end + 1, &end, 10);
    if (end && *end == '.') v.build = std::to_string(std::strtoll(end + 1, &end, 10));
  }
  return v;
}

}  // namespace sorvex::platform
