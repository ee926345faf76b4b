/*
 * Decides whether a pivot needs the warning that its rows may mix administrations, by comparing
 * the selected administrations on just the columns the pivot has. A missing file, a database error
 * or fewer than two selected administrations gives no note.
 */
#include "viewer/pivot_note.h"

#include <set>
#include <system_error>

#include "core/db.h"
#include "core/text.h"
#include "database/main_filter_selection.h"

namespace sorvex::viewer {

std::string PivotNote(const Dataset& pivot, const std::filesystem::path& data) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data, ec)) return {};
  bool company = false, year = false;
  for (std::int64_t c = 1; c <= pivot.colcount; ++c) {
    company = company || EqualsNoCase(pivot.GetHead(c), "companyIdent");
    year = year || EqualsNoCase(pivot.GetHead(c), "fiscalYear");
  }
  try {
    db::Connection conn(data, db::OpenMode::ReadOnly);
    const auto selected = database::SelectedAdministrations(conn);
    if (selected.size() < 2) return {};
    // Apart when the columns it has tell every selected one from the others.
    std::set<std::string> told;
    for (const auto& id : selected)
      told.insert((company ? id.companyIdent : std::string()) + '\x1f' + (year ? id.fiscalYear : std::string()));
    // One company with years 2022 and 2023 gives two entries when the pivot has fiscalYear, but
    // one when it has companyIdent alone, and then the note appears.
    return told.size() == selected.size() ? std::string() : std::string(kPivotMergesAdministrations);
  } catch (const db::Error&) {
    return {};
  }
}

}  // namespace sorvex::viewer
