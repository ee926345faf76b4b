/*
 * Checks which action a double click on a list cell leads to, given the main kind (FIN, SAL, POS,
 * RIT), the list's title, its column heads and the cell values. Click turns a Case into a
 * DoubleClick, runs DrillDown on it with RecordingActions and returns the noted lines, which the
 * tests compare with the expected ones. An empty expected list means that the click must open
 * nothing. Some rules also pass values through shared DeclaratiesADF fields, so the tests set
 * those fields to a known text before the click and look at them during or after it.
 */
#include "viewer/double_click_drill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module_state.h"
#include "viewer/web_openers.h"

using namespace sorvex;
using namespace sorvex::viewer;

namespace {

// Notes every action as one line of text, with sSHARE where the rule sets it.
class RecordingActions : public DrillActions {
 public:
  // Kept in call order, because one click can lead to two actions and their sequence is part of
  // the expectation.
  std::vector<std::string> log;
  // Empty arguments stay visible as bare commas: a click without mode and part gives
  // "ShowLedger(1000,,)", a period click "ShowLedger(1000,P,3)".
  void ShowLedger(const std::string& a, const std::string& m, const std::string& p) override {
    Note("ShowLedger(" + a + "," + m + "," + p + ")");
  }
  void ShowRelation(const std::string& v) override { Note("ShowRelation(" + v + ")"); }
  void ShowTransaction(const std::string& v) override { Note("ShowTransaction(" + v + ")"); }
  void ShowDocRef(const std::string& v) override { Note("ShowDocRef(" + v + ")"); }
  // The digit arrives as a whole number, so a cell "7.9" is noted as 7.
  void ShowGetalfreqentie(std::int64_t d, bool l) override {
    Note("ShowGetalfreqentie(" + std::to_string(d) + "," + (l ? "true" : "false") + ")");
  }
  void ShowAMNT(const std::string& v) override { Note("ShowAMNT(" + v + ")"); }
  void ShowRELATIONmutation(const std::string& v) override { Note("ShowRELATIONmutation(" + v + ")"); }
  // sSHARE is read at the moment of the call, not after the drill. A rule that set it only after
  // calling the action would be noted with the old text.
  void ShowRELATIONsubadmin(const std::string& v) override {
    Note("ShowRELATIONsubadmin(" + v + ") sSHARE=" + DeclaratiesADF::sSHARE.get());
  }
  void Showweekdaytransactions(const std::string& d, const std::string& c) override {
    Note("Showweekdaytransactions(" + d + "," + c + ")");
  }
  void ShowJournal(const std::string& v) override { Note("ShowJournal(" + v + ")"); }
  void ShowURLnow(const std::string& v) override { Note("ShowURLnow(" + v + ")"); }
  void ShowBankAccNr(const std::string& v) override { Note("ShowBankAccNr(" + v + ")"); }
  void ShowXASdetails(const std::string& v, const std::string& m, const std::string& e) override {
    Note("ShowXASdetails(" + v + "," + m + "," + e + ")");
  }
  void ShowRGStransactions(const std::string& v) override { Note("ShowRGStransactions(" + v + ")"); }
  void ShowKentekenDetails(const std::string& v) override { Note("ShowKentekenDetails(" + v + ")"); }
  void ShowZoekterm(const std::string& v) override { Note("ShowZoekterm(" + v + ")"); }
  void ShowXAAdetails(const std::string& v, const std::string& c) override {
    Note("ShowXAAdetails(" + v + "," + c + ")");
  }
  void ShowFeestdagTransactions(const std::string& d, const std::string& c, const std::string& h) override {
    Note("ShowFeestdagTransactions(" + d + "," + c + "," + h + ")");
  }
  // Click fills in no level, so the 0 that the mapping case expects comes from DrillDown itself.
  void ShowMAPPING(const std::string& v, std::int64_t level) override {
    Note("ShowMAPPING(" + v + "," + std::to_string(level) + ")");
  }
  void ShowGENTransactionDTL(const std::string& k, const std::string& v) override {
    Note("ShowGENTransactionDTL(" + k + "," + v + ")");
  }
  // This action takes no argument. The tax number reaches it through sSHARE alone, so noting that
  // field is the only way to see which number was clicked.
  void ShowVatCheck() override { Note("ShowVatCheck sSHARE=" + DeclaratiesADF::sSHARE.get()); }

