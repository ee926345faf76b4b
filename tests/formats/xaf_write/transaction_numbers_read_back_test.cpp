// Generated sources through every writer whose file the program reads
// again, each file read back: every transaction of the source is one
// transaction of the file, whole and balanced, with its number, date and
// period, or the report names what changed. A number booked again in another
// month is two transactions in XAF 2.0 (the later under a number of the
// writer's own) and lines without a number are one transaction per journal,
// date and period. The numbers drawn include the
// writers' own forms ("*000001*", "*T000001*"), numbers too long for a
// format, numbers that one cut to the flat file's width makes equal, and
// lines without a number; amounts have three decimals. Sources are stored
// directly or read from a flat file; every XML file written is valid
// against its version's official schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/error_report.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "export/gdpdu_export.h"
#include "formats/audit_file_import.h"
#include "formats/clair/clair_reader.h"
#include "formats/clair/clair_writer.h"
#include "formats/fec/fec_flat_writer.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/xml_writer_fixture.h"
#include "support/joined_rows.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

struct NumberWriter {
  const char* name;
  const char* code;  // sADFtype while writing
  std::function<bool(const fs::path&, const fs::path&)> write;
  const char* readCode;  // "" for the flat file
  const char* schema;    // "" for the flat file
};

const std::vector<NumberWriter>& NumberWriters() {
  static const std::vector<NumberWriter> all{
      {"XAF 2.0", "20", [](const fs::path& d, const fs::path& o) { return xaf2::WriteXAF2(d, o); }, "20",
       "xaf20/clair2-auditfile.xsd"},
      {"XAF 3.1", "31", [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "31"); }, "30",
       "xaf31/AuditfileFinancieelVersie3.1.xsd"},
      {"XAF 3.2", "32", [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "32"); }, "30",
       "xaf32/XmlAuditfileFinancieel3.2.xsd"},
      {"XAF 4.0", "40", [](const fs::path& d, const fs::path& o) { return xaf4::WriteXAF4(d, o, "40"); }, "40",
       "xaf40/XmlAuditfileFinancieel4.0.xsd"},
      {"ADF", "10", [](const fs::path& d, const fs::path& o) { return clair::WriteFlatFile(d, o); }, "", ""},
  };
  return all;
}

// A line of the source; `trnr` nullopt for NULL. `desc` is unique: it ties
// a line read back to its source line.
struct Line {
  std::string jrnID;
  std::optional<std::string> trnr;
  std::string desc, date, period, accID;
  std::int64_t mills = 0;  // the amount in thousandths, positive
  bool debit = true;
  std::string docRef;  // empty: the line's own (its desc)
};

