// The repairs of "Bewerk > Aanpassen" and "XAS Bewerkingen": each changes
// exactly its rows in one transaction, refuses the wrong producing software,
// and never says "Succesvol" after a refused statement.
#include "app/repair_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/data_corrections.h"
#include "app/menu_commands.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "jobs/data_folder_lock.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;

using test::Rows;

// Opens its own connection for each query and closes it again, so it reads only what has been
// committed and leaves no open handle behind for the next correction.
Rows RepairQuery(const std::filesystem::path& file, const std::string& sql) {
  db::Connection c(file);
  return test::QueryRows(c, sql);
}

// Sorting by rowid gives the order of insertion, so the expected rows can be written as a fixed
// list.
constexpr const char* kLines = "SELECT accID, amnt, jrnID, trDt, effDate, periodNumber FROM Transactieregels ORDER BY rowid";
constexpr const char* kLedger = "SELECT accID, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid";
constexpr const char* kEntries = "SELECT Trnr, periodNumber FROM Transacties ORDER BY rowid";

// Gives each test a small working database in its own folder and runs the corrections on it
// through the menu. The dialogs answer by themselves, and what was asked, said and started is kept
// for the checks.
class Repairs : public ::testing::Test {
 protected:
  // Tests also call this themselves for a new start. They have to remove the file first, because
  // the tables may not exist yet.
  void SetUp() override {
    db::Connection c(file());
    c.exec("CREATE TABLE Algemeen (ADFtype TEXT, softwareDesc TEXT, companyIdent TEXT)");
    // The unique key is what makes two equal account numbers fail in the Epicor test.
    c.exec("CREATE TABLE Grootboek (accID TEXT, companyIdent TEXT, fiscalYear TEXT, "
           "UNIQUE (accID, companyIdent, fiscalYear))");
    c.exec("CREATE TABLE Transacties (Trnr TEXT, periodNumber TEXT)");
    c.exec("CREATE TABLE Transactieregels (accID TEXT, amnt REAL, jrnID TEXT, trDt TEXT, effDate TEXT, "
           "periodNumber TEXT, companyIdent TEXT, fiscalYear TEXT)");
    c.exec("CREATE TABLE werknemer (Persnr TEXT, SofiNr TEXT, SignNm TEXT)");
    c.exec("CREATE TABLE Adressen (custSupID TEXT, country TEXT)");
    // As it stands this file passes the Twinfield check and fails the one for Epicor; tests change
    // the row where they need something else.
    c.exec("INSERT INTO Algemeen VALUES ('3.2', 'Twinfield', 'A')");
    // Period 560 stands next to 56 to show that the period is compared as a whole.
    c.exec("INSERT INTO Transacties VALUES ('T1', '12'), ('T2', '56'), ('T3', '560')");
    // Account 1000 adds up to 100, 2000 and 3000 to 0, and 4000 has no lines at all. One date is
    // NULL and one is empty, because a swap has to carry both along.
    c.exec("INSERT INTO Transactieregels VALUES "
           "('1000', 100, '*BB*', '2023-01-01', '2023-01-05', '12', 'A', '2023'), "
           "('1000', 0, 'MEM', '2023-12-31', NULL, '56', 'A', '2023'), "
           "('2000', 0, '*BB*', '2023-02-01', '2023-02-02', '560', 'A', '2023'), "
           "('2000', 0, 'MEM', '', '2023-03-03', '12', 'A', '2023'), "
           "('3000', 0, '*BB*', '2023-04-04', '2023-04-04', '1', 'A', '2023')");
    c.exec("INSERT INTO Grootboek VALUES ('1000', 'A', '2023'), ('2000', 'A', '2023'), ('3000', 'A', '2023'), "
           "('4000', 'A', '2023')");
    c.exec("INSERT INTO werknemer VALUES ('1', '123456782', 'Jansen'), ('2', '987654321', 'de Vries')");
    // A name with a trailing space, a value that is already a code, an empty one and a name that
    // no reference knows.
    c.exec("INSERT INTO Adressen VALUES ('R1', 'Nederland '), ('R2', 'BE'), ('R3', ''), ('R4', 'Atlantis')");
    // A stored result that has to disappear when a correction changes the data and stay when
    // nothing was changed.
    Dataset d;
    d.AddHead("x", kTypeText);
    d.AddRow({"y"});
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "PSB", "", "", "");
  }
  std::filesystem::path file() const { return dir_.path() / "data.sqlite"; }
  void Exec(const std::string& sql) {
    db::Connection c(file());
    c.exec(sql);
  }
  // A snapshot of the data that a correction can touch, for checks that nothing changed. Algemeen
  // and the stored result are not in it; tests look at the latter separately.
  Rows All() {
    Rows out;
    for (const char* sql : {kLines, kLedger, kEntries, "SELECT Persnr, SofiNr, SignNm FROM werknemer",
                            "SELECT custSupID, country FROM Adressen"})
      for (auto& r : RepairQuery(file(), sql)) out.push_back(r);
    return out;
  }
  // Runs the item through the menu, answering the question with yes.
  std::vector<std::string> Run(const std::string& item, std::string twoOption = "") {
    // Receives messages and questions only as long as this call lasts, so each run starts with an
    // empty list.
    test::NotifierRecorder said;
    MenuServices services;
    services.askTwoOption = [&, twoOption](const std::string& request) {
      requests_.push_back(request);
      return twoOption;
    };
    // Notes a fixed word, so that this question can be told apart from the other choice in
    // requests_.
    services.askPeriodKind = [&, twoOption] {
      requests_.push_back("periode");
      return twoOption;
    };
    // Notes which task was started and reports it as completed without doing its work. A task
    // correction is therefore only tested up to the start of its task.
    services.runTask = [&] {
      tasks_.push_back(DF::iTaskprogressBar.load());
      return database::TaskEnd::Completed;
    };
    MenuCommands commands;
    AddMenuHandlers(commands, services);
    EXPECT_EQ(commands.Run(item, 0), std::optional<bool>(false));
    // The questions are replaced by each run, while requests_ and tasks_ keep growing. A test that
    // looks at those after several runs has to clear them in between.
    questions_ = said.recorder().questions;
    return said.messages();
  }

  // Has to stand before folder_, which is built from its path; members are created in the order of
  // their declaration.
  test::TempDir dir_;
  test::DataFolderScope folder_{dir_.path()};
  // The BSN removal keys what it remembers with a secret of the settings.
  test::SettingsFixture settings_;
  std::vector<std::string> questions_;
  std::vector<std::string> requests_;
  std::vector<std::int64_t> tasks_;
};

