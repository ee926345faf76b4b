// The shapes of the sheets auditors receive from clients, each through the
// run the wizard starts (reading task, mapping, writer): a line is stored
// as the sheet holds it, cell by cell, or the import is refused naming the
// cells; the trial balance then adds up to a sum of the file made here.
#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/table_sets.h"
#include "editors/trial_balance_editor.h"
#include "manualimport/manual_import_run.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/row_table_fixture.h"
#include "manualimport/xls_fixture.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

// 100/3 as a spreadsheet shows and calculates it: 15 significant digits.
constexpr double kClientSheetThird = 33.3333333333333;


namespace M = ModuleManualImport;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using test::Rows;

// One line of a client's file as the test wrote it: what must be stored.
struct Line {
  std::string date;  // yyyy-mm-dd
  std::string account;
  std::string desc;
  double amount;
  std::optional<double> quantity;
};

// --- XLSX parts, written as a spreadsheet program writes them ---------------

const char kStyles[] =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="dd\-mm\-yyyy"/></numFmts>)"
    R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="0"/>)"
    R"(<xf numFmtId="4" applyNumberFormat="1"/></cellXfs></styleSheet>)";

std::string Text(const std::string& ref, const std::string& text) {
  return R"(<c r=")" + ref + R"(" t="inlineStr"><is><t xml:space="preserve">)" + text + "</t></is></c>";
}
std::string Number(const std::string& ref, const std::string& value) {
  return R"(<c r=")" + ref + R"(" s="3"><v>)" + value + "</v></c>";
}
std::string Date(const std::string& ref, const std::string& serial) {
  return R"(<c r=")" + ref + R"(" s="1"><v>)" + serial + "</v></c>";
}
// A cell of a merged range (or one merely formatted): styled, no value.
std::string Blank(const std::string& ref) { return R"(<c r=")" + ref + R"(" s="2"/>)"; }
std::string Formula(const std::string& ref, const std::string& formula, const std::string& value) {
  return R"(<c r=")" + ref + R"(" s="3"><f>)" + formula + "</f><v>" + value + "</v></c>";
}
std::string Row(int r, const std::vector<std::string>& cells) {
  std::string row = R"(<row r=")" + std::to_string(r) + R"(">)";
  for (const auto& c : cells) row += c;
  return row + "</row>";
}

void WriteBook(const std::filesystem::path& file, const std::vector<std::string>& rows,
               const std::vector<std::string>& merged = {}) {
  std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  for (const auto& r : rows) sheet += r;
  sheet += "</sheetData>";
  if (!merged.empty()) {
    sheet += R"(<mergeCells count=")" + std::to_string(merged.size()) + R"(">)";
    for (const auto& m : merged) sheet += R"(<mergeCell ref=")" + m + R"("/>)";
    sheet += "</mergeCells>";
  }
  sheet += "</worksheet>";
  test::WriteXlsxParts(file, {{"xl/worksheets/sheet1.xml", sheet}, {"xl/styles.xml", kStyles}});
}

// --- the run the wizard starts, with scripted windows -----------------------

class ClientSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = DF::fappDATA;
    DF::fappDATA = dir_.path();
    windows_.showWizard = [this] {
      M::sMICompanyID = "BV1";
      M::sMICompanyName = "Bakker BV";
      M::sMIFiscalYear = "2024";
      M::sMIStartDate = "2024-01-01";
      M::sMIEndDate = "2024-12-31";
      M::fMutationFilelocation = {file_};
      M::fLedgerFilelocation = ledger_;
      M::fCustSuplFilelocation.reset();
      M::bMANSkipFirstRow = true;
      ADF::sSHARE = std::string("ok");
    };
    windows_.runTask = [this] {
      filters::TaskState state;
      const std::int64_t code = DF::iTaskprogressBar.load();
      filters::OpenTask(code, state);
      filters::TaskResult r = filters::RunTaskCode(code, state);
      if (!r.message.empty()) said_.Message(r.message);
      return r;
    };
    // The user gives the roles, ticks rows off and presses "Inlezen"; after
    // a refusal the next set of ticks is tried, as a user would.
    windows_.showMapping = [this] {
      table_ = RowsOfTable();
      const bool ledgerPass = M::sIMPtype == "GRB";
      M::sHEAD = ledgerPass ? ledgerRoles_ : roles_;
      for (const auto& ticks : ledgerPass ? std::vector<std::set<std::int64_t>>{ledgerTicks_} : attempts_) {
        for (std::int64_t r : ticks) M::DSdata.get()->sData.set(static_cast<std::size_t>((r - 1) * M::DSdata.get()->colcount), "1");
        if (manualimport::WritePass(windows_.runTask, said_)) return;
      }
    };
  }
  void TearDown() override {
    DF::fappDATA = old_;
    M::fMutationFilelocation.clear();
    M::fManualFiles.clear();
  }

  static test::SheetRows RowsOfTable() { return test::RowsOf(*M::DSdata.get()); }

  bool Run() { return manualimport::ImportLOOP(windows_, said_); }

  Rows Query(const std::string& sql) {
    db::Connection c(dir_ / "data.sqlite");
    return test::QueryRows(c, sql);
  }

  // The stored lines, cell by cell, with the amount and quantity exactly as
  // stored (a double, not SQLite's 15-digit text).
  void ExpectStored(const std::vector<Line>& lines) {
    db::Connection c(dir_ / "data.sqlite");
    auto st = c.prepare("SELECT trDt, accID, desc, amnt, amntTp, qntity FROM Transactieregels ORDER BY rowid");
    std::size_t i = 0;
    for (; st.step(); ++i) {
      ASSERT_LT(i, lines.size());
      const Line& l = lines[i];
      SCOPED_TRACE("line " + std::to_string(i + 1));
      EXPECT_EQ(st.getText(0), l.date);
      EXPECT_EQ(st.getText(1), l.account);
      EXPECT_EQ(st.getText(2), l.desc);
      EXPECT_EQ(st.getDouble(3), std::fabs(l.amount));
      EXPECT_EQ(st.getText(4), l.amount > 0 ? "D" : "C");
      if (l.quantity) EXPECT_EQ(st.getDouble(5), *l.quantity);
      else EXPECT_TRUE(st.isNull(5));
    }
    EXPECT_EQ(i, lines.size());
  }

  // The trial balance against the file's own sums per account.
  void ExpectTrialBalance(const std::vector<Line>& lines) {
    struct Sum {
      std::int64_t n = 0;
      double debit = 0, credit = 0;
    };
    std::map<std::string, Sum> expected;
    for (const Line& l : lines) {
      Sum& s = expected[l.account];
      ++s.n;
      (l.amount > 0 ? s.debit : s.credit) += std::fabs(l.amount);
    }
    ADFanalyse a;
    a.fDatabase = dir_ / "data.sqlite";
    const Dataset tb = a.DSanalyse(1);
    ASSERT_EQ(tb.rowcount, static_cast<std::int64_t>(expected.size()));
    for (std::int64_t r = 1; r <= tb.rowcount; ++r) {
      const std::string account = tb.GetCell(r, 1);
      SCOPED_TRACE(account);
      ASSERT_EQ(expected.count(account), 1u);
      const Sum& s = expected[account];
      EXPECT_EQ(tb.GetCell(r, 5), std::to_string(s.n));
      EXPECT_NEAR(std::stod(tb.GetCell(r, 6)), s.debit, 1e-9);
      EXPECT_NEAR(std::stod(tb.GetCell(r, 7)), s.credit, 1e-9);
      EXPECT_NEAR(std::stod(tb.GetCell(r, 8)), s.debit - s.credit, 1e-9);
    }
  }

  test::TempDir dir_;
  std::filesystem::path old_, file_;
  manualimport::ManualImportWindows windows_;
  RecordingNotifier said_;
  std::vector<std::string> roles_;
  std::vector<std::set<std::int64_t>> attempts_;  // rows (from 1) ticked off per press of "Inlezen"
  test::SheetRows table_;                         // the row table the mapping window showed
  std::optional<std::filesystem::path> ledger_;   // a ledger file read before the lines
  std::vector<std::string> ledgerRoles_;
  std::set<std::int64_t> ledgerTicks_;
};

// As the task window says it: the task, then the writer's or reader's words.
constexpr char kRefused[] =
    "De taak \"Importeren en converteren naar database\" is mislukt: Niet alle rekeningen, datums en bedragen zijn te "
    "lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:";
constexpr char kCsvUnread[] = "De taak \"Importeren regels CSV\" is mislukt: Het bestand mutaties.csv kon niet worden gelezen: ";
constexpr char kBookUnread[] = "De taak \"Importeren regels Excel\" is mislukt: Het bestand leeg.xlsx kon niet worden gelezen: ";

std::string Merged(const std::string& range) {
  return "; de cel hoort bij de samengevoegde cellen " + range +
         ", waarvan alleen de eerste cel de waarde heeft (maak de samenvoeging ongedaan en vul elke rij)";
}

