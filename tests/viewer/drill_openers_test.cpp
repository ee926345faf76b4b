/*
 * Checks the openers of DeclaratiesADF from the call to the viewer: an opener fills the inputs of
 * an analysis, runs one operation and shows the result under a title. Tests on the Openers fixture
 * look mainly at what was asked, with recorders in place of the analyses and windows. Tests on
 * FixtureOpeners run the analyses on a ledger database and compare the lists with the lines that
 * the fixture holds in memory. The data folder, main type and main filter are shared by the whole
 * program, so both fixtures set them before each test and put the data folder back afterwards.
 */
#include "viewer/drill_openers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"
#include "viewer/double_click_drill.h"
#include "viewer/drill_test_support.h"
#include "viewer/weekdays.h"

using namespace sorvex;
using namespace sorvex::test;
namespace D = DeclaratiesADF;

namespace {

// Gives each test a data folder of its own. The folder is a member, so it still exists while
// TearDown points the program back to the old one.
class Openers : public ::testing::Test {
 protected:
  void SetUp() override {
    oldData_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir_.path();
    D::sADFmainType = std::string("FIN");
    // An empty choice of companies and years, so that no filter left by an earlier test takes
    // part.
    LedgerFixture::SetFilter({}, {});
  }
  void TearDown() override {
    DECLenFUNCTIES::fappDATA = oldData_;
    // Tests on this fixture switch the main type to payroll, point of sale or vehicles. Left that
    // way, it would change which analysis a later ShowTransaction runs.
    D::sADFmainType = std::string("FIN");
  }
  TempDir dir_;
  std::filesystem::path oldData_;
};

// One opener call with everything it must cause. argument is the text handed straight to
// operations that take one, such as the relation number. instruct and kind come last because their
// defaults suit most cases, which can then stop after the title.
struct OpenerCase {
  std::string name;
  std::function<void()> call;
  std::string operation;  // of the one analysis that must run; "" for none
  std::int64_t number;
  std::string argument;
  std::function<bool(const ADFanalyse&)> inputs;  // the inputs it must see
  std::string title;
  std::string instruct = "1";
  std::string kind = "FIN";
};

// Every text input other than those named is empty.
bool Only(const ADFanalyse& a, std::vector<std::pair<std::string ADFanalyse::*, std::string>> set) {
  // Pointers to the members let one loop compare all these fields. An input that is not in this
  // list is never checked, so a new text input has to be added here before the cases can notice
  // that it was filled by mistake.
  const std::vector<std::string ADFanalyse::*> all = {
      &ADFanalyse::accID,     &ADFanalyse::Trnr,       &ADFanalyse::docRef,     &ADFanalyse::amnt,
      &ADFanalyse::custSupID, &ADFanalyse::dayofweek,  &ADFanalyse::period,     &ADFanalyse::jrnID,
      &ADFanalyse::FiscalYear, &ADFanalyse::bankAccNr, &ADFanalyse::XASlooncomp, &ADFanalyse::XASwknrNR,
      &ADFanalyse::rgsCode,   &ADFanalyse::Zoekterm,   &ADFanalyse::uur,        &ADFanalyse::empID,
      &ADFanalyse::registerID, &ADFanalyse::artID,     &ADFanalyse::artGroupID, &ADFanalyse::sMappingnr,
      &ADFanalyse::sFlag,     &ADFanalyse::CompanyIdent};
  for (auto m : all) {
    // Stays empty unless the case names this member. For ShowLedger("8000", "p", "3") accID must
    // be 8000, period must be 3 and jrnID must be empty. An empty set demands that all the listed
    // inputs are empty.
    std::string want;
    for (const auto& [member, value] : set)
      if (member == m) want = value;
    if (a.*m != want) return false;
  }
  return true;
}

using A = ADFanalyse;

}  // namespace

