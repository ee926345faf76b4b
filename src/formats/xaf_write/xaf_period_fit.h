#pragma once
// The periods of an XAF 3 or 4.0 file as its schema wants them: a period
// number of at most three digits on every transaction, and a period list
// that holds every number a transaction names. A stored number the schema
// cannot hold ("2015", "24-01") becomes the month of the transaction date;
// a number the stored list lacks gets a period dated from its transactions.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/stored_date.h"
#include "formats/xaf_write/xaf_fit_notes.h"

namespace sorvex::xafwrite {

struct FittedPeriod {
  std::string number, desc, startDate, startTime, endDate, endTime;
};

// Whether the schema holds a period number: one to three digits.
inline bool PeriodNumberFits(std::string_view n) {
  if (n.empty() || n.size() > 3) return false;
  for (char ch : n)
    if (ch < '0' || ch > '9') return false;
  return true;
}

class PeriodFit {
 public:
  // Reads the stored periods and the period numbers and dates of the lines.
  PeriodFit(db::Connection& conn, FitNotes& fits);

  const std::vector<FittedPeriod>& Periods() const { return periods_; }

  // The number to write for a transaction with this stored number and date
  // (nothing: none could be derived, the stored text is written).
  std::string_view Number(std::string_view stored, const std::optional<CalendarDate>& date, std::string_view key) {
    if (PeriodNumberFits(stored)) return stored;
    return derived(stored, date, key);
  }

 private:
  struct Range {
    std::optional<CalendarDate> first, last;
    void Add(const std::optional<CalendarDate>& d);
  };
  std::string_view derived(std::string_view stored, const std::optional<CalendarDate>& date, std::string_view key);
  // Whether the line dates are needed to complete the list.
  static bool neededLineDates(db::Connection& conn);
  // The stored periods that fit, then one per used number the list lacks.
  void fillStored(db::Connection& conn, const std::map<int, Range>& used);
  FitNotes& fits_;
  std::vector<FittedPeriod> periods_;
  std::map<int, std::string> listedText_;  // a listed number's value and text
  std::string number_;
};

// The transaction date as the writers take it: trDt, else effDate; a text
// that reads as the number 0 counts as none.
std::optional<CalendarDate> TransactionDateOf(std::string_view trDt, bool trDtZero, std::string_view effDate,
                                              bool effDateZero);

}  // namespace sorvex::xafwrite
