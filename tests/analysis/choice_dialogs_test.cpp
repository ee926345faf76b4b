/*
 * Checks the logic behind the choice dialogs without a window: the row texts offered, the answer
 * strings a choice produces, and how such strings are read back. The lists of subledger kinds and
 * opening periods are read from a database given by its path, and a missing file or table yields
 * an empty list instead of an error. The kinds also follow the shared main filter, which the test
 * concerned sets and clears again; the other functions work on their arguments alone.
 */
#include "analysis/choice_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/db.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using namespace sorvex::analysis;

TEST(SubledgerKindChoice, RowTextsAndAnswers) {
  // The kind is recognised in upper or lower case but shown as it was written. Any other kind
  // keeps the bar with nothing after it, and "CUS" shows that the whole text must match, not its
  // beginning.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"CU", "CU | Debiteuren"}, {"SU", "SU | Leveranciers"}, {"cu", "cu | Debiteuren"},
      {"Su", "Su | Leveranciers"}, {"FA", "FA | "}, {"X", "X | "}, {"CUS", "CUS | "}, {"", " | "}};
  for (const auto& [kind, text] : texts) EXPECT_EQ(SubledgerRowText(kind), text) << kind;

  struct Case {
    std::string kind;
    SubledgerScope scope;
    std::string answer;
  };
  // The kind goes into the answer unchanged, known or not. An empty kind gives an empty answer,
  // not "|bb".
  for (const auto& c : std::vector<Case>{{"CU", SubledgerScope::All, "CU|all"},
                                         {"CU", SubledgerScope::OpeningBalance, "CU|bb"},
                                         {"SU", SubledgerScope::Year, "SU|year"},
                                         {"cu", SubledgerScope::All, "cu|all"},
                                         {"X", SubledgerScope::All, "X|all"},
                                         {"CUS", SubledgerScope::Year, "CUS|year"},
                                         {"", SubledgerScope::OpeningBalance, ""}})
    EXPECT_EQ(SubledgerAnswer(c.kind, c.scope), c.answer) << c.kind;
}

TEST(SubledgerKindChoice, KindsOfTheLoadedAdministrationWithinTheMainFilter) {
  test::LedgerFixture fx;
  {
    db::Connection c = fx.Open();
    // Both extra kinds belong to B'2 but to different years, so the filters below can tell a
    // company filter from a year filter.
    c.exec("INSERT INTO Subadministratie (sbType, sbDesc, companyIdent, fiscalYear) VALUES "
           "('FA', 'Vaste activa', 'B''2', '2024'), ('cu', 'Klanten', 'B''2', '2023')");
  }
  auto rows = [&] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : SubledgerKindRows(fx.data())) out.emplace_back(r.text, r.tag);
    // Sorted here so that the test does not depend on the order of the list. Capitals sort before
    // small letters, which puts "cu" last.
    std::sort(out.begin(), out.end());
    return out;
  };
  test::LedgerFixture::SetFilter({}, {});
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // A kind present in several administrations gives one row, while CU and cu stay apart. The text
  // for FA stays blank although its row in the table has a description.
  EXPECT_EQ(rows(), (Rows{{"CU | Debiteuren", "CU"},
                          {"FA | ", "FA"},
                          {"SU | Leveranciers", "SU"},
                          {"cu | Debiteuren", "cu"}}));
  test::LedgerFixture::SetFilter({"A1"}, {});
  EXPECT_EQ(rows(), (Rows{{"CU | Debiteuren", "CU"}, {"SU | Leveranciers", "SU"}}));
  test::LedgerFixture::SetFilter({"B'2"}, {"2024"});
  // FA is in 2024 and stays; cu is in 2023 and drops out. The quote in the company name must also
  // survive the query.
  EXPECT_EQ(rows(), (Rows{{"CU | Debiteuren", "CU"}, {"FA | ", "FA"}, {"SU | Leveranciers", "SU"}}));
  test::LedgerFixture::SetFilter({}, {});

  EXPECT_TRUE(SubledgerKindRows(fx.data().parent_path() / "geen.sqlite").empty());
  {
    db::Connection c = fx.Open();
    // The file still opens, but the table the list is read from is gone.
    c.exec("DROP TABLE Subadministratie");
  }
  EXPECT_TRUE(SubledgerKindRows(fx.data()).empty());
}

