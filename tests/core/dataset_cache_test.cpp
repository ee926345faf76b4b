/*
 * Stores tables as JSON in the DatasetCacheJSON table of data.sqlite and checks that they load
 * back unchanged or not at all. The cache functions take no path: they find the database through
 * the global DECLenFUNCTIES::fappDATA, which CacheFolder points at a temporary folder for the
 * length of a test. Some tests save through the cache functions, others write raw JSON with
 * store() to see what loading refuses. Since the folder is a global, a CacheFolder must exist
 * before the first cache call.
 */
#include "core/dataset_cache.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "support/temp_dir.h"

using namespace DatasetCACHE;
using sorvex::db::Connection;

namespace {

// A working database in a temporary data folder.
class CacheFolder {
 public:
  // The old folder is saved in the initializer list, before the body replaces the global. Creating
  // the Algemeen table makes the database file exist; without it the cache functions are expected
  // to do nothing.
  explicit CacheFolder(bool withDatabase = true) : old_(DECLenFUNCTIES::fappDATA) {
    DECLenFUNCTIES::fappDATA = dir_.path();
    if (withDatabase) Connection(file()).exec("CREATE TABLE Algemeen (x)");
  }
  // The body runs before the members are destroyed, so the global is put back while dir_ still
  // exists.
  ~CacheFolder() { DECLenFUNCTIES::fappDATA = old_; }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  Connection open() const { return Connection(file()); }
  // Writes the JSON as given, past the checks of SaveDatasetToCacheAsJSON, so that broken entries
  // can be tested. The name is the primary key, so a second call with the same name replaces the
  // entry.
  void store(const std::string& name, const std::string& json) const {
    auto c = open();
    c.exec("CREATE TABLE IF NOT EXISTS DatasetCacheJSON (cacheName TEXT PRIMARY KEY, sourceFile TEXT, "
           "companyIdent TEXT, fiscalYear TEXT, createdAt TEXT, progversie TEXT, jsonData TEXT)");
    c.execute("INSERT OR REPLACE INTO DatasetCacheJSON (cacheName, jsonData) VALUES (?, ?)", name, json);
  }

 private:
  sorvex::test::TempDir dir_;
  std::filesystem::path old_;
};

// The cells hold quotes, an accented letter, a semicolon and a line break, which have to survive
// the JSON text. The tagged form sets both the tags and their flag.
Dataset trialBalance(bool tagged) {
  Dataset d;
  d.AddHead("accID", kTypeCode);
  d.AddHead("Omschrijving", kTypeText);
  d.AddHead("Saldo", kTypeAmount);
  d.AddRow({"1000", "Kas \"contant\" é", "1234.5"});
  d.AddRow({"8000", "Omzet;hoog\n", "-99.99"});
  if (tagged) {
    d.sRowtag.push_back("11");
    d.sRowtag.push_back("12");
    d.bRowtag = true;
  }
  return d;
}

void expectSame(const Dataset& a, const Dataset& b) {
  EXPECT_EQ(a.colcount, b.colcount);
  EXPECT_EQ(a.rowcount, b.rowcount);
  EXPECT_EQ(a.sHead, b.sHead);
  EXPECT_EQ(a.stype, b.stype);
  EXPECT_EQ(a.sData, b.sData);
  EXPECT_EQ(a.sRowtag, b.sRowtag);
  EXPECT_EQ(a.bRowtag, b.bRowtag);
}

}  // namespace

TEST(DatasetCache, SavedTablesComeBackIdentical) {
  CacheFolder f;
  EXPECT_FALSE(DatasetCacheJSONExists("PSB"));
  // Both rounds use one name, with the untagged table last: it must replace the tagged one and
  // leave no tags behind. The count of 1 below confirms the replacement.
  for (bool tagged : {true, false}) {
    const Dataset d = trialBalance(tagged);
    ASSERT_TRUE(SaveDatasetToCacheAsJSON(&d, "PSB", "", "", ""));
    EXPECT_TRUE(DatasetCacheJSONExists("PSB"));
    auto back = LoadDatasetFromCacheAsJSON("PSB");
    ASSERT_TRUE(back);
    expectSame(*back, d);
  }
  auto c = f.open();
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM DatasetCacheJSON WHERE cacheName = 'PSB'"), 1);
  // Each underscore in LIKE stands for one character, so this checks the shape of date and time,
  // not that the characters are digits.
  EXPECT_EQ(c.queryInt("SELECT createdAt LIKE '____-__-__ __:__:__' FROM DatasetCacheJSON"), 1);
  EXPECT_FALSE(DatasetCacheJSONExists("DGB"));
  EXPECT_FALSE(LoadDatasetFromCacheAsJSON("DGB"));
}

