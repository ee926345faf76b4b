// Reads of payroll files through the window's job worker, the real reader
// and real files, and every payroll result afterwards: one file, the same
// data as a split set, two employers, two years of one employer. Whatever is
// loaded beside an administration, its figures stay its own: a read of
// several gives the one-file results of its files, added up here row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "analysis/index_build.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/job_worker.h"
#include "support/dataset_lines.h"
#include "support/temp_dir.h"
#include "support/text_swaps.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using jobs::JobEnd;

std::string Fixture() {
  return ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
}

// The fixture's payroll of another employer in the same year, with other amounts.
std::string OtherEmployer() {
  return Replaced(Fixture(), {{"001234567L01", "009876543L01"},
                              {"Voorbeeld Loon BV", "Ander Loon BV"},
                              {"<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>"},
                              {"<Bdr>2100.00</Bdr>", "<Bdr>2150.40</Bdr>"},
                              {"<PrAofHg>150.25</PrAofHg>", "<PrAofHg>160.25</PrAofHg>"},
                              {"<EHPubUitk>125.50</EHPubUitk>", "<EHPubUitk>99.00</EHPubUitk>"}});
}

// The same employer a year earlier: other dates and amounts.
std::string EarlierYear() {
  return Replaced(Fixture(), {{"2025-", "2024-"},
                              {"<Bljr>2025</Bljr>", "<Bljr>2024</Bljr>"},
                              {"<Bdr>1000.00</Bdr>", "<Bdr>1250.00</Bdr>"},
                              {"<Bdr>1500.25</Bdr>", "<Bdr>1400.75</Bdr>"},
                              {"<PrUFO>20.00</PrUFO>", "<PrUFO>22.00</PrUFO>"}});
}

// The fixture as two parts, each whole as a part must be (header, employer
// and wage components): employee P001 is in both, with the periods of its
// first income relation in the first part and of its second in the second,
// so its person, documents, addresses, relations and cars come twice.
std::pair<std::string, std::string> SplitSet() {
  const std::string all = Fixture();
  const std::size_t first = all.find("<Wrknmr>");
  const std::size_t second = all.find("<Wrknmr>", first + 1);
  const std::size_t end = all.find("</auditfile>");
  const std::string head = all.substr(0, first), p001 = all.substr(first, second - first),
                    p002 = all.substr(second, end - second);
  const std::size_t relation2 = p001.find("<InkVrhVst><NumIV>2");
  const std::regex periods("<Lntdvk>.*?</Lntdvk>\n?");
  const std::string one = p001.substr(0, relation2), two = p001.substr(relation2);
  return {head + one + std::regex_replace(two, periods, "") + "</auditfile>\n",
          head + std::regex_replace(one, periods, "") + two + p002 + "</auditfile>\n"};
}

// The key columns of a result's rows (with the administration's company and
// year they are one row each), or a list.
struct Shape {
  std::vector<int> keys;  // columns counted from 0; empty: a list
  std::vector<int> sums;
  int sumsFrom = -1;      // every column from here on is a sum too
};

struct Result {
  std::string name;
  std::function<Dataset(ADFanalyse&)> run;
  Shape shape;
};

std::vector<Result> PayrollResults() {
  const auto numbered = [](std::int64_t n, std::string component = "", std::string employee = "",
                           std::string period = "") {
    return [=](ADFanalyse& a) {
      a.XASlooncomp = component;
      a.XASwknrNR = employee;
      a.period = period;
      return a.DSanalyseXAS(n);
    };
  };
  return {
      {"loonstaat", numbered(1), {{0}, {}, 3}},
      {"nettoloon per periode", numbered(2), {{0}, {3}}},
      {"loonstaatkolom 03 van P001", numbered(3, "03", "P001"), {}},
      {"looncomponenten", numbered(4), {{0}, {2, 3}}},
      {"looncomponent L052", numbered(5, "L052"), {}},
      {"werknemers details", numbered(6), {}},
      {"sv dagen", numbered(7), {{0}, {2}}},
      {"auto overzicht", numbered(9), {}},
      {"nettoloon per werknemer", numbered(21), {{0}, {2}}},
      {"nettoloon details", numbered(29), {}},
      {"nettoloon details P002", numbered(29, "", "P002"), {}},
      {"nettoloon details periode 3", numbered(29, "", "", "3"), {}},
      {"loondetails", [](ADFanalyse& a) { return a.DSxasDetails(); }, {}},
      {"premiedruk", [](ADFanalyse& a) { return a.DSxasPremies(); }, {{0}, {2}}},
  };
}

