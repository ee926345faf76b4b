/*
 * Runs the anonymiser on small databases with known contents and compares what is left with what
 * each group of fields should become. The fixture fills one row or a few per table and flattens
 * them into a numbered list of rows, so a test can say which rows change and hold the others to
 * their original text. Results are read back through a fresh read-only connection, and two tests
 * also search the raw bytes of the database file. Other tests cover a failing statement, a missing
 * database, a kind of data with fewer tables, and a real import that is anonymised afterwards.
 */
#include "tools/privacy/anonymise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysis/index_build.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "jobs/job_worker.h"
#include "support/query_rows.h"
#include "support/sample_import.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/working_data_fixture.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::tools;
using test::Rows;

// Each call opens its own connection, so a test sees what the run has committed to the file, not
// the state of a connection still in use.
Rows Query(const std::filesystem::path& file, const std::string& sql) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  return test::QueryRows(c, sql);
}

// IBAN check: the rearranged number, letters as two digits, leaves 1 by 97.
int IbanRemainder(const std::string& iban) {
  // Country code and check digits go to the end: "NL31INGB0000001111" becomes
  // "INGB0000001111NL31".
  const std::string moved = iban.substr(4) + iban.substr(0, 4);
  int r = 0;
  for (char ch : moved) {
    const std::string part = (ch >= 'A' && ch <= 'Z') ? std::to_string(ch - 'A' + 10) : std::string(1, ch);
    for (char d : part) r = (r * 10 + (d - '0')) % 97;
  }
  return r;
}

TEST(PlaceholderIban, CarriesValidCheckDigits) {
  EXPECT_EQ(PlaceholderIban(1111), "NL31INGB0000001111");
  // From 0, which needs ten padding zeros, to 9999999999, the largest number that fits the ten
  // account digits. The length of 18 is two letters, two check digits, four bank letters and those
  // ten digits.
  for (std::int64_t n : {0LL, 1LL, 1112LL, 9999999999LL, 123456789LL}) {
    const std::string iban = PlaceholderIban(n);
    EXPECT_EQ(iban.size(), 18u) << iban;
    EXPECT_EQ(IbanRemainder(iban), 1) << iban;
  }
}

