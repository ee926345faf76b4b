#pragma once
// Web pages opened in the user's browser: any web address (a relation's web
// site), the company-register pages of a chamber-of-commerce or Belgian
// company number, and a route planner on the route of one trip. Only http
// and https addresses ever reach the browser. The register and route
// service addresses are settings with defaults.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::viewer {

// Hands an address to the system's handler for web pages; the windows
// install theirs, tests a recorder. Until then nothing opens.
class WebPageOpener {
 public:
  virtual ~WebPageOpener() = default;
  virtual void Open(const std::string& url) = 0;
};
std::shared_ptr<WebPageOpener> WebPages();
// An empty pointer puts the one that opens nothing back.
void SetWebPageOpener(std::shared_ptr<WebPageOpener> opener);

// Settings holding the addresses of the outside pages; each value ends where
// the number (or the route query) is appended.
inline constexpr const char* kRegisterPageNLSetting = "RegisterPageNL";
inline constexpr const char* kRegisterPageBESetting = "RegisterPageBE";
inline constexpr const char* kRouteServiceSetting = "RouteService";
inline constexpr const char* kDefaultRegisterPageNL = "https://www.kvk.nl/orderstraat/product-kiezen/?kvknummer=";
inline constexpr const char* kDefaultRegisterPageBE =
    "https://kbopub.economie.fgov.be/kbopub/toonondernemingps.html?ondernemingsnummer=";
inline constexpr const char* kDefaultRouteService = "https://www.google.com/maps/dir/";

// The setting's value, or the default while it is empty.
std::string ServiceAddress(const char* setting, const char* fallback);

// The address as it may be opened: "http://" put in front when it names no
// scheme; nothing when its scheme is not http or https or it has no host.
std::optional<std::string> WebAddress(std::string_view address);

// RFC 3986 percent-encoding of every byte but letters, digits and "-._~".
std::string PercentEncode(std::string_view text);

// A register number as it may go into an address: ASCII letters and digits
// only, percent-encoded.
std::string RegisterNumber(std::string_view text);

// The register pages of a company number, in the order they open: the
// chamber of commerce page for a number of exactly 8 characters (with
// "0000" after it), then the Belgian register page for a number beginning
// with "BE" in any case (the 10 characters after it).
std::vector<std::string> RegisterPages(std::string_view number, std::string_view pageNL, std::string_view pageBE);

// The route planner address from one address text to another, by car.
std::string RouteAddress(std::string_view base, std::string_view from, std::string_view to);

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

// Opens a web address in the browser (http or https only; a Dutch message
// when the address is refused).
void ShowURLnow(const std::string& address);

// Opens the route planner on the route of the trip from its start address
// to its end address. Trip numbers are unique only within an administration:
// the other cells of the clicked row (heading, shown text) pick the trip
// among administrations that share the number; when they still leave trips
// with different addresses, nothing is opened and that is said.
void ToonRouteVoorTripGoogle(const std::string& tripID,
                             const std::vector<std::pair<std::string, std::string>>& rowCells = {});

}  // namespace DeclaratiesADF