TEST(OpeningBalanceChoice, DistinctPeriodsInTextOrder) {
  test::TempDir dir;
  const auto file = dir.path() / "data.sqlite";
  {
    db::Connection c(file);
    c.exec("CREATE TABLE Transactieregels (periodNumber TEXT)");
    c.exec("INSERT INTO Transactieregels VALUES ('2'), ('10'), ('1'), ('10'), ('12'), (NULL), ('2')");
  }
  // Text order puts "10" and "12" before "2", unlike the numeric order of PeriodList. Doubles
  // appear once, and NULL becomes an empty text at the front.
  EXPECT_EQ(OpeningBalancePeriods(file), (std::vector<std::string>{"", "1", "10", "12", "2"}));
  {
    db::Connection c(file);
    c.exec("DELETE FROM Transactieregels");
  }
  // A table without lines gives no entries at all, not one empty period.
  EXPECT_TRUE(OpeningBalancePeriods(file).empty());
  EXPECT_TRUE(OpeningBalancePeriods(dir.path() / "missing.sqlite").empty());
}

TEST(MappingLevelChoice, StartsAtTwoAndStopsAtBothEnds) {
  MappingLevelChoice m;
  EXPECT_EQ(m.Answer(), "2");
  // From 2, three steps reach the upper end 5; the fourth step below must leave it there.
  for (int i = 0; i < 3; ++i) m.Up();
  EXPECT_EQ(m.Level(), 5);
  m.Up();
  EXPECT_EQ(m.Answer(), "5");
  MappingLevelChoice d;
  d.Down();
  EXPECT_EQ(d.Level(), 1);
  d.Down();
  EXPECT_EQ(d.Answer(), "1");

  // Reads the leading digits and ignores what follows, with 0 when there are none. The limits 1 to
  // 5 belong to the dialog and are not applied here, so "12" stays 12.
  const std::vector<std::pair<std::string, std::int64_t>> answers = {
      {"", 0}, {"1", 1}, {"5", 5}, {"3x", 3}, {"x", 0}, {"12", 12}};
  for (const auto& [text, level] : answers) EXPECT_EQ(MappingLevelFromAnswer(text), level) << text;
}

}  // namespace

namespace {

TEST(TwoOptionChoice, RequestFieldsAndAnswers) {
  struct Case {
    std::string request, title, first, second;
  };
  // Fields after the third are ignored, missing ones are empty, and spaces around a field are
  // kept.
  for (const auto& c : std::vector<Case>{{"T|A|B", "T", "A", "B"},
                                         {"T|A|B|C|D", "T", "A", "B"},
                                         {"|A|", "", "A", ""},
                                         {" T | A |B", " T ", " A ", "B"},
                                         {"T|A", "T", "A", ""},
                                         {"", "", "", ""}}) {
    const auto r = sorvex::analysis::ParseTwoOptionRequest(c.request);
    EXPECT_EQ(r.title, c.title) << c.request;
    EXPECT_EQ(r.first, c.first) << c.request;
    EXPECT_EQ(r.second, c.second) << c.request;
  }
  EXPECT_EQ(sorvex::analysis::TwoOptionAnswer(true), "1");
  EXPECT_EQ(sorvex::analysis::TwoOptionAnswer(false), "2");
  // The first flag chooses E or T and the second M or W, and the two letters are joined in that
  // order.
  EXPECT_EQ(sorvex::analysis::PeriodKindAnswer(true, true), "EM");
  EXPECT_EQ(sorvex::analysis::PeriodKindAnswer(true, false), "EW");
  EXPECT_EQ(sorvex::analysis::PeriodKindAnswer(false, true), "TM");
  EXPECT_EQ(sorvex::analysis::PeriodKindAnswer(false, false), "TW");
}

}  // namespace
