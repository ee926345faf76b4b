/*
 * Turns an address text, a company number or a trip into a web address and hands it to the
 * installed opener. ShowURLnow stands in front of that opener: it passes on what WebAddress
 * returns and shows a message when WebAddress returns nothing. The trip route reads both end
 * points from the Ritten table, settles which trip is meant, builds a planner address and takes
 * the same way through ShowURLnow. WebPages and SetWebPageOpener share one static slot, so an
 * opener has to be installed before a page can appear.
 */
#include "viewer/web_openers.h"

#include <algorithm>
#include <optional>

#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/installable.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "core/user_notifier.h"

namespace sorvex::viewer {

namespace {

class NoWebPages : public WebPageOpener {
 public:
  void Open(const std::string&) override {}
};

// The static is built on the first call, so code that runs during start-up of other translation
// units finds it ready.
Installable<WebPageOpener, NoWebPages>& Slot() {
  static Installable<WebPageOpener, NoWebPages> s;
  return s;
}

bool IsAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsSchemeChar(unsigned char c) { return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; }

// The scheme the address names, or "" when it names none. "host:port" and
// "www.example.nl:8080" are read as addresses without a scheme; "mailto:x"
// and "file:/x" as schemes.
std::string_view SchemeOf(std::string_view a) {
  if (a.empty() || !IsAlpha(static_cast<unsigned char>(a[0]))) return {};
  std::size_t i = 1;
  while (i < a.size() && IsSchemeChar(static_cast<unsigned char>(a[i]))) ++i;
  // The scan stops at the first character a scheme cannot hold: "example.nl/a:b" stops at the
  // slash, and its later colon does not count.
  if (i >= a.size() || a[i] != ':') return {};
  const std::string_view scheme = a.substr(0, i);
  const std::string_view rest = a.substr(i + 1);
  if (rest.substr(0, 2) == "//") return scheme;
  if (scheme.find('.') != std::string_view::npos) return {};
  // A digit after the colon is read as a port, so "localhost:8080" names no scheme.
  if (!rest.empty() && IsDigit(static_cast<unsigned char>(rest[0]))) return {};
  return scheme;
}

}  // namespace

std::shared_ptr<WebPageOpener> WebPages() { return Slot().Get(); }
void SetWebPageOpener(std::shared_ptr<WebPageOpener> opener) { Slot().Set(std::move(opener)); }

// The value is trimmed before the test, so a setting of blanks alone also gives the fallback.
std::string ServiceAddress(const char* setting, const char* fallback) {
  std::string value = Trim(DECLenFUNCTIES::sGetALGEMEEN(setting));
  return value.empty() ? fallback : value;
}

std::optional<std::string> WebAddress(std::string_view address) {
  const std::string_view a = TrimView(address);
  if (a.empty()) return std::nullopt;
  // The bytes are taken as unsigned: as signed chars, the UTF-8 bytes above 127 would be negative,
  // fall below 32 and have the address refused.
  for (unsigned char c : a)
    if (c < 32 || c == 127) return std::nullopt;  // line breaks and controls never belong in an address
  const std::string_view scheme = SchemeOf(a);
  std::string url;
  if (scheme.empty()) {
    url = "http://" + std::string(a);
  } else if (EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https")) {
    url = std::string(a);
  } else {
    return std::nullopt;
  }
  // A host must follow the "//".
  const std::size_t start = url.find("//");
  if (start == std::string::npos || start + 2 >= url.size()) return std::nullopt;
  const char first = url[start + 2];
  if (first == '/' || first == '?' || first == '#') return std::nullopt;
  return url;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep both hex indexes between 0 and 15. A blank becomes "%20", and a two-byte
  // UTF-8 character becomes two escapes, such as "%C3%A9".
  for (unsigned char c : text) {
    if (IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string RegisterNumber(std::string_view text) {
  std::string kept;
  for (unsigned char c : text)
    if (IsAlpha(c) || IsDigit(c)) kept += static_cast<char>(c);
  return PercentEncode(kept);
}

std::vector<std::string> RegisterPages(std::string_view number, std::string_view pageNL, std::string_view pageBE) {
  std::vector<std::string> pages;
  // The two tests are independent, so a number can give no page, one, or both: "BE012345" has
  // eight characters and also begins with "BE". "12345678" is looked up as "123456780000".
  if (CharCount(number) == 8) pages.push_back(std::string(pageNL) + RegisterNumber(std::string(number) + "0000"));
  if (StartsWithNoCase(number, "BE")) {
    // Dots and blanks ("BE 0123.456.789") are dropped before the ten
    // characters are taken.
    std::string digits = RegisterNumber(number.substr(2));
    pages.push_back(std::string(pageBE) + digits.substr(0, 10));
  }
  return pages;
}

// Both address texts are encoded, so an "&" or "#" in a street name cannot end its parameter; the
// base goes in as it is.
std::string RouteAddress(std::string_view base, std::string_view from, std::string_view to) {
  return std::string(base) + "?api=1&origin=" + PercentEncode(from) + "&destination=" + PercentEncode(to) +
         "&travelmode=driving";
}

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

using namespace sorvex::viewer;

void ShowURLnow(const std::string& address) {
  if (auto url = WebAddress(address)) {
    WebPages()->Open(*url);
    return;
  }
  sorvex::Notifier().Message("Dit adres wordt niet geopend: alleen webpagina's (http of https) kunnen worden "
                             "geopend.\n" + address);
}

namespace {

// Street, blank, number, extension (directly), ", ", postal code, blank, city.
std::string AddressText(const sorvex::db::Statement& st, int first) {
  // A column without a value counts as empty text while the separators stay, so five such columns
  // give " ,  " and not an empty text.
  auto at = [&](int i) { return st.getOptText(first + i).value_or(""); };
  std::string text = at(0) + " " + at(1);
  text += at(2);
  text += ", " + at(3) + " " + at(4);
  return text;
}

}  // namespace

void ToonRouteVoorTripGoogle(const std::string& tripID,
                             const std::vector<std::pair<std::string, std::string>>& rowCells) {
  // The row's columns that tell trips of one number apart, as the trip list
  // and the table itself show them.
  static const std::pair<const char*, const char*> kTells[] = {
      {"administratie", "CAST(administratie AS TEXT)"},
      {"driverID", "driverID"},
      {"vehicleID", "vehicleID"},
      {"tripType", "tripType"},
      {"tripDescription", "tripDescription"},
      {"beginpunt",
       "startStreetname || ' ' || startNumber || COALESCE(startNumberExtension, '') || ', ' || startPostalCode || "
       "' ' || startCity"},
      {"eindpunt",
       "endStreetname || ' ' || endNumber || COALESCE(endNumberExtension, '') || ', ' || endPostalCode || ' ' || "
       "endCity"},
  };
  // Column order matters: 0 to 4 are the start address, 5 to 9 the end address, and the tells
  // follow from 10. The AddressText calls and the comparison below count on these positions.
  std::string sql =
      "SELECT startStreetname, startNumber, startNumberExtension, startPostalCode, startCity, endStreetname, "
      "endNumber, endNumberExtension, endPostalCode, endCity";
  // Column of the query per tell, and the row's text for it (none: not shown).
  std::vector<std::optional<std::string>> wanted;
  // One pass fills the query and wanted, so wanted[i] belongs to column 10 + i. The expressions
  // are constants; the trip number is bound as a parameter.
  for (const auto& [heading, expression] : kTells) {
    sql += std::string(", COALESCE(") + expression + ", '')";
    std::optional<std::string> value;
    // The first cell with the heading counts. A heading absent from the row leaves no value and is
    // not compared, whereas a cell shown empty must meet an empty stored value.
    for (const auto& [name, shown] : rowCells)
      if (sorvex::EqualsNoCase(name, heading)) {
        value = shown;
        break;
      }
    wanted.push_back(value);
  }
  sql += " FROM Ritten WHERE tripID = ?";
  sorvex::db::Connection c;
  try {
    c = sorvex::analysis::OpenWorkingDatabaseForChange(DECLenFUNCTIES::fappDATA / "data.sqlite");
  } catch (const sorvex::db::Error& e) {
    sorvex::Notifier().Message(std::string("Databasefout: ") + e.what());
    return;
  }
  std::string from, to;
  try {
    auto st = c.prepare(sql);
    st.bind(1, tripID);
    struct Route {
      std::string from, to;
      bool agrees = true;  // with every cell of the row that tells trips apart
    };
    std::vector<Route> routes;
    while (st.step()) {
      Route r{AddressText(st, 0), AddressText(st, 5)};
      for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] && st.getOptText(10 + static_cast<int>(i)).value_or("") != *wanted[i]) r.agrees = false;
      routes.push_back(std::move(r));
    }
    // Shown text may differ from the stored one (an anonymised view): then
    // every trip of the number is a candidate.
    const bool anyAgrees = std::any_of(routes.begin(), routes.end(), [](const Route& r) { return r.agrees; });
    bool found = false;
    for (const Route& r : routes) {
      // Once a trip agrees with the row, those that do not are passed over; when none agrees, all
      // stay in.
      if (anyAgrees && !r.agrees) continue;
      // Several trips with the same two addresses are no conflict, since they give the same route.
      // The first differing address ends the search before anything opens.
      if (found && (r.from != from || r.to != to)) {
        sorvex::Notifier().Message("Rit " + tripID +
                                   " komt in meer dan \xC3\xA9\xC3\xA9n administratie voor met andere adressen; "
                                   "toon de kolom administratie om de rit te kiezen.");
        return;
      }
      from = r.from;
      to = r.to;
      found = true;
    }
    if (!found) {
      sorvex::Notifier().Message("Geen rit gevonden met tripID: " + tripID);
      return;
    }
  } catch (const sorvex::db::Error& e) {
    sorvex::Notifier().Message(std::string("Fout bij ophalen ritgegevens: ") + e.what());
    return;
  }
  c.close();
  // The configured service address also passes the http and https test in ShowURLnow.
  ShowURLnow(RouteAddress(ServiceAddress(kRouteServiceSetting, kDefaultRouteService), from, to));
}

}  // namespace DeclaratiesADF