// Fills a database in which the client, one relation and their codes appear in the fields of each
// group. Tests may run SetUp again after TearDown and removing the file, and then get the same
// rows.
class Anonymising : public test::WorkingDataTest {
 protected:
  // The names are remembered under the settings' check key.
  test::SettingsFixture settings_;
  void SetUp() override {
    WorkingDataTest::SetUp();
    db::Connection c(file());
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, taxRegIdent, Commercenr, sourceFileName, fiscalYear) "
           "VALUES ('K1', 'Bakkerij Jansen', 'NL001234567B01', '12345678', '/home/kantoor/jansen.xaf', '2023')");
    // Three owners: "****" is the client's own address and changes with the header, R1 changes
    // with the relations, and the row without an owner belongs to neither group and has to stay as
    // it is.
    c.exec("INSERT INTO Adressen (custSupID, ADRESsoort, streetname, number, property, city, postalCode, region, "
           "country, companyIdent, fiscalYear) VALUES "
           "('****', 'BA', 'Dorpsstraat', '1', 'a', 'Delft', '2611AA', 'ZH', 'NL', 'K1', '2023'), "
           "('R1', 'BA', 'Kerkweg', '7', 'b', 'Gouda', '2801BB', 'ZH', 'NL', 'K1', '2023'), "
           "(NULL, 'BA', 'Losweg', '3', 'c', 'Ede', '6711CC', 'GE', 'NL', 'K1', '2023')");
    c.exec("INSERT INTO Relaties (custSupID, custSupName, contact, telephone, fax, eMail, website, commerceNr, "
           "taxRegIdent, companyIdent, fiscalYear) VALUES "
           "('R1', 'De Vries BV', 'Piet de Vries', '015-1234567', '015-7654321', 'piet@devries.nl', "
           "'www.devries.nl', '87654321', 'NL009876543B01', 'K1', '2023')");
    // Two accounts, so the numbering of the placeholders shows: the first gets 1111, the second
    // 1112.
    c.exec("INSERT INTO Bankrekeningen VALUES ('R1', 'A', 'NL91ABNA0417164300', 'ABNANL2A', 'K1', '2023'), "
           "('R1', 'A', 'NL20INGB0001234567', 'INGBNL2A', 'K1', '2023')");
    c.exec("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES ('T1', 'Huur De Vries', 'K1', '2023')");
    c.exec("INSERT INTO Transactieregels (Trnr, nr, accID, Trdesc, desc, bankAccNr, bankIdCd, offsetBankAccNr, "
           "amnt, companyIdent, fiscalYear) VALUES ('T1', '1', '1000', 'Huur De Vries', 'Piet', "
           "'NL91ABNA0417164300', 'ABNANL2A', 'NL20INGB0001234567', 5, 'K1', '2023')");
    // The row's own number differs from its entry number, so the expected "Transactienr S9" proves
    // which of the two the placeholder is built from.
    c.exec("INSERT INTO Subadmregel (nr, trNr, desc, companyIdent, fiscalYear) VALUES ('S9', 'T1', 'Factuur De Vries', "
           "'K1', '2023')");
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas Jansen', 'K1', "
           "'2023'), (NULL, 'Zonder nummer', 'K1', '2023')");
    c.exec("INSERT INTO Dagboek (jrnID, desc, bankAccNr, companyIdent, fiscalYear) VALUES ('BNK', 'Bank', "
           "'NL02RABO0123456789', 'K1', '2023')");
    // A cached result that repeats the relation's name. It has to be gone after a successful run
    // and still there after a failed one.
    Dataset d;
    d.AddHead("x", kTypeText);
    d.AddRow({"De Vries BV"});
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "REL", "", "", "");
  }
  // The order of these queries and of the inserts in SetUp fixes the row numbers that the
  // expectations use. A row or query added anywhere but at the end shifts the numbers after it.
  Rows All() {
    Rows out;
    for (const char* sql :
         {"SELECT companyName, taxRegIdent, Commercenr, sourceFileName FROM Algemeen",
          "SELECT custSupID, streetname, number, property, city, postalCode, region, country FROM Adressen ORDER BY rowid",
          "SELECT custSupName, contact, telephone, fax, eMail, website, commerceNr, taxRegIdent FROM Relaties",
          "SELECT bankAccNr, bankIdCd FROM Bankrekeningen ORDER BY rowid", "SELECT nr, desc FROM Transacties",
          "SELECT Trdesc, desc, bankAccNr, bankIdCd, offsetBankAccNr FROM Transactieregels",
          "SELECT nr, desc FROM Subadmregel", "SELECT accID, accDesc FROM Grootboek ORDER BY rowid",
          "SELECT jrnID, desc, bankAccNr FROM Dagboek"})
      for (auto& r : Query(file(), sql)) out.push_back(r);
    return out;
  }
};

