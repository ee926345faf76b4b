// "BSN nummers verwijderen" run after run: a number the payroll file held is
// looked for on every later run, in every script's digits, until none is
// left; only then does the run say "Succesvol". Each test looks at the file
// itself with a plain byte search, which shares nothing with the program.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zip.h>

#include "tools/privacy/citizen_number_check.h"
#include "app/data_corrections.h"
#include "app/settings_database.h"
#include "core/user_notifier.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "tools/parked_databases.h"
#include "manualimport/xls_fixture.h"
#include "support/answering_notifier.h"
#include "support/data_folder_scope.h"
#include "support/payroll_tables_fixture.h"
#include "support/query_rows.h"
#include "support/sample_import.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;

constexpr const char* kBsn = "999990007";

using Answers = test::AnsweringNotifier;

bool SaysSuccess(const std::vector<std::string>& messages) {
  for (const auto& m : messages)
    if (m.find("Succesvol") != std::string::npos) return true;
  return false;
}

class CitizenNumberRuns : public test::PayrollTablesTest {
 protected:
  app::CorrectionOutcome run(Answers& user) {
    return app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user);
  }
  // A run that refuses with one message: that message.
  std::string refusal(Answers& user) {
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    EXPECT_EQ(user.messages.size(), 1u);
    return user.messages.empty() ? std::string() : user.messages[0];
  }
  // How often the bytes stand in the data folder's working database and
  // the journal or log beside it.
  int inFolder(const std::string& bytes) const {
    int n = 0;
    for (const char* suffix : {"", "-wal", "-journal"}) {
      std::filesystem::path f = file();
      f += suffix;
      if (!std::filesystem::exists(f)) continue;
      const std::string all = test::ReadFile(f);
      for (std::size_t at = all.find(bytes); at != std::string::npos; at = all.find(bytes, at + 1)) ++n;
    }
    return n;
  }
  bool remembers() const {
    db::Connection c(file(), db::OpenMode::ReadOnly);
    return c.tableExists(tools::kRememberedCitizenNumbers);
  }
  test::DataFolderScope folder_{dir_.path()};
  // The removal keys what it remembers with a secret of the settings.
  test::SettingsFixture settings_;
};

// Every form the removal leaves (soft hyphen, middle dot, underscore, comma
// groups, and a number split over two neighbouring columns) is refused on the
// first run and again on the second, though SofiNr is empty by then, naming
// the same places; the number stays findable in the file all along.
TEST_F(CitizenNumberRuns, RefusedFormsAreRefusedAgainOnTheNextRun) {
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr, SignNm) VALUES ('") + kBsn + "', '1', 'Jansen')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES "
       "('1', 'a', 'BSN 999\u00ad990\u00ad007'), ('1', 'b', '999\u00b7990\u00b7007'), "
       "('1', 'c', 'nr 999_990_007'), ('1', 'd', '999,990,007')");
  exec("INSERT INTO adressen (Persnr, SoortAdres, Straat, Huisnr, HuisToev) VALUES ('1', 'NL', 'Dorpsstraat', "
       "'99999', '0007')");
  const std::string refusal =
      "Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
      "tabel VariabelDetailElement, kolom Waarde: 4 velden (rij 1, 2, 3, 4)\n"
      "tabel adressen, kolommen Huisnr en HuisToev: 1 veld (rij 1)\n"
      "bestand data.sqlite: 5 keer";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    EXPECT_EQ(user.messages, std::vector<std::string>{refusal});
    ASSERT_EQ(user.questions.size(), 2u);
    // The user was offered to keep the fields; keeping is not the default.
    EXPECT_EQ(user.buttons[1], "Geen BSN, behouden|Nee");
    EXPECT_NE(user.questions[1].find("tabel adressen, kolommen Huisnr en HuisToev: 1 veld (rij 1)"), std::string::npos);
    EXPECT_TRUE(remembers());
    EXPECT_EQ(inFolder(kBsn), 1);  // the two columns side by side
    EXPECT_EQ(inFolder("990\u00b7007"), 1);
  }
  db::Connection c(file(), db::OpenMode::ReadOnly);
  EXPECT_EQ(test::QueryRows(c, "SELECT SofiNr, Persnr, SignNm FROM werknemer"),
            (test::Rows{{"<null>", "1", "Jansen"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT Huisnr, HuisToev FROM adressen"), (test::Rows{{"99999", "0007"}}));
}

// Two unrelated numbers in one text that spell the BSN: the user says the
// field holds none. The run ends without success, naming what was kept at
// the user's word; the next run checks the field again and asks again; a
// "no" then refuses.
TEST_F(CitizenNumberRuns, FieldsKeptAtTheUsersWordAreCheckedAgain) {
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('123456782', '7')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('7', 'x', 'Loon 1234 uur 56782 km')");
  const std::string place = "tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Kept);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_NE(user.questions[1].find(place), std::string::npos);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_FALSE(SaysSuccess(user.messages));
    EXPECT_NE(user.messages[0].find("op uw aanwijzing zijn behouden"), std::string::npos);
    EXPECT_NE(user.messages[0].find(place), std::string::npos);
    EXPECT_TRUE(remembers());
  }
  Answers user({true, false});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Niet alle BSN nummers konden worden verwijderd. Nog gevonden "
                                                    "in:\n" +
                                                    place});
  db::Connection c(file(), db::OpenMode::ReadOnly);
  EXPECT_EQ(test::QueryRows(c, "SELECT Waarde FROM VariabelDetailElement"), (test::Rows{{"Loon 1234 uur 56782 km"}}));
}

