// "BSN nummers verwijderen" on the real payroll table set: no citizen
// service number is left in any table, nor anywhere in the file's bytes.
#include "app/citizen_numbers.h"

#include <gtest/gtest.h>

#include "app/data_corrections.h"
#include "core/db.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/payroll_tables_fixture.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/parked_databases.h"

namespace {

using namespace sorvex;

constexpr const char* kBsn = "123456782";
constexpr const char* kOther = "987654321";

// A new payroll working database in the test's own data folder.
class CitizenNumbers : public test::PayrollTablesTest {
 protected:
  test::DataFolderScope folder_{dir_.path()};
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
      for (const char* n : {kBsn, kOther}) {
        auto st = c.prepare("INSERT INTO " + db::quoteIdent(t) + " (SofiNr, Persnr) VALUES (?, ?)");
        st.bindAll(n, n == kBsn ? "1" : "2");
        st.run();
      }
    withNumber = static_cast<int>(names.size());
    // Texts built from the numbers, and the persnr "1" that must stay.
    c.exec(std::string("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('1', 'SofiNr', '") + kBsn + "')");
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
  EXPECT_EQ(app::CountCitizenNumbers(c, {kBsn, kOther}), 0);
  c.close();
  const std::string bytes = test::ReadFile(file());
  EXPECT_EQ(bytes.find(kBsn), std::string::npos);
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
  struct Case {
    const char* text;
    const char* left;  // "<null>" when the cell held only the number
  };
  const Case cases[] = {
      {"111222333", "<null>"},
      {"111.222.333", "<null>"},
      {" 111 222 333 ", "<null>"},
      {"1112-22-333", "<null>"},
      {"BSN: 111.222.333, tel 06-1234", "BSN: , tel 06-1234"},
      {"Jansen (444 555 666)", "Jansen ()"},
      {"rek. 1111.222.333", "rek. 1111.222.333"},  // other digits around: another number
      {"111.222.3334", "111.222.3334"},
      {"111..222.333", "111..222.333"},  // two separators: not one number
      {"datum 2024-01-15", "datum 2024-01-15"},
  };
  {
    db::Connection c(file());
    for (const Case& k : cases) c.execute("INSERT INTO VariabelDetailElement (Persnr, Element, Waarde) VALUES ('77', 'x', ?)", std::string(k.text));
  }
  test::NotifierRecorder said;
  ASSERT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said.recorder()),
            app::CorrectionOutcome::Done);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol BSN nummers verwijderd"});

  db::Connection c(file());
  test::Rows expected;
  for (const Case& k : cases) expected.push_back({k.left});
  EXPECT_EQ(test::QueryRows(c, "SELECT Waarde FROM VariabelDetailElement ORDER BY rowid"), expected);
  // The stand-in skips a text already in use and is the same in every table.
  EXPECT_EQ(test::QueryRows(c, "SELECT SofiNr, Persnr, SignNm FROM werknemer ORDER BY rowid"),
            (test::Rows{{"<null>", "vervangen-2", "A"}, {"<null>", "77", "B"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr FROM loontijdvak ORDER BY rowid"), (test::Rows{{"vervangen-2"}, {"77"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr, NrLegb FROM legitimatiebewijs ORDER BY rowid"),
            (test::Rows{{"vervangen-2", "X1"}, {"vervangen-1", "Y2"}}));
  EXPECT_EQ(app::CountCitizenNumbers(c, {"111222333", "444555666"}), 0);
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
  EXPECT_EQ(app::CountCitizenNumbers(c, {kBsn}), 3);
}

// Parked copies are not changed by the removal; the message names the ones
// that still hold numbers.
TEST_F(CitizenNumbers, TheMessageNamesParkedCopiesThatStillHoldNumbers) {
  test::SettingsFixture settings;
  const auto parkedClean = tools::Park(dir_.path(), "Zonder", "2023", "XAS", "2026-12-17");
  ASSERT_EQ(parkedClean.end, tools::ParkEnd::Parked);
  {
    db::Connection c(file());
    c.execute("INSERT INTO werknemer (SofiNr, Persnr) VALUES (?, '1')", std::string(kBsn));
  }
  const auto parked = tools::Park(dir_.path(), "Bakkerij", "2024", "XAS", "2026-12-17");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  test::NotifierRecorder said;
  ASSERT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), file(), said.recorder()),
            app::CorrectionOutcome::Done);
  EXPECT_EQ(said.messages(),
            std::vector<std::string>{"Succesvol BSN nummers verwijderd\n\nGeparkeerde kopieën van de database (Swap "
                                     "database) zijn niet gewijzigd en bevatten nog BSN nummers: " +
                                     parked.code + " (Bakkerij)."});
}

}  // namespace
