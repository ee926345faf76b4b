// Generated journals through the three writers of the journal-line table
// (CSV, XLSX, ODS), each file read back by a reader of the test's own:
// every line once, on its side, with its amount as stored to the last
// decimal, so every account's total and every transaction's balance is the
// source's. Amounts have up to four decimals; the spreadsheets show two and
// keep the value, and the report names the lines with more than two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "export/csv_journal_export.h"
#include "export/journal_export_fixture.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
#include "support/csv_records.h"
#include "support/ods_cells.h"
#include "support/xlsx_cells.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kUnit = 10000;  // amounts in ten-thousandths

struct Line {
  std::string trnr, desc, accID;
  std::int64_t units = 0;  // positive
  bool debit = true;
};

// A decimal text with a point ("1234.5", "-0.0012") in ten-thousandths,
// read digit by digit; a number as a spreadsheet stores a double may carry
// binary noise beyond the fourth decimal, which must round away.
std::int64_t Units(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  const long double v = std::strtold(text.c_str(), nullptr) * kUnit;
  const long double r = std::round(v);
  EXPECT_LT(std::fabs(v - r), 1e-6L) << text;
  return static_cast<std::int64_t>(r);
}

std::string Text(std::int64_t units) {
  std::string frac = std::to_string(units % kUnit);
  frac = std::string(4 - frac.size(), '0') + frac;
  while (frac.size() > 2 && frac.back() == '0') frac.pop_back();
  return std::to_string(units / kUnit) + "." + frac;
}

bool MoreThanCents(std::int64_t units) { return units % 100 != 0; }

std::vector<Line> Generate(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const auto pick = [&](std::uint64_t n) { return static_cast<std::int64_t>(rng() % n); };
  const char* accounts[] = {"1000", "1300", "1600", "8000"};
  std::vector<Line> lines;
  for (int t = 1; t <= 40; ++t) {
    const std::int64_t debits = 1 + pick(3);
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i <= debits; ++i) {
      Line l{"T" + std::to_string(t), "L" + std::to_string(lines.size() + 1), accounts[pick(4)]};
      if (i < debits) {
        // Whole cents, a third decimal or a fourth, as files bring them.
        const std::int64_t scale[] = {100, 10, 1};
        l.units = (1 + pick(9999999 / 100)) * scale[pick(3)];
        sum += l.units;
      } else {
        l.units = sum;
        l.debit = false;
      }
      lines.push_back(std::move(l));
    }
  }
  return lines;
}

// One line as read back: its transaction, account, debit and credit.
struct Back {
  std::string trnr, accID;
  std::int64_t debit = 0, credit = 0, saldo = 0;
  std::string shownDebit, shownCredit;  // what a spreadsheet shows
};

// Column positions of one file's layout.
struct Layout {
  std::size_t trnr, accID, desc, debit, credit, saldo;
};
constexpr Layout kFull{4, 10, 21, 22, 23, 24};    // CSV and XLSX
constexpr Layout kOds{4, 10, 20, 21, 22, 23};     // without GrootboekRGS

std::map<std::string, Back> FromRows(const std::vector<std::vector<std::string>>& rows, const Layout& at,
                                     const std::vector<std::vector<std::string>>* shown = nullptr) {
  std::map<std::string, Back> out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& f = rows[r];
    EXPECT_GT(f.size(), at.saldo) << r;
    if (f.size() <= at.saldo) continue;
    Back b{f[at.trnr], f[at.accID], Units(f[at.debit]), Units(f[at.credit]), Units(f[at.saldo])};
    if (shown) b.shownDebit = (*shown)[r][at.debit], b.shownCredit = (*shown)[r][at.credit];
    EXPECT_TRUE(out.emplace(f[at.desc], b).second) << f[at.desc];
  }
  return out;
}

