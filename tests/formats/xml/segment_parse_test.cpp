// Transactions parsed on worker threads: where a file may be cut, how line
// breaks are counted, and that a read in segments stores and reports exactly
// what one parser over the whole file does, also where a cut falls in a
// comment, a CDATA section, a broken or cut-off stretch.
#include "formats/xml/segment_parse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "database/table_sets.h"
#include "formats/builtin_formats.h"
#include "formats/xml/import_fixture.h"
#include "formats/xml/xml_import_loop.h"

namespace sorvex::test {
namespace {

using xmlimport::FindSegmentCuts;
using xmlimport::LineBreakCount;
using xmlimport::XmlImportOutcome;

// A quota text holds the allowed CPU time and its period, and the count is time over period,
// rounded up: 150000 over 100000 gives 2, 50000 over 100000 gives 1. "max", an empty or unreadable
// text and a zero in either place mean no limit is known, which is not the same as zero CPUs.
TEST(SegmentWorkers, ACgroupQuotaAllowsItsCpusRoundedUp) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"max 100000", std::nullopt}, {"200000 100000", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
      {"800000 100000", 8},         {"", std::nullopt},   {"abc 100000", std::nullopt}, {"0 100000", std::nullopt},
      {"100000 0", std::nullopt},
  };
  for (const auto& [text, cpus] : cases) EXPECT_EQ(xmlimport::CpuQuota(text), cpus) << text;
}

// The workers follow the CPUs this process may use, not the machine's; a
// setting beyond reason is bounded.
TEST(SegmentWorkers, FollowTheCpusTheProcessMayUse) {
  const char* before = std::getenv("SORVEX_XML_SEGMENT_WORKERS");
  // Copied into a string because the pointer from getenv may no longer hold once setenv or
  // unsetenv has run.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  cpu_set_t all;
  // Pid 0 stands for the calling thread. This mask is put back at the end; otherwise later tests
  // on this thread would keep running on the few CPUs chosen below.
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  // Takes the first n CPUs out of those the thread already has, not CPUs 0 to n-1: where just 4 to
  // 7 are allowed, a mask of 0 to 2 would be refused. With fewer than n present it takes them all.
  const auto limitTo = [&](std::size_t n) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < n && i < cpus.size(); ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
  };
  // A set variable decides the worker count by itself, so it has to be gone while the count is
  // derived from the CPUs.
  unsetenv("SORVEX_XML_SEGMENT_WORKERS");
  limitTo(3);
  // An upper bound and not an equality, since the machine may have fewer than three CPUs and a
  // quota can lower the number further.
  EXPECT_LE(xmlimport::UsableCpus(), 3);
  EXPECT_EQ(xmlimport::SegmentWorkerCount(), 0) << "three CPUs read with one parser";
  limitTo(1);
  EXPECT_EQ(xmlimport::UsableCpus(), 1);
  if (cpus.size() >= 5) {
    limitTo(5);
    // Five allowed CPUs can still count as fewer under a quota, so the expected three workers are
    // checked just when all five are usable.
    if (xmlimport::UsableCpus() == 5) EXPECT_EQ(xmlimport::SegmentWorkerCount(), 3);
  }
  // The thread may still be limited to one CPU here, so these two checks also show that the
  // setting is followed without regard to the CPUs, up to the fixed maximum.
  setenv("SORVEX_XML_SEGMENT_WORKERS", "100000", 1);
  EXPECT_EQ(xmlimport::SegmentWorkerCount(), xmlimport::kMostSegmentWorkers);
  setenv("SORVEX_XML_SEGMENT_WORKERS", "2", 1);
  EXPECT_EQ(xmlimport::SegmentWorkerCount(), 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  if (saved)
    setenv("SORVEX_XML_SEGMENT_WORKERS", saved->c_str(), 1);
  else
    unsetenv("SORVEX_XML_SEGMENT_WORKERS");
}