// Sheets whose lines lack what a stored line needs: nothing is stored, and
// every cell at fault is named with file, sheet, row and column.
TEST_F(ClientSheets, LinesWithoutAccountOrDateAreRefusedNamingTheirCells) {
  struct Case {
    const char* name;
    std::vector<std::string> rows, merged;
    std::vector<std::string> roles;
    std::set<std::int64_t> ticked;
    std::vector<std::string> named;
  } cases[] = {
      {"ledger card with the account in merged cells",
       {Row(1, {Text("A1", "Rekening"), Text("B1", "Datum"), Text("C1", "Omschrijving"), Text("D1", "Bedrag")}),
        Row(2, {Text("A2", "4000"), Date("B2", "45322"), Text("C2", "Huur jan"), Number("D2", "600")}),
        Row(3, {Blank("A3"), Date("B3", "45351"), Text("C3", "Huur feb"), Number("D3", "600")}),
        Row(4, {Blank("A4"), Date("B4", "45382"), Text("C4", "Huur mrt"), Number("D4", "600")}),
        Row(5, {Text("A5", "1000"), Date("B5", "45322"), Text("C5", "Huur jan"), Number("D5", "-600")}),
        Row(6, {Blank("A6"), Date("B6", "45351"), Text("C6", "Huur feb"), Number("D6", "-600")}),
        Row(7, {Blank("A7"), Date("B7", "45382"), Text("C7", "Huur mrt"), Number("D7", "-600")})},
       {"A2:A4", "A5:A7"},
       {"", "accID", "trDt", "desc", "amnt"},
       {1},
       {"cel A3 van blad Blad1 in boek.xlsx: rekeningnummer ontbreekt (lege cel)" + Merged("A2:A4"),
        "cel A4 van blad Blad1 in boek.xlsx: rekeningnummer ontbreekt (lege cel)" + Merged("A2:A4"),
        "cel A6 van blad Blad1 in boek.xlsx: rekeningnummer ontbreekt (lege cel)" + Merged("A5:A7"),
        "cel A7 van blad Blad1 in boek.xlsx: rekeningnummer ontbreekt (lege cel)" + Merged("A5:A7")}},
      {"journal with the date and number on each entry's first line only",
       {Row(1, {Text("A1", "Datum"), Text("B1", "Boekstuk"), Text("C1", "Rekening"), Text("D1", "Bedrag")}),
        Row(2, {Date("A2", "45322"), Text("B2", "M1"), Text("C2", "4000"), Number("D2", "1200")}),
        Row(3, {Text("C3", "1000"), Number("D3", "-1200")}),
        Row(4, {Date("A4", "45351"), Text("B4", "M2"), Text("C4", "4000"), Number("D4", "1200")}),
        Row(5, {Text("C5", "1600"), Number("D5", "-1000")}),
        Row(6, {Text("C6", "1630"), Number("D6", "-200")})},
       {},
       {"", "trDt", "Trnr", "accID", "amnt"},
       {1},
       {"cel A3 van blad Blad1 in boek.xlsx: datum ontbreekt (lege cel)",
        "cel A5 van blad Blad1 in boek.xlsx: datum ontbreekt (lege cel)",
        "cel A6 van blad Blad1 in boek.xlsx: datum ontbreekt (lege cel)"}},
      {"a totals row left unticked",
       {Row(1, {Text("A1", "Grootboekmutaties 2024 Bakker BV")}),
        Row(2, {Text("A2", "Datum"), Text("B2", "Rekening"), Text("C2", "Omschrijving"), Text("D2", "Bedrag")}),
        Row(3, {Text("A3", "(dd-mm-jjjj)"), Text("D3", "(EUR)")}),
        Row(4, {Date("A4", "45322"), Text("B4", "4000"), Text("C4", "Huur"), Number("D4", "1200")}),
        Row(5, {Date("A5", "45322"), Text("B5", "1000"), Text("C5", "Huur"), Number("D5", "-1200")}),
        Row(6, {Text("B6", "Totaal"), Formula("D6", "SUM(D4:D5)", "0")})},
       {},
       {"", "trDt", "accID", "desc", "amnt"},
       {1, 2, 3},
       {"cel A6 van blad Blad1 in boek.xlsx: datum ontbreekt (lege cel)"}},
      {"dates the spreadsheet cannot show",
       {Row(1, {Date("A1", "45322"), Text("B1", "4000"), Number("C1", "10")}),
        Row(2, {Date("A2", "60"), Text("B2", "4000"), Number("C2", "10")}),
        Row(3, {Date("A3", "-1"), Text("B3", "4000"), Number("C3", "10")}),
        Row(4, {Date("A4", "2958466"), Text("B4", "4000"), Number("C4", "10")})},
       {},
       {"", "trDt", "accID", "amnt"},
       {},
       {"cel A2 van blad Blad1 in boek.xlsx is opgemaakt als datum, maar het getal 60 is geen datum die het "
        "rekenprogramma kan tonen",
        "cel A3 van blad Blad1 in boek.xlsx is opgemaakt als datum, maar het getal -1 is geen datum die het "
        "rekenprogramma kan tonen",
        "cel A4 van blad Blad1 in boek.xlsx is opgemaakt als datum, maar het getal 2958466 is geen datum die het "
        "rekenprogramma kan tonen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    file_ = dir_ / "boek.xlsx";
    WriteBook(file_, c.rows, c.merged);
    roles_ = c.roles;
    attempts_ = {c.ticked};
    EXPECT_FALSE(Run());
    std::string message = kRefused;
    for (const auto& n : c.named) message += "\n" + n;
    ASSERT_FALSE(said_.messages.empty());
    EXPECT_EQ(said_.messages.front(), message);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite"));
  }

  // The ledger card as an Excel 97-2003 workbook: the same cells named.
  using C = test::XlsCell;
  std::vector<C> cells = {{0, 0, C::Text, 0, "Rekening"}, {0, 1, C::Text, 0, "Bedrag"}, {1, 0, C::Text, 0, "4000"},
                          {1, 1, C::Number, 600},         {2, 1, C::Number, 600},        {3, 1, C::Number, -1200},
                          {1, 2, C::Date, 45322},         {2, 2, C::Date, 45322},        {3, 2, C::Date, 45322},
                          {3, 0, C::Text, 0, "1000"}};
  file_ = dir_ / "kaart.xls";
  test::WriteFile(file_, test::XlsWorkbook(cells, {{1, 0, 2, 0}}));
  said_.messages.clear();
  roles_ = {"", "accID", "amnt", "trDt"};
  attempts_ = {{1}};
  EXPECT_FALSE(Run());
  ASSERT_FALSE(said_.messages.empty());
  EXPECT_EQ(said_.messages.front(), std::string(kRefused) +
                                        "\ncel A3 van blad Blad1 in kaart.xls: rekeningnummer ontbreekt (lege cel)" +
                                        Merged("A2:A3"));
}

// A journal whose credit line is a formula total balances in its sheet; the
// double the formula leaves (133.82999999999998, 0.30000000000000004) is
// the sheet's 133,83 and 0,3, so it balances here too: in Excel's XLSX and
// in an Excel 97-2003 workbook alike.
TEST_F(ClientSheets, AJournalThatBalancesInItsSheetBalancesToZero) {
  const double total = -(110.6 + 23.23), small = -(0.1 + 0.2);
  ASSERT_NE(total, -133.83);  // the binary tail the sheet does not show
  const auto xlsx = dir_ / "memoriaal.xlsx";
  WriteBook(xlsx, {Row(1, {Text("A1", "70"), Text("B1", "1"), Date("C1", "45322"), Text("D1", "8000"), Number("E1", "110.6")}),
                   Row(2, {Text("A2", "70"), Text("B2", "1"), Date("C2", "45322"), Text("D2", "8001"), Number("E2", "23.23")}),
                   Row(3, {Text("A3", "70"), Text("B3", "1"), Date("C3", "45322"), Text("D3", "1000"),
                           Formula("E3", "-(E1+E2)", "-133.82999999999998")}),
                   Row(4, {Text("A4", "70"), Text("B4", "2"), Date("C4", "45322"), Text("D4", "4000"), Number("E4", "0.1")}),
                   Row(5, {Text("A5", "70"), Text("B5", "2"), Date("C5", "45322"), Text("D5", "4001"), Number("E5", "0.2")}),
                   Row(6, {Text("A6", "70"), Text("B6", "2"), Date("C6", "45322"), Text("D6", "1000"),
                           Formula("E6", "-(E4+E5)", "-0.30000000000000004")})});
  const auto xls = dir_ / "memoriaal.xls";
  {
    using C = test::XlsCell;
    std::vector<C> cells;
    const struct {
      const char* trnr;
      const char* acc;
      double amount;
      bool formula;
    } rows[] = {{"1", "8000", 110.6, false}, {"1", "8001", 23.23, false}, {"1", "1000", total, true},
                {"2", "4000", 0.1, false},   {"2", "4001", 0.2, false},   {"2", "1000", small, true}};
    for (std::uint16_t r = 0; r < 6; ++r) {
      cells.push_back({r, 0, C::Text, 0, "70"});
      cells.push_back({r, 1, C::Text, 0, rows[r].trnr});
      cells.push_back({r, 2, C::Date, 45322});
      cells.push_back({r, 3, C::Text, 0, rows[r].acc});
      cells.push_back({r, 4, rows[r].formula ? C::FormulaNumber : C::Number, rows[r].amount});
    }
    test::WriteFile(xls, test::XlsWorkbook(cells));
  }
  for (const auto& book : {xlsx, xls}) {
    SCOPED_TRACE(book.filename().string());
    std::filesystem::remove(dir_ / "data.sqlite");
    said_.messages.clear();
    file_ = book;
    roles_ = {"", "jrnID", "Trnr", "trDt", "accID", "amnt"};
    attempts_ = {{}};
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored({{"2024-01-31", "8000", "", 110.6},
                  {"2024-01-31", "8001", "", 23.23},
                  {"2024-01-31", "1000", "", -133.83},
                  {"2024-01-31", "4000", "", 0.1},
                  {"2024-01-31", "4001", "", 0.2},
                  {"2024-01-31", "1000", "", -0.3}});
    ADFanalyse a;
    a.fDatabase = dir_ / "data.sqlite";
    const Dataset journals = a.DSanalyse(2);
    ASSERT_EQ(journals.rowcount, 1);
    std::int64_t saldo = 0;
    for (std::int64_t c = 1; c <= journals.colcount; ++c)
      if (journals.GetHead(c) == "Saldo") saldo = c;
    ASSERT_GT(saldo, 0);
    EXPECT_EQ(std::stod(journals.GetCell(1, saldo)), 0.0) << journals.GetCell(1, saldo);
    EXPECT_EQ(a.DSanalyse(18).rowcount, 0) << "no booking out of balance";
  }
}

// The same sheets, mended or with the rows that are no lines ticked off:
// every line stored as the sheet holds it, the trial balance the file's sum.
TEST_F(ClientSheets, MendedSheetsAreStoredCellByCellAndAddUp) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> roles;
    std::vector<std::set<std::int64_t>> attempts;
    std::vector<Line> lines;
  } cases[] = {
      {"ledger card with the account on every line",
       {Row(1, {Text("A1", "Rekening"), Text("B1", "Datum"), Text("C1", "Omschrijving"), Text("D1", "Bedrag")}),
        Row(2, {Text("A2", "4000"), Date("B2", "45322"), Text("C2", "Huur jan"), Number("D2", "600")}),
        Row(3, {Text("A3", "4000"), Date("B3", "45351"), Text("C3", "Huur feb"), Number("D3", "600")}),
        Row(4, {Text("A4", "4000"), Date("B4", "45382"), Text("C4", "Huur mrt"), Number("D4", "1800")}),
        Row(5, {Text("A5", "1000"), Date("B5", "45382"), Text("C5", "Huur"), Number("D5", "-3000")})},
       {"", "accID", "trDt", "desc", "amnt"},
       {{1}},
       {{"2024-01-31", "4000", "Huur jan", 600},
        {"2024-02-29", "4000", "Huur feb", 600},
        {"2024-03-31", "4000", "Huur mrt", 1800},
        {"2024-03-31", "1000", "Huur", -3000}}},
      {"title, two header rows and a totals row, all ticked off",
       {Row(1, {Text("A1", "Grootboekmutaties 2024 Bakker BV")}),
        Row(2, {Text("A2", "Datum"), Text("B2", "Rekening"), Text("C2", "Omschrijving"), Text("D2", "Bedrag")}),
        Row(3, {Text("A3", "(dd-mm-jjjj)"), Text("D3", "(EUR)")}),
        Row(4, {Date("A4", "45322"), Text("B4", "4000"), Text("C4", "Huur\nkantoor"), Number("D4", "1200")}),
        Row(5, {Date("A5", "45322"), Text("B5", "1000"), Text("C5", "Huur"), Number("D5", "-1200")}),
        Row(6, {Text("B6", "Totaal"), Formula("D6", "SUM(D4:D5)", "0")})},
       {"", "trDt", "accID", "desc", "amnt"},
       // First the totals row is forgotten, then ticked off too.
       {{1, 2, 3}, {6}},
       {{"2024-01-31", "4000", "Huur\nkantoor", 1200}, {"2024-01-31", "1000", "Huur", -1200}}},
      {"formula values and quantities with three decimals",
       {Row(1, {Date("A1", "45322"), Text("B1", "4000"), Formula("C1", "100/3", "33.333333333333336"), Number("D1", "0.125")}),
        Row(2, {Date("A2", "45322"), Text("B2", "4000"), Formula("C2", "100/3", "33.333333333333336"), Number("D2", "2.5")}),
        Row(3, {Date("A3", "45322"), Text("B3", "4010"), Formula("C3", "100/3", "33.333333333333336"), Number("D3", "-1")}),
        Row(4, {Date("A4", "45322"), Text("B4", "1000"), Number("C4", "-100"), Number("D4", "1234.567")})},
       {"", "trDt", "accID", "amnt", "qntity"},
       {{}},
       {{"2024-01-31", "4000", "", kClientSheetThird, 0.125},
        {"2024-01-31", "4000", "", kClientSheetThird, 2.5},
        {"2024-01-31", "4010", "", kClientSheetThird, -1},
        {"2024-01-31", "1000", "", -100, 1234.567}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    std::filesystem::remove(dir_ / "data.sqlite");
    file_ = dir_ / "boek.xlsx";
    WriteBook(file_, c.rows);
    roles_ = c.roles;
    attempts_ = c.attempts;
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored(c.lines);
    ExpectTrialBalance(c.lines);
  }
  // The quantities and formula values as the mapping window showed them.
  EXPECT_EQ(table_[1], (std::vector<std::string>{"", "2024-01-31", "4000", "33,3333333333333", "0,125"}));
  EXPECT_EQ(table_[4], (std::vector<std::string>{"", "2024-01-31", "1000", "-100", "1234,567"}));
}

// Written by a spreadsheet library and as an Excel 97-2003 workbook: number
// cells at their value, in every role, and the dates as their days. The
// library writes a number with 16 digits, Excel 97-2003 keeps the double of
// a formula's value itself: each is stored as its file holds it.
TEST_F(ClientSheets, NumberCellsOfEveryWorkbookKindAreReadAtTheirValue) {
  const auto linesWith = [](double third) {
    return std::vector<Line>{{"2024-01-31", "4000", "", third, 0.125},
                             {"2024-01-31", "4000", "", third, 1234.567},
                             {"2024-01-31", "4000", "", third, 1e-7},
                             {"2024-01-31", "1000", "", -100, std::nullopt}};
  };
  const std::vector<Line> lines = linesWith(kClientSheetThird);
  // The account as a number cell: 4000 stays "4000".
  const auto library = dir_ / "bibliotheek.xlsx";
  {
    lxw_workbook* wb = workbook_new(library.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Mutaties");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd-mm-yyyy");
    lxw_datetime day = {2024, 1, 31, 0, 0, 0};
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const auto row = static_cast<lxw_row_t>(r);
      worksheet_write_datetime(ws, row, 0, &day, date);
      worksheet_write_number(ws, row, 1, std::stod(lines[r].account), nullptr);
      // The library asks for its formulas to be calculated on opening, so
      // only plain numbers count here.
      worksheet_write_number(ws, row, 2, lines[r].amount > 0 ? 100.0 / 3 : lines[r].amount, nullptr);
      if (lines[r].quantity) worksheet_write_number(ws, row, 3, *lines[r].quantity, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  const auto xls = dir_ / "oud.xls";
  {
    using C = test::XlsCell;
    std::vector<C> cells;
    for (std::uint16_t r = 0; r < lines.size(); ++r) {
      cells.push_back({r, 0, C::Date, 45322});
      cells.push_back({r, 1, C::Number, std::stod(lines[r].account)});
      if (lines[r].amount > 0) cells.push_back({r, 2, C::FormulaNumber, 100.0 / 3});
      else cells.push_back({r, 2, C::Number, lines[r].amount});
      if (lines[r].quantity) cells.push_back({r, 3, C::Number, *lines[r].quantity});
    }
    test::WriteFile(xls, test::XlsWorkbook(cells));
  }
  const struct {
    std::filesystem::path file;
    std::string third;  // the formula's value as the file holds it
  } files[] = {{library, "33.33333333333334"}, {xls, "33.333333333333336"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file.filename().string());
    std::filesystem::remove(dir_ / "data.sqlite");
    said_.messages.clear();
    file_ = f.file;
    roles_ = {"", "trDt", "accID", "amnt", "qntity"};
    attempts_ = {{}};
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    // Either double of the formula is the spreadsheet's 33,3333333333333.
    EXPECT_EQ(table_[3], (std::vector<std::string>{"", "2024-01-31", "4000", "33,3333333333333", "0,0000001"}));
    ExpectStored(linesWith(kClientSheetThird));
    ExpectTrialBalance(linesWith(kClientSheetThird));
  }
}

// A CSV file as a spreadsheet program saves it: byte-order mark, CR LF
// between rows, a line feed (Alt+Enter) inside a quoted description,
// quotes and separators inside it, a Dutch and a bracketed negative amount.
TEST_F(ClientSheets, QuotedCsvFieldsKeepTheirLineEndsAndMessagesCountTheFilesLines) {
  const std::string head = "\xEF\xBB\xBF" "Datum;Rekening;Omschrijving;Bedrag\r\n";
  const std::string body = "31-01-2024;4000;\"Huur\njanuari\";1.200,00\r\n"
                           "31-01-2024;1000;\"Huur \"\"kantoor\"\"\r\nfebruari; \xE2\x82\xAC 1.200\";(1.200,00)\r\n"
                           "01-02-2024;4000;\"Caf\xC3\xA9\n\nMa\xC3\xABlle\";-12,5\r\n"
                           "01-02-2024;1630;;12,50\r\n";
  file_ = dir_ / "mutaties.csv";
  roles_ = {"", "trDt", "accID", "desc", "amnt"};
  attempts_ = {{1}};
  const std::vector<Line> lines = {{"2024-01-31", "4000", "Huur\njanuari", 1200},
                                   {"2024-01-31", "1000", "Huur \"kantoor\"\r\nfebruari; \xE2\x82\xAC 1.200", -1200},
                                   {"2024-02-01", "4000", "Caf\xC3\xA9\n\nMa\xC3\xABlle", -12.5},
                                   {"2024-02-01", "1630", "", 12.5}};
  // The same file saved as UTF-8 with its mark and as windows-1252.
  std::string windows1252 = head.substr(3) + body;
  for (const auto& [utf8, cp] : {std::pair<std::string, std::string>{"\xE2\x82\xAC", "\x80"}, {"\xC3\xA9", "\xE9"}, {"\xC3\xAB", "\xEB"}})
    for (std::size_t at; (at = windows1252.find(utf8)) != std::string::npos;) windows1252.replace(at, utf8.size(), cp);
  for (const std::string& bytes : {head + body, windows1252}) {
    std::filesystem::remove(dir_ / "data.sqlite");
    said_.messages.clear();
    test::WriteFile(file_, bytes);
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored(lines);
    ExpectTrialBalance(lines);
  }

  struct Refusal {
    const char* name;
    std::string text;
    std::string message;
  } refusals[] = {
      {"a bad amount after two lines of one record",
       head + "31-01-2024;4000;\"Huur\r\njanuari\";1.200,00\r\n31-01-2024;1000;Huur;abc\r\n",
       std::string(kRefused) + "\nregel 4 van mutaties.csv, kolom DATA004: geen bedrag \"abc\""},
      {"a quote left open to the end of the file",
       head + "31-01-2024;4000;Huur;1.200,00\r\n31-01-2024;1000;\"Huur;-1.200,00\r\n01-02-2024;1000;x;1\r\n",
       std::string(kCsvUnread) +
           "regel 3: het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten."},
      {"a description left empty where an account is needed",
       head + "31-01-2024;;Huur;1.200,00\r\n",
       std::string(kRefused) + "\nregel 2 van mutaties.csv, kolom DATA002: rekeningnummer ontbreekt (lege cel)"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    said_.messages.clear();
    std::filesystem::remove(dir_ / "data.sqlite");
    test::WriteFile(file_, r.text);
    EXPECT_FALSE(Run());
    ASSERT_FALSE(said_.messages.empty());
    EXPECT_EQ(said_.messages.front(), r.message);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite"));
  }
}

// "Importeer KOBA": a client's trial balance with a title, balances of three
// decimals and formula totals; an account left empty on a line that is no
// total is refused by its cell and the stored balance stays as it was;
// ticked off, the balances are stored at their value.
TEST_F(ClientSheets, ATrialBalanceWorkbookIsStoredAtItsValuesOrRefusedByItsCells) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  {
    db::Connection c(dir_ / "data.sqlite");
    c.exec("INSERT INTO Kolommenbalans VALUES ('9','oud',NULL,1,1,'G','BV1','2024')");
  }
  file_ = dir_ / "saldi.xlsx";
  WriteBook(file_, {Row(1, {Text("A1", "Kolommenbalans 2024")}),
                    Row(2, {Text("A2", "Rekening"), Text("B2", "Naam"), Text("C2", "Saldo"), Text("D2", "Vorig jaar")}),
                    Row(3, {Number("A3", "1000"), Text("B3", "Kas"), Number("C3", "1234.567"), Formula("D3", "1/8", "0.125")}),
                    Row(4, {Text("A4", "8000"), Text("B4", "Omzet"), Number("C4", "-1234.567"), Number("D4", "-0.125")}),
                    Row(5, {Text("B5", "Totaal"), Formula("C5", "SUM(C3:C4)", "0"), Formula("D5", "SUM(D3:D4)", "0")})});
  roles_ = {"", "accID", "accDesc", "AmtCurrent", "AmtPrevious"};
  const Rows before{{"9", "oud", "1.0", "G", "2024"}};
  const auto stored = [this] {
    return Query("SELECT accID, accDesc, AmtCurrent, mappingGroup, fiscalYear FROM Kolommenbalans ORDER BY accID");
  };
  attempts_ = {{1, 2}};
  manualimport::ImportTrialBalance(windows_, file_, {"BV1", "2024", "G2"}, said_);
  EXPECT_EQ(said_.messages, (std::vector<std::string>{
                                "Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand "
                                "aan:\ncel A5 van blad Blad1 in saldi.xlsx: rekeningnummer ontbreekt (lege cel)"}));
  EXPECT_EQ(stored(), before);

  said_.messages.clear();
  attempts_ = {{1, 2, 5}};
  manualimport::ImportTrialBalance(windows_, file_, {"BV1", "2024", "G2"}, said_);
  EXPECT_TRUE(said_.messages.empty()) << said_.messages.front();
  db::Connection c(dir_ / "data.sqlite");
  auto st = c.prepare("SELECT accID, accDesc, AmtCurrent, AmtPrevious, mappingGroup FROM Kolommenbalans ORDER BY accID");
  const struct {
    const char *account, *name;
    double current, previous;
  } expected[] = {{"1000", "Kas", 1234.567, 0.125}, {"8000", "Omzet", -1234.567, -0.125}};
  for (const auto& e : expected) {
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), e.account);
    EXPECT_EQ(st.getText(1), e.name);
    EXPECT_EQ(st.getDouble(2), e.current);
    EXPECT_EQ(st.getDouble(3), e.previous);
    EXPECT_EQ(st.getText(4), "G2");
  }
  EXPECT_FALSE(st.step());
}

// "Importeer KOBA" of the usual two-column layout: Debet and Credit, one of
// the two filled per row. Mapped as debit and credit the saldo is debit
// minus credit; the debit column alone mapped as the saldo refuses the
// rows whose debit cell is empty, naming those cells, and stores nothing.
TEST_F(ClientSheets, ATrialBalanceOfDebitAndCreditColumnsIsStoredAsTheirSaldoOrRefusedByItsEmptyCells) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  file_ = dir_ / "debetcredit.xlsx";
  WriteBook(file_, {Row(1, {Text("A1", "Rekening"), Text("B1", "Naam"), Text("C1", "Debet"), Text("D1", "Credit")}),
                    Row(2, {Number("A2", "1000"), Text("B2", "Kas"), Number("C2", "1250.10")}),
                    Row(3, {Number("A3", "1600"), Text("B3", "Crediteuren"), Number("D3", "300.30")}),
                    Row(4, {Number("A4", "8000"), Text("B4", "Omzet"), Number("C4", "0.1"), Number("D4", "949.9")})});
  attempts_ = {{1}};

  struct TwoColumnCase {
    const char* name;
    std::vector<std::string> roles;
    std::vector<std::string> messages;
    std::vector<std::tuple<std::string, std::string, double>> rows;  // account, name, saldo
  };
  const TwoColumnCase cases[] = {
      {"debit and credit",
       {"", "accID", "accDesc", "AmtCurrentDebit", "AmtCurrentCredit"},
       {},
       {{"1000", "Kas", 1250.10}, {"1600", "Crediteuren", -300.30}, {"8000", "Omzet", -949.8}}},
      {"the debit column as the saldo",
       {"", "accID", "accDesc", "AmtCurrent"},
       {"Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\n"
        "cel C3 van blad Blad1 in debetcredit.xlsx: saldo ontbreekt (lege cel)"},
       {}},
      {"a debit column without its credit column",
       {"", "accID", "accDesc", "AmtCurrentDebit"},
       {"Er is een debetkolom maar geen creditkolom voor het saldo van het boekjaar; de kolommenbalans is niet "
        "gewijzigd."},
       {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    {
      db::Connection c(dir_ / "data.sqlite");
      c.exec("DELETE FROM Kolommenbalans");
    }
    said_.messages.clear();
    roles_ = k.roles;
    manualimport::ImportTrialBalance(windows_, file_, {"BV1", "2024", "G"}, said_);
    EXPECT_EQ(said_.messages, k.messages);
    db::Connection c(dir_ / "data.sqlite");
    auto st = c.prepare("SELECT accID, accDesc, AmtCurrent FROM Kolommenbalans ORDER BY accID");
    for (const auto& [account, name, saldo] : k.rows) {
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.getText(0), account);
      EXPECT_EQ(st.getText(1), name);
      EXPECT_EQ(st.getDouble(2), saldo);  // to the cent, no binary tail of the subtraction
    }
    EXPECT_FALSE(st.step());
  }
}

// "Importeer KOBA" of a sheet as LibreOffice Calc writes it when a signed
// balance is split over Debet and Credit by formula: the credit cells keep
// their minus, an account of zero balance leaves both formulas empty ("")
// and the totals are formulas on a row without an account. Each column is
// read on its own side, the minus cells named; a zero account is stored at
// 0 and counted; a credit column of both signs is refused by the cells of
// the fewer; a sheet that does not balance is stored and said so, with the
// difference. Every expectation comes from the test's own table.
TEST_F(ClientSheets, ATrialBalanceOfSignedCreditsIsReadOnEachColumnsSide) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  struct Account {
    const char* number;
    const char* name;
    std::optional<long long> cents;  // the signed balance; none: zero, both formulas empty
    bool typedCredit = false;        // a credit typed without its minus (a hand-made sheet)
  };
  const std::vector<Account> accounts = {
      {"1000", "Kas", 1500000},          {"1100", "Bank", std::nullopt}, {"1300", "Debiteuren", 746654},
      {"1600", "Crediteuren", -1334200}, {"1700", "Belastingen", -500000}, {"4000", "Huur", std::nullopt},
      {"8000", "Omzet", -412454}};
  const auto amount = [](long long cents) {
    const long long a = cents < 0 ? -cents : cents;
    char b[48];
    std::snprintf(b, sizeof b, "%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
    return std::string(b);
  };
  // The workbook: shared strings, formulas with their cached values, the
  // empty text of a formula that gives "" written as t="str".
  const auto book = [&](const std::vector<Account>& rows) {
    std::vector<std::string> strings = {"Rekening", "Omschrijving", "Saldo", "Debet", "Credit", "Totaal"};
    const auto shared = [&](const std::string& text) {
      const auto at = std::find(strings.begin(), strings.end(), text);
      if (at != strings.end()) return std::to_string(at - strings.begin());
      strings.push_back(text);
      return std::to_string(strings.size() - 1);
    };
    const auto str = [&](const std::string& ref, const std::string& text) {
      return R"(<c r=")" + ref + R"(" s="0" t="s"><v>)" + shared(text) + "</v></c>";
    };
    const auto formula = [](const std::string& ref, const std::string& f, const std::optional<std::string>& value) {
      return value ? R"(<c r=")" + ref + R"(" s="0" t="n"><f aca="false">)" + f + "</f><v>" + *value + "</v></c>"
                   : R"(<c r=")" + ref + R"(" s="0" t="str"><f aca="false">)" + f + "</f><v></v></c>";
    };
    std::string data = R"(<row r="1">)" + str("A1", "Rekening") + str("B1", "Omschrijving") + str("C1", "Saldo") +
                       str("D1", "Debet") + str("E1", "Credit") + "</row>";
    long long debit = 0, credit = 0;
    int r = 2;
    for (const Account& a : rows) {
      const std::string n = std::to_string(r);
      data += R"(<row r=")" + n + R"(">)" + R"(<c r="A)" + n + R"(" s="0" t="n"><v>)" + a.number + "</v></c>" +
              str("B" + n, a.name);
      std::optional<std::string> d, c;
      if (a.cents) {
        data += R"(<c r="C)" + n + R"(" s="0" t="n"><v>)" + amount(*a.cents) + "</v></c>";
        if (*a.cents > 0) d = amount(*a.cents), debit += *a.cents;
        if (*a.cents < 0) c = amount(a.typedCredit ? -*a.cents : *a.cents), credit += *a.cents;
      }
      data += formula("D" + n, "IF(C" + n + "&gt;0,C" + n + ",\"\")", d) +
              formula("E" + n, "IF(C" + n + "&lt;0,C" + n + ",\"\")", c) + "</row>";
      ++r;
    }
    const std::string n = std::to_string(r), last = std::to_string(r - 1);
    data += R"(<row r=")" + n + R"(">)" + str("B" + n, "Totaal") + formula("D" + n, "SUM(D2:D" + last + ")", amount(debit)) +
            formula("E" + n, "SUM(E2:E" + last + ")", amount(credit)) + "</row>";
    std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
                      std::to_string(strings.size()) + R"(" uniqueCount=")" + std::to_string(strings.size()) + R"(">)";
    for (const auto& t : strings) sst += R"(<si><t xml:space="preserve">)" + t + "</t></si>";
    sst += "</sst>";
    test::WriteXlsxParts(file_, {{"xl/worksheets/sheet1.xml", test::SheetXml(data)},
                                 {"xl/sharedStrings.xml", sst},
                                 {"xl/styles.xml", kStyles}});
    return r;  // the totals row
  };
  file_ = dir_ / "koba.xlsx";
  roles_ = {"", "accID", "accDesc", "", "AmtCurrentDebit", "AmtCurrentCredit"};
  const auto stored = [this] {
    return Query("SELECT accID, AmtCurrent FROM Kolommenbalans WHERE companyIdent = 'BV1' AND fiscalYear = '2024' "
                 "ORDER BY accID");
  };

  struct Case {
    const char* name;
    std::vector<Account> rows;
    std::set<std::int64_t> alsoTicked;  // account rows (from 2) ticked off as well
    bool refused;
  };
  std::vector<Account> bothSigns = accounts;
  bothSigns[3].typedCredit = true;  // 1600 typed as 13342.00 in the credit column
  const Case cases[] = {
      {"signed credits, zero rows and formula totals", accounts, {}, false},
      {"a credit column of both signs", bothSigns, {}, true},
      {"a sheet that does not balance", accounts, {4}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      db::Connection c(dir_ / "data.sqlite");
      c.exec("DELETE FROM Kolommenbalans; INSERT INTO Kolommenbalans VALUES ('9','oud',NULL,1,1,'G','BV1','2024')");
    }
    const Rows before = stored();
    said_.messages.clear();
    const int totals = book(k.rows);
    std::set<std::int64_t> ticks{1, totals};
    ticks.insert(k.alsoTicked.begin(), k.alsoTicked.end());
    attempts_ = {ticks};
    manualimport::ImportTrialBalance(windows_, file_, {"BV1", "2024", "G"}, said_);
    ASSERT_EQ(said_.messages.size(), 1u);
    const std::string& said = said_.messages.front();
    if (k.refused) {
      EXPECT_EQ(stored(), before);
      EXPECT_EQ(said.rfind("Niet alle saldi zijn te lezen.", 0), 0u) << said;
      // The one credit without a minus is the fewer: named, and only it.
      EXPECT_NE(said.find("cel E5 van blad Blad1 in koba.xlsx"), std::string::npos) << said;
      EXPECT_NE(said.find("\"13342\""), std::string::npos) << said;
      for (const char* other : {"cel E6", "cel E8"}) EXPECT_EQ(said.find(other), std::string::npos) << said;
      continue;
    }
    // The test's own table: each account on its side, a zero account at 0.
    Rows expected;
    long long sum = 0;
    std::vector<std::string> minusCells;
    int zero = 0;
    for (std::size_t i = 0; i < k.rows.size(); ++i) {
      const int row = static_cast<int>(i) + 2;
      if (k.alsoTicked.count(row)) continue;
      const Account& a = k.rows[i];
      const long long cents = a.cents.value_or(0);
      sum += cents;
      if (!a.cents) ++zero;
      if (cents < 0) minusCells.push_back("cel E" + std::to_string(row) + " van blad Blad1 in koba.xlsx");
      char shown[48];
      std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(cents) / 100);
      std::string text = shown;
      if (cents % 10 != 0) text = amount(cents);
      expected.push_back({a.number, cents == 0 ? "0.0" : text});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored(), expected);
    EXPECT_NE(said.find(std::to_string(minusCells.size()) + " bedragen met een minteken"), std::string::npos) << said;
    for (const std::string& cell : minusCells) EXPECT_NE(said.find(cell), std::string::npos) << cell << "\n" << said;
    EXPECT_NE(said.find(std::to_string(zero) + " rekeningen zonder saldo (debet en credit leeg) zijn opgeslagen met saldo 0,00."),
              std::string::npos)
        << said;
    const editors::TrialBalanceView view = editors::LoadTrialBalance(dir_ / "data.sqlite", "BV1", "2024");
    EXPECT_EQ(std::llround(view.sumCurrent * 100), sum);
    if (sum == 0) {
      EXPECT_EQ(said.find("sluit niet"), std::string::npos) << said;
    } else {
      const std::string difference = amount(sum < 0 ? -sum : sum);
      std::string dutch = difference;
      std::replace(dutch.begin(), dutch.end(), '.', ',');
      if (dutch.size() > 6) dutch.insert(dutch.size() - 6, ".");
      EXPECT_NE(said.find("het boekjaar sluit niet: debet en credit verschillen " + dutch), std::string::npos) << said;
    }
  }
}