// A row's key with its administration: the last two columns (company and
// year) where the result has them.
std::string Key(const Dataset& ds, std::int64_t row, const Shape& s) {
  std::string key;
  for (int k : s.keys) key += ds.GetCell(row, k + 1) + "\x1f";
  if (ds.colcount >= 2 && ds.GetHead(ds.colcount) == "fiscalYear")
    key += ds.GetCell(row, ds.colcount - 1) + "\x1f" + ds.GetCell(row, ds.colcount);
  return key;
}

// The result of several administrations holds the rows of each alone, each
// as it was: nothing of one is added into a row of the other.
void ExpectRowsOfEach(const Dataset& actual, const std::vector<Dataset>& each, const Shape& shape,
                      const std::string& name) {
  ASSERT_FALSE(each.empty());
  EXPECT_EQ(actual.sHead, each.front().sHead) << name;
  EXPECT_EQ(actual.stype, each.front().stype) << name;
  std::vector<std::string> expected;
  for (const Dataset& ds : each)
    for (const auto& line : Lines(ds)) expected.push_back(line);
  EXPECT_EQ(Sorted(Lines(actual)), Sorted(expected)) << name;
  if (shape.keys.empty()) return;
  std::set<std::string> seen;
  for (std::int64_t r = 1; r <= actual.rowcount; ++r)
    EXPECT_TRUE(seen.insert(Key(actual, r, shape)).second) << name << ": row " << r << " twice";
}

class PayrollAdministrations : public WindowReadTest {
 protected:
  void SetUp() override {
    WindowReadTest::SetUp();
    ADF::bCheckRelaties = true;
    ADF::bDeleteSpecial = false;
    ADF::bOPTIONaddrelationType = false;
  }

  fs::path Write(const std::string& name, const std::string& text) {
    WriteFile(dir / name, text);
    return dir / name;
  }
  // As the window's job: parts of one administration, or separate ones.
  JobEnd Read(std::vector<fs::path> files, bool parts) {
    return ReadAsTheWindow(std::move(files), working, parts, true);
  }
  std::vector<Dataset> Results() const { return ResultsOf(working); }
  static std::vector<Dataset> ResultsOf(const fs::path& database) {
    std::vector<Dataset> out;
    for (const Result& r : PayrollResults()) {
      ADFanalyse a;
      a.fDatabase = database;
      out.push_back(r.run(a));
    }
    return out;
  }
  Dataset Card(const std::function<Dataset(ADFanalyse&)>& run) const {
    ADFanalyse a;
    a.fDatabase = working;
    return run(a);
  }
  // Every result of one file read alone.
  std::vector<Dataset> Alone(const fs::path& file) {
    EXPECT_EQ(Read({file}, false), JobEnd::Completed) << ErrorModule::ReportText();
    return Results();
  }
};

TEST_F(PayrollAdministrations, SplitSetGivesTheFiguresOfTheWholeFile) {
  const fs::path whole = Write("loon.xml", Fixture());
  const std::vector<Dataset> one = Alone(whole);
  const Dataset employer = Card([](ADFanalyse& a) { return a.DSxasInhoudingsplichtige(); });
  const Dataset employee = Card([](ADFanalyse& a) { return a.DSxasWerknemer("P001"); });
  ASSERT_GT(one.front().rowcount, 0);

  const auto [first, second] = SplitSet();
  // Run twice: the second read finds nothing left of the first.
  for (int run = 0; run < 2; ++run) {
    const fs::path a = Write("deel_1.xml", first), b = Write("deel_2.xml", second);
    ASSERT_EQ(Read({a, b}, true), JobEnd::Completed) << ErrorModule::ReportText();
    // The parts repeat their master data value for value: nothing to name.
    EXPECT_EQ(ErrorModule::ReportText().find("Rijen niet opgeslagen"), std::string::npos)
        << ErrorModule::ReportText();
    const std::vector<Dataset> split = Results();
    const auto results = PayrollResults();
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(split[i].sHead, one[i].sHead) << results[i].name;
      EXPECT_EQ(split[i].stype, one[i].stype) << results[i].name;
      EXPECT_EQ(Sorted(Lines(split[i])), Sorted(Lines(one[i]))) << results[i].name;
    }
    EXPECT_EQ(Lines(Card([](ADFanalyse& a) { return a.DSxasInhoudingsplichtige(); })), Lines(employer));
    EXPECT_EQ(Lines(Card([](ADFanalyse& a) { return a.DSxasWerknemer("P001"); })), Lines(employee));
  }
  // The build after the read stored the summary; once a line changes it is
  // read from the lines again, with the same result.
  {
    db::Connection c(working, db::OpenMode::ReadWrite);
    ASSERT_TRUE(analysis::PayrollComponentsCurrent(c));
    c.exec("UPDATE wknrLooncomponent SET Bdr = Bdr WHERE rowid = 1");
    EXPECT_FALSE(analysis::PayrollComponentsCurrent(c));
  }
  const auto results = PayrollResults();
  const std::vector<Dataset> again = Results();
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(Sorted(Lines(again[i])), Sorted(Lines(one[i]))) << results[i].name << " from the lines";
}

