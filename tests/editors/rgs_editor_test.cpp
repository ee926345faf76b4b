/*
 * Tests the editor that links ledger accounts to codes of a reference chart, against real SQLite
 * files in two temporary folders. Set-up fills a working database and a nine-row chart; a test
 * then opens an editor, picks a company and year by index, changes the grid in memory and stores
 * it or passes it through a mask file. Results are read from the editor's datasets or, after a
 * store, from the database itself. Many expectations rest on row numbers, so the insertion order
 * of the seeded rows matters.
 */
#include "editors/rgs_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

using namespace sorvex;
using namespace sorvex::editors;
using namespace sorvex::test;

namespace {

using Row = std::vector<std::string>;

// Dataset rows and columns count from 1, the vectors returned here from 0: column 4 of the grid,
// the code, is element 3 of a row.
std::vector<Row> RgsRows(const Dataset& ds) {
  std::vector<Row> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    Row row;
    for (std::int64_t c = 1; c <= ds.colcount; ++c) row.push_back(ds.GetCell(r, c));
    out.push_back(row);
  }
  return out;
}

// A working database of two companies and two years, and a small chart of
// five levels in its own resources folder.
class RgsEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is global to the process, so it is kept here and put back in TearDown; otherwise
    // later tests would work in this test's folder.
    oldData_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir_.path();
    // A failed ASSERT here ends SetUp and GoogleTest skips the test body, but TearDown still runs
    // and restores the path.
    ASSERT_EQ(database::CreateTableSet(data(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection c(data());
    // The four accounts of 99 in 2024 become grid rows 1 to 4 in this order. ab10 and AB10 differ
    // in letter case only, and have no code in two ways: NULL and empty text. Company 100 uses
    // number 1000 as well, which shows whether a store stays within its own selection.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string, std::optional<std::string>>>
        accounts = {{"99", "2024", "1000", "Kas", "BLimKas"},
                    {"99", "2024", "ab10", "Klein", std::nullopt},
                    {"99", "2024", "AB10", "Groot", ""},
                    {"99", "2024", "1600", "Crediteuren", "BLimKasKasX"},
                    {"100", "2023", "1000", "Kas elders", "BLimKas"},
                    {"100", "2024", "1000", "Kas later", "BSch"}};
    for (const auto& [co, y, acc, desc, rgs] : accounts)
      c.execute("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
                "(?, ?, 'B', ?, ?, ?)",
                acc, desc, rgs, co, y);
    // RGSVersion is left out, so a version found there later was written by a store.
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ('99', '2024'), ('100', '2024')");

    db::Connection r(resources_ / "RGS37.sqlite");
    r.exec("CREATE TABLE RGScodes (Referentiecode TEXT, Nivo INTEGER, \"Omschrijving(verkort)\" TEXT, "
           "Omschrijving TEXT, \"D/C\" TEXT)");
    // Each code follows its parent, and tests address these rows by position: 1 is B, 2 BLim, 3
    // BLimKas, 4 BLimKasKas, 5 BLimKasKasX, 6 BLimBan, 7 BSch, 8 W and 9 WOmz. Inserting a code in
    // between shifts the numbers used with Assign and Children.
    const std::vector<std::pair<std::string, int>> chart = {
        {"B", 1},          {"BLim", 2},        {"BLimKas", 3},         {"BLimKasKas", 4}, {"BLimKasKasX", 5},
        {"BLimBan", 3},    {"BSch", 2},        {"W", 1},               {"WOmz", 2}};
    // The short description equals the code and the long one has "Oms " before it, so a grid cell
    // tells which of the two was taken.
    for (const auto& [code, level] : chart)
      r.execute("INSERT INTO RGScodes VALUES (?, ?, ?, ?, 'D')", code, level, code, "Oms " + code);
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = oldData_; }

  std::filesystem::path data() const { return dir_ / "data.sqlite"; }
  RgsEditor Opened() {
    RgsEditor e(data(), resources_.path());
    e.Open();
    return e;
  }
  // Opened on company "99", year 2024.
  RgsEditor OpenedOn99In2024() {
    RgsEditor e = Opened();
    // Companies are listed in text order, "100" before "99", so index 1 is 99. Year index 1 is
    // 2024, also for this company without accounts in 2023.
    e.SelectCompany(1);
    e.SelectYear(1);
    return e;
  }
  // Reads through its own read-only connection, so it sees what was committed and not what the
  // editor holds in memory. NULL comes back as "~" to keep it apart from empty text.
  std::vector<Row> Stored(const std::string& sql) {
    db::Connection c(data(), db::OpenMode::ReadOnly);
    db::Statement st = c.prepare(sql);
    std::vector<Row> out;
    while (st.step()) {
      Row row;
      for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "~" : st.getText(i));
      out.push_back(row);
    }
    return out;
  }

  TempDir dir_, resources_;
  std::filesystem::path oldData_;
};

