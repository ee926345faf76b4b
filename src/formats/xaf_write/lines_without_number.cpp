/*
 * Turns the per-journal tallies into report notes: a line count for each, then any nonzero
 * balance.
 */
#include "formats/xaf_write/lines_without_number.h"

#include "formats/xaf_write/line_rules.h"

namespace sorvex::xafwrite {

void LinesWithoutNumber::Note(FitNotes& notes) const {
  for (const auto& [jrnID, j] : journals_)
    notes.Note(linekind::kWithoutNumber, "dagboeken",
               jrnID + ": " + std::to_string(j.lines) + (j.lines == 1 ? " regel" : " regels"));
  // A second loop, so all counts are noted before any balance; -5 cents reads "-0.05".
  for (const auto& [jrnID, j] : journals_)
    if (j.cents != 0)
      notes.Note(linekind::kWithoutNumberUnbalanced, "dagboeken", jrnID + ": debet min credit " + CentsText(j.cents, '.'));
}

}  // namespace sorvex::xafwrite
