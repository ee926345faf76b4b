#pragma once
// Plain HTTP(S) requests to outside services through libcurl: time-outs,
// certificate checks on, a cap on the reply's size, http and https only.
#include <chrono>
#include <cstddef>
#include <string>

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
  std::size_t maxBytes = 64 * 1024;
};

Response Get(const Request& request);

}  // namespace sorvex::http
