// The line rules every audit-file writer shares: a side other than D or C,
// an amount that was not stored and a line without a date are left out and
// named alike in XAF 2.0, 3.1, 3.2, 4.0, ADF, FEC and the GDPdU archive;
// amounts are rounded to cents with the transaction kept in balance, and
// header totals are the sum of the written lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
#include "support/crlf_lines.h"
#include "support/joined_rows.h"
#include "support/xlsx_cells.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// The layouts Summary can take apart. XAF 3.1, 3.2 and 4.0 share Xaf3, because the elements read
// here have the same names in those three; a writer with another layout needs a shape of its own,
// with a branch in Summary and a case in effDay.
enum class Shape { Xaf3, Xaf2, Adf, Fec, Gdpdu };

// One row per output format, so that a test can run the same database through each writer in a
// loop. The write function takes the database path first and the output path second, and false
// means the writer refused.
struct Writer {
  const char* name;
  // The code is also the extension of the output file, so runs of different writers under one name
  // do not overwrite each other: "out" becomes "out.31" and "out.32".
  const char* code;  // also sADFtype while writing
  Shape shape;
  std::function<bool(const fs::path&, const fs::path&)> write;
  // Format code handed to the importer when the file is read back; XAF 3.1 and 3.2 are both read
  // as "30". FEC and GDPdU have an empty code too, but the round-trip test skips them by shape
  // before it looks at this field.
  const char* readCode;  // "" for the flat file
};

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// The order matters: two tests take the flat file writer as Writers()[4], so a new row belongs
// after ADF, or those indexes must change with it.
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> all{
      {"XAF 2.0", "20", Shape::Xaf2, [](const fs::path& d, const fs::path& o) { return xaf2::WriteXAF2(d, o); }, "20"},
      {"XAF 3.1", "31", Shape::Xaf3, [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "31"); },
       "30"},
      {"XAF 3.2", "32", Shape::Xaf3, [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "32"); },
       "30"},
      {"XAF 4.0", "40", Shape::Xaf3, [](const fs::path& d, const fs::path& o) { return xaf4::WriteXAF4(d, o, "40"); },
       "40"},
      {"ADF", "10", Shape::Adf, [](const fs::path& d, const fs::path& o) { return clair::WriteFlatFile(d, o); }, ""},
      {"FEC", "96", Shape::Fec, [](const fs::path& d, const fs::path& o) { return fec::WriteFecFlat(d, o); }, ""},
      {"GDPdU", "98", Shape::Gdpdu, [](const fs::path& d, const fs::path& o) { return gdpdu::WriteGdpdu(d, o); },
       ""},
  };
  return all;
}

// Strips blanks and tabs at both ends and leaves other characters alone. Summary uses it to drop
// the indentation of XML lines before it compares tags.
std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  // A string of nothing but blanks has no first character to start from, and substr would throw if
  // it were given npos as its start.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Text of a fixed-width field without its padding. NUL characters are removed wherever they stand,
// also between other characters, and blanks are trimmed after that, so a field padded with either
// one compares equal to its plain value.
std::string flatTrim(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '\0') t += c;
  return trim(t);
}

