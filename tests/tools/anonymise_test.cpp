/*
 * Tests Anonymise, which overwrites identifying texts in a working database, with one switch per
 * group of texts. Most tests fill a fresh database with known values, run it and compare the
 * tables with the exact rows expected. Many also search the raw bytes of the file, since SQLite
 * can keep old contents in space that no query shows. The paths of the input files, stored in
 * Generiek, get the most cases, because their written forms must go from free text as well.
 * Repeated runs must give the same result, and a run that does not succeed must leave the data as
 * it was.
 */
#include "tools/anonymise.h"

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
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/working_data_fixture.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::tools;
using test::Rows;

// Opens a connection for each query, so it sees what has been committed to the file, and
// read-only, so that a check cannot change what it checks.
Rows Query(const std::filesystem::path& file, const std::string& sql) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  return test::QueryRows(c, sql);
}

// IBAN check: the rearranged number, letters as two digits, leaves 1 by 97.
int IbanRemainder(const std::string& iban) {
  // The country code and the check digits move to the end, so "NL31INGB0000001111" becomes
  // "INGB0000001111NL31".
  const std::string moved = iban.substr(4) + iban.substr(0, 4);
  int r = 0;
  for (char ch : moved) {
    // Letters count from A = 10 to Z = 35, so "NL" becomes 2321.
    const std::string part = (ch >= 'A' && ch <= 'Z') ? std::to_string(ch - 'A' + 10) : std::string(1, ch);
    // Taking the remainder after each digit keeps r below 97. The whole number would have 24
    // digits for these IBANs, more than a 64-bit integer holds.
    for (char d : part) r = (r * 10 + (d - '0')) % 97;
  }
  return r;
}

TEST(PlaceholderIban, CarriesValidCheckDigits) {
  EXPECT_EQ(PlaceholderIban(1111), "NL31INGB0000001111");
  // From 0 to ten nines: the account part has ten positions, so small numbers need zeros in front
  // to keep the length at 18.
  for (std::int64_t n : {0LL, 1LL, 1112LL, 9999999999LL, 123456789LL}) {
    const std::string iban = PlaceholderIban(n);
    EXPECT_EQ(iban.size(), 18u) << iban;
    EXPECT_EQ(IbanRemainder(iban), 1) << iban;
  }
}

