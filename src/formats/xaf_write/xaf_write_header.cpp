/*
 * Supplies the XAF header's values: HeaderRow reads them by column name, and WriteHeaderDate turns
 * to DerivedHeaderDate when the stored text is empty or not a date. Each derivation leaves a note,
 * with or without a result.
 */
#include "formats/xaf_write/xaf_write_header.h"

#include <chrono>

namespace sorvex::xafwrite {

std::optional<CalendarDate> DerivedHeaderDate(WriteContext& ctx, std::string_view tag, std::string_view fiscalYear) {
  std::optional<CalendarDate> d;
  std::string how;
  if (tag == "dateCreated") {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    d = CivilFromDays(days.time_since_epoch().count());
    how = "de datum van vandaag geschreven";
  } else {
    const bool start = tag != "endDate";
    // Digits only and no leading zero, so stoi cannot throw: "2023" gives 2023-01-01 or
    // 2023-12-31, while "2023-2024" falls through to the transaction dates.
    const bool year = fiscalYear.size() == 4 &&
                      fiscalYear.find_first_not_of("0123456789") == std::string_view::npos && fiscalYear[0] != '0';
    if (year) {
      d = CalendarDate{std::stoi(std::string(fiscalYear)), start ? 1 : 12, start ? 1 : 31};
      how = std::string("de ") + (start ? "eerste" : "laatste") + " dag van fiscalYear geschreven";
    } else {
      // An aggregate without GROUP BY returns a row even when nothing matches, so step()
      // succeeding does not yet mean a date was found.
      auto st = ctx.conn.prepare(std::string("SELECT ") + (start ? "min" : "max") +
                                 "(trDt) FROM Transactieregels WHERE trDt IS NOT NULL AND CAST(trDt AS INTEGER) <> 0");
      if (st.step()) d = ReadStoredDate(Text(st, 0));
      how = std::string("de ") + (start ? "eerste" : "laatste") + " transactiedatum geschreven";
    }
  }
  if (d)
    ctx.fits.Note(std::string(tag) + " ontbrak in de header: " + how, "waarde", IsoDateText(*d));
  else
    ctx.fits.Note(std::string(tag) + " ontbrak in de header en is niet af te leiden: leeg geschreven (het bestand "
                  "voldoet daar niet aan het schema)",
                  "waarde", tag);
  return d;
}

// Members initialise in declaration order: the statement must exist before its columns are looked
// up and its single step is taken.
HeaderRow::HeaderRow(db::Connection& conn)
    : row_(conn.prepare("SELECT * FROM Algemeen")), cols_(row_), hasRow_(row_.step()) {}

std::string HeaderRow::Value(std::string_view column) const {
  // The column must exist, also when there is no row.
  const int c = cols_[column];
  return hasRow_ ? std::string(Text(row_, c)) : std::string();
}

}  // namespace sorvex::xafwrite