// A workbook that yields no rows says so, and a sheet that is no XML says in
// Dutch what is wrong before the parser's own words.
TEST_F(ClientSheets, AWorkbookWithoutRowsOrWithBrokenXmlIsNamed) {
  const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  struct Case {
    const char* name;
    std::string sheet;
    std::string message;
  } cases[] = {
      {"no filled cell", "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" s=\"2\"/></row></sheetData></worksheet>",
       std::string(kBookUnread) +
           "het eerste werkblad (Blad1) bevat geen enkele gevulde cel; alleen het eerste werkblad wordt ingelezen."},
      {"an entity from outside",
       "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><worksheet " + ns +
           "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row></sheetData></worksheet>",
       std::string(kBookUnread) +
           "onderdeel xl/worksheets/sheet1.xml bevat een documenttypedeclaratie (DOCTYPE), die een werkboek niet hoort "
           "te hebben; zo'n werkboek wordt niet ingelezen."},
      {"a sheet relationship that points at the workbook itself", "",
       std::string(kBookUnread) +
           "het eerste werkblad (Blad1) bevat geen enkele gevulde cel; alleen het eerste werkblad wordt ingelezen."},
      {"a broken tag", "<worksheet " + ns + "><sheetData><row r=\"1\"></sheetData></worksheet>",
       std::string(kBookUnread) +
           "onderdeel xl/worksheets/sheet1.xml is geen geldige XML: een sluitend element dat niet bij het geopende "
           "past op regel 1, kolom 102 (melding van de XML-lezer: mismatched tag)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    file_ = dir_ / "leeg.xlsx";
    std::map<std::string, std::string> parts{{"xl/styles.xml", kStyles}};
    if (!c.sheet.empty()) parts["xl/worksheets/sheet1.xml"] = c.sheet;
    else
      parts["xl/_rels/workbook.xml.rels"] =
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="workbook.xml"/></Relationships>)";
    test::WriteXlsxParts(file_, parts);
    roles_ = {"", "trDt", "accID", "amnt"};
    attempts_ = {{}};
    EXPECT_FALSE(Run());
    ASSERT_FALSE(said_.messages.empty());
    EXPECT_EQ(said_.messages.front(), c.message);
  }
}