// Fills the working database with one small administration whose names and accounts recur in
// several tables, and reads it all back as one list of rows. SetUp always writes the same values.
// A test that needs a fresh start halfway can therefore call TearDown, remove the file, call SetUp
// again and still compare with rows read earlier.
class Anonymising : public test::WorkingDataTest {
 protected:
  void SetUp() override {
    WorkingDataTest::SetUp();
    db::Connection c(file());
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, taxRegIdent, Commercenr, sourceFileName, fiscalYear) "
           "VALUES ('K1', 'Bakkerij Jansen', 'NL001234567B01', '12345678', '/home/kantoor/jansen.xaf', '2023')");
    // Three kinds of address: "****" is the company's own, which goes with the header group, "R1"
    // belongs to a relation, and the one without a relation is expected to stay whichever group is
    // chosen.
    c.exec("INSERT INTO Adressen (custSupID, ADRESsoort, streetname, number, property, city, postalCode, region, "
           "country, companyIdent, fiscalYear) VALUES "
           "('****', 'BA', 'Dorpsstraat', '1', 'a', 'Delft', '2611AA', 'ZH', 'NL', 'K1', '2023'), "
           "('R1', 'BA', 'Kerkweg', '7', 'b', 'Gouda', '2801BB', 'ZH', 'NL', 'K1', '2023'), "
           "(NULL, 'BA', 'Losweg', '3', 'c', 'Ede', '6711CC', 'GE', 'NL', 'K1', '2023')");
    c.exec("INSERT INTO Relaties (custSupID, custSupName, contact, telephone, fax, eMail, website, commerceNr, "
           "taxRegIdent, companyIdent, fiscalYear) VALUES "
           "('R1', 'De Vries BV', 'Piet de Vries', '015-1234567', '015-7654321', 'piet@devries.nl', "
           "'www.devries.nl', '87654321', 'NL009876543B01', 'K1', '2023')");
    // Two accounts for one relation, to show that placeholders are numbered: the first becomes
    // 1111 and the second 1112.
    c.exec("INSERT INTO Bankrekeningen VALUES ('R1', 'A', 'NL91ABNA0417164300', 'ABNANL2A', 'K1', '2023'), "
           "('R1', 'A', 'NL20INGB0001234567', 'INGBNL2A', 'K1', '2023')");
    c.exec("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES ('T1', 'Huur De Vries', 'K1', '2023')");
    // The line repeats the entry's description and the relation's two accounts, so it is touched
    // by the relations group in its bank columns and by the descriptions group in its texts.
    c.exec("INSERT INTO Transactieregels (Trnr, nr, accID, Trdesc, desc, bankAccNr, bankIdCd, offsetBankAccNr, "
           "amnt, companyIdent, fiscalYear) VALUES ('T1', '1', '1000', 'Huur De Vries', 'Piet', "
           "'NL91ABNA0417164300', 'ABNANL2A', 'NL20INGB0001234567', 5, 'K1', '2023')");
    c.exec("INSERT INTO Subadmregel (nr, trNr, desc, companyIdent, fiscalYear) VALUES ('S9', 'T1', 'Factuur De Vries', "
           "'K1', '2023')");
    // The second account has no number. Its new name would be built from that number, so the
    // descriptive text is expected to become null too.
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas Jansen', 'K1', "
           "'2023'), (NULL, 'Zonder nummer', 'K1', '2023')");
    c.exec("INSERT INTO Dagboek (jrnID, desc, bankAccNr, companyIdent, fiscalYear) VALUES ('BNK', 'Bank', "
           "'NL02RABO0123456789', 'K1', '2023')");
    // A cached dataset with the relation's name in it. It lies outside the tables, and whether it
    // still exists shows if a run dropped the cache.
    Dataset d;
    d.AddHead("x", kTypeText);
    d.AddRow({"De Vries BV"});
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "REL", "", "", "");
  }
  // The order of these statements, with rowid order within a table, fixes the row numbers that the
  // expected changes use as keys. A query or row added in the middle shifts all numbers after it.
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
  // The relation's id and the country stay; the six cells between them are replaced. Number and
  // postal code get fixed values, property and region become empty.
  auto address = [&](const std::string& id) {
    std::vector<std::string> r{id};
    r.insert(r.end(), anonAddress.begin(), anonAddress.end());
    r.push_back("NL");
    return r;
  };
  // `changed` gives complete rows by their number in All(). A row that is not listed must come out
  // untouched, so a group that reaches too far fails as well.
  struct Case {
    AnonGroup group;
    std::map<std::size_t, std::vector<std::string>> changed;
  };
  const std::vector<Case> cases = {
      // The header's file name "jansen.xaf" makes its stem "jansen" a name.
      {AnonGroup::Header,
       {{0, {"Anoniem", "000000000B01", "00000000", "anoniem"}}, {1, address("****")}, {10, {"1000", "Kas anoniem"}}}},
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
  // Each case starts from a new database, so the effects of one group cannot hide or add to those
  // of another.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.group));
    TearDown();
    std::filesystem::remove(file());
    SetUp();
    AnonChoice choice{};
    // The group's enum value is its position in the choice; the empty braces above set the other
    // switches to off.
    choice[static_cast<std::size_t>(c.group)] = true;
    EXPECT_EQ(Anonymise(file(), choice).end, AnonEnd::Done);
    Rows want = before;
    for (const auto& [row, cells] : c.changed) want[row] = cells;
    EXPECT_EQ(All(), want);
    // The cached dataset could still show the old names, so a completed run must have removed it.
    EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("REL"));
    // A second run leaves it as one run does.
    EXPECT_EQ(Anonymise(file(), choice).end, AnonEnd::Done);
    EXPECT_EQ(All(), want);
  }
  // Nothing chosen: nothing changes.
  TearDown();
  std::filesystem::remove(file());
  SetUp();
  EXPECT_EQ(Anonymise(file(), AnonChoice{}).end, AnonEnd::Done);
  EXPECT_EQ(All(), before);
}