std::string Column(std::size_t i) {
  std::string s;
  for (std::size_t n = i + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

class JournalTableReadBack : public JournalExportTest {
 protected:
  // sides: the stored amntTp of each line, by its place; "D" or "C" when
  // none is given.
  void store(const std::vector<Line>& lines, const std::vector<std::string>& sides = {}) {
    BeginExport("97");
    exec("DELETE FROM Transactieregels; DELETE FROM Dagboek; DELETE FROM Grootboek;"
         "INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', 'C', '2024');"
         "INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1000', 'C', '2024'), "
         "('1300', 'C', '2024'), ('1600', 'C', '2024'), ('8000', 'C', '2024')");
    db::Connection c(database());
    c.exec("BEGIN");
    auto st = c.prepare(
        "INSERT INTO Transactieregels (jrnID, Trnr, nr, desc, accID, amnt, amntTp, companyIdent, fiscalYear) "
        "VALUES ('M', ?, ?, ?, ?, ?, ?, 'C', '2024')");
    int nr = 0;
    for (const auto& l : lines) {
      const std::size_t at = static_cast<std::size_t>(nr);
      st.bindAll(l.trnr, std::to_string(++nr), l.desc, l.accID, Text(l.units),
                 at < sides.size() ? sides[at] : std::string(l.debit ? "D" : "C"));
      st.run();
      st.reset();
    }
    c.exec("COMMIT");
  }
};

struct JournalWriter {
  const char* name;
  std::function<std::map<std::string, Back>(const fs::path& db, const fs::path& out)> writeAndRead;
};

// The three writers, each with the test's own reader of its file.
const std::vector<JournalWriter>& JournalWriters() {
  static const std::vector<JournalWriter> writers = {
      {"CSV",
       [](const fs::path& db, const fs::path& out) {
         EXPECT_TRUE(flat::WriteCsvJournal(db, out, {})) << ErrorModule::ReportText();
         return FromRows(ParseCsv(ReadFile(out)), kFull);
       }},
      {"XLSX",
       [](const fs::path& db, const fs::path& out) {
         EXPECT_TRUE(flat::WriteXlsxJournal(db, out, 1000000)) << ErrorModule::ReportText();
         const auto x = ReadXlsx(out);
         std::vector<std::vector<std::string>> rows;
         for (std::size_t r = 1;; ++r) {
           if (!x.sheets[0].count("A" + std::to_string(r))) break;
           std::vector<std::string> row;
           for (std::size_t c = 0; c <= kFull.saldo; ++c) {
             const auto it = x.sheets[0].find(Column(c) + std::to_string(r));
             row.push_back(it == x.sheets[0].end() ? std::string() : it->second.value);
             // Amounts are number cells shown with two decimals.
             if (r > 1 && c >= kFull.debit && it != x.sheets[0].end()) {
               EXPECT_TRUE(it->second.isNumber) << Column(c) << r;
               EXPECT_EQ(it->second.numFmt, 4) << Column(c) << r;
             }
           }
           rows.push_back(std::move(row));
         }
         return FromRows(rows, kFull);
       }},
      {"ODS",
       [](const fs::path& db, const fs::path& out) {
         EXPECT_TRUE(flat::WriteOdsJournal(db, out)) << ErrorModule::ReportText();
         const auto tables = ReadOds(out);
         EXPECT_EQ(tables.size(), 1u);
         const auto shown = tables[0].Texts();
         return FromRows(tables[0].Values(), kOds, &shown);
       }},
  };
  return writers;
}

TEST_F(JournalTableReadBack, EveryWriterKeepsEachAmountAsStored) {
  const auto& writers = JournalWriters();
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Line> source = Generate(seed);
    store(source);
    std::int64_t more = 0;
    for (const auto& l : source) more += MoreThanCents(l.units) ? 1 : 0;
    ASSERT_GT(more, 0);
    for (const JournalWriter& w : writers) {
      SCOPED_TRACE(w.name);
      ErrorModule::ResetERROR();
      const auto got = w.writeAndRead(database(), base_ / ("uit" + std::to_string(seed) + "." + w.name));
      const std::string report = ErrorModule::ReportText();
      ASSERT_EQ(got.size(), source.size()) << report;
      std::map<std::string, std::int64_t> accounts, expectedAccounts, transactions;
      for (const auto& l : source) {
        SCOPED_TRACE(l.desc);
        const Back& b = got.at(l.desc);
        EXPECT_EQ(b.trnr, l.trnr);
        EXPECT_EQ(b.accID, l.accID);
        EXPECT_EQ(b.debit, l.debit ? l.units : 0);
        EXPECT_EQ(b.credit, l.debit ? 0 : l.units);
        EXPECT_EQ(b.saldo, l.debit ? l.units : -l.units);
        // Two decimals with a decimal comma on screen, the value whole.
        for (const std::string* t : {&b.shownDebit, &b.shownCredit})
          if (!t->empty()) EXPECT_EQ(t->size() - t->find(','), 3u) << *t;
        accounts[b.accID] += b.debit - b.credit;
        expectedAccounts[l.accID] += l.debit ? l.units : -l.units;
        transactions[b.trnr] += b.saldo;
      }
      EXPECT_EQ(accounts, expectedAccounts);
      for (const auto& [trnr, balance] : transactions) EXPECT_EQ(balance, 0) << trnr;
      // Nothing changed, so no warnings; the note counts what has decimals.
      EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
      EXPECT_NE(report.find("Bedragen met meer dan twee decimalen, geschreven zoals opgeslagen" +
                            std::string(std::string(w.name) == "CSV" ? "" : " (getoond met twee decimalen)") + ": " +
                            std::to_string(more) + " regels"),
                std::string::npos)
          << report;
    }
  }
}

// A side stored with blanks or a line end around it, or in lower case, is
// the side: each line is written on it, so every transaction balances, and
// the padded ones are named; a side that is no D or C is named with the
// column it went to.
TEST_F(JournalTableReadBack, APaddedSideIsWrittenOnItsSideAndNamed) {
  std::vector<Line> source = Generate(7);
  std::vector<std::string> sides;
  const char* debits[] = {" D", "D ", "d", "\tD\r\n", "D"};
  const char* credits[] = {"C ", " c", "\nC", "C"};
  std::size_t padded = 0;
  std::vector<std::string> firstPadded;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::string side = source[i].debit ? debits[i % 5] : credits[i % 4];
    sides.push_back(side);
    const bool isPadded = side.size() > 1;
    if (isPadded && ++padded <= 5) {
      std::string shown;
      for (char c : side) shown += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
      firstPadded.push_back("regel " + std::to_string(i + 1) + " (M " + source[i].trnr + ": \"" + shown + "\")");
    }
  }
  // One more line whose side is no side at all.
  source.push_back({"T99", "X1", "1000", 12300, false});
  sides.push_back("X");
  store(source, sides);
  std::string first;
  for (const auto& f : firstPadded) first += (first.empty() ? "" : ", ") + f;
  for (const JournalWriter& w : JournalWriters()) {
    SCOPED_TRACE(w.name);
    ErrorModule::ResetERROR();
    const auto got = w.writeAndRead(database(), base_ / (std::string("zijde.") + w.name));
    const std::string report = ErrorModule::ReportText();
    ASSERT_EQ(got.size(), source.size()) << report;
    std::map<std::string, std::int64_t> transactions;
    for (const auto& l : source) {
      SCOPED_TRACE(l.desc);
      const Back& b = got.at(l.desc);
      EXPECT_EQ(b.debit, l.debit ? l.units : 0);
      EXPECT_EQ(b.credit, l.debit ? 0 : l.units);
      if (l.trnr != "T99") transactions[b.trnr] += b.saldo;
    }
    for (const auto& [trnr, balance] : transactions) EXPECT_EQ(balance, 0) << trnr;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << report;
    EXPECT_NE(report.find("amntTp met spaties of regeleinden eromheen: het bedrag staat aan zijn kant (Debet of "
                          "Credit): " + std::to_string(padded) + " regels\nEerste                        : " + first +
                          ", ..."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("amntTp is geen D of C: het bedrag staat onder Credit: 1 regel\nEerste                        : "
                          "regel " + std::to_string(source.size()) + " (M T99: \"X\")"),
              std::string::npos)
        << report;
  }
}

// An amount of 17 digits, which a double holds to the cent but a
// spreadsheet's number cell (15 digits) does not: the CSV and ODS files
// keep it, the XLSX file writes it as its exact text and names it.
TEST_F(JournalTableReadBack, AnAmountOfSeventeenDigitsIsWrittenAsStored) {
  const std::int64_t big = 1234567890123456700;  // 123456789012345.67 in ten-thousandths
  store({{"T1", "L1", "1000", big, true}, {"T1", "L2", "8000", big, false}});
  const std::string exact = "123456789012345.67";
  for (const JournalWriter& w : JournalWriters()) {
    if (std::string(w.name) == "XLSX") continue;  // read below: its cells are not all numbers
    SCOPED_TRACE(w.name);
    ErrorModule::ResetERROR();
    const auto got = w.writeAndRead(database(), base_ / (std::string("groot.") + w.name));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.at("L1").debit, big);
    EXPECT_EQ(got.at("L2").credit, big);
    EXPECT_EQ(got.at("L2").saldo, -big);
  }
  ErrorModule::ResetERROR();
  const fs::path out = base_ / "groot.xlsx";
  ASSERT_TRUE(flat::WriteXlsxJournal(database(), out, 1000000)) << ErrorModule::ReportText();
  const auto x = ReadXlsx(out);
  const auto cell = [&](std::size_t column, int row) { return x.sheets[0].at(Column(column) + std::to_string(row)); };
  EXPECT_EQ(cell(kFull.debit, 2).value, exact);
  EXPECT_FALSE(cell(kFull.debit, 2).isNumber);
  EXPECT_EQ(cell(kFull.credit, 3).value, exact);
  EXPECT_EQ(cell(kFull.saldo, 3).value, "-" + exact);
  const std::string report = ErrorModule::ReportText();
  EXPECT_NE(report.find("Bedrag als tekst geschreven"), std::string::npos) << report;
  EXPECT_NE(report.find("cel " + Column(kFull.debit) + "2: " + exact), std::string::npos) << report;
  // An amount a number cell holds stays a number.
  store({{"T1", "L1", "1000", 1234567890123400, true}, {"T1", "L2", "8000", 1234567890123400, false}});
  ErrorModule::ResetERROR();
  ASSERT_TRUE(flat::WriteXlsxJournal(database(), out, 1000000)) << ErrorModule::ReportText();
  const auto y = ReadXlsx(out);
  EXPECT_TRUE(y.sheets[0].at(Column(kFull.debit) + "2").isNumber);
  EXPECT_EQ(ErrorModule::ReportText().find("Bedrag als tekst"), std::string::npos);
}

}  // namespace
}  // namespace sorvex::test