std::string Mills(std::int64_t m) {
  std::string frac = std::to_string(m % 1000);
  return std::to_string(m / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

std::string Trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The numbers of each journal: the writers' own forms, the flat file's cut
// pair, one too long for every format, ordinary ones. Disjoint between the
// journals, so that no format has to renumber a number two journals share.
const std::map<std::string, std::vector<std::string>> kNumbers = {
    {"M",
     {"*000001*", "*000002*", "*000003*", "*T000001*", "ABCDEFGHI X", "ABCDEFGHI",
      "LANG-M-" + std::string(33, 'x'), "M-1", "M-2", "M-3"}},
    {"N", {"*000004*", "*T000002*", "*T000003*", "LANG-N-" + std::string(33, 'y'), "N-1", "N-2"}},
};

// The lines as a flat file in the fixed columns a bookkeeping package
// writes: dates day first, amounts with a decimal comma and three decimals,
// a number field of blanks for a line without a number.
std::string FlatFile(const std::vector<Line>& lines) {
  const auto put = [](std::string& r, std::size_t column, const std::string& value) {
    r.replace(column - 1, value.size(), value);
  };
  const auto dayFirst = [](const std::string& d) { return d.substr(8, 2) + "-" + d.substr(5, 2) + "-" + d.substr(0, 4); };
  const auto amount = [](std::int64_t m) {
    std::string t = Mills(m);
    t[t.find('.')] = ',';
    return t;
  };
  // The header's totals to the cent, of the amounts added as a reader adds
  // them (three decimals do not add up to whole cents).
  double debit = 0, credit = 0;
  const auto cents = [](double v) {
    const long long c = std::llround(v * 100);
    const std::string frac = std::to_string(c % 100);
    return std::to_string(c / 100) + "," + std::string(2 - frac.size(), '0') + frac;
  };
  std::string body;
  int nr = 0;
  for (const auto& l : lines) {
    std::string r(496, ' ');
    put(r, 1, l.jrnID);
    put(r, 21, l.jrnID == "M" ? "Memoriaal" : "Bank");
    put(r, 51, l.period);
    put(r, 56, l.trnr.value_or(""));
    put(r, 66, std::to_string(++nr));
    put(r, 91, dayFirst(l.date));
    put(r, 101, l.accID);
    put(r, 116, l.accID == "8000" ? "W" : "B");
    put(r, 136, "Rekening " + l.accID);
    put(r, 166, dayFirst(l.date));
    put(r, 176, l.docRef);
    put(r, 256, l.desc);
    put(r, 286, l.debit ? amount(l.mills) : "0,00");
    put(r, 302, l.debit ? "0,00" : amount(l.mills));
    (l.debit ? debit : credit) += static_cast<double>(l.mills) / 1000.0;
    body += r + "\r\n";
  }
  std::string head(274, ' ');
  put(head, 1, "CLAIR1.00.00");
  put(head, 13, "Boekhoudpakket");
  put(head, 63, "ADM01");
  put(head, 83, "2023");
  put(head, 113, "Test");
  put(head, 223, std::to_string(lines.size()));
  put(head, 233, "01-01-2024");
  put(head, 243, cents(debit));
  put(head, 259, cents(credit));
  return head + "\r\n" + body;
}

class Source {
 public:
  // `repeats`: that many numbers of each journal come back in a second
  // transaction, most often in another month.
  explicit Source(std::uint64_t seed, const std::map<std::string, std::vector<std::string>>& numbers = kNumbers,
                  std::size_t repeats = 0)
      : rng_(seed), numbers_(numbers), repeats_(repeats) {}

  std::vector<Line> Make() {
    std::vector<Line> lines;
    for (const auto& [jrnID, pool] : numbers_) {
      std::vector<std::optional<std::string>> numbers(pool.begin(), pool.end());
      std::shuffle(numbers.begin(), numbers.end(), rng_);
      numbers.resize(numbers.size() - pick(3));
      for (std::size_t i = 0; i < repeats_ && i < numbers.size(); ++i) numbers.push_back(numbers[i]);
      // Lines without a number: balanced sets, NULL, empty and blanks only.
      numbers.push_back(std::nullopt);
      if (pick(2)) numbers.push_back(std::string());
      if (pick(2)) numbers.push_back(std::string(" \t "));
      for (const auto& number : numbers) transaction(lines, jrnID, number);
    }
    return lines;
  }

 private:
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

  void transaction(std::vector<Line>& lines, const std::string& jrnID, const std::optional<std::string>& trnr) {
    const int month = 1 + static_cast<int>(pick(12));
    const std::string date = "2023-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                             std::to_string(10 + pick(18));
    const std::size_t debits = 1 + pick(3);
    std::int64_t sum = 0;
    const char* accounts[] = {"1000", "1300", "1600", "8000"};
    // One document per set of lines, as flat files bring them.
    const std::string docRef = "D" + std::to_string(++documents_);
    for (std::size_t i = 0; i <= debits; ++i) {
      Line l{jrnID, trnr, "L" + std::to_string(++count_), date, std::to_string(month), accounts[pick(4)]};
      l.docRef = docRef;
      if (i < debits) {
        // Whole cents or a third decimal, as flat files bring them.
        l.mills = static_cast<std::int64_t>(1 + pick(99999)) * (pick(2) ? 10 : 1);
        sum += l.mills;
      } else {
        l.mills = sum;
        l.debit = false;
      }
      lines.push_back(std::move(l));
    }
  }

  std::mt19937_64 rng_;
  const std::map<std::string, std::vector<std::string>>& numbers_;
  std::size_t repeats_;
  int count_ = 0, documents_ = 0;
};

// desc|jrnID|Trnr|trDt|periodNumber|signed cents of every line read back.
struct BackLine {
  std::string jrnID, trnr, date, period;
  std::int64_t cents = 0;
};

class TransactionNumbersReadBack : public XmlWriterTest {
 protected:
  void SetUp() override {
    XmlWriterTest::SetUp();
    // The read-back takes the readers' default options, whatever an earlier
    // test left.
    DeclaratiesADF::bOPTIONmultiple = false;
    DeclaratiesADF::bMultipleOpgedeeld = true;
    DeclaratiesADF::bDeleteSpecial = false;
    DeclaratiesADF::bUniekeCompanyID = false;
    DeclaratiesADF::bCheckRelaties = true;
    DeclaratiesADF::bPeriode = true;
    fillHeader();
    exec("INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('M', 'Memoriaal', 'M'), ('N', 'Bank', 'B');"
         "INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B'), ('1300', 'Debiteuren', 'B'), "
         "('1600', 'Crediteuren', 'B'), ('8000', 'Omzet', 'P')");
  }

  void store(const std::vector<Line>& lines) {
    exec("DELETE FROM Transactieregels");
    auto st = conn_.prepare(
        "INSERT INTO Transactieregels (jrnID, Trnr, nr, desc, trDt, effDate, periodNumber, accID, amnt, amntTp, "
        "docRef) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10)");
    int nr = 0;
    for (const auto& l : lines) {
      st.reset();
      st.bind(1, l.jrnID);
      st.bind(2, l.trnr);
      st.bind(3, std::to_string(++nr));
      st.bind(4, l.desc);
      st.bind(5, l.date);
      st.bind(6, l.period);
      st.bind(7, l.accID);
      st.bind(8, Mills(l.mills));
      st.bind(9, l.debit ? "D" : "C");
      st.bind(10, l.docRef.empty() ? l.desc : l.docRef);
      st.step();
    }
  }

  // Writes with `w` and reads the file into a new working database; the
  // report of the write is kept in `report_`.
  fs::path writeAndReadBack(const NumberWriter& w, const std::string& name) {
    DeclaratiesADF::sADFtype = std::string(w.code);
    ErrorModule::ResetERROR();
    out_ = dir_ / (name + "." + w.code);
    EXPECT_TRUE(w.write(db_, out_)) << ErrorModule::ReportText();
    report_ = ErrorModule::ReportText();
    // What a recipient who validates the file sees.
    if (validate_ && *w.schema && fs::exists(TestData(w.schema)))
      EXPECT_EQ(XmlSchemaErrors(out_, TestData(w.schema)), "") << w.name << "\n" << report_;
    const fs::path back = dir_ / (name + "_back" + w.code + ".sqlite");
    ErrorModule::ResetERROR();
    if (*w.readCode) {
      formats::AuditFileImport req;
      req.database = back;
      req.files = {out_};
      req.formatCode = w.readCode;
      EXPECT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished)
          << ErrorModule::ReportText();
    } else {
      EXPECT_EQ(database::CreateTableSet(back, database::TableSetKind::Financial), database::CreateOutcome::Complete);
      EXPECT_TRUE(clair::ReadFlatFile(back, out_, false).ok) << ErrorModule::ReportText();
    }
    return back;
  }

  bool named(const std::string& what) const { return report_.find(what) != std::string::npos; }

  // Every transaction of `source` is one transaction of the file read back
  // (`got`), whole and balanced, with its number, date and period, or the
  // report names what changed. A journal's lines without a number are one
  // transaction; `byDocument`: the source's transactions are its documents.
  void expectWholeTransactions(const std::vector<Line>& source, const std::map<std::string, BackLine>& got,
                               const NumberWriter& w, bool byDocument);

  std::string report_;
  bool validate_ = true;  // each XML file against its schema
};


std::map<std::string, BackLine> ReadBackLines(const fs::path& back) {
  std::map<std::string, BackLine> out;
  for (const auto& row : JoinedRows(back, "SELECT desc, jrnID, ifnull(Trnr, ''), trDt, periodNumber, "
                                          "CAST(round(amnt * 100) AS INTEGER) * (CASE amntTp WHEN 'D' THEN 1 ELSE -1 END) "
                                          "FROM Transactieregels")) {
    std::vector<std::string> f;
    std::size_t at = 0;
    for (;;) {
      const auto bar = row.find('|', at);
      f.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    EXPECT_EQ(f.size(), 6u) << row;
    if (f.size() != 6) continue;
    EXPECT_TRUE(out.emplace(f[0], BackLine{f[1], f[2], f[3], f[4], std::stoll(f[5])}).second) << row;
  }
  return out;
}

void TransactionNumbersReadBack::expectWholeTransactions(const std::vector<Line>& source,
                                                        const std::map<std::string, BackLine>& got, const NumberWriter& w,
                                                        bool byDocument) {
  std::map<std::string, std::set<std::string>> sourceToFile, fileToSource;
  std::map<std::string, std::int64_t> balance;
  // Lines without a number by journal and, in the XML files, by date and
  // period: each such part is one transaction.
  std::map<std::pair<std::string, std::string>, int> blankLines;
  const bool flat = !*w.readCode;
  // XAF 2.0 writes a number booked on two dates or in two periods as two
  // transactions; XAF 3.x and 4.0 keep it one under its first head, named.
  const bool splits = std::string(w.code) == "20";
  const bool merged = named("transactienummer komt meer dan eens voor met een andere datum");
  for (const auto& l : source) {
    SCOPED_TRACE(l.desc);
    const auto it = got.find(l.desc);
    ASSERT_NE(it, got.end());
    const BackLine& b = it->second;
    const std::string number = byDocument ? l.docRef : l.trnr.value_or("");
    const bool blank = Trimmed(number).empty();
    const std::string part = l.date + "/" + l.period;
    const std::string from = l.jrnID + "|" + (blank ? "<zonder>" : number) +
                             ((blank && !flat) || (!blank && splits) ? "|" + part : "");
    const std::string to = b.jrnID + "|" + b.trnr;
    sourceToFile[from].insert(to);
    fileToSource[to].insert(from);
    balance[to] += b.cents;
    EXPECT_EQ(b.jrnID, l.jrnID);
    if (blank) {
      ++blankLines[{l.jrnID, flat ? std::string() : part}];
      EXPECT_EQ(b.date, l.date);
      continue;
    }
    // The number as stored, else named: renumbered (the number in the
    // report) or cut to the flat file's width.
    const bool cut = !*w.readCode && b.trnr == Trimmed(number.substr(0, 10)) &&
                     named("Trnr langer dan 10 tekens: ingekort tot de veldbreedte");
    if (b.trnr != number && !cut) EXPECT_TRUE(named(number)) << b.trnr << "\n" << report_;
    if (b.date != l.date) EXPECT_TRUE(merged && named(number)) << b.date << " " << l.date << "\n" << report_;
    // The XAF 2.0 reader stores a period with two digits.
    if (b.date == l.date) EXPECT_EQ(std::atoi(b.period.c_str()), std::atoi(l.period.c_str())) << b.period;
  }
  // One transaction of the file for each of the source, and back.
  for (const auto& [from, to] : sourceToFile) EXPECT_EQ(to.size(), 1u) << from << " split";
  for (const auto& [to, from] : fileToSource) EXPECT_EQ(from.size(), 1u) << to << " merges " << *from.begin();
  for (const auto& [to, cents] : balance) EXPECT_EQ(cents, 0) << to << " out of balance";
  // Lines without a number are named per journal with their count, in the
  // XML files per transaction made of them (journal, date and period).
  if (flat) {
    for (const auto& [where, n] : blankLines)
      EXPECT_TRUE(named(where.first + ": " + std::to_string(n) + (n == 1 ? " regel" : " regels"))) << report_;
  } else if (!blankLines.empty()) {
    EXPECT_TRUE(named("regels zonder transactienummer: per dagboek, datum en periode de opeenvolgende regels samen "
                      "als één transactie geschreven, onder een eigen nummer: " +
                      std::to_string(blankLines.size()) + " transacties"))
        << report_;
    const auto& [where, n] = *blankLines.begin();
    // The first with its date (a flat source's period is stored with two digits).
    EXPECT_TRUE(named(where.first + ": " + std::to_string(n) + (n == 1 ? " regel" : " regels") + " (" +
                      where.second.substr(0, 10) + ", periode "))
        << report_;
  }
  // Grouped by document, the numbers are not in the file: named.
  if (byDocument && std::any_of(source.begin(), source.end(), [](const Line& l) {
        return !Trimmed(l.trnr.value_or("")).empty();
      }))
    EXPECT_TRUE(named("transactienummer niet geschreven: een plat bestand waarvan niet elke regel een nummer heeft"))
        << report_;
}

TEST_F(TransactionNumbersReadBack, EveryTransactionComesBackWholeWithItsNumberOrNamed) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Line> source = Source(seed, kNumbers, 1).Make();
    store(source);
    // The schemas take time: the files of the first seed show it.
    validate_ = seed == 1;
    for (const auto& w : NumberWriters()) {
      SCOPED_TRACE(w.name);
      const fs::path back = writeAndReadBack(w, "s" + std::to_string(seed));
      const auto got = ReadBackLines(back);
      ASSERT_EQ(got.size(), source.size()) << report_;

      expectWholeTransactions(source, got, w, false);
    }
  }
}

