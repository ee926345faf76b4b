/*
 * Runs ADFanalyse::DSrgsFS on small databases built per test and compares the resulting table,
 * cell by cell as text, with rows worked out by hand. The RgsStatement fixture writes a reference
 * chart to one temporary folder, Working writes accounts and lines to another, and Statement
 * points the analysis at that working file. Version, filter and extra information are global
 * state, so they must be set before Statement runs, and the fixture clears them afterwards.
 * Further tests cover failures, the completeness check and an imported example file whose balances
 * are recomputed from its own lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/resources.h"
#include "database/table_sets.h"
#include "formats/xml/import_fixture.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

namespace ADF = DeclaratiesADF;

using Row = std::vector<std::string>;

// Dataset counts rows and columns from 1, the returned Row from 0: the third column of row r is
// Cells(ds, r)[2].
Row Cells(const Dataset& ds, std::int64_t r) {
  Row out;
  for (std::int64_t c = 1; c <= ds.colcount; ++c) out.push_back(ds.GetCell(r, c));
  return out;
}

std::vector<Row> Table(const Dataset& ds) {
  std::vector<Row> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) out.push_back(Cells(ds, r));
  return out;
}

// A new ADFanalyse per call means that only the globals and the files on disk can carry anything
// from one run to the next.
Dataset Statement(const std::filesystem::path& file) {
  ADFanalyse a;
  a.fDatabase = file;
  return a.DSrgsFS();
}

const std::vector<std::string> kHeads = {"RGScode",   "Hoofdpost",   "Subpost",     "accTp",
                                         "BalansDT",  "BalansCR",    "BalansTOT",   "ResultaatDT",
                                         "ResultaatCR", "ResultaatTOT", "Totaalsaldo"};

// A small reference chart in a resources folder of its own; its level-2
// headings stand in an order that is not the order of their codes.
class RgsStatement : public ::testing::Test {
 protected:
  // The version has to agree with reference(): with sRGSversie at 37 the analysis looks for
  // RGS37.sqlite in the resource folder. Clearing the filter and sExtraInfo keeps leftovers of
  // earlier tests out of the results.
  void SetUp() override {
    ADF::sExtraInfo.set("");
    ADF::sRGSversie = "37";
    LedgerFixture::SetFilter({}, {});
    SetResourceFolder(resources_.path());
    db::Connection c(reference());
    c.exec("CREATE TABLE RGScodes (Referentiecode TEXT, Nivo INTEGER, \"Omschrijving(verkort)\" TEXT, "
           "Omschrijving TEXT, \"D/C\" TEXT)");
    // BSch stands before BLim, so sorting by code would give another order than the chart. BLimKas
    // and BLimKasKa are both level 3 and both prefixes of BLimKasKas, which forces a choice of the
    // longest one. The D/C value of BLim is padded and in lower case on purpose.
    const std::vector<Row> chart = {
        {"B", "1", "Balans", "D"},           {"BSch", "2", "Schulden", "C"},   {"BSchCre", "3", "Crediteuren", "C"},
        {"BLim", "2", "Liquide middelen", " d "}, {"BLimKas", "3", "Kasmiddelen", "D"}, {"BLimKasKa", "3", "Kas sub", "D"},
        {"W", "1", "Winst", "C"},            {"WOmz", "2", "Omzet", "C"},      {"WOmzNop", "3", "Netto-omzet", "C"},
        {"WBed", "2", "Bedrijfslasten", "D"},
    };
    for (const auto& r : chart)
      c.execute("INSERT INTO RGScodes VALUES (?, ?, ?, '', ?)", r[0], std::stoi(r[1]), r[2], r[3]);
    // With this index SQLite may read a level in code order, BLim before BSch. The expected rows
    // put BSch first, so a statement that leaned on the order of an index scan would fail.
    c.exec("CREATE INDEX idx_rgs_nivo_ref ON RGScodes(Nivo, Referentiecode)");
  }
  void TearDown() override {
    // The resource folder is a global path into resources_, so it is reset here, before the
    // members and their folders are destroyed.
    SetResourceFolder({});
    ADF::sExtraInfo.set("");
    ADF::sRGSversie = std::string();
    LedgerFixture::SetFilter({}, {});
  }
  std::filesystem::path reference() const { return resources_ / "RGS37.sqlite"; }

  // Accounts of company A in 2023 and 2024, each with one code, and lines.
  std::filesystem::path Working(const std::vector<std::pair<std::string, std::optional<std::string>>>& accounts,
                                const std::vector<std::tuple<std::string, double, std::string, std::string>>& lines) {
    // The file name is fixed, so a test that calls Working more than once removes data.sqlite
    // first; otherwise accounts and lines of the previous case would mix with the new ones.
    const auto file = data_ / "data.sqlite";
    EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    db::Connection c(file);
    // An account is a row per year, so both years get the same accounts and a line of either year
    // finds its account and code.
    for (const char* y : {"2023", "2024"})
      for (const auto& [acc, rgs] : accounts)
        c.execute("INSERT INTO Grootboek (accID, leadReference, companyIdent, fiscalYear) VALUES (?, ?, 'A', ?)", acc,
                  rgs, y);
    // Amounts go in unsigned with D or C beside them; the sign only arises in the analysis, where
    // 1500 on C becomes -1500.00.
    for (const auto& [acc, amnt, tp, year] : lines)
      c.execute("INSERT INTO Transactieregels (accID, periodNumber, amnt, amntTp, companyIdent, fiscalYear) "
                "VALUES (?, '1', ?, ?, 'A', ?)",
                acc, amnt, tp, year);
    return file;
  }

  // Two folders keep the reference files apart from the working database, so the analysis has to
  // find each by its own path.
  TempDir resources_, data_;
};

TEST_F(RgsStatement, RowsPerCodeUnderTheHeadingsOfTheChart) {
  // The amounts sit around the limit of half a cent. BLimKasBank with 0.006 is shown as 0.01,
  // while BLimBan with 0.005 gets no row. BLimKasX adds up to 1.005 - 1 - 0.005 = 0 and drops out
  // too. BSchCre gets lines in two years to show the effect of the filter.
  const auto file = Working({{"1000", "BLimKasKas"},
                             {"1001", "BLimKasBank"},
                             {"1002", "BLimBan"},
                             {"1003", "BLimXyz"},
                             {"1004", "BLimKasX"},
                             {"1600", "BSchCre"},
                             {"8000", "WOmzNop"},
                             {"4000", "WBedHuu"},
                             {"9000", std::nullopt},
                             {"9001", ""},
                             {"9002", "bLimKas"},
                             {"9003", "XYZ"}},
                            {{"1000", 100.004, "D", "2024"},
                             {"1001", 0.006, "D", "2024"},
                             {"1002", 0.005, "D", "2024"},
                             {"1004", 1.005, "D", "2024"},
                             {"1004", 1, "C", "2024"},
                             {"1004", 0.005, "C", "2024"},
                             {"1003", 7, "D", "2024"},
                             {"1600", 1500, "C", "2024"},
                             {"1600", 500, "C", "2023"},
                             {"8000", 2000, "C", "2024"},
                             {"4000", 300, "D", "2024"},
                             {"9000", 11, "D", "2024"},
                             {"9001", 12, "D", "2024"},
                             {"9002", 13, "D", "2024"},
                             {"9003", 14, "C", "2024"}});
  const std::string unmapped = "[Ongemapt binnen RGS versie 37]";
  const std::string nowhere = "[Niet gekoppeld aan RGS]", nomatch = "[Geen match in RGS versie 37]";
  // Rows with a level-3 heading come first, in chart order, then those with only a level-2
  // heading, then codes without a match. That last group is in byte order: X, then [, then b. A
  // null code and an empty one both read [Leeg] but keep rows of their own, 11.00 and 12.00.
  // Matching minds capitals, so bLimKas finds no heading, yet its accTp is still B. XYZ shows
  // -14.00 in the debit column, so a negative sign alone does not move an amount to credit.
  const std::vector<Row> expected = {
      {"BSchCre", "Schulden", "Crediteuren", "B", "0.0", "-2000.00", "-2000.00", "0.0", "0.0", "0.0", "-2000.00"},
      {"BLimKasBank", "Liquide middelen", "Kasmiddelen", "B", "0.01", "0.0", "0.01", "0.0", "0.0", "0.0", "0.01"},
      {"BLimKasKas", "Liquide middelen", "Kas sub", "B", "100.00", "0.0", "100.00", "0.0", "0.0", "0.0", "100.00"},
      {"WOmzNop", "Omzet", "Netto-omzet", "P", "0.0", "0.0", "0.0", "0.0", "-2000.00", "-2000.00", "-2000.00"},
      {"BLimXyz", "Liquide middelen", unmapped, "B", "7.00", "0.0", "7.00", "0.0", "0.0", "0.0", "7.00"},
      {"WBedHuu", "Bedrijfslasten", unmapped, "P", "0.0", "0.0", "0.0", "300.00", "0.0", "300.00", "300.00"},
      {"XYZ", nowhere, nomatch, "P", "0.0", "0.0", "0.0", "-14.00", "0.0", "-14.00", "-14.00"},
      {"[Leeg]", nowhere, nomatch, "P", "0.0", "0.0", "0.0", "11.00", "0.0", "11.00", "11.00"},
      {"[Leeg]", nowhere, nomatch, "P", "0.0", "0.0", "0.0", "12.00", "0.0", "12.00", "12.00"},
      {"bLimKas", nowhere, nomatch, "B", "13.00", "0.0", "13.00", "0.0", "0.0", "0.0", "13.00"},
  };
  // The recorder has to exist before the run, or a message sent during it would be missed and the
  // empty check would prove nothing.
  NotifierRecorder rec;
  const Dataset ds = Statement(file);
  EXPECT_EQ(ds.sHead, kHeads);
  EXPECT_EQ(ds.stype, (std::vector<std::int64_t>{4, 1, 1, 4, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(Table(ds), expected);
  EXPECT_TRUE(rec.messages().empty());
  // Two years without a filter: the balances per code add them, and say so.
  EXPECT_EQ(ADF::sExtraInfo.get(),
            std::string(analysis::kMissingRgsWarning) + "\n" + analysis::kRgsOverAdministrationsNote);

  // The main filter narrows the balances: only 2024's credit on 1600.
  LedgerFixture::SetFilter({}, {"2024"});
  // Same file, other filter: the 500 of 2023 falls away and BSchCre goes from -2000.00 to
  // -1500.00.
  const Dataset filtered = Statement(file);
  ASSERT_GE(filtered.rowcount, 1);
  EXPECT_EQ(Cells(filtered, 1),
            (Row{"BSchCre", "Schulden", "Crediteuren", "B", "0.0", "-1500.00", "-1500.00", "0.0", "0.0", "0.0",
                 "-1500.00"}));
  // The other accounts have lines in 2024 only, so the filter changes one balance but removes no
  // row.
  EXPECT_EQ(filtered.rowcount, ds.rowcount);
}

TEST_F(RgsStatement, EmptyOrBalancedDataGivesTheHeadsOnly) {
  // No lines at all, 10 debit against 10 credit, and a credit of exactly 0.005, which shows that
  // the half-cent limit also holds for negative balances.
  for (const auto& lines : {std::vector<std::tuple<std::string, double, std::string, std::string>>{},
                            {{"1000", 10, "D", "2024"}, {"1000", 10, "C", "2024"}},
                            {{"1000", 0.005, "C", "2024"}}}) {
    // Removing a file that is not there is no error, so the first round passes as well.
    std::filesystem::remove(data_ / "data.sqlite");
    // A marker text: if the run cleared or rewrote sExtraInfo without need, it would no longer
    // read "oud".
    ADF::sExtraInfo.set("oud");
    const Dataset ds = Statement(Working({{"1000", "BLimKas"}}, lines));
    EXPECT_EQ(ds.sHead, kHeads);
    EXPECT_EQ(ds.rowcount, 0);
    EXPECT_EQ(ADF::sExtraInfo.get(), "oud");  // every account coded: the earlier text stays
  }
}

TEST_F(RgsStatement, FailuresSayWhatIsMissingAndGiveTheHeads) {
  const auto file = Working({{"1000", "BLimKas"}}, {{"1000", 10, "D", "2024"}});
  struct Case {
    const char* name;
    std::filesystem::path data;
    std::string version;
    std::function<void()> prepare;
    std::string message;  // the start of the only message
  };
  // The first two cases fail on the working database, the others on the reference. The latter two
  // of those need a file that exists but cannot serve, which their prepare step writes under a
  // version number of its own so that RGS37.sqlite stays intact.
  const std::vector<Case> cases = {
      {"no working database", data_ / "nothing.sqlite", "37", [] {}, "Hoofddatabase niet gevonden."},
      {"unset working database", {}, "37", [] {}, "Hoofddatabase niet gevonden."},
      {"another version", file, "38", [] {}, "RGS database niet gevonden: RGS38.sqlite"},
      {"a version that is no number", file, "../37", [] {}, "RGS database niet gevonden: RGS../37.sqlite"},
      {"a reference without its table", file, "39",
       [this] { db::Connection(resources_ / "RGS39.sqlite").exec("CREATE TABLE iets (a)"); }, "Databasefout: "},
      {"a reference that is no database", file, "40",
       [this] { WriteFile(resources_ / "RGS40.sqlite", std::string(2048, 'x')); }, "Fout bij openen RGS-database: "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ADF::sRGSversie = k.version;
    k.prepare();
    // A recorder per case makes the count of one message apply to this case alone.
    NotifierRecorder rec;
    ADF::sExtraInfo.set("");
    const Dataset ds = Statement(k.data);
    EXPECT_EQ(ds.sHead, kHeads);
    EXPECT_EQ(ds.rowcount, 0);
    ASSERT_EQ(rec.messages().size(), 1u);
    // rfind with position 0 only matches at the start, so the text after the fixed part, such as
    // the database's own wording, may vary.
    EXPECT_EQ(rec.messages()[0].rfind(k.message, 0), 0u) << rec.messages()[0];
    EXPECT_EQ(ADF::sExtraInfo.get(), "");
  }
  // The working database is left as it was: no temporary table, nothing attached.
  db::Connection c(file);
  // Looks in the file's own schema, where an entry would have outlived the connection that the
  // failed runs used.
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'tmp%'"), 0);
}

TEST_F(RgsStatement, TheReferenceFileIsOnlyRead) {
  const auto file = Working({{"1000", "BLimKas"}}, {{"1000", 10, "D", "2024"}});
  const std::string before = ReadFile(reference());
  // Reading stays allowed, so the analysis can still open the chart and the headings can be
  // checked.
  std::filesystem::permissions(reference(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const Dataset ds = Statement(file);
  // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and would
  // leave the file read-only.
  std::filesystem::permissions(reference(), std::filesystem::perms::owner_all);
  ASSERT_EQ(ds.rowcount, 1);
  EXPECT_EQ(Cells(ds, 1)[2], "Kasmiddelen");
  EXPECT_EQ(ReadFile(reference()), before);
}

TEST_F(RgsStatement, CompletenessCheck) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> accounts;
    bool complete;
  };
  // An account counts as coded when its code holds something other than spaces. Whether the chart
  // knows the code does not matter, as Onbekend shows, and one blank account among coded ones is
  // enough to make the result false.
  for (const Case& k : {Case{"no accounts", {}, true},
                        Case{"all coded", {{"1", "BLimKas"}, {"2", "Onbekend"}}, true},
                        Case{"a tab counts as a code", {{"1", "\t"}}, true},
                        Case{"blanks only", {{"1", "BLimKas"}, {"2", "   "}}, false},
                        Case{"empty", {{"1", ""}}, false},
                        Case{"none", {{"1", std::nullopt}}, false}}) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(data_ / "data.sqlite");
    ADFanalyse a;
    a.fDatabase = Working(k.accounts, {});
    EXPECT_EQ(a.bRGScompleetCHECK(), k.complete);
  }
}

// The public XAF 4.0 example carries RGS codes: each row's balance is the
// sum of the lines of its code, and the balance sheet balances against the
// result.
class RgsStatementSample : public XmlImportTest {};

TEST_F(RgsStatementSample, AgreesWithTheLinesOfThePublicExample) {
  const auto sample = TestData("xaf40/pyxaf_example_2024.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  formats::AuditFileImport req;
  req.database = database();
  req.files = {sample};
  req.formatCode = "40";
  ASSERT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished);
  // This fixture is not RgsStatement, so version, filter and extra text are set here, and the
  // chart comes from the resource folder in force rather than from the small one above.
  ADF::sRGSversie = "37";
  LedgerFixture::SetFilter({}, {});
  ADF::sExtraInfo.set("");

  std::map<std::string, double> perCode;
  double total = 0;
  std::map<std::string, int> level;
  std::map<std::string, std::string> shortText;
  {
    // The block closes both connections and their queries before Statement opens the same
    // database.
    db::Connection c(database(), db::OpenMode::ReadOnly);
    // The join needs all three keys: an account number can return per company and year, and
    // joining on accID alone would count a line more than once.
    auto st = c.prepare(
        "SELECT g.leadReference, t.amnt, t.amntTp FROM Transactieregels t JOIN Grootboek g ON g.accID = t.accID "
        "AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear");
    while (st.step()) {
      const double v = st.getDouble(1) * (st.getText(2) == "D" ? 1 : -1);
      perCode[st.getText(0)] += v;
      total += v;
    }
    db::Connection ref(ResourceFolder() / "RGS37.sqlite", db::OpenMode::ReadOnly);
    auto r = ref.prepare("SELECT Referentiecode, Nivo, \"Omschrijving(verkort)\" FROM RGScodes");
    while (r.step()) {
      level[r.getText(0)] = static_cast<int>(r.getInt(1));
      shortText[r.getText(0)] = r.getText(2);
    }
  }
  // Guards against an import that brought in next to nothing, with which the loops below would
  // pass without testing much.
  ASSERT_GT(perCode.size(), 3u);

  const Dataset ds = Statement(database());
  ASSERT_GT(ds.rowcount, 0);
  double balance = 0, result = 0;
  std::map<std::string, int> seen;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    const Row row = Cells(ds, r);
    SCOPED_TRACE(row[0]);
    // Turns the shown text back into the key under which perCode holds lines without a code.
    const std::string code = row[0] == "[Leeg]" ? "" : row[0];
    ++seen[code];
    ASSERT_TRUE(perCode.contains(code));
    EXPECT_EQ(row[10], AmountForXml(perCode[code]));
    EXPECT_EQ(row[3], code.starts_with("B") ? "B" : "P");
    // The level-3 heading of the longest level-3 code the code begins with.
    std::string best;
    bool underLevel2 = false;
    // Goes through the whole chart instead of cutting the code into pieces, so the check does not
    // share the method of the analysis. In the small chart above, BLimKasKas would meet BLimKas
    // first and then the longer BLimKasKa, which wins.
    for (const auto& [ref, lv] : level) {
      if (!code.starts_with(ref)) continue;
      if (lv == 3 && ref.size() > best.size()) best = ref;
      underLevel2 = underLevel2 || lv == 2;
    }
    // The level-2 test comes first: without such a heading the code counts as unmatched, whatever
    // best holds.
    EXPECT_EQ(row[2], !underLevel2    ? "[Geen match in RGS versie 37]"
                      : best.empty() ? "[Ongemapt binnen RGS versie 37]"
                                     : shortText[best]);
    balance += Num(row[6]);
    result += Num(row[9]);
  }
  for (const auto& [code, sum] : perCode) {
    // Balances up to half a cent get no row, so their codes are not required. Any other code must
    // appear exactly once; seen gives 0 for a code that never came by.
    if (std::fabs(sum) <= 0.005) continue;
    EXPECT_EQ(seen[code], 1) << code;
  }
  // Every line is in the sheet or the statement, and the whole file balances.
  EXPECT_NEAR(balance + result, total, 0.01 * static_cast<double>(ds.rowcount));
  // Debit and credit cancel over the whole file, so a balance side of 500 goes with a result of
  // -500. The margin of a cent per row covers the rounding of each shown amount.
  EXPECT_NEAR(balance, -result, 0.01 * static_cast<double>(ds.rowcount));
}

}  // namespace
