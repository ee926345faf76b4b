/*
 * Fetches a short text from the configured server and compares the version in it with the
 * program's own. Uptodate reads the address, UptodateFrom does the request, and UptodateFromReply
 * decides: the reply is split at bars, the first field being the version and the second the
 * message put in sUpdate. A failed request is passed on as an empty body.
 */
#include "core/update_check.h"

#include <string>
#include <vector>

#include "core/http_client.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/text.h"

namespace DECLenFUNCTIES {

namespace {

// "2.9" is compared as "2.09", so that it sorts before "2.15".
std::string padded(std::string_view version) {
  std::string v(version);
  // Only three-character versions get the zero, as the comparison is by text: "2.15" stays as it
  // is.
  if (v.size() == 3) v = v.substr(0, 2) + "0" + v.substr(2);
  return sorvex::ToLowerUtf8(v);
}

std::vector<std::string_view> splitBars(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find('|', start);
    // The piece after the last bar is added too, so even an empty text gives one field and
    // fields[0] exists.
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

// "/n" (either case) stands for a line break.
std::string lineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string updateUrl(std::string_view server) {
  std::string url(sorvex::TrimView(server));
  if (!url.empty() && url.back() != '/') url += '/';
  return url + kUpdateTextPath;
}

}  // namespace

bool UptodateFromReply(std::string_view body, std::string_view ownVersion) {
  const auto fields = splitBars(body);
  // An empty version sorts before or equal to any other, so an empty reply counts as up to date.
  if (padded(fields[0]) <= padded(ownVersion)) return true;
  if (fields.size() > 1) sUpdate = lineBreaks(fields[1]);
  return false;
}

bool UptodateFrom(std::string_view serverAddress, std::chrono::milliseconds timeout) {
  if (sorvex::TrimView(serverAddress).empty()) return true;
  sorvex::http::Request request;
  request.url = updateUrl(serverAddress);
  request.timeout = timeout;
  const auto reply = sorvex::http::Get(request);
  // No reply, a time-out or an error status all count as an empty reply.
  const bool good = reply.ok && reply.status >= 200 && reply.status < 300;
  return UptodateFromReply(good ? reply.body : std::string(), sProgvers);
}

bool Uptodate() { return UptodateFrom(sGetALGEMEEN(kUpdateServerSetting)); }

}  // namespace DECLenFUNCTIES