// A flat file as the source, read by the program: amounts with three
// decimals, lines without a number (blanks in the field) and numbers in the
// writers' own forms. XAF 2.0 groups such a source by document, the others
// by number; every file read back holds the source's transactions.
TEST_F(TransactionNumbersReadBack, FlatSourceComesBackWholeThroughEveryWriter) {
  static const std::map<std::string, std::vector<std::string>> kFlatNumbers = {
      {"M", {"*000001*", "*000002*", "*T000001*", "ABCDEFGHIJ", "M-1", "M-2"}},
      {"N", {"*000003*", "*T000002*", "N-1"}},
  };
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Line> source = Source(seed, kFlatNumbers).Make();
    const fs::path flat = dir_ / ("source" + std::to_string(seed) + ".adf");
    WriteFile(flat, FlatFile(source));
    db_ = dir_ / ("flat" + std::to_string(seed) + ".sqlite");
    ASSERT_EQ(database::CreateTableSet(db_, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    ErrorModule::ResetERROR();
    ASSERT_TRUE(clair::ReadFlatFile(db_, flat, false).ok) << ErrorModule::ReportText();
    // The file reads as made: every line with its number, three decimals.
    std::vector<std::string> stored, made;
    for (const auto& l : source)
      made.push_back(l.desc + "|" + l.jrnID + "|" + Trimmed(l.trnr.value_or("")) + "|" + l.date + "|" +
                     std::to_string(l.debit ? l.mills : -l.mills));
    for (const auto& row : JoinedRows(db_, "SELECT desc, jrnID, ifnull(Trnr, ''), trDt, "
                                           "CAST(round(amnt * 1000) AS INTEGER) * (CASE amntTp WHEN 'D' THEN 1 ELSE -1 END) "
                                           "FROM Transactieregels ORDER BY rowid"))
      stored.push_back(row);
    ASSERT_EQ(stored, made);
    for (const auto& w : NumberWriters()) {
      SCOPED_TRACE(w.name);
      const bool byDocument = std::string(w.name) == "XAF 2.0";
      const auto got = ReadBackLines(writeAndReadBack(w, "flat" + std::to_string(seed)));
      ASSERT_EQ(got.size(), source.size()) << report_;
      expectWholeTransactions(source, got, w, byDocument);
    }
  }
}

// Numbers that differ in case only are one key to the XML writers: their
// lines come back as one transaction, and the report says which; the flat
// file keeps them apart.
TEST_F(TransactionNumbersReadBack, NumbersOfOtherCaseJoinedByName) {
  store({{"M", "A1", "L1", "2023-01-05", "1", "1000", 1000, true},
         {"M", "A1", "L2", "2023-01-05", "1", "8000", 1000, false},
         {"M", "a1", "L3", "2023-01-05", "1", "1300", 2000, true},
         {"M", "a1", "L4", "2023-01-05", "1", "8000", 2000, false},
         {"M", "b2", "L5", "2023-01-06", "1", "1300", 3000, true},
         {"M", "b2", "L6", "2023-01-06", "1", "8000", 3000, false}});
  for (const auto& w : NumberWriters()) {
    SCOPED_TRACE(w.name);
    const auto got = ReadBackLines(writeAndReadBack(w, "case"));
    std::vector<std::string> numbers;
    for (int i = 1; i <= 6; ++i) numbers.push_back(got.at("L" + std::to_string(i)).trnr);
    const bool flat = !*w.readCode;
    const std::vector<std::string> apart{"A1", "A1", "a1", "a1", "b2", "b2"},
        joined{"A1", "A1", "A1", "A1", "b2", "b2"};
    EXPECT_EQ(numbers, flat ? apart : joined);
    EXPECT_EQ(named("transactienummers die alleen in hoofd- en kleine letters verschillen: als één transactie "
                    "geschreven: 1 transacties"),
              !flat)
        << report_;
    if (!flat) EXPECT_TRUE(named("M/A1 (a1)")) << report_;
  }
}

// A file that holds a writer's own numbers where the writer would make
// them: the transaction numbered *000001* and the lines without a number
// stay two transactions with their own dates and periods; a number too long
// for the schema never takes the *T000001* a transaction holds.
TEST_F(TransactionNumbersReadBack, OwnFormsInTheFileStayTransactionsOfTheirOwn) {
  const std::string tooLong = "LANG-" + std::string(40, 'z');
  store({{"M", std::nullopt, "L1", "2023-01-05", "1", "1000", 1000, true},
         {"M", std::nullopt, "L2", "2023-01-05", "1", "8000", 1000, false},
         {"M", "*000001*", "L3", "2023-02-06", "2", "1000", 2000, true},
         {"M", "*000001*", "L4", "2023-02-06", "2", "8000", 2000, false},
         {"M", "*T000001*", "L5", "2023-03-07", "3", "1300", 3000, true},
         {"M", "*T000001*", "L6", "2023-03-07", "3", "8000", 3000, false},
         {"M", tooLong, "L7", "2023-04-08", "4", "1300", 4000, true},
         {"M", tooLong, "L8", "2023-04-08", "4", "8000", 4000, false},
         {"M", " *000002* ", "L9", "2023-05-09", "5", "1000", 5000, true},
         {"M", " *000002* ", "L10", "2023-05-09", "5", "8000", 5000, false}});
  struct Expected {
    const char* writer;
    std::vector<std::string> numbers;  // by line, L1 to L10
  };
  const Expected cases[] = {
      // Running numbers file-wide, none a number the file holds.
      {"XAF 2.0", {"1", "1", "*000001*", "*000001*", "*T000001*", "*T000001*", "2", "2", "*000002*", "*000002*"}},
      // The blank group passes over *000001* and *000002* (held with blanks
      // around it), the too long number over *T000001*.
      {"XAF 3.1",
       {"*000003*", "*000003*", "*000001*", "*000001*", "*T000001*", "*T000001*", "*T000002*", "*T000002*", "*000002*",
        "*000002*"}},
      {"XAF 3.2",
       {"*000003*", "*000003*", "*000001*", "*000001*", "*T000001*", "*T000001*", "*T000002*", "*T000002*", "*000002*",
        "*000002*"}},
      {"XAF 4.0",
       {"*000003*", "*000003*", "*000001*", "*000001*", "*T000001*", "*T000001*", "*T000002*", "*T000002*", "*000002*",
        "*000002*"}},
      // The flat file writes no number where there is none; the long one is
      // cut to its own first ten characters.
      {"ADF", {"", "", "*000001*", "*000001*", "*T000001*", "*T000001*", "LANG-zzzzz", "LANG-zzzzz", "*000002*",
               "*000002*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    const auto w = std::find_if(NumberWriters().begin(), NumberWriters().end(),
                                [&](const NumberWriter& x) { return std::string(x.name) == c.writer; });
    ASSERT_NE(w, NumberWriters().end());
    const auto got = ReadBackLines(writeAndReadBack(*w, "own"));
    std::vector<std::string> numbers, dates;
    for (int i = 1; i <= 10; ++i) {
      const BackLine& b = got.at("L" + std::to_string(i));
      numbers.push_back(b.trnr);
      dates.push_back(b.date + " " + b.period);
    }
    EXPECT_EQ(numbers, c.numbers) << report_;
    // Periods as the readers store them, with two digits.
    EXPECT_EQ(dates, (std::vector<std::string>{"2023-01-05 01", "2023-01-05 01", "2023-02-06 02", "2023-02-06 02",
                                               "2023-03-07 03", "2023-03-07 03", "2023-04-08 04", "2023-04-08 04",
                                               "2023-05-09 05", "2023-05-09 05"}));
    EXPECT_TRUE(named("M: 2 regels")) << report_;
    if (std::string(c.writer) != "ADF") EXPECT_TRUE(named(tooLong)) << report_;
  }
}

// Lines without a number in the flat file and the GDPdU archive: written
// without one, named per journal as the XML writers name theirs; a journal
// whose lines without a number do not balance together is named too.
TEST_F(TransactionNumbersReadBack, FlatWritersNameLinesWithoutANumber) {
  const std::string withoutNumber =
      "Foutcode / naam        : 5  --->  regels zonder transactienummer: zonder nummer geschreven (een lezer neemt de "
      "regels van een dagboek zonder nummer samen als één transactie): ";
  const std::string unbalanced =
      "Foutcode / naam        : 5  --->  de regels zonder transactienummer van een dagboek zijn samen niet in "
      "evenwicht: 1 dagboeken";
  const std::string first = "Eerste                        : ";
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::string> rows;  // whole report rows
    bool balanced;
  };
  const Case cases[] = {
      {"numbered lines only: nothing named",
       {{"M", "T1", "L1", "2023-01-05", "1", "1000", 1000, true}, {"M", "T1", "L2", "2023-01-05", "1", "8000", 1000, false}},
       {},
       true},
      {"two journals, NULL and empty numbers",
       {{"M", std::nullopt, "L1", "2023-01-05", "1", "1000", 1000, true},
        {"M", "", "L2", "2023-01-05", "1", "8000", 1000, false},
        {"N", "", "L3", "2023-01-06", "1", "1000", 3000, true},
        {"N", "T1", "L4", "2023-01-06", "1", "1000", 500, true},
        {"N", "T1", "L5", "2023-01-06", "1", "8000", 500, false},
        {"N", std::nullopt, "L6", "2023-01-06", "1", "1300", 2000, true},
        {"N", std::nullopt, "L7", "2023-01-06", "1", "8000", 5000, false}},
       {withoutNumber + "2 dagboeken", first + "M: 2 regels, N: 3 regels"},
       true},
      {"lines that do not balance",
       {{"M", std::nullopt, "L1", "2023-01-05", "1", "1000", 10000, true},
        {"M", std::nullopt, "L2", "2023-01-05", "1", "8000", 8000, false}},
       {withoutNumber + "1 dagboeken", first + "M: 2 regels", unbalanced, first + "M: debet min credit 2.00"},
       false},
  };
  const NumberWriter adf = NumberWriters()[4];
  const NumberWriter gdpdu{"GDPdU", "98", [](const fs::path& d, const fs::path& o) { return gdpdu::WriteGdpdu(d, o); }, "", ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.lines);
    for (const NumberWriter* w : {&adf, &gdpdu}) {
      SCOPED_TRACE(w->name);
      DeclaratiesADF::sADFtype = std::string(w->code);
      ErrorModule::ResetERROR();
      out_ = dir_ / (std::string("flat.") + w->code);
      ASSERT_TRUE(w->write(db_, out_)) << ErrorModule::ReportText();
      const auto rows = ErrorModule::Rows();
      for (const auto& r : c.rows)
        EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r << "\n" << ErrorModule::ReportText();
      const std::string report = ErrorModule::ReportText();
      if (c.rows.empty()) EXPECT_EQ(report.find("zonder transactienummer"), std::string::npos) << report;
      if (c.balanced) EXPECT_EQ(report.find("niet in evenwicht"), std::string::npos) << report;
      EXPECT_EQ(ErrorModule::bIsError.load(), !c.rows.empty()) << report;
    }
  }
}

