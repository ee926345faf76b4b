/*
 * Runs the analysis behind a drill-down and shows its result in a new viewer. A typical opener
 * gets an object from NewAnalyse, fills its inputs, and gives OpenResult a callback that produces
 * the dataset. OpenResult leaves dataset, title and instruction in module state, where the viewer
 * finds them. Row details left by the double-click rules are moved into the analysis object by
 * TakeRowPlace and TakeRowAdministration, which clear them so that they serve one opener only.
 */
#include "viewer/drill_openers.h"

#include <cmath>
#include <mutex>

#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
#include "viewer/drill_windows.h"
#include "viewer/opener_pattern.h"
#include "viewer/payroll_trip_analyses.h"
#include "viewer/weekdays.h"

namespace sorvex::viewer {

namespace {

// Guards gFactory; it is not recursive, so it must not be held while a factory runs.
std::mutex gFactoryMu;
AnalyseFactory gFactory;

}  // namespace

void SetAnalyseFactory(AnalyseFactory factory) {
  std::lock_guard lock(gFactoryMu);
  gFactory = std::move(factory);
}

AnalyseFactory CurrentAnalyseFactory() {
  std::lock_guard lock(gFactoryMu);
  return gFactory;
}

// The factory is copied under the lock and called after its release, so it may itself call
// SetAnalyseFactory without a deadlock. The database path is set afterwards and therefore also
// applies to an object from an installed factory.
std::unique_ptr<ADFanalyse> NewAnalyse() {
  AnalyseFactory factory;
  {
    std::lock_guard lock(gFactoryMu);
    factory = gFactory;
  }
  auto a = factory ? factory() : std::make_unique<ADFanalyse>();
  a->fDatabase = DECLenFUNCTIES::fappDATA / "data.sqlite";
  return a;
}

void OpenResult(const std::function<Dataset()>& run, const std::string& title, const char* instruct) {
  // The previous result is replaced by an empty one before the analysis runs. If run throws,
  // Dshare stays empty and no viewer opens. The state must be complete before ShowResultViewer is
  // called.
  DeclaratiesADF::Dshare = std::make_shared<Dataset>();
  DeclaratiesADF::Dshare = std::make_shared<Dataset>(run());
  DeclaratiesADF::sWindowName = title;
  DeclaratiesADF::sInstruct = instruct;
  Windows()->ShowResultViewer();
}

std::string AmountInput(const std::string& amount) {
  // Without a comma a point counts as the decimal point, so "12.50" stays as it is, while
  // "-1.234,5" becomes "-1234.5".
  if (amount.find(',') == std::string::npos) return amount;
  std::string out;
  for (char c : amount) {
    if (c == '.') continue;
    out += c == ',' ? '.' : c;
  }
  return out;
}

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

using sorvex::EqualsNoCase;
using namespace sorvex::viewer;

namespace {

// Runs numbered analysis `number` on an analysis object whose inputs `set`
// fills, and shows the result under the title.
void OpenNumbered(std::int64_t number, const std::function<void(ADFanalyse&)>& set, const std::string& title) {
  // The object lives in this frame, and the callback may refer to it because OpenResult runs it
  // before returning.
  auto a = NewAnalyse();
  set(*a);
  OpenResult([&] { return a->DSanalyse(number); }, title);
}

// The date columns a date selector may name, spelt as the table spells them;
// any other name is passed on as given, and the analysis refuses it.
std::string DateColumn(const std::string& column) {
  for (const char* known : {"trDt", "effDate"})
    if (EqualsNoCase(column, known)) return known;
  return column;
}

// What else names the drill-down row's own lines, taken once.
void TakeRowPlace(ADFanalyse& a) {
  // The place is copied and then replaced by an empty one; otherwise the next opener to take it
  // would be limited to this row.
  const DrillPlace place = sDrillPlace.get();
  a.rowLocation = place.location;
  a.rowTill = place.till;
  a.rowDay = place.day;
  a.rowCompany = place.company;
  a.rowYear = place.year;
  a.rowPeriod = place.period;
  a.rowJournal = place.journal;
  sDrillPlace = DrillPlace{};
}

// The administration the drill-down's row belongs to, taken once.
void TakeRowAdministration(ADFanalyse& a) {
  // This takes the row place as well, so callers need only this one call.
  a.CompanyIdent = sDrillCompany.get();
  a.FiscalYear = sDrillYear.get();
  sDrillCompany = std::string();
  sDrillYear = std::string();
  TakeRowPlace(a);
}

}  // namespace

// The mode decides which input `part` fills; without a known mode `part` is ignored. The row's
// place is taken first, so an explicit mode adds its own restriction to it.
void ShowLedger(const std::string& accID, const std::string& mode, const std::string& part) {
  auto a = NewAnalyse();
  TakeRowPlace(*a);
  a->accID = accID;
  std::string title = "Grootboekkaart(en) #" + accID;
  if (EqualsNoCase(mode, "P")) {
    // Part "03" selects period "03"; an empty part sets withoutPeriod instead of searching for an
    // empty period.
    a->period = part;
    // The column "P" of the period balance: the lines without a period.
    a->withoutPeriod = part.empty();
    title += " - periode " + part;
  } else if (EqualsNoCase(mode, "D")) {
    a->jrnID = part;
    title += " - dagboeknummer " + part;
  } else if (EqualsNoCase(mode, "M")) {
    a->FiscalYear = part;
    title += " - jaar " + part;
  }
  // Mode "E" changes only the analysis number; the joined accounts are handed over in accID
  // unchanged.
  const std::int64_t number = EqualsNoCase(mode, "E") ? 25 : 5;
  OpenResult([&] { return a->DSanalyse(number); }, title);
}

void ShowRelation(const std::string& custSupID) {
  auto a = NewAnalyse();
  OpenResult([&] { return a->DSrelationDetails(custSupID); }, "Relatiekaart #" + custSupID);
}

void ShowTransaction(const std::string& trnr) {
  auto a = NewAnalyse();
  a->Trnr = trnr;
  // The main kind chooses both the analysis and how much row context is taken. Any other kind
  // takes none, yet still opens a viewer on an empty dataset.
  const std::string kind = sADFmainType.get();
  OpenResult(
      [&] {
        if (EqualsNoCase(kind, "FIN")) {
          TakeRowPlace(*a);
          return a->DSanalyse(6);
        }
        if (EqualsNoCase(kind, "POS")) {
          TakeRowAdministration(*a);
          return PayrollTrip()->DSanalyseXAA(*a, 10);
        }
        return Dataset{};
      },
      "Boeking met Transactie #" + trnr);
}

void ShowDocRef(const std::string& docRef) {
  OpenNumbered(6, [&](ADFanalyse& a) { a.docRef = docRef; }, "Boeking met DocRef #" + docRef);
}

void ShowAMNT(const std::string& amount) {
  // The title keeps the amount as it was clicked; only the input is converted.
  OpenNumbered(9, [&](ADFanalyse& a) { a.amnt = AmountInput(amount); }, "Boekingen met bedrag: " + amount);
}

void ShowRELATIONmutation(const std::string& custSupID) {
  OpenNumbered(9, [&](ADFanalyse& a) { a.custSupID = custSupID; }, "Boekingen met relatienummer: " + custSupID);
}

void ShowJournal(const std::string& jrnID) {
  OpenNumbered(13, [&](ADFanalyse& a) { a.jrnID = jrnID; }, "Mutaties dagboek nr. " + jrnID);
}

void ShowBankAccNr(const std::string& bankAccNr) {
  OpenNumbered(16, [&](ADFanalyse& a) { a.bankAccNr = bankAccNr; },
               "Relaties gekoppeld aan bankrekeningnummer :" + bankAccNr);
}

void ShowRELATIONsubadmin(const std::string& custSupID) {
  OpenNumbered(51, [&](ADFanalyse& a) { a.custSupID = custSupID; },
               "Subadministratie regels met relatienummer: " + custSupID);
}

void ShowRGStransactions(const std::string& code) {
  // The label "[Leeg]" is swapped for "E", the input value that asks for accounts without a code.
  OpenNumbered(9, [&](ADFanalyse& a) { a.rgsCode = EqualsNoCase(code, "[Leeg]") ? "E" : code; },
               "Boekingen met RGScode: " + code);
}

void ShowZoekterm(const std::string& term) {
  OpenNumbered(20, [&](ADFanalyse& a) { a.Zoekterm = term; }, "Boeking met zoekterm #" + term);
}

void ShowFeestdagTransactions(const std::string& date, const std::string& dateColumn, const std::string& holiday) {
  OpenNumbered(9, [&](ADFanalyse& a) {
    // A date condition and a weekday condition share the dayofweek input, so one analysis object
    // carries one or the other.
    a.dayofweek = ADFanalyse::DateSelector(DateColumn(dateColumn), date);
    TakeRowPlace(a);
  }, "Boekingen op " + holiday + " (" + date + ")  van " + dateColumn);
}

void ShowMAPPING(const std::string& code, std::int64_t level) {
  OpenNumbered(9, [&](ADFanalyse& a) {
    a.sMappingnr = code;
    a.iMappingLevel = level;
  }, "Boekingen met MAPPING: " + code);
}

void ShowGENTransactionDTL(const std::string& kind, const std::string& value) {
  if (EqualsNoCase(kind, "RISKSC")) {
    // The score is cut to a whole number, so "12.0" asks for 12, while the title shows the text as
    // given. An unknown kind opens nothing.
    OpenNumbered(72, [&](ADFanalyse& a) { a.iRiskScore = static_cast<std::int64_t>(std::trunc(sorvex::ReadNumber(value))); },
                 "Transacties met Riskscore: " + value);
  } else if (EqualsNoCase(kind, "RISKFL")) {
    OpenNumbered(73, [&](ADFanalyse& a) { a.sFlag = value; }, "Transacties met Risicoflag: " + value);
  }
}

void Showweekdaytransactions(const std::string& day, const std::string& dateColumn) {
  // The name follows the number's value ("3" and "3.0" are Wednesday); the
  // selection compares the text as given with the weekday digit.
  const double n = sorvex::ReadNumber(day);
  // A fraction such as 3.5 differs from its floor and gets an empty name, so only whole values are
  // converted for WeekdayName.
  const std::string name = n == std::floor(n) ? WeekdayName(static_cast<long long>(n)) : std::string();
  OpenNumbered(9, [&](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector(DateColumn(dateColumn), day); },
               "Boekingen op " + name + " van " + dateColumn);
}

void ShowXASdetails(const std::string& value, const std::string& mode, const std::string& extra) {
  auto a = NewAnalyse();
  // The context is taken before the mode is examined, so it is used up even when the mode is
  // unknown and no viewer opens.
  TakeRowAdministration(*a);
  const auto payroll = PayrollTrip();
  if (EqualsNoCase(mode, "W")) {
    a->XASlooncomp = value;
    a->XASwknrNR = extra;
    OpenResult([&] { return payroll->DSanalyseXAS(*a, 3); },
               "Loonstaatkolomnr #" + value + " - werknemerNR " + extra);
  } else if (EqualsNoCase(mode, "LC")) {
    a->XASlooncomp = value;
    OpenResult([&] { return payroll->DSanalyseXAS(*a, 5); }, "Looncomponentnr: " + value);
  } else if (EqualsNoCase(mode, "NP")) {
    // "NP" and "NW" run the same analysis 29 and differ in the input they fill: the period here,
    // the employee number below.
    a->period = value;
    OpenResult([&] { return payroll->DSanalyseXAS(*a, 29); }, "Nettoloon details in periode: " + value);
  } else if (EqualsNoCase(mode, "NW")) {
    a->XASwknrNR = value;
    OpenResult([&] { return payroll->DSanalyseXAS(*a, 29); }, "Nettoloon details - werknemer: " + value);
  } else if (EqualsNoCase(mode, "WKNRD")) {
    OpenResult([&] { return payroll->DSxasWerknemer(*a, value); }, "Werknemerkaart #" + value);
  }
}

void ShowXAAdetails(const std::string& value, const std::string& column) {
  // Ties a column name to the input it fills, through a pointer to member, and to the start of the
  // title. One loop can then serve all five columns.
  struct Input {
    const char* column;
    std::string ADFanalyse::*input;
    const char* title;
  };
  static const Input kInputs[] = {
      {"empID", &ADFanalyse::empID, "Kassaregels met werknemer #"},
      {"uur", &ADFanalyse::uur, "Kassaregels binnen het uur "},
      {"registerID", &ADFanalyse::registerID, "Kassaregels van kassaregister #"},
      {"artGroupID", &ADFanalyse::artGroupID, "Kassaregels met artGroup #"},
      {"artID", &ADFanalyse::artID, "Kassaregels met artID #"},
  };
  // The row context is taken only after a match, so an unknown column leaves it untouched and
  // opens nothing.
  for (const auto& in : kInputs) {
    if (!EqualsNoCase(column, in.column)) continue;
    auto a = NewAnalyse();
    TakeRowAdministration(*a);
    (*a).*(in.input) = value;
    const auto pos = PayrollTrip();
    OpenResult([&] { return pos->DSanalyseXAA(*a, 10); }, in.title + value);
    return;
  }
}

void ShowKentekenDetails(const std::string& plate) {
  // No analysis object is needed here; the plate is looked up while OpenResult runs the callback.
  const auto trips = PayrollTrip();
  OpenResult([&] { return trips->DSGetKentekenGegevensViaRDW(plate); }, "Kenteken #" + plate);
}

void ShowKentekenTable(const std::string& plate, Dataset table) {
  // The callback moves the table out of the parameter, so it yields the data only once; OpenResult
  // calls it a single time.
  OpenResult([&] { return std::move(table); }, "Kenteken #" + plate);
}

}  // namespace DeclaratiesADF