// --- more shapes: styles, shared strings, rich text and the 1904 count --------

// Number formats a client's sheet uses: a date, a date with a time, a
// percentage, a euro amount, an accounting format.
const char kShapeStyles[] =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="3">)"
    R"(<numFmt numFmtId="164" formatCode="dd\-mm\-yyyy"/><numFmt numFmtId="165" formatCode="dd\-mm\-yyyy\ hh:mm"/>)"
    R"(<numFmt numFmtId="166" formatCode="&quot;&#8364;&quot;\ #,##0.00;[Red]\-&quot;&#8364;&quot;\ #,##0.00"/></numFmts>)"
    R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="165" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="10" applyNumberFormat="1"/><xf numFmtId="166" applyNumberFormat="1"/><xf numFmtId="44" applyNumberFormat="1"/>)"
    R"(</cellXfs></styleSheet>)";

std::string Styled(const std::string& ref, int style, const std::string& inner, const std::string& type = "") {
  return R"(<c r=")" + ref + R"(" s=")" + std::to_string(style) + '"' + (type.empty() ? "" : R"( t=")" + type + '"') + ">" +
         inner + "</c>";
}

void WriteShapeBook(const std::filesystem::path& file, const std::vector<std::string>& rows, const std::string& shared,
                    bool date1904, const std::vector<std::string>& merged = {}) {
  std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  for (const auto& r : rows) sheet += r;
  sheet += "</sheetData>";
  if (!merged.empty()) {
    sheet += "<mergeCells>";
    for (const auto& m : merged) sheet += R"(<mergeCell ref=")" + m + R"("/>)";
    sheet += "</mergeCells>";
  }
  sheet += "</worksheet>";
  std::map<std::string, std::string> parts{{"xl/worksheets/sheet1.xml", sheet}, {"xl/styles.xml", kShapeStyles}};
  parts["xl/sharedStrings.xml"] =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + shared + "</sst>";
  if (date1904)
    parts["xl/workbook.xml"] =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/><sheets>)"
        R"(<sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  test::WriteXlsxParts(file, parts);
}

