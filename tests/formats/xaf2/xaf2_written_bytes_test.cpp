// The XAF 2.0 writer keeps writing the same bytes: the public samples read
// and written again, and small working databases whose transaction and
// record ids take every path of the rule that keeps the file's ids unique
// (kept, repeated, too long, blank, apart only by blanks, case or control
// characters, equal to a running number), each against a file written and
// checked before (tests/data/formats/xaf20_written/). SORVEX_WRITE_XAF20 set
// writes the expected files anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "database/table_sets.h"
#include "formats/xaf2/xaf2_writer.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

fs::path expectedFile(const std::string& name) {
  return fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xaf20_written" / (name + ".xaf");
}

// Writes `db` as XAF 2.0 and compares the bytes with the expected file,
// line by line so that a failure names the first line that differs.
void expectWrittenAsBefore(const fs::path& db, const fs::path& out, const std::string& name) {
  ErrorModule::ResetERROR();
  job::BeginJob();
  ASSERT_TRUE(xaf2::WriteXAF2(db, out)) << ErrorModule::ReportText();
  const std::string actual = ReadFile(out);
  const fs::path expected = expectedFile(name);
  if (std::getenv("SORVEX_WRITE_XAF20")) {
    fs::create_directories(expected.parent_path());
    WriteFile(expected, actual);
    GTEST_SKIP() << "written " << expected;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected;
  const std::string before = ReadFile(expected);
  if (actual == before) return;
  std::size_t line = 1, at = 0;
  while (at < actual.size() && at < before.size() && actual[at] == before[at]) line += actual[at++] == '\n';
  const auto lineAt = [&](const std::string& s) {
    const std::size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = b == std::string::npos ? 0 : b + 1;
    return s.substr(from, s.find('\n', from) - from);
  };
  FAIL() << name << ": line " << line << " differs (" << actual.size() << " bytes, were " << before.size()
         << ")\nnow:    " << lineAt(actual) << "\nbefore: " << lineAt(before);
}

// The values of one element in the written file, in file order.
std::vector<std::string> elementTexts(const std::string& xml, const std::string& tag) {
  std::vector<std::string> values;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    at += open.size();
    values.push_back(xml.substr(at, xml.find(close, at) - at));
  }
  return values;
}

class Xaf2WrittenSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(Xaf2WrittenSamples, SameBytesAsBefore) {
  const fs::path sample = TestData(GetParam());
  SORVEX_NEED_TEST_DATA(sample);
  TempDir dir;
  ASSERT_TRUE(ReadSampleInto(sample, dir / "data.sqlite")) << ErrorModule::ReportText();
  std::string name = fs::path(GetParam()).stem().string();
  expectWrittenAsBefore(dir / "data.sqlite", dir / "out.xaf", name);
}