// XAF 2.0 from a flat CLAIR source whose lines lack numbers groups them by
// document reference: the rounding of three decimals keeps each of those
// transactions balanced, and the file reads back so.
TEST_F(TransactionNumbersReadBack, Xaf2FromAFlatSourceBalancesEachDocument) {
  exec("UPDATE Algemeen SET ADFtype = '1.0'");
  exec("DELETE FROM Transactieregels");
  auto st = conn_.prepare(
      "INSERT INTO Transactieregels (jrnID, Trnr, nr, desc, trDt, periodNumber, accID, amnt, amntTp, docRef) "
      "VALUES ('M', ?1, ?2, ?3, '2023-01-05', '1', ?4, ?5, ?6, ?7)");
  struct Row {
    const char *trnr, *acc, *amount, *side, *docRef;
  };
  // One number over two documents that rounding to cents puts a cent out
  // of balance each way (together the number stays balanced); lines of two
  // documents without a number.
  const Row rows[] = {{"T1", "1000", "0.335", "D", "A"}, {"T1", "8000", "0.333", "C", "A"},
                      {"T1", "8000", "0.002", "C", "A"}, {"T1", "1000", "0.333", "D", "B"},
                      {"T1", "1000", "0.002", "D", "B"}, {"T1", "1300", "0.335", "C", "B"},
                      {"", "1000", "1.005", "D", "C"},   {"", "1300", "0.335", "C", "C"},
                      {"", "8000", "0.670", "C", "C"},   {nullptr, "1600", "2.225", "D", "D"},
                      {nullptr, "8000", "2.225", "C", "D"}};
  int nr = 0;
  for (const auto& r : rows) {
    st.reset();
    if (r.trnr) st.bind(1, r.trnr); else st.bind(1, db::Null{});
    st.bind(2, std::to_string(++nr));
    st.bind(3, "L" + std::to_string(nr));
    st.bind(4, r.acc);
    st.bind(5, r.amount);
    st.bind(6, r.side);
    st.bind(7, r.docRef);
    st.step();
  }
  const fs::path back = writeAndReadBack(NumberWriters()[0], "flat");
  // Every transaction read back balances: the documents A to D.
  EXPECT_EQ(JoinedRows(back, "SELECT count(DISTINCT Trnr), count(*) FROM Transactieregels"),
            std::vector<std::string>{"4|11"});
  EXPECT_EQ(JoinedRows(back, "SELECT Trnr FROM Transactieregels GROUP BY Trnr "
                             "HAVING sum(CASE amntTp WHEN 'D' THEN round(amnt * 100) ELSE -round(amnt * 100) END) <> 0"),
            std::vector<std::string>{});
  EXPECT_TRUE(named("afronden op centen bracht de transactie uit evenwicht")) << report_;
}