// A journal as a client's spreadsheet holds it: shared strings with rich
// text runs and Alt+Enter breaks, a date with a time, percentages, euro and
// accounting formats, a shared formula, a formula giving text, a number
// cell as account, texts that look like numbers and dates. In the 1900 and
// the 1904 count, every cell is stored as the sheet holds it.
TEST_F(ClientSheets, FormattedCellsRichTextAndBothDateCountsAreStoredAsTheSheetHoldsThem) {
  const std::string shared =
      "<si><t>Datum</t></si><si><t>Rekening</t></si><si><t>Omschrijving</t></si><si><t>Bedrag</t></si>"
      "<si><t>Aantal</t></si>"
      // 5: rich text over a line break, with a phonetic run that is no text
      R"(<si><r><rPr><b/></rPr><t>Huur</t></r><r><t xml:space="preserve">&#10;januari</t></r><rPh sb="0" eb="1"><t>x</t></rPh></si>)"
      "<si><t>4000</t></si><si><t>0100</t></si><si><t>31-01-2024</t></si><si><t>1.234,50</t></si>"  // 6..9
      "<si><t>(0,30)</t></si>";                                                                       // 10
  const auto rows = [](int offset) {
    const auto serial = [offset](int s) { return std::to_string(s - offset); };
    return std::vector<std::string>{
        Row(1, {Styled("A1", 0, "<v>0</v>", "s"), Styled("B1", 0, "<v>1</v>", "s"), Styled("C1", 0, "<v>2</v>", "s"),
                Styled("D1", 0, "<v>3</v>", "s"), Styled("E1", 0, "<v>4</v>", "s")}),
        Row(2, {Styled("A2", 2, "<v>" + serial(45322) + ".75</v>"), Styled("B2", 0, "<v>6</v>", "s"),
                Styled("C2", 0, "<v>5</v>", "s"), Styled("D2", 4, "<v>1234.5</v>"), Styled("E2", 3, "<v>0.21</v>")}),
        Row(3, {Styled("A3", 1, "<v>" + serial(45323) + "</v>"), Styled("B3", 0, "<v>1000</v>"),
                Styled("C3", 0, R"(<is><r><t>Kas</t></r><r><t xml:space="preserve">_x000D_&#10;opname</t></r></is>)", "inlineStr"),
                Styled("D3", 4, R"(<f t="shared" ref="D3:D4" si="0">-D2</f><v>-1234.5</v>)"), Styled("E3", 3, "<v>1.5</v>")}),
        Row(4, {Styled("A4", 0, "<v>8</v>", "s"), Styled("B4", 0, "<v>7</v>", "s"),
                Styled("C4", 0, R"(<f>"Afr"&amp;"onding"</f><v>Afronding</v>)", "str"),
                Styled("D4", 5, R"(<f t="shared" si="0"/><v>0.30000000000000004</v>)"), Styled("E4", 0, "<v>0.125</v>")}),
        Row(5, {Styled("A5", 1, "<v>" + serial(45657) + "</v>"), Styled("B5", 0, "<v>1000</v>"),
                Styled("C5", 0, "<v>9</v>", "s"), Styled("D5", 0, "<v>10</v>", "s")})};
  };
  const std::vector<Line> lines = {{"2024-01-31", "4000", "Huur\njanuari", 1234.5, 0.21},
                                   {"2024-02-01", "1000", "Kas\r\nopname", -1234.5, 1.5},
                                   // The formula's double 0.30000000000000004 is the sheet's 0,3.
                                   {"2024-01-31", "0100", "Afronding", 0.3, 0.125},
                                   {"2024-12-31", "1000", "1.234,50", -0.3, std::nullopt}};
  for (const bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904 ? "1904" : "1900");
    std::filesystem::remove(dir_ / "data.sqlite");
    said_.messages.clear();
    file_ = dir_ / "opmaak.xlsx";
    WriteShapeBook(file_, rows(date1904 ? 1462 : 0), shared, date1904);
    roles_ = {"", "trDt", "accID", "desc", "amnt", "qntity"};
    attempts_ = {{1}};
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored(lines);
    ExpectTrialBalance(lines);
  }
}

