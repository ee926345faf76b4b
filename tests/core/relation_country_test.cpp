/*
 * Checks the question whether none of the stored relations has a tax registration country. Each
 * case builds a small working database, closes it and then asks; a recorder collects the messages
 * a user would see, so a quiet answer and a reported failure can be told apart.
 */
#include "core/relation_country.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

using Recorder = sorvex::test::NotifierRecorder;

TEST(RelationCountry, CountriesOfTheRelations) {
  // Countries of the stored relations (NULL for an absent value) and the answer.
  const std::vector<std::pair<std::vector<std::optional<std::string>>, bool>> cases = {
      {{}, true},
      {{std::nullopt, "", "   "}, true},
      {{"", " NL ", std::nullopt}, false},
      {{"\t"}, false},
      {{"\n"}, false},
  };
  for (const auto& [countries, expected] : cases) {
    sorvex::test::TempDir dir;
    {
      sorvex::db::Connection c(dir / "data.sqlite");
      c.exec("CREATE TABLE Relaties (custSupID TEXT, taxRegistrationCountry TEXT, companyIdent TEXT, fiscalYear TEXT)");
      auto ins = c.prepare("INSERT INTO Relaties VALUES ('R', ?, '1', '2024')");
      for (const auto& country : countries) {
        ins.bind(1, country);
        ins.run();
      }
    }
    Recorder r;
    // Called without a path, the function finds data.sqlite through this global folder.
    DECLenFUNCTIES::fappDATA = dir.path();
    EXPECT_EQ(DECLenFUNCTIES::IsTaxRegistrationCountryEmpty(), expected) << countries.size();
    EXPECT_TRUE(r.messages().empty());
  }
  DECLenFUNCTIES::fappDATA.clear();
}

TEST(RelationCountry, FailuresAreShownAndAnswerFalse) {
  sorvex::test::TempDir dir;
  {
    Recorder r;
    EXPECT_FALSE(DECLenFUNCTIES::IsTaxRegistrationCountryEmpty(dir / "data.sqlite"));
    EXPECT_EQ(r.messages(), std::vector<std::string>{"Database connectie mislukt."});
    // A failed check must not leave a new, empty database behind, which SQLite would create on an
    // ordinary open.
    EXPECT_FALSE(std::filesystem::exists(dir / "data.sqlite"));
  }
  {
    { sorvex::db::Connection c(dir / "data.sqlite"); c.exec("CREATE TABLE werknemer (id TEXT)"); }
    Recorder r;
    EXPECT_FALSE(DECLenFUNCTIES::IsTaxRegistrationCountryEmpty(dir / "data.sqlite"));
    ASSERT_EQ(r.messages().size(), 1u);
    EXPECT_EQ(r.messages()[0], "Fout bij controle: no such table: Relaties");
  }
}