TEST_F(Anonymising, EachGroupOverwritesExactlyItsTexts) {
  const Rows before = All();
  // Rows of All(), by group: 0 header, 1 own address, 2 relation address,
  // 3 address without relation, 4 relation, 5-6 bank accounts, 7 entry,
  // 8 line, 9 subledger line, 10-11 ledger, 12 journal.
  const std::vector<std::string> anonAddress = {"Anoniemstraat", "99", "", "Anoniemstad", "1000AA", ""};
  // The owner's code and the country survive; property and region become empty. For "R1" this
  // gives R1, Anoniemstraat, 99, empty, Anoniemstad, 1000AA, empty, NL.
  auto address = [&](const std::string& id) {
    std::vector<std::string> r{id};
    r.insert(r.end(), anonAddress.begin(), anonAddress.end());
    r.push_back("NL");
    return r;
  };
  // Maps a row number of All() to the whole row expected after the run; a row not listed must
  // equal its original.
  struct Case {
    AnonGroup group;
    std::map<std::size_t, std::vector<std::string>> changed;
  };
  // Row 8, the entry line, is shared by two groups: relations empties its bank fields and keeps
  // its texts, descriptions does the reverse. Row 11 has no account code to build a placeholder
  // from, so its description is expected to become null.
  const std::vector<Case> cases = {
      // The ledger's "Kas Jansen" holds the client's name but is no field of
      // the header: it stays, and the check names it.
      {AnonGroup::Header, {{0, {"Anoniem", "000000000B01", "00000000", "anoniem"}}, {1, address("****")}}},
      {AnonGroup::Relations,
       {{2, address("R1")},
        {4, {"Relatie R1", "anoniem", "010-0000000", "010-0000000", "anoniem@voorbeeld.invalid",
             "www.voorbeeld.invalid", "00000000", "000000000B01"}},
        {5, {"NL31INGB0000001111", "INGBNL2A"}},
        {6, {PlaceholderIban(1112), "INGBNL2A"}},
        {8, {"Huur De Vries", "Piet", "", "", ""}}}},
      {AnonGroup::Descriptions,
       {{7, {"T1", "Transactienr T1"}},
        {8, {"Transactienr T1", "Transactienr T1", "NL91ABNA0417164300", "ABNANL2A", "NL20INGB0001234567"}},
        {9, {"S9", "Transactienr S9"}}}},
      {AnonGroup::LedgerNames, {{10, {"1000", "Grootboek 1000"}}, {11, {"<null>", "<null>"}}}},
      {AnonGroup::JournalBanks, {{12, {"BNK", "Bank", ""}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.group));
    // Each group starts from the original data. The file has to go before SetUp, which would
    // otherwise insert its rows into a database that already holds them. Ending on SetUp leaves a
    // fixture for the framework's own TearDown.
    TearDown();
    std::filesystem::remove(file());
    SetUp();
    AnonChoice choice{};
    choice[static_cast<std::size_t>(c.group)] = true;
    // One group alone leaves the client's name in the others.
    EXPECT_EQ(Anonymise(file(), choice).end, AnonEnd::NamesLeft);
    Rows want = before;
    for (const auto& [row, cells] : c.changed) want[row] = cells;
    EXPECT_EQ(All(), want);
    // One ticked group is enough to drop the cached result, whichever group it is.
    EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("REL"));
    // A second run leaves it as one run does.
    EXPECT_EQ(Anonymise(file(), choice).end, AnonEnd::NamesLeft);
    EXPECT_EQ(All(), want);
  }
  // Nothing chosen: nothing changes.
  TearDown();
  std::filesystem::remove(file());
  SetUp();
  // The search for remaining names runs even with no group ticked, so the outcome is NamesLeft and
  // not Done.
  EXPECT_EQ(Anonymise(file(), AnonChoice{}).end, AnonEnd::NamesLeft);
  EXPECT_EQ(All(), before);
}