 private:
  void Note(std::string s) { log.push_back(std::move(s)); }
};

// One click and the lines it must leave in the log. heads and row run side by side, column counts
// from 0, and an empty want says that no action may be called.
struct Case {
  std::string kind;
  std::string title;
  std::vector<std::string> heads;
  std::vector<std::string> row;  // drill values of the clicked row
  std::int64_t column;
  std::vector<std::string> want;
};

// Runs one click and returns the noted actions. Each call makes its own recorder, so nothing noted
// for an earlier case can show up. kept becomes the click's keptValue, which the subadministration
// rule puts into sSHARE.
std::vector<std::string> Click(const Case& c, std::shared_ptr<Dataset> source = nullptr, std::string kept = "") {
  DoubleClick click;
  click.mainKind = c.kind;
  click.title = c.title;
  click.keptValue = std::move(kept);
  click.source = source;
  // Follows from the pointer: a test without a dataset is a click on a list without a source.
  click.hasSource = source != nullptr;
  click.heads = c.heads;
  click.column = c.column;
  // Holds c by reference, which is enough because the lambda is used no longer than this function
  // runs. A column outside the row reads as empty text, so a negative column or a row shorter than
  // its heads does not index past the vector.
  click.cell = [&c](std::int64_t col) {
    return col >= 0 && col < static_cast<std::int64_t>(c.row.size()) ? c.row[static_cast<size_t>(col)] : "";
  };
  RecordingActions actions;
  // A known text just before the drill: if a rule fails to set sSHARE, the log shows "vooraf"
  // instead of a value left by an earlier case.
  DeclaratiesADF::sSHARE = std::string("vooraf");
  DrillDown(click, actions);
  return actions.log;
}

using L = std::vector<std::string>;

}  // namespace