// Each case calls one opener and follows it through: the single analysis it runs, the inputs that
// analysis sees, and the viewer that shows the result.
TEST_F(Openers, EachOpenerSetsItsInputsRunsItsAnalysisAndTitlesItsViewer) {
  // Titles show the text as it was clicked, while the inputs hold the converted form: "1.234,56"
  // becomes 1234.56, "[LEEG]" becomes E and risk score "12.9" becomes 12. Mode letters work in
  // either case, and an unknown ledger mode such as X falls back to the plain card, operation 5,
  // and drops its part. Weekday 0 is named Zondag, whereas 7 has no name and leaves a gap of two
  // blanks in the title.
  const std::vector<OpenerCase> cases = {
      {"ledger", [] { D::ShowLedger("8000", "", ""); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000"}}); }, "Grootboekkaart(en) #8000"},
      {"ledger p", [] { D::ShowLedger("8000", "p", "3"); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000"}, {&A::period, "3"}}); },
       "Grootboekkaart(en) #8000 - periode 3"},
      {"ledger P empty part", [] { D::ShowLedger("8000", "P", ""); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000"}}); }, "Grootboekkaart(en) #8000 - periode "},
      {"ledger D", [] { D::ShowLedger("8000", "D", "60"); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000"}, {&A::jrnID, "60"}}); },
       "Grootboekkaart(en) #8000 - dagboeknummer 60"},
      {"ledger M", [] { D::ShowLedger("8000", "m", "2023"); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000"}, {&A::FiscalYear, "2023"}}); },
       "Grootboekkaart(en) #8000 - jaar 2023"},
      {"ledger E", [] { D::ShowLedger("8000|8010", "E", "9"); }, "DSanalyse", 25, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000|8010"}}); }, "Grootboekkaart(en) #8000|8010"},
      {"ledger other mode", [] { D::ShowLedger("8000|8010", "X", "9"); }, "DSanalyse", 5, "",
       [](const A& a) { return Only(a, {{&A::accID, "8000|8010"}}); }, "Grootboekkaart(en) #8000|8010"},
      {"relation", [] { D::ShowRelation("D001"); }, "DSrelationDetails", 0, "D001",
       [](const A& a) { return Only(a, {}); }, "Relatiekaart #D001"},
      {"transaction", [] { D::ShowTransaction("12"); }, "DSanalyse", 6, "",
       [](const A& a) { return Only(a, {{&A::Trnr, "12"}}); }, "Boeking met Transactie #12"},
      {"receipt", [] { D::ShowTransaction("12"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::Trnr, "12"}}); }, "Boeking met Transactie #12", "1", "pos"},
      {"docRef", [] { D::ShowDocRef("F1"); }, "DSanalyse", 6, "",
       [](const A& a) { return Only(a, {{&A::docRef, "F1"}}); }, "Boeking met DocRef #F1"},
      {"amount with comma", [] { D::ShowAMNT("1.234,56"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::amnt, "1234.56"}}); }, "Boekingen met bedrag: 1.234,56"},
      {"amount with point", [] { D::ShowAMNT("1234.56"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::amnt, "1234.56"}}); }, "Boekingen met bedrag: 1234.56"},
      {"amount 12,5", [] { D::ShowAMNT("12,5"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::amnt, "12.5"}}); }, "Boekingen met bedrag: 12,5"},
      {"relation lines", [] { D::ShowRELATIONmutation("D001"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::custSupID, "D001"}}); }, "Boekingen met relatienummer: D001"},
      {"journal", [] { D::ShowJournal("KAS"); }, "DSanalyse", 13, "",
       [](const A& a) { return Only(a, {{&A::jrnID, "KAS"}}); }, "Mutaties dagboek nr. KAS"},
      {"bank account", [] { D::ShowBankAccNr("NL01BANK"); }, "DSanalyse", 16, "",
       [](const A& a) { return Only(a, {{&A::bankAccNr, "NL01BANK"}}); },
       "Relaties gekoppeld aan bankrekeningnummer :NL01BANK"},
      {"subledger", [] { D::ShowRELATIONsubadmin("D001"); }, "DSanalyse", 51, "",
       [](const A& a) { return Only(a, {{&A::custSupID, "D001"}}); },
       "Subadministratie regels met relatienummer: D001"},
      {"rgs empty", [] { D::ShowRGStransactions("[LEEG]"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::rgsCode, "E"}}); }, "Boekingen met RGScode: [LEEG]"},
      {"rgs code", [] { D::ShowRGStransactions("B"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::rgsCode, "B"}}); }, "Boekingen met RGScode: B"},
      {"search term", [] { D::ShowZoekterm("huur"); }, "DSanalyse", 20, "",
       [](const A& a) { return Only(a, {{&A::Zoekterm, "huur"}}); }, "Boeking met zoekterm #huur"},
      {"holiday", [] { D::ShowFeestdagTransactions("2024-01-01", "effDate", "Nieuwjaarsdag"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::dayofweek, A::DateSelector("effDate", "2024-01-01")}}); },
       "Boekingen op Nieuwjaarsdag (2024-01-01)  van effDate"},
      {"holiday column in capitals", [] { D::ShowFeestdagTransactions("2024-01-01", "TRDT", "X"); }, "DSanalyse",
       9, "", [](const A& a) { return Only(a, {{&A::dayofweek, A::DateSelector("trDt", "2024-01-01")}}); },
       "Boekingen op X (2024-01-01)  van TRDT"},
      {"mapping", [] { D::ShowMAPPING("[ONGEMAPT]"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::sMappingnr, "[ONGEMAPT]"}}) && a.iMappingLevel == 0; },
       "Boekingen met MAPPING: [ONGEMAPT]"},
      {"mapping at the overview's level", [] { D::ShowMAPPING("4000", 2); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::sMappingnr, "4000"}}) && a.iMappingLevel == 2; },
       "Boekingen met MAPPING: 4000"},
      {"risk score", [] { D::ShowGENTransactionDTL("RISKSC", "12.9"); }, "DSanalyse", 72, "",
       [](const A& a) { return Only(a, {}) && a.iRiskScore == 12; }, "Transacties met Riskscore: 12.9"},
      {"risk flag", [] { D::ShowGENTransactionDTL("riskfl", "flag_Round"); }, "DSanalyse", 73, "",
       [](const A& a) { return Only(a, {{&A::sFlag, "flag_Round"}}) && a.iRiskScore == 0; },
       "Transacties met Risicoflag: flag_Round"},
      {"weekday", [] { D::Showweekdaytransactions("6", "trDt"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::dayofweek, A::WeekdaySelector("trDt", "6")}}); },
       "Boekingen op Zaterdag van trDt"},
      {"weekday sunday", [] { D::Showweekdaytransactions("0", "effDate"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::dayofweek, A::WeekdaySelector("effDate", "0")}}); },
       "Boekingen op Zondag van effDate"},
      {"weekday 7", [] { D::Showweekdaytransactions("7", "effDate"); }, "DSanalyse", 9, "",
       [](const A& a) { return Only(a, {{&A::dayofweek, A::WeekdaySelector("effDate", "7")}}); },
       "Boekingen op  van effDate"},
      {"frequency", [] { D::ShowGetalfreqentie(7, false); }, "DSanalyse", 8, "",
       [](const A& a) { return Only(a, {}) && a.getal == 7; }, "Getalfrequentie begingetal 7"},
      // Payroll, point of sale, vehicles.
      {"pay ledger", [] { D::ShowXASdetails("52", "W", "7"); }, "DSanalyseXAS", 3, "",
       [](const A& a) { return Only(a, {{&A::XASlooncomp, "52"}, {&A::XASwknrNR, "7"}}); },
       "Loonstaatkolomnr #52 - werknemerNR 7", "1", "SAL"},
      {"pay ledger all employees", [] { D::ShowXASdetails("52", "w", ""); }, "DSanalyseXAS", 3, "",
       [](const A& a) { return Only(a, {{&A::XASlooncomp, "52"}}); }, "Loonstaatkolomnr #52 - werknemerNR ", "1",
       "SAL"},
      {"wage component", [] { D::ShowXASdetails("L1", "LC", "9"); }, "DSanalyseXAS", 5, "",
       [](const A& a) { return Only(a, {{&A::XASlooncomp, "L1"}}); }, "Looncomponentnr: L1", "1", "SAL"},
      {"net pay per period", [] { D::ShowXASdetails("03", "np", ""); }, "DSanalyseXAS", 29, "",
       [](const A& a) { return Only(a, {{&A::period, "03"}}); }, "Nettoloon details in periode: 03", "1", "SAL"},
      {"net pay of employee", [] { D::ShowXASdetails("7", "NW", ""); }, "DSanalyseXAS", 29, "",
       [](const A& a) { return Only(a, {{&A::XASwknrNR, "7"}}); }, "Nettoloon details - werknemer: 7", "1", "SAL"},
      {"employee card", [] { D::ShowXASdetails("7", "WKNRD", ""); }, "DSxasWerknemer", 0, "7",
       [](const A& a) { return Only(a, {}); }, "Werknemerkaart #7", "1", "SAL"},
      // Opened from a row of one administration: its lines only; the row's
      // administration is taken once.
      {"net pay per period of one administration",
       [] {
         // Fills the two fields as a click on a row with companyIdent and fiscalYear columns would
         // leave them.
         DeclaratiesADF::sDrillCompany = std::string("111111111L01");
         DeclaratiesADF::sDrillYear = std::string("2023");
         D::ShowXASdetails("1", "NP", "");
       },
       "DSanalyseXAS", 29, "",
       [](const A& a) {
         // The check runs after the opener has returned, so it can also look at the shared fields.
         // They must be empty by then, or the next opener would be held to this row's company and
         // year as well.
         return Only(a, {{&A::period, "1"}, {&A::CompanyIdent, "111111111L01"}, {&A::FiscalYear, "2023"}}) &&
                DeclaratiesADF::sDrillCompany.get().empty() && DeclaratiesADF::sDrillYear.get().empty();
       },
       "Nettoloon details in periode: 1", "1", "SAL"},
      {"pos register of one shop",
       [] {
         // The shop is K2 and the register is 1, so the case fails if the two values end up in
         // each other's input.
         DeclaratiesADF::sDrillCompany = std::string("K2");
         DeclaratiesADF::sDrillYear = std::string("2025");
         D::ShowXAAdetails("1", "registerID");
       },
       "DSanalyseXAA", 10, "",
       [](const A& a) {
         return Only(a, {{&A::registerID, "1"}, {&A::CompanyIdent, "K2"}, {&A::FiscalYear, "2025"}});
       },
       "Kassaregels van kassaregister #1", "1", "POS"},
      {"pos employee", [] { D::ShowXAAdetails("E1", "EMPID"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::empID, "E1"}}); }, "Kassaregels met werknemer #E1", "1", "POS"},
      {"pos hour", [] { D::ShowXAAdetails("09", "uur"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::uur, "09"}}); }, "Kassaregels binnen het uur 09", "1", "POS"},
      {"pos register", [] { D::ShowXAAdetails("K2", "registerID"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::registerID, "K2"}}); }, "Kassaregels van kassaregister #K2", "1",
       "POS"},
      {"pos article group", [] { D::ShowXAAdetails("G", "artGroupID"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::artGroupID, "G"}}); }, "Kassaregels met artGroup #G", "1", "POS"},
      {"pos article", [] { D::ShowXAAdetails("A9", "artID"); }, "DSanalyseXAA", 10, "",
       [](const A& a) { return Only(a, {{&A::artID, "A9"}}); }, "Kassaregels met artID #A9", "1", "POS"},
      {"vehicle", [] { D::ShowKentekenDetails(" ab-12-cd "); }, "DSGetKentekenGegevensViaRDW", 0, " ab-12-cd ",
       [](const A& a) { return Only(a, {}); }, "Kenteken # ab-12-cd ", "1", "RIT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New recorders for each case, so the counts below cover this one call only.
    DrillRecorders rec;
    // Has to be set before the call, because ShowTransaction chooses by it: "FIN" leads to
    // DSanalyse 6 and "pos", in small letters, to DSanalyseXAA 10.
    D::sADFmainType = c.kind;
    // A text that no case expects, so the "1" found with the viewer must have been set by the
    // opener.
    D::sInstruct = "x";
    c.call();
    // The calls are noted in two logs. Joined, they show that exactly one analysis ran, whichever
    // log it went to.
    std::vector<AnalysisCall> all = rec.calls;
    all.insert(all.end(), rec.payroll->log.begin(), rec.payroll->log.end());
    // Stops here on failure, because the lines below read the first element.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].operation, c.operation);
    EXPECT_EQ(all[0].number, c.number);
    EXPECT_EQ(all[0].argument, c.argument);
    EXPECT_TRUE(c.inputs(all[0].inputs));
    // These two work on the database in the data folder, so the path must follow fappDATA, which
    // SetUp pointed at the temporary folder.
    if (all[0].operation == "DSanalyse" || all[0].operation == "DSrelationDetails")
      EXPECT_EQ(all[0].inputs.fDatabase, dir_ / "data.sqlite");
    ASSERT_EQ(rec.windows->shown.size(), 1u);
    const Shown& s = rec.windows->shown[0];
    EXPECT_EQ(s.window, "viewer");
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.instruct, c.instruct);
    ASSERT_TRUE(s.result);
    // rfind with position 0 matches at the very start only, so the first cell has to begin with
    // the operation's name. That ties the result on screen to the analysis that was noted above.
    EXPECT_EQ(s.result->GetCell(1, 1).rfind(c.operation, 0), 0u) << "the viewer shows the analysis's result";
  }
}