TEST_F(RgsEditorTest, OpensOnTheFirstCompanyAndYearWithDescriptionsByTheWholeCode) {
  RgsEditor e = Opened();
  EXPECT_EQ(e.Companies(), (std::vector<std::string>{"100", "99"}));
  EXPECT_EQ(e.Years(), (std::vector<std::string>{"2023", "2024"}));
  EXPECT_EQ(e.sSELcompanyID, "100");
  EXPECT_EQ(e.sSELyear, "2023");
  EXPECT_EQ(e.sRGSversionSelected, "37");
  EXPECT_EQ(RgsRows(e.grbDataset), (std::vector<Row>{{"1000", "Kas elders", "B", "BLimKas", "Oms BLimKas"}}));

  e.SelectCompany(1);
  e.SelectYear(1);
  // The rows keep their stored order; sorted by number, 1600 would come before AB10. Account 1600
  // has a level 5 code and gets the description of that code, not of its level 4 parent.
  EXPECT_EQ(RgsRows(e.grbDataset), (std::vector<Row>{{"1000", "Kas", "B", "BLimKas", "Oms BLimKas"},
                                                  {"ab10", "Klein", "B", "", ""},
                                                  {"AB10", "Groot", "B", "", ""},
                                                  {"1600", "Crediteuren", "B", "BLimKasKasX", "Oms BLimKasKasX"}}));
  e.SetShowAll(false);
  // With show-all off only accounts without a code remain, whether NULL or empty. The values are
  // grid row numbers, not positions in the shortened list.
  EXPECT_EQ(e.ShownAccounts(), (std::vector<std::int64_t>{2, 3}));
  e.SetShowAll(true);
  EXPECT_EQ(e.ShownAccounts(), (std::vector<std::int64_t>{1, 2, 3, 4}));

  // A version without a reference file is refused: the chart and the
  // version stay as they were.
  EXPECT_FALSE(e.VersionShipped(8));
  // Versions are chosen by index in the list of eleven entries: 8 is RGS 3.5, 9 is 3.6 and 10 is
  // 3.7. Only RGS37.sqlite exists at this point.
  EXPECT_TRUE(e.VersionShipped(10));
  EXPECT_FALSE(e.SelectVersion(8));
  EXPECT_EQ(e.sRGSversionSelected, "37");
  EXPECT_EQ(e.iSELRGSversion, 10);
  EXPECT_EQ(e.rgsDataset.rowcount, 9);
  EXPECT_EQ(e.ShippedVersionsText(), "RGS 3.7");
  EXPECT_EQ(e.NotShippedMessage(8),
            "RGS 3.5 is niet beschikbaar: de referentietabel van deze versie wordt niet meegeleverd. "
            "Beschikbaar: RGS 3.7.");
}

TEST_F(RgsEditorTest, TheTreeOpensLevelByLevelDownToLevelFour) {
  RgsEditor e = Opened();
  const auto codes = [&](const std::vector<std::int64_t>& rows) {
    std::vector<std::string> out;
    for (auto r : rows) out.push_back(e.rgsDataset.GetCell(r, kRgsCode));
    return out;
  };
  // The top shows levels 1 and 2 together, so BLim and BSch are there without B being opened.
  EXPECT_EQ(codes(e.TreeTop()), (std::vector<std::string>{"B", "BLim", "BSch", "W", "WOmz"}));
  EXPECT_EQ(codes(e.Children(1)), (std::vector<std::string>{"BLim", "BSch"}));
  // Only the next level counts: BLimKasKas and BLimKasKasX stand between these two rows and are
  // passed over. BSch, on the same level as BLim, ends the search.
  EXPECT_EQ(codes(e.Children(2)), (std::vector<std::string>{"BLimKas", "BLimBan"}));
  EXPECT_EQ(codes(e.Children(3)), (std::vector<std::string>{"BLimKasKas"}));
  EXPECT_TRUE(e.Children(4).empty());  // level 5 is never shown
  EXPECT_TRUE(e.Children(9).empty());  // the last row
  // Rows 0 and 10 lie just outside the nine chart rows and give an empty list.
  EXPECT_TRUE(e.Children(0).empty());
  EXPECT_TRUE(e.Children(10).empty());
}