INSTANTIATE_TEST_SUITE_P(PublicSamples, Xaf2WrittenSamples,
                         ::testing::Values("xaf20/banana_auditFile_xaf20.xml", "xaf31/rxaf_osFinancials.xaf",
                                           "xaf32/XmlAuditfileFinancieel3.2_test.xml",
                                           "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
                                           "xaf32/rxaf_ExactOnline.xaf", "xaf40/pyxaf_example_2024.xaf",
                                           "saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml",
                                           "clair/synthetic_CLAIR1.00.00.adf"),
                         [](const auto& info) {
                           std::string n = fs::path(info.param).stem().string();
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A line: journal, transaction key, line number, document, date.
struct IdLine {
  const char* jrnID;
  const char* trnr;  // nullptr: NULL
  const char* nr;
  const char* docRef;
  const char* date;
};

// Journals A and B have a row, C only lines. Within a journal the walk takes
// the keys in text order: the running numbers meet the source values that
// equal them before and after they are given.
const IdLine kIdLines[] = {
    {"A", nullptr, "1", "D1", "2023-01-05"},
    {"A", nullptr, "14\x01", "D1", "2023-01-05"},
    {"A", nullptr, "30\x01", "D1", "2023-01-05"},
    {"A", "", "2", "D2", "2023-01-06"},
    {"A", "", "3\x01", "D2", "2023-01-06"},
    {"A", "1", "7", "D3", "2023-01-07"},
    {"A", "1", "8 ", "D3", "2023-01-07"},
    {"A", "100", "1", "D4", "2023-01-08"},
    {"A", "100", "2", "D4", "2023-01-08"},
    {"A", "2 ", "1", "D5", "2023-01-09"},
    {"A", "2 ", "2", "D5", "2023-01-09"},
    {"A", "50", "3", "D6", "2023-01-10"},
    {"A", "50", "4", "D6", "2023-01-11"},
    {"A", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "5", "D7", "2023-01-12"},
    {"A", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "6", "D7", "2023-01-12"},
    {"A", "Q", "9\x01", "D8", "2023-01-13"},
    {"A", "Q", " x", "D8", "2023-01-13"},
    {"A", "T5 ", "1", "D9", "2023-01-14"},
    {"A", "T5 ", "2", "D9", "2023-01-14"},
    {"A", "T6", "10", "D10", "2023-01-15"},
    {"A", "t6", "11", "D10", "2023-01-15"},
    {"A", "\t5\n", "12", "D11", "2023-01-16"},
    {"A", "\t5\n", "12", "D11", "2023-01-16"},
    {"B", "100", "1", "D4", "2023-02-01"},
    {"B", "100", "2", "D4", "2023-02-01"},
    {"B", "Q\x01", "13", "D12", "2023-02-02"},
    {"B", "Q\x01", "14\x02", "D12", "2023-02-02"},
    {"B", "T5", "9", "D9", "2023-02-03"},
    {"B", "T5", "x", "D9", "2023-02-03"},
    {"B", "4", "4", "D13", "2023-02-04"},
    {"B", "4", "", "D13", "2023-02-04"},
    {"C", "3", "123456789012345678901", "D14", "2023-03-01"},
    {"C", "3", nullptr, "D14", "2023-03-01"},
    {"C", nullptr, "15", nullptr, "2023-03-02"},
    {"C", nullptr, "16", nullptr, "2023-03-02"},
};

// A working database of those lines, alternately 10.00 debit and credit;
// `adfType` "1.0" makes it a flat-file one (grouped by document
// where not every line has a number).
void makeDatabase(const fs::path& file, const std::string& adfType) {
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  db::Connection c(file, db::OpenMode::ReadWrite);
  c.exec("INSERT INTO Algemeen (ADFtype, fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, "
         "softwareVersion, companyIdent, companyName) VALUES ('" + adfType + "', '2023', '2023-01-01', "
         "'2023-12-31', 'EUR', '2024-01-15', 'Test', '1.0', '12345678', 'Test B.V.')");
  c.exec("INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B'), ('8000', 'Omzet', 'P')");
  c.exec("INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('A', 'Memoriaal', 'M'), ('B', 'Kas', 'C')");
  auto line = c.prepare("INSERT INTO Transactieregels (jrnID, Trnr, nr, docRef, trDt, effDate, periodNumber, "
                        "Trdesc, accID, amnt, amntTp, desc) VALUES (?, ?, ?, ?, ?, ?, ?, 'boeking', ?, 10, ?, ?)");
  int i = 0;
  for (const IdLine& l : kIdLines) {
    const auto text = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    line.bindAll(std::string(l.jrnID), text(l.trnr), text(l.nr), text(l.docRef), std::string(l.date),
                 std::string(l.date), std::string(l.date).substr(5, 2), i % 2 ? "8000" : "1000", i % 2 ? "C" : "D",
                 "regel " + std::to_string(i));
    line.run();
    ++i;
  }
}

// Every id the schema keys occurs once, and a source value that is unique,
// fits and has no control character stays as it was.
void expectUniqueIds(const fs::path& out) {
  const std::string xml = ReadFile(out);
  for (const char* tag : {"transactionID", "recordID"}) {
    const auto ids = elementTexts(xml, tag);
    const std::set<std::string> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size()) << tag;
  }
  for (const char* kept : {"<transactionID>1</transactionID>", "<transactionID>2 </transactionID>",
                           "<recordID>7</recordID>", "<recordID>8 </recordID>"})
    EXPECT_NE(xml.find(kept), std::string::npos) << kept;
}

TEST(Xaf2WrittenIds, ByNumberSameBytesAsBeforeAndValid) {
  TempDir dir;
  makeDatabase(dir / "data.sqlite", "3.2");
  expectWrittenAsBefore(dir / "data.sqlite", dir / "out.xaf", "ids_by_number");
  expectUniqueIds(dir / "out.xaf");
  const fs::path schema = TestData("xaf20/clair2-auditfile.xsd");
  SORVEX_NEED_TEST_DATA(schema);
  EXPECT_EQ(XmlSchemaErrors(dir / "out.xaf", schema), "");
}

TEST(Xaf2WrittenIds, ByDocumentSameBytesAsBeforeAndValid) {
  TempDir dir;
  makeDatabase(dir / "data.sqlite", "1.0");
  expectWrittenAsBefore(dir / "data.sqlite", dir / "out.xaf", "ids_by_document");
  const std::string xml = ReadFile(dir / "out.xaf");
  for (const char* tag : {"transactionID", "recordID"}) {
    const auto ids = elementTexts(xml, tag);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << tag;
  }
  const fs::path schema = TestData("xaf20/clair2-auditfile.xsd");
  SORVEX_NEED_TEST_DATA(schema);
  EXPECT_EQ(XmlSchemaErrors(dir / "out.xaf", schema), "");
}

// A source value as a reader of the written file gets it back: the
// characters XML does not allow gone, a carriage return a line feed, the
// blanks around it dropped.
std::string readBack(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < v.size() && v[i + 1] == '\n') ++i;
    } else if (c >= 0x20 || c == '\t' || c == '\n') {
      out += v[i];
    }
  }
  const auto b = out.find_first_not_of(" \t\n"), e = out.find_last_not_of(" \t\n");
  return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// Generated databases, by number and by document, whose numbers repeat