// Unknown kinds, modes and columns must return without an analysis or a viewer, while a
// transaction under the wrong main type does open a viewer, but an empty one.
TEST_F(Openers, CallsOutsideTheirContractOpenNothingOrAnEmptyResult) {
  DrillRecorders rec;
  D::ShowGENTransactionDTL("OTHER", "1");
  D::ShowXASdetails("1", "X", "");
  D::ShowXAAdetails("1", "custSupID");
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_TRUE(rec.calls.empty());

  // A transaction while payroll data is loaded: no analysis, an empty list.
  D::sADFmainType = std::string("SAL");
  D::ShowTransaction("1");
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(rec.payroll->log.empty());
  // Exactly one, because the three calls above have shown nothing.
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  EXPECT_EQ(rec.windows->shown[0].result->colcount, 0);
}

TEST_F(Openers, AFailingAnalysisOpensNoViewerAndLeavesNoStaleResult) {
  // With true the recorded analyses throw, which stands for a query that breaks off halfway
  // through an opener.
  DrillRecorders rec(true);
  auto earlier = std::make_shared<Dataset>(MarkedResult("eerder"));
  // Puts an earlier result in the shared field, so the test can tell whether a failing opener
  // leaves it there for the next reader.
  D::Dshare = earlier;
  // The exception has to reach the caller; the opener may not swallow it and show a viewer all the
  // same.
  EXPECT_THROW(D::ShowJournal("KAS"), std::runtime_error);
  EXPECT_TRUE(rec.windows->shown.empty());
  // Dshare must hold a new, empty dataset: not null, since readers use it directly, and not the
  // earlier list, which would look like the answer to this click.
  const auto now = D::Dshare.get();
  ASSERT_TRUE(now);
  EXPECT_NE(now, earlier);
  EXPECT_EQ(now->colcount, 0);
  EXPECT_EQ(now->rowcount, 0);
}

