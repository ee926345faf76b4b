// Public samples read column by column: every row of every table of the
// working database after the import, against the tables written out once
// and checked by hand against the file (tests/data/formats/*.tsv).
//
// After a deliberate change of what the readers store, run the test with
// SORVEX_WRITE_TABLES=1 to write the files anew, and check every changed
// line against the sample file by hand before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "database/table_sets.h"
#include "formats/clair/clair_reader.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

// One table after the other, by name: "# name", the column names, then the
// rows by rowid. Cells are tab-separated; NULL is \N, and a tab, line break or
// backslash inside a value is written as \t, \n, \r or \\.
std::string Tables(const std::filesystem::path& database) {
  db::Connection c(database, db::OpenMode::ReadOnly);
  std::vector<std::string> names;
  {
    db::Statement st =
        c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name");
    while (st.step()) names.push_back(st.getText(0));
  }
  const auto cell = [](std::string_view v) {
    std::string out;
    for (char ch : v) {
      switch (ch) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += ch;
      }
    }
    return out;
  };
  std::ostringstream out;
  for (const auto& name : names) {
    db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(name) + " ORDER BY rowid");
    out << "# " << name << "\n";
    for (int i = 0; i < st.columnCount(); ++i) out << (i ? "\t" : "") << st.columnName(i);
    out << "\n";
    while (st.step()) {
      for (int i = 0; i < st.columnCount(); ++i)
        out << (i ? "\t" : "") << (st.isNull(i) ? std::string("\\N") : cell(st.getText(i)));
      out << "\n";
    }
  }
  return out.str();
}

struct Sample {
  const char* file;      // under the public test data
  const char* format;    // format code of the reader
  const char* expected;  // under tests/data/formats
};

// The working database's tables against the file `expectedName` under
// tests/data/formats (written anew under SORVEX_WRITE_TABLES).
void ExpectSampleTables(const std::filesystem::path& database, const std::string& expectedName) {
  const std::string actual = Tables(database);
  const auto expectedFile = std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / expectedName;
  if (std::getenv("SORVEX_WRITE_TABLES")) {
    WriteFile(expectedFile, actual);
    GTEST_SKIP() << "written " << expectedFile;
  }
  const std::string expected = ReadFile(expectedFile);
  // Line by line, so that a failure names the table and row that differ.
  std::istringstream a(actual), e(expected);
  std::string al, el, table;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, al));
    const bool moreE = static_cast<bool>(std::getline(e, el));
    if (!moreA && !moreE) break;
    if (moreE && el.rfind("# ", 0) == 0) table = el.substr(2);
    ASSERT_EQ(moreA ? al : "<no line>", moreE ? el : "<no line>")
        << expectedName << " line " << line << " (table " << table << ")";
  }
}

class SampleTablesTest : public XmlImportTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(SampleTablesTest, EveryRowOfEveryTableIsTheFilesContent) {
  const Sample& s = GetParam();
  const auto file = TestData(s.file);
  SORVEX_NEED_TEST_DATA(file);
  const auto r = importAs(s.format, {file});
  ASSERT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  ExpectSampleTables(database(), s.expected);
}

// The flat audit file sample through its own reader.
class FlatSampleTablesTest : public XmlImportTest {};

TEST_F(FlatSampleTablesTest, EveryRowOfEveryTableIsTheFilesContent) {
  const auto file = TestData("clair/synthetic_CLAIR1.00.00.adf");
  SORVEX_NEED_TEST_DATA(file);
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  DeclaratiesADF::sADFtype = std::string("10");
  ASSERT_TRUE(clair::ReadFlatFile(database(), file, false).ok) << ErrorModule::ReportText();
  ExpectSampleTables(database(), "clair_synthetic_tables.tsv");
}

INSTANTIATE_TEST_SUITE_P(
    PublicSamples, SampleTablesTest,
    ::testing::Values(Sample{"xaf32/XmlAuditfileFinancieel3.2_test.xml", "30", "xaf32_test_tables.tsv"},
                      Sample{"xaf40/pyxaf_example_2024.xaf", "40", "xaf40_example_tables.tsv"},
                      Sample{"xaf31/rxaf_osFinancials.xaf", "30", "xaf31_osfinancials_tables.tsv"},
                      Sample{"xaf20/banana_auditFile_xaf20.xml", "20", "xaf20_banana_tables.tsv"},
                      Sample{"saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml", "saft",
                             "saft_no_financial_tables.tsv"}),
    [](const ::testing::TestParamInfo<Sample>& info) {
      std::string name = info.param.expected;
      name = name.substr(0, name.find('.'));
      return name;
    });

}  // namespace
}  // namespace sorvex::test