// The summary and the payroll sheet are stored after the read. A change of
// anything they show (the employees' names, as anonymising or another tool
// would make it; the component codes that are the sheet's columns; the
// amounts) gives every result as a copy without anything stored gives it.
TEST_F(PayrollAdministrations, AChangeOfWhatTheStoredResultsShowGivesTheFreshResult) {
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"employee names", "UPDATE werknemer SET SignNm = 'Anoniem', Voorl = 'A.'"},
      {"one employee's name", "UPDATE werknemer SET SignNm = SignNm || ' (oud)' WHERE rowid = 1"},
      {"a component code", "UPDATE looncomponent SET LncmpCd = 'X' || LncmpCd WHERE rowid = 1"},
      {"a component description", "UPDATE looncomponent SET OmsLncmp = 'Andere omschrijving' WHERE rowid = 1"},
      {"an amount", "UPDATE wknrLooncomponent SET Bdr = Bdr + 1 WHERE rowid = 1"},
      {"a wage line removed", "DELETE FROM wknrLooncomponent WHERE rowid = 2"},
      {"an employee removed", "DELETE FROM werknemer WHERE rowid = 1"},
      // Who the administration is, as every row shows it.
      {"the employer's payroll tax number", "UPDATE Inhoudingsplichtige SET Lhnr = 'X' || Lhnr"},
      {"the payroll year", "UPDATE Algemeen SET Bljr = '1999'"},
      // Stored by an earlier version, without the administration's columns.
      {"a summary of before",
       "DROP TABLE svx_pay_components; CREATE TABLE svx_pay_components AS SELECT IdLncmp, OmsLncmp, 1 AS "
       "LinesCount, 0 AS Saldo, WzBlCd, BrutoNetto, LncmpTypeCd FROM looncomponent"},
      // A database of an earlier version: its triggers watched too little.
      {"only the triggers of before",
       "DROP TRIGGER svx_pay_read_werknemer_update; "
       "CREATE TRIGGER svx_pay_built_werknemer_update AFTER UPDATE OF Persnr, administratie ON werknemer "
       "BEGIN DELETE FROM svx_pay_built; END; UPDATE werknemer SET Voorl = 'Z.' WHERE rowid = 1"},
  };
  const auto results = PayrollResults();
  for (const auto& [name, sql] : changes) {
    ASSERT_EQ(Alone(Write("loon.xml", Fixture())).size(), results.size());
    {
      db::Connection c(working, db::OpenMode::ReadWrite);
      ASSERT_TRUE(analysis::PayrollComponentsCurrent(c)) << name;
      c.exec(sql);
    }
    const std::vector<Dataset> served = Results();
    const fs::path fresh = dir / "fresh.sqlite";
    fs::remove(fresh);
    fs::copy_file(working, fresh);
    {
      db::Connection c(fresh, db::OpenMode::ReadWrite);
      for (const char* t : {"svx_pay_components", "svx_pay_built", "svx_pay_sheet", "svx_pay_sheet_codes"})
        c.exec(std::string("DROP TABLE IF EXISTS ") + t);
    }
    const std::vector<Dataset> expected = ResultsOf(fresh);
    analysis::WaitForIndexBuild();
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(served[i].sHead, expected[i].sHead) << name << ": " << results[i].name;
      EXPECT_EQ(Lines(served[i]), Lines(expected[i])) << name << ": " << results[i].name;
    }
  }
}