TEST_F(Openers, AWorkingDatabaseThatCannotBeOpenedShowsAnEmptyList) {
  DrillRecorders rec;
  // Comes after the recorders are set up, so only the analyses go back to the plain ones and the
  // windows are still recorded. This test puts no database in the temporary folder, so the ledger
  // query has nothing to read.
  viewer::SetAnalyseFactory(nullptr);  // the plain analyses
  // Without an earlier result an empty list would prove little. With it, a viewer that merely
  // showed what Dshare already held would fail on the column count.
  D::Dshare = std::make_shared<Dataset>(MarkedResult("eerder"));
  D::ShowLedger("1000", "", "");
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  EXPECT_EQ(rec.windows->shown[0].title, "Grootboekkaart(en) #1000");
  EXPECT_EQ(rec.windows->shown[0].result->colcount, 0);
  EXPECT_EQ(rec.windows->shown[0].result->rowcount, 0);
}

TEST_F(Openers, ViewersOpenedInsideAViewerStack) {
  DrillRecorders rec;
  // Opens a relation card while the ledger viewer is being shown, as a double click inside that
  // viewer does.
  rec.windows->onViewer = [] { D::ShowRelation("D001"); };
  D::ShowLedger("1000", "", "");
  // The outer viewer is noted first and must keep its own title, although a second opener has run
  // in the meantime.
  ASSERT_EQ(rec.windows->shown.size(), 2u);
  EXPECT_EQ(rec.windows->shown[0].title, "Grootboekkaart(en) #1000");
  EXPECT_EQ(rec.windows->shown[1].title, "Relatiekaart #D001");
}