// Turns decimal commas into points, "1500,00" into "1500.00", so that one list of expected values
// serves the comma formats and the XML formats. It replaces each comma it finds and so expects
// amounts without thousands separators.
std::string point(std::string s) {
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

// The inner text of a whole line "<tag>value</tag>", or nothing.
std::optional<std::string> inner(const std::string& line, const std::string& tag) {
  // The tag is matched with its closing bracket, so an element with attributes, or one whose name
  // merely starts with the tag, gives nothing.
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  // Searching backwards from position 0 can match only at the start, which makes this a
  // starts-with test. The length is checked before the end is compared: on a line shorter than the
  // closing tag the subtraction would wrap around, and compare would throw.
  if (line.rfind(open, 0) != 0 || line.size() < open.size() + close.size() ||
      line.compare(line.size() - close.size(), close.size(), close) != 0)
    return std::nullopt;
  // For "<amnt>5</amnt>" with tag amnt: 14 characters less 6 for the opening and 7 for the closing
  // tag leave one character at position 6, the "5". An empty element gives an empty string, which
  // still counts as found.
  return line.substr(open.size(), line.size() - open.size() - close.size());
}

// What a written file says of its lines: "count|debit|credit" of its header
// (none for FEC), then "date|amount|side" per written line, taken from the
// whole lines of the file.
std::vector<std::string> Summary(Shape shape, const std::vector<std::string>& fileLines) {
  // Rows are added in file order and are not sorted, so a test that compares the result also
  // checks the order in which the writer put its lines.
  std::vector<std::string> out;
  if (shape == Shape::Xaf3 || shape == Shape::Xaf2) {
    const bool v2 = shape == Shape::Xaf2;
    // Values remembered from earlier lines until the element arrives that completes a row. The
    // date is kept after use, so the lines that follow in the same transaction carry it as well.
    std::string date, amount, count, debit;
    for (const auto& raw : fileLines) {
      const std::string l = trim(raw);
      if (auto v = inner(l, v2 ? "numberEntries" : "linesCount")) count = *v;
      if (auto v = inner(l, "totalDebit")) debit = *v;
      // The credit total completes the header row, so count and debit total must stand before it
      // in the file; otherwise the row would hold empty or older values.
      if (auto v = inner(l, "totalCredit")) out.push_back(count + "|" + debit + "|" + *v);
      if (auto v = inner(l, v2 ? "transactionDate" : "trDt")) date = *v;
      if (v2) {
        // XAF 2.0 has no side element here: the name of the amount element tells the side, so a
        // single line is enough to complete a row.
        if (auto v = inner(l, "debitAmount")) out.push_back(date + "|" + *v + "|D");
        if (auto v = inner(l, "creditAmount")) out.push_back(date + "|" + *v + "|C");
      } else {
        if (auto v = inner(l, "amnt")) amount = *v;
        // The side completes the row in XAF 3 and 4, and the amount is the one last seen. This
        // depends on amnt being written before amntTp within a line.
        if (auto v = inner(l, "amntTp")) out.push_back(date + "|" + amount + "|" + *v);
      }
    }
    return out;
  }
  // The flat file has no tags or separators, so everything is found by character position. A
  // record that ends before one of the start positions makes substr throw, which fails the test.
  if (shape == Shape::Adf) {
    // An empty file gives an empty summary instead of reading a header record that is not there.
    if (fileLines.empty()) return out;
    const std::string& h = fileLines[0];
    // In the header record the line count stands at 222 in 10 characters, and the debit and credit
    // totals follow at 242 and 258 in 16 characters each.
    out.push_back(flatTrim(h.substr(222, 10)) + "|" + point(flatTrim(h.substr(242, 16))) + "|" +
                  point(flatTrim(h.substr(258, 16))));
    for (std::size_t i = 1; i < fileLines.size(); ++i) {
      const std::string& r = fileLines[i];
      const std::string d = r.substr(90, 10);  // dd-mm-yyyy
      // Turns the day around for the comparison: "05-01-2023" gives 2023 from position 6, 01 from
      // position 3 and 05 from position 0, so "2023-01-05".
      const std::string iso = d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
      const std::string debit = flatTrim(r.substr(285, 16)), credit = flatTrim(r.substr(301, 16));
      // Debit and credit have a column each, and the one not in use holds "0,00". The side follows
      // from the debit column alone, so a line whose debit is "0,00" counts as credit, also when
      // its credit is zero.
      out.push_back(iso + "|" + point(debit != "0,00" ? debit : credit) + "|" + (debit != "0,00" ? "D" : "C"));
    }
    return out;
  }
  if (shape == Shape::Gdpdu) {
    // transactions.csv: quoted fields separated by ";", no header totals.
    for (std::size_t i = 1; i < fileLines.size(); ++i) {
      std::vector<std::string> f;
      std::size_t at = 0;
      // Splits on every ";" without looking at quotes, which suits test data that has no ";"
      // inside a field. The last field has no separator after it: end is npos there, the rest of
      // the line is taken, and the loop stops.
      for (;;) {
        const auto end = fileLines[i].find(';', at);
        const std::string quoted = fileLines[i].substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Drops the first and last character, the quotes. An empty piece without quotes would make
        // substr throw, so even an empty field has to be written as two quotes.
        f.push_back(quoted.substr(1, quoted.size() - 2));
        if (end == std::string::npos) break;
        at = end + 1;
      }
      // Columns are counted from 0, and at() throws when a row has fewer of them. The signed
      // column must equal the debit, or the credit with its sign turned: credit "50,00" goes with
      // "-50,00", and credit "-25,00" with "25,00".
      const std::string &debit = f.at(22), &credit = f.at(23), &saldo = f.at(24);
      const bool isDebit = debit != "0,00";
      out.push_back(f.at(6) + "|" + point(isDebit ? debit : credit) + "|" + (isDebit ? "D" : "C"));
      // The signed column agrees with the side.
      EXPECT_EQ(saldo, isDebit ? debit : (credit[0] == '-' ? credit.substr(1) : "-" + credit)) << fileLines[i];
    }
    return out;
  }
  // What remains is FEC, whose first line holds column names and is skipped. It gives no totals
  // row, so callers take the first row off their expected list for this shape.
  for (std::size_t i = 1; i < fileLines.size(); ++i) {
    std::vector<std::string> f;
    std::string cell;
    // The extra "|" closes the last cell; without it the text after the final separator would
    // never be added to the fields.
    for (char c : fileLines[i] + "|") {
      if (c == '|') {
        f.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    const std::string& d = f.at(3);
    // The date has no separators: "20230105" is cut into 2023, 01 and 05. Amount and side are the
    // fields at 11 and 12, counted from 0.
    out.push_back(d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "|" + point(f.at(11)) + "|" + f.at(12));
  }
  return out;
}

class LineRules : public XmlWriterTest {
 protected:
  void SetUp() override {
    XmlWriterTest::SetUp();
    fillHeader();
    // Journal M and the three accounts the test lines are booked on. addLines writes each line to
    // journal M, so this row has to exist before a test adds lines.
    exec("INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('M', 'Memoriaal', 'M');"
         "INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B'), ('1300', 'Debiteuren', 'B'), "
         "('8000', 'Omzet', 'P')");
  }

  // Lines as (Trnr, nr, trDt, effDate, accID, amnt, amntTp); amnt as SQL.
  struct Line {
    // The struct keeps bare pointers and owns nothing, so the strings must live until addLines has
    // run. A null pointer stores NULL, which differs from "" in these tests. The exception is
    // amnt: it goes into the statement as it stands and may not be null, so a missing amount is
    // given as the text "NULL".
    const char *trnr, *nr, *trDt, *effDate, *accID, *amnt, *amntTp;
    // Most tests use one period and leave this out; the test of lines without a number sets it to
    // split transactions.
    const char* period = "1";
  };
  void addLines(const std::vector<Line>& lines) {
    // Puts quotes around the value without escaping, so test values may not contain an apostrophe.
    const auto text = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("NULL"); };
    for (const auto& l : lines)
      exec("INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, effDate, accID, amnt, amntTp, periodNumber) VALUES "
           "('M', " + text(l.trnr) + ", " + text(l.nr) + ", " + text(l.trDt) + ", " + text(l.effDate) + ", " +
           text(l.accID) + ", " + l.amnt + ", " + text(l.amntTp) + ", " + text(l.period) + ")");
  }

  // Runs one writer the way the tests need it. The format code is a global that must match the
  // writer, and the report is reset first, so ErrorModule::Rows() afterwards holds this run and
  // not the one before. out_ is left at the new file, where the reading helpers and the importers
  // then find it.
  bool write(const Writer& w, const std::string& name = "out") {
    DeclaratiesADF::sADFtype = std::string(w.code);
    ErrorModule::ResetERROR();
    out_ = dir_ / (name + "." + w.code);
    return w.write(db_, out_);
  }

  // The lines of the written file; of the GDPdU archive its journal lines.
  std::vector<std::string> written(const Writer& w) {
    // The archive is a zip file, so its journal entry is unpacked and split into lines; the other
    // formats are text and are read directly.
    if (w.shape == Shape::Gdpdu) return CrlfLines(ReadZipEntry(out_, "transactions.csv"));
    return lines();
  }
};

TEST_F(LineRules, EveryWriterLeavesOutRoundsAndTotalsAlike) {
  // Start of the report row that lists the first examples of a finding, here by journal,
  // transaction and line number, as in "M/T2/2 (50 X)".
  const std::string kept = "Eerste                        : ";
  // 20 amounts whose binary sum rounds to a cent more than their sum.
  const std::vector<std::string> large{
      "658540000000.89", "630150000000.34", "739450000000.9",  "929680000000.06", "823350000000.54",
      "239950000000.23", "450100000000.19", "541250000000.44", "370880000000.36", "833510000000.97",
      "464010000000.44", "554010000000.9",  "109670000000.64", "944260000000.57", "545220000000.75",
      "532960000000.55", "253920000000.16", "585850000000.14", "995960000000.74", "369070000000.71"};
  std::vector<Line> largeLines;
  // The header expected for 21 lines, 20 debits and one credit that equals their exact sum. Adding
  // the amounts as doubles would give a debit total one cent higher and fail here.
  std::vector<std::string> largeWritten{"21|11571790000010.52|11571790000010.52"};
  // Each Line keeps a pointer into one of these strings. Reserving the space beforehand keeps
  // push_back from moving them, which would leave the earlier pointers dangling, since short
  // strings store their text inside the object itself. Clearing lets the test run again in the
  // same process.
  static std::vector<std::string> numbers;
  numbers.clear();
  numbers.reserve(large.size());
  for (std::size_t i = 0; i < large.size(); ++i) {
    // Two digits throughout, "01" to "20", so the lines sort the same as text and as numbers.
    numbers.push_back((i < 9 ? "0" : "") + std::to_string(i + 1));
    largeLines.push_back({"T1", numbers.back().c_str(), "2023-01-05", "2023-01-05", "1000", large[i].c_str(), "D"});
    // An amount such as "739450000000.9" has two characters from the point to its end and gets a
    // "0" added, because the files are expected to show two decimals; "658540000000.89" has three
    // and stays as it is.
    const std::string twoDecimals = large[i].size() - large[i].find('.') == 2 ? large[i] + "0" : large[i];
    largeWritten.push_back("2023-01-05|" + twoDecimals + "|D");
  }
  largeLines.push_back({"T1", "21", "2023-01-05", "2023-01-05", "8000", "11571790000010.52", "C"});
  largeWritten.push_back("2023-01-05|11571790000010.52|C");

  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::string> written;  // header, then the lines
    // Each of these rows has to be in the report, at whatever position; further rows do not fail
    // the test.
    std::vector<std::string> report;   // whole report rows
    bool tooWideForAdf = false;        // a total wider than the flat file's 16 characters: refused
  };
  const Case cases[] = {
      {"a side other than D or C: left out",
       {{"T1", "1", "2023-01-05", "2023-01-05", "1000", "100", "D"},
        {"T1", "2", "2023-01-05", "2023-01-05", "8000", "100", "C"},
        {"T2", "1", "2023-01-06", "2023-01-06", "1000", "50", "D"},
        {"T2", "2", "2023-01-06", "2023-01-06", "8000", "50", "X"}},
       {"3|150.00|100.00", "2023-01-05|100.00|D", "2023-01-05|100.00|C", "2023-01-06|50.00|D"},
       {"Foutcode / naam        : 5  --->  amntTp is geen D of C: regel niet geschreven: 1 regels",
        kept + "M/T2/2 (50 X)"}},
      {"a side with blanks around it: the side, named",
       {{"T1", "1", "2023-01-05", "2023-01-05", "1000", "100", " D"},
        {"T1", "2", "2023-01-05", "2023-01-05", "8000", "100", "C\n"}},
       {"2|100.00|100.00", "2023-01-05|100.00|D", "2023-01-05|100.00|C"},
       {"Foutcode / naam        : 5  --->  amntTp met spaties of regeleinden eromheen: zonder geschreven: 2 regels",
        kept + "M/T1/1, M/T1/2"}},
      {"an amount not stored: left out",
       {{"T1", "1", "2023-01-05", "2023-01-05", "1000", "100", "D"},
        {"T1", "2", "2023-01-05", "2023-01-05", "8000", "NULL", "C"}},
       {"1|100.00|0.00", "2023-01-05|100.00|D"},
       {"Foutcode / naam        : 5  --->  amnt ontbrak (niet opgeslagen bij het inlezen): regel niet geschreven: 1 "
        "regels",
        kept + "M/T1/2 (geen bedrag C)"}},
      {"three decimals: the rounding rest on the line that lost most",
       {{"T1", "1", "2023-01-05", "2023-01-05", "1000", "0.333", "D"},
        {"T1", "2", "2023-01-05", "2023-01-05", "1000", "0.333", "D"},
        {"T1", "3", "2023-01-05", "2023-01-05", "1000", "0.334", "D"},
        {"T1", "4", "2023-01-05", "2023-01-05", "8000", "1.000", "C"}},
       {"4|1.00|1.00", "2023-01-05|0.33|D", "2023-01-05|0.33|D", "2023-01-05|0.34|D", "2023-01-05|1.00|C"},
       {"Foutcode / naam        : 5  --->  amnt had meer dan twee decimalen: afgerond op centen: 3 regels",
        kept + "M/T1/1, M/T1/2, M/T1/3",
        "Foutcode / naam        : 5  --->  afronden op centen bracht de transactie uit evenwicht: het verschil op de "
        "regel met het grootste afrondingsverschil gezet: 1 regels",
        kept + "M/T1/3"}},
      {"large amounts: totals in cents", largeLines, largeWritten, {}, true},
      {"no date: left out; no trDt: effDate, named",
       {{"T1", "1", nullptr, nullptr, "1000", "10", "D"},
        {"T1", "2", "", "onbekend", "8000", "10", "C"},
        {"T2", "1", nullptr, "2023-01-07", "1000", "50", "D"},
        {"T2", "2", "0", "2023-01-07", "8000", "50", "C"}},
       {"2|50.00|50.00", "2023-01-07|50.00|D", "2023-01-07|50.00|C"},
       {"Foutcode / naam        : 5  --->  geen geldige trDt en geen geldige effDate: regel niet geschreven: 2 regels",
        kept + "M/T1/1 (10 D), M/T1/2 (10 C)",
        "Foutcode / naam        : 5  --->  trDt ontbrak of is geen geldige datum: de boekdatum (effDate) geschreven: "
        "2 regels",
        kept + "M/T2/1, M/T2/2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM Transactieregels");
    // Added once per case and then read by all seven writers in turn, so a writer that changed the
    // table would show up as a difference in the ones after it.
    addLines(c.lines);
    for (const auto& w : Writers()) {
      SCOPED_TRACE(w.name);
      // The total "11571790000010,52" is 17 characters long and the field holds 16. The flat file
      // writer must refuse it and name the total, not write it cut off, so there is no file to
      // summarise.
      if (w.shape == Shape::Adf && c.tooWideForAdf) {
        EXPECT_FALSE(write(w));
        EXPECT_NE(ErrorModule::ReportText().find("Het debettotaal 11571790000010,52 is breder dan het veld (16 tekens)"),
                  std::string::npos)
            << ErrorModule::ReportText();
        continue;
      }
      ASSERT_TRUE(write(w)) << ErrorModule::ReportText();
      auto expected = c.written;
      // Works on the copy made above, because the other writers still need the header row of the
      // case.
      if (w.shape == Shape::Fec || w.shape == Shape::Gdpdu) expected.erase(expected.begin());  // no header totals
      EXPECT_EQ(Summary(w.shape, written(w)), expected);
      const auto rows = ErrorModule::Rows();
      for (const auto& r : c.report)
        EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r << "\n" << ErrorModule::ReportText();
      // A change named ends the run with warnings (exit 3); the flat CLAIR
      // file and the archive, with nothing else to name here, end without.
      if (!c.report.empty() || w.shape == Shape::Adf || w.shape == Shape::Gdpdu)
        EXPECT_EQ(ErrorModule::bIsError.load(), !c.report.empty()) << ErrorModule::ReportText();
    }
  }
}

TEST_F(LineRules, FlatFileRefusesKeysItsWidthWouldMergeAndNamesWhatItCuts) {
  const Writer& adf = Writers()[4];
  // The two long accounts differ only in their 21st character, so both would become the same 15
  // characters in the file and two accounts would be read back as one.
  addLines({{"T1", "1", "2023-01-05", "2023-01-05", "ABCDEFGHIJKLMNOPQRST1", "1500", "D"},
            {"T1", "2", "2023-01-05", "2023-01-05", "ABCDEFGHIJKLMNOPQRST2", "1000", "C"},
            {"T1", "3", "2023-01-05", "2023-01-05", "8000", "500", "C"}});
  EXPECT_FALSE(write(adf));
  // A refusal must leave no file behind, not even a partial one.
  EXPECT_FALSE(fs::exists(out_));
  const auto rows = ErrorModule::Rows();
  const std::string refused =
      "Foutcode / naam        : 3  --->  rekeningcode ABCDEFGHIJKLMNOPQRST1 en ABCDEFGHIJKLMNOPQRST2 worden in het "
      "veld van 15 tekens allebei ABCDEFGHIJKLMNO: het bestand zou ze samenvoegen, er is niets geschreven";
  EXPECT_NE(std::find(rows.begin(), rows.end(), refused), rows.end()) << ErrorModule::ReportText();

  // One long account alone is cut, and named.
  exec("UPDATE Transactieregels SET accID = 'ABCDEFGHIJKLMNOPQRST1' WHERE nr = '2'");
  // Both lines now carry the same long account, so cutting it merges nothing and the writer goes
  // on. The report counts two values because the account is cut on two lines, although it is one
  // account.
  ASSERT_TRUE(write(adf)) << ErrorModule::ReportText();
  const auto l = lines();
  // The header record and three lines.
  ASSERT_EQ(l.size(), 4u);
  // The account stands at position 100 of a line record, in 15 characters.
  EXPECT_EQ(l[1].substr(100, 15), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(Summary(Shape::Adf, l), (std::vector<std::string>{"3|1500.00|1500.00", "2023-01-05|1500.00|D",
                                                               "2023-01-05|1000.00|C", "2023-01-05|500.00|C"}));
  const auto named = ErrorModule::Rows();
  EXPECT_NE(std::find(named.begin(), named.end(),
                      "Foutcode / naam        : 5  --->  accID langer dan 15 tekens: ingekort tot de veldbreedte: 2 "
                      "waarden"),
            named.end())
      << ErrorModule::ReportText();
}

TEST_F(LineRules, TwoYearsOfOneCompanyHoldItsAddressOnceEach) {
  // Makes one company with two financial years. The journal from SetUp becomes that of 2022 and a
  // second one is added for 2023, so both years have a journal M. The two identical address rows
  // have no year and therefore belong to both files.
  exec("DELETE FROM Algemeen;"
       "INSERT INTO Algemeen (companyIdent, fiscalYear, startDate, endDate, curCode, dateCreated, companyName) VALUES "
       "('C1', '2022', '2022-01-01', '2022-12-31', 'EUR', '2023-01-01', 'Firma'), "
       "('C1', '2023', '2023-01-01', '2023-12-31', 'EUR', '2024-01-01', 'Firma');"
       "UPDATE Dagboek SET companyIdent = 'C1', fiscalYear = '2022';"
       "INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES ('M', 'Memoriaal', 'M', 'C1', "
       "'2023');"
       // Read once per year: the company's address, without a year, twice.
       "INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, companyIdent) VALUES "
       "('****', 'S', 'C', 'Hoofdstraat', 'Utrecht', 'C1'), ('****', 'S', 'C', 'Hoofdstraat', 'Utrecht', 'C1');");
  addLines({{"T1", "1", "2022-03-01", "2022-03-01", "1000", "10", "D"},
            {"T1", "2", "2022-03-01", "2022-03-01", "8000", "10", "C"}});
  // All lines fall in 2022. The file of 2023 has no lines and must still be written, with the
  // address in it once.
  exec("UPDATE Transactieregels SET companyIdent = 'C1', fiscalYear = '2022'");
  for (const auto& w : Writers()) {
    if (w.shape != Shape::Xaf3 && w.shape != Shape::Xaf2) continue;
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(write(w, "two")) << ErrorModule::ReportText();
    for (const char* year : {"2022", "2023"}) {
      SCOPED_TRACE(year);
      // With more than one year the writer makes a file for each, with company and year in its
      // name, such as "two_C1_2022.31". out_ still holds the name that was asked for, so it is
      // pointed at each of these before lines() reads it.
      out_ = dir_ / (std::string("two_C1_") + year + "." + w.code);
      const auto l = lines();
      EXPECT_EQ(std::count_if(l.begin(), l.end(),
                              [](const std::string& s) { return s.find("Hoofdstraat") != std::string::npos; }),
                1);
    }
  }
}

// One source through every writer that can be read again, each read back:
// the same trial balance, row by row, to the cent.
TEST_F(LineRules, EveryFileReadsBackToTheSameTrialBalance) {
  addLines({{"T1", "1", "2023-01-05", "2023-01-05", "1000", "0.333", "D"},
            {"T1", "2", "2023-01-05", "2023-01-05", "1000", "0.333", "D"},
            {"T1", "3", "2023-01-05", "2023-01-05", "1000", "0.334", "D"},
            {"T1", "4", "2023-01-05", "2023-01-05", "8000", "1.000", "C"},
            {"T2", "1", "2023-01-06", "2023-01-06", "1300", "1234.565", "D"},
            {"T2", "2", "2023-01-06", "2023-01-06", "8000", "1234.565", "C"},
            {"T3", "1", "2023-01-07", "2023-01-07", "1000", "100", "D"},
            {"T3", "2", "2023-01-07", "2023-01-07", "8000", "100", "C"},
            {"T4", "1", "2023-01-08", "2023-01-08", "1000", "600", "D"},
            {"T4", "2", "2023-01-08", "2023-01-08", "8000", "600", "X"},
            {"T5", "1", "2023-01-09", "2023-01-09", "1300", "-25", ""},
            {"T5", "2", "2023-01-09", "2023-01-09", "8000", "25", "D"}});
  // Account 1000 gets 0.33 + 0.33 + 0.34 from T1, 100 from T3 and 600 from T4: 701.00. Account
  // 8000 gets 1.00, 1234.57 and 100 in credit, 1335.57, but not the 600 with side X, which is left
  // out. The -25 without a side on account 1300 comes back as a credit of 25.00.
  const std::vector<std::string> expected{"1000|701.00|0.00", "1300|1234.57|25.00", "8000|25.00|1335.57"};
  // SQLite's total() gives 0.0 where no row passes the filter, while sum() would give NULL, so an
  // account without credits still shows "0.00". The format also hides the binary remainders of the
  // stored amounts.
  const std::string trialBalance =
      "SELECT accID, printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
      "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels GROUP BY accID ORDER BY accID";
  for (const auto& w : Writers()) {
    if (w.shape == Shape::Fec || w.shape == Shape::Gdpdu) continue;  // no reader of these
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(write(w, "source")) << ErrorModule::ReportText();
    // A database for each writer, so that lines read from one file cannot add to those of another.
    const fs::path back = dir_ / (std::string("back") + w.code + ".sqlite");
    // Clears what the writer reported, so the text shown when reading fails comes from the reader.
    ErrorModule::ResetERROR();
    if (*w.readCode) {
      formats::AuditFileImport req;
      req.database = back;
      req.files = {out_};
      req.formatCode = w.readCode;
      ASSERT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished)
          << ErrorModule::ReportText();
    } else {
      // The flat file reader is given a database that already has its tables, so they are made
      // first; the import of the XML formats above is given just the path.
      ASSERT_EQ(database::CreateTableSet(back, database::TableSetKind::Financial),
                database::CreateOutcome::Complete);
      ASSERT_TRUE(clair::ReadFlatFile(back, out_, false).ok) << ErrorModule::ReportText();
    }
    // All formats are held against the same fixed rows, not against the source, which still has
    // the thirds of a cent and the line with side X.
    EXPECT_EQ(JoinedRows(back, trialBalance), expected);
  }
}

// Lines of one journal without a transaction number: written together as
// one transaction (a balanced pair stays whole) as long as their date and
// period stay the same, each such transaction under a number of the
// writer's own and named with its count, date and period; a transaction so
// formed that does not balance is named too.
TEST_F(LineRules, LinesWithoutANumberAreOneTransactionPerJournalDateAndPeriod) {
  // The number of transactions comes at the end of this row, so each case adds its own.
  const std::string grouped =
      "Foutcode / naam        : 5  --->  regels zonder transactienummer: per dagboek, datum en periode de "
      "opeenvolgende regels samen als één transactie geschreven, onder een eigen nummer: ";
  const std::string unbalanced =
      "Foutcode / naam        : 5  --->  de transactie van de regels zonder transactienummer is niet in evenwicht: 1 "
      "transacties";
  const std::string kept = "Eerste                        : ";
  struct Case {
    const char* what;
    std::vector<Line> blank;  // beside a numbered transaction T1
    std::vector<std::string> written;
    std::vector<std::string> report;
    // Counts the transactions formed from the blank lines alone; T1 comes on top of it when the
    // elements in the file are counted.
    int transactions;  // made of the lines without a number
    bool balanced;
  };
  // NULL and "" mean the same here, no number: in the first case they form one balanced pair,
  // where two separate transactions would each be 2.00 out of balance. The rounding rest is also
  // settled within such a group, so the thirds give 0.33, 0.33 and 0.34 against 1.00. Where 10
  // stands against 8 nothing is corrected, and the difference of 2.00 is reported.
  const Case cases[] = {
      {"a balanced pair, one number NULL and one empty",
       {{nullptr, "1", "2023-01-06", "2023-01-06", "1000", "2", "D"}, {"", "2", "2023-01-06", "2023-01-06", "8000", "2", "C"}},
       {"2023-01-06|2.00|D", "2023-01-06|2.00|C"},
       {grouped + "1 transacties", kept + "M: 2 regels (2023-01-06, periode 1)"},
       1,
       true},
      {"thirds that balance once rounded together",
       {{nullptr, "1", "2023-01-06", "2023-01-06", "1000", "0.333", "D"},
        {nullptr, "2", "2023-01-06", "2023-01-06", "1000", "0.333", "D"},
        {"", "3", "2023-01-06", "2023-01-06", "1000", "0.334", "D"},
        {"", "4", "2023-01-06", "2023-01-06", "8000", "1", "C"}},
       {"2023-01-06|0.33|D", "2023-01-06|0.33|D", "2023-01-06|0.34|D", "2023-01-06|1.00|C"},
       {grouped + "1 transacties", kept + "M: 4 regels (2023-01-06, periode 1)"},
       1,
       true},
      {"lines that do not balance",
       {{"", "1", "2023-01-06", "2023-01-06", "1000", "10", "D"}, {"", "2", "2023-01-06", "2023-01-06", "8000", "8", "C"}},
       {"2023-01-06|10.00|D", "2023-01-06|8.00|C"},
       {grouped + "1 transacties", kept + "M: 2 regels (2023-01-06, periode 1)", unbalanced,
        kept + "M (2023-01-06, periode 1): debet min credit 2.00"},
       1,
       false},
      // As a manual import without a number column brings them: each month
      // its own transaction, never the lines of March under January's date.
      {"six lines from January to March",
       {{nullptr, "1", "2016-01-05", "2016-01-05", "1000", "10", "D", "1"},
        {nullptr, "2", "2016-01-05", "2016-01-05", "8000", "10", "C", "1"},
        {nullptr, "3", "2016-02-09", "2016-02-09", "1000", "20", "D", "2"},
        {nullptr, "4", "2016-02-09", "2016-02-09", "8000", "20", "C", "2"},
        {nullptr, "5", "2016-03-14", "2016-03-14", "1000", "30.005", "D", "3"},
        {nullptr, "6", "2016-03-14", "2016-03-14", "8000", "30.005", "C", "3"}},
       {"2016-01-05|10.00|D", "2016-01-05|10.00|C", "2016-02-09|20.00|D", "2016-02-09|20.00|C",
        "2016-03-14|30.01|D", "2016-03-14|30.01|C"},
       {grouped + "3 transacties",
        kept + "M: 2 regels (2016-01-05, periode 1), M: 2 regels (2016-02-09, periode 2), M: 2 regels (2016-03-14, "
               "periode 3)"},
       3,
       true},
      // One date, two periods (a closing entry in period 13): two transactions.
      {"one date in two periods",
       {{nullptr, "1", "2016-12-31", "2016-12-31", "1000", "5", "D", "12"},
        {nullptr, "2", "2016-12-31", "2016-12-31", "8000", "5", "C", "12"},
        {nullptr, "3", "2016-12-31", "2016-12-31", "1000", "7", "D", "13"},
        {nullptr, "4", "2016-12-31", "2016-12-31", "8000", "7", "C", "13"}},
       {"2016-12-31|5.00|D", "2016-12-31|5.00|C", "2016-12-31|7.00|D", "2016-12-31|7.00|C"},
       {grouped + "2 transacties", kept + "M: 2 regels (2016-12-31, periode 12), M: 2 regels (2016-12-31, periode 13)"},
       2,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM Transactieregels");
    // A normal transaction beside the blank lines, to show that these do not join it or change it.
    // It is added first and yet expected last in the file.
    addLines({{"T1", "1", "2023-01-05", "2023-01-05", "1000", "5", "D"},
              {"T1", "2", "2023-01-05", "2023-01-05", "8000", "5", "C"}});
    addLines(c.blank);
    for (const auto& w : Writers()) {
      // Transactions are counted by their <transaction> element, which the flat file, FEC and
      // GDPdU do not have.
      if (w.shape != Shape::Xaf3 && w.shape != Shape::Xaf2) continue;
      SCOPED_TRACE(w.name);
      ASSERT_TRUE(write(w)) << ErrorModule::ReportText();
      const auto l = lines();
      // T1 and the transactions of the lines without a number.
      EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return trim(s) == "<transaction>"; }),
                1 + c.transactions);
      // The lines without a number come first (by number order), then T1.
      auto expected = c.written;
      expected.insert(expected.end(), {"2023-01-05|5.00|D", "2023-01-05|5.00|C"});
      const auto summary = Summary(w.shape, l);
      // Stops the test here on an empty summary, since begin() + 1 below would then point past the
      // end.
      ASSERT_FALSE(summary.empty());
      // Leaves the header row out, because the cases list lines and no totals.
      EXPECT_EQ(std::vector<std::string>(summary.begin() + 1, summary.end()), expected);
      const auto rows = ErrorModule::Rows();
      for (const auto& r : c.report)
        EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r << "\n" << ErrorModule::ReportText();
      // A balanced group must not be reported as unbalanced, also when it balances only after
      // rounding, as the thirds do.
      if (c.balanced) EXPECT_EQ(std::find(rows.begin(), rows.end(), unbalanced), rows.end()) << ErrorModule::ReportText();
    }
  }
}

