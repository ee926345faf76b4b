// "BSN nummers verwijderen" on the real payroll table set: no citizen
// service number is left in any table, nor anywhere in the file's bytes.
#include "tools/privacy/citizen_numbers.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tools/privacy/citizen_number_check.h"
#include "app/data_corrections.h"
#include "core/db.h"
#include "support/answering_notifier.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/payroll_tables_fixture.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/parked_databases.h"

namespace {

using namespace sorvex;

constexpr const char* kCitizenBsn = "123456782";
constexpr const char* kOther = "987654321";

// A free text and what the removal leaves of it ("<null>" when the cell
// held only the number).
struct Written {
  const char* text;
  const char* left;
};

// A new payroll working database in the test's own data folder.
class CitizenNumbers : public test::PayrollTablesTest {
 protected:
  // Puts each text in a free-text field of employee `persnr`, runs the
  // removal, which must succeed, and compares what every field kept.
  template <std::size_t N>
  void expectRemovalLeaves(const char* persnr, const Written (&cases)[N]) {
    {
      db::Connection c(file());
      for (const Written& k : cases)
        c.execute("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES (?, 'x', ?)",
                  std::string(persnr), std::string(k.text));
    }
    test::NotifierRecorder said;
    ASSERT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said.recorder()),
              app::CorrectionOutcome::Done);
    EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol BSN nummers verwijderd"});
    db::Connection c(file());
    test::Rows expected;
    for (const Written& k : cases) expected.push_back({k.left});
    EXPECT_EQ(test::QueryRows(c, "SELECT Waarde FROM VariabelDetailElement ORDER BY rowid"), expected);
  }

  test::DataFolderScope folder_{dir_.path()};
  // The removal keys what it remembers with a secret of the settings.
  test::SettingsFixture settings_;
};