// ---- on a real administration ----

namespace {

// Runs the openers with their plain analyses on the database of the ledger fixture; only the
// windows are replaced. Expected values are worked out from the fixture's lines in memory, not by
// a second query.
class FixtureOpeners : public ::testing::Test {
 protected:
  void SetUp() override {
    oldData_ = DECLenFUNCTIES::fappDATA;
    // fappDATA is a folder and the openers add the file name themselves, so the parent of the
    // database path is what they need.
    DECLenFUNCTIES::fappDATA = fx_.data().parent_path();
    D::sADFmainType = std::string("FIN");
    LedgerFixture::SetFilter({}, {});
    viewer::SetDrillWindows(windows_);
  }
  void TearDown() override {
    // Takes the recorder out again, so that later tests do not show their viewers in this one's
    // list.
    viewer::SetDrillWindows(nullptr);
    DECLenFUNCTIES::fappDATA = oldData_;
    LedgerFixture::SetFilter({}, {});
  }
  // Needs at least one viewer shown, since back() on an empty list is undefined. The tests call an
  // opener first.
  std::shared_ptr<Dataset> Last() const { return windows_->shown.back().result; }
  // Applies the main filter through Passes, just as the analyses have to, so a caller states only
  // the condition of its own click. After SetFilter({"A1"}, {"2023"}) the same condition counts
  // fewer lines or as many, never more.
  std::size_t CountLines(const std::function<bool(const LedgerLine&)>& keep) const {
    std::size_t n = 0;
    for (const auto& l : fx_.lines)
      if (fx_.Passes(l.company, l.year) && keep(l)) ++n;
    return n;
  }

