// "BSN nummers verwijderen" on the real payroll table set: no citizen
// service number is left in any table, nor anywhere in the file's bytes.
#include "app/citizen_numbers.h"

#include <gtest/gtest.h>

#include "app/data_corrections.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;

constexpr const char* kBsn = "123456782";
constexpr const char* kOther = "987654321";

TEST(CitizenNumbers, EveryCopyLeavesEveryTableAndTheFile) {
  test::TempDir dir;
  test::DataFolderScope folder(dir.path());
  const auto file = dir.path() / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  int withNumber = 0;
  {
    db::Connection c(file);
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
  EXPECT_EQ(app::RunDataCorrection(*removal, file, said.recorder()), app::CorrectionOutcome::Done);
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol BSN nummers verwijderd"});

  db::Connection c(file);
  EXPECT_EQ(test::QueryRows(c, "SELECT Persnr, Element, Waarde FROM VariabelDetailElement WHERE Element IS NOT NULL"),
            (test::Rows{{"1", "SofiNr", "<null>"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT veld, info FROM Generiek WHERE veld = 'kaart'"),
            (test::Rows{{"kaart", "Jansen ()"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT SofiNr, Persnr, SignNm FROM werknemer ORDER BY Persnr"),
            (test::Rows{{"<null>", "1", "<null>"}, {"<null>", "2", "<null>"}, {"<null>", "3", "Kort"}}));
  EXPECT_EQ(app::CountCitizenNumbers(c, {kBsn, kOther}), 0);
  c.close();
  const std::string bytes = test::ReadFile(file);
  EXPECT_EQ(bytes.find(kBsn), std::string::npos);
  EXPECT_EQ(bytes.find(kOther), std::string::npos);
}

}  // namespace