// Covers the rules for FIN lists: those that look at the clicked head alone, those that also need
// a certain title, and heads that belong to other kinds and must stay silent here.
TEST(DoubleClickDrill, FinancialRules) {
  // The register cases build on these pages. An eight-character number gets "0000" added for the
  // first page, so 12345678 becomes 123456780000. A number starting with BE, in either case, loses
  // those two letters for the second. "BE012345" is eight characters long and starts with BE, so
  // it opens both pages in that order, while the seven characters of "1234567" open none.
  const std::string nl = kDefaultRegisterPageNL;
  const std::string be = kDefaultRegisterPageBE;
  // Heads and titles match without regard to case. Relation and subadministration lists take the
  // number from custSupID although the balance was clicked, and both cells must be filled. Weekday
  // cells pass only the leading digit, "6 Zaterdag" giving 6. Period heads lose their P, so P12
  // gives 12. "Mijn Meerjarenbalans" shows that this title may have text before it, whereas
  // "Samenvatting risicoscore 2" opens nothing because that title has to match in full.
  const std::vector<Case> cases = {
      {"FIN", "x", {"accID", "accDesc"}, {"1000", "Kas"}, 0, {"ShowLedger(1000,,)"}},
      {"fin", "x", {"ACCID"}, {"1000"}, 0, {"ShowLedger(1000,,)"}},
      {"FIN", "x", {"accID"}, {""}, 0, {}},
      {"FIN", "x", {"accID"}, {" "}, 0, {"ShowLedger( ,,)"}},  // blanks are not empty
      {"FIN", "x", {"jrnID"}, {"KAS"}, 0, {"ShowJournal(KAS)"}},
      {"FIN", "x", {"website"}, {"www.example.nl"}, 0, {"ShowURLnow(www.example.nl)"}},
      {"FIN", "x", {"taxRegIdent"}, {"NL001"}, 0, {"ShowVatCheck sSHARE=NL001"}},
      {"FIN", "x", {"taxRegIdent"}, {""}, 0, {}},
      {"FIN", "x", {"commerceNr"}, {"12345678"}, 0, {"ShowURLnow(" + nl + "123456780000)"}},
      {"FIN", "x", {"commerceNr"}, {"BE0123456789"}, 0, {"ShowURLnow(" + be + "0123456789)"}},
      {"FIN", "x", {"commerceNr"}, {"be0123456789"}, 0, {"ShowURLnow(" + be + "0123456789)"}},
      {"FIN", "x", {"commerceNr"}, {"BE012345"}, 0,
       {"ShowURLnow(" + nl + "BE0123450000)", "ShowURLnow(" + be + "012345)"}},
      {"FIN", "x", {"commerceNr"}, {"1234567"}, 0, {}},
      {"FIN", "x", {"commerceNr"}, {""}, 0, {}},
      {"FIN", "x", {"bankAccNr"}, {"NL01"}, 0, {"ShowBankAccNr(NL01)"}},
      {"FIN", "x", {"custSupID"}, {"D001"}, 0, {"ShowRelation(D001)"}},
      {"FIN", "x", {"Zoekterm"}, {"huur"}, 0, {"ShowZoekterm(huur)"}},
      {"FIN", "x", {"Trnr"}, {"12"}, 0, {"ShowTransaction(12)"}},
      {"FIN", "x", {"docRef"}, {"F1"}, 0, {"ShowDocRef(F1)"}},
      {"FIN", "x", {"Getal", "Freq. IST"}, {"7", "12"}, 0, {"ShowGetalfreqentie(7,false)"}},
      {"FIN", "x", {"Getal"}, {"7.9"}, 0, {"ShowGetalfreqentie(7,false)"}},
      {"FIN", "x", {"amnt", "LinesCount"}, {"-1234.5", "3"}, 0, {"ShowAMNT(-1234.5)"}},
      {"FIN", "x", {"Mapping"}, {"[ONBEKEND]"}, 0, {"ShowMAPPING([ONBEKEND],0)"}},
      {"FIN", "x", {"RGScode"}, {"[Leeg]"}, 0, {"ShowRGStransactions([Leeg])"}},
      {"FIN", "Relaties", {"custSupID", "custSupName", "Saldo"}, {"D001", "Klant", "12.5"}, 2,
       {"ShowRELATIONmutation(D001)"}},
      {"FIN", "SUBADMINISTRATIE debiteuren", {"custSupID", "Saldo"}, {"D001", "12.5"}, 1,
       {"ShowRELATIONsubadmin(D001) sSHARE=CU|bb"}},
      {"FIN", "Subadministratie", {"custSupID", "Saldo"}, {"", "12.5"}, 1, {}},
      {"FIN", "Subadministratie", {"custSupID", "Saldo"}, {"D001", ""}, 1, {}},
      {"FIN", "x", {"accID", "Saldo"}, {"1000", "12.5"}, 1, {}},
      {"FIN", "x", {"Weekdag", "trDt", "effDate"}, {"6 Zaterdag", "10", "12"}, 1,
       {"Showweekdaytransactions(6,trDt)"}},
      {"FIN", "x", {"WEEKDAG", "trDt", "effDate"}, {"3 Woensdag", "10", "12"}, 2,
       {"Showweekdaytransactions(3,effDate)"}},
      {"FIN", "x", {"Feestdag", "Datum", "trDt", "effDate"}, {"Nieuwjaarsdag", "2024-01-01", "4", "5"}, 3,
       {"ShowFeestdagTransactions(2024-01-01,effDate,Nieuwjaarsdag)"}},
      {"FIN", "Periodebalans 2023", {"accID", "accDesc", "P3", "P12"}, {"1000", "Kas", "1", "2"}, 2,
       {"ShowLedger(1000,P,3)"}},
      {"FIN", "periodebalans", {"accID", "p12"}, {"1000", "1"}, 1, {"ShowLedger(1000,P,12)"}},
      // The first column's own head: the account rule and the period rule both hold.
      {"FIN", "Periodebalans", {"accID", "P3"}, {"1000", "1"}, 0, {"ShowLedger(1000,,)"}},
      {"FIN", "Periodebalans", {"accID", "P3"}, {"", "1"}, 1, {}},
      {"FIN", "Mijn Meerjarenbalans", {"accID", "accDesc", "accTp", "2023", "2024", "Saldo"},
       {"1000", "Kas", "B", "1", "2", "3"}, 3, {"ShowLedger(1000,M,2023)"}},
      {"FIN", "Grootboek versus Dagboek", {"accID", "accDesc", "accTp", "KAS", "BNK", "Saldo"},
       {"1000", "Kas", "B", "1", "2", "3"}, 4, {"ShowLedger(1000,D,BNK)"}},
      {"FIN", "Samenvatting risicoscore", {"RiskScore", "Aantal"}, {"7", "3"}, 0,
       {"ShowGENTransactionDTL(RISKSC,7)"}},
      {"FIN", "Samenvatting risicoscore 2", {"RiskScore"}, {"7"}, 0, {}},
      {"FIN", "Samenvatting per flag", {"flag", "Aantal"}, {"flag_Round", "3"}, 0,
       {"ShowGENTransactionDTL(RISKFL,flag_Round)"}},
      {"FIN", "x", {"Persnr"}, {"7"}, 0, {}},
      {"FIN", "x", {"vehicleRegistrationNr"}, {"AB-12"}, 0, {}},
      {"FIN", "x", {"onbekend"}, {"7"}, 0, {}},
  };
  // All cases get the same kept value, but only the subadministration case notes it, as
  // "sSHARE=CU|bb".
  for (const auto& c : cases) EXPECT_EQ(Click(c, nullptr, "CU|bb"), c.want) << c.title << " / " << c.heads[c.column];
}