TEST_F(RgsEditorTest, AssignChecksEveryRow) {
  RgsEditor e = OpenedOn99In2024();
  const auto before = RgsRows(e.grbDataset);
  // Accounts run from 1 to 4 and chart rows from 1 to 9. In the first case row 1 is valid and row
  // 5 is not, so the unchanged grid shows that the rows are checked before the first one is
  // written.
  for (const auto& [rows, rgsRow] : std::vector<std::pair<std::vector<std::int64_t>, std::int64_t>>{
           {{1, 5}, 2}, {{0}, 2}, {{2}, 0}, {{2}, 10}}) {
    EXPECT_FALSE(e.Assign(rows, rgsRow));
    EXPECT_EQ(RgsRows(e.grbDataset), before);
    EXPECT_FALSE(e.bChanged);
  }
  // Chart row 6 is BLimBan; both accounts get its code and its description.
  EXPECT_TRUE(e.Assign({2, 3}, 6));
  EXPECT_TRUE(e.bChanged);
  EXPECT_EQ(e.grbDataset.GetCell(2, kGrbCode), "BLimBan");
  EXPECT_EQ(e.grbDataset.GetCell(3, kGrbDescription), "Oms BLimBan");
}

TEST_F(RgsEditorTest, StoreWritesTheSelectionInOneTransactionAndDropsTheCache) {
  RgsEditor e = OpenedOn99In2024();
  // Chart row 7 is BSch, and account row 1 is 1000.
  e.Assign({1}, 7);
  EXPECT_FALSE(e.SelectVersion(8)) << "3.5 is not shipped";
  Dataset cached;
  cached.AddHead("x", 1);
  ASSERT_TRUE(DatasetCACHE::SaveDatasetToCacheAsJSON(&cached, "RGSFS", "", "", ""));
  // No value means success; after a failure the result holds the message for the user.
  EXPECT_EQ(e.UpdateRGSADF(), std::nullopt);
  EXPECT_FALSE(e.bChanged);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("RGSFS"));
  // The store writes the rows of the selection, not just the changed one: the NULL of ab10 has
  // become empty text, else "~" would stand there. The BSch of company 100 in 2024 comes from
  // SetUp.
  EXPECT_EQ(Stored("SELECT companyIdent, fiscalYear, accID, leadReference FROM Grootboek ORDER BY rowid"),
            (std::vector<Row>{{"99", "2024", "1000", "BSch"},
                              {"99", "2024", "ab10", ""},
                              {"99", "2024", "AB10", ""},
                              {"99", "2024", "1600", "BLimKasKasX"},
                              {"100", "2023", "1000", "BLimKas"},
                              {"100", "2024", "1000", "BSch"}}));
  EXPECT_EQ(Stored("SELECT companyIdent, RGSVersion FROM Algemeen ORDER BY rowid"),
            (std::vector<Row>{{"99", "RGS 3.7"}, {"100", "~"}}));

  // A failing statement undoes the whole store and keeps the changes flag.
  {
    // The trigger stops the update of 1600 only, so the one of 1000 can succeed first and has to
    // be rolled back.
    db::Connection c(data());
    c.exec("CREATE TRIGGER nee BEFORE UPDATE ON Grootboek WHEN NEW.accID = '1600' BEGIN SELECT RAISE(ABORT, "
           "'geweigerd'); END");
  }
  // Has to come before the switch to version 3.6, whose chart has no rows to assign from.
  e.Assign({1, 4}, 2);
  {
    // A second shipped version is taken, and stored only with success.
    db::Connection r(resources_ / "RGS36.sqlite");
    r.exec("CREATE TABLE RGScodes (Referentiecode TEXT, Nivo INTEGER, \"Omschrijving(verkort)\" TEXT, "
           "Omschrijving TEXT, \"D/C\" TEXT)");
  }
  EXPECT_TRUE(e.SelectVersion(9));
  const auto message = e.UpdateRGSADF();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->rfind("Databasefout: ", 0), 0u);
  EXPECT_NE(message->find("geweigerd"), std::string::npos);
  EXPECT_TRUE(e.bChanged);
  // The grid now says BLim for 1000, but the database still has BSch from the first store.
  EXPECT_EQ(Stored("SELECT leadReference FROM Grootboek WHERE companyIdent = '99' AND accID = '1000'"),
            (std::vector<Row>{{"BSch"}}));
  EXPECT_EQ(Stored("SELECT RGSVersion FROM Algemeen WHERE companyIdent = '99'"), (std::vector<Row>{{"RGS 3.7"}}));
}