TEST(DatasetCache, JsonTextIsCompactAndOrdered) {
  Dataset d;
  d.AddHead("a", 1);
  d.AddHead("b", 2);
  d.AddRow({"x", "1.5"});
  // Types are written as numbers but cells as strings, so the amount 1.5 keeps its exact text.
  EXPECT_EQ(DatasetToJSON(d),
            R"({"rowcount":1,"colcount":2,"bRowtag":false,"columns":[{"name":"a","type":1},{"name":"b","type":2}],)"
            R"("data":[["x","1.5"]],"rowtags":[]})");
  Dataset empty;
  EXPECT_EQ(DatasetToJSON(empty), R"({"rowcount":0,"colcount":0,"bRowtag":false,"columns":[],"data":[],"rowtags":[]})");
}

TEST(DatasetCache, NamesAreExactAndBlankNamesRefused) {
  CacheFolder f;
  const Dataset d = trialBalance(false);
  for (const std::string blank : {"", "   ", "\t"}) {
    EXPECT_FALSE(SaveDatasetToCacheAsJSON(&d, blank, "", "", ""));
    EXPECT_FALSE(DatasetCacheJSONExists(blank));
    EXPECT_FALSE(LoadDatasetFromCacheAsJSON(blank));
  }
  EXPECT_FALSE(SaveDatasetToCacheAsJSON(nullptr, "PSB", "", "", ""));
  // Blanks around a name are part of it: only a name that is blank throughout is refused, and PSB
  // without them finds nothing.
  ASSERT_TRUE(SaveDatasetToCacheAsJSON(&d, " PSB ", "f.xaf", "C1", "2024"));
  EXPECT_TRUE(DatasetCacheJSONExists(" PSB "));
  EXPECT_FALSE(DatasetCacheJSONExists("PSB"));
  EXPECT_FALSE(DatasetCacheJSONExists("psb "));
}

TEST(DatasetCache, DeleteDropsTheTable) {
  CacheFolder f;
  // The result tells whether there was a table to drop, so it is false here and again after the
  // real delete.
  EXPECT_FALSE(DatasetCacheDelete());
  const Dataset d = trialBalance(true);
  ASSERT_TRUE(SaveDatasetToCacheAsJSON(&d, "REL", "", "", ""));
  EXPECT_TRUE(DatasetCacheDelete());
  EXPECT_FALSE(DatasetCacheJSONExists("REL"));
  EXPECT_FALSE(f.open().tableExists("DatasetCacheJSON"));
  EXPECT_FALSE(DatasetCacheDelete());
}

TEST(DatasetCache, WithoutAWorkingDatabaseNothingHappens) {
  CacheFolder f(/*withDatabase=*/false);
  const Dataset d = trialBalance(false);
  EXPECT_FALSE(SaveDatasetToCacheAsJSON(&d, "PSB", "", "", ""));
  EXPECT_FALSE(DatasetCacheJSONExists("PSB"));
  EXPECT_FALSE(LoadDatasetFromCacheAsJSON("PSB"));
  EXPECT_FALSE(DatasetCacheDelete());
  // Opening a database in the creating mode would leave a new file, so this shows that none of the
  // four calls did.
  EXPECT_FALSE(std::filesystem::exists(f.file()));
}

TEST(DatasetCache, IncompleteTableIsNotStored) {
  CacheFolder f;
  Dataset d;
  d.AddHead("a", 1);
  d.AddHead("b", 1);
  d.AddHead("c", 1);
  d.AddCell("x", 1, 1);
  d.AddCell("y", 2, 2);  // five cells: row 2 rounds up but lacks its last cell
  ASSERT_EQ(d.rowcount, 2);
  // Two rows of three columns need six cells and there are five, so saving refuses the table. The
  // load after it shows that no entry was left.
  EXPECT_FALSE(SaveDatasetToCacheAsJSON(&d, "PSB", "", "", ""));
  EXPECT_FALSE(LoadDatasetFromCacheAsJSON("PSB"));
  Dataset bad = trialBalance(false);
  // The byte 0xFF cannot occur in UTF-8, so this cell has no valid JSON form.
  bad.sData.set(0, "\xFF not UTF-8");
  EXPECT_FALSE(SaveDatasetToCacheAsJSON(&bad, "PSB", "", "", ""));
}