// Uses a list of eight columns, so that the title rule has four columns in the middle to act on
// and both edges can be tested.
TEST(DoubleClickDrill, ColumnRulesSkipTheFirstThreeAndTheLastColumn) {
  const L heads = {"accID", "accDesc", "accTp", "A", "B", "C", "D", "Saldo"};
  const L row = {"1000", "Kas", "B", "1", "2", "3", "4", "10"};
  // Column 0 still opens something, but through the account rule and therefore without mode or
  // part. Columns 1, 2 and 7 have no rule of their own and stay silent.
  for (std::int64_t col = 0; col < 8; ++col) {
    const auto log = Click({"FIN", "Grootboek versus Dagboek", heads, row, col, {}});
    if (col >= 3 && col <= 6) {
      // The head goes along and not the cell: column 4 has head "B" and value "2", and the
      // expected line is "ShowLedger(1000,D,B)".
      EXPECT_EQ(log, L{"ShowLedger(1000,D," + heads[static_cast<size_t>(col)] + ")"}) << col;
    } else if (col == 0) {
      EXPECT_EQ(log, L{"ShowLedger(1000,,)"});
    } else {
      EXPECT_TRUE(log.empty()) << col;
    }
  }
}

TEST(DoubleClickDrill, DigitOfABenfordResultFromItsSourceList) {
  auto source = std::make_shared<Dataset>();
  // Cleared first, so that the check at the end can only succeed if this very click stored the
  // source.
  DeclaratiesADF::DsInput = nullptr;
  // The same digit in a list without a source gives false in the financial cases; here the flag
  // must be true.
  EXPECT_EQ(Click({"FIN", "Benford", {"Getal", "Freq. IST"}, {"7", "1"}, 0, {}}, source),
            L{"ShowGetalfreqentie(7,true)"});
  // Compares pointers: DsInput must refer to the very dataset that the click carried, not to one
  // with equal contents.
  EXPECT_EQ(DeclaratiesADF::DsInput.get(), source);
}