// A copy parked after the user kept a field holds that field too: the next
// run offers to keep both, naming the copy's field by its file; kept, no
// success is claimed; refused, both are named.
TEST_F(CitizenNumberRuns, AFieldKeptAtTheUsersWordMayBeKeptInAParkedCopyToo) {
  test::SettingsFixture settings;
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('123456782', '7')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('7', 'x', 'Loon 1234 uur 56782 km')");
  {
    Answers user({true, true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Kept);
  }
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-18");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  const std::string places = "\ntabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)\nbestand " + parked.code +
                             ".swap, tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)";
  {
    Answers user({true, true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Kept);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_NE(user.questions[1].find(places + "\n\n"), std::string::npos) << user.questions[1];
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_FALSE(SaysSuccess(user.messages));
    EXPECT_NE(user.messages[0].find(places + "\nBij een volgende keer"), std::string::npos) << user.messages[0];
    EXPECT_TRUE(remembers());
  }
  Answers user({true, false});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0].rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:" + places, 0), 0u)
      << user.messages[0];
}

// A field kept at the user's word explains only its own bytes: the same
// number once more outside every cell (a view's text) is no field to keep;
// the run refuses showing it masked, and once it is gone the field may be
// kept again.
TEST_F(CitizenNumberRuns, AKeptFieldExplainsOnlyItsOwnBytes) {
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('123456782', '7')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('7', 'x', 'Loon 1234 u 56782 km')");
  exec("CREATE VIEW kaart AS SELECT 'nr 1234 u 56782' AS x");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, true});
    const std::string said = refusal(user);
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(said.rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
                         "tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)\n"
                         "bestand data.sqlite: 2 keer\nbestand data.sqlite, niet in een veld: \"",
                         0),
              0u)
        << said;
    // Which of the two the field explains is not told apart: both are shown.
    EXPECT_NE(said.find("'nr **** u *****' AS x"), std::string::npos) << said;
    EXPECT_NE(said.find("Loon **** u ***** km"), std::string::npos) << said;
    EXPECT_EQ(said.find("56782"), std::string::npos) << said;
  }
  exec("DROP VIEW kaart");
  Answers user({true, true});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Kept);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_FALSE(SaysSuccess(user.messages));
}

// The remembered numbers go only when a run finds none: refused, the user
// mends the field by hand, the next run succeeds and forgets; a run after
// that has nothing to look for and succeeds too.
TEST_F(CitizenNumberRuns, TheNumbersAreForgottenOnlyWhenNoneIsLeft) {
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('1', 'BSN 999,990,007'), ('1', 'blijft')");
  {
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    EXPECT_FALSE(SaysSuccess(user.messages));
  }
  exec("UPDATE VariabelDetailElement SET Waarde = 'BSN' WHERE rowid = 1");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
    EXPECT_FALSE(remembers());
    EXPECT_EQ(inFolder(kBsn), 0);
  }
  db::Connection c(file(), db::OpenMode::ReadOnly);
  EXPECT_EQ(test::QueryRows(c, "SELECT Waarde FROM VariabelDetailElement ORDER BY rowid"),
            (test::Rows{{"BSN"}, {"blijft"}}));
}

// With the settings database at hand the remembered numbers are keyed with
// its secret: the salt beside a hash is not enough to find the number again
// by trying every nine-digit one. Under another settings database the run
// cannot check them and refuses, changing nothing; back under the first it
// refuses as before.
TEST_F(CitizenNumberRuns, RememberedNumbersNeedTheSettingsKey) {
  test::SettingsFixture settings;
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('1', 'BSN 999,990,007')");
  {
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
  }
  std::vector<std::vector<std::string>> stored;
  {
    db::Connection c(file(), db::OpenMode::ReadOnly);
    stored = test::QueryRows(c, std::string("SELECT zout, kenmerk FROM ") + tools::kRememberedCitizenNumbers);
  }
  ASSERT_FALSE(stored.empty());
  for (const auto& row : stored) {
    // What an attacker with the file alone would compute for the number.
    const std::string input = row[0] + kBsn;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(input.data(), input.size(), md, &size, EVP_sha256(), nullptr), 1);
    std::string plain;
    for (unsigned i = 0; i < 16; ++i) {
      plain += static_cast<char>('a' + (md[i] >> 4));
      plain += static_cast<char>('a' + (md[i] & 15));
    }
    EXPECT_NE(row[1], plain);
    EXPECT_NE(row[0].find('.'), std::string::npos);
  }
  exec("UPDATE VariabelDetailElement SET Waarde = 'BSN'");
  {
    test::SettingsFixture other;
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      Answers user({true});
      EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
      EXPECT_FALSE(SaysSuccess(user.messages));
      ASSERT_EQ(user.messages.size(), 1u);
      EXPECT_NE(user.messages[0].find("andere instellingendatabase"), std::string::npos);
      EXPECT_TRUE(remembers());
    }
  }
  // The field was mended while the other key was in use: under the right key
  // the run finds nothing left and forgets.
  Answers user({true});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  EXPECT_FALSE(remembers());
}

// The lines of a message that name a file of the data folder.
std::vector<std::string> FileLines(const std::string& message) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= message.size()) {
    const std::size_t to = std::min(message.find('\n', from), message.size());
    const std::string line = message.substr(from, to - from);
    if (line.rfind("bestand ", 0) == 0) out.push_back(line.substr(0, line.find(':')));
    from = to + 1;
  }
  return out;
}