// The flat file's ten characters, read back without the blanks around them:
// numbers that would come back as one get a number of the writer's own,
// named; the one already in its read-back form keeps its number.
TEST_F(TransactionNumbersReadBack, FlatFileRenumbersWhatWouldReadBackAsOne) {
  const auto pair = [](const char* trnr, const char* first, const char* second, int month) {
    const std::string date = "2023-0" + std::to_string(month) + "-01";
    return std::vector<Line>{{"M", trnr, first, date, std::to_string(month), "1000", 1000 * month, true},
                             {"M", trnr, second, date, std::to_string(month), "8000", 1000 * month, false}};
  };
  std::vector<Line> lines;
  for (const auto& part : {pair("ABCDEFGHI X", "L1", "L2", 1), pair("ABCDEFGHI", "L3", "L4", 2),
                           pair(" T1", "L5", "L6", 3), pair("T1", "L7", "L8", 4), pair("T2 ", "L9", "L10", 5)})
    lines.insert(lines.end(), part.begin(), part.end());
  store(lines);
  const auto got = ReadBackLines(writeAndReadBack(NumberWriters()[4], "cut"));
  std::vector<std::string> numbers;
  for (int i = 1; i <= 10; i += 2) numbers.push_back(got.at("L" + std::to_string(i)).trnr + "=" +
                                                     got.at("L" + std::to_string(i + 1)).trnr);
  // In the order of the stored numbers: " T1" before "ABCDEFGHI X".
  EXPECT_EQ(numbers, (std::vector<std::string>{"*T000002*=*T000002*", "ABCDEFGHI=ABCDEFGHI", "*T000001*=*T000001*",
                                               "T1=T1", "T2=T2"}))
      << report_;
  for (const char* row :
       {"Foutcode / naam        : 5  --->  transactienummer langer dan 10 tekens zou in het veld met een ander "
        "samenvallen: vervangen door een volgnummer: 1 transacties",
        "Eerste                        : ABCDEFGHI X (*T000002*)",
        "Foutcode / naam        : 5  --->  transactienummer met spaties ervoor of erna zou bij het teruglezen met een "
        "ander samenvallen: vervangen door een volgnummer: 1 transacties",
        "Eerste                        :  T1 (*T000001*)"})
    EXPECT_NE(report_.find(row), std::string::npos) << row << "\n" << report_;
}

// Numbers that differ only in the blanks around them are two transactions
// of the journal, whether their lines follow each other or not; a reader
// drops the blanks, so every writer keeps them apart by a number of its own
// and names it. Differing in case too ("a1 " after "A1") changes nothing.
TEST_F(TransactionNumbersReadBack, NumbersThatDifferInBlanksOnlyStayApart) {
  const auto pair = [](const char* trnr, int n, int month) {
    const std::string date = "2023-0" + std::to_string(month) + "-01";
    return std::vector<Line>{
        {"M", trnr, "L" + std::to_string(n), date, std::to_string(month), "1000", 1000 * month + 5, true},
        {"M", trnr, "L" + std::to_string(n + 1), date, std::to_string(month), "8000", 1000 * month + 5, false}};
  };
  // Next to each other in number order, and apart: " B7" sorts before
  // "*000001*", "B7" after it.
  const std::vector<std::vector<std::vector<Line>>> sources{
      {pair("A1", 1, 1), pair("A1 ", 3, 2), pair("*000001*", 5, 3)},
      {pair(" B7", 1, 4), pair("*000001*", 3, 5), pair("B7", 5, 6)},
      {pair("C3", 1, 7), pair("C3\t", 3, 8), pair("c3", 5, 9)},
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE("source " + std::to_string(i));
    std::vector<Line> lines;
    for (const auto& part : sources[i]) lines.insert(lines.end(), part.begin(), part.end());
    store(lines);
    for (const auto& w : NumberWriters()) {
      SCOPED_TRACE(w.name);
      const auto got = ReadBackLines(writeAndReadBack(w, "blanks" + std::to_string(i)));
      ASSERT_EQ(got.size(), lines.size()) << report_;
      expectWholeTransactions(lines, got, w, false);
    }
  }
}