TEST(DoubleClickDrill, PayrollPointOfSaleAndTripRules) {
  // In payroll lists the value often comes from the first column while another cell was clicked: a
  // click on Saldo 100 passes L1, and an empty Saldo opens nothing. Net pay needs to know what the
  // first column stands for, so the title must say "per werknemer" (NW) or "per periode" (NP);
  // plain "Nettoloon" opens nothing. An empty or unknown kind has no rules at all, not even for
  // accID.
  const std::vector<Case> cases = {
      {"SAL", "x", {"Persnr", "Naam"}, {"7", "Jansen"}, 0, {"ShowXASdetails(7,WKNRD,)"}},
      // The test is on the first cell, the value passed the clicked one.
      {"SAL", "x", {"Naam", "Persnr"}, {"Jansen", "7"}, 1, {"ShowXASdetails(7,WKNRD,)"}},
      {"SAL", "x", {"Naam", "Persnr"}, {"", "7"}, 1, {}},
      {"SAL", "x", {"IdLncmp", "Omschr", "Saldo"}, {"L1", "Loon", "100"}, 2, {"ShowXASdetails(L1,LC,)"}},
      {"SAL", "x", {"IdLncmp", "Saldo"}, {"L1", ""}, 1, {}},
      {"SAL", "Nettoloon per werknemer", {"Persnr", "Nettoloon"}, {"7", "100"}, 1, {"ShowXASdetails(7,NW,)"}},
      {"SAL", "Nettoloon per periode", {"Periode", "Nettoloon"}, {"03", "100"}, 1, {"ShowXASdetails(03,NP,)"}},
      {"SAL", "Nettoloon", {"Periode", "Nettoloon"}, {"03", "100"}, 1, {}},
      {"SAL", "x", {"accID"}, {"1000"}, 0, {}},
      {"POS", "x", {"Trnr"}, {"R1"}, 0, {"ShowTransaction(R1)"}},
      {"POS", "x", {"EMPID"}, {"E1"}, 0, {"ShowXAAdetails(E1,EMPID)"}},
      {"POS", "x", {"uur"}, {"09"}, 0, {"ShowXAAdetails(09,uur)"}},
      {"POS", "x", {"registerID"}, {"K1"}, 0, {"ShowXAAdetails(K1,registerID)"}},
      {"POS", "x", {"artID"}, {"A1"}, 0, {"ShowXAAdetails(A1,artID)"}},
      {"POS", "x", {"artGroupID"}, {"G1"}, 0, {"ShowXAAdetails(G1,artGroupID)"}},
      {"POS", "x", {"artGroupID"}, {""}, 0, {}},
      {"POS", "x", {"custSupID"}, {"D001"}, 0, {}},
      {"RIT", "x", {"vehicleRegistrationNr"}, {"AB-12-CD"}, 0, {"ShowKentekenDetails(AB-12-CD)"}},
      {"RIT", "x", {"vehicleRegistrationNr"}, {""}, 0, {}},
      {"RIT", "x", {"Trnr"}, {"1"}, 0, {}},
      {"", "x", {"accID"}, {"1000"}, 0, {}},
      {"XYZ", "x", {"accID"}, {"1000"}, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Click(c), c.want) << c.kind << " / " << c.heads[c.column];
}

// Unlike the ledger lists, a pay ledger has no silent last column: everything from column 3 to the
// end opens.
TEST(DoubleClickDrill, PayLedgerColumnsFromTheFourthToTheLast) {
  const L heads = {"Persnr", "Naam", "Periode", "03 Loon", "52 Netto", "99x", "1", "Totaal"};
  const L row = {"7", "Jansen", "01", "1", "2", "3", "4", "5"};
  // Starts at 1 because column 0 is Persnr, which has a rule of its own.
  for (std::int64_t col = 1; col < 8; ++col) {
    const auto log = Click({"SAL", "Loonstaat", heads, row, col, {}});
    if (col >= 3) {
      // The code is the first two characters of the head: "03 Loon" gives 03 and "99x" gives 99. A
      // head of one character gives just that character, so "1" stays "1". The 7 at the end of the
      // expected line is the employee number from the first cell.
      const std::string code = heads[static_cast<size_t>(col)].substr(0, 2);
      EXPECT_EQ(log, L{"ShowXASdetails(" + code + ",W,7)"}) << col;
    } else {
      EXPECT_TRUE(log.empty()) << col;
    }
  }
}

// A payroll or point-of-sale row ends in its administration's company and
// year: what a click opens is handed that administration, the two columns
// open nothing themselves, and a row without them hands over none.
TEST(DoubleClickDrill, TheRowsAdministrationGoesWithTheClick) {
  // company and year are what sDrillCompany and sDrillYear must hold once the click has been
  // handled.
  struct Row {
    Case click;
    std::string company, year;
  };
  // The two administration columns come last, where the pay ledger rule would otherwise take them
  // for wage columns. So column 3 must open while 4 and 5 must not, though all three hand over the
  // same company and year.
  const L sheet = {"Persnr", "SignNm", "Voorl", "03 - Loon in geld", "companyIdent", "fiscalYear"};
  const L sheetRow = {"1001", "Vries", "", "3000", "111111111L01", "2024"};
  const std::vector<Row> rows = {
      {{"SAL", "Loonstaat", sheet, sheetRow, 3, {"ShowXASdetails(03,W,1001)"}}, "111111111L01", "2024"},
      {{"SAL", "Loonstaat", sheet, sheetRow, 4, {}}, "111111111L01", "2024"},
      {{"SAL", "Loonstaat", sheet, sheetRow, 5, {}}, "111111111L01", "2024"},
      {{"SAL", "Nettoloon per periode", {"Prdnr", "Nettoloon", "companyIdent", "fiscalYear"},
        {"1", "100", "222222222L01", "2023"}, 1, {"ShowXASdetails(1,NP,)"}},
       "222222222L01", "2023"},
      {{"POS", "x", {"uur", "omzetExclBTW", "companyIdent", "fiscalYear"}, {"09", "10", "K2", "2025"}, 0,
        {"ShowXAAdetails(09,uur)"}},
       "K2", "2025"},
      {{"SAL", "Nettoloon per werknemer", {"Persnr", "Nettoloon"}, {"7", "100"}, 1, {"ShowXASdetails(7,NW,)"}}, "",
       ""},
  };
  for (const Row& r : rows) {
    // Old texts are put in first, so the row without these columns has to empty both fields and
    // cannot pass by leaving them alone.
    DeclaratiesADF::sDrillCompany = std::string("oud");
    DeclaratiesADF::sDrillYear = std::string("oud");
    EXPECT_EQ(Click(r.click), r.click.want) << r.click.title << " " << r.click.column;
    EXPECT_EQ(DeclaratiesADF::sDrillCompany.get(), r.company) << r.click.title << " " << r.click.column;
    EXPECT_EQ(DeclaratiesADF::sDrillYear.get(), r.year) << r.click.title << " " << r.click.column;
  }
  // The fields outlive the test and the payroll and point-of-sale openers read them, so they are
  // emptied for whatever runs next.
  DeclaratiesADF::sDrillCompany = std::string();
  DeclaratiesADF::sDrillYear = std::string();
}

// One past the last column, one before the first, and column 0 of a list without heads: no head
// exists at these places, so no rule may look one up.
TEST(DoubleClickDrill, ClicksOutsideTheColumnsDoNothing) {
  EXPECT_TRUE(Click({"FIN", "x", {"accID"}, {"1000"}, 1, {}}).empty());
  EXPECT_TRUE(Click({"FIN", "x", {"accID"}, {"1000"}, -1, {}}).empty());
  EXPECT_TRUE(Click({"FIN", "x", {}, {}, 0, {}}).empty());
}

// A per-cell value starts with one type character that is cut off, so "S8000" gives 8000, and an
// empty cell stays empty. Text keeps its blanks, which is why a cell holding one space still
// counts as filled.
TEST(DoubleClickDrill, DrillValuesAreTheStoredValues) {
  EXPECT_EQ(DrillValue(kTypeAmount, "-1234.5"), "-1234.5");
  EXPECT_EQ(DrillValue(kTypeWhole, "1234"), "1234");
  EXPECT_EQ(DrillValue(kTypePerCell, "S8000"), "8000");
  EXPECT_EQ(DrillValue(kTypePerCell, "R12.5"), "12.5");
  EXPECT_EQ(DrillValue(kTypePerCell, ""), "");
  EXPECT_EQ(DrillValue(kTypeText, " a "), " a ");
}
