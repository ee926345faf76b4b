// The registration record of a licence plate from the vehicle authority's
// open-data service, as Element/Inhoud rows.
#include <nlohmann/json.hpp>

#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/vehicle_lookup.h"
#include "core/http_client.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "core/user_notifier.h"

namespace {

constexpr const char* kResourcePath = "/resource/m9d7-ebf2.json";
// One mebibyte, 1,048,576 bytes, passed with the request as the limit on the reply.
constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

// Strings are taken out directly because dump would keep their quotes. Null becomes an empty text,
// and other values keep their JSON form: 5 gives "5" and true gives "true".
std::string ValueText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

}  // namespace

// The setting is read on each call, so a changed address counts from the next lookup.
std::string VehicleServiceAddress() {
  std::string v = DECLenFUNCTIES::sGetALGEMEEN(kVehicleServiceSetting);
  return v.empty() ? std::string(kDefaultVehicleService) : v;
}

// Works byte by byte on UTF-8: a space (0x20) becomes %20 and é (0xC3 0xA9) becomes %C3%A9. The
// bytes must be unsigned, or those from 0x80 up would give a negative index into hex.
std::string PercentEncodeQueryValue(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                       ch == '-' || ch == '.' || ch == '_' || ch == '~';
    if (plain) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// Shows nothing itself: each failure adds one message and returns the table with its two headings
// but no rows. An empty plate returns the same table without a message or a request.
VehicleLookupResult VehicleLookup::Fetch(const std::string& plate) const {
  VehicleLookupResult out;
  Dataset& ds = out.table;
  ds.AddHead("Element", kTypeText);
  ds.AddHead("Inhoud", kTypeText);
  const std::string trimmed = sorvex::Trim(plate);
  if (trimmed.empty()) return out;

  const std::string base = serviceAddress.empty() ? VehicleServiceAddress() : serviceAddress;
  // The plate travels to an outside service: never over plain http.
  if (base.rfind("https://", 0) != 0) {
    out.messages.push_back("Fout bij ophalen kentekengegevens: het adres van de dienst is geen https-adres.");
    return out;
  }
  sorvex::http::Request request;
  request.url = base + kResourcePath + "?kenteken=" + PercentEncodeQueryValue(sorvex::ToUpperUtf8(trimmed));
  request.timeout = timeout;
  request.maxBytes = kMaxReplyBytes;
  request.caFile = caFile;
  const sorvex::http::Response reply = sorvex::http::Get(request);
  if (!reply.ok) {
    out.messages.push_back("Fout bij ophalen kentekengegevens: " + reply.error);
    return out;
  }
  // An error status is a failure even when its body happens to be a list.
  if (reply.status < 200 || reply.status > 299) {
    out.messages.push_back("Fout bij ophalen kentekengegevens: de dienst antwoordde met status " +
                           std::to_string(reply.status) + ".");
    return out;
  }
  // The ordered variant keeps the fields in the order of the reply; plain json would sort them by
  // name.
  nlohmann::ordered_json value;
  try {
    value = nlohmann::ordered_json::parse(reply.body);
  } catch (const nlohmann::json::exception& e) {
    out.messages.push_back(std::string("JSON-fout: ") + e.what());
    return out;
  }
  if (!value.is_array()) {
    out.messages.push_back("De server gaf geen geldige lijst terug.");
    return out;
  }
  // An empty list is a valid answer, so it gives a row in the table rather than a message.
  if (value.empty()) {
    ds.AddCell("MELDING", 1, 1);
    ds.AddCell("Geen gegevens gevonden voor kenteken", 1, 2);
    return out;
  }
  // Just the first record is shown, one row per field, with rows and columns counted from 1.
  const auto& record = value.front();
  if (!record.is_object()) return out;
  std::int64_t row = 1;
  for (const auto& [name, field] : record.items()) {
    ds.AddCell(name, row, 1);
    ds.AddCell(ValueText(field), row, 2);
    ++row;
  }
  return out;
}

Dataset VehicleLookup::Lookup(const std::string& plate) const {
  VehicleLookupResult result = Fetch(plate);
  for (const auto& m : result.messages) sorvex::Notifier().Message(m);
  // The table is returned after a failure too. It is a member of result, so without the move it
  // would be copied.
  return std::move(result.table);
}

Dataset ADFanalyse::DSGetKentekenGegevensViaRDW(const std::string& plate) { return VehicleLookup{}.Lookup(plate); }