// A control character XML does not allow is left out of the file: numbers
// that only such a character keeps apart would come back as one, so the
// later one gets a number of the writer's own, named.
TEST_F(TransactionNumbersReadBack, NumbersKeptApartByControlCharactersStayApart) {
  store({{"M", std::string("Q\x01"), "L1", "2023-01-05", "1", "1000", 1000, true},
         {"M", std::string("Q\x01"), "L2", "2023-01-05", "1", "8000", 1000, false},
         {"M", std::string("Q\x02"), "L3", "2023-02-06", "2", "1000", 2005, true},
         {"M", std::string("Q\x02"), "L4", "2023-02-06", "2", "8000", 2005, false},
         {"M", "Q\r\nR", "L5", "2023-03-07", "3", "1000", 3000, true},
         {"M", "Q\r\nR", "L6", "2023-03-07", "3", "8000", 3000, false},
         {"M", "Q\nR", "L7", "2023-04-08", "4", "1000", 4000, true},
         {"M", "Q\nR", "L8", "2023-04-08", "4", "8000", 4000, false}});
  for (const auto& w : NumberWriters()) {
    if (!*w.readCode) continue;  // the flat file keeps them as they are
    SCOPED_TRACE(w.name);
    const auto got = ReadBackLines(writeAndReadBack(w, "control"));
    ASSERT_EQ(got.size(), 8u) << report_;
    std::set<std::string> numbers;
    for (int i = 1; i <= 8; i += 2) {
      const std::string n = got.at("L" + std::to_string(i)).trnr;
      EXPECT_EQ(got.at("L" + std::to_string(i + 1)).trnr, n);
      numbers.insert(n);
    }
    EXPECT_EQ(numbers.size(), 4u) << report_;
    EXPECT_TRUE(named(std::string(w.name) == "XAF 2.0"
                          ? "transactionID komt meer dan eens voor in het bestand of is langer dan 20 tekens"
                          : "transactienummer zou bij het teruglezen (zonder spaties ervoor of erna en zonder tekens "
                            "die XML niet toestaat) met een ander van het dagboek samenvallen: vervangen door een "
                            "volgnummer: 2 transacties"))
        << report_;
  }
}