TEST_F(PayrollAdministrations, RepeatWithOtherValuesIsNamedAndTheFirstKept) {
  const std::vector<Dataset> one = Alone(Write("loon.xml", Fixture()));
  auto [first, second] = SplitSet();
  second = Replaced(second, {{"<OmsLncmp>Salaris</OmsLncmp>", "<OmsLncmp>Salaris nieuw</OmsLncmp>"},
                             {"<SignNm>Jansen</SignNm>", "<SignNm>Jansen-de Wit</SignNm>"}});
  ASSERT_EQ(Read({Write("deel_1.xml", first), Write("deel_2.xml", second)}, true), JobEnd::Completed)
      << ErrorModule::ReportText();
  const std::string report = ErrorModule::ReportText();
  EXPECT_NE(report.find("looncomponent: 1 rij(en) genegeerd; sleutel (IdLncmp):\n    L001"), std::string::npos)
      << report;
  // The employee of both parts is one, with the values of the first.
  EXPECT_NE(report.find("Bestanden deel_1.xml, deel_2.xml: werknemer met Persnr P001, 2 keer; "), std::string::npos)
      << report;
  EXPECT_NE(report.find("; de gegevens van de werknemer zelf verschillen: die van het eerste exemplaar zijn "
                        "opgeslagen"),
            std::string::npos)
      << report;
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const std::vector<Dataset> split = Results();
  const auto results = PayrollResults();
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(Sorted(Lines(split[i])), Sorted(Lines(one[i]))) << results[i].name;
}

// Two employers that number their staff alike, and two years of one
// employer: every overview lists each administration's rows apart, each
// with its company and year, never one row of both.
TEST_F(PayrollAdministrations, SeveralAdministrationsKeepTheirOwnRows) {
  struct Case {
    std::string what, other;
  };
  const std::vector<Case> cases = {{"two employers", OtherEmployer()}, {"two years of one employer", EarlierYear()}};
  for (const Case& k : cases) {
    const fs::path a = Write("a.xml", Fixture()), b = Write("b.xml", k.other);
    const std::vector<std::vector<Dataset>> each = {Alone(a), Alone(b)};
    const std::vector<Dataset> cardA = {Card([](ADFanalyse& x) { return x.DSxasInhoudingsplichtige(); })};
    // Both orders of reading.
    for (const auto& files : std::vector<std::vector<fs::path>>{{a, b}, {b, a}}) {
      const std::string name = k.what + (files.front() == a ? "" : ", other order");
      ASSERT_EQ(Read(files, false), JobEnd::Completed) << name << ": " << ErrorModule::ReportText();
      EXPECT_EQ(ErrorModule::ReportText().find("Rijen niet opgeslagen"), std::string::npos) << name;
      const std::vector<Dataset> both = Results();
      const auto results = PayrollResults();
      for (std::size_t i = 0; i < results.size(); ++i)
        ExpectRowsOfEach(both[i], {each[0][i], each[1][i]}, results[i].shape, name + ": " + results[i].name);
    }
  }
}

// The employer card of several administrations: each one's employer and
// levies in the order read, an empty row between them, each named by its
// company and year (two years of one employer are otherwise alike).
TEST_F(PayrollAdministrations, EmployerCardPerAdministration) {
  struct Case {
    std::string what, other, firstName, secondName;
  };
  const std::vector<Case> cases = {
      {"two employers", OtherEmployer(), "001234567L01 2025", "009876543L01 2025"},
      {"two years of one employer", EarlierYear(), "001234567L01 2025", "001234567L01 2024"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path a = Write("a.xml", Fixture()), b = Write("b.xml", k.other);
    const auto card = [](ADFanalyse& x) { return x.DSxasInhoudingsplichtige(); };
    ASSERT_EQ(Read({a}, false), JobEnd::Completed);
    const std::vector<std::string> first = Lines(Card(card));
    ASSERT_EQ(Read({b}, false), JobEnd::Completed);
    const std::vector<std::string> second = Lines(Card(card));
    ASSERT_EQ(Read({a, b}, false), JobEnd::Completed) << ErrorModule::ReportText();
    std::vector<std::string> expected = {"Administratie|" + k.firstName + "|"};
    expected.insert(expected.end(), first.begin(), first.end());
    expected.push_back("||");
    expected.push_back("Administratie|" + k.secondName + "|");
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Lines(Card(card)), expected);
  }
}

}  // namespace
}  // namespace sorvex::test
