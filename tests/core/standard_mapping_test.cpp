/*
 * Imports a standard mapping scheme from a semicolon-separated file into a settings database and
 * checks the result by querying the tables. A scheme is one row in Mappinggroep and a row for each
 * code in Mappings, tied together by the group name. The group row decides whether the file is
 * read at all, so a fresh import needs a new fixture or the removal of that row. A missing file or
 * database comes back as an exception.
 */
#include "core/standard_mapping.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/settings_store.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"

namespace {

using sorvex::test::Rows;
const auto mappingRows = sorvex::test::SettingsRows;

// The order of rowid is the order of storing, so the expected rows also pin the order of the lines
// in the file.
const char* kMappings = "SELECT Mappingnr, BP, Omschrijving, Niveau, Mappinggroep FROM Mappings ORDER BY rowid";

}  // namespace

TEST(StandardMapping, LinesThatFitAreStoredTrimmedWithTheirLevel) {
  sorvex::test::SettingsFixture settings;
  auto file = settings.folder() / "mappingCW.csv";
  // The first line is dropped as the header although it would pass as data. Blank lines, a line of
  // two fields and one with an empty code are skipped, while fields after the third are ignored.
  sorvex::test::WriteFile(file,
                          "1;looks like data;B\r\n"
                          "  1 ; Vaste activa ; B  \r\n"
                          "\n"
                          "   \t \n"
                          "2;alleen twee\n"
                          " ;geen code;B\n"
                          "1.2.3;Vijf velden;R;x;y\n"
                          "1.2.;Punt aan het eind;B\n"
                          "1;Dubbel;B\n"
                          "4;Laatste zonder regeleinde;R");
  DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(file);
  EXPECT_EQ(mappingRows("SELECT * FROM Mappinggroep"), (Rows{{"CasewareWP", "", "1.00"}}));
  // The level is the number of dots plus one: "1" gives 1, "1.2.3" gives 3, and "1.2." also gives
  // 3 because its last dot counts. A repeated code is stored again, not merged.
  EXPECT_EQ(mappingRows(kMappings), (Rows{{"1", "B", "Vaste activa", "1", "CasewareWP"},
                                   {"1.2.3", "R", "Vijf velden", "3", "CasewareWP"},
                                   {"1.2.", "B", "Punt aan het eind", "3", "CasewareWP"},
                                   {"1", "B", "Dubbel", "1", "CasewareWP"},
                                   {"4", "R", "Laatste zonder regeleinde", "1", "CasewareWP"}}));
}

TEST(StandardMapping, EmptyFirstLineIsTheHeaderAndHeaderOnlyGivesNoCodes) {
  {
    sorvex::test::SettingsFixture settings;
    auto file = settings.folder() / "m.csv";
    // The empty line has to be used up as the header; if it were skipped as blank, the line with
    // code 7 would be taken for the header and lost.
    sorvex::test::WriteFile(file, "\n7;Omzet;R\n");
    DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(file);
    EXPECT_EQ(mappingRows(kMappings), (Rows{{"7", "R", "Omzet", "1", "CasewareWP"}}));
  }
  sorvex::test::SettingsFixture settings;
  auto file = settings.folder() / "m.csv";
  sorvex::test::WriteFile(file, "Mappingnr;Omschrijving;BP\n");
  DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(file);
  // The group is stored even without codes.
  EXPECT_EQ(mappingRows("SELECT count(*) FROM Mappinggroep"), (Rows{{"1"}}));
  EXPECT_EQ(mappingRows("SELECT count(*) FROM Mappings"), (Rows{{"0"}}));
}

TEST(StandardMapping, ExistingGroupIsLeftAndMissingFileIsAnError) {
  sorvex::test::SettingsFixture settings;
  try {
    DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(settings.folder() / "geen.csv");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message holds a fixed file name, not the path that was passed in.
    EXPECT_STREQ(e.what(), "mappingCW.csv niet gevonden in Resources-folder.");
  }
  // A failed import must leave no group behind, or the next attempt would skip the file.
  EXPECT_EQ(mappingRows("SELECT count(*) FROM Mappinggroep"), (Rows{{"0"}}));

  // A group of that name, even one without codes, keeps the file unread.
  DECLenFUNCTIES::OpenSettingsDatabase().exec("INSERT INTO Mappinggroep VALUES ('CasewareWP','','1.00')");
  EXPECT_NO_THROW(DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(settings.folder() / "geen.csv"));
  EXPECT_EQ(mappingRows("SELECT count(*) FROM Mappings"), (Rows{{"0"}}));
}

TEST(StandardMapping, NoSettingsDatabaseIsAnError) {
  sorvex::test::SettingsFixture settings(false);
  EXPECT_THROW(DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded(), sorvex::db::Error);
}

TEST(StandardMapping, ShippedSchemeLoadsAndReloadsTheSame) {
  sorvex::test::SettingsFixture settings;
  DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded();
  const auto first = mappingRows(kMappings);
  ASSERT_GT(first.size(), 50u);
  for (const auto& r : first) {
    EXPECT_TRUE(r[1] == "B" || r[1] == "R") << r[0];
    // Every code below the first level has its parent in the scheme.
    auto dot = r[0].rfind('.');
    // Cuts at the last dot, so "1.2.3" looks for "1.2". Exactly one row must come back, so a
    // parent that occurs twice fails as well.
    if (dot != std::string::npos)
      EXPECT_EQ(mappingRows("SELECT 1 FROM Mappings WHERE Mappingnr = '" + r[0].substr(0, dot) + "'").size(), 1u) << r[0];
  }
  // Both tables have to be cleared: with the group still there, the second import would do nothing
  // and leave no codes.
  DECLenFUNCTIES::OpenSettingsDatabase().exec(
      "DELETE FROM Mappings WHERE Mappinggroep = 'CasewareWP'; DELETE FROM Mappinggroep WHERE Mappinggroep = 'CasewareWP'");
  DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded();
  EXPECT_EQ(mappingRows(kMappings), first);
}