// across journals and look like running numbers: in every written file the
// transaction and record ids are unique as read back, and each source value
// that is the only one of its kind (one group, at most 20 characters, no
// control character, no other value read back the same) is written as it is.
TEST(Xaf2WrittenIds, GeneratedNumbersStayUniqueAndKeepTheValuesThatAreAlone) {
  const std::vector<std::optional<std::string>> pool = {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "01", "007", "0", "-3", " 4", "4 ", "\t6",
      "T1", "t1", "", std::nullopt, "123456789012345678901", "12345678901234567890", "5\x01", "\x01", "13\x01",
      "X\r\nY", "X\nY", "99999999999999999999999"};
  const fs::path schema = TestData("xaf20/clair2-auditfile.xsd");
  for (int seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rnd(seed);
    const auto pick = [&] { return pool[rnd() % pool.size()]; };
    TempDir dir;
    const fs::path file = dir / "data.sqlite";
    const bool byDocument = seed % 3 == 2;
    ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    struct Row {
      std::string jrnID;
      std::optional<std::string> key, nr;
      int day;
    };
    std::vector<Row> rows;
    {
      db::Connection c(file, db::OpenMode::ReadWrite);
      c.exec(std::string("INSERT INTO Algemeen (ADFtype, fiscalYear, startDate, endDate, curCode, companyIdent, "
                         "companyName) VALUES ('") +
             (byDocument ? "1.0" : "3.2") + "', '2023', '2023-01-01', '2023-12-31', 'EUR', '1', 'Test B.V.')");
      c.exec("INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B')");
      c.exec("INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('A', 'Memoriaal', 'M'), ('B', 'Kas', 'C')");
      // A key keeps one date per journal, so that no number is split.
      std::map<std::pair<std::string, std::string>, int> days;
      const int n = 20 + static_cast<int>(rnd() % 200);
      for (int i = 0; i < n; ++i) {
        Row r{rnd() % 2 ? "A" : "B", pick(), pick(), 1 + static_cast<int>(rnd() % 28)};
        if (r.key) r.day = days.emplace(std::make_pair(r.jrnID, *r.key), r.day).first->second;
        rows.push_back(r);
      }
      if (seed % 2) std::shuffle(rows.begin(), rows.end(), rnd);
      auto line = c.prepare(
          "INSERT INTO Transactieregels (jrnID, Trnr, docRef, nr, trDt, periodNumber, accID, amnt, amntTp) "
          "VALUES (?, ?, ?, ?, ?, '01', '1000', 1, ?)");
      int i = 0;
      for (const Row& r : rows) {
        const std::string date = "2023-01-" + std::string(r.day < 10 ? "0" : "") + std::to_string(r.day);
        // By document, every line has a document and some no number.
        line.bindAll(r.jrnID, byDocument && i % 4 == 0 ? std::nullopt : r.key, r.key ? *r.key : std::string("-"),
                     r.nr, date, i % 2 ? "C" : "D");
        line.run();
        ++i;
      }
    }
    ErrorModule::ResetERROR();
    job::BeginJob();
    ASSERT_TRUE(xaf2::WriteXAF2(file, dir / "out.xaf")) << ErrorModule::ReportText();
    if (fs::exists(schema)) EXPECT_EQ(XmlSchemaErrors(dir / "out.xaf", schema), "");

    // The values alone, by this test's own count.
    const auto alone = [&](const std::vector<std::pair<std::string, std::string>>& groups) {
      std::map<std::string, std::set<std::string>> groupsOf;  // trimmed value: its groups
      std::map<std::string, int> readsBack;
      std::set<std::string> values;
      for (const auto& [group, v] : groups) {
        const auto b = v.find_first_not_of(" \t\r\n"), e = v.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) continue;
        groupsOf[v.substr(b, e - b + 1)].insert(group + '\x1f' + v);
        if (values.insert(v).second) ++readsBack[readBack(v)];
      }
      std::set<std::string> kept;
      for (const auto& v : values) {
        const auto b = v.find_first_not_of(" \t\r\n"), e = v.find_last_not_of(" \t\r\n");
        const bool control = std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (!control && v.size() <= 20 && groupsOf[v.substr(b, e - b + 1)].size() == 1 && readsBack[readBack(v)] == 1)
          kept.insert(v);
      }
      return kept;
    };
    std::vector<std::pair<std::string, std::string>> keyGroups, nrGroups;
    int i = 0;
    for (const Row& r : rows) {
      const std::optional<std::string> key = byDocument ? std::optional<std::string>(r.key ? *r.key : "-") : r.key;
      if (key) keyGroups.emplace_back(r.jrnID, *key);
      // Each line is a group of its own: a record id asked for twice repeats.
      if (r.nr) nrGroups.emplace_back(std::to_string(i), *r.nr);
      ++i;
    }
    for (const auto& [tag, groups] : {std::pair{"transactionID", keyGroups}, std::pair{"recordID", nrGroups}}) {
      const auto ids = XmlElementTexts(dir / "out.xaf", tag);
      std::map<std::string, int> seen;
      for (const auto& id : ids) EXPECT_EQ(++seen[readBack(id)], 1) << tag << " twice: " << id;
      const std::set<std::string> written(ids.begin(), ids.end());
      for (const auto& v : alone(groups)) EXPECT_EQ(written.count(v), 1u) << tag << " not kept: [" << v << "]";
    }
  }
}

}  // namespace
}  // namespace sorvex::test