// A merged range that runs down over lines shows its first cell's value on
// every line, but only that line holds it: in any mapped role the lines
// below are refused by their cells, never stored without it. A title merged
// across the columns of its own row is ticked off as any title.
TEST_F(ClientSheets, CellsUnderARangeMergedFromALineAboveAreRefusedInEveryRole) {
  const std::vector<std::string> rows = {
      Row(1, {Text("A1", "Grootboekkaart 4000 Huur")}),
      Row(2, {Text("A2", "Rekening"), Text("B2", "Datum"), Text("C2", "Omschrijving"), Text("D2", "Bedrag"),
              Text("E2", "Boekstuk")}),
      Row(3, {Text("A3", "4000"), Date("B3", "45322"), Text("C3", "Huur Q1"), Number("D3", "600"), Text("E3", "M1")}),
      Row(4, {Text("A4", "4000"), Date("B4", "45351"), Blank("C4"), Number("D4", "600"), Blank("E4")}),
      Row(5, {Text("A5", "4000"), Date("B5", "45382"), Blank("C5"), Number("D5", "600"), Text("E5", "M2")}),
      Row(6, {Text("A6", "1000"), Date("B6", "45382"), Text("C6", "Huur Q1"), Number("D6", "-1800"), Text("E6", "M2")})};
  const std::vector<std::string> merged = {"A1:E1", "C3:C5", "E3:E4"};
  file_ = dir_ / "kaart.xlsx";
  WriteBook(file_, rows, merged);
  roles_ = {"", "accID", "trDt", "desc", "amnt", "docRef"};
  attempts_ = {{1, 2}};
  EXPECT_FALSE(Run());
  ASSERT_FALSE(said_.messages.empty());
  EXPECT_EQ(said_.messages.front(),
            std::string(kRefused) + "\ncel C4 van blad Blad1 in kaart.xlsx: waarde ontbreekt (lege cel)" + Merged("C3:C5") +
                "\ncel E4 van blad Blad1 in kaart.xlsx: waarde ontbreekt (lege cel)" + Merged("E3:E4") +
                "\ncel C5 van blad Blad1 in kaart.xlsx: waarde ontbreekt (lege cel)" + Merged("C3:C5"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite"));

  // Without the down-running ranges, the same card is stored whole.
  said_.messages.clear();
  WriteBook(file_, rows, {"A1:E1"});
  ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
  const std::vector<Line> lines = {{"2024-01-31", "4000", "Huur Q1", 600},
                                   {"2024-02-29", "4000", "", 600},
                                   {"2024-03-31", "4000", "", 600},
                                   {"2024-03-31", "1000", "Huur Q1", -1800}};
  ExpectStored(lines);
  ExpectTrialBalance(lines);
}

// A key twice in one file: the tables keep one row per key, so a second
// balance of an account, or a second ledger row saying something else, is
// refused naming both rows; a ledger row repeated as it stands is stored once.
TEST_F(ClientSheets, AKeyRepeatedInOneFileIsRefusedNamingBothRows) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  file_ = dir_ / "saldi.xlsx";
  roles_ = {"", "accID", "accDesc", "AmtCurrent"};
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::string message;
  } balances[] = {
      {"an account with two balances",
       {Row(1, {Text("A1", "1000"), Text("B1", "Kas"), Number("C1", "100")}),
        Row(2, {Text("A2", "4000"), Text("B2", "Huur"), Number("C2", "600")}),
        Row(3, {Text("A3", "4000"), Text("B3", "Huur"), Number("C3", "-700")})},
       "cel A3 van blad Blad1 in saldi.xlsx: rekening \"4000\" staat al op rij 2 van saldi.xlsx; een kolommenbalans "
       "heeft één regel per rekening (tel de saldi samen of zet een rij uit)"},
      {"the same line twice", 
       {Row(1, {Number("A1", "4000"), Text("B1", "Huur"), Number("C1", "600")}),
        Row(2, {Text("A2", " 4000 "), Text("B2", "Huur"), Number("C2", "600")})},
       "cel A2 van blad Blad1 in saldi.xlsx: rekening \"4000\" staat al op rij 1 van saldi.xlsx; een kolommenbalans "
       "heeft één regel per rekening (tel de saldi samen of zet een rij uit)"},
  };
  for (const auto& b : balances) {
    SCOPED_TRACE(b.name);
    said_.messages.clear();
    WriteBook(file_, b.rows);
    attempts_ = {{}};
    manualimport::ImportTrialBalance(windows_, file_, {"BV1", "2024", "G"}, said_);
    EXPECT_EQ(said_.messages, (std::vector<std::string>{
                                  "Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het "
                                  "bestand aan:\n" + b.message}));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Kolommenbalans"), (Rows{{"0"}}));
  }
  std::filesystem::remove(dir_ / "data.sqlite");

  // The ledger file of a manual import, read before the lines.
  ledger_ = dir_ / "rekeningen.xlsx";
  ledgerRoles_ = {"", "accID", "accDesc"};
  ledgerTicks_ = {};
  const auto lines = dir_ / "boek.xlsx";
  WriteBook(lines, {Row(1, {Date("A1", "45322"), Text("B1", "4000"), Number("C1", "600")}),
                    Row(2, {Date("A2", "45322"), Text("B2", "1000"), Number("C2", "-600")})});
  file_ = lines;
  roles_ = {"", "trDt", "accID", "amnt"};
  attempts_ = {{}};
  WriteBook(*ledger_, {Row(1, {Text("A1", "4000"), Text("B1", "Huur")}), Row(2, {Text("A2", "1000"), Text("B2", "Kas")}),
                       Row(3, {Text("A3", "4000"), Text("B3", "Huur kantoor")})});
  said_.messages.clear();
  EXPECT_FALSE(Run());
  ASSERT_FALSE(said_.messages.empty());
  EXPECT_NE(said_.messages.front().find(
                "Niet alle waarden zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\ncel A3 "
                "van blad Blad1 in rekeningen.xlsx: rekening \"4000\" staat al op rij 1 van rekeningen.xlsx met andere "
                "gegevens, die dan verloren zouden gaan (maak de rijen gelijk of zet een rij uit)"),
            std::string::npos)
      << said_.messages.front();

  WriteBook(*ledger_, {Row(1, {Text("A1", "4000"), Text("B1", "Huur")}), Row(2, {Text("A2", "1000"), Text("B2", "Kas")}),
                       Row(3, {Text("A3", "4000"), Text("B3", "Huur")})});
  said_.messages.clear();
  std::filesystem::remove(dir_ / "data.sqlite");
  ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
  EXPECT_EQ(Query("SELECT accID, accDesc FROM Grootboek ORDER BY accID"), (Rows{{"1000", "Kas"}, {"4000", "Huur"}}));
  ExpectTrialBalance({{"2024-01-31", "4000", "", 600}, {"2024-01-31", "1000", "", -600}});
}