TEST_F(Anonymising, NoOriginalTextIsLeftInTheFile) {
  EXPECT_EQ(Anonymise(file(), AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  // A query would not be enough here: SQLite can keep old content in free pages and unused space
  // after an update, where only a search of the file's bytes finds it.
  const std::string bytes = test::ReadFile(file());
  for (const char* original : {"Bakkerij Jansen", "NL001234567B01", "12345678", "jansen.xaf", "Dorpsstraat",
                               "De Vries BV", "Piet de Vries", "piet@devries.nl", "87654321",
                               "NL91ABNA0417164300", "NL20INGB0001234567", "Huur De Vries", "Factuur De Vries",
                               "Kas Jansen", "NL02RABO0123456789"})
    EXPECT_EQ(bytes.find(original), std::string::npos) << original;
}

TEST_F(Anonymising, AFailingStatementChangesNothing) {
  {
    db::Connection c(file());
    // Makes the ledger update fail while the other groups are ticked too, so whatever ran before
    // it has to be rolled back. The trigger's message must come back as the run's error.
    c.exec("CREATE TRIGGER weiger BEFORE UPDATE ON Grootboek BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  }
  const Rows before = All();
  const AnonOutcome out = Anonymise(file(), AnonChoice{true, true, true, true, true});
  EXPECT_EQ(out.end, AnonEnd::Failed);
  EXPECT_EQ(out.error, "geweigerd");
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("REL"));

  // SQLite by default creates a missing file when it opens one for writing, so the path is checked
  // afterwards as well as the outcome.
  EXPECT_EQ(Anonymise(dir_ / "geen.sqlite", AnonChoice{true, true, true, true, true}).end, AnonEnd::NoDatabase);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "geen.sqlite"));
}

// Point-of-sale data lacks the bank, entry, line, subledger and journal
// tables: those statements are skipped, the others run.
TEST_F(Anonymising, TablesTheKindLacksAreSkipped) {
  // SetUp has already made a database of another kind at this path; it makes way for the
  // point-of-sale tables.
  std::filesystem::remove(file());
  ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  {
    db::Connection c(file());
    c.exec("INSERT INTO Algemeen (companyName, taxRegIdent) VALUES ('Winkel Smit', 'NL1B01')");
    c.exec("INSERT INTO Grootboek (accID, accDesc) VALUES ('8000', 'Omzet Smit')");
  }
  // A skipped statement does not count as a failure, and with "Omzet Smit" overwritten no place
  // still holds the client's name, hence Done.
  EXPECT_EQ(Anonymise(file(), AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  EXPECT_EQ(Query(file(), "SELECT companyName, taxRegIdent FROM Algemeen"), (Rows{{"Anoniem", "000000000B01"}}));
  EXPECT_EQ(Query(file(), "SELECT accID, accDesc FROM Grootboek"), (Rows{{"8000", "Grootboek 8000"}}));
}

TEST(AnonymisingASample, NoNameIbanOrChamberNumberOfTheSampleIsLeft) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  const auto sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  test::TempDir dir;
  ErrorModule::ResetERROR();
  job::BeginJob();
  // The import takes its action, input files and target database from these globals, so they are
  // set before the job runs.
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::vector<std::filesystem::path>{sample};
  ADF::bMultipleOpgedeeld = true;
  ADF::fADFdb = dir / "data.sqlite";
  RAVavide engine;
  ASSERT_EQ(jobs::RunJob(engine, [] {}).end, jobs::JobEnd::Completed);
  // The indexes are waited for separately from the job, so that the build is finished before the
  // file is read and rewritten.
  analysis::WaitForIndexBuild();
  const auto data = dir / "data.sqlite";
  // Gathered before the run, as the names cannot be read back afterwards. Nulls are left out, and
  // so are values under five characters, which could turn up in the file's bytes by chance.
  std::vector<std::string> originals;
  for (const char* sql : {"SELECT companyName FROM Algemeen", "SELECT Commercenr FROM Algemeen",
                          "SELECT custSupName FROM Relaties", "SELECT commerceNr FROM Relaties",
                          "SELECT bankAccNr FROM Bankrekeningen", "SELECT bankAccNr FROM Dagboek",
                          "SELECT bankAccNr FROM Transactieregels"})
    for (const auto& r : Query(data, sql))
      if (r[0] != "<null>" && r[0].size() >= 5) originals.push_back(r[0]);
  // With an empty list the search at the end would pass without checking anything.
  ASSERT_FALSE(originals.empty());
  // The data folder is a global shared with other tests in this process, so it is put back after
  // the run. The check in between is an EXPECT, because a failing ASSERT would return before the
  // restore.
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  EXPECT_EQ(Anonymise(data, AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  DF::fappDATA = oldData;
  const std::string bytes = test::ReadFile(data);
  for (const auto& o : originals) EXPECT_EQ(bytes.find(o), std::string::npos) << o;
}

}  // namespace