  LedgerFixture fx_;
  std::shared_ptr<RecordingWindows> windows_ = std::make_shared<RecordingWindows>();
  std::filesystem::path oldData_;
};

}  // namespace

TEST_F(FixtureOpeners, LedgerCardOfOnePeriod) {
  D::ShowLedger("1000", "P", "3");
  EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount),
            CountLines([](const LedgerLine& l) { return l.acc == "1000" && l.period == "3"; }));
  // Equal counts alone would also hold for 0 and 0, so this makes sure that the period has lines
  // at all.
  EXPECT_GT(Last()->rowcount, 0);
  // SearchCol counts from 0 and GetCell from 1, so the column found at 1 is read as column 2 in
  // the loop below.
  EXPECT_EQ(Last()->SearchCol("periodNumber"), 1);
  for (std::int64_t r = 1; r <= Last()->rowcount; ++r) EXPECT_EQ(Last()->GetCell(r, 2), "3");
}

TEST_F(FixtureOpeners, AmountWithADecimalCommaSelectsTheStoredAmount) {
  // The point separates thousands and the comma decimals, so the query has to look for 1010.25.
  // That value is exact in binary, which makes the plain comparison with the stored amount below
  // reliable.
  D::ShowAMNT("1.010,25");
  EXPECT_EQ(windows_->shown.back().title, "Boekingen met bedrag: 1.010,25");
  EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount),
            CountLines([](const LedgerLine& l) { return l.amnt && *l.amnt == 1010.25; }));
  EXPECT_EQ(Last()->rowcount, 2);
}

