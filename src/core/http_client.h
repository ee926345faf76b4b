#pragma once
// Plain HTTP(S) requests to outside services through libcurl: time-outs,
// certificate checks on, a cap on the reply's size, http and https only.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace sorvex::http {

struct Response {
  bool ok = false;     // a reply arrived, within the size cap
  long status = 0;     // HTTP status, 0 without a reply
  std::string body;
  std::string error;   // what went wrong when !ok
};

struct Request {
  std::string url;
  std::chrono::milliseconds timeout{10000};  // for the whole exchange
  std::chrono::milliseconds connectTimeout{0};  // 0: the same as timeout
  std::size_t maxBytes = 64 * 1024;
  std::string caFile;  // trust this certificate file instead of the system's (tests)
};

Response Get(const Request& request);
// A POST of `body` with the given header lines ("Name: value").
Response Post(const Request& request, const std::string& body, const std::vector<std::string>& headers);

}  // namespace sorvex::http
