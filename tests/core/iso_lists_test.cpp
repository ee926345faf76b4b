/*
 * Checks the lookup of country and currency names by ISO code. Each loader reads one database file
 * from the resource folder into a static pair of vectors, one with names and one with codes, and
 * the lookups then search those vectors. The vectors outlive a test, so every test empties them
 * when it is done.
 */
#include "core/iso_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/db.h"
#include "core/resources.h"
#include "support/temp_dir.h"

namespace {

using sorvex::test::TempDir;

// A name and its code share an index, so the vectors of a pair must be emptied together.
void clearLists() {
  ISOloader::sLANDISONAME.clear();
  ISOloader::sLANDISOCODE.clear();
  ISOloader::sCURISONAME.clear();
  ISOloader::sCURISOCODE.clear();
}

// Rows stored out of order, one code twice.
void makeCountryDb(const std::filesystem::path& file) {
  sorvex::db::Connection c(file);
  c.exec(R"(CREATE TABLE "ISO landen" (land TEXT, iso TEXT);
            INSERT INTO "ISO landen" VALUES ('Nederland','NL'),('België','BE'),('Duitsland','DE'),
                                            ('Holland','NL'),('Zwitserland','CH');)");
}

void makeCurrencyDb(const std::filesystem::path& file) {
  sorvex::db::Connection c(file);
  c.exec(R"(CREATE TABLE isovaluta (valuta TEXT, CURcode TEXT);
            INSERT INTO isovaluta VALUES ('US dollar','USD'),('euro','EUR'),('Zwitserse frank','CHF');)");
}

// Points the loaders at a test's own folder for one scope. It is declared after the TempDir and so
// destroyed before it, which means the folder setting is already reset when the directory object
// goes.
struct ResourceScope {
  explicit ResourceScope(const std::filesystem::path& p) { sorvex::SetResourceFolder(p); }
  ~ResourceScope() {
    sorvex::SetResourceFolder({});
    clearLists();
  }
};

}  // namespace

TEST(IsoLists, LoadSortedAndLookUpIgnoringCase) {
  TempDir dir;
  makeCountryDb(dir / "countryiso.db");
  makeCurrencyDb(dir / "curiso.db");
  ResourceScope scope(dir.path());
  clearLists();
  ISOloader::OpenISOcountryList();
  ISOloader::OpenISOcurrencyList();

  // The rows were stored as NL, BE, DE, NL, CH and come out in code order; the double NL is kept,
  // not merged.
  EXPECT_EQ(ISOloader::sLANDISOCODE, (std::vector<std::string>{"BE", "CH", "DE", "NL", "NL"}));
  EXPECT_EQ(ISOloader::sLANDISONAME[0], "België");
  EXPECT_EQ(ISOloader::sCURISOCODE, (std::vector<std::string>{"CHF", "EUR", "USD"}));

  // Of the two NL rows the lookup gives Nederland, which was stored before Holland. An unknown or
  // empty code gives an empty name, not an error.
  const std::vector<std::pair<std::string, std::string>> countries = {
      {"NL", "Nederland"}, {"nl", "Nederland"}, {"be", "België"}, {"XX", ""}, {"", ""}};
  for (const auto& [code, name] : countries) EXPECT_EQ(ISOloader::sISOcountryNAME(code), name) << code;
  EXPECT_EQ(ISOloader::sISOcurNAME("eur"), "euro");
  EXPECT_EQ(ISOloader::sISOcurNAME("XYZ"), "");
}

TEST(IsoLists, EachListLoadsWithoutTheOtherFile) {
  {
    // Without curiso.db the currency loader must return quietly with an empty list, and a lookup
    // in that list gives an empty name.
    TempDir dir;
    makeCountryDb(dir / "countryiso.db");
    ResourceScope scope(dir.path());
    clearLists();
    ISOloader::OpenISOcountryList();
    ISOloader::OpenISOcurrencyList();
    EXPECT_EQ(ISOloader::sLANDISOCODE.size(), 5u);
    EXPECT_TRUE(ISOloader::sCURISOCODE.empty());
    EXPECT_EQ(ISOloader::sISOcurNAME("EUR"), "");
  }
  {
    TempDir dir;
    makeCurrencyDb(dir / "curiso.db");
    // This file exists but can't be read as a database. The country loader must treat that like a
    // missing file and not throw, or the currency list after it would never load.
    sorvex::test::WriteFile(dir / "countryiso.db", "not a database at all, just text");
    ResourceScope scope(dir.path());
    clearLists();
    ISOloader::OpenISOcountryList();
    ISOloader::OpenISOcurrencyList();
    EXPECT_TRUE(ISOloader::sLANDISOCODE.empty());
    EXPECT_EQ(ISOloader::sCURISOCODE.size(), 3u);
  }
}

TEST(IsoLists, MissingTableReachesTheCaller) {
  TempDir dir;
  { sorvex::db::Connection c(dir / "countryiso.db"); c.exec("CREATE TABLE other (a TEXT)"); }
  ResourceScope scope(dir.path());
  // A real database without the expected table is not passed over like a missing file: the error
  // goes on to the caller.
  EXPECT_THROW(ISOloader::OpenISOcountryList(), sorvex::db::Error);
}

TEST(IsoLists, ShippedDatabasesHoldEveryCodeWithDutchNames) {
  // There is no ResourceScope here, so the files come from the default resource folder. Emptying
  // the lists first keeps entries of another test from meeting the checks.
  clearLists();
  ISOloader::OpenISOcountryList();
  ISOloader::OpenISOcurrencyList();
  EXPECT_GE(ISOloader::sLANDISOCODE.size(), 240u);
  // is_sorted accepts equal neighbours, so a code that occurs twice does not fail this.
  EXPECT_TRUE(std::is_sorted(ISOloader::sLANDISOCODE.begin(), ISOloader::sLANDISOCODE.end()));
  EXPECT_TRUE(std::is_sorted(ISOloader::sCURISOCODE.begin(), ISOloader::sCURISOCODE.end()));
  EXPECT_EQ(ISOloader::sISOcountryNAME("nl"), "Nederland");
  EXPECT_EQ(ISOloader::sISOcountryNAME("DE"), "Duitsland");
  EXPECT_EQ(ISOloader::sISOcurNAME("EUR"), "euro");
  EXPECT_FALSE(ISOloader::sISOcurNAME("USD").empty());
  clearLists();
}