TEST_F(FixtureOpeners, WeekdayAndHolidayLinesUnderTheMainFilter) {
  // The filter is set before the openers run, so a list that ignored it could hold lines of other
  // companies or years and differ from CountLines.
  LedgerFixture::SetFilter({"A1"}, {"2023"});
  D::Showweekdaytransactions("6", "trDt");
  // Saturday is number 6, the same digit that the opener gets. A line whose date cannot be read
  // counts as no Saturday.
  const auto saturday = [](const LedgerLine& l) {
    const auto d = viewer::ParseIsoDate(l.trDt);
    return d && viewer::WeekdayNumber(*d) == 6;
  };
  // Without Saturdays in the filtered lines the comparison that follows would hold for an empty
  // list too.
  EXPECT_GT(CountLines(saturday), 0u);
  EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount), CountLines(saturday));

  D::ShowFeestdagTransactions("2023-03-03", "trDt", "Feest");
  EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount),
            CountLines([](const LedgerLine& l) { return l.trDt == "2023-03-03"; }));
  EXPECT_GT(Last()->rowcount, 0);

  // A cell's value is a value, never a piece of the selection.
  D::ShowFeestdagTransactions("2023-03-03' OR '1'='1", "trDt", "Feest");
  // Columns without rows mean that the query ran and matched nothing. A list without columns is
  // what an opener shows when it could not query at all, and that must not pass here.
  EXPECT_GT(Last()->colcount, 0);
  EXPECT_EQ(Last()->rowcount, 0);
  D::Showweekdaytransactions("6' OR '1'='1", "trDt");
  EXPECT_GT(Last()->colcount, 0);
  EXPECT_EQ(Last()->rowcount, 0);
}

TEST_F(FixtureOpeners, FrequencyFromTheWorkingDatabase) {
  D::ShowGetalfreqentie(1, false);
  const Shown& s = windows_->shown.back();
  EXPECT_EQ(s.title, "Getalfrequentie begingetal 1");
  EXPECT_EQ(s.instruct, "1");
  ASSERT_EQ(s.result->colcount, 2);
  EXPECT_EQ(s.result->GetHead(1), "amnt");
  EXPECT_EQ(s.result->GetHead(2), "LinesCount");
  // The loop below compares each row with the one before it, so a single row would leave nothing
  // to check.
  ASSERT_GT(s.result->rowcount, 1);
  // The counts may stay level or fall from row to row but never rise, so the most frequent amount
  // stands first.
  for (std::int64_t r = 2; r <= s.result->rowcount; ++r)
    EXPECT_GE(std::stoll(s.result->GetCell(r - 1, 2)), std::stoll(s.result->GetCell(r, 2)));
}

namespace {

// A click on a cell of a row of `list`, as the viewer's double-click makes it.
void ClickFinancialRow(const Dataset& list, std::int64_t row, const std::string& head) {
  viewer::DoubleClick click;
  click.mainKind = "FIN";
  click.title = "overzicht";
  // GetHead counts from 1, whereas the click's heads count from 0: head 1 of the list becomes
  // heads[0].
  for (std::int64_t c = 1; c <= list.colcount; ++c) click.heads.push_back(list.GetHead(c));
  click.column = list.SearchCol(head);
  // Called with a column counted from 0, hence the step to GetCell's count from 1. It refers to
  // the list itself, so that list must live until DrillDown returns.
  click.cell = [&list, row](std::int64_t c) { return list.GetCell(row, c + 1); };
  // The plain actions and not a recorder, so the click runs on into the openers and shows a viewer
  // that the test can read.
  viewer::DrillActions actions;
  viewer::DrillDown(click, actions);
}

// Reads a cell by its head, stepping from SearchCol's count from 0 to GetCell's count from 1.
std::string FinCell(const Dataset& ds, std::int64_t row, const std::string& head) {
  return ds.GetCell(row, ds.SearchCol(head) + 1);
}

// Amounts are compared in whole cents, because a product such as 19.99 * 100 need not be exactly
// 1999 in binary. An empty amount counts as 0, where std::stod would throw.
long long FinCents(const std::string& amount) { return amount.empty() ? 0 : std::llround(std::stod(amount) * 100); }

// A period as the extended trial balance shows it: a whole number as its value.
std::string ShownPeriodOf(const std::string& period) {
  // Any character that is not a digit leaves the period as it is, so only whole numbers are
  // shortened below.
  if (period.find_first_not_of("0123456789") != std::string::npos) return period;
  // "03" becomes 3 and "12" stays 12. A period of zeros only has no other digit to start from and
  // becomes 0, and so does an empty one.
  const auto first = period.find_first_not_of('0');
  return first == std::string::npos ? "0" : period.substr(first);
}

}  // namespace