// A copy parked after a refused run still holds the number in the form the
// removal left: the working database mended, the run still refuses, naming
// the copy; the copy restored, it refuses naming the cell, since the copy
// remembers the numbers too; only with the copy mended and the copy file
// gone does a run succeed.
TEST_F(CitizenNumberRuns, ACopyParkedAfterARefusalRefusesUntilItIsGone) {
  test::SettingsFixture settings;
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('1', 'BSN 999,990,007')");
  {
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
  }
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-18");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  const std::string swap = parked.code + ".swap";
  exec("UPDATE VariabelDetailElement SET Waarde = 'BSN'");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The copy's field may be kept like one of the working database; the
    // user says no.
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    ASSERT_EQ(user.messages.size(), 1u);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_NE(user.questions[1].find("\nbestand " + swap + ", tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)"),
              std::string::npos);
    const std::string& said = user.messages[0];
    EXPECT_EQ(said.rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\nbestand " + swap +
                             ", tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)\nbestand " + swap +
                             ": 1 keer\n\nDe verwijdering wijzigt geen bestanden naast de werkdatabase; wat u kunt "
                             "doen:\n- bestand " + swap + " is een kopie van loongegevens: zet de kopie terug (Swap "
                             "database) en verwijder daar de BSN nummers, of verwijder de kopie.",
                         0),
              0u)
        << said;
    EXPECT_EQ(said.find("990"), std::string::npos) << said;
    EXPECT_NE(said.find("zet de kopie terug"), std::string::npos);
    EXPECT_TRUE(remembers());
  }
  ASSERT_EQ(tools::Restore(dir_.path(), parked.code).end, tools::RestoreEnd::Restored);
  {
    Answers user({true, false});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
                                     "tabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)\n",
                                     0),
              0u)
        << user.messages[0];
  }
  exec("UPDATE VariabelDetailElement SET Waarde = 'BSN'");
  ASSERT_TRUE(tools::DeleteParked(dir_.path(), parked.code));
  Answers user({true});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  EXPECT_FALSE(remembers());
}