TEST_F(Repairs, DateSwapTwiceGivesEveryLineItsDatesBack) {
  const Rows before = RepairQuery(file(), kLines);
  EXPECT_EQ(Run("MItranWisseldatums"), std::vector<std::string>{"Succesvol trDt en effDate omgedraaid."});
  EXPECT_EQ(questions_, std::vector<std::string>{"Hiermee wordt trDt en effDate omgedraaid. Dit kan niet ongedaan "
                                                 "gemaakt worden. Weet u zeker dat u wilt doorgaan?"});
  // The NULL moves to the other column like any date, and so does the empty text. Nothing is
  // filled in or skipped.
  EXPECT_EQ(RepairQuery(file(), kLines), (Rows{{"1000", "100.0", "*BB*", "2023-01-05", "2023-01-01", "12"},
                                         {"1000", "0.0", "MEM", "<null>", "2023-12-31", "56"},
                                         {"2000", "0.0", "*BB*", "2023-02-02", "2023-02-01", "560"},
                                         {"2000", "0.0", "MEM", "2023-03-03", "", "12"},
                                         {"3000", "0.0", "*BB*", "2023-04-04", "2023-04-04", "1"}}));
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  Run("MItranWisseldatums");
  // Swapping is its own reverse, so the second run must give exactly the first state, NULL and
  // empty text included.
  EXPECT_EQ(RepairQuery(file(), kLines), before);

  // A refused statement: its own words and the database's message, no success.
  Exec("CREATE TRIGGER weiger BEFORE UPDATE ON Transactieregels BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  EXPECT_EQ(Run("MItranWisseldatums"), std::vector<std::string>{"Fout bij updaten: een waarde is door de database geweigerd (geweigerd)"});
  // The trigger aborts the update, so no line may have kept a swapped date.
  EXPECT_EQ(RepairQuery(file(), kLines), before);
}

TEST_F(Repairs, EpicorRenumbersTheChartOfAnXaf20FileOnly) {
  Exec("DELETE FROM Grootboek");
  // The new number is the last three characters, a hyphen and the first four: ABCDEFG becomes
  // EFG-ABCD, and the short XYZ becomes XYZ-XYZ. EFG-ABCD is there already, so it has to be
  // deleted first or the renamed ABCDEFG would clash with it. The same number under company B is
  // no clash, because the key includes the company.
  Exec("INSERT INTO Grootboek VALUES ('ABCDEFG', 'A', '2023'), ('ABCDEFGH', 'A', '2023'), ('WXYZ', 'A', '2023'), "
       "('XYZ', 'A', '2023'), ('EFG-ABCD', 'A', '2023'), ('ABCDEFG', 'B', '2023')");
  const Rows lines = RepairQuery(file(), kLines);

  // Anything but XAF 2.0 is refused before a question.
  for (const char* type : {"3.2", "2.00", "", "40"}) {
    // The type must be exactly "2.0"; "2.00" is refused too.
    Exec("UPDATE Algemeen SET ADFtype = '" + std::string(type) + "'");
    EXPECT_EQ(Run("MIEpicor"), std::vector<std::string>{"Deze functie is alleen voor Epicor XAF 2.0 bestanden bedoeld."})
        << type;
    EXPECT_TRUE(questions_.empty());
  }
  Exec("DELETE FROM Algemeen");
  EXPECT_EQ(Run("MIEpicor"), std::vector<std::string>{"Deze functie is alleen voor Epicor XAF 2.0 bestanden bedoeld."});
  // The refusals above changed nothing, so the stored result must still be there.
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  // The first row decides for the whole database: the account of company B is renumbered too,
  // although its file is of type 3.2.
  Exec("INSERT INTO Algemeen VALUES ('2.0', 'Epicor', 'A'), ('3.2', 'Epicor', 'B')");
  EXPECT_EQ(Run("MIEpicor"), std::vector<std::string>{"Succesvol grootboekschema Epicor aangepast"});
  EXPECT_EQ(questions_, std::vector<std::string>{"Hiermee wordt Epicor grootboekschema gerepareerd. Dit kan  niet "
                                                 "ongedaan gemaakt worden. Weet u zeker dat u wilt doorgaan?"});
  EXPECT_EQ(RepairQuery(file(), kLedger), (Rows{{"EFG-ABCD", "A", "2023"},
                                          {"FGH-ABCD", "A", "2023"},
                                          {"XYZ-WXYZ", "A", "2023"},
                                          {"XYZ-XYZ", "A", "2023"},
                                          {"EFG-ABCD", "B", "2023"}}));
  // Only the chart of accounts is renumbered; the account numbers in the lines stay as they were.
  EXPECT_EQ(RepairQuery(file(), kLines), lines);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
}

// Two numbers that end up the same: the delete of the hyphenated ones is
// rolled back as well, and no success is claimed.
TEST_F(Repairs, EpicorRefusedByTheUniqueKeyChangesNothing) {
  Exec("UPDATE Algemeen SET ADFtype = '2.0'");
  Exec("DELETE FROM Grootboek");
  // ABCDEFG and ABCDXEFG both become EFG-ABCD. The account 1-2 has a hyphen and goes in the delete
  // before that, so it shows whether the delete is undone as well.
  Exec("INSERT INTO Grootboek VALUES ('ABCDEFG', 'A', '2023'), ('ABCDXEFG', 'A', '2023'), ('1-2', 'A', '2023')");
  const Rows before = All();
  const auto said = Run("MIEpicor");
  ASSERT_EQ(said.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this checks how the
  // message begins; the text of the database follows it.
  EXPECT_EQ(said[0].rfind("De aanpassing is mislukt; er is niets gewijzigd.\n", 0), 0u) << said[0];
  EXPECT_EQ(said[0].find("Succesvol"), std::string::npos);
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
}

TEST_F(Repairs, TwinfieldRemovesPeriod56OfATwinfieldFileOnly) {
  const std::string refusal = "Deze functie is alleen voor Twinfield auditfiles bedoeld.";
  struct Case {
    std::string software;
    bool accepted;
  };
  // The name is compared as a whole and without regard to case. A year behind it or a space in
  // front makes it another program.
  const Case cases[] = {{"Twinfield", true},       {"TwInFiElD", true}, {"TWINFIELD", true},
                        {"Twinfield 2024", false}, {" Twinfield", false}, {"Exact", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.software);
    // An accepted run deletes rows, so every case starts from a new database.
    std::filesystem::remove(file());
    SetUp();
    Exec("UPDATE Algemeen SET softwareDesc = '" + c.software + "'");
    const Rows before = All();
    const auto said = Run("MITwinfieldJaareinde");
    if (!c.accepted) {
      EXPECT_EQ(said, std::vector<std::string>{refusal});
      EXPECT_TRUE(questions_.empty());
      EXPECT_EQ(All(), before);
      continue;
    }
    EXPECT_EQ(said, std::vector<std::string>{"Succesvol jaarafsluiting (periode 56) verwijderd."});
    EXPECT_EQ(questions_.size(), 1u);
    // The line of period 56 is gone, while 560 stays.
    EXPECT_EQ(RepairQuery(file(), kLines), (Rows{{"1000", "100.0", "*BB*", "2023-01-01", "2023-01-05", "12"},
                                           {"2000", "0.0", "*BB*", "2023-02-01", "2023-02-02", "560"},
                                           {"2000", "0.0", "MEM", "", "2023-03-03", "12"},
                                           {"3000", "0.0", "*BB*", "2023-04-04", "2023-04-04", "1"}}));
    // The entry headers lose period 56 as well, so T2 does not stay behind without its line.
    EXPECT_EQ(RepairQuery(file(), kEntries), (Rows{{"T1", "12"}, {"T3", "560"}}));
  }
  // Only the first loaded file decides.
  Exec("DELETE FROM Algemeen");
  // The second file is from Twinfield, but the first is not, and that is enough to refuse.
  Exec("INSERT INTO Algemeen VALUES ('3.2', 'Exact', 'A'), ('3.2', 'Twinfield', 'B')");
  EXPECT_EQ(Run("MITwinfieldJaareinde"), std::vector<std::string>{refusal});
}

TEST_F(Repairs, CitizenNumbersLeaveTheTableAndTheFile) {
  EXPECT_EQ(Run("MIxasREMOVEbsn"), std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  EXPECT_EQ(questions_, std::vector<std::string>{"Hiermee worden BSN nummers verwijderd. Dit kan niet ongedaan "
                                                 "gemaakt worden. Weet u zeker dat u wilt doorgaan?"});
  // Only the number is emptied; the employee and the name stay.
  EXPECT_EQ(RepairQuery(file(), "SELECT Persnr, SofiNr, SignNm FROM werknemer"),
            (Rows{{"1", "<null>", "Jansen"}, {"2", "<null>", "de Vries"}}));
  // SQLite can leave deleted values in unused parts of the file, where no query shows them.
  // Reading the raw bytes finds them there too.
  const std::string bytes = test::ReadFile(file());
  EXPECT_EQ(bytes.find("123456782"), std::string::npos);
  EXPECT_EQ(bytes.find("987654321"), std::string::npos);
}

TEST_F(Repairs, NoToTheQuestionOrNoDatabaseChangesNothing) {
  // Makes the data pass both the Epicor and the Twinfield check, so that every item gets as far as
  // its question.
  Exec("UPDATE Algemeen SET ADFtype = '2.0', softwareDesc = 'twinfield'");
  const Rows before = All();
  for (const char* item : {"MItranWisseldatums", "MIEpicor", "MITwinfieldJaareinde", "MIxasREMOVEbsn",
                           "MIverwijderNulAccID"}) {
    test::NotifierRecorder said;
    said.recorder().answer = false;
    MenuServices services;
    // The choice may only be asked after a yes, so getting here is a failure in itself.
    services.askTwoOption = [&](const std::string&) {
      ADD_FAILURE() << "asked for a choice after no";
      return std::string("1");
    };
    MenuCommands commands;
    AddMenuHandlers(commands, services);
    commands.Run(item, 0);
    EXPECT_EQ(said.recorder().questions.size(), 1u) << item;
    EXPECT_TRUE(said.messages().empty()) << item;
  }
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  // Without a database there is nothing to ask. The file must not come into being either, as
  // opening a missing SQLite file can create an empty one.
  std::filesystem::remove(file());
  for (const char* item : {"MItranWisseldatums", "MIEpicor", "MITwinfieldJaareinde", "MIxasREMOVEbsn",
                           "MIverwijderNulAccID"}) {
    EXPECT_TRUE(Run(item, "1").empty()) << item;
    EXPECT_TRUE(questions_.empty()) << item;
    EXPECT_FALSE(std::filesystem::exists(file())) << item;
  }
}

TEST_F(Repairs, ZeroAccountsGoWithTheLinesTheChoiceSays) {
  const std::string success = "Succesvol overbodige grootboekrekeningnummers verwijderd: 3 rekeningen.";
  struct Case {
    std::string answer;
    std::vector<std::string> said;
    Rows lines, ledger;
  };
  // The state before any removal, which is also what the case without a choice must leave behind.
  const Rows allLines = RepairQuery(file(), kLines);
  const Rows allLedger = RepairQuery(file(), kLedger);
  const std::vector<Case> cases = {
      // Everything of the accounts whose lines add up to 0 (2000 and 3000)
      // and the account without lines (4000).
      {"1",
       {success},
       {{"1000", "100.0", "*BB*", "2023-01-01", "2023-01-05", "12"},
        {"1000", "0.0", "MEM", "2023-12-31", "<null>", "56"}},
       {{"1000", "A", "2023"}}},
      // Only their opening-balance lines; 2000 keeps a line, so it keeps its
      // account as well and is not counted as removed.
      {"2",
       {"Succesvol overbodige grootboekrekeningnummers verwijderd: 2 rekeningen."},
       {{"1000", "100.0", "*BB*", "2023-01-01", "2023-01-05", "12"},
        {"1000", "0.0", "MEM", "2023-12-31", "<null>", "56"},
        {"2000", "0.0", "MEM", "", "2023-03-03", "12"}},
       {{"1000", "A", "2023"}, {"2000", "A", "2023"}}},
      {"", {}, allLines, allLedger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(file());
    SetUp();
    requests_.clear();
    // An empty answer means that no choice was made: no message, and all rows stay.
    EXPECT_EQ(Run("MIverwijderNulAccID", c.answer), c.said);
    EXPECT_EQ(questions_, std::vector<std::string>{"Hiermee worden grootboekrekeningen verwijderd met 0 aan "
                                                   "transacties. Dit kan niet ongedaan gemaakt worden. Weet u zeker "
                                                   "dat u wilt doorgaan?"});
    // The title and the two options are joined by bars. The answers "1" and "2" stand for the
    // options in this order.
    EXPECT_EQ(requests_, std::vector<std::string>{
                             "Verwijderen overbodige grootboekrekeningnummers|Alles|Alleen beginbalans"});
    EXPECT_EQ(RepairQuery(file(), kLines), c.lines);
    // With "1" the accounts 2000, 3000 and 4000 go, which makes 3. With "2" account 3000 loses its
    // only line and goes with 4000, which makes 2. Account 1000 has a line of 0 as well but adds
    // up to 100, so it stays in both.
    EXPECT_EQ(RepairQuery(file(), kLedger), c.ledger);
    // No line is left without its account.
    EXPECT_TRUE(RepairQuery(file(), "SELECT accID FROM Transactieregels t WHERE NOT EXISTS (SELECT 1 FROM Grootboek g "
                              "WHERE g.accID = t.accID AND g.companyIdent = t.companyIdent AND "
                              "g.fiscalYear = t.fiscalYear)")
                    .empty());
    // A message here means that accounts were removed, and only then may the stored result be
    // gone.
    EXPECT_EQ(DatasetCACHE::DatasetCacheJSONExists("PSB"), c.said.empty());
  }

  // A second run finds nothing to remove and says so, not "Succesvol".
  std::filesystem::remove(file());
  SetUp();
  EXPECT_EQ(Run("MIverwijderNulAccID", "1"), std::vector<std::string>{success});
  // The state after the first run, which the second must leave as it is.
  const Rows cleaned = All();
  EXPECT_EQ(Run("MIverwijderNulAccID", "1"),
            std::vector<std::string>{
                "Er zijn geen grootboekrekeningen zonder transacties gevonden; er is niets verwijderd."});
  EXPECT_EQ(All(), cleaned);

  // A failed removal says so and claims no success.
  std::filesystem::remove(file());
  SetUp();
  // Refuses the deletion of accounts only, so lines that were deleted in the same correction have
  // to come back with it.
  Exec("CREATE TRIGGER weiger BEFORE DELETE ON Grootboek BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  const Rows before = All();
  const auto said = Run("MIverwijderNulAccID", "1");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "De aanpassing is mislukt; er is niets gewijzigd.\neen waarde is door de database geweigerd (geweigerd)");
  EXPECT_EQ(All(), before);
}

TEST_F(Repairs, CountryNamesBecomeCodesAndTheCountIsShown) {
  // A small reference file, passed by its path. That is why this test calls RunCountryCodes
  // directly and not through the menu.
  const auto alias = dir_ / "countryalias.sqlite";
  {
    db::Connection c(alias);
    c.exec("CREATE TABLE countryalias (alias TEXT, ISO2 TEXT)");
    // 'Nederland ' has to match 'nederland' and ' nl' has to arrive as 'NL', so case and
    // surrounding spaces must not matter.
    c.exec("INSERT INTO countryalias VALUES ('nederland', ' nl'), ('belgie', 'BE')");
  }
  // Asked first: no answers nothing.
  const Rows untouched = All();
  RecordingNotifier no;
  no.answer = false;
  EXPECT_EQ(RunCountryCodes(file(), alias, no), CorrectionOutcome::Declined);
  EXPECT_EQ(no.questions, std::vector<std::string>{kCountryCodesQuestion});
  EXPECT_TRUE(no.messages.empty());
  EXPECT_EQ(All(), untouched);
  RecordingNotifier user;
  EXPECT_EQ(RunCountryCodes(file(), alias, user), CorrectionOutcome::Done);
  // Only R1 counts: R2 holds a code already, R3 is empty and R4 has no entry in the reference.
  EXPECT_EQ(user.messages, std::vector<std::string>{"1 records geupdate"});
  EXPECT_EQ(user.questions, std::vector<std::string>{kCountryCodesQuestion});
  EXPECT_EQ(RepairQuery(file(), "SELECT custSupID, country FROM Adressen"),
            (Rows{{"R1", "NL"}, {"R2", "BE"}, {"R3", ""}, {"R4", "Atlantis"}}));
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  RecordingNotifier again;
  EXPECT_EQ(RunCountryCodes(file(), alias, again), CorrectionOutcome::Done);
  // Finding nothing to change is still a completed correction, with a count of 0.
  EXPECT_EQ(again.messages, std::vector<std::string>{"0 records geupdate"});

  // A missing reference and a missing working database are told, not counted.
  const Rows before = All();
  RecordingNotifier noAlias;
  // The user has answered yes by default here, but without the reference the correction fails and
  // leaves the data alone.
  EXPECT_EQ(RunCountryCodes(file(), dir_ / "weg.sqlite", noAlias), CorrectionOutcome::Failed);
  EXPECT_EQ(noAlias.messages, std::vector<std::string>{"De aanpassing is mislukt; er is niets gewijzigd.\n"
                                                       "countryalias.sqlite niet gevonden in Resources."});
  EXPECT_EQ(All(), before);
  RecordingNotifier noData;
  EXPECT_EQ(RunCountryCodes(dir_ / "geen.sqlite", alias, noData), CorrectionOutcome::NoDatabase);
  EXPECT_EQ(noData.messages,
            std::vector<std::string>{"De werkdatabase (data.sqlite) kon niet worden geopend; er is niets gewijzigd."});
  // A wrong path must not leave an empty database behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "geen.sqlite"));
}

// What a correction says while another job has the data folder.
std::string Busy(const std::filesystem::path& folder) {
  // The full text with the folder in it, so the tests compare the whole message and not just a
  // part.
  return "Er loopt al een andere import of conversie met de gegevensmap " + folder.string() +
         ". Wacht tot die klaar is en probeer het dan opnieuw.";
}

TEST_F(Repairs, ARunningJobOnTheDataFolderKeepsEveryCorrectionOut) {
  std::vector<std::string> items;
  for (const auto& d : DataCorrections()) items.emplace_back(d.item);
  for (const auto& t : TaskCorrections()) items.emplace_back(t.item);
  // These two are in neither list, because they have functions of their own.
  items.insert(items.end(), {"MIverwijderNulAccID", "MIcounties2ISO2"});
  // Fails as soon as a correction is added to one of the lists, so that someone checks whether it
  // takes the lock as well.
  ASSERT_EQ(items.size(), 13u);
  const Rows before = All();
  {
    const jobs::DataFolderLock job(dir_.path());
    ASSERT_TRUE(job.held());
    for (const auto& item : items) {
      SCOPED_TRACE(item);
      requests_.clear();
      tasks_.clear();
      // The message about the lock comes instead of everything else: no question, no choice and no
      // task, even though the answers are ready.
      EXPECT_EQ(Run(item, "1"), std::vector<std::string>{Busy(dir_.path())});
      EXPECT_TRUE(questions_.empty());
      EXPECT_TRUE(requests_.empty());
      EXPECT_TRUE(tasks_.empty());
    }
    EXPECT_EQ(All(), before);
    EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  }
  // Once that job has ended they run again.
  EXPECT_EQ(Run("MItranWisseldatums"), std::vector<std::string>{"Succesvol trDt en effDate omgedraaid."});
  tasks_.clear();
  EXPECT_EQ(Run("MIperiodeNRupdate", "EM"), std::vector<std::string>{"Succesvol alle periodes aangepast toegevoegd"});
  EXPECT_EQ(tasks_, std::vector<std::int64_t>{52});
}

// Notes at every word to the user whether the data folder was locked then.
class LockWatch : public RecordingNotifier {
 public:
  explicit LockWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The lock is looked at before the text is passed on, so the note belongs to the moment at which
  // the user sees it.
  void Message(const std::string& text) override {
    locked.push_back(Locked());
    RecordingNotifier::Message(text);
  }
  bool Confirm(const std::string& question) override {
    locked.push_back(Locked());
    return RecordingNotifier::Confirm(question);
  }
  // Tries to take the lock itself: if that fails, someone else has it. This works within one
  // process because a second DataFolderLock is refused there too. If the lock was free, the
  // temporary object gives it back at once.
  bool Locked() const { return !jobs::DataFolderLock(folder_).held(); }
  // One entry for each question or message, in the order in which they came.
  std::vector<bool> locked;

 private:
  std::filesystem::path folder_;
};

// Every end of a correction: the lock is held from the question to the last
// message, and free again once the correction has returned.
TEST_F(Repairs, TheLockIsHeldThroughTheChangeAndFreeAfterEveryEnd) {
  const auto alias = dir_ / "countryalias.sqlite";
  {
    db::Connection c(alias);
    c.exec("CREATE TABLE countryalias (alias TEXT, ISO2 TEXT)");
    c.exec("INSERT INTO countryalias VALUES ('nederland', 'NL')");
  }
  using O = CorrectionOutcome;
  using Runner = std::function<O(LockWatch&)>;
  // Makes a function that is called later, in the loop over the cases. The item is copied into it,
  // because the parameter is gone by then.
  const auto correction = [&](const char* item) -> Runner {
    return [&, item](LockWatch& user) { return RunDataCorrection(*FindDataCorrection(item), file(), user); };
  };
  // The dialogs answer both kinds of choice, and the task itself only checks that the lock is held
  // and reports the result it was told to give.
  const auto task = [&](const char* item, bool completes) -> Runner {
    return [&, item, completes](LockWatch& user) {
      CorrectionDialogs dialogs{[](const std::string&) { return std::string("1"); },
                                [] { return std::string("EM"); },
                                [&user, completes] {
                                  EXPECT_TRUE(user.Locked()) << "the task ran unlocked";
                                  return completes;
                                }};
      return RunTaskCorrection(*FindTaskCorrection(item), file(), user, dialogs);
    };
  };
  // The choice is a separate dialog that LockWatch does not see, so the lock is checked inside the
  // answer.
  const auto zero = [&](const char* answer) -> Runner {
    return [&, answer](LockWatch& user) {
      return RunDeleteZeroAccounts(file(), user, [&user, answer](const std::string&) {
        EXPECT_TRUE(user.Locked()) << "asked unlocked";
        return std::string(answer);
      });
    };
  };
  // The path is copied into the runner; a reference to this parameter would no longer be valid
  // when the runner is called.
  const auto countries = [&](std::filesystem::path aliasFile) -> Runner {
    return [&, aliasFile](LockWatch& user) { return RunCountryCodes(file(), aliasFile, user); };
  };
  struct Case {
    std::string name;
    std::string trigger;  // refuses the change
    bool yes;
    Runner run;
    O outcome;
    std::size_t words;  // questions and messages
  };
  // One trigger refuses the change of the date swap, the other the deletion of accounts, so each
  // fails after the question was answered with yes.
  const std::string refuseLines =
      "CREATE TRIGGER weiger BEFORE UPDATE ON Transactieregels BEGIN SELECT RAISE(ABORT, 'geweigerd'); END";
  const std::string refuseLedger =
      "CREATE TRIGGER weiger BEFORE DELETE ON Grootboek BEGIN SELECT RAISE(ABORT, 'geweigerd'); END";
  // A correction that finishes or is refused by the database says 2 things, the question and the
  // result. No leaves only the question, and the wrong kind of file only the refusal. A failed
  // task also stops at 1, since no message of the correction follows it.
  const std::vector<Case> cases = {
      {"statements done", "", true, correction("MItranWisseldatums"), O::Done, 2},
      {"statements refused", refuseLines, true, correction("MItranWisseldatums"), O::Failed, 2},
      {"statements declined", "", false, correction("MItranWisseldatums"), O::Declined, 1},
      {"statements wrong kind", "", true, correction("MIEpicor"), O::WrongKind, 1},
      {"task done", "", true, task("MENUbtwVerrijk", true), O::Done, 2},
      {"task failed", "", true, task("MIperiodeNRupdate", false), O::Failed, 1},
      {"zero accounts done", "", true, zero("1"), O::Done, 2},
      {"zero accounts refused", refuseLedger, true, zero("1"), O::Failed, 2},
      {"zero accounts no choice", "", true, zero(""), O::Declined, 1},
      {"countries done", "", true, countries(alias), O::Done, 2},
      {"countries without reference", "", true, countries(dir_ / "weg.sqlite"), O::Failed, 2},
      {"countries declined", "", false, countries(alias), O::Declined, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file());
    // Some cases change the data or add a trigger, so each begins with a new database.
    SetUp();
    // The trigger needs its table, so it can only be added after SetUp.
    if (!c.trigger.empty()) Exec(c.trigger);
    LockWatch user(dir_.path());
    user.answer = c.yes;
    EXPECT_EQ(c.run(user), c.outcome);
    // Compares with a list of as many true values as there should be words. For 2 words that is
    // {true, true}, so one check covers both the number and the lock at each of them.
    EXPECT_EQ(user.locked, std::vector<bool>(c.words, true));
    EXPECT_EQ(user.questions.size() + user.messages.size(), c.words);
    // Takes the lock anew, which only succeeds if the correction has given it back.
    EXPECT_TRUE(jobs::DataFolderLock(dir_.path()).held()) << "the lock outlived the correction";
  }
}

}  // namespace