TEST(DatasetCache, InconsistentEntriesLoadAsNothing) {
  CacheFolder f;
  const std::string cols = R"("columns":[{"name":"a","type":1},{"name":"b","type":2}])";
  struct Case { const char* what; std::string json; bool loads; };
  // The valid entry comes first to show that the shared columns text loads, so the others fail for
  // the reason they name. The number of rows times the listed columns must equal the number of
  // cells: 2 times 2 is 4, and three cells are too few. Three rows without columns need zero cells
  // and have zero, so that sum alone would let them through. Flag and tags may be left out.
  const std::vector<Case> cases = {
      {"valid", R"({"rowcount":1,"colcount":2,"bRowtag":false,)" + cols + R"(,"data":[["x","1"]],"rowtags":[]})", true},
      {"colcount is not read", R"({"rowcount":1,"colcount":9,)" + cols + R"(,"data":[["x","1"]]})", true},
      {"numbers as cells", R"({"rowcount":1,)" + cols + R"(,"data":[["x",1.5]]})", true},
      {"not JSON", "{rowcount: 1", false},
      {"empty", "", false},
      {"blank", "   ", false},
      {"array", "[1,2]", false},
      {"no rowcount", R"({)" + cols + R"(,"data":[["x","1"]]})", false},
      {"no columns", R"({"rowcount":1,"data":[["x","1"]]})", false},
      {"no data", R"({"rowcount":1,)" + cols + "}", false},
      {"too few cells", R"({"rowcount":2,)" + cols + R"(,"data":[["x","1"],["y"]]})", false},
      {"too many rows", R"({"rowcount":1,)" + cols + R"(,"data":[["x","1"],["y","2"]]})", false},
      {"rowcount beyond cells", R"({"rowcount":1000000000000000,)" + cols + R"(,"data":[["x","1"]]})", false},
      {"negative rowcount", R"({"rowcount":-1,)" + cols + R"(,"data":[]})", false},
      {"rowcount as text", R"({"rowcount":"1",)" + cols + R"(,"data":[["x","1"]]})", false},
      {"rows without columns", R"({"rowcount":3,"columns":[],"data":[]})", false},
      {"column without type", R"({"rowcount":0,"columns":[{"name":"a"}],"data":[]})", false},
      {"type as text", R"({"rowcount":0,"columns":[{"name":"a","type":"1"}],"data":[]})", false},
      {"cell as object", R"({"rowcount":1,)" + cols + R"(,"data":[["x",{}]]})", false},
      {"row not an array", R"({"rowcount":1,)" + cols + R"(,"data":["x","1"]})", false},
      {"flag as text", R"({"rowcount":1,"bRowtag":"true",)" + cols + R"(,"data":[["x","1"]]})", false},
      {"tags missing for rows", R"({"rowcount":2,"bRowtag":true,)" + cols + R"(,"data":[["x","1"],["y","2"]],"rowtags":["7"]})", false},
  };
  for (const auto& k : cases) {
    f.store("PSB", k.json);
    EXPECT_EQ(LoadDatasetFromCacheAsJSON("PSB") != nullptr, k.loads) << k.what;
  }
}

// An entry with tags but no bRowtag still loads as tagged. Its numeric column type is kept as it
// stands.
TEST(DatasetCache, TagsWithoutFlagSetTheFlag) {
  CacheFolder f;
  f.store("ZOEKT", R"({"rowcount":1,"columns":[{"name":"a","type":5}],"data":[["3"]],"rowtags":["42"]})");
  auto t = LoadDatasetFromCacheAsJSON("ZOEKT");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->bRowtag);
  EXPECT_EQ(t->sRowtag.size(), 1u);
  EXPECT_EQ(t->GetCell(1, 1), "3");
  EXPECT_EQ(t->GetType(1), 5);
}