// Every file of the data folder is read as what it is: a 97-2003 workbook
// cell by cell (the number stored as a number cell is in no byte as
// digits), markup with its character references, a ZIP package part by
// part, a database copy by its cells; a compressed file is named as not
// searched. Each is named with advice the user can follow, on every run,
// and the run succeeds once the file is gone.
TEST_F(CitizenNumberRuns, EveryFileBesideTheDatabaseIsReadAsWhatItIsOrNamedAsNotSearched) {
  test::SettingsFixture settings;
  const auto zipped = [](const std::filesystem::path& file, const std::string& part, const std::string& text) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_file_add(z, part.c_str(), zip_source_buffer(z, text.data(), text.size(), 0), 0);
    zip_close(z);
  };
  const auto financialCopy = [](const std::filesystem::path& file) {
    ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    db::Connection c(file);
    c.exec("INSERT INTO Transacties (nr, desc) VALUES ('T1', 'loon Jansen 999990007')");
  };
  struct Case {
    const char* file;
    std::function<void(const std::filesystem::path&)> make;
    std::vector<std::string> lines;  // of the refusal, in order
  };
  const std::string keep = "haal de BSN nummers eruit of verwijder het bestand uit de gegevensmap.";
  const std::vector<Case> cases = {
      {"loonlijst.xls",
       [](const std::filesystem::path& f) {
         test::WriteFile(f, test::XlsWorkbook({{0, 0, test::XlsCell::Text, 0, "BSN"},
                                               {1, 0, test::XlsCell::Number, 999990007.0, ""}}));
       },
       {"bestand loonlijst.xls, werkblad Blad1, cel A2",
        "- bestand loonlijst.xls wordt niet gewijzigd: " + keep}},
      // A formula's last result, and a wide text split over the string
      // table's continuation: in no byte as digits in a row.
      {"berekend.xls",
       [](const std::filesystem::path& f) {
         test::WriteFile(f, test::XlsWorkbook({{0, 0, test::XlsCell::FormulaNumber, 999990007.0, ""},
                                               {0, 1, test::XlsCell::FormulaText, 0, "nr 999990007"},
                                               {2, 3, test::XlsCell::WideText, 7, "BSN: 999.99.0007 (Yılmaz)"}}));
       },
       {"bestand berekend.xls, werkblad Blad1, cel A1", "bestand berekend.xls, werkblad Blad1, cel B1",
        "bestand berekend.xls, werkblad Blad1, cel D3", "- bestand berekend.xls wordt niet gewijzigd: " + keep}},
      {"overzicht.html",
       [](const std::filesystem::path& f) {
         test::WriteFile(f, "<html><td>BSN</td><td>&#57;&#57;&#57;<b>&#x39;&#57;</b>&#x30;&#48;&#48;&#55;</td></html>");
       },
       {"bestand overzicht.html: 1 keer", "bestand overzicht.html, niet in een veld: \"BSN*********\"",
        "- bestand overzicht.html wordt niet gewijzigd: " + keep}},
      // The same saved as UTF-16, as some programs save HTML.
      {"overzicht16.htm",
       [](const std::filesystem::path& f) {
         const std::string text = "\xFF\xFE<p>&#57;&#57;&#57;&#57;&#57;&#48;&#48;&#48;&#55;</p>";
         std::string wide = text.substr(0, 2);
         for (char ch : text.substr(2)) wide += ch, wide += '\0';
         test::WriteFile(f, wide);
       },
       {"bestand overzicht16.htm: 1 keer", "- bestand overzicht16.htm wordt niet gewijzigd: " + keep}},
      // A browser reads numeric references without their semicolons too.
      {"zonderpunt.html",
       [](const std::filesystem::path& f) {
         test::WriteFile(f, "<td>&#57&#57&#57&#x39&#X39&#48&#48&#048&#55</td>");
       },
       {"bestand zonderpunt.html: 1 keer", "- bestand zonderpunt.html wordt niet gewijzigd: " + keep}},
      // Big-endian UTF-16 markup, and a spreadsheet's "Unicode text"
      // (little-endian UTF-16, tabs between the cells).
      {"overzicht16be.htm",
       [](const std::filesystem::path& f) {
         const std::string text = "<p>&#x39;&#x39;&#x39;&#x39;&#x39;&#x30;&#x30;&#x30;&#x37;</p>";
         std::string wide = "\xFE\xFF";
         for (char ch : text) wide += '\0', wide += ch;
         test::WriteFile(f, wide);
       },
       {"bestand overzicht16be.htm: 1 keer", "- bestand overzicht16be.htm wordt niet gewijzigd: " + keep}},
      {"loonlijst.txt",
       [](const std::filesystem::path& f) {
         const std::string text = "Naam\tBSN\r\nJansen\t999 99 0007\r\n";
         std::string wide = "\xFF\xFE";
         for (char ch : text) wide += ch, wide += '\0';
         test::WriteFile(f, wide);
       },
       {"bestand loonlijst.txt: 1 keer", "- bestand loonlijst.txt wordt niet gewijzigd: " + keep}},
      // A workbook's shared text written as references.
      {"gedeeld.xlsx",
       [&](const std::filesystem::path& f) {
         zipped(f, "xl/sharedStrings.xml", "<sst><si><t>&#57;&#57;&#57;&#57;&#57;&#48;&#48;&#48;&#55;</t></si></sst>");
       },
       {"bestand gedeeld.xlsx: 1 keer", "- bestand gedeeld.xlsx wordt niet gewijzigd: " + keep}},
      {"pakket.xlsx",
       [&](const std::filesystem::path& f) {
         zipped(f, "xl/worksheets/sheet1.xml", "<sheetData><row><c r=\"A1\"><v>999990007</v></c></row></sheetData>");
       },
       {"bestand pakket.xlsx: 1 keer",
        "bestand pakket.xlsx, niet in een veld: \"deel xl/worksheets/sheet1.xml: …tData><row><c r=\"A*\"><v>*********</v></c></row>"
        "</sheetDat…\"",
        "- bestand pakket.xlsx wordt niet gewijzigd: " + keep}},
      {"archief.gz",
       [](const std::filesystem::path& f) { test::WriteFile(f, std::string("\x1F\x8B\x08\x00 gecomprimeerd", 17)); },
       {"bestand archief.gz: niet doorzocht (gecomprimeerd (gzip))",
        "- bestand archief.gz kon niet (helemaal) worden doorzocht: verwijder het uit de gegevensmap of pak het uit en "
        "controleer het zelf."}},
      // A financial copy cannot be restored to have its numbers removed.
      {"KLNT01.swap", financialCopy,
       {"bestand KLNT01.swap, tabel Transacties, kolom desc: 1 veld (rij 1)",
        "- bestand KLNT01.swap is een kopie van een andere soort gegevens, waarin BSN nummers niet verwijderd kunnen "
        "worden: verwijder de kopie of vervang haar door een kopie zonder BSN nummers."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    exec(std::string("UPDATE werknemer SET SofiNr = '") + kBsn + "'");
    exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) SELECT '") + kBsn +
         "', '1' WHERE NOT EXISTS (SELECT 1 FROM werknemer)");
    const auto path = dir_.path() / k.file;
    k.make(path);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      Answers user({true, false});
      const std::string said = refusal(user);
      EXPECT_FALSE(SaysSuccess(user.messages));
      EXPECT_EQ(said.find(kBsn), std::string::npos) << said;
      std::size_t at = 0;
      for (const auto& line : k.lines) {
        const std::size_t found = said.find("\n" + line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << said;
        if (found != std::string::npos) at = found + line.size();
      }
      EXPECT_NE(said.find("\n\nDe verwijdering wijzigt geen bestanden naast de werkdatabase; wat u kunt doen:\n- "),
                std::string::npos);
    }
    std::filesystem::remove(path);
    Answers user({true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  }
}

// Copies made before the first run hold the number in its SofiNr: a parked
// copy, and a database copy that the user saved in the data folder. Every
// run refuses naming both, also once the settings are made anew (they know
// neither the copy nor the key); never "Succesvol" while a byte search finds
// the number in the folder.
TEST_F(CitizenNumberRuns, CopiesInTheDataFolderRefuseEveryRunWhateverTheSettings) {
  auto settings = std::make_unique<test::SettingsFixture>();
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr, SignNm) VALUES ('") + kBsn + "', '1', 'Jansen')");
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-18");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  std::filesystem::copy_file(file(), dir_.path() / "export.adb");
  // In the bytes of a copy the number runs into the next column's digits:
  // its cells name it.
  const std::vector<std::string> named = {"bestand " + parked.code + ".swap, tabel werknemer, kolom SofiNr",
                                          "bestand export.adb, tabel werknemer, kolom SofiNr"};
  const auto inTheFolder = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string all = test::ReadFile(entry.path());
      if (all.find(kBsn) != std::string::npos) ++n;
    }
    return n;
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // The third run under settings made anew, as after deleting them.
    if (round == 3) {
      // The old one goes first: it puts back what was there before it.
      settings.reset();
      settings = std::make_unique<test::SettingsFixture>(true, "AnotherKey0123456789");
    }
    Answers user({true, true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    EXPECT_FALSE(SaysSuccess(user.messages));
    ASSERT_EQ(user.messages.size(), 1u);
    if (round < 3) {
      EXPECT_EQ(FileLines(user.messages[0]), named) << user.messages[0];
      EXPECT_EQ(user.messages[0].find(kBsn), std::string::npos);
    } else {
      EXPECT_NE(user.messages[0].find("andere instellingendatabase"), std::string::npos) << user.messages[0];
    }
    EXPECT_TRUE(remembers());
    EXPECT_EQ(inTheFolder(), 2);
  }
  // The working database read again under the new settings: its numbers are
  // remembered under the new key and the copies still refuse.
  exec("DROP TABLE " + db::quoteIdent(tools::kRememberedCitizenNumbers));
  exec(std::string("UPDATE werknemer SET SofiNr = '") + kBsn + "'");
  {
    Answers user({true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Failed);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(FileLines(user.messages[0]), named) << user.messages[0];
  }
  std::filesystem::remove(dir_.path() / "export.adb");
  std::filesystem::remove(dir_.path() / (parked.code + ".swap"));
  Answers user({true});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  EXPECT_EQ(inTheFolder(), 0);
}

// A parked copy of another payroll holds other numbers: the run on the
// loaded one succeeds and names the copy, also when the settings no longer
// know it (by its code).
TEST_F(CitizenNumberRuns, AParkedCopyOfOtherNumbersIsNamedWithTheSuccess) {
  auto settings = std::make_unique<test::SettingsFixture>();
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('123456782', '9')");
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-18");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  exec(std::string("UPDATE werknemer SET SofiNr = '") + kBsn + "', Persnr = '1'");
  const std::string note =
      "Succesvol BSN nummers verwijderd\n\nGeparkeerde kopieën van de database (Swap database) zijn niet gewijzigd en "
      "bevatten nog BSN nummers: ";
  {
    Answers user({true});
    EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
    EXPECT_EQ(user.messages, std::vector<std::string>{note + parked.code + " (Bakkerij)."});
  }
  settings.reset();
  settings = std::make_unique<test::SettingsFixture>(true, "AnotherKey0123456789");
  exec(std::string("UPDATE werknemer SET SofiNr = '") + kBsn + "'");
  Answers user({true});
  EXPECT_EQ(run(user), app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{note + parked.code + "."});
  EXPECT_EQ(inFolder(kBsn), 0);
}

// The number in the digits of other scripts, in an address and as the
// SofiNr itself: the removal replaces every decimal digit; digits that only
// look like one (superscripts) are left by it and then refused. Never
// "Succesvol" while any form is still in the file.
TEST_F(CitizenNumberRuns, DigitsOfEveryScript) {
  struct Case {
    const char* name;
    const char* sofiNr;
    const char* street;
    const char* left;  // what the street keeps; nullptr: refused
  };
  const Case cases[] = {
      {"full-width", kBsn, "Kerkweg \uff19\uff19\uff19\uff19\uff19\uff10\uff10\uff10\uff17 b", "Kerkweg  b"},
      {"Arabic-Indic", kBsn, "Kerkweg \u0669\u0669\u0669\u0669\u0669\u0660\u0660\u0660\u0667", "Kerkweg "},
      {"Persian", kBsn, "\u06f9\u06f9\u06f9.\u06f9\u06f9\u06f0.\u06f0\u06f0\u06f7 Kerkweg", " Kerkweg"},
      {"Devanagari", kBsn, "x \u096f\u096f\u096f \u096f\u096f\u0966 \u0966\u0966\u096d", "x "},
      {"Thai", kBsn, "\u0e59\u0e59\u0e59\u0e59\u0e59\u0e50\u0e50\u0e50\u0e57", "<null>"},
      {"mathematical bold", kBsn, "a \U0001D7D7\U0001D7D7\U0001D7D7\U0001D7D7\U0001D7D7\U0001D7CE\U0001D7CE\U0001D7CE"
       "\U0001D7D5 b", "a  b"},
      {"mixed", kBsn, "Kerkweg 99999\u0660\u0660\u0660\u0667", "Kerkweg "},
      {"SofiNr full-width", "\uff19\uff19\uff19\uff19\uff19\uff10\uff10\uff10\uff17", "Kerkweg 999990007", "Kerkweg "},
      {"superscript", kBsn, "Kerkweg \u2079\u2079\u2079\u2079\u2079\u2070\u2070\u2070\u2077", nullptr},
      {"circled", kBsn, "Kerkweg \u2468\u2468\u2468\u2468\u2468\u24ea\u24ea\u24ea\u2466", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      db::Connection c(file(), db::OpenMode::ReadWrite);
      c.exec("DELETE FROM werknemer");
      c.exec("DELETE FROM adressen");
      c.exec("DROP TABLE IF EXISTS " + db::quoteIdent(tools::kRememberedCitizenNumbers));
      c.execute("INSERT INTO werknemer (SofiNr, Persnr) VALUES (?, '1')", std::string(k.sofiNr));
      c.execute("INSERT INTO adressen (Persnr, SoortAdres, Straat) VALUES ('1', 'NL', ?)", std::string(k.street));
    }
    Answers user({true, false});
    const app::CorrectionOutcome outcome = run(user);
    db::Connection c(file(), db::OpenMode::ReadOnly);
    if (k.left) {
      EXPECT_EQ(outcome, app::CorrectionOutcome::Done);
      EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
      EXPECT_EQ(test::QueryRows(c, "SELECT Straat FROM adressen"), (test::Rows{{k.left}}));
      c.close();
      EXPECT_EQ(inFolder(k.street), 0);
      EXPECT_EQ(inFolder(kBsn), 0);
      EXPECT_EQ(inFolder(k.sofiNr), 0);
    } else {
      EXPECT_EQ(outcome, app::CorrectionOutcome::Failed);
      EXPECT_EQ(user.messages,
                std::vector<std::string>{"Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
                                         "tabel adressen, kolom Straat: 1 veld (rij 1)\nbestand data.sqlite: 1 keer"});
      EXPECT_EQ(test::QueryRows(c, "SELECT Straat FROM adressen"), (test::Rows{{k.street}}));
    }
  }
}

// A number the file holds outside every cell is named by what stands around
// it, the number masked; the user is not offered to keep it.
TEST_F(CitizenNumberRuns, AHitOutsideTheCellsShowsItsSurroundingsMasked) {
  exec("CREATE VIEW kaart AS SELECT 'Jansen 999 990 007' AS naam");
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, true});
    const std::string said = refusal(user);
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(said.rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
                         "bestand data.sqlite: 1 keer\nbestand data.sqlite, niet in een veld: \"",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find("'Jansen *** *** ***' AS naam"), std::string::npos) << said;
    EXPECT_EQ(said.find("999"), std::string::npos);
  }
}