// One CSV file saved every way a spreadsheet or editor saves it: CR LF, LF
// or CR between rows (a quoted description holding the other kinds), UTF-8
// with and without its mark, windows-1252; each stores the same lines, with
// texts that look like numbers or dates kept as the text they are.
TEST_F(ClientSheets, ACsvSavedWithAnyLineEndAndEncodingStoresTheSameLines) {
  const auto file = [](const std::string& end, const std::string& inner, bool utf8, bool mark) {
    std::string t = std::string(mark ? "\xEF\xBB\xBF" : "") + "Datum;Rekening;Omschrijving;Bedrag;Aantal" + end +
                    "31-01-2024;0100;\"Huur" + inner + "januari\";\xE2\x82\xAC 1.234,50;0,125" + end +
                    "31-01-2024;4000;\"1.234,50\";-1.234,5;\"1,5\"" + end +
                    "2024-02-01;1630;\"Caf\xC3\xA9" + inner + "\"\"De Ster\"\";\";(0,30);" + end +
                    "01-02-2024;1000;'0012;0,30;12" + end;
    if (!utf8)
      for (const auto& [u, cp] : {std::pair<std::string, std::string>{"\xE2\x82\xAC", "\x80"}, {"\xC3\xA9", "\xE9"}})
        for (std::size_t at; (at = t.find(u)) != std::string::npos;) t.replace(at, u.size(), cp);
    return t;
  };
  const auto lines = [](const std::string& inner) {
    return std::vector<Line>{{"2024-01-31", "0100", "Huur" + inner + "januari", 1234.5, 0.125},
                             {"2024-01-31", "4000", "1.234,50", -1234.5, 1.5},
                             {"2024-02-01", "1630", "Caf\xC3\xA9" + inner + "\"De Ster\";", -0.3, std::nullopt},
                             {"2024-02-01", "1000", "'0012", 0.3, 12}};
  };
  const struct {
    const char* name;
    std::string end, inner;
    bool utf8, mark;
  } cases[] = {
      {"CR LF, LF inside, UTF-8 with its mark", "\r\n", "\n", true, true},
      {"CR LF, CR LF inside, UTF-8 without a mark", "\r\n", "\r\n", true, false},
      {"LF, LF inside, windows-1252", "\n", "\n", false, false},
      {"CR (an old Mac), CR inside, windows-1252", "\r", "\r", false, false},
      {"LF, CR LF inside, UTF-8 with its mark", "\n", "\r\n", true, true},
  };
  file_ = dir_ / "mutaties.csv";
  roles_ = {"", "trDt", "accID", "desc", "amnt", "qntity"};
  attempts_ = {{1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "data.sqlite");
    said_.messages.clear();
    test::WriteFile(file_, file(c.end, c.inner, c.utf8, c.mark));
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored(lines(c.inner));
    ExpectTrialBalance(lines(c.inner));
  }
}

