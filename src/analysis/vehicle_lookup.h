#pragma once
// The vehicle-registration lookup over HTTPS: certificates checked, a cap on
// the reply, a non-2xx status a failure. Failures are told through the user
// notifier; the table then has its two heads only.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

inline constexpr const char* kVehicleServiceSetting = "RDWservice";
inline constexpr const char* kDefaultVehicleService = "https://opendata.rdw.nl";

// The configured service address, or the default while the setting is empty.
std::string VehicleServiceAddress();
// A query value: letters, digits and "-._~" as they are, the rest as %XX.
std::string PercentEncodeQueryValue(std::string_view text);

// The table and what the user is to be told about it, in order.
struct VehicleLookupResult {
  Dataset table;
  std::vector<std::string> messages;
};

struct VehicleLookup {
  std::string serviceAddress;  // empty: the setting
  std::chrono::milliseconds timeout{10000};
  std::string caFile;  // tests trust their own certificate
  // Tells nobody, so it may run on any thread; the caller passes the
  // messages on.
  VehicleLookupResult Fetch(const std::string& plate) const;
  // Fetch, with the messages told through the user notifier.
  Dataset Lookup(const std::string& plate) const;
};