// Many hits outside the cells: the first twenty are shown, the rest counted.
TEST_F(CitizenNumberRuns, ManyHitsOutsideTheCellsAreCounted) {
  std::string view = "CREATE VIEW kaart AS SELECT 'a'";
  for (int i = 0; i < 25; ++i) view += ", 'nr 999 990 007' AS k" + std::to_string(i);
  exec(view);
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  Answers user({true});
  const std::string said = refusal(user);
  int shown = 0;
  for (std::size_t at = said.find("niet in een veld: \""); at != std::string::npos;
       at = said.find("niet in een veld: \"", at + 1))
    ++shown;
  EXPECT_EQ(shown, 20) << said;
  // No digit of a neighbouring hit either.
  EXPECT_EQ(said.find("99"), std::string::npos) << said;
  EXPECT_EQ(said.find("007"), std::string::npos) << said;
  EXPECT_NE(said.find("\nbestand data.sqlite: 25 keer\n"), std::string::npos) << said;
  EXPECT_NE(said.find("\nbestand data.sqlite, niet in een veld: nog 5 keer"), std::string::npos) << said;
}

// Each script's digits are digits to the check as well: a number in them is
// found in a cell and in the file's bytes, across the border of two reads.
TEST(CitizenNumberCheckDigits, EveryScriptIsFoundInCellsAndBytes) {
  struct Case {
    const char* form;
    int hits;
  };
  const Case cases[] = {
      {"999990007", 1},
      {"\uff19\uff19\uff19\uff19\uff19\uff10\uff10\uff10\uff17", 1},
      {"\u0669\u0669\u0669 \u0669\u0669\u0660 \u0660\u0660\u0667", 1},
      {"\u096f\u096f\u096f\u096f\u096f\u0966\u0966\u0966\u096d", 1},
      {"\u2079\u2079\u2079\u2079\u2079\u2070\u2070\u2070\u2077", 1},
      {"9\u00ad9\u00b79_9,9\u200b000 7", 1},
      {"\uff19\uff19\uff19\uff19\uff19\uff10\uff10\uff17", 0},         // another number of 8 digits
      {"\uff19\uff19\uff19\uff19\uff19\uff10\uff10\uff10\uff17\u0661", 0},  // part of a longer one
  };
  test::TempDir dir;
  const std::size_t border = std::size_t{1} << 20;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.form);
    const std::string text(k.form);
    db::Connection c(dir.path() / "cells.sqlite");
    c.exec("DROP TABLE IF EXISTS t");
    c.exec("CREATE TABLE t (a TEXT)");
    c.execute("INSERT INTO t VALUES (?)", "adres " + text + " x");
    EXPECT_EQ(tools::CountCitizenNumbers(c, {kBsn}), k.hits);
    for (std::size_t at : {border - 5, border - text.size() / 2, std::size_t{3}}) {
      std::string bytes(2 * border, '\x01');
      bytes.replace(at, text.size(), text);
      const auto file = dir.path() / "bytes";
      std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      EXPECT_EQ(tools::CitizenNumbersInFile(file, {kBsn}), k.hits) << at;
    }
  }
}

}  // namespace