// A cut is the offset of the line's first byte, before its indent. In the fourth case the line
// break at 3 puts the first cut at 4; the 14 bytes of "<transaction/>" and its line break bring
// the next to 19. The search looks at text alone, so a hit can also lie inside a comment or CDATA
// section.
TEST(SegmentCuts, OnlyAtLinesThatStartWithTheElement) {
  struct Case {
    std::string data;
    std::vector<std::size_t> cuts;
  };
  const Case cases[] = {
      {"<a>\n  <transaction>", {4}},
      {"<a>\n\t<x:transaction nr=\"1\">", {4}},
      {"<a>\r\n<transaction>", {5}},
      {"<a>\n<transaction/>\n<transaction\n>", {4, 19}},
      {"<a>\n<transactions>", {}},     // another element
      {"<a>\n</transaction>", {}},     // an end tag
      {"<a>\n<transactionX>", {}},     // a longer name
      {"<a>\n  x <transaction>", {}},  // text before it on its line
      {"<a>\r<transaction>", {}},      // a lone carriage return
      {"<transaction>", {}},           // the block's first line
      {"<a>\n<:transaction>", {}},     // an empty prefix
      {"<a>\n<transaction", {}},       // the name's end not in the block
      {"<a><desc>\ntransaction</desc>\n<transaction>", {29}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindSegmentCuts(c.data, "transaction"), c.cuts) << c.data;
}

// LF, CR and CRLF each count as one break, so "\r\r\n\n" holds three: CR, CRLF, LF. A CR at the
// end of a block is counted once, and an LF that opens the next block belongs to it; the counter
// therefore has to remember the last byte between calls of add().
TEST(SegmentCuts, LineBreaksCountAsTheParserCountsThem) {
  struct Case {
    std::vector<std::string> parts;
    std::int64_t breaks;
  };
  const Case cases[] = {
      {{"a\nb\n"}, 2},
      {{"a\r\nb\r\n"}, 2},
      {{"a\rb\r"}, 2},
      {{"\r\r\n\n"}, 3},
      {{"a\r", "\nb"}, 1},  // one break over two blocks
      {{"a\r", "b\n"}, 2},
      {{"", "x"}, 0},
  };
  for (const Case& c : cases) {
    LineBreakCount count;
    for (const auto& part : c.parts) count.add(part);
    EXPECT_EQ(count.total(), c.breaks) << ::testing::PrintToString(c.parts);
  }
  // Longer data is counted in words: breaks at every place in a word, and
  // the bytes next to LF (VT, TAB, 0x8A, 0x00) that must not count.
  const std::string near = "\x0B\x09\x8A\x00\xFF";
  // Sizes from 0 to 39 cover empty data, data shorter than a word and tails left after whole
  // words. An LF stands on the last place of each group of `every` bytes: size 20 with every 9 has
  // them at 8 and 17, so two; with every 1 all bytes are LF.
  for (std::size_t size = 0; size < 40; ++size)
    for (std::size_t every = 1; every < 10; ++every) {
      std::string data;
      std::int64_t expected = 0;
      for (std::size_t i = 0; i < size; ++i) {
        const bool lf = i % every == every - 1;
        data += lf ? '\n' : near[i % near.size()];
        expected += lf;
      }
      LineBreakCount count;
      count.add(data);
      EXPECT_EQ(count.total(), expected) << "size " << size << ", a LF every " << every;
    }
}

// Sets the import's segment settings for the life of the object.
class SegmentSettings {
 public:
  // The old values are saved one by one before each is replaced, so the destructor can undo both
  // settings even when a test leaves early through a failed ASSERT.
  SegmentSettings(const char* workers, const char* bytes) {
    keep("SORVEX_XML_SEGMENT_WORKERS", workers);
    keep("SORVEX_XML_SEGMENT_BYTES", bytes);
  }
  // A variable that was not set before is removed again. Setting it to an empty text instead would
  // leave it present for getenv.
  ~SegmentSettings() {
    for (const auto& [name, value] : kept_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // A copy would restore the same variables a second time, possibly after another object had set
  // them anew.
  SegmentSettings(const SegmentSettings&) = delete;
  SegmentSettings& operator=(const SegmentSettings&) = delete;

 private:
  void keep(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value must be stored as a string before the setenv below, which may invalidate what
    // `old` points to.
    kept_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value, 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// What an import left: outcome, every financial row, the report.
struct Outcome {
  XmlImportOutcome outcome;
  std::vector<std::string> rows;
  std::vector<std::string> report;
  // Compares the vectors element by element, so a row or report entry in another order counts as a
  // difference, as does one that is missing or doubled.
  bool operator==(const Outcome&) const = default;
};

// Found by GoogleTest through the argument's type; a failed comparison then lists rows and report
// lines instead of raw bytes.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "outcome " << static_cast<int>(o.outcome) << "\n";
  for (const auto& r : o.rows) *os << r << "\n";
  for (const auto& r : o.report) *os << "report: " << r << "\n";
}

class SegmentImportTest : public XmlImportTest {
 protected:
  // Reads `xml` in blocks of `blockSize` bytes, with the given workers and
  // segments of any size; `segments` receives how many came from a worker.
  Outcome read(const std::string& xml, const char* workers, std::size_t blockSize, std::int64_t* segments = nullptr) {
    // One byte as the segment size makes size no reason to keep a small test file whole. The
    // settings stay in force until read() returns.
    SegmentSettings settings(workers, "1");
    newDatabase();
    job::BeginJob();  // a failed read before asked the job to stop
    ErrorModule::ResetERROR();
    // Taken right after the reset and before the import, so it counts just the rows the report
    // starts with.
    headerRows_ = ErrorModule::Rows().size();
    EXPECT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    Outcome o;
    {
      // The inner block closes the import's connection before dump() reads what was stored.
      db::Connection conn(database());
      xmlimport::XmlImportRequest req;
      req.fAuditfileIN = {write("segments.xaf", xml)};
      req.sADFtype = "30";
      req.reader = formats::XmlReaderFor(req.sADFtype);
      req.chunkSize = blockSize;
      req.connection = &conn;
      const auto result = xmlimport::ReadXAF3bf(req);
      o.outcome = result.outcome;
      if (segments) *segments = result.segmentsParsedApart;
    }
    o.rows = dump();
    o.report = reportRows();
    return o;
  }
};

// Makes five lines, the first holding nothing but the indented start tag, which is what allows a
// cut there. The day is one digit from 1 to 9: number 20 gives 20 % 9 = 2 and so 2023-03-03. Both
// lines carry the same amount, one debit and one credit.
std::string Transaction(int nr, const std::string& desc, const std::string& amount, const std::string& eol) {
  const std::string n = std::to_string(nr);
  return "    <transaction>" + eol + "      <nr>" + n + "</nr><desc>" + desc + "</desc><trDt>2023-03-0" +
         std::to_string(1 + nr % 9) + "</trDt>" + eol + "      <trLine><nr>1</nr><accID>1000</accID><amnt>" + amount +
         "</amnt><amntTp>D</amntTp></trLine>" + eol + "      <trLine><nr>2</nr><accID>8000</accID><amnt>" + amount +
         "</amnt><amntTp>C</amntTp></trLine>" + eol + "    </transaction>" + eol;
}

// Forty transactions with `hazard` in place of the twentieth.
std::string FileWith(const std::string& hazard, const std::string& eol = "\n") {
  std::string body = "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc></ledgerAccount>"
                     "<ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc></ledgerAccount></generalLedger>" +
                     eol + "<transactions><linesCount>80</linesCount><totalDebit>0</totalDebit>"
                           "<totalCredit>0</totalCredit><journal><jrnID>M</jrnID><desc>Memoriaal</desc>" +
                     eol;
  // Numbers 7, 14, 21, 28 and 35 get "12,50"; 11, 22 and 33 get "abc". These fall on both sides of
  // the hazard, so the comparison of reports also covers line numbers after it.
  for (int i = 1; i <= 40; ++i) {
    // Amounts the reader refuses or repairs, so the report names lines.
    const std::string amount = i % 7 == 0 ? "12,50" : i % 11 == 0 ? "abc" : std::to_string(i) + ".25";
    body += i == 20 ? hazard : Transaction(i, "Boeking " + std::to_string(i), amount, eol);
  }
  body += "</journal></transactions>";
  return Xaf32(body);
}

TEST_F(SegmentImportTest, AReadInSegmentsLeavesWhatOneParserLeaves) {
  const std::string t = Transaction(20, "Twintig", "20.00", "\n");
  struct Case {
    const char* name;
    std::string xml;
    bool segmentsUsed;
  };
  // The comment and CDATA cases hold start tags on lines of their own, where a cut is found
  // although no element begins there. The unclosed tag swaps the 7 bytes of "</desc>" for "</nr>".
  // The second cut-off case ends after "<tra", the first 4 bytes of the start tag.
  const Case cases[] = {
      {"plain", FileWith(t), true},
      {"Windows line ends", FileWith(Transaction(20, "Twintig", "20.00", "\r\n"), "\r\n"), true},
      {"a comment over whole transactions",
       FileWith("<!--\n" + Transaction(90, "Weg", "1.00", "\n") + "-->\n" + t), true},
      {"a CDATA section holding transaction lines",
       FileWith("    <transaction><nr>20</nr><desc><![CDATA[\n" + Transaction(91, "Tekst", "1.00", "\n") +
                Transaction(92, "Tekst", "2.00", "\n") +
                "]]></desc>\n      <trLine><nr>1</nr><accID>1000</accID><amnt>5</amnt></trLine>\n"
                "    </transaction>\n"),
       true},
      {"masked bytes in a description",
       FileWith(Transaction(20, std::string("Caf\xC3\xA9 \x01 en \xFF"), "20.00", "\n")), true},
      {"an entity and character references",
       FileWith(Transaction(20, "A &amp; B &#233; &lt;x&gt;", "20.00", "\n")), true},
      {"a tag that does not close", FileWith(t.substr(0, t.find("</desc>")) + "</nr>" + t.substr(t.find("</desc>") + 7)),
       true},
      {"an undeclared entity", FileWith(Transaction(20, "&onbekend;", "20.00", "\n")), true},
      {"cut off", FileWith(t).substr(0, FileWith(t).find("<nr>30</nr>")), true},
      {"cut off in a start tag", FileWith(t).substr(0, FileWith(t).find("<transaction>\n      <nr>30</nr>") + 4), true},
      {"transactions after the root element",
       FileWith(t) + Transaction(41, "Na", "1.00", "\n") + Transaction(42, "Na", "1.00", "\n") +
           Transaction(43, "Na", "1.00", "\n"),
       true},
  };
  for (const Case& c : cases) {
    // The largest block takes the whole file at once. Blocks of 977 and 64 bytes split lines, tags
    // and characters at arbitrary places, so state has to be carried from block to block.
    for (const std::size_t block : {std::size_t{5'000'000}, std::size_t{977}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      // No workers: this read is the reference the other is held against.
      const Outcome one = read(c.xml, "0", block);
      std::int64_t segments = 0;
      const Outcome apart = read(c.xml, "2", block, &segments);
      EXPECT_EQ(apart, one);
      // Guards against an empty comparison, in which the second read also used one parser. With
      // 64-byte blocks just the equal result is asked for, not that a worker took part.
      if (block > 64 && c.segmentsUsed) EXPECT_GT(segments, 0);
    }
  }
}

TEST_F(SegmentImportTest, ADocumentTypeKeepsTheFileWithOneParser) {
  // Its entities and attribute defaults exist only for the parser that read
  // the declaration.
  std::string xml = FileWith(Transaction(20, "&bedrijf;", "20.00", "\n"));
  xml.insert(xml.find("<auditfile"), "<!DOCTYPE auditfile [<!ENTITY bedrijf \"Test BV\">]>\n");
  const Outcome one = read(xml, "0", 5'000'000);
  // Starts at -1 so that the zero expected below must have come from the import.
  std::int64_t segments = -1;
  const Outcome apart = read(xml, "2", 5'000'000, &segments);
  EXPECT_EQ(apart, one);
  EXPECT_EQ(segments, 0);
  EXPECT_EQ(one.outcome, XmlImportOutcome::Finished);
  bool expanded = false;
  // Equality of the two reads would also hold if both lost the entity, so the expanded text is
  // looked for as a whole field of a stored transaction.
  for (const auto& r : one.rows) expanded = expanded || (r.rfind("Transacties: ", 0) == 0 && r.find("|Test BV|") != std::string::npos);
  EXPECT_TRUE(expanded);
}

TEST_F(SegmentImportTest, ReportedLinesAreThoseOfTheFile) {
  // Counted in the file: six lines before the first transaction, five lines
  // each; transaction 21's amount "12,50" stands on line 109, transaction
  // 33's "abc" on line 169.
  const std::string xml = FileWith(Transaction(20, "Twintig", "20.00", "\n"));
  // Transaction 20 must keep its five lines here. Then 6 + 20 * 5 = 106 lines precede transaction
  // 21, whose first amount is on its third line, 109; for 33 it is 6 + 32 * 5 = 166, hence 169.
  std::int64_t segments = 0;
  const Outcome apart = read(xml, "2", 5'000'000, &segments);
  EXPECT_GT(segments, 0);
  for (const char* line : {"regel 109", "regel 169"}) {
    bool named = false;
    for (const auto& r : apart.report) named = named || r.find(line) != std::string::npos;
    EXPECT_TRUE(named) << line << "\n" << ::testing::PrintToString(apart.report);
  }
}

TEST_F(SegmentImportTest, AStoreFailureOrACancelAmidSegmentsStopsAndRollsBack) {
  std::string many;
  // These take the place of the twentieth, so 19 transactions come before them and 20 after:
  // enough that a stop in the middle leaves stored rows behind it and unread ones ahead.
  for (int i = 1; i <= 3000; ++i) many += Transaction(i, "Boeking", "1.00", "\n");
  const std::string xml = FileWith(many);
  enum class Stop { StoreFails, UserCancels };
  for (const Stop how : {Stop::StoreFails, Stop::UserCancels}) {
    SCOPED_TRACE(how == Stop::StoreFails ? "store fails" : "user cancels");
    SegmentSettings settings("2", "1");
    newDatabase();
    job::BeginJob();
    ErrorModule::ResetERROR();
    headerRows_ = ErrorModule::Rows().size();
    ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection conn(database());
    std::stop_source source;
    // The hook is a plain C function pointer, so its lambda can capture nothing; the counter and
    // the stop source reach it through the void pointer.
    struct Hook {
      std::stop_source* source;
      int rows = 0;
    } hook{&source};
    if (how == Stop::StoreFails)
      conn.exec("CREATE TRIGGER kapot BEFORE INSERT ON Transacties WHEN NEW.nr = '1500' "
                "BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
    else
      sqlite3_update_hook(
          conn.handle(),
          [](void* p, int, const char*, const char*, sqlite3_int64) {
            auto* h = static_cast<Hook*>(p);
            // Counts changed rows of whatever table on this connection. The stop is asked for
            // once, at row 2000, while the import is storing.
            if (++h->rows == 2000) h->source->request_stop();
          },
          &hook);
    xmlimport::XmlImportRequest req;
    req.fAuditfileIN = {write("groot.xaf", xml)};
    req.sADFtype = "30";
    req.reader = formats::XmlReaderFor(req.sADFtype);
    req.chunkSize = 8192;
    req.stop = source.get_token();
    req.connection = &conn;
    const auto r = xmlimport::ReadXAF3bf(req);
    // The hook's data goes out of scope before the connection does, so the connection must not
    // keep a pointer to it.
    sqlite3_update_hook(conn.handle(), nullptr, nullptr);
    // Shows that worker segments were in use, so the stop was not just that of a single parser.
    EXPECT_GT(r.segmentsParsedApart, 0);
    EXPECT_EQ(r.outcome, how == Stop::StoreFails ? XmlImportOutcome::Failed : XmlImportOutcome::Cancelled);
    // The trigger fires after 19 + 1499 = 1518 transactions, and the cancel after 2000 rows; none
    // of them may remain.
    EXPECT_EQ(count("Transactieregels"), 0);
    EXPECT_EQ(count("Transacties"), 0);
    EXPECT_THAT(reportRows(), ::testing::Contains(::testing::HasSubstr(
                                  how == Stop::StoreFails ? "schijf vol" : "afgebroken door de gebruiker")));
  }
}

}  // namespace
}  // namespace sorvex::test