TEST_F(RgsEditorTest, MaskFilesSaveAndApply) {
  RgsEditor e = OpenedOn99In2024();
  const auto mask = dir_ / "masker.rgs";
  ASSERT_TRUE(e.SaveMask(mask));
  // Accounts without a code are left out, so ab10 and AB10 are missing; lines end in CR LF.
  EXPECT_EQ(ReadFile(mask), "1000|BLimKas\r\n1600|BLimKasKasX\r\n");
  EXPECT_FALSE(e.SaveMask(dir_ / "geen map" / "masker.rgs"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "geen map"));

  WriteFile(mask, "  ab10 |BLimBan \r\n\r\nzonder streep\r\n1000|a|b\r\n1600|\n1600|BSch\nonbekend|W\n");
  std::vector<std::int64_t> unread;
  EXPECT_TRUE(e.ApplyMask(mask, &unread));
  EXPECT_EQ(unread, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(MaskLinesNotReadMessage(unread),
            "Regel 3 van het masker kon niet worden gelezen (geen \"|\" tussen grootboeknummer en code).");
  EXPECT_TRUE(e.bChanged);
  // Spaces around the account number are dropped, but the code keeps its trailing space; its
  // description is found all the same.
  EXPECT_EQ(RgsRows(e.grbDataset), (std::vector<Row>{{"1000", "Kas", "B", "BLimKas", "Oms BLimKas"},
                                                  {"ab10", "Klein", "B", "BLimBan ", "Oms BLimBan"},
                                                  {"AB10", "Groot", "B", "", ""},
                                                  {"1600", "Crediteuren", "B", "BSch", "Oms BSch"}}));
  EXPECT_FALSE(e.ApplyMask(dir_ / "bestaat-niet.rgs"));

  // Saved from one selection, applied to another.
  e.SelectCompany(0);
  e.SelectYear(0);
  WriteFile(mask, "1000|WOmz\r\n");
  e.ApplyMask(mask);
  EXPECT_EQ(RgsRows(e.grbDataset), (std::vector<Row>{{"1000", "Kas elders", "B", "WOmz", "Oms WOmz"}}));
  // A byte-order mark does not cost the first line.
  WriteFile(mask, "\xEF\xBB\xBF" "1000|BLimKas\r\n");
  e.ApplyMask(mask);
  EXPECT_EQ(RgsRows(e.grbDataset), (std::vector<Row>{{"1000", "Kas elders", "B", "BLimKas", "Oms BLimKas"}}));
}

// A mask line goes to the account written exactly so; to one in another
// letter case only when no account is written so and that one is the only
// one in any letter case.
TEST_F(RgsEditorTest, MaskLinesMatchAccountsExactlyFirst) {
  {
    db::Connection c(data());
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
           "('Rek-X', 'Enig', 'B', NULL, '99', '2024')");
  }
  struct Case {
    const char* mask;
    std::vector<Row> codes;  // account, code
  };
  // The first two cases hold the same lines in opposite order and must end alike. Ab10 is written
  // like neither ab10 nor AB10 and could mean both, so neither gets the code. REK-x has Rek-X as
  // its one candidate and reaches it.
  const Case cases[] = {
      {"ab10|BLim\r\nAB10|BSch\r\n", {{"1000", ""}, {"ab10", "BLim"}, {"AB10", "BSch"}, {"1600", ""}, {"Rek-X", ""}}},
      {"AB10|BSch\r\nab10|BLim\r\n", {{"1000", ""}, {"ab10", "BLim"}, {"AB10", "BSch"}, {"1600", ""}, {"Rek-X", ""}}},
      {"AB10|BSch\r\n", {{"1000", ""}, {"ab10", ""}, {"AB10", "BSch"}, {"1600", ""}, {"Rek-X", ""}}},
      {"Ab10|BSch\r\n", {{"1000", ""}, {"ab10", ""}, {"AB10", ""}, {"1600", ""}, {"Rek-X", ""}}},
      {"REK-x|WOmz\r\n", {{"1000", ""}, {"ab10", ""}, {"AB10", ""}, {"1600", ""}, {"Rek-X", "WOmz"}}},
  };
  const auto mask = dir_ / "masker.rgs";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mask);
    RgsEditor e = OpenedOn99In2024();
    // Empties the code column, so each code found afterwards came from the mask.
    for (std::int64_t r = 1; r <= e.grbDataset.rowcount; ++r) e.grbDataset.AddCell("", r, 4);
    WriteFile(mask, k.mask);
    ASSERT_TRUE(e.ApplyMask(mask));
    std::vector<Row> codes;
    for (const Row& r : RgsRows(e.grbDataset)) codes.push_back({r[0], r[3]});
    EXPECT_EQ(codes, k.codes);
  }
}

