#pragma once
// Asks the maker's web server whether a newer version of the program exists.
#include <chrono>
#include <string>
#include <string_view>

namespace DECLenFUNCTIES {

// The setting that holds the server address (for example
// "https://www.example.org/"); empty, the default, means no check.
inline constexpr const char* kUpdateServerSetting = "UpdateServer";
// Where the version text lies below the server address.
inline constexpr const char* kUpdateTextPath = "update/sorvex.txt";

// True when the program is up to date or the check failed or is switched
// off; false when the server names a newer version, whose message (when the
// reply has one) is left in sUpdate. Blocks for at most the time-out.
bool Uptodate();
// The check against the given server address.
bool UptodateFrom(std::string_view serverAddress,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The decision on a reply body, given the program's own version.
bool UptodateFromReply(std::string_view body, std::string_view ownVersion);

}  // namespace DECLenFUNCTIES
