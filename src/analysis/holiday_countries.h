#pragma once
// Which public holidays each administration is checked against: those of
// the country its file gives, where the program knows them, else the Dutch
// ones, and which administrations that leaves on the Dutch calendar without
// being Dutch as far as their files tell.
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace sorvex::analysis {

struct HolidayAdministration {
  std::string company, year, name;
  std::string given;     // the two-letter country its file gives ("" none)
  std::string calendar;  // the country of the calendar used
  bool byKind = false;   // French because its file is a FEC file, which names no country
};

// A country as files write it ("no", " NO "), as two capitals; "" for
// anything else.
std::string CountryCode(std::string_view text);

// Each administration of the header rows once (company and year), in the
// order read, under `filterAnd` (a condition on Algemeen starting with
// " AND ", or "").
std::vector<HolidayAdministration> HolidayAdministrations(db::Connection& c, const std::string& filterAnd);

// "" when every administration is checked against the holidays of the
// country its file names, or is Dutch; else the note naming the others:
// those on the Dutch calendar, and FEC files on the French one.
std::string CalendarNote(const std::vector<HolidayAdministration>& admins);

}  // namespace sorvex::analysis
