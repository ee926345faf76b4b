// Three administrations loaded, the main filter on one: each correction of
// the working database asks first naming all three (it does not follow the
// filter), changes all three, and says which it changed, with a count each
// where it counts; the counts are checked against the test's own reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/correction_scope.h"
#include "app/data_corrections.h"
#include "app/menu_commands.h"
#include "app/repair_commands.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/country_codes.h"
#include "database/main_filter_selection.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using namespace sorvex::app;
using test::Rows;
using V = std::vector<std::string>;

constexpr const char* kAll = "alle 3 geladen administraties, ook die buiten het hoofdfilter: A \"Alfa\" 2023, "
                             "B \"Beta\" 2023 en A \"Alfa\" 2024.";

class CorrectionScope : public ::testing::Test {
 protected:
  void SetUp() override {
    db::Connection c(file());
    c.exec("CREATE TABLE Algemeen (ADFtype TEXT, softwareDesc TEXT, companyIdent TEXT, companyName TEXT, "
           "fiscalYear TEXT)");
    c.exec("CREATE TABLE Grootboek (accID TEXT, companyIdent TEXT, fiscalYear TEXT, "
           "UNIQUE (accID, companyIdent, fiscalYear))");
    c.exec("CREATE TABLE Transactieregels (accID TEXT, amnt REAL, amntTp TEXT, jrnID TEXT, trDt TEXT, "
           "effDate TEXT, periodNumber TEXT, companyIdent TEXT, fiscalYear TEXT)");
    c.exec("CREATE TABLE Adressen (custSupID TEXT, country TEXT, companyIdent TEXT, fiscalYear TEXT)");
    c.exec("INSERT INTO Algemeen VALUES ('3.2', 'Proef', 'A', 'Alfa', '2023'), ('3.2', 'Proef', 'B', 'Beta', "
           "'2023'), ('3.2', 'Proef', 'A', 'Alfa', '2024')");
    for (const char* admin : {"'A', '2023'", "'B', '2023'", "'A', '2024'"}) {
      c.exec(std::string("INSERT INTO Transactieregels VALUES ('01000', 10, 'D', 'MEM', '2023-01-05', "
                         "'2023-01-05', '1', ") + admin + ")");
      c.exec(std::string("INSERT INTO Grootboek VALUES ('01000', ") + admin + ")");
      c.exec(std::string("INSERT INTO Grootboek VALUES ('9000', ") + admin + ")");
    }
    // Zero-total accounts: one in A 2023, two in B 2023, none in A 2024;
    // 9000 has no lines in any of them.
    c.exec("INSERT INTO Grootboek VALUES ('7000', 'A', '2023'), ('7100', 'B', '2023'), ('7200', 'B', '2023')");
    c.exec("INSERT INTO Transactieregels VALUES ('7000', 0, 'D', 'MEM', '2023-01-06', '2023-01-06', '1', 'A', "
           "'2023'), ('7100', 0, 'D', 'MEM', '2023-01-06', '2023-01-06', '1', 'B', '2023'), ('7200', 0, 'D', "
           "'MEM', '2023-01-06', '2023-01-06', '1', 'B', '2023')");
    // Country names: one in A 2023, none in B, two in A 2024.
    c.exec("INSERT INTO Adressen VALUES ('R1', 'Nederland', 'A', '2023'), ('R1', 'NL', 'B', '2023'), "
           "('R1', 'Duitsland', 'A', '2024'), ('R2', 'Belgie', 'A', '2024')");
    sorvex::database::SetMainFilterConditions({"A"}, {"2023"});
  }
  void TearDown() override { sorvex::database::SetMainFilterConditions({}, {}); }
  std::filesystem::path file() const { return dir_.path() / "data.sqlite"; }
  Rows Query(const std::string& sql) {
    db::Connection c(file(), db::OpenMode::ReadOnly);
    return test::QueryRows(c, sql);
  }
  // Through the menu, every question answered yes.
  V Run(const std::string& item, const std::string& choice) {
    test::NotifierRecorder said;
    MenuServices services;
    services.askTwoOption = [choice](const std::string&) { return choice; };
    services.askPeriodKind = [choice] { return choice; };
    services.runTask = [] { return database::TaskEnd::Completed; };
    MenuCommands commands;
    AddMenuHandlers(commands, services);
    EXPECT_EQ(commands.Run(item, 0), std::optional<bool>(false));
    questions = said.recorder().questions;
    return said.messages();
  }
  test::TempDir dir_;
  test::DataFolderScope folder_{dir_.path()};
  V questions;
};

