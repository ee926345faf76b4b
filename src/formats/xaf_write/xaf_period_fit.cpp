/*
 * Builds the period list once, in the constructor, and afterwards answers for single transactions
 * whose stored number does not fit. The constructor first asks whether the line dates are needed
 * at all, gathers the first and last date per period number if so, and hands these ranges to the
 * step that completes the stored list. That step also fills the map from number to listed text,
 * which the later answers read. The SQL above the class code and TransactionDateOf apply the same
 * date rule and have to change together.
 */
#include "formats/xaf_write/xaf_period_fit.h"

#include <map>
#include <set>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

namespace {

// Transaction date per line, as TransactionDateOf takes it.
constexpr const char* kLineDates =
    "SELECT ifnull(periodNumber, ''), d, min(d), max(d) FROM (SELECT periodNumber, "
    "CASE WHEN trDt IS NOT NULL AND CAST(trDt AS INTEGER) <> 0 THEN trDt "
    "WHEN effDate IS NOT NULL AND CAST(effDate AS INTEGER) <> 0 THEN effDate END AS d "
    "FROM Transactieregels) GROUP BY 1, substr(d, 1, 7)";

}  // namespace

// first and last are set together by the first date that arrives, so a caller that has checked
// first may read last as well.
void PeriodFit::Range::Add(const std::optional<CalendarDate>& d) {
  if (!d) return;
  if (!first || DaysFromCivil(*d) < DaysFromCivil(*first)) first = d;
  if (!last || DaysFromCivil(*d) > DaysFromCivil(*last)) last = d;
}

// A trDt that is neither empty nor zero decides alone: when it cannot be read the result is
// nothing, and effDate is not tried. The CASE in kLineDates chooses in the same way.
std::optional<CalendarDate> TransactionDateOf(std::string_view trDt, bool trDtZero, std::string_view effDate,
                                              bool effDateZero) {
  if (!trDt.empty() && !trDtZero) return ReadStoredDate(trDt);
  if (!effDate.empty() && !effDateZero) return ReadStoredDate(effDate);
  return std::nullopt;
}

PeriodFit::PeriodFit(db::Connection& conn, FitNotes& fits) : fits_(fits) {
  // The numbers the transactions will carry, with the dates of their lines.
  // Numbers by value: "01" and "1" are the same period.
  std::map<int, Range> used;
  // The dates are read only when needed (a full pass over the lines): when
  // a stored number does not fit, or is not in a complete stored list.
  if (!neededLineDates(conn)) {
    // used is still empty here, which is enough: each stored period has both its dates and each
    // number on the lines is in the list.
    fillStored(conn, used);
    return;
  }
  // One row per stored number and first seven characters of the date, so for "2024-03-15" the
  // group is "2024-03". Column 1 is the date of an arbitrary line of the group, good enough for
  // the month, which they share.
  auto lines = conn.prepare(kLineDates);
  while (lines.step()) {
    const std::string stored(Text(lines, 0));
    std::optional<CalendarDate> first = ReadStoredDate(Text(lines, 2)), last = ReadStoredDate(Text(lines, 3));
    int number = 0;
    if (PeriodNumberFits(stored)) {
      number = std::stoi(stored);
    } else {
      const auto month = ReadStoredDate(Text(lines, 1));
      // Without a readable date there is no month to count under; derived leaves the number of
      // such transactions unchanged too.
      if (!month) continue;
      number = month->month;
    }
    // The entry is made even when neither date can be read, so a number in used may have an empty
    // range; fillStored tests for that.
    used[number].Add(first);
    used[number].Add(last);
  }

  fillStored(conn, used);
}

// Stops at the first reason to read the dates. With periods 1 to 12 stored complete, lines
// numbered "01" are found as 1 and the answer is false; one line without a number, or with "2015",
// makes it true.
bool PeriodFit::neededLineDates(db::Connection& conn) {
  std::set<int> complete;
  auto stored = conn.prepare("SELECT periodNumber, startDatePeriod, endDatePeriod FROM Perioden");
  while (stored.step()) {
    const auto n = Text(stored, 0);
    if (PeriodNumberFits(n) && ReadStoredDate(Text(stored, 1)) && ReadStoredDate(Text(stored, 2)))
      complete.insert(std::stoi(std::string(n)));
    else
      return true;
  }
  auto numbers = conn.prepare("SELECT DISTINCT ifnull(periodNumber, '') FROM Transactieregels");
  while (numbers.step()) {
    const auto n = Text(numbers, 0);
    if (!PeriodNumberFits(n) || !complete.count(std::stoi(std::string(n)))) return true;
  }
  return false;
}