TEST_F(Anonymising, NoOriginalTextIsLeftInTheFile) {
  EXPECT_EQ(Anonymise(file(), AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  // The file is read as plain bytes, because an updated row can leave its former text behind in
  // unused space of a SQLite file.
  const std::string bytes = test::ReadFile(file());
  // The chamber number's digits also occur inside the journal's account number, so that search
  // succeeds only when both have been overwritten. This is why all groups are chosen here.
  for (const char* original : {"Bakkerij Jansen", "NL001234567B01", "12345678", "jansen.xaf", "Dorpsstraat",
                               "De Vries BV", "Piet de Vries", "piet@devries.nl", "87654321",
                               "NL91ABNA0417164300", "NL20INGB0001234567", "Huur De Vries", "Factuur De Vries",
                               "Kas Jansen", "NL02RABO0123456789"})
    EXPECT_EQ(bytes.find(original), std::string::npos) << original;
}

// The path of the file read usually names the client: with the header
// group, no path or file name of the input is left anywhere in the file.
TEST_F(Anonymising, TheInputsPathsAndFileNamesAreGone) {
  const std::string path = "/data/Klanten/Bakkerij Jansen/2023/grootboek-jansen.xaf";
  {
    db::Connection c(file());
    c.exec("INSERT INTO Generiek VALUES ('filecount', '2')");
    // Two inputs from different folders. The second has the same file name that SetUp stored in
    // the header.
    c.execute("INSERT INTO Generiek VALUES ('sourcefile01', ?), ('sourcefile02', '/home/piet/jansen.xaf')", path);
    c.execute("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES ('T2', ?, 'K1', '2023')",
              "ingelezen uit " + path);
  }
  // The relations group runs first on the same database, to show that the paths stay as long as
  // the header group is not chosen.
  AnonChoice relationsOnly{};
  relationsOnly[static_cast<std::size_t>(AnonGroup::Relations)] = true;
  EXPECT_EQ(Anonymise(file(), relationsOnly).end, AnonEnd::Done);
  EXPECT_EQ(Query(file(), "SELECT info FROM Generiek WHERE veld = 'sourcefile01'"), (Rows{{path}}));

  AnonChoice header{};
  header[static_cast<std::size_t>(AnonGroup::Header)] = true;
  EXPECT_EQ(Anonymise(file(), header).end, AnonEnd::Done);
  // The file count lives in the same table and must keep its value: only the rows with a path are
  // overwritten.
  EXPECT_EQ(Query(file(), "SELECT veld, info FROM Generiek ORDER BY rowid"),
            (Rows{{"filecount", "2"}, {"sourcefile01", "anoniem"}, {"sourcefile02", "anoniem"}}));
  // The whole path is replaced as one piece. Replacing the client's folder and the file name
  // separately would leave "/data" and the slashes around two placeholders.
  EXPECT_EQ(Query(file(), "SELECT desc FROM Transacties WHERE nr = 'T2'"), (Rows{{"ingelezen uit anoniem"}}));
  const std::string bytes = test::ReadFile(file());
  for (const char* original : {"Klanten", "Bakkerij Jansen", "grootboek-jansen.xaf", "jansen.xaf", "/home/piet"})
    EXPECT_EQ(bytes.find(original), std::string::npos) << original;
}

// The path as other programs write it: in another letter case, with
// backslashes, URL-encoded, and its folder alone or by its own name.
TEST_F(Anonymising, EveryWrittenFormOfTheInputsPathIsGone) {
  const std::string path = "/data/Klanten/Bakkerij Jansen/grootboek-jansen.xaf";
  struct Case {
    const char* text;
    const char* left;
  };
  // `left` is the exact text expected afterwards. A path takes its leading slash along, so of the
  // three slashes after "file:" two remain, while a slash behind a folder stays. The last text
  // shares only ordinary words and numbers with the path and must not change.
  const Case cases[] = {
      {"uit /DATA/KLANTEN/BAKKERIJ JANSEN/GROOTBOEK-JANSEN.XAF", "uit anoniem"},
      {"uit \\data\\Klanten\\Bakkerij Jansen\\grootboek-jansen.xaf", "uit anoniem"},
      {"file:///data/Klanten/Bakkerij%20Jansen/grootboek-jansen.xaf", "file://anoniem"},
      {"%2Fdata%2Fklanten%2Fbakkerij%20jansen%2Fgrootboek-jansen.xaf", "anoniem"},
      {"map /data/Klanten/Bakkerij Jansen/", "map anoniem/"},
      {"map \\DATA\\Klanten\\Bakkerij Jansen", "map anoniem"},
      {"klant Bakkerij Jansen, bakkerij%20jansen", "klant anoniem, anoniem"},
      {"Grootboek-Jansen.XAF bijgewerkt", "anoniem bijgewerkt"},
      {"boekjaar 2023, rekening 1000", "boekjaar 2023, rekening 1000"},
  };
  {
    db::Connection c(file());
    c.execute("INSERT INTO Generiek VALUES ('sourcefile01', ?)", path);
    // Numbers the entries P1, P2 and so on, which sets them apart from SetUp's own entry T1.
    int n = 0;
    for (const Case& k : cases)
      c.execute("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES (?, ?, 'K1', '2023')",
                "P" + std::to_string(++n), std::string(k.text));
  }
  AnonChoice header{};
  header[static_cast<std::size_t>(AnonGroup::Header)] = true;
  EXPECT_EQ(Anonymise(file(), header).end, AnonEnd::Done);
  Rows expected;
  for (const Case& k : cases) expected.push_back({k.left});
  // Sorted by rowid, because as text "P10" would come before "P2" and no longer line up with the
  // cases.
  EXPECT_EQ(Query(file(), "SELECT desc FROM Transacties WHERE nr LIKE 'P%' ORDER BY rowid"), expected);
}

// A database read from many files: every path goes, however many there are.
TEST_F(Anonymising, ThePathsOfManyInputsAreAllGone) {
  // The names begin alike: "bestand-1" is also the start of "bestand-150". If the shorter name
  // were replaced first, "50" would be left behind.
  const auto pathOf = [](int i) { return "/data/klant-" + std::to_string(i) + "/bestand-" + std::to_string(i) + ".xaf"; };
  {
    db::Connection c(file());
    // The row names run from sourcefile1 to sourcefile150, so here the number has one to three
    // digits without a leading zero.
    for (int i = 1; i <= 150; ++i)
      c.execute("INSERT INTO Generiek VALUES (?, ?)", "sourcefile" + std::to_string(i), pathOf(i));
    // Mentions the last input by its full path and an early one by its file name alone.
    c.execute("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES ('T3', ?, 'K1', '2023')",
              "uit " + pathOf(150) + " en bestand-7.xaf");
  }
  AnonChoice header{};
  header[static_cast<std::size_t>(AnonGroup::Header)] = true;
  EXPECT_EQ(Anonymise(file(), header).end, AnonEnd::Done);
  EXPECT_EQ(Query(file(), "SELECT desc FROM Transacties WHERE nr = 'T3'"), (Rows{{"uit anoniem en anoniem"}}));
  // DISTINCT folds 150 equal rows into one; a single path left over would show up as a second row.
  EXPECT_EQ(Query(file(), "SELECT DISTINCT info FROM Generiek WHERE veld LIKE 'sourcefile%'"), (Rows{{"anoniem"}}));
  const std::string bytes = test::ReadFile(file());
  for (int i = 1; i <= 150; ++i)
    EXPECT_EQ(bytes.find("bestand-" + std::to_string(i) + ".xaf"), std::string::npos) << i;
}

// The client's folder and file name in every way they are written down:
// accented capitals, composed or decomposed, the client's folder above a
// year folder, the file's stem, URL- and Windows-path forms. Run twice; then
// no form is left in any table or in the file's bytes, looked for by plain
// byte search of forms typed here.
#define ACUTE "\xCC\x81"      // U+0301
// Written as bytes, so that the combining sign cannot be merged with its letter unnoticed.
// Adjacent string literals are joined by the compiler, and ending the literal here also ends the
// hex escape.
#define DIAERESIS "\xCC\x88"  // U+0308

TEST_F(Anonymising, NoFormOfTheClientsFolderOrFileNameSurvives) {
  struct Case {
    const char* text;
    const char* left;
  };
  // In UTF-8 a composed ö is C3 B6 and Ö is C3 96, so the URL-encoded forms differ in bytes with
  // letter case, and a plus sign can stand for a space. The texts that must stay hold only part of
  // a name, such as the client's folder without its last word, or a year by itself.
  const Case cases[] = {
      {"uit /SRV/KLANTEN/KLANT COÖPERATIE JANSEN/2024/GROOTBOEK COÖPERATIE 2024.XML", "uit anoniem"},
      {"klant KLANT COÖPERATIE JANSEN", "klant anoniem"},
      {"klant Klant Coo" DIAERESIS "peratie Jansen.", "klant anoniem."},
      {"KLANT COO" DIAERESIS "PERATIE JANSEN", "anoniem"},
      {"https://x.invalid/?map=Klant+Co%C3%B6peratie+Jansen&j=2024", "https://x.invalid/?map=anoniem&j=2024"},
      {"KLANT%20CO%C3%96PERATIE%20JANSEN", "anoniem"},
      {"klant+coo%cc%88peratie+jansen", "anoniem"},
      {"map \\srv\\Klanten\\Klant Coöperatie Jansen\\2024\\", "map anoniem\\"},
      {"Grootboek Coöperatie 2024 bijgewerkt", "anoniem bijgewerkt"},
      {"GROOTBOEK COÖPERATIE 2024.XML", "anoniem"},
      {"dossier café ëlse", "dossier anoniem"},
      {"CAFE" ACUTE " E" DIAERESIS "LSE", "anoniem"},
      {"c:\\dossiers\\café ëlse\\2023\\balans ëlse.xaf", "anoniem"},
      {"Balans Ëlse", "anoniem"},
      {"Caf%C3%A9+%C3%8Blse", "anoniem"},
      // Letter case beyond Latin, Greek and Cyrillic, and signs that are a
      // letter in another case (the Kelvin sign).
      {"map ԱՐԱ ԲԱԿԵՐ en արա բակեր", "map anoniem en anoniem"},
      {"\u212Alant Coöperatie Jansen", "anoniem"},
      // Not a name of the input: kept as it is.
      {"Coöperatie 2024 betaald", "Coöperatie 2024 betaald"},
      {"Klant Coöperatie", "Klant Coöperatie"},
      {"Café Noir", "Café Noir"},
      {"boekjaar 2024 en 2023", "boekjaar 2024 en 2023"},
      {"Balans", "Balans"},
  };
  // Forms no table and no byte of the file may hold afterwards.
  const char* const forms[] = {
      "Klant Coöperatie Jansen", "KLANT COÖPERATIE JANSEN", "klant coöperatie jansen", "Coo" DIAERESIS "peratie Jansen",
      "COO" DIAERESIS "PERATIE JANSEN", "Klant+Co%C3%B6peratie", "KLANT%20CO%C3%96PERATIE", "klant+coo%cc%88peratie",
      "Grootboek Coöperatie 2024", "GROOTBOEK COÖPERATIE 2024", "Café Ëlse", "CAFÉ ËLSE", "café ëlse",
      "CAFE" ACUTE " E" DIAERESIS "LSE", "Caf%C3%A9+%C3%8Blse", "Balans Ëlse", "balans ëlse", "Dossiers\\CAFÉ",
      "Klanten\\Klant", "Klanten/Klant", "ԱՐԱ ԲԱԿԵՐ", "արա բակեր", "\u212Alant"};
  {
    db::Connection c(file());
    // The count says two while a third source follows below; that one is expected to be replaced
    // as well.
    c.exec("INSERT INTO Generiek VALUES ('filecount', '2')");
    c.execute("INSERT INTO Generiek VALUES ('sourcefile01', ?), ('sourcefile02', ?)",
              std::string("/srv/Klanten/Klant Coöperatie Jansen/2024/Grootboek Coöperatie 2024.xml"),
              std::string("C:\\Dossiers\\CAFÉ ËLSE\\2023\\Balans Ëlse.xaf"));
    // Here only the folder is a usable name to look for in the notes: it stands above a year
    // folder, and its letters have capitals outside Latin, Greek and Cyrillic.
    c.execute("INSERT INTO Generiek VALUES ('sourcefile03', ?)", std::string("/srv/Արա Բակեր/2022/x.xaf"));
    // A table that SetUp does not create, to show that replacement also reaches text in tables
    // beyond the ones a group names.
    c.exec("CREATE TABLE Aantekening (tekst TEXT)");
    int n = 0;
    for (const Case& k : cases) {
      c.execute("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES (?, ?, 'K1', '2023')",
                "P" + std::to_string(++n), std::string(k.text));
      c.execute("INSERT INTO Aantekening VALUES (?)", std::string(k.text));
    }
  }
  AnonChoice header{};
  header[static_cast<std::size_t>(AnonGroup::Header)] = true;
  Rows expected;
  for (const Case& k : cases) expected.push_back({k.left});
  // In the second run the stored paths already read "anoniem". That word must not be taken for a
  // name in a way that changes any text further.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const AnonOutcome out = Anonymise(file(), header);
    EXPECT_EQ(out.end, AnonEnd::Done) << out.error;
    EXPECT_EQ(Query(file(), "SELECT desc FROM Transacties WHERE nr LIKE 'P%' ORDER BY rowid"), expected);
    EXPECT_EQ(Query(file(), "SELECT tekst FROM Aantekening ORDER BY rowid"), expected);
    EXPECT_EQ(Query(file(), "SELECT veld, info FROM Generiek ORDER BY rowid"),
              (Rows{{"filecount", "2"}, {"sourcefile01", "anoniem"}, {"sourcefile02", "anoniem"},
                     {"sourcefile03", "anoniem"}}));
    // Every cell of every table, and the file's bytes.
    const std::string bytes = test::ReadFile(file());
    // The names come from the database itself, so the table added above is searched too.
    const Rows tables = Query(file(), "SELECT name FROM sqlite_master WHERE type = 'table'");
    // Without enough tables the loops below would pass while checking next to nothing, so the test
    // stops here.
    ASSERT_GE(tables.size(), 10u);
    // The two searches complete each other: the bytes include space that no query returns, while a
    // cell gives a long text whole that SQLite may have split over several pages.
    for (const char* form : forms) {
      EXPECT_EQ(bytes.find(form), std::string::npos) << form;
      for (const auto& table : tables)
        for (const auto& row : Query(file(), "SELECT * FROM \"" + table[0] + "\""))
          for (const auto& cell : row) EXPECT_EQ(cell.find(form), std::string::npos) << form << " in " << table[0];
    }
  }
}

// A form the replacement does not take but the check after it finds (an
// accent too many, the name in a view's text) leaves the database as it
// was and names the place; so does the next run, until the user removes it.
TEST_F(Anonymising, AFormLeftAfterReplacingKeepsEverythingAndIsNamedOnEveryRun) {
  // `setup` puts in the form that cannot be replaced, `undo` removes it as a user would, and
  // `place` is what the message must name.
  struct Case {
    const char* setup;
    const char* undo;
    const char* place;
  };
  // The note is row 2 because a replaceable one is inserted before it. For the view, the row
  // number in sqlite_master depends on how many objects exist, so the expected text stops before
  // it.
  const Case cases[] = {
      {"INSERT INTO Aantekening VALUES ('bij Cafe" ACUTE ACUTE " Ëlse')", "DELETE FROM Aantekening WHERE rowid = 2",
       "tabel Aantekening, kolom tekst, rij 2"},
      {"CREATE VIEW klantmap AS SELECT 'Café Ëlse' AS naam", "DROP VIEW klantmap", "tabel sqlite_master, kolom sql, rij "},
  };
  // With every group chosen, the comparisons below also prove that the changes of the other groups
  // are withdrawn.
  AnonChoice all{true, true, true, true, true};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setup);
    TearDown();
    std::filesystem::remove(file());
    SetUp();
    {
      db::Connection c(file());
      c.execute("INSERT INTO Generiek VALUES ('sourcefile01', ?)", std::string("/home/kantoor/Café Ëlse/2024/a.xaf"));
      c.exec("CREATE TABLE Aantekening (tekst TEXT)");
      // A form that can be replaced. Finding it unchanged after the run shows that replacements
      // already made were undone.
      c.exec("INSERT INTO Aantekening VALUES ('CAFÉ ËLSE')");
      c.exec(k.setup);
    }
    const Rows before = All();
    const Rows generic = Query(file(), "SELECT veld, info FROM Generiek ORDER BY rowid");
    // The stored path has to survive the first run, or the second would no longer know which name
    // to look for and would report success.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      const AnonOutcome out = Anonymise(file(), all);
      EXPECT_EQ(out.end, AnonEnd::NamesLeft);
      EXPECT_NE(out.error.find(k.place), std::string::npos) << out.error;
      EXPECT_EQ(All(), before);
      EXPECT_EQ(Query(file(), "SELECT veld, info FROM Generiek ORDER BY rowid"), generic);
      EXPECT_EQ(Query(file(), "SELECT tekst FROM Aantekening WHERE rowid = 1"), (Rows{{"CAFÉ ËLSE"}}));
      // The cache is not part of the database and is not restored by undoing its changes, so it
      // may be dropped only when the run succeeds.
      EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("REL"));
    }
    {
      db::Connection c(file());
      c.exec(k.undo);
    }
    // With the obstacle gone the same call completes. In both cases one note is left, the
    // replaceable one.
    EXPECT_EQ(Anonymise(file(), all).end, AnonEnd::Done);
    EXPECT_EQ(Query(file(), "SELECT tekst FROM Aantekening"), (Rows{{"anoniem"}}));
    const std::string bytes = test::ReadFile(file());
    for (const char* form : {"Café Ëlse", "CAFÉ ËLSE", "Cafe" ACUTE ACUTE " Ëlse"})
      EXPECT_EQ(bytes.find(form), std::string::npos) << form;
  }
}

