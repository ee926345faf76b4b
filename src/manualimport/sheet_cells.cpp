#include "manualimport/sheet_cells.h"

#include <cmath>

#include "core/number_text.h"
#include "core/stored_date.h"

namespace sorvex::manualimport {

namespace {

constexpr std::int64_t kDays1899_12_31 = -25568;  // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;
constexpr double kLastSerial = 2958465;           // 9999-12-31 in the 1900 count

}  // namespace

std::string CellNumberText(double value) {
  // No finite number: its name, never a made-up 0.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string text = FormatNumber(value, 2, ',', '\0');
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, ",00") == 0) text.resize(text.size() - 3);
  return text;
}

std::string SerialDateText(double serial, bool date1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > kLastSerial) return {};
  const auto days = static_cast<std::int64_t>(std::floor(serial));
  if (date1904) return IsoDateText(CivilFromDays(kDays1904_01_01 + days));
  // The 1900 count holds a 29 February 1900 that never was (serial 60).
  if (days == 60) return {};
  return IsoDateText(CivilFromDays(kDays1899_12_31 + (days > 60 ? days - 1 : days)));
}

}  // namespace sorvex::manualimport