// Transaction numbers the flat file's 10 characters would merge (as real
// files number them, "BNK.201600001") get running numbers, named; the file
// reads back to the same trial balance, each transaction whole.
TEST_F(LineRules, FlatFileRenumbersTransactionsItsWidthWouldMerge) {
  const Writer& adf = Writers()[4];
  // The first two numbers share their first ten characters, "BNK.201600", and would become one
  // transaction. "BNK.2016" fits as it is. "MEMO.20160000001" is too long, but no other number has
  // its first ten characters, so it may simply be cut.
  addLines({{"BNK.201600001", "1", "2023-01-05", "2023-01-05", "1000", "100", "D"},
            {"BNK.201600001", "2", "2023-01-05", "2023-01-05", "8000", "100", "C"},
            {"BNK.201600002", "1", "2023-01-06", "2023-01-06", "1300", "50", "D"},
            {"BNK.201600002", "2", "2023-01-06", "2023-01-06", "8000", "50", "C"},
            {"BNK.2016", "1", "2023-01-07", "2023-01-07", "1000", "7.5", "D"},
            {"BNK.2016", "2", "2023-01-07", "2023-01-07", "1300", "7.5", "C"},
            {"MEMO.20160000001", "1", "2023-01-08", "2023-01-08", "1000", "3", "D"},
            {"MEMO.20160000001", "2", "2023-01-08", "2023-01-08", "8000", "3", "C"}});
  ASSERT_TRUE(write(adf)) << ErrorModule::ReportText();
  const auto l = lines();
  ASSERT_EQ(l.size(), 9u);
  std::vector<std::string> numbers;
  // The transaction number stands at position 55 in 10 characters; the loop starts at 1 to pass
  // over the header record.
  for (std::size_t i = 1; i < l.size(); ++i) numbers.push_back(flatTrim(l[i].substr(55, 10)));
  // Both lines of a transaction must get the same running number, or it would fall apart when read
  // back. "*T000001*" has nine characters and fits the field.
  EXPECT_EQ(numbers, (std::vector<std::string>{"*T000001*", "*T000001*", "*T000002*", "*T000002*", "BNK.2016",
                                               "BNK.2016", "MEMO.20160", "MEMO.20160"}));
  const auto rows = ErrorModule::Rows();
  for (const std::string r :
       {"Foutcode / naam        : 5  --->  transactienummer langer dan 10 tekens zou in het veld met een ander "
        "samenvallen: vervangen door een volgnummer: 2 transacties",
        "Eerste                        : BNK.201600001 (*T000001*), BNK.201600002 (*T000002*)",
        "Foutcode / naam        : 5  --->  Trnr langer dan 10 tekens: ingekort tot de veldbreedte: 2 waarden"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r << "\n" << ErrorModule::ReportText();

  const fs::path back = dir_ / "back.sqlite";
  ASSERT_EQ(database::CreateTableSet(back, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  ErrorModule::ResetERROR();
  ASSERT_TRUE(clair::ReadFlatFile(back, out_, false).ok) << ErrorModule::ReportText();
  const std::string trialBalance =
      "SELECT accID, printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
      "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels GROUP BY accID ORDER BY accID";
  // The source itself can serve as the expected value here, because its amounts have at most two
  // decimals and its sides are D or C, so writing changes none of them.
  EXPECT_EQ(JoinedRows(back, trialBalance), JoinedRows(db_, trialBalance));
  // Fixed amounts as well, so that two equally wrong results cannot pass: account 1000 has 100 +
  // 7.50 + 3 = 110.50 and account 8000 has 100 + 50 + 3 = 153.00.
  EXPECT_EQ(JoinedRows(back, trialBalance),
            (std::vector<std::string>{"1000|110.50|0.00", "1300|50.00|7.50", "8000|0.00|153.00"}));
  // Every transaction balances on its own.
  EXPECT_EQ(JoinedRows(back, "SELECT Trnr, printf('%.2f', total(CASE amntTp WHEN 'D' THEN amnt ELSE -amnt END)) "
                             "FROM Transactieregels GROUP BY Trnr ORDER BY Trnr"),
            (std::vector<std::string>{"*T000001*|0.00", "*T000002*|0.00", "BNK.2016|0.00", "MEMO.20160|0.00"}));
}

// A stored date with a time (as a reader keeps an xs:dateTime, or a sheet
// gives it) is written as its day by every writer, and each one names the
// field with the stored value, counted per field; midnight drops nothing.
// Twice the same database: the same file and the same report.
TEST_F(LineRules, DatesWithATimeAreWrittenAsTheDayAndNamed) {
  const std::string kept = "Eerste                        : ";
  const std::string head = "Foutcode / naam        : 5  --->  ";
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* dateCreated;
    const char* periodEnd;
    // Whether the stored values hold a time other than midnight, which is what the report has to
    // name.
    bool named;
  };
  // The day is taken as it is written and not converted to another time zone:
  // "2023-01-05T00:00:00+01:00" stays 5 January, although it is still 4 January in UTC. Midnight
  // counts as no time in each of its notations, with a blank or T, with fractions, Z or an offset.
  const Case cases[] = {
      {"times after a blank and after T",
       {{"T1", "1", "2023-01-05 10:30", "2023-01-06T08:15:00", "1000", "100", "D"},
        {"T1", "2", "2023-01-05T10:30:00", "2023-01-06", "8000", "40", "C"},
        {"T1", "3", "2023-01-05T10:30:00+01:00", "2023-01-06", "8000", "30", "C"},
        {"T1", "4", "2023-01-05T23:59:59.5", "2023-01-06", "8000", "30", "C"}},
       "2024-01-01 09:00", "2023-01-31 23:59", true},
      {"plain dates and midnight",
       {{"T1", "1", "2023-01-05", "2023-01-06T00:00:00", "1000", "100", "D"},
        {"T1", "2", "2023-01-05T00:00:00", "2023-01-06T00:00:00.000Z", "8000", "40", "C"},
        {"T1", "3", "2023-01-05 00:00", "2023-01-06", "8000", "30", "C"},
        {"T1", "4", "2023-01-05T00:00:00+01:00", "2023-01-06", "8000", "30", "C"}},
       "2024-01-01T00:00:00", "2023-01-31", false},
  };
  // Both cases must give the same lines, since they differ in the times and not in the days.
  const std::vector<std::string> dated{"4|100.00|100.00", "2023-01-05|100.00|D", "2023-01-05|40.00|C",
                                       "2023-01-05|30.00|C", "2023-01-05|30.00|C"};
  // The effDate of the first line as each file writes its day.
  const auto effDay = [](Shape s) -> std::string {
    // The same day in the notation of each file: day first in the flat file, without dashes
    // between bars in FEC, in quotes in GDPdU.
    switch (s) {
      case Shape::Xaf3: return "<effDate>2023-01-06</effDate>";
      case Shape::Xaf2: return "<effectiveDate>2023-01-06</effectiveDate>";
      case Shape::Adf: return "06-01-2023";
      case Shape::Fec: return "|20230106|";
      case Shape::Gdpdu: return "\"2023-01-06\"";
    }
    return "";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The periods are emptied too, because each case adds its own period 1 and a second one would
    // be written and counted as well.
    exec("DELETE FROM Transactieregels; DELETE FROM Perioden;");
    addLines(c.lines);
    // The start of the period has a midnight time in both cases and must never be reported; its
    // end has a real time in the first case alone.
    exec(std::string("UPDATE Algemeen SET dateCreated = '") + c.dateCreated + "';" +
         "INSERT INTO Perioden (periodNumber, periodDesc, startDatePeriod, endDatePeriod) VALUES ('1', 'januari', "
         "'2023-01-01T00:00:00', '" + c.periodEnd + "')");
    for (const auto& w : Writers()) {
      SCOPED_TRACE(w.name);
      std::vector<std::string> firstFile, firstReport;
      for (int run = 0; run < 2; ++run) {
        // Each run has its own output name while the database stays the same. The report is reset
        // by the second write, so file and rows are copied after each run.
        ASSERT_TRUE(write(w, "run" + std::to_string(run))) << ErrorModule::ReportText();
        const auto file = written(w);
        const auto rows = ErrorModule::Rows();
        auto expected = dated;
        if (w.shape == Shape::Fec || w.shape == Shape::Gdpdu) expected.erase(expected.begin());
        EXPECT_EQ(Summary(w.shape, file), expected);
        std::string all;
        for (const auto& l : file) all += l + "\n";
        EXPECT_NE(all.find(effDay(w.shape)), std::string::npos) << all;
        // Looks for the times anywhere in the file, not just in the dates Summary reads. "T00:00"
        // is there for midnight, which is dropped without a word in the report but may not reach
        // the file either.
        for (const char* time : {"10:30", "08:15", "23:59", "09:00", "T00:00"})
          EXPECT_EQ(all.find(time), std::string::npos) << time << "\n" << all;
        std::vector<std::string> expectedRows;
        if (c.named) {
          // All four lines have a trDt with a time, but the examples stop after three and end in
          // "...", while the count still says 4. The effDate is counted apart, with its one line.
          expectedRows = {head + "trDt met een tijd: alleen de dag geschreven: 4 regels",
                          kept + "M/T1/1 (2023-01-05 10:30), M/T1/2 (2023-01-05T10:30:00), "
                                 "M/T1/3 (2023-01-05T10:30:00+01:00), ...",
                          head + "effDate met een tijd: alleen de dag geschreven: 1 regels",
                          kept + "M/T1/1 (2023-01-06T08:15:00)"};
          // The header's creation date is a date of the XML files, the flat
          // file and the GDPdU general table; the period list only of XAF 3
          // and 4.
          if (w.shape == Shape::Xaf3 || w.shape == Shape::Xaf2 || w.shape == Shape::Adf || w.shape == Shape::Gdpdu) {
            expectedRows.push_back(head + "dateCreated met een tijd: alleen de dag geschreven: 1 waarde");
            expectedRows.push_back(kept + "dateCreated (2024-01-01 09:00)");
          }
          if (w.shape == Shape::Xaf3) {
            expectedRows.push_back(head + "endDatePeriod met een tijd: alleen de dag geschreven: 1 perioden");
            expectedRows.push_back(kept + "1 (2023-01-31 23:59)");
          }
          EXPECT_TRUE(ErrorModule::bIsError.load());
        } else if (w.shape == Shape::Adf || w.shape == Shape::Gdpdu) {
          EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
        }
        for (const auto& r : expectedRows)
          EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r << "\n" << ErrorModule::ReportText();
        std::size_t timeRows = 0;
        for (const auto& r : rows) timeRows += r.find("met een tijd") != std::string::npos;
        // A finding takes two rows, a heading and its examples, and only the heading contains "met
        // een tijd". XAF 3 and 4 expect eight rows and so four headings, FEC four rows and two
        // headings. For plain dates and midnight both sides are 0, which proves that nothing was
        // reported.
        EXPECT_EQ(timeRows, expectedRows.size() / 2) << ErrorModule::ReportText();
        if (run == 0) {
          firstFile = file, firstReport = rows;
        } else {
          // The second run must repeat the first exactly, so neither the file nor the report may
          // depend on the moment of writing or on something the first run left in the database.
          EXPECT_EQ(file, firstFile);
          EXPECT_EQ(rows, firstReport);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvex::test