TEST_F(Anonymising, AFailingStatementChangesNothing) {
  {
    db::Connection c(file());
    // Makes every update of the ledger table fail. Changes to the other tables made in the same
    // run have to be undone with it.
    c.exec("CREATE TRIGGER weiger BEFORE UPDATE ON Grootboek BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  }
  const Rows before = All();
  const AnonOutcome out = Anonymise(file(), AnonChoice{true, true, true, true, true});
  EXPECT_EQ(out.end, AnonEnd::Failed);
  // The message is the trigger's own text, passed on without additions.
  EXPECT_EQ(out.error, "geweigerd");
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("REL"));

  EXPECT_EQ(Anonymise(dir_ / "geen.sqlite", AnonChoice{true, true, true, true, true}).end, AnonEnd::NoDatabase);
  // SQLite by default creates a database that it is asked to open, so a wrong path could leave an
  // empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "geen.sqlite"));
}

// Point-of-sale data lacks the bank, entry, line, subledger and journal
// tables: those statements are skipped, the others run.
TEST_F(Anonymising, TablesTheKindLacksAreSkipped) {
  // The fixture has already made a financial database at this path; it gives way to one of the
  // other kind under the same name.
  std::filesystem::remove(file());
  ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  {
    db::Connection c(file());
    c.exec("INSERT INTO Algemeen (companyName, taxRegIdent) VALUES ('Winkel Smit', 'NL1B01')");
    c.exec("INSERT INTO Grootboek (accID, accDesc) VALUES ('8000', 'Omzet Smit')");
  }
  EXPECT_EQ(Anonymise(file(), AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  EXPECT_EQ(Query(file(), "SELECT companyName, taxRegIdent FROM Algemeen"), (Rows{{"Anoniem", "000000000B01"}}));
  EXPECT_EQ(Query(file(), "SELECT accID, accDesc FROM Grootboek"), (Rows{{"8000", "Grootboek 8000"}}));
}

// Runs a real import and then anonymises its result, with the sample's own values as the texts
// that must be gone.
TEST(AnonymisingASample, NoNameIbanOrChamberNumberOfTheSampleIsLeft) {
  const auto sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  test::TempDir dir;
  // The import takes its settings from global state, so errors, job and file choices are all set
  // before the engine runs.
  ErrorModule::ResetERROR();
  job::BeginJob();
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::vector<std::filesystem::path>{sample};
  ADF::bMultipleOpgedeeld = true;
  ADF::fADFdb = dir / "data.sqlite";
  RAVavide engine;
  ASSERT_EQ(jobs::RunJob(engine, [] {}).end, jobs::JobEnd::Completed);
  // Indexes may still be under construction when the job has ended; the file has to be at rest
  // before it is read and rewritten.
  analysis::WaitForIndexBuild();
  const auto data = dir / "data.sqlite";
  // Collected from the imported database before it is changed. Nulls, shown as "<null>", are left
  // out, and so are texts under five characters, which could turn up in the file's bytes by
  // chance.
  std::vector<std::string> originals;
  for (const char* sql : {"SELECT companyName FROM Algemeen", "SELECT Commercenr FROM Algemeen",
                          "SELECT custSupName FROM Relaties", "SELECT commerceNr FROM Relaties",
                          "SELECT bankAccNr FROM Bankrekeningen", "SELECT bankAccNr FROM Dagboek",
                          "SELECT bankAccNr FROM Transactieregels"})
    for (const auto& r : Query(data, sql))
      if (r[0] != "<null>" && r[0].size() >= 5) originals.push_back(r[0]);
  // With an empty list the search at the end would succeed without having looked for anything.
  ASSERT_FALSE(originals.empty());
  // The data folder is a global setting. It points at the temporary folder during the run and is
  // put back afterwards for the tests that follow.
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  EXPECT_EQ(Anonymise(data, AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  DF::fappDATA = oldData;
  const std::string bytes = test::ReadFile(data);
  for (const auto& o : originals) EXPECT_EQ(bytes.find(o), std::string::npos) << o;
}

}  // namespace

namespace {

using namespace sorvex;
using namespace sorvex::tools;

// A real file read from the client's folder below a year folder: the
// reader itself stores the path. Every form of the client's folder and the
// file's name written into free text is gone after one run and after a
// second, in every cell of every table and in the file's bytes; the year
// and unrelated words stay.
TEST(AnonymisingASample, TheClientsFolderAboveAYearFolderGoesInEveryForm) {
  const auto sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  test::TempDir dir;
  // The year folder lies between the client's folder and the file, so the client's name is not in
  // the folder directly above the file.
  const auto folder = dir / "Klanten" / "Klant Coöperatie Jansen" / "2024";
  std::filesystem::create_directories(folder);
  const auto input = folder / "Grootboek Coöperatie 2024.xml";
  std::filesystem::copy_file(sample, input);
  const auto data = dir / "data.sqlite";
  ASSERT_TRUE(test::ReadSampleInto(input, data));
  std::string upper = input.string();
  // Raises only the bytes from a to z. The two bytes of ö lie outside that range, which gives the
  // mixed form described below.
  for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  std::string windows = input.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  const std::vector<std::string> written = {
      upper,  // ASCII capitals; the accented letter stays as it is
      "C:" + windows,
      "map KLANT COÖPERATIE JANSEN en klant coöperatie jansen",
      "Klant Coo\xCC\x88peratie Jansen",
      "https://dossier.invalid/?map=Klant+Co%C3%B6peratie+Jansen&jaar=2024",
      "KLANT%20CO%C3%96PERATIE%20JANSEN",
      "bijlage GROOTBOEK COÖPERATIE 2024.XML",
      "Grootboek Coo\xCC\x88peratie 2024 bijgewerkt",
  };
  // Each holds a piece of the path, such as the year, the general folder above the client's or
  // half of the file's name, but no complete name.
  const std::vector<std::string> kept = {"boekjaar 2024, Klanten overzicht", "Coöperatie 2024 betaald"};
  {
    db::Connection c(data);
    c.exec("CREATE TABLE Aantekening (tekst TEXT)");
    // The eight texts to be replaced go in before the two to be kept, which lets the query below
    // pick out the kept ones by rowid.
    for (const auto& text : written) c.execute("INSERT INTO Aantekening VALUES (?)", text);
    for (const auto& text : kept) c.execute("INSERT INTO Aantekening VALUES (?)", text);
    // Puts a form into a column of the standard tables too. Only the header group is chosen, so
    // the search for names has to reach it, not the relations group.
    c.execute("UPDATE Relaties SET contact = ? WHERE rowid = 1", written[2]);
  }
  // Forms no cell and no byte may hold afterwards, typed here.
  const std::vector<std::string> forms = {
      "Klant Coöperatie Jansen", "KLANT COÖPERATIE JANSEN", "klant coöperatie jansen", "Coo\xCC\x88peratie Jansen",
      "Klant+Co%C3%B6peratie", "CO%C3%96PERATIE%20JANSEN", "Grootboek Coöperatie 2024", "GROOTBOEK COÖPERATIE",
      "Grootboek Coo\xCC\x88peratie", "KLANTEN/KLANT", "Klanten\\Klant", "Klanten/Klant"};
  AnonChoice header{};
  header[static_cast<std::size_t>(AnonGroup::Header)] = true;
  // Kept so that the global data folder can be restored after the runs; until then it is the
  // temporary folder.
  const auto oldData = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = dir.path();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const AnonOutcome out = Anonymise(data, header);
    EXPECT_EQ(out.end, AnonEnd::Done) << out.error;
    Rows expectedKept;
    for (const auto& text : kept) expectedKept.push_back({text});
    EXPECT_EQ(Query(data, "SELECT tekst FROM Aantekening WHERE rowid > " + std::to_string(written.size())),
              expectedKept);
    // Read again after every run, so that the second is also checked for old text coming back into
    // the file.
    const std::string bytes = test::ReadFile(data);
    const Rows tables = Query(data, "SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const auto& form : forms) {
      EXPECT_EQ(bytes.find(form), std::string::npos) << form;
      for (const auto& table : tables)
        for (const auto& row : Query(data, "SELECT * FROM \"" + table[0] + "\""))
          for (const auto& cell : row) EXPECT_EQ(cell.find(form), std::string::npos) << form << " in " << table[0];
    }
  }
  DECLenFUNCTIES::fappDATA = oldData;
}

}  // namespace

namespace {

using namespace sorvex;
using namespace sorvex::tools;

// The client's folder above a folder that names a year in words, and names
// in the Turkish letters whose capitals or small letters are plain ASCII
// (dotless i, dotted capital I): every form is replaced, run after run; the
// year and unrelated words stay.
class AnonymisingClientFolders : public test::WorkingDataTest {};

// Uses the plain fixture without the filled administration, so the only client names in the
// database are the ones inserted here.
TEST_F(AnonymisingClientFolders, AboveAYearInWordsAndInTurkishLetters) {
  struct Case {
    const char* source;
    std::vector<std::string> gone;  // texts that become "anoniem" whole
    std::vector<std::string> kept;
  };
  // A year folder may be "Boekjaar 2024", "FY2024" or a quarter, may occur twice in a row, or may
  // be followed by "export/..", which cancels out. The client's folder is then the one above.
  // Turkish ı has the capital I, and İ in small letters is i, with or without a combining dot, so
  // plain ASCII spellings of these names must be found as well.
  const Case cases[] = {
      {"/srv/Klanten/Bakkerij Jansen/Boekjaar 2024/grootboek.xaf",
       {"Bakkerij Jansen", "BAKKERIJ JANSEN", "Boekjaar 2024", "grootboek.xaf"},
       {"boekjaar 2023", "Bakkerij", "Klanten overzicht"}},
      {"/srv/Klanten/Bakkerij Jansen/FY2024/grootboek.xaf", {"bakkerij jansen", "FY2024"}, {"FY2023", "Klanten"}},
      {"/srv/Klanten/Bakkerij Jansen/2024 Q1/export/../grootboek.xaf", {"Bakkerij+Jansen"}, {"2024 Q2"}},
      {"C:\\Klanten\\Bakkerij Jansen\\Jaar 2024\\2024\\grootboek.xaf", {"BAKKERIJ JANSEN"}, {"Klanten", "jaar 2023"}},
      // The client's own folder holding a year: still the client's name.
      {"/srv/Klanten/Jansen 2024/grootboek.xaf", {"Jansen 2024", "JANSEN 2024"}, {"Jansen 2023"}},
      {"/srv/Kırmızı Bakkerij/2024/Balans Kırmızı.xaf",
       {"KIRMIZI BAKKERIJ", "kırmızı bakkerij", "Kirmizi Bakkerij", "BALANS KIRMIZI.XAF", "Balans Kırmızı"},
       {"Balans", "Bakkerij"}},
      {"/srv/İzmir Bakkerij/2024/x.xaf",
       {"İZMIR BAKKERIJ", "izmir bakkerij", "IZMIR BAKKERIJ", "i\u0307zmir bakkerij", "Izmir Bakkerij"},
       {"Izmir", "Bakkerij Izmit"}},
  };
  // One source per database: a text that must stay in one case, such as "Klanten", is then not
  // affected by the path of another.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    TearDown();
    std::filesystem::remove(file());
    SetUp();
    {
      db::Connection c(file());
      c.execute("INSERT INTO Generiek VALUES ('sourcefile01', ?)", std::string(k.source));
      c.exec("CREATE TABLE Aantekening (tekst TEXT)");
      for (const auto& t : k.gone) c.execute("INSERT INTO Aantekening VALUES (?)", t);
      for (const auto& t : k.kept) c.execute("INSERT INTO Aantekening VALUES (?)", t);
    }
    // Built in the order of insertion, first the texts that go and then those that stay, to match
    // the rows by rowid.
    Rows expected;
    for (std::size_t i = 0; i < k.gone.size(); ++i) expected.push_back({"anoniem"});
    for (const auto& t : k.kept) expected.push_back({t});
    AnonChoice header{};
    header[static_cast<std::size_t>(AnonGroup::Header)] = true;
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      const AnonOutcome out = Anonymise(file(), header);
      EXPECT_EQ(out.end, AnonEnd::Done) << out.error;
      EXPECT_EQ(Query(file(), "SELECT tekst FROM Aantekening ORDER BY rowid"), expected);
      // Equal rows alone would not show whether the former texts still stand in unused parts of
      // the file.
      const std::string bytes = test::ReadFile(file());
      for (const auto& t : k.gone) EXPECT_EQ(bytes.find(t), std::string::npos) << t;
    }
  }
}

}  // namespace