// An account number holding "|" survives a save and a reopen; a value that
// could not be read back is refused before anything is written.
TEST_F(RgsEditorTest, MaskFilesKeepAccountsWithABar) {
  {
    // Account 10 is there to catch a split at the first bar, which would read the line of 10|20 as
    // account 10 with code "20|WOmz".
    db::Connection c(data());
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
           "('10|20', 'Met streep', 'B', 'WOmz', '99', '2024'), ('10', 'Kort', 'B', NULL, '99', '2024')");
  }
  RgsEditor e = OpenedOn99In2024();
  const auto mask = dir_ / "masker.rgs";
  ASSERT_TRUE(e.SaveMask(mask));
  EXPECT_EQ(ReadFile(mask), "1000|BLimKas\r\n1600|BLimKasKasX\r\n10|20|WOmz\r\n");

  RgsEditor other = OpenedOn99In2024();
  for (std::int64_t r = 1; r <= other.grbDataset.rowcount; ++r) other.grbDataset.AddCell("", r, 4);
  std::vector<std::int64_t> unread;
  ASSERT_TRUE(other.ApplyMask(mask, &unread));
  EXPECT_TRUE(unread.empty());
  std::vector<Row> codes;
  for (const Row& r : RgsRows(other.grbDataset)) codes.push_back({r[0], r[3]});
  EXPECT_EQ(codes, (std::vector<Row>{{"1000", "BLimKas"}, {"ab10", ""}, {"AB10", ""}, {"1600", "BLimKasKasX"},
                                     {"10|20", "WOmz"}, {"10", ""}}));

  // A code with a bar would come back as another account's code.
  other.grbDataset.AddCell("W|X", 1, 4);
  // The line would be "1000|W|X", which reads back as account "1000|W" with code X.
  EXPECT_FALSE(other.SaveMask(dir_ / "fout.rgs"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fout.rgs"));
  EXPECT_EQ(MaskLinesNotReadMessage({2, 5}),
            "Regels 2, 5 van het masker konden niet worden gelezen (geen \"|\" tussen grootboeknummer en code).");
}

TEST(RgsVersions, CodeOfAnEntry) {
  ASSERT_EQ(RgsVersionEntries().size(), 11u);
  EXPECT_EQ(RgsVersionEntries().back(), "RGS 3.7");
  // The code is the version number without its dot, as in the file name RGS37.sqlite.
  for (const auto& [entry, code] : std::vector<std::pair<std::string, std::string>>{
           {"RGS 1.0", "10"}, {"RGS 3.7", "37"}, {"RGS 2.0", "20"}})
    EXPECT_EQ(RgsVersionCode(entry), code);
}

}  // namespace