TEST_F(CorrectionScope, EveryCorrectionNamesTheAdministrationsItChanges) {
  const V leading = Run("MIvoorloopnullen", "");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(kAll), std::string::npos) << questions[0];
  EXPECT_EQ(leading, V{"Succesvol voorloopnullen verwijderd\nAangepast in alle geladen administraties: A \"Alfa\" "
                       "2023, B \"Beta\" 2023 en A \"Alfa\" 2024."});
  EXPECT_EQ(Query("SELECT DISTINCT accID FROM Transactieregels WHERE accID LIKE '%1000'"), (Rows{{"1000"}}));

  const V zero = Run("MIverwijderNulAccID", "1");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(kAll), std::string::npos) << questions[0];
  // The count each administration lost, by the test's own reading.
  EXPECT_EQ(Query("SELECT companyIdent, fiscalYear, COUNT(*) FROM Grootboek GROUP BY 1, 2 ORDER BY 1, 2"),
            (Rows{{"A", "2023", "1"}, {"A", "2024", "1"}, {"B", "2023", "1"}}));
  EXPECT_EQ(zero, V{"Succesvol overbodige grootboekrekeningnummers verwijderd: 6 rekeningen.\nGewijzigd in: A "
                    "\"Alfa\" 2023 (2), B \"Beta\" 2023 (3) en A \"Alfa\" 2024 (1)."});

  test::NotifierRecorder said;
  EXPECT_EQ(RunCountryCodes(file(), database::CountryAliasFile(), said.recorder()), CorrectionOutcome::Done);
  ASSERT_EQ(said.recorder().questions.size(), 1u);
  EXPECT_EQ(said.recorder().questions[0].rfind(kCountryCodesQuestion, 0), 0u);
  EXPECT_NE(said.recorder().questions[0].find(kAll), std::string::npos);
  EXPECT_EQ(Query("SELECT companyIdent, fiscalYear, country FROM Adressen ORDER BY rowid"),
            (Rows{{"A", "2023", "NL"}, {"B", "2023", "NL"}, {"A", "2024", "DE"}, {"A", "2024", "BE"}}));
  EXPECT_EQ(said.messages(), V{"3 records geupdate\nGewijzigd in: A \"Alfa\" 2023 (1) en A \"Alfa\" 2024 (2)."});

  const V periods = Run("MIperiodeNRupdate", "EM");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(kAll), std::string::npos) << questions[0];
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_NE(periods[0].find("Aangepast in alle geladen administraties:"), std::string::npos) << periods[0];
}

// One administration loaded: the questions and messages as they always were.
TEST_F(CorrectionScope, OneAdministrationIsNotNamed) {
  {
    db::Connection c(file());
    c.exec("DELETE FROM Algemeen WHERE companyIdent = 'B' OR fiscalYear = '2024'");
  }
  sorvex::database::SetMainFilterConditions({}, {});
  EXPECT_EQ(Run("MIvoorloopnullen", ""), V{"Succesvol voorloopnullen verwijderd"});
  EXPECT_EQ(questions, V{"Hiermee worden voorloopnullen grootboekrekening verwijderd. Dit kan niet ongedaan gemaakt "
                         "worden. Weet u zeker dat u wilt doorgaan?"});
}

}  // namespace
