/*
 * Runs one blocking libcurl exchange per call. Get and Post both go through Perform, which makes a
 * fresh handle, sets the shared options, lets the caller's function add its own and then turns the
 * outcome into a Response. The reply streams through collect into the Response's body until the
 * size cap is passed.
 */
#include "core/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace sorvex::http {

namespace {

void globalInit() {
  // The first requests may come from several threads at once; call_once lets one initialise
  // libcurl while the others wait.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t cap;
  bool overflow = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Tested before appending, so the body never exceeds the cap: with 65000 bytes held and a cap of
  // 65536, a block of 1000 is refused whole.
  if (sink->body->size() + n > sink->cap) {
    // The refused write makes libcurl report a general write error; this flag lets Perform name
    // the real cause.
    sink->overflow = true;
    return 0;  // ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

}  // namespace

// One exchange; `prepare` adds what a method needs to the handle.
template <typename F>
Response Perform(const Request& request, F&& prepare) {
  globalInit();
  Response out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    out.error = "libcurl kon niet worden gestart";
    return out;
  }
  CURL* c = curl.get();
  Sink sink{&out.body, request.maxBytes};
  const long ms = static_cast<long>(request.timeout.count());
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects only onwards to https, never down to plain http.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   request.connectTimeout.count() > 0 ? static_cast<long>(request.connectTimeout.count()) : ms);
  if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
  // Keeps libcurl from using signals for time-outs, which is unsuited to a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Sorvex");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  prepare(c);

  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  if (sink.overflow) {
    // A cut-off body is dropped so that it can't pass for a whole reply.
    out.body.clear();
    out.error = "antwoord te groot";
  } else if (rc != CURLE_OK) {
    out.body.clear();
    out.error = curl_easy_strerror(rc);
  } else {
    // Tells only that the exchange completed: a 404 also gives ok, so callers must look at status.
    out.ok = true;
  }
  return out;
}

Response Get(const Request& request) {
  return Perform(request, [](CURL*) {});
}

Response Post(const Request& request, const std::string& body, const std::vector<std::string>& headers) {
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  // libcurl keeps only the pointer to this list, so it must outlive the Perform call below.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owned(list, &curl_slist_free_all);
  return Perform(request, [&](CURL* c) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    // The explicit length lets a body with zero bytes go out whole; libcurl doesn't copy the data.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, owned.get());
  });
}

}  // namespace sorvex::http
