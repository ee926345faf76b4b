/*
 * Checks how the period number of ledger lines is rewritten from one of their dates. Nine fixed
 * lines go into a fresh SQLite file, UpdatePeriods runs on it with a choice code, and periodNumber
 * is read back in rowid order and compared with the list expected for that code. Further tests
 * cover a failing update, a missing file, and the module function that takes its folder and choice
 * from global state.
 */
#include "database/period_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::TaskControl;
using database::TaskEnd;
using Opt = std::optional<std::string>;

namespace {

const Opt N = std::nullopt;

struct Line {
  Opt jrnID, companyIdent, effDate, trDt, period;
};

// Lines of two companies, an opening balance and dates the database cannot read.
const std::vector<Line> kPeriodLines = {
    {"70", "A", "2021-03-15", "2020-12-31", "03"},
    {"70", "A", "2021-01-01", "2021-01-04", "01"},
    {"70", "B", "2021-01-04", "2021-01-01", "01"},
    {"*BB*", "A", "2024-12-31", N, "00"},
    {"70", "A", N, "2021-03-15", "03"},
    {"70", "A", "15-03-2021", "2021-03-15", N},
    {"80", "B", "", "garbage", N},
    {"80", "B", "2021-03-15 13:45:00", "2021-03-15", "3"},
    // A time zone never moves a date into the next or previous month.
    {"80", "A", "2021-12-31T23:30:00-02:00", "2022-01-01T00:30:00+02:00", N},
};

struct PeriodCase {
  const char* choice;
  std::vector<Opt> expected;  // per line
};

// The first letter selects the date, E for effDate and T for trDt, and the second selects month or
// week. Weeks start on Monday and days before the year's first Monday are week 00: 2021-01-01 was
// a Friday, so EW gives 202100, while Monday 2021-01-04 gives 202101. With these four codes a date
// that is NULL, empty or unreadable gives plain "00", even if the line already had a period.
const PeriodCase kCases[] = {
    {"EM", {"202103", "202101", "202101", "202412", "00", "00", "00", "202103", "202112"}},
    {"em", {"202103", "202101", "202101", "202412", "00", "00", "00", "202103", "202112"}},
    {"EW", {"202111", "202100", "202101", "202453", "00", "00", "00", "202111", "202152"}},
    {"TM", {"202012", "202101", "202101", "00", "202103", "202103", "00", "202103", "202201"}},
    {"TW", {"202052", "202101", "202100", "00", "202111", "202111", "00", "202111", "202200"}},
    // Another code only turns missing period numbers into "00".
    {"XX", {"03", "01", "01", "00", "03", "00", "00", "3", "00"}},
    {"", {"03", "01", "01", "00", "03", "00", "00", "3", "00"}},
};

std::filesystem::path MakeDatabase(const test::TempDir& dir) {
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Financial);
  db::Connection c(file);
  db::Transaction tx(c);
  auto ins = c.prepare("INSERT INTO Transactieregels (jrnID, companyIdent, effDate, trDt, periodNumber, amnt) "
                       "VALUES (?, ?, ?, ?, ?, 1)");
  // Insertion order decides the rowids, so a line's position here is also its position in
  // PeriodCase::expected.
  for (const auto& l : kPeriodLines) ins.bindAll(l.jrnID, l.companyIdent, l.effDate, l.trDt, l.period).run();
  tx.commit();
  return file;
}

std::vector<Opt> Periods(const std::filesystem::path& file) {
  db::Connection c(file);
  std::vector<Opt> out;
  for (auto st = c.prepare("SELECT periodNumber FROM Transactieregels ORDER BY rowid"); st.step();)
    out.push_back(st.getOptText(0));
  return out;
}

}  // namespace

TEST(PeriodUpdateTest, ChoicesGiveTheirPeriodNumbers) {
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string("choice ") + k.choice);
    test::TempDir dir;
    // A new database per choice, because the update overwrites periodNumber and the last two cases
    // expect the original values.
    const auto file = MakeDatabase(dir);
    TaskControl control;
    const auto outcome = database::UpdatePeriods(file, k.choice, control);
    ASSERT_EQ(outcome.end, TaskEnd::Completed) << outcome.error;
    EXPECT_EQ(Periods(file), k.expected);
    // Twice is the same as once.
    ASSERT_TRUE(database::UpdatePeriods(file, k.choice, control).ok());
    EXPECT_EQ(Periods(file), k.expected);
  }
}

// The trigger refuses 202412, which EM gives only to the line dated 2024-12-31, so other lines may
// already have been changed when the abort comes. Equal dumps before and after show that no part
// of the update stays.
TEST(PeriodUpdateTest, FailureIsReportedAndChangesNothing) {
  struct Failure {
    const char* name;
    const char* setup;
  };
  const Failure failures[] = {
      {"a line refuses its new period",
       "CREATE TRIGGER refuse BEFORE UPDATE ON Transactieregels WHEN NEW.periodNumber = '202412' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END"},
      {"no transaction lines", "DROP TABLE Transactieregels; CREATE TABLE Other (x)"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    const auto file = MakeDatabase(dir);
    {
      db::Connection c(file);
      c.exec(f.setup);
    }
    const auto before = test::Dump(file);
    TaskControl control;
    const auto outcome = database::UpdatePeriods(file, "EM", control);
    EXPECT_EQ(outcome.end, TaskEnd::Failed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(test::Dump(file), before);
  }
}

TEST(PeriodUpdateTest, MissingDatabaseIsNotOpenedAndChoiceComesFromShare) {
  test::TempDir dir;
  TaskControl control;
  EXPECT_EQ(database::UpdatePeriods(dir / "data.sqlite", "EM", control).end, TaskEnd::NotOpened);

  const auto file = MakeDatabase(dir);
  // Both globals outlive this test, so they are saved here and put back before the last check. The
  // check in between is an EXPECT, which does not leave the function early.
  const auto saved = DECLenFUNCTIES::fappDATA;
  const auto share = DeclaratiesADF::sSHARE.get();
  DECLenFUNCTIES::fappDATA = dir.path();
  DeclaratiesADF::sSHARE = std::string("TM");
  EXPECT_TRUE(DeclaratiesADF::FunctiePERIODENupdate(control).ok());
  DECLenFUNCTIES::fappDATA = saved;
  DeclaratiesADF::sSHARE = share;
  // The first line has trDt 2020-12-31 and effDate 2021-03-15, so 202012 proves that TM was used;
  // EM would give 202103.
  EXPECT_EQ(Periods(file)[0], "202012");
}