// Rows are taken in stored order and the first usable one of a number wins. A number counts as
// listed only once its period is kept, so a row dropped for lack of dates does not block a later
// row with the same number.
void PeriodFit::fillStored(db::Connection& conn, const std::map<int, Range>& used) {
  std::set<int> listed;
  auto stored = conn.prepare("SELECT * FROM Perioden ORDER BY rowid");
  const Columns c(stored);
  const int number = c["periodNumber"], desc = c["periodDesc"], startDate = c["startDatePeriod"],
            startTime = c["startTimePeriod"], endDate = c["endDatePeriod"], endTime = c["endTimePeriod"];
  while (stored.step()) {
    FittedPeriod p{std::string(Text(stored, number)),    std::string(Text(stored, desc)),
                   std::string(Text(stored, startDate)), std::string(Text(stored, startTime)),
                   std::string(Text(stored, endDate)),   std::string(Text(stored, endTime))};
    if (!PeriodNumberFits(p.number)) {
      fits_.Note("periode met een periodNumber van meer dan drie cijfers of geen getal niet geschreven", "perioden",
                 p.number);
      continue;
    }
    // Cannot throw: PeriodNumberFits has left one to three digits.
    const int value = std::stoi(p.number);
    if (listed.count(value)) {
      fits_.Note("periode met een periodNumber dat al voorkomt niet geschreven", "perioden", p.number);
      continue;
    }
    const auto startRead = ReadStoredDate(p.startDate), endRead = ReadStoredDate(p.endDate);
    const bool start = startRead.has_value(), end = endRead.has_value();
    // The period's times have columns of their own; a time in the date
    // column is not written and so named.
    const auto noteTime = [&](std::string_view tag, const std::string& stored) {
      if (StoredTimeDropped(stored))
        fits_.Note(TimeDroppedNote(tag), "perioden",
                   p.number + " (" + stored + ")");
    };
    // The time has to be noted before the assignment, which replaces the stored text by the bare
    // date.
    if (start) noteTime("startDatePeriod", p.startDate), p.startDate = IsoDateText(*startRead);
    if (end) noteTime("endDatePeriod", p.endDate), p.endDate = IsoDateText(*endRead);
    if (!start || !end) {
      const auto u = used.find(value);
      if (u == used.end() || !u->second.first) {
        fits_.Note("periode zonder begin- of einddatum en zonder transacties niet geschreven", "perioden",
                   p.number);
        continue;
      }
      // Only the missing side is replaced, and its time is cleared because it does not belong to
      // the transaction date. A period stored from 2024-03-01 without an end, last used on
      // 2024-03-28, ends on 2024-03-28.
      if (!start) p.startDate = IsoDateText(*u->second.first), p.startTime.clear();
      if (!end) p.endDate = IsoDateText(*u->second.last), p.endTime.clear();
      fits_.Note("begin- of einddatum van de periode ontbrak: datum van de eerste of laatste transactie geschreven",
                 "perioden", p.number);
    }
    listed.insert(value);
    // Keeps the text as stored, so that derived writes "03" where the list says "03". The copy
    // must come before p is moved away.
    listedText_[value] = p.number;
    periods_.push_back(std::move(p));
  }

  // The map is sorted, so the added periods follow the stored ones in rising order of number.
  for (const auto& [n, range] : used) {
    if (listed.count(n) || !range.first) continue;
    periods_.push_back({std::to_string(n), "", IsoDateText(*range.first), "", IsoDateText(*range.last), ""});
    fits_.Note("periode ontbrak in de periodelijst: toegevoegd met de eerste en laatste transactiedatum", "perioden",
               std::to_string(n));
  }
}

// The result points into the caller's text or into number_, which the next call overwrites, so use
// it before asking again. "2015" dated 2024-03-15 gives "3", or "03" when the list spells it so.
std::string_view PeriodFit::derived(std::string_view stored, const std::optional<CalendarDate>& date,
                                    std::string_view key) {
  if (!date) {
    fits_.Note("periodNumber " + std::string(stored.empty() ? "leeg" : stored) +
                   " niet af te leiden zonder transactiedatum: ongewijzigd geschreven (het bestand voldoet daar "
                   "niet aan het schema)",
               "transacties", key);
    return stored;
  }
  const auto listed = listedText_.find(date->month);
  number_ = listed != listedText_.end() ? listed->second : std::to_string(date->month);
  fits_.Note("periodNumber " + std::string(stored.empty() ? "leeg" : stored) + " vervangen door de maand van trDt",
             "transacties", key);
  return number_;
}

}  // namespace sorvex::xafwrite