TEST_F(CitizenNumbers, EveryCopyLeavesEveryTableAndTheFile) {
  int withNumber = 0;
  {
    db::Connection c(file());
    // Every table with a SofiNr column gets rows of both employees; the
    // number goes in first, so the other columns can stay empty.
    auto tables = c.prepare(
        "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' AND p.name = 'SofiNr'");
    std::vector<std::string> names;
    while (tables.step()) names.push_back(tables.getText(0));
    for (const auto& t : names)
      for (const char* n : {kCitizenBsn, kOther}) {
        auto st = c.prepare("INSERT INTO " + db::quoteIdent(t) + " (SofiNr, Persnr) VALUES (?, ?)");
        st.bindAll(n, n == kCitizenBsn ? "1" : "2");
        st.run();
      }
    withNumber = static_cast<int>(names.size());
    // Texts built from the numbers, and the persnr "1" that must stay.
    c.exec(std::string("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('1', 'SofiNr', '") + kCitizenBsn + "')");
    c.exec(std::string("INSERT INTO Generiek VALUES ('kaart', 'Jansen (") + kOther + ")')");
    c.exec("INSERT INTO werknemer (SofiNr, Persnr, SignNm) VALUES ('1', '3', 'Kort')");
  }
  EXPECT_EQ(withNumber, 12);
  test::NotifierRecorder said;
  const app::DataCorrection* removal = app::FindDataCorrection("MIxasREMOVEbsn");
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(app::RunDataCorrection(*removal, file(), said.recorder()), app::CorrectionOutcome::Done);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol BSN nummers verwijderd"});

  db::Connection c(file());
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr, Element, Waarde FROM VariabelDetailElement WHERE Element IS NOT NULL"),
            (test::Rows{{"1", "SofiNr", "<null>"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT veld, info FROM Generiek WHERE veld = 'kaart'"),
            (test::Rows{{"kaart", "Jansen ()"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT SofiNr, Persnr, SignNm FROM werknemer ORDER BY Persnr"),
            (test::Rows{{"<null>", "1", "<null>"}, {"<null>", "2", "<null>"}, {"<null>", "3", "Kort"}}));
  EXPECT_EQ(tools::CountCitizenNumbers(c, {kCitizenBsn, kOther}), 0);
  c.close();
  const std::string bytes = test::ReadFile(file());
  EXPECT_EQ(bytes.find(kCitizenBsn), std::string::npos);
  EXPECT_EQ(bytes.find(kOther), std::string::npos);
}

// The numbers as people write them, in free text and as personnel numbers:
// each form is found, the count sees what is left, and an employee whose
// personnel number equals the BSN keeps its rows linked.
TEST_F(CitizenNumbers, EveryWrittenFormIsFoundAndPersonnelNumbersKeepTheirKey) {
  {
    db::Connection c(file());
    // Employee A: the BSN written with dots in its own field, and as its
    // personnel number; employee B: a plain BSN, personnel number 77.
    c.exec("INSERT INTO werknemer (SofiNr, Persnr, SignNm) VALUES ('111.222.333', '111222333', 'A'), "
           "('444555666', '77', 'B')");
    c.exec("INSERT INTO loontijdvak (SofiNr, Persnr, Prdnr) VALUES ('111222333', '111 222 333', '1'), "
           "('444555666', '77', '1')");
    c.exec("INSERT INTO legitimatiebewijs (SofiNr, Persnr, NrLegb) VALUES ('111222333', '111222333', 'X1')");
    c.exec("INSERT INTO legitimatiebewijs (SofiNr, Persnr, NrLegb) VALUES (NULL, 'vervangen-1', 'Y2')");
  }
  const Written cases[] = {
      {"111222333", "<null>"},
      {"111.222.333", "<null>"},
      {" 111 222 333 ", "<null>"},
      {"1112-22-333", "<null>"},
      {"BSN: 111.222.333, tel 06-1234", "BSN: , tel 06-1234"},
      {"Jansen (444 555 666)", "Jansen ()"},
      {"rek. 1111.222.333", "rek. 1111.222.333"},  // other digits around: another number
      {"111.222.3334", "111.222.3334"},
      {"111..222.333", "<null>"},  // a run of separators joins groups too
      {"datum 2024-01-15", "datum 2024-01-15"},
  };
  expectRemovalLeaves("77", cases);
  if (HasFatalFailure()) return;

  db::Connection c(file());
  // The stand-in skips a text already in use and is the same in every table.
  EXPECT_EQ(test::QueryRows(c, "SELECT SofiNr, Persnr, SignNm FROM werknemer ORDER BY rowid"),
            (test::Rows{{"<null>", "vervangen-2", "A"}, {"<null>", "77", "B"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr FROM loontijdvak ORDER BY rowid"), (test::Rows{{"vervangen-2"}, {"77"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr, NrLegb FROM legitimatiebewijs ORDER BY rowid"),
            (test::Rows{{"vervangen-2", "X1"}, {"vervangen-1", "Y2"}}));
  EXPECT_EQ(tools::CountCitizenNumbers(c, {"111222333", "444555666"}), 0);
  c.close();
  const std::string bytes = test::ReadFile(file());
  EXPECT_EQ(bytes.find("111222333"), std::string::npos);
  // "111.222.333" itself stays inside the longer numbers of the table.
  EXPECT_EQ(bytes.find("BSN: 111.222.333"), std::string::npos);
  EXPECT_EQ(bytes.find("444 555 666"), std::string::npos);
}

// The count the removal checks itself against sees every written form.
TEST_F(CitizenNumbers, TheCountSeesEveryWrittenForm) {
  db::Connection c(file());
  c.exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('123 456 782', 'a 123.456.782 b'), "
         "('1', '1234-56-782'), ('2', 'niets')");
  EXPECT_EQ(tools::CountCitizenNumbers(c, {kCitizenBsn}), 3);
}

// Every written form of the numbers in a payroll file's free texts: the 9-
// and 8-digit forms both ways, groups joined by any kind and run of spaces,
// dots, dashes or slashes. Longer digit runs (an IBAN, a 12-digit number)
// keep their digits; a number failing the 11-test is still a known one.
TEST_F(CitizenNumbers, EveryWrittenFormLeavesTheTablesAndTheFile) {
  const Written cases[] = {
      {"BSN:\u00a0111\u00a0222\u00a0333", "BSN:\u00a0"},
      {"Po\u00ebziepad 111  222  333", "Po\u00ebziepad "},
      {"123\t456\t782", "<null>"},
      {"Verkoper ID 012345672", "Verkoper ID "},            // SofiNr holds 12345672
      {"BSN 87654321 (zonder nul)", "BSN  (zonder nul)"},   // SofiNr holds 087654321
      {"111/222/333", "<null>"},
      {"nr. 111\u202f222\u202f333 (smal)", "nr.  (smal)"},
      {"111 - 222 - 333", "<null>"},
      {"1\u20132\u20133\u20134\u20135\u20136\u20137\u20138\u20132", "<null>"},  // en dashes
      {"123\u2007456\u3000789, 123456789", ", "},                          // fails the 11-test
      {"0 1234 5672 x", " x"},
      {"IBAN NL91ABNA0111222333", "IBAN NL91ABNA0111222333"},
      {"12-cijferig 111222333444", "12-cijferig 111222333444"},
      {"1111 222 333", "1111 222 333"},
  };
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('111222333', '1'), ('12345672', '2'), "
       "('087654321', '3'), ('123456789', '4'), ('123.456.782', '5')");
  expectRemovalLeaves("9", cases);
  if (HasFatalFailure()) return;
  const std::string bytes = test::ReadFile(file());
  for (const char* gone : {"111\u00a0222", "222  333", "456\t782", "012345672", "87654321 (", "111/222"})
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
}

// A form the removal does not know (a comma, an underscore, a middle dot,
// letters between the digits) is left by it; the check after it finds the
// number all the same and names the table, column and count: no success.
TEST_F(CitizenNumbers, TheCheckFindsWhatTheRemovalDoesNotKnow) {
  const char* const unknown[] = {
      "111,222,333",
      "111_222_333",
      "BSN 111\u00b7222\u00b7333",
      "1a1b1c 2d2e2f 3g3h3",
  };
  for (const char* text : unknown) {
    SCOPED_TRACE(text);
    {
      db::Connection c(file());
      // An employee is stored once per administration.
      c.exec("DELETE FROM VariabelDetailElement; DELETE FROM werknemer");
      c.exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('111222333', '1')");
      c.execute("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('1', 'x', ?), ('1', 'y', ?)",
                std::string(text), std::string("Jansen ") + text);
    }
    // Confirmed; then asked whether the fields hold no BSN: no.
    test::AnsweringNotifier said({true, false});
    EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said),
              app::CorrectionOutcome::Failed);
    EXPECT_EQ(said.messages, std::vector<std::string>{"Niet alle BSN nummers konden worden verwijderd. Nog gevonden "
                                                      "in:\ntabel VariabelDetailElement, kolom Waarde: 2 velden (rij "
                                                      "1, 2)\nbestand data.sqlite: 2 keer"});
  }
}

// Text outside any table cell (here a view's definition) is seen in the
// file's bytes.
TEST_F(CitizenNumbers, TheCheckReadsTheFileBytes) {
  exec("CREATE VIEW kaart AS SELECT 'Jansen 111 222 333' AS naam");
  exec("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('111222333', '1')");
  test::NotifierRecorder said;
  EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said.recorder()),
            app::CorrectionOutcome::Failed);
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_EQ(said.messages()[0].rfind("Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\nbestand "
                                     "data.sqlite: 1 keer\nbestand data.sqlite, niet in een veld: \"",
                                     0),
            0u);
  EXPECT_NE(said.messages()[0].find("'Jansen *** *** ***' AS naam"), std::string::npos) << said.messages()[0];
}

// The byte scan over a file larger than one read: a number split by the
// read's border, separators of one to four bytes, digits around a number.
TEST(CitizenNumberCheck, TheFileScanFindsNumbersAcrossReads) {
  test::TempDir dir;
  struct Case {
    std::size_t at;  // where the text starts
    std::string text;
    int hits;
  };
  const std::size_t border = std::size_t{1} << 20;
  const Case cases[] = {
      {border - 4, "123456782", 1},
      {border - 5, "123\u00a0456\u202f782", 1},
      {border - 1, "123 - 456 782", 1},
      {border - 3, "0123456782", 0},  // another number: the zero is part of it
      {border - 3, "1234567829", 0},
      {border - 3, "9123456782", 0},
      {border - 3, "123     456782", 0},  // five bytes between: no text separator
      {border - 9, "12345678", 1},        // the 8-digit form
      {100, "x123.456.782", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string bytes(2 * border + 7, '\x01');
    bytes.replace(k.at, k.text.size(), k.text);
    const auto file = dir.path() / "bytes";
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(tools::CitizenNumbersInFile(file, {"012345678", "123456782"}), k.hits);
  }
}

// Parked copies are not changed by the removal; one that still holds the
// loaded numbers is named and the run is no success.
TEST_F(CitizenNumbers, TheMessageNamesParkedCopiesThatStillHoldNumbers) {
  test::SettingsFixture settings;
  const auto parkedClean = tools::Park(dir_.path(), "Zonder", "2023", "XAS", "2026-12-17");
  ASSERT_EQ(parkedClean.end, tools::ParkEnd::Parked);
  {
    db::Connection c(file());
    c.execute("INSERT INTO werknemer (SofiNr, Persnr) VALUES (?, '1')", std::string(kCitizenBsn));
  }
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-17");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  test::NotifierRecorder said;
  ASSERT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said.recorder()),
            app::CorrectionOutcome::Failed);
  EXPECT_EQ(said.messages(),
            std::vector<std::string>{"Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:\nbestand " +
                                     parked.code + ".swap, tabel werknemer, kolom SofiNr: 1 veld (rij 1)\n\n"
                                     "De verwijdering wijzigt geen bestanden naast de werkdatabase; wat u kunt doen:\n"
                                     "- bestand " + parked.code + ".swap is een kopie van loongegevens: zet de kopie "
                                     "terug (Swap database) en verwijder daar de BSN nummers, of verwijder de kopie."});
}

}  // namespace