// Two companies and two years share account and entry numbers: an account
// clicked in a row of one company, year and period opens the lines that row
// adds up, and an entry clicked in a ledger line opens that entry only.
TEST_F(FixtureOpeners, AnAccountOrEntryClickedInARowOpensTheLinesOfThatRow) {
  // Names an overview by its operation number and tells whether its rows are split by year and by
  // period. Only then are those columns read and compared.
  struct RowOpener {
    std::int64_t overview;
    bool byYear, byPeriod;
  };
  for (const RowOpener& o : {RowOpener{12, true, true}, RowOpener{17, false, false}}) {
    auto a = fx_.Analyse();
    const Dataset list = a.DSanalyse(o.overview);
    ASSERT_GT(list.rowcount, 1) << o.overview;
    for (std::int64_t r = 1; r <= list.rowcount; ++r) {
      // A row is known by account and company, and by year and period where the overview has them.
      const std::string acc = FinCell(list, r, "accID"), company = FinCell(list, r, "companyIdent");
      const std::string year = o.byYear ? FinCell(list, r, "fiscalYear") : "";
      const std::string period = o.byPeriod ? FinCell(list, r, "Period") : "";
      SCOPED_TRACE(std::to_string(o.overview) + " " + company + " " + year + " " + period + " " + acc);
      // Tells whether a line belongs to the clicked row; a line without an account never does. The
      // period is compared in its shown form, so a line with "03" belongs to the row showing 3.
      const auto ofRow = [&](const LedgerLine& l) {
        return l.acc && *l.acc == acc && l.company == company && (!o.byYear || l.year == year) &&
               (!o.byPeriod || ShownPeriodOf(l.period) == period);
      };
      // The row counts the lines with an amount of the years whose ledger
      // holds the account.
      EXPECT_EQ(FinCell(list, r, "LinesCount"), std::to_string(CountLines([&](const LedgerLine& l) {
                  return ofRow(l) && l.amnt && fx_.ledger.count({acc, l.company, l.year});
                })));
      ClickFinancialRow(list, r, "accID");
      // The card holds all the lines of the row, also those without an amount, which LinesCount
      // leaves out. That is why the two are compared with different counts.
      EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount), CountLines(ofRow));
      if (o.byYear) {
        // Sums in cents as whole numbers, so that adding many lines brings no rounding drift into
        // the comparison.
        long long opened = 0, own = 0;
        for (std::int64_t i = 1; i <= Last()->rowcount; ++i)
          opened += FinCents(FinCell(*Last(), i, "Saldo"));
        // Adds up instead of counting, so it cannot use CountLines and has to apply the main
        // filter itself.
        for (const auto& l : fx_.lines)
          if (fx_.Passes(l.company, l.year) && ofRow(l)) own += std::llround(l.Signed() * 100);
        // Three figures must agree: the opened lines, the fixture's own lines and the balance in
        // the clicked row. Lines of another year or company on the card would show up here, unless
        // their amounts cancel out.
        EXPECT_EQ(opened, own);
        EXPECT_EQ(FinCents(FinCell(list, r, "Saldo")), own);
      }
    }
  }
  // With no mode and no part the card covers the account in all the companies and years that the
  // filter lets through, so the same entry number can occur in it for different administrations.
  D::ShowLedger("1000", "", "");
  // Keeps the card alive in a pointer of its own, because each click below shows a new viewer and
  // Last() then returns that one.
  const std::shared_ptr<Dataset> card = Last();
  ASSERT_GT(card->rowcount, 2);
  for (std::int64_t r = 1; r <= card->rowcount; ++r) {
    const std::string trnr = FinCell(*card, r, "Trnr"), jrn = FinCell(*card, r, "jrnID"),
                      company = FinCell(*card, r, "companyIdent"), year = FinCell(*card, r, "fiscalYear");
    SCOPED_TRACE(company + " " + year + " " + jrn + " " + trnr);
    ClickFinancialRow(*card, r, "Trnr");
    // An entry number alone is not enough: journal, company and year must match as well. A line
    // without a journal is compared as empty text, the way its cell reads.
    EXPECT_EQ(static_cast<std::size_t>(Last()->rowcount), CountLines([&](const LedgerLine& l) {
                return l.trnr && *l.trnr == trnr && l.jrn.value_or("") == jrn && l.company == company &&
                       l.year == year;
              }));
  }
}