// The flat file's records are lines: a line end or NUL inside a value is
// written as a blank, named, and a number that becomes another number of
// the file so ("Q\nR" next to "Q R") is renumbered rather than merged.
TEST_F(TransactionNumbersReadBack, FlatFileLineEndsInsideValuesNamedAndKeptApart) {
  store({{"M", "Q R", "L1", "2023-01-05", "1", "1000", 1000, true},
         {"M", "Q R", "L2", "2023-01-05", "1", "8000", 1000, false},
         {"M", "Q\nR", "L3", "2023-02-06", "2", "1000", 2000, true},
         {"M", "Q\nR", "L4", "2023-02-06", "2", "8000", 2000, false},
         {"M", std::string("S\0T", 3), "L5", "2023-03-07", "3", "1000", 3000, true},
         {"M", std::string("S\0T", 3), "L6", "2023-03-07", "3", "8000", 3000, false}});
  exec("UPDATE Transactieregels SET docRef = 'D' || char(13, 10) || '1' WHERE desc = 'L1'");
  const auto got = ReadBackLines(writeAndReadBack(NumberWriters()[4], "breaks"));
  ASSERT_EQ(got.size(), 6u) << report_;
  std::vector<std::string> numbers;
  for (int i = 1; i <= 6; ++i) numbers.push_back(got.at("L" + std::to_string(i)).trnr);
  EXPECT_EQ(numbers, (std::vector<std::string>{"Q R", "Q R", "*T000001*", "*T000001*", "S T", "S T"})) << report_;
  for (const char* row :
       {"Foutcode / naam        : 5  --->  transactienummer met een regeleinde of NUL-teken zou bij het teruglezen met "
        "een ander samenvallen: vervangen door een volgnummer: 1 transacties",
        "Foutcode / naam        : 5  --->  Trnr bevat een regeleinde of NUL-teken: als spatie geschreven: 2 waarden",
        "Foutcode / naam        : 5  --->  docRef bevat een regeleinde of NUL-teken: als spatie geschreven: 1 waarden"})
    EXPECT_NE(report_.find(row), std::string::npos) << row << "\n" << report_;
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// The transactions of an XAF 2.0 file as this test reads them, apart from
// the program's reader: per transaction its id, period and date, and its
// lines as account|D or C|amount.
struct WrittenTransaction {
  std::string id, period, date;
  std::vector<std::string> lines;
};

std::vector<WrittenTransaction> Xaf2Transactions(const std::string& xml) {
  std::vector<WrittenTransaction> out;
  const auto field = [](const std::string& s, const std::string& tag) {
    const auto a = s.find("<" + tag + ">");
    if (a == std::string::npos) return std::string();
    const auto b = s.find("</" + tag + ">", a);
    return s.substr(a + tag.size() + 2, b - a - tag.size() - 2);
  };
  for (std::size_t at = 0; (at = xml.find("<transaction>", at)) != std::string::npos;) {
    const auto end = xml.find("</transaction>", at);
    const std::string t = xml.substr(at, end - at);
    WrittenTransaction w;
    const std::string head = t.substr(0, t.find("<line>"));
    w.id = field(head, "transactionID");
    w.period = field(head, "period");
    w.date = field(head, "transactionDate");
    for (std::size_t l = 0; (l = t.find("<line>", l)) != std::string::npos; ++l) {
      const std::string line = t.substr(l, t.find("</line>", l) - l);
      const std::string debit = field(line, "debitAmount");
      w.lines.push_back(field(line, "accountID") + "|" + (debit.empty() ? "C|" + field(line, "creditAmount") : "D|" + debit));
    }
    out.push_back(std::move(w));
    at = end;
  }
  return out;
}

// Per account: debit|credit in cents, of lines account|D or C|amount.
std::map<std::string, std::pair<std::int64_t, std::int64_t>> AccountTotals(const std::vector<std::string>& lines) {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> totals;
  for (const auto& l : lines) {
    const auto a = l.find('|'), b = l.find('|', a + 1);
    const std::int64_t cents = std::llround(std::stod(l.substr(b + 1)) * 100);
    auto& t = totals[l.substr(0, a)];
    (l.substr(a + 1, 1) == "D" ? t.first : t.second) += cents;
  }
  return totals;
}

// One number booked in January and again in February of journal MEM, as a
// CLAIR file brings it: XAF 2.0 writes four transactions, each of one date
// and period (the February parts under numbers of the writer's own, named),
// and FEC four entries; the lines, their sides and the totals per account are
// those of the source, read by the program and by the test itself.
TEST_F(TransactionNumbersReadBack, ANumberOfTwoPeriodsIsTwoTransactionsInXaf2AndFec) {
  exec("INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('MEM', 'Memoriaal', 'M')");
  const std::vector<Line> source = {
      {"MEM", "1", "L1", "2023-01-10", "1", "1000", 100000, true},
      {"MEM", "1", "L2", "2023-01-10", "1", "8000", 100000, false},
      {"MEM", "2", "L3", "2023-01-11", "1", "1300", 25050, true},
      {"MEM", "2", "L4", "2023-01-11", "1", "8000", 25050, false},
      {"MEM", "1", "L5", "2023-02-03", "2", "1000", 7000, true},
      {"MEM", "1", "L6", "2023-02-03", "2", "1600", 7000, false},
      {"MEM", "2", "L7", "2023-02-04", "2", "1300", 12350, false},
      {"MEM", "2", "L8", "2023-02-04", "2", "8000", 12350, true},
  };
  store(source);
  std::vector<std::string> sourceLines;
  for (const auto& l : source)
    sourceLines.push_back(l.accID + "|" + (l.debit ? "D|" : "C|") + Mills(l.mills).substr(0, Mills(l.mills).size() - 1));
  const std::string split = "transactienummer op meer dan één datum of in meer dan één periode van een dagboek: per "
                            "datum en periode een transactie geschreven, de latere onder een eigen nummer: ";

  // XAF 2.0, read by the test.
  const fs::path back = writeAndReadBack(NumberWriters()[0], "periods");
  const auto written = Xaf2Transactions(ReadFile(out_));
  ASSERT_EQ(written.size(), 4u) << ReadFile(out_);
  std::vector<std::string> ids, heads, lines;
  for (const auto& t : written) {
    ids.push_back(t.id);
    heads.push_back(t.period + " " + t.date);
    lines.insert(lines.end(), t.lines.begin(), t.lines.end());
    EXPECT_EQ(AccountTotals(t.lines).size(), t.lines.size()) << t.id;  // each line on an account of its own
    std::int64_t balance = 0;
    for (const auto& [account, dc] : AccountTotals(t.lines)) balance += dc.first - dc.second;
    EXPECT_EQ(balance, 0) << t.id;
  }
  // The first part keeps its number; the later one gets a running number
  // that no number of the source is.
  EXPECT_EQ(ids[0], "1");
  EXPECT_EQ(ids[2], "2");
  EXPECT_TRUE(ids[1] != "1" && ids[1] != "2" && ids[3] != "1" && ids[3] != "2" && ids[1] != ids[3]) << ids[1] << ids[3];
  // In number order, each part by date.
  EXPECT_EQ(heads, (std::vector<std::string>{"1 2023-01-10", "2 2023-02-03", "1 2023-01-11", "2 2023-02-04"}));
  std::multiset<std::string> expectedLines(sourceLines.begin(), sourceLines.end());
  EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expectedLines);
  EXPECT_EQ(AccountTotals(lines), AccountTotals(sourceLines));
  EXPECT_TRUE(named(split + "2 transacties")) << report_;
  EXPECT_TRUE(named("MEM/1 (2023-02-03, periode 2) onder " + ids[1])) << report_;
  // Read back by the program: every number of one date and period.
  EXPECT_EQ(JoinedRows(back, "SELECT Trnr FROM Transactieregels GROUP BY Trnr HAVING count(DISTINCT trDt) > 1 "
                             "OR count(DISTINCT periodNumber) > 1"),
            std::vector<std::string>{});
  EXPECT_EQ(JoinedRows(back, "SELECT count(DISTINCT Trnr) FROM Transactieregels"), std::vector<std::string>{"4"});

  // FEC, read by the test: EcritureNum with one EcritureDate each.
  DeclaratiesADF::sADFtype = std::string("96");
  ErrorModule::ResetERROR();
  out_ = dir_ / "periods.fec";
  ASSERT_TRUE(fec::WriteFecFlat(db_, out_)) << ErrorModule::ReportText();
  report_ = ErrorModule::ReportText();
  std::map<std::string, std::set<std::string>> dates;
  std::vector<std::string> fecLines;
  std::istringstream in(ReadFile(out_));
  std::string row;
  std::getline(in, row);  // the header
  while (std::getline(in, row)) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::vector<std::string> f;
    std::size_t at = 0;
    for (std::size_t bar; (bar = row.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(row.substr(at, bar - at));
    f.push_back(row.substr(at));
    ASSERT_EQ(f.size(), 18u) << row;
    dates[f[2]].insert(f[3]);
    std::string amount = f[11];
    amount[amount.find(',')] = '.';
    fecLines.push_back(f[4] + "|" + f[12] + "|" + amount);
  }
  EXPECT_EQ(dates.size(), 4u);
  for (const auto& [number, d] : dates) EXPECT_EQ(d.size(), 1u) << number;
  EXPECT_EQ(dates.at("1"), std::set<std::string>{"20230110"});
  EXPECT_EQ(dates.at("2"), std::set<std::string>{"20230111"});
  EXPECT_EQ(std::multiset<std::string>(fecLines.begin(), fecLines.end()), expectedLines);
  EXPECT_EQ(AccountTotals(fecLines), AccountTotals(sourceLines));
  EXPECT_TRUE(named("transactienummer op meer dan één datum of in meer dan één periode van een dagboek: per datum en "
                    "periode een boeking geschreven, de latere onder een eigen nummer: 2 transacties"))
      << report_;
  EXPECT_TRUE(named("MEM/1/5 (2023-02-03, periode 2) onder *T000001*")) << report_;
}

// XAF 2.0 from a flat file whose lines have no number: its transactions are
// the documents. Documents that do not balance as stored are each named with
// their document and amount; balanced ones are not.
TEST_F(TransactionNumbersReadBack, Xaf2NamesEachDocumentThatDoesNotBalance) {
  exec("UPDATE Algemeen SET ADFtype = '1.0'");
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::string> named;  // report rows
  };
  const std::string kind =
      "Foutcode / naam        : 5  --->  transactie niet in evenwicht geschreven (zoals opgeslagen): debet min credit: ";
  const std::string first = "Eerste                        : ";
  const auto line = [](const char* desc, const char* date, const char* account, std::int64_t mills, bool debit,
                       const char* doc) {
    Line l{"M", std::nullopt, desc, date, "1", account, mills, debit};
    l.docRef = doc;
    return l;
  };
  const Case cases[] = {
      {"two balanced transactions over three documents",
       {line("L1", "2023-01-05", "1000", 2000, true, "R5"), line("L2", "2023-01-05", "1300", 5000, true, "R6"),
        line("L3", "2023-01-05", "8000", 7000, false, "R7"), line("L4", "2023-01-06", "1000", 3000, true, "R8"),
        line("L5", "2023-01-06", "8000", 3000, false, "R8")},
       {kind + "3 transacties", first + "M/R5: 2.00, M/R6: 5.00, M/R7: -7.00"}},
      {"every document balanced", {line("L4", "2023-01-06", "1000", 3000, true, "R8"),
                                   line("L5", "2023-01-06", "8000", 3000, false, "R8")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.lines);
    writeAndReadBack(NumberWriters()[0], "documents");
    const auto rows = ErrorModule::Rows();
    std::vector<std::string> reported;
    std::istringstream in(report_);
    for (std::string r; std::getline(in, r);) reported.push_back(r);
    for (const auto& r : c.named)
      EXPECT_NE(std::find(reported.begin(), reported.end(), r), reported.end()) << r << "\n" << report_;
    if (c.named.empty()) EXPECT_EQ(report_.find("niet in evenwicht"), std::string::npos) << report_;
    // What the file holds, read by the test: the documents' lines as stored.
    std::vector<std::string> lines;
    for (const auto& t : Xaf2Transactions(ReadFile(out_))) lines.insert(lines.end(), t.lines.begin(), t.lines.end());
    EXPECT_EQ(lines.size(), c.lines.size());
  }
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// The lines as an XAF 2.0 file with both amount columns, signed as software
// writes them. `banana`: every credit with a minus in the credit column
// (the debit column 0.00 beside it). Otherwise a storno now and then: a
// debit written as a negative credit, a credit as a negative debit, in one
// column or beside a zero in the other.
std::string Xaf2File(const std::vector<Line>& lines, bool banana, std::mt19937_64& rng) {
  std::string accounts;
  for (const char* a : {"1000", "1300", "1600", "8000"})
    accounts += "<ledgerAccount><accountID>" + std::string(a) + "</accountID><accountDesc>Rekening " + a +
                "</accountDesc><accountType>" + (std::string(a) == "8000" ? "P" : "B") + "</accountType></ledgerAccount>";
  std::string journals;
  std::string open;  // journal/number/date of the open transaction element
  bool positiveCredit = false;
  for (const auto& l : lines) {
    const std::string key = l.jrnID + "/" + l.trnr.value_or("") + "/" + l.date;
    if (journals.empty() || l.jrnID != open.substr(0, open.find('/'))) {
      if (!journals.empty()) journals += "</transaction></journal>\n";
      journals += "<journal><journalID>" + l.jrnID + "</journalID><description>" +
                  (l.jrnID == "M" ? "Memoriaal" : "Bank") + "</description><type>" + (l.jrnID == "M" ? "M" : "B") +
                  "</type>\n<transaction>";
    } else if (key != open) {
      journals += "</transaction>\n<transaction>";
    }
    if (key != open)
      journals += "<transactionID>" + l.trnr.value_or("") + "</transactionID><description>t</description><period>" +
                  l.period + "</period><transactionDate>" + l.date + "</transactionDate>";
    open = key;
    const std::string amount = Mills(l.mills);
    std::string columns;
    if (banana) {
      columns = l.debit ? "<debitAmount>" + amount + "</debitAmount><creditAmount>0.00</creditAmount>"
                        : "<debitAmount>0.00</debitAmount><creditAmount>-" + amount + "</creditAmount>";
    } else {
      // The first credit is an ordinary one, so the file is no credit-minus file.
      const auto form = (!l.debit && !positiveCredit) ? 0 : rng() % 4;
      if (!l.debit && form == 0) positiveCredit = true;
      const std::string own = l.debit ? "debitAmount" : "creditAmount", other = l.debit ? "creditAmount" : "debitAmount";
      switch (form) {
        case 0: columns = "<" + own + ">" + amount + "</" + own + ">"; break;
        case 1: columns = "<" + other + ">-" + amount + "</" + other + ">"; break;
        case 2:
          columns = l.debit ? "<debitAmount>0.00</debitAmount><creditAmount>-" + amount + "</creditAmount>"
                            : "<debitAmount>-" + amount + "</debitAmount><creditAmount>0.00</creditAmount>";
          break;
        default:
          columns = l.debit ? "<debitAmount>" + amount + "</debitAmount><creditAmount>0.00</creditAmount>"
                            : "<debitAmount>0.00</debitAmount><creditAmount>" + amount + "</creditAmount>";
      }
    }
    journals += "\n<line><recordID>" + l.desc + "</recordID><accountID>" + l.accID + "</accountID><documentID>" +
                l.docRef + "</documentID><description>" + l.desc + "</description>" + columns + "</line>";
  }
  journals += "</transaction></journal>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header><auditfileVersion>CLAIR2.00.00"
         "</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName><fiscalYear>2023"
         "</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate><currencyCode>EUR"
         "</currencyCode><dateCreated>2024-01-02</dateCreated><productID>Boekhouder</productID><productVersion>2.1"
         "</productVersion></header>\n<generalLedger>" + accounts + "</generalLedger>\n<transactions><numberEntries>" +
         std::to_string(lines.size()) + "</numberEntries>\n" + journals + "\n</transactions>\n</auditfile>\n";
}

// Two-column XAF 2.0 sources with negative amounts, read by the program:
// each line on its side with its amount, per-account totals as the source's,
// no transaction out of balance; then through every writer and back, each
// transaction whole (numbers booked again in another month included).
TEST_F(TransactionNumbersReadBack, TwoColumnXaf2SourcesWithNegativeAmountsComeBackWhole) {
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    for (const bool banana : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (banana ? ", every credit with a minus" : ", stornos"));
      const std::vector<Line> source = Source(seed, kNumbers, 1).Make();
      std::mt19937_64 rng(seed);
      const std::string name = "two" + std::to_string(seed) + (banana ? "b" : "s");
      const fs::path file = dir_ / (name + ".xml");
      WriteFile(file, Xaf2File(source, banana, rng));
      db_ = dir_ / (name + ".sqlite");
      ErrorModule::ResetERROR();
      formats::AuditFileImport req;
      req.database = db_;
      req.files = {file};
      req.formatCode = "20";
      ASSERT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished)
          << ErrorModule::ReportText();
      const std::string readReport = ErrorModule::ReportText();
      EXPECT_EQ(readReport.find("niet in evenwicht"), std::string::npos) << readReport;
      EXPECT_EQ(readReport.find("het bestand schrijft zijn creditbedragen met een minteken") != std::string::npos, banana)
          << readReport;
      // Every line as the source has it, and so the totals per account.
      std::vector<std::string> made, stored;
      std::map<std::string, std::int64_t> madeTotals;
      for (const auto& l : source) {
        made.push_back(l.desc + "|" + l.accID + "|" + (l.debit ? "D" : "C") + "|" + std::to_string(l.mills));
        madeTotals[l.accID + (l.debit ? "|D" : "|C")] += l.mills;
      }
      std::sort(made.begin(), made.end());
      stored = JoinedRows(db_, "SELECT desc, accID, amntTp, CAST(round(amnt * 1000) AS INTEGER) FROM "
                               "Transactieregels");
      std::sort(stored.begin(), stored.end());
      EXPECT_EQ(stored, made);
      std::vector<std::string> totals;
      for (const auto& [key, mills] : madeTotals) totals.push_back(key + "|" + std::to_string(mills));
      EXPECT_EQ(JoinedRows(db_, "SELECT accID, amntTp, CAST(round(total(amnt) * 1000) AS INTEGER) FROM "
                                "Transactieregels GROUP BY accID, amntTp ORDER BY accID, amntTp"),
                totals);
      validate_ = seed == 1;
      for (const auto& w : NumberWriters()) {
        SCOPED_TRACE(w.name);
        const auto got = ReadBackLines(writeAndReadBack(w, name));
        ASSERT_EQ(got.size(), source.size()) << report_;
        expectWholeTransactions(source, got, w, false);
      }
    }
  }
}

}  // namespace
}  // namespace sorvex::test