namespace {

using namespace sorvex;

// Digits in two neighbouring cells join only as close as a record holds
// them; inside one cell words may stand between them.
TEST(CitizenNumberCheckDigits, NeighbouringCellsJoinOnlyWhenClose) {
  struct Case {
    const char *a, *b;
    int cells;
  };
  const Case cases[] = {
      {"99999", "0007", 1},           {"99999 ", " 0007", 1},        {"nr 99999", "ab 0007", 1},
      {"99999 straat", "0007", 0},    {"99999", "huis 7 0007", 0},   {"Loon 9999 uur 90007 km", "", 1},
      {"999990007", "999990007", 2},  {"", "x 999 990 007", 1},
  };
  test::TempDir dir;
  db::Connection c(dir.path() / "cells.sqlite");
  c.exec("CREATE TABLE t (a TEXT, b TEXT)");
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.a) + "|" + k.b);
    c.exec("DELETE FROM t");
    c.execute("INSERT INTO t VALUES (?, ?)", std::string(k.a), std::string(k.b));
    EXPECT_EQ(tools::CountCitizenNumbers(c, {kBsn}), k.cells);
  }
}

}  // namespace

namespace {

using namespace sorvex;

// Trip data names the driver's citizen service number `bsn` and the
// employer's `sofiNr`: both are emptied, a driver id equal to one gets the
// same stand-in wherever it links, and nothing of either is left.
TEST(CitizenNumberRunsTrips, DriverAndEmployerNumbersGo) {
  test::TempDir dir;
  test::DataFolderScope folder(dir.path());
  test::SettingsFixture settings;
  const auto file = dir.path() / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Trips), database::CreateOutcome::Complete);
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    c.exec("INSERT INTO Algemeen (employerName, sofiNr) VALUES ('Bakkerij', '123456782')");
    c.exec("INSERT INTO Bestuurders (driverID, bsn, familyName) VALUES ('999990007', '999990007', 'Jansen'), "
           "('d2', '111222333', 'Pietersen')");
    c.exec("INSERT INTO Ritten (tripID, vehicleID, driverID, tripDescription) VALUES "
           "('r1', 'v1', '999990007', 'rit voor 999 990 007'), ('r2', 'v1', 'd2', 'werkgever 123.456.782')");
  }
  Answers user({true});
  EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file, user),
            app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  db::Connection c(file, db::OpenMode::ReadOnly);
  EXPECT_EQ(test::QueryRows(c, "SELECT employerName, sofiNr FROM Algemeen"), (test::Rows{{"Bakkerij", "<null>"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT driverID, bsn, familyName FROM Bestuurders ORDER BY familyName"),
            (test::Rows{{"vervangen-3", "<null>", "Jansen"}, {"d2", "<null>", "Pietersen"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT tripID, driverID, tripDescription FROM Ritten ORDER BY tripID"),
            (test::Rows{{"r1", "vervangen-3", "rit voor "}, {"r2", "d2", "werkgever "}}));
  c.close();
  const std::string bytes = test::ReadFile(file);
  for (const char* gone : {"999990007", "111222333", "123456782", "999 990 007", "123.456.782"})
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
}

}  // namespace

namespace {

using namespace sorvex;

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// A payroll file read as the user reads it, with the forms the removal does
// not take in its own fields (soft hyphen, middle dot, underscore, comma
// groups, the number split over house number and suffix): the first run and
// the second refuse alike, naming each field; a database copy saved in the
// data folder before the first run is named too; the number stays readable
// to a plain byte search all along and no run says "Succesvol".
TEST(CitizenNumberRunsOnAPayrollFile, EveryRefusedFormIsNamedOnEveryRun) {
  test::TempDir dir;
  test::DataFolderScope folder(dir.path());
  test::SettingsFixture settings;
  std::string xml = test::ReadFile(std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
  ReplaceOnce(xml, "<SofiNr>123456782</SofiNr>", std::string("<SofiNr>") + kBsn + "</SofiNr>");
  ReplaceOnce(xml, "<Straat>Oudegracht</Straat><Huisnr>12</Huisnr><HuisToev>A</HuisToev>",
              "<Straat>BSN 999\u00ad990\u00ad007</Straat><Huisnr>99999</Huisnr><HuisToev>0007</HuisToev>");
  ReplaceOnce(xml, "<Wnpl>Utrecht</Wnpl>", "<Wnpl>999\u00b7990\u00b7007</Wnpl>");
  ReplaceOnce(xml, "<PltsAfg>Utrecht</PltsAfg>", "<PltsAfg>nr 999_990_007</PltsAfg>");
  ReplaceOnce(xml, "<BrpOms>Boekhouder</BrpOms>", "<BrpOms>999,990,007</BrpOms>");
  const auto input = dir / "invoer" / "loon.xml";
  std::filesystem::create_directories(input.parent_path());
  std::ofstream(input, std::ios::binary) << xml;
  const auto data = dir / "data.sqlite";
  ASSERT_TRUE(test::ReadSampleInto(input, data));
  std::filesystem::copy_file(data, dir / "voor.adb");
  const std::string places =
      "tabel adressen, kolom Wnpl: 1 veld (rij 1)\n"
      "tabel adressen, kolom Straat: 1 veld (rij 1)\n"
      "tabel adressen, kolommen Huisnr en HuisToev: 1 veld (rij 1)\n"
      "tabel inkomstenverhoudingVast, kolom BrpOms: 1 veld (rij 1)\n"
      "tabel legitimatiebewijs, kolom PltsAfg: 1 veld (rij 1)\n";
  std::string first;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, true});
    EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), data, user),
              app::CorrectionOutcome::Failed);
    EXPECT_FALSE(SaysSuccess(user.messages));
    ASSERT_EQ(user.messages.size(), 1u);
    const std::string& said = user.messages[0];
    EXPECT_EQ(said.rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n" + places, 0), 0u) << said;
    EXPECT_NE(said.find("\nbestand voor.adb, tabel werknemer, kolom SofiNr: 1 veld (rij 1)\n"), std::string::npos)
        << said;
    EXPECT_EQ(said.find(kBsn), std::string::npos);
    if (round == 1) first = said;
    EXPECT_EQ(said, first);
    db::Connection c(data, db::OpenMode::ReadOnly);
    EXPECT_EQ(test::QueryRows(c, "SELECT count(*) FROM werknemer WHERE SofiNr IS NOT NULL"), (test::Rows{{"0"}}));
    c.close();
    EXPECT_NE(test::ReadFile(data).find(kBsn), std::string::npos);  // house number and suffix side by side
  }
}

}  // namespace

