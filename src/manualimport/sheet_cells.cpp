#include "manualimport/sheet_cells.h"

#include <cmath>

#include "core/number_text.h"
#include "core/stored_date.h"

namespace sorvex::manualimport {

namespace {

// Days since 1970-01-01 to a calendar date (proleptic Gregorian).
CalendarDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

constexpr std::int64_t kDays1899_12_31 = -25568;  // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;
constexpr double kLastSerial = 2958465;           // 9999-12-31 in the 1900 count

}  // namespace

std::string CellNumberText(double value) {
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
