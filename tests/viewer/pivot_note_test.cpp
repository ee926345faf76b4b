// The note of a viewer pivot over several administrations: given when the
// main filter selects more than one and the pivot's columns do not tell
// them apart, never otherwise.
#include "viewer/pivot_note.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "database/main_filter_selection.h"
#include "support/filter_fixture.h"

namespace {

using namespace sorvex;

// The table gets headings but no rows, so the outcome rests on column names, the filter and the
// database.
Dataset Heads(const std::vector<std::string>& heads) {
  Dataset d;
  for (const auto& h : heads) d.AddHead(h, 1);
  return d;
}

TEST(PivotNote, GivenWhereThePivotCannotTellTheAdministrationsApart) {
  test::FilterFixture fx;
  {
    // The inner block closes this connection before PivotNote is handed the same database path.
    db::Connection c(fx.data());
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES ('A', 'Alfa', '2024'), "
           "('B', 'Beta', '2024'), ('A', 'Alfa', '2025')");
  }
  const std::string note(viewer::kPivotMergesAdministrations);
  // Stored are A 2024, B 2024 and A 2025. Without a filter both companyIdent and fiscalYear are
  // needed to silence the note; code A leaves two years, so fiscalYear is enough; year 2024 leaves
  // two companies, so companyIdent is enough.
  const struct {
    std::vector<std::string> codes, years;
    std::vector<std::string> heads;
    std::string said;
  } cases[] = {
      {{}, {}, {"accID", "amnt"}, note},
      {{}, {}, {"accID", "companyIdent", "amnt"}, note},
      {{}, {}, {"accID", "companyIdent", "fiscalYear", "amnt"}, ""},
      {{"B"}, {}, {"accID", "amnt"}, ""},
      {{"A"}, {}, {"accID", "amnt"}, note},
      {{"A"}, {}, {"accID", "fiscalYear", "amnt"}, ""},
      {{}, {"2024"}, {"accID", "companyIdent", "amnt"}, ""},
      {{}, {"2025"}, {"accID", "amnt"}, ""},
  };
  for (const auto& c : cases) {
    database::SetMainFilterConditions(c.codes, c.years);
    EXPECT_EQ(viewer::PivotNote(Heads(c.heads), fx.data()), c.said)
        << c.heads.size() << (c.codes.empty() ? "" : c.codes[0]) << (c.years.empty() ? "" : c.years[0]);
  }
  // PivotNote takes no filter argument, so the last case's year would stay in force unless cleared
  // here.
  database::SetMainFilterConditions({}, {});
  EXPECT_EQ(viewer::PivotNote(Heads({"accID"}), fx.folder() / "geen.sqlite"), "");
}

}  // namespace