namespace {

using namespace sorvex;

class CitizenNumberStatements : public test::PayrollTablesTest {
 protected:
  test::DataFolderScope folder_{dir_.path()};
  test::SettingsFixture settings_;
};

// The number in a view's or a trigger's statement, its groups set apart by
// wider separators than the removal's (a dash with spaces on both sides):
// no cell holds it, so only the file's bytes show it. Every run refuses
// while it is there, showing it masked; without it the run succeeds and no
// byte search finds it.
TEST_F(CitizenNumberStatements, ANumberWrittenWideInAStatementIsRefusedOnEveryRun) {
  struct Case {
    const char* create;
    const char* drop;
    const char* written;
  };
  const Case cases[] = {
      {"CREATE VIEW kaart AS SELECT 'nr 999 \u2013 990 \u2013 007' AS x", "DROP VIEW kaart", "999 \u2013 990 \u2013 007"},
      {"CREATE TRIGGER t AFTER INSERT ON werknemer BEGIN SELECT 1; /* 999 \u2014 990 \u2014 007 */ END", "DROP TRIGGER t",
       "999 \u2014 990 \u2014 007"},
      {"CREATE VIEW kaart AS SELECT 'bsn 999  -  990  -  007' AS x", "DROP VIEW kaart", "999  -  990  -  007"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.create);
    exec("DELETE FROM werknemer");
    exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
    exec(k.create);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      Answers user({true, true});
      EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user),
                app::CorrectionOutcome::Failed);
      EXPECT_FALSE(SaysSuccess(user.messages));
      ASSERT_EQ(user.messages.size(), 1u);
      EXPECT_EQ(user.messages[0].rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\n"
                                       "bestand data.sqlite: 1 keer\nbestand data.sqlite, niet in een veld: \"",
                                       0),
                0u)
          << user.messages[0];
      EXPECT_EQ(user.messages[0].find("990"), std::string::npos) << user.messages[0];
      EXPECT_NE(test::ReadFile(file()).find(k.written), std::string::npos);
    }
    exec(k.drop);
    Answers user({true});
    EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user),
              app::CorrectionOutcome::Done);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
    EXPECT_EQ(test::ReadFile(file()).find(k.written), std::string::npos);
  }
}

}  // namespace