// Cells a sheet shows but that hold no value to store, in an Excel 97-2003
// and in an XLSX workbook: errors of formulas, a formula without its value;
// each is named by its cell, in whatever role it is mapped.
TEST_F(ClientSheets, ErrorCellsAreRefusedByTheirCellInEveryRole) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::string named;
  } cases[] = {
      {"#DIV/0! as an amount",
       {Row(1, {Date("A1", "45322"), Text("B1", "4000"), Text("C1", "Huur"),
                R"(<c r="D1" s="3" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"})},
       "cel D1 van blad Blad1 in fout.xlsx bevat de foutwaarde #DIV/0!"},
      {"#N/A as a description",
       {Row(1, {Date("A1", "45322"), Text("B1", "4000"), R"(<c r="C1" t="e"><f>VLOOKUP(B1,X:Y,2,0)</f><v>#N/A</v></c>)",
                Number("D1", "10")})},
       "cel C1 van blad Blad1 in fout.xlsx bevat de foutwaarde #N/A"},
      {"#REF! as an account",
       {Row(1, {Date("A1", "45322"), R"(<c r="B1" t="e"><f>#REF!</f><v>#REF!</v></c>)", Text("C1", "Huur"),
                Number("D1", "10")})},
       "cel B1 van blad Blad1 in fout.xlsx bevat de foutwaarde #REF!"},
      {"a formula never calculated as a date",
       {Row(1, {R"(<c r="A1" s="1"><f>TODAY()</f></c>)", Text("B1", "4000"), Text("C1", "Huur"), Number("D1", "10")})},
       "cel A1 van blad Blad1 in fout.xlsx: formule zonder opgeslagen waarde (open het bestand in het rekenprogramma en "
       "sla het opnieuw op)"},
  };
  file_ = dir_ / "fout.xlsx";
  roles_ = {"", "trDt", "accID", "desc", "amnt"};
  attempts_ = {{}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    WriteBook(file_, c.rows);
    EXPECT_FALSE(Run());
    ASSERT_FALSE(said_.messages.empty());
    EXPECT_EQ(said_.messages.front(), std::string(kRefused) + "\n" + c.named);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite"));
  }

  // Excel 97-2003: a formula's error as amount, and a formula's text with
  // an Alt+Enter break stored whole once the error is mended; in the 1904
  // count too.
  using C = test::XlsCell;
  const auto book = [](bool error, bool date1904) {
    std::vector<C> cells = {{0, 0, C::Date, date1904 ? 45322.0 - 1462 : 45322.0}, {0, 1, C::Text, 0, "4000"},
                            {0, 2, C::FormulaText, 0, "Huur\njanuari"},
                            {1, 0, C::Date, date1904 ? 45323.5 - 1462 : 45323.5}, {1, 1, C::Number, 1000},
                            {1, 2, C::WideText, 2, "Caf\xC3\xA9\nDe Ster"}, {1, 3, C::Number, -100.0 / 3}};
    cells.push_back(error ? C{0, 3, C::FormulaError} : C{0, 3, C::FormulaNumber, 100.0 / 3});
    std::string bytes = test::XlsWorkbook(cells);
    if (date1904) {
      const std::string mode("\x22\x00\x02\x00\x00\x00", 6);
      const auto at = bytes.find(mode);
      if (at != std::string::npos) bytes[at + 4] = 1;
    }
    return bytes;
  };
  file_ = dir_ / "oud.xls";
  said_.messages.clear();
  test::WriteFile(file_, book(true, false));
  EXPECT_FALSE(Run());
  ASSERT_FALSE(said_.messages.empty());
  EXPECT_EQ(said_.messages.front(), std::string(kRefused) + "\ncel D1 van blad Blad1 in oud.xls bevat de foutwaarde #DIV/0!");
  const std::vector<Line> lines = {{"2024-01-31", "4000", "Huur\njanuari", kClientSheetThird},
                                   {"2024-02-01", "1000", "Caf\xC3\xA9\nDe Ster", -kClientSheetThird}};
  for (const bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904 ? "1904" : "1900");
    said_.messages.clear();
    std::filesystem::remove(dir_ / "data.sqlite");
    test::WriteFile(file_, book(false, date1904));
    ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
    ExpectStored(lines);
    ExpectTrialBalance(lines);
  }
}

// Formula cells whose writer never calculated them: a library that asks for
// everything to be calculated on opening (and writes 0 as each value), and
// a script that writes an empty value. In every role of a journal line and
// of a trial balance the cell is refused by its name; nothing is stored.
TEST_F(ClientSheets, FormulaCellsWithoutACalculatedValueAreRefusedInEveryRole) {
  const std::string onOpen =
      ": formule waarvan het werkboek geen berekende waarde heeft (het programma dat het schreef laat alles "
      "berekenen bij het openen; open het bestand in het rekenprogramma en sla het opnieuw op)";
  const std::string noValue =
      ": formule zonder opgeslagen waarde (open het bestand in het rekenprogramma en sla het opnieuw op)";
  // Columns: date, account, description, amount, quantity, relation,
  // relation name, journal name; row 2 holds one formula.
  roles_ = {"", "trDt", "accID", "desc", "amnt", "qntity", "custID", "custName", "jrnDesc"};
  const std::vector<std::string> heads = {"Datum", "Rekening", "Omschrijving", "Bedrag", "Aantal", "Relatie", "Naam", "Dagboek"};
  const std::vector<std::string> values = {"", "4000", "Huur", "121", "2", "D1", "Brokma", "Memoriaal"};
  attempts_ = {{1}};
  for (std::size_t formulaAt = 0; formulaAt < heads.size(); ++formulaAt) {
    for (const bool library : {true, false}) {
      SCOPED_TRACE(heads[formulaAt] + (library ? " by the library" : " with an empty value"));
      said_.messages.clear();
      file_ = dir_ / "f.xlsx";
      std::filesystem::remove(file_);
      if (library) {
        lxw_workbook* wb = workbook_new(file_.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Mutaties");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd-mm-yyyy");
        lxw_datetime day = {2024, 1, 31, 0, 0, 0};
        for (std::size_t c = 0; c < heads.size(); ++c) {
          const auto col = static_cast<lxw_col_t>(c);
          worksheet_write_string(ws, 0, col, heads[c].c_str(), nullptr);
          if (c == formulaAt) worksheet_write_formula(ws, 1, col, c == 0 ? "=DATE(2024,1,31)" : "=D3*1", nullptr);
          else if (c == 0) worksheet_write_datetime(ws, 1, col, &day, date);
          else if (c == 3 || c == 4) worksheet_write_number(ws, 1, col, std::stod(values[c]), nullptr);
          else worksheet_write_string(ws, 1, col, values[c].c_str(), nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
      } else {
        std::vector<std::string> head, line;
        for (std::size_t c = 0; c < heads.size(); ++c) {
          const std::string col(1, static_cast<char>('A' + c));
          head.push_back(Text(col + "1", heads[c]));
          if (c == formulaAt) line.push_back(R"(<c r=")" + col + R"(2"><f>D3*1</f><v></v></c>)");
          else if (c == 0) line.push_back(Date("A2", "45322"));
          else if (c == 3 || c == 4) line.push_back(Number(col + "2", values[c]));
          else line.push_back(Text(col + "2", values[c]));
        }
        WriteBook(file_, {Row(1, head), Row(2, line)});
      }
      EXPECT_FALSE(Run());
      ASSERT_FALSE(said_.messages.empty());
      const std::string cell = std::string(1, static_cast<char>('A' + formulaAt)) + "2";
      EXPECT_EQ(said_.messages.front(), std::string(kRefused) + "\ncel " + cell + " van blad " +
                                            (library ? "Mutaties" : "Blad1") + " in f.xlsx" + (library ? onOpen : noValue));
      EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite"));
    }
  }

  // The same formulas with their values calculated: stored as the sheet
  // shows them; a calculated empty text is an empty description.
  said_.messages.clear();
  WriteBook(file_, {Row(1, {Text("A1", "Datum"), Text("B1", "Rekening"), Text("C1", "Omschrijving"), Text("D1", "Bedrag")}),
                    Row(2, {Date("A2", "45322"), Text("B2", "4000"), R"(<c r="C2" t="str"><f>IF(D2&gt;0,"","x")</f><v></v></c>)",
                            Formula("D2", "D3*1", "121")})});
  roles_ = {"", "trDt", "accID", "desc", "amnt"};
  ASSERT_TRUE(Run()) << (said_.messages.empty() ? "" : said_.messages.front());
  ExpectStored({{"2024-01-31", "4000", "", 121}});

  // A trial balance whose balances are formulas of debit minus credit, in
  // the shape a script writes them: refused cell by cell, the stored trial
  // balance stays as it was.
  {
    db::Connection c(dir_ / "data.sqlite");
    c.exec("INSERT INTO Kolommenbalans VALUES ('9','oud',NULL,1,1,'G','BV1','2024')");
  }
  std::string workbook =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
      R"(<sheet name="Saldi" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>)";
  std::string sheet = Row(1, {Text("A1", "Rekening"), Text("B1", "Naam"), Text("C1", "Debet"), Text("D1", "Credit"), Text("E1", "Saldo")});
  for (int r = 2; r <= 4; ++r) {
    const std::string n = std::to_string(r);
    sheet += Row(r, {Number("A" + n, std::to_string(1000 * r)), Text("B" + n, "R" + n), Number("C" + n, std::to_string(121 * r)),
                     Number("D" + n, "0"), R"(<c r="E)" + n + R"("><f>C)" + n + "-D" + n + "</f><v></v></c>"});
  }
  test::WriteXlsxParts(dir_ / "saldi.xlsx",
                       {{"xl/workbook.xml", workbook}, {"xl/worksheets/sheet1.xml", test::SheetXml(sheet)}, {"xl/styles.xml", kStyles}});
  roles_ = {"", "accID", "accDesc", "Leeg", "Leeg", "AmtCurrent"};
  said_.messages.clear();
  manualimport::ImportTrialBalance(windows_, dir_ / "saldi.xlsx", {"BV1", "2024", "G2"}, said_);
  std::string refused = "Niet alle saldi zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:";
  for (const char* cell : {"E2", "E3", "E4"}) refused += std::string("\ncel ") + cell + " van blad Saldi in saldi.xlsx" + onOpen;
  EXPECT_EQ(said_.messages, std::vector<std::string>{refused});
  EXPECT_EQ(Query("SELECT accID, accDesc, AmtCurrent FROM Kolommenbalans"), (Rows{{"9", "oud", "1.0"}}));
}

}  // namespace