namespace {

using namespace sorvex;

class CitizenNumberLeadingZeros : public test::PayrollTablesTest {
 protected:
  test::DataFolderScope folder_{dir_.path()};
  test::SettingsFixture settings_;
};

// A number column that dropped both leading zeros of a BSN (a payroll
// program that stores it as a number): its 9-digit forms elsewhere are
// removed, a form the removal does not know is refused on every run, and a
// run says "Succesvol" only once no form is left.
TEST_F(CitizenNumberLeadingZeros, SevenDigitsStandForTheNineWithTwoZeros) {
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('1234567', '1')");
  exec("INSERT INTO adressen (Persnr, SoortAdres, Straat, Wnpl) VALUES ('1', 'NL', 'bsn 001234567', "
       "'nr 001.234.567')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('1', 'a', '001\u00ad234\u00ad567'), "
       "('1', 'b', 'rek 91234567'), ('1', 'c', '0001234567')");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Answers user({true, false});
    EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user),
              app::CorrectionOutcome::Failed);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Niet alle BSN nummers konden worden verwijderd. Nog gevonden "
                                                      "in:\ntabel VariabelDetailElement, kolom Waarde: 1 veld (rij 1)\n"
                                                      "bestand data.sqlite: 1 keer"});
  }
  {
    db::Connection c(file(), db::OpenMode::ReadOnly);
    EXPECT_EQ(test::QueryRows(c, "SELECT Straat, Wnpl FROM adressen"), (test::Rows{{"bsn ", "nr "}}));
  }
  exec("UPDATE VariabelDetailElement SET Waarde = 'hersteld' WHERE rowid = 1");
  Answers user({true});
  EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user),
            app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  db::Connection c(file(), db::OpenMode::ReadOnly);
  // Longer digit runs keep their digits.
  EXPECT_EQ(test::QueryRows(c, "SELECT Waarde FROM VariabelDetailElement ORDER BY rowid"),
            (test::Rows{{"hersteld"}, {"rek 91234567"}, {"0001234567"}}));
  c.close();
  const std::string bytes = test::ReadFile(file());
  // Only inside the longer run kept above.
  for (std::size_t at = bytes.find("001234567"); at != std::string::npos; at = bytes.find("001234567", at + 1))
    EXPECT_TRUE(at > 0 && bytes[at - 1] == '0') << at;
  EXPECT_EQ(bytes.find("001.234.567"), std::string::npos);
}

// A number cell holding two numbers: each is a number of its own, for the
// removal and for the check, so neither passes where it stands alone.
class CitizenNumbersInOneCell : public test::PayrollTablesTest {
 protected:
  test::DataFolderScope folder_{dir_.path()};
  test::SettingsFixture settings_;
};

TEST_F(CitizenNumbersInOneCell, EachNumberOfTheCellGoesWhereverItStands) {
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('999990007 / 123456782', '1'), ('111222333;4445556', '2')");
  exec("INSERT INTO adressen (Persnr, SoortAdres, Straat, Wnpl) VALUES ('1', 'NL', 'bsn 999990007', "
       "'nr 123 456 782'), ('2', 'NL', 'oud 111222333', 'nieuw 004445556')");
  Answers user({true});
  EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), user),
            app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  {
    db::Connection c(file(), db::OpenMode::ReadOnly);
    EXPECT_EQ(test::QueryRows(c, "SELECT Straat, Wnpl FROM adressen ORDER BY rowid"),
              (test::Rows{{"bsn ", "nr "}, {"oud ", "nieuw "}}));
  }
  const std::string bytes = test::ReadFile(file());
  for (const char* n : {"999990007", "123456782", "111222333", "4445556"})
    EXPECT_EQ(bytes.find(n), std::string::npos) << n;
}

}  // namespace

namespace {

// The program's check key is kept between runs, keyed by the settings file
// itself: another settings database put in its place under the same name
// (a copy restored, a colleague's file) is read afresh, so the numbers
// remembered under the first are refused rather than checked with a key
// that file does not hold.
TEST_F(CitizenNumberRuns, AnotherSettingsDatabaseUnderTheSameNameIsReadAfresh) {
  sorvex::test::SettingsFixture settings;
  const std::filesystem::path saved = settings.folder() / "eerste.sqlite";
  exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kBsn + "', '1')");
  exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('1', 'BSN 999,990,007')");
  {
    Answers user({true, false});
    EXPECT_EQ(run(user), sorvex::app::CorrectionOutcome::Failed);
  }
  ASSERT_TRUE(remembers());
  exec("UPDATE VariabelDetailElement SET Waarde = 'BSN'");
  std::filesystem::copy_file(settings.file(), saved);
  {
    // A fresh settings database, made elsewhere, moved over the file.
    const std::filesystem::path elsewhere = settings.folder() / "ander.sqlite";
    sorvex::RecordingNotifier quiet;
    ASSERT_TRUE(sorvex::app::PrepareSettingsDatabase(elsewhere, settings.key(), quiet).opened);
    std::filesystem::rename(elsewhere, settings.file());
  }
  {
    Answers user({true});
    EXPECT_EQ(run(user), sorvex::app::CorrectionOutcome::Failed);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].find("andere instellingendatabase"), std::string::npos) << user.messages[0];
    EXPECT_TRUE(remembers());
  }
  // The first one back: checked under its key, nothing left, forgotten.
  std::filesystem::rename(saved, settings.file());
  Answers user({true});
  EXPECT_EQ(run(user), sorvex::app::CorrectionOutcome::Done);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
  EXPECT_FALSE(remembers());
}

}  // namespace
