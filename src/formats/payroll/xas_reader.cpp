// The element state machine of the payroll reader.
#include "formats/payroll/xas_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/amount_text.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
#include "formats/payroll/payroll_rows.h"
#include "formats/xml/read_progress.h"
#include "formats/xml/record_reader.h"

namespace sorvex::payroll {

namespace {

// Elements that open or close something.
enum Tag : int {
  None,
  auditfile,
  Message,
  BrAlg,
  Inhpl,
  Lncmp,
  Wgf,
  basic,
  Wrknmr,
  Legbew,
  StrAdrNl,
  StrAdrBl,
  InkVrhVst,
  Auto,
  Sector,
  Lntdvk,
  Urnreg,
  InkVrhVar,
  LnPrLncmp,
  GrPrln
};

const xmlimport::NameTable<Tag> kTagNames({{"auditfile", auditfile},
                                           {"Message", Message},
                                           {"BrAlg", BrAlg},
                                           {"Inhpl", Inhpl},
                                           {"Lncmp", Lncmp},
                                           {"Wgf", Wgf},
                                           {"basic", basic},
                                           {"Wrknmr", Wrknmr},
                                           {"Legbew", Legbew},
                                           {"StrAdrNl", StrAdrNl},
                                           {"StrAdrBl", StrAdrBl},
                                           {"InkVrhVst", InkVrhVst},
                                           {"Auto", Auto},
                                           {"Sector", Sector},
                                           {"Lntdvk", Lntdvk},
                                           {"Urnreg", Urnreg},
                                           {"InkVrhVar", InkVrhVar},
                                           {"LnPrLncmp", LnPrLncmp},
                                           {"GrPrln", GrPrln}},
                                          None);

using xmlimport::FieldTable;
using xmlimport::Take;

// The values a record passes to the rows inside it.
enum Carried : int { SofiNr, Persnr, InkVnr, Prdnr };

// The fields of each record: element name to column.

const FieldTable kHeaderFields({SVX_FIELD(Algemeen, BrCd), SVX_FIELD(Algemeen, AandatAud), SVX_FIELD(Algemeen, Bljr),
                                SVX_FIELD(Algemeen, TotLnLbPh), SVX_FIELD(Algemeen, TotAantInkVrhVast),
                                SVX_FIELD(Algemeen, AudfileBstmdVCd)},
                               {});

const FieldTable kEmployerFields(
    {SVX_FIELD(Inhoudingsplichtige, Nm), SVX_FIELD(Inhoudingsplichtige, TwDlNm),
     SVX_FIELD(Inhoudingsplichtige, IndERDWGA), SVX_FIELD(Inhoudingsplichtige, IngdatERDWGA),
     SVX_FIELD(Inhoudingsplichtige, EnddatERDWGA), SVX_FIELD(Inhoudingsplichtige, IndERDZW),
     SVX_FIELD(Inhoudingsplichtige, IngdatERDZW), SVX_FIELD(Inhoudingsplichtige, EnddatERDZW),
     SVX_FIELD_AS("pc", Inhoudingsplichtige, postalCode), SVX_FIELD_AS("Huisnr", Inhoudingsplichtige, number),
     SVX_FIELD_AS("HuisToev", Inhoudingsplichtige, numberExtension), SVX_FIELD(Inhoudingsplichtige, Lhnr),
     SVX_FIELD_AS("Lbnr", Inhoudingsplichtige, Lhnr), SVX_FIELD(Inhoudingsplichtige, KlntnrLsb),
     SVX_FIELD(Inhoudingsplichtige, RelNr), SVX_FIELD(Inhoudingsplichtige, ValCd),
     SVX_FIELD(Inhoudingsplichtige, NmAppl), SVX_FIELD(Inhoudingsplichtige, VerAppl)},
    {});

const FieldTable kWageComponentFields({SVX_FIELD(looncomponent, IdLncmp), SVX_FIELD(looncomponent, OmsLncmp),
                                       SVX_FIELD(looncomponent, LncmpCd), SVX_FIELD(looncomponent, WzBlCd),
                                       SVX_FIELD(looncomponent, BrutoNetto), SVX_FIELD(looncomponent, LncmpTypeCd)},
                                      {});

const FieldTable kSectorFundFields({SVX_FIELD(specPremieSectorfonds, Sect), SVX_FIELD(specPremieSectorfonds, RisGrp),
                                    SVX_FIELD(specPremieSectorfonds, PrLnWgf), SVX_FIELD(specPremieSectorfonds, PrWgf)},
                                   {});

const FieldTable kBasicFields({SVX_FIELD(Basics, basicType), SVX_FIELD(Basics, basicID), SVX_FIELD(Basics, basicDesc)},
                              {});

const FieldTable kEmployeeFields({SVX_FIELD(werknemer, SofiNr, Take::AsColumn, SofiNr),
                                  SVX_FIELD(werknemer, Persnr, Take::AsColumn, Persnr),
                                  SVX_FIELD(werknemer, Gebdat, Take::Own), SVX_FIELD(werknemer, SignNm),
                                  SVX_FIELD(werknemer, Voorl), SVX_FIELD(werknemer, Voorv), SVX_FIELD(werknemer, Gesl),
                                  SVX_FIELD(werknemer, Nat)},
                                 {});

const FieldTable kDocumentFields({SVX_FIELD(legitimatiebewijs, SrtLegbCd), SVX_FIELD(legitimatiebewijs, NrLegb),
                                  SVX_FIELD(legitimatiebewijs, DatAfg), SVX_FIELD(legitimatiebewijs, DatGtm),
                                  SVX_FIELD(legitimatiebewijs, PltsAfg)},
                                 {});

// An address abroad names some fields with the suffix "Btl"; they fill the
// same columns, so no part of a foreign address is lost.
const FieldTable kAddressFields({SVX_FIELD(adressen, Ingdat), SVX_FIELD(adressen, Enddat), SVX_FIELD(adressen, Locoms),
                                 SVX_FIELD(adressen, Pc), SVX_FIELD(adressen, Wnpl), SVX_FIELD(adressen, Straat),
                                 SVX_FIELD(adressen, Huisnr), SVX_FIELD(adressen, HuisToev),
                                 SVX_FIELD(adressen, RegBtl), SVX_FIELD(adressen, LandCd), SVX_FIELD(adressen, Landnm),
                                 SVX_FIELD_AS("LocomsBtl", adressen, Locoms), SVX_FIELD_AS("PcBtl", adressen, Pc),
                                 SVX_FIELD_AS("WnplBtl", adressen, Wnpl), SVX_FIELD_AS("HuisnrBtl", adressen, Huisnr)},
                                {});

const FieldTable kIncomeRelationFields(
    {SVX_FIELD(inkomstenverhoudingVast, NumIV), SVX_FIELD(inkomstenverhoudingVast, Ingdat),
     SVX_FIELD(inkomstenverhoudingVast, Enddat), SVX_FIELD(inkomstenverhoudingVast, RdEndDnstvbndOm),
     SVX_FIELD(inkomstenverhoudingVast, CdRdnEindArbov), SVX_FIELD(inkomstenverhoudingVast, RdBeeindCd),
     SVX_FIELD(inkomstenverhoudingVast, RdnEindFlx), SVX_FIELD(inkomstenverhoudingVast, SrtInkCd),
     SVX_FIELD(inkomstenverhoudingVast, BrpOms), SVX_FIELD(inkomstenverhoudingVast, CAOCd),
     SVX_FIELD(inkomstenverhoudingVast, CdCaoInl), SVX_FIELD(inkomstenverhoudingVast, AanslnrUWV),
     SVX_FIELD(inkomstenverhoudingVast, JrlnTbBzBel)},
    {});

const FieldTable kCarFields({SVX_FIELD(auto_, Ingdat), SVX_FIELD(auto_, Enddat), SVX_FIELD(auto_, Kenteken),
                             SVX_FIELD(auto_, LandCd), SVX_FIELD(auto_, GebrAuto), SVX_FIELD(auto_, CdRdnGnBijt),
                             SVX_FIELD(auto_, CatprijsAuto), SVX_FIELD(auto_, Bijtelperc),
                             SVX_FIELD(auto_, WrdPrGebrAut), SVX_FIELD(auto_, WrknBijdrAut)},
                            {});

const FieldTable kPayPeriodFields({SVX_FIELD(loontijdvak, Prdnr, Take::AsColumn, Prdnr),
                                   SVX_FIELD(loontijdvak, Ingdat), SVX_FIELD(loontijdvak, Enddat),
                                   SVX_FIELD(loontijdvak, AantSV)},
                                  {});

const FieldTable kSectorFields({SVX_FIELD(sector, DatAanvSect), SVX_FIELD(sector, DatEindSect),
                                SVX_FIELD(sector, Sect)},
                               {});

const FieldTable kHoursFields({SVX_FIELD(urenregistratie, SrtUrnCd), SVX_FIELD(urenregistratie, AantUrn),
                               SVX_FIELD(urenregistratie, BdrTar), SVX_FIELD(urenregistratie, projID)},
                              {});

const FieldTable kPeriodComponentFields({SVX_FIELD(wknrLooncomponent, IdLncmp),
                                         SVX_FIELD(wknrLooncomponent, LnOverPrdnr),
                                         SVX_FIELD(wknrLooncomponent, IbanRknr),
                                         SVX_FIELD_AS("Rknr", wknrLooncomponent, IbanRknr),
                                         SVX_FIELD(wknrLooncomponent, Bdr)},
                                        {});

const FieldTable kPremiumBasisFields({SVX_FIELD(wknrGrondslagPremieloon, IdGrPrLn),
                                      SVX_FIELD(wknrGrondslagPremieloon, Bdr)},
                                     {});

// The progress counter takes each period amount and drops the fraction after
// every addition.
void addToProgress(std::string_view amount) {
  double value = 0;
  const auto [end, ec] = std::from_chars(amount.data(), amount.data() + amount.size(), value);
  (void)end;
  if (ec != std::errc() || !std::isfinite(value)) return;
  const double sum = static_cast<double>(DeclaratiesADF::iADFcurrent.load(std::memory_order_relaxed)) + value;
  // Amounts past the declared total raise it: the count never stands past it.
  if (std::fabs(sum) < 9e18) xmlimport::SetReadCount(static_cast<std::int64_t>(std::trunc(sum)));
}

// A number as a file writes it; nothing for a text that is none.
std::optional<double> NumberOf(std::string_view text) {
  const AmountReading a = ReadAmount(text);
  if (a.kind != AmountReading::Kind::Number && a.kind != AmountReading::Kind::Repaired) return std::nullopt;
  return ReadNumber(a.text);
}

constexpr std::string_view kRepeatedEmployees =
    "Werknemers die één bestand meer dan eens bevat (met hetzelfde Persnr, of zonder Persnr hetzelfde SofiNr): de "
    "werknemer is één keer opgeslagen; regels die gelijk zijn aan die van een eerder exemplaar zijn niet nog eens "
    "opgeslagen, andere regels wel.";
constexpr std::string_view kRepeatedEmployeesInParts =
    "Werknemers die meer dan één deel van de set bevat met dezelfde perioden of met andere eigen gegevens (zelfde "
    "Persnr, of zonder Persnr hetzelfde SofiNr): de werknemer is één keer opgeslagen, met de gegevens van het eerste "
    "deel; regels die gelijk zijn aan die van een eerder deel zijn niet nog eens opgeslagen, andere regels wel (ook "
    "in een periode die een eerder deel al bevat: die periode telt dan beide).";
const xmlimport::RepeatedElements::Words kEmployeeWords{
    .inOneFile = kRepeatedEmployees,
    .inParts = kRepeatedEmployeesInParts,
    .element = "werknemer met",
    .row = "regel",
    .rows = "regels",
    .otherRow = "andere regel",
    .otherRows = "andere regels",
    .inGroup = " in een periode die een eerder deel ook bevat",
    .ownDiffers = "; de gegevens van de werknemer zelf verschillen: die van het eerste exemplaar zijn opgeslagen"};

// Per employee key, over every part of a read: the SofiNr of its first
// copy, which its later copies' rows carry too, so that they join the one
// employee stored.
struct FirstSofiNr {
  explicit FirstSofiNr(db::Connection&) {}
  std::unordered_map<std::string, std::string> byEmployee;
};

// The repeats of a read are named once, after its last part.
struct RepeatsNamed {
  explicit RepeatsNamed(db::Connection&) {}
  bool registered = false;
};

constexpr std::string_view kHeaderTotals =
    "Totalen in de kop (BrAlg) die niet overeenkomen met de opgeslagen regels van het bestand (een werknemer die het "
    "bestand meer dan eens bevat telt één keer): opgeslagen zoals de kop ze geeft.";
constexpr std::string_view kUndeclaredComponents =
    "Looncomponenten in de loonregels (LnPrLncmp) die de werkgever niet declareert (geen Lncmp met dat IdLncmp): de "
    "regels zijn opgeslagen, maar komen in geen overzicht per looncomponent voor.";

// The rows the reader fills, one per table, named as the table's namespace.
enum Row : int { SVX_PAY_TABLES(SVX_RECORD_ROW) };
constexpr xmlimport::RecordSpec kTables[] = {SVX_PAY_TABLES(SVX_RECORD_SPEC_OF)};
using Tables = xmlimport::RecordTables<kTables>;

// The keys of the employee, its income relation and its pay period.
#define SVX_EMPLOYEE(ns) {SofiNr, ns::SofiNr}, {Persnr, ns::Persnr}
#define SVX_RELATION(ns) SVX_EMPLOYEE(ns), {InkVnr, ns::inkVnr}
#define SVX_PERIOD(ns) SVX_RELATION(ns), {Prdnr, ns::Prdnr}
constexpr xmlimport::Stamp kVariableStamps[] = {SVX_PERIOD(VariabelDetailElement)};

// Phases: 1 the root; 3 the employer with its lists; 4 an employee, 43 its
// fixed income relation, 45 a pay period in it.
using Kind = xmlimport::RecordKind;
constexpr Kind kKinds[] = {
    {.tags = {BrAlg}, .parent = 1, .phase = 2, .row = Algemeen, .fields = &kHeaderFields, .hooked = true},
    {.tags = {Inhpl}, .parent = 1, .phase = 3, .row = Inhoudingsplichtige, .fields = &kEmployerFields, .hooked = true},
    {.tags = {Lncmp}, .parent = 3, .phase = 31, .row = looncomponent, .fields = &kWageComponentFields, .pended = true},
    {.tags = {Wgf},
     .parent = 3,
     .phase = 32,
     .row = specPremieSectorfonds,
     .fields = &kSectorFundFields,
     .pended = true},
    {.tags = {basic}, .parent = 3, .phase = 33, .row = Basics, .fields = &kBasicFields, .pended = true},
    {.tags = {Wrknmr}, .parent = 1, .phase = 4, .row = werknemer, .fields = &kEmployeeFields},
    {.tags = {Legbew},
     .parent = 4,
     .phase = 41,
     .row = legitimatiebewijs,
     .fields = &kDocumentFields,
     .atOpen = {{SVX_EMPLOYEE(legitimatiebewijs)}},
     .pended = true},
    {.tags = {StrAdrNl, StrAdrBl},
     .parent = 4,
     .phase = 42,
     .row = adressen,
     .fields = &kAddressFields,
     .atOpen = {{SVX_EMPLOYEE(adressen)}},
     .pended = true},
    {.tags = {InkVrhVst},
     .parent = 4,
     .phase = 43,
     .row = inkomstenverhoudingVast,
     .fields = &kIncomeRelationFields,
     .atOpen = {{SVX_RELATION(inkomstenverhoudingVast)}},
     .pended = true,
     .hooked = true},
    {.tags = {Auto},
     .parent = 43,
     .phase = 44,
     .row = auto_,
     .fields = &kCarFields,
     .atOpen = {{SVX_RELATION(auto_)}},
     .pended = true},
    {.tags = {Lntdvk},
     .parent = 43,
     .phase = 45,
     .row = loontijdvak,
     .fields = &kPayPeriodFields,
     .atOpen = {{SVX_RELATION(loontijdvak)}},
     .pended = true},
    {.tags = {Sector},
     .parent = 43,
     .phase = 46,
     .row = sector,
     .fields = &kSectorFields,
     .atOpen = {{SVX_RELATION(sector)}},
     .pended = true},
    {.tags = {Urnreg},
     .parent = 45,
     .phase = 47,
     .row = urenregistratie,
     .fields = &kHoursFields,
     .atOpen = {{SVX_PERIOD(urenregistratie)}},
     .pended = true},
    // Every leaf of the variable part is a detail row of its own.
    {.tags = {InkVrhVar},
     .parent = 45,
     .phase = 48,
     .row = VariabelDetailElement,
     .pended = true,
     .fresh = false,
     .stored = false},
    {.tags = {LnPrLncmp},
     .parent = 45,
     .phase = 49,
     .row = wknrLooncomponent,
     .fields = &kPeriodComponentFields,
     .atOpen = {{SVX_PERIOD(wknrLooncomponent)}},
     .pended = true,
     .hooked = true},
    {.tags = {GrPrln},
     .parent = 45,
     .phase = 50,
     .row = wknrGrondslagPremieloon,
     .fields = &kPremiumBasisFields,
     .atOpen = {{SVX_PERIOD(wknrGrondslagPremieloon)}},
     .pended = true},
};
#undef SVX_EMPLOYEE
#undef SVX_RELATION
#undef SVX_PERIOD

// The period number column of the rows that wait for it.
int PeriodColumn(int row) {
  switch (row) {
    case urenregistratie: return urenregistratie::Prdnr;
    case VariabelDetailElement: return VariabelDetailElement::Prdnr;
    case wknrLooncomponent: return wknrLooncomponent::Prdnr;
    case wknrGrondslagPremieloon: return wknrGrondslagPremieloon::Prdnr;
    default: return -1;
  }
}

// Per employee key, the NumIV of its income relations by ordinal, over every
// file of one read: the parts of a split set are one administration, so a
// relation that a later part writes again keeps its ordinal, and one that
// only a later part writes gets the next.
struct RelationOrdinals {
  explicit RelationOrdinals(db::Connection&) {}
  std::unordered_map<std::string, std::vector<std::string>> numbers;
};

// The header totals of every file of one read beside what its lines add
// up to. A part of a split set may carry the totals of the whole set: its
// header is checked against its own lines and against all parts together
// once the last part is read.
struct HeaderTotals {
  explicit HeaderTotals(db::Connection&) {}
  struct File {
    std::string name;
    std::optional<double> wage, relations;
    std::string wageText, relationsText;
    double wageStored = 0;
    std::int64_t relationsStored = 0;
  };
  std::vector<File> files;
  ExactSum wage;
  // Relations of employees without a key; those with one are counted once
  // per employee and ordinal over the whole read.
  std::int64_t keylessRelations = 0;
  bool checking = false;  // the check is in the run's list
};

constexpr std::string_view kSecondEmployer =
    "Loonbestanden met meer dan één werkgever (<Inhpl>): een loonbestand hoort bij één werkgever en de werknemers "
    "staan niet binnen hun werkgever, dus niets zegt bij welke werkgever elke werknemer hoort. Alle werkgevers en "
    "werknemers van het bestand zijn als één administratie ingelezen; lees de werkgevers als aparte bestanden in om "
    "ze te scheiden.";

class XMLxas : public xmlimport::RecordReader {
 public:
  XMLxas(FileState& file, Tables& tables)
      : RecordReader(file), relations_(file.run.shared<RelationOrdinals>().numbers) {
    declareKinds([](std::string_view name) -> int { return kTagNames.findLocal(name); }, {auditfile, Message}, kKinds,
                 tables.tables);
    for (const int value : {SofiNr, Persnr}) carry(value, "");
    carry(InkVnr, "0");
  }
  std::string MissingParts() const override;

 private:
  void opening(const Kind& kind, int tag) override;
  void filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending,
              std::string_view text) override;
  bool closing(const Kind& kind) override;
  // Rows inside a pay period wait for the period's number when it has not
  // been read yet, so that they never carry another period's number. False
  // when the row waits.
  bool periodRowReady(int row);
  void flushPeriodRows();
  void storeEmployee();
  void inserted(const xmlimport::RecordTable& table, const Record& row) override;
  std::string groupOf(const xmlimport::RecordTable& table, const Record& row) const override;
  std::string rowLabel(const xmlimport::RecordTable& table, const Record& row) const override;
  void rootEnded() override;
  // The employee's key is known: a later copy's rows take the first copy's SofiNr.
  void keyEmployee();
  // The key an employee is known by in its file: its Persnr, else its SofiNr;
  // empty without either.
  std::string employeeKey() const;
  // The ordinal of an income relation of a later copy of an employee: that
  // of the earlier copy's relation with the same NumIV, else a new one.
  void numberRelation(std::string_view numIV);
  void reportTotals() const;
  void reportUndeclaredComponents() const;
  void reportRepeatedEmployees() const;

  // Each employer (Inhpl) of the file, as the report names it.
  std::vector<std::string> employers_;
  std::int64_t iVastnr = 0;    // ordinal of the fixed income relation in its employee
  bool employerRead_ = false;  // the file holds its BrAlg or Inhpl
  std::unordered_map<std::string, std::vector<std::string>>& relations_;
  // How many of the open employee's relations earlier elements gave.
  std::size_t relationsBefore_ = 0;
  bool placed_ = false;  // the open relation took an earlier one's ordinal by its place
  std::string employee_;  // the key of the open employee
  // What the header says and what the stored rows add up to.
  std::optional<double> headerWage_, headerRelations_;
  std::string headerWageText_, headerRelationsText_;
  ExactSum wage_;
  std::int64_t relationsStored_ = 0;
  std::int64_t keylessRelations_ = 0;  // of employees without a key, each its own
  // Wage components the employer declares, and those the period lines use
  // that were not declared when they were stored (with their count and the
  // first place).
  std::unordered_set<std::string> declared_;
  struct Use {
    std::int64_t count = 0;
    std::string first;
  };
  std::map<std::string, Use> undeclared_;
  struct WaitingRow {
    int row;
    Record record;
  };
  std::vector<WaitingRow> waiting_;
  std::string software_, softwareVersion_;
};

}  // namespace

std::string BirthDate(std::string_view text) {
  // Only eight digits are a date without dashes ("gisteren" is no date).
  if (TrimView(text).size() == 8) text = TrimView(text);
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(10);
  out.append(text.substr(0, 4)).append(1, '-').append(text.substr(4, 2)).append(1, '-').append(text.substr(6, 2));
  return out;
}

std::unique_ptr<xmlimport::XmlAuditReader> MakeXasReader(FileState& file) {
  return std::make_unique<XMLxas>(file, file.run.shared<Tables>());
}

void XMLxas::opening(const Kind& kind, int tag) {
  switch (kind.row) {
    case Algemeen: {
      employerRead_ = true;
      const std::string_view ns = sHulp;
      row(Algemeen).set(Algemeen::ADFtype, ns.size() > 3 ? ns.substr(ns.size() - 3) : ns);
      row(Algemeen).set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
      return;
    }
    case Inhoudingsplichtige:
      employerRead_ = true;
      section("TRAN", true);
      return;
    case werknemer:
      iVastnr = 0;
      // An employee without its own numbers must not take the previous one's.
      carry(SofiNr, "");
      carry(Persnr, "");
      employee_.clear();
      openRepeatable();
      return;
    default: break;
  }
  // The numbers of an employee stand before its groups.
  if (kind.parent == 4 && !repeatableKeyed()) {
    keyEmployee();
    relationsBefore_ = employee_.empty() ? 0 : relations_[employee_].size();
  }
  switch (kind.row) {
    case adressen: row(adressen).set(adressen::SoortAdres, tag == StrAdrNl ? "NL" : "BL"); return;
    case inkomstenverhoudingVast:
      if (employee_.empty()) {
        carry(InkVnr, std::to_string(++iVastnr));
        return;
      }
      {
        // A relation without NumIV can only be told by its place: that of an
        // earlier element's relation at the same place, also without one.
        // Else a new ordinal, until its NumIV tells it is one an earlier
        // element of the employee gave.
        std::vector<std::string>& numbers = relations_[employee_];
        const auto place = static_cast<std::size_t>(iVastnr++);
        placed_ = place < relationsBefore_ && numbers[place].empty();
        if (placed_) {
          carry(InkVnr, std::to_string(place + 1));
          return;
        }
        numbers.emplace_back();
        carry(InkVnr, std::to_string(numbers.size()));
      }
      return;
    // Each pay period has its own number; none is carried over from the last.
    case loontijdvak: forget(Prdnr); return;
    default: return;
  }
}

void XMLxas::filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending, std::string_view text) {
  switch (kind.row) {
    case Algemeen:
      if (field.column == Algemeen::TotLnLbPh) {
        DeclaratiesADF::iADFtotal.store(xmlimport::LeadingWholeNumber(text));
        headerWage_ = NumberOf(text);
        headerWageText_ = TrimView(text);
      }
      if (field.column == Algemeen::TotAantInkVrhVast) {
        headerRelations_ = NumberOf(text);
        headerRelationsText_ = TrimView(text);
      }
      return;
    case inkomstenverhoudingVast:
      if (field.column == inkomstenverhoudingVast::NumIV) numberRelation(row(inkomstenverhoudingVast).get(field.column));
      return;
    case Inhoudingsplichtige:
      if (field.column == Inhoudingsplichtige::NmAppl) software_ = text;
      if (field.column == Inhoudingsplichtige::VerAppl) softwareVersion_ = text;
      if (field.column == Inhoudingsplichtige::NmAppl || field.column == Inhoudingsplichtige::VerAppl)
        DeclaratiesADF::sADFsoftware = Trim(software_ + " " + softwareVersion_);
      if (field.column >= 0 || TrimView(pending).empty()) return;
      {
        // Every other leaf of the employer is one of its levies.
        Record& levy = row(InhoudingsplichtigeHeffing);
        levy.clear();
        levy.set(InhoudingsplichtigeHeffing::SoortHeffing, pending);
        setAmount(levy, InhoudingsplichtigeHeffing::InhAmt, pending, text);
        store(table(InhoudingsplichtigeHeffing), levy);
      }
      return;
    case werknemer:
      if (field.column == werknemer::Gebdat) setDate(row(werknemer), field.column, pending, BirthDate(text));
      return;
    case loontijdvak:
      if (field.carry == Prdnr) flushPeriodRows();
      return;
    case VariabelDetailElement: {
      Record& v = row(VariabelDetailElement);
      v.clear();
      stamp(v, kVariableStamps);
      v.set(VariabelDetailElement::Element, pending);
      v.set(VariabelDetailElement::Waarde, text);
      if (periodRowReady(VariabelDetailElement)) store(table(VariabelDetailElement), v);
      return;
    }
    case wknrLooncomponent:
      if (field.column == wknrLooncomponent::Bdr) addToProgress(row(wknrLooncomponent).get(field.column));
      return;
    default: return;
  }
}

bool XMLxas::closing(const Kind& kind) {
  switch (kind.row) {
    case werknemer: storeEmployee(); return false;
    case Inhoudingsplichtige: {
      const Record& e = row(Inhoudingsplichtige);
      std::string who = "loonheffingennummer \"" + std::string(TrimView(e.get(Inhoudingsplichtige::Lhnr))) + "\"";
      if (!TrimView(e.get(Inhoudingsplichtige::Nm)).empty())
        who += " (" + std::string(TrimView(e.get(Inhoudingsplichtige::Nm))) + ")";
      employers_.push_back(std::move(who));
      return true;
    }
    // A period without a number leaves its rows without one.
    case loontijdvak: flushPeriodRows(); return true;
    case urenregistratie:
    case wknrLooncomponent:
    case wknrGrondslagPremieloon: return periodRowReady(kind.row);
    default: return true;
  }
}

bool XMLxas::periodRowReady(int r) {
  if (known(Prdnr)) return true;
  waiting_.push_back({r, row(r)});
  return false;
}

void XMLxas::flushPeriodRows() {
  for (WaitingRow& w : waiting_) {
    if (known(Prdnr)) w.record.set(PeriodColumn(w.row), carried(Prdnr));
    store(table(w.row), w.record);
  }
  waiting_.clear();
}

std::string XMLxas::employeeKey() const {
  const Record& e = row(werknemer);
  if (!e.get(werknemer::Persnr).empty()) return "Persnr " + std::string(e.get(werknemer::Persnr));
  if (!e.get(werknemer::SofiNr).empty()) return "SofiNr " + std::string(e.get(werknemer::SofiNr));
  return {};
}

void XMLxas::storeEmployee() {
  // The table has no key of its own, and the analyses join on the
  // employee's number: an employee that comes back in the file is kept
  // once, with the rows of its first copy and those of a later one that
  // differ (named at the end of the file).
  if (!repeatableKeyed()) keyEmployee();
  const bool repeat = inRepeat();
  closeRepeatable(ValuesOf(row(werknemer)));
  if (!repeat) store(table(werknemer), row(werknemer));
}

void XMLxas::keyEmployee() {
  employee_ = employeeKey();
  keyRepeatable(employee_);
  if (employee_.empty()) return;
  auto& first = file_.run.shared<FirstSofiNr>().byEmployee;
  const auto [it, added] = first.try_emplace(employee_, carried(SofiNr));
  if (!added && it->second != carried(SofiNr)) carry(SofiNr, it->second);
}

std::string XMLxas::groupOf(const xmlimport::RecordTable& t, const Record& r) const {
  // The rows of a pay period: its number and its income relation.
  const auto period = [&](int prdnr, int inkVnr) {
    return std::string(r.get(prdnr)) + "\x1f" + std::string(r.get(inkVnr));
  };
  if (&t == &table(loontijdvak)) return period(loontijdvak::Prdnr, loontijdvak::inkVnr);
  if (&t == &table(urenregistratie)) return period(urenregistratie::Prdnr, urenregistratie::inkVnr);
  if (&t == &table(VariabelDetailElement)) return period(VariabelDetailElement::Prdnr, VariabelDetailElement::inkVnr);
  if (&t == &table(wknrLooncomponent)) return period(wknrLooncomponent::Prdnr, wknrLooncomponent::inkVnr);
  if (&t == &table(wknrGrondslagPremieloon))
    return period(wknrGrondslagPremieloon::Prdnr, wknrGrondslagPremieloon::inkVnr);
  return {};
}

std::string XMLxas::rowLabel(const xmlimport::RecordTable& t, const Record& r) const {
  const auto period = [&](int prdnr, int inkVnr) {
    std::string out = "periode " + std::string(r.get(prdnr));
    if (r.get(inkVnr) != "1") out += ", inkomstenverhouding " + std::string(r.get(inkVnr));
    return out;
  };
  if (&t == &table(wknrLooncomponent))
    return period(wknrLooncomponent::Prdnr, wknrLooncomponent::inkVnr) + ", looncomponent " +
           std::string(r.get(wknrLooncomponent::IdLncmp));
  if (&t == &table(loontijdvak)) return period(loontijdvak::Prdnr, loontijdvak::inkVnr) + ", loontijdvak";
  if (&t == &table(urenregistratie))
    return period(urenregistratie::Prdnr, urenregistratie::inkVnr) + ", uren " +
           std::string(r.get(urenregistratie::SrtUrnCd));
  if (&t == &table(VariabelDetailElement))
    return period(VariabelDetailElement::Prdnr, VariabelDetailElement::inkVnr) + ", " +
           std::string(r.get(VariabelDetailElement::Element));
  if (&t == &table(wknrGrondslagPremieloon))
    return period(wknrGrondslagPremieloon::Prdnr, wknrGrondslagPremieloon::inkVnr) + ", grondslag " +
           std::string(r.get(wknrGrondslagPremieloon::IdGrPrLn));
  return {};
}

void XMLxas::numberRelation(std::string_view numIV) {
  if (employee_.empty()) return;
  std::vector<std::string>& numbers = relations_[employee_];
  bool renumber = false;
  if (placed_) {
    // Taken by its place; its NumIV says otherwise unless it is empty.
    placed_ = false;
    if (TrimView(numIV).empty()) return;
    numbers.emplace_back();
    renumber = true;
  }
  if (numbers.empty()) return;
  const auto earlier = numbers.begin() + static_cast<std::ptrdiff_t>(std::min(relationsBefore_, numbers.size() - 1));
  const auto it = std::find(numbers.begin(), earlier, numIV);
  if (it == earlier) {
    numbers.back().assign(numIV);
    if (renumber) {
      const std::string text = std::to_string(numbers.size());
      row(inkomstenverhoudingVast).set(inkomstenverhoudingVast::inkVnr, text);
      carry(InkVnr, text);
    }
    return;
  }
  numbers.pop_back();
  const std::string text = std::to_string(it - numbers.begin() + 1);
  row(inkomstenverhoudingVast).set(inkomstenverhoudingVast::inkVnr, text);
  carry(InkVnr, text);
}

void XMLxas::inserted(const xmlimport::RecordTable& t, const Record& r) {
  if (&t == &table(VariabelDetailElement)) {
    if (EqualsNoCase(r.get(VariabelDetailElement::Element), "LnLbPh"))
      if (const auto value = NumberOf(r.get(VariabelDetailElement::Waarde))) wage_.Add(*value);
  } else if (&t == &table(inkomstenverhoudingVast)) {
    ++relationsStored_;
    if (employee_.empty()) ++keylessRelations_;
  } else if (&t == &table(looncomponent)) {
    declared_.emplace(r.get(looncomponent::IdLncmp));
  } else if (&t == &table(wknrLooncomponent)) {
    const std::string id(r.get(wknrLooncomponent::IdLncmp));
    if (declared_.count(id) != 0) return;
    Use& use = undeclared_[id];
    if (use.count++ == 0) use.first = where();
  }
}

void XMLxas::rootEnded() {
  // The employees stand beside the employer, not in it: with a second one
  // nothing tells whose they are.
  if (employers_.size() > 1) {
    std::string list;
    for (const std::string& e : employers_) list += (list.empty() ? "" : ", ") + e;
    file_.run.notes.named(kSecondEmployer, "Bestand " + file_.fFileInfo.filename().string() + ": " +
                                               std::to_string(employers_.size()) + " werkgevers: " + list);
  }
  reportRepeatedEmployees();
  reportTotals();
  reportUndeclaredComponents();
}

void XMLxas::reportRepeatedEmployees() const {
  auto& once = file_.run.shared<RepeatsNamed>();
  if (once.registered) return;
  once.registered = true;
  const xmlimport::RepeatedElements* repeats = &repeatedElements();
  xmlimport::ImportNotes* notes = &file_.run.notes;
  file_.run.atEnd.push_back([repeats, notes] { repeats->name(*notes, kEmployeeWords); });
}

void XMLxas::reportTotals() const {
  HeaderTotals& totals = file_.run.shared<HeaderTotals>();
  totals.files.push_back({file_.fFileInfo.filename().string(), headerWage_, headerRelations_, headerWageText_,
                          headerRelationsText_, wage_.Value(), relationsStored_});
  totals.wage.Add(wage_.Value());
  totals.keylessRelations += keylessRelations_;
  if (totals.checking) return;
  totals.checking = true;
  xmlimport::ImportNotes& notes = file_.run.notes;
  const auto& ordinals = relations_;
  file_.run.atEnd.push_back([&totals, &notes, &ordinals] {
    const auto cents = [](double v) { return RoundHalfAway(v, 2); };
    const double all = totals.wage.Value();
    std::int64_t relations = totals.keylessRelations;
    for (const auto& [employee, numbers] : ordinals) relations += static_cast<std::int64_t>(numbers.size());
    for (const HeaderTotals::File& f : totals.files) {
      const std::string file = "Bestand " + f.name + ": ";
      if (f.wage && cents(*f.wage) != cents(f.wageStored) && cents(*f.wage) != cents(all))
        notes.named(kHeaderTotals, file + "TotLnLbPh " + f.wageText + ", de som van de opgeslagen LnLbPh is " +
                                       AmountForXml(f.wageStored) + " (verschil " +
                                       AmountForXml(*f.wage - f.wageStored) + ")");
      if (f.relations && *f.relations != static_cast<double>(f.relationsStored) &&
          *f.relations != static_cast<double>(relations))
        notes.named(kHeaderTotals, file + "TotAantInkVrhVast " + f.relationsText + ", opgeslagen " +
                                       xmlimport::CountOf(f.relationsStored, "inkomstenverhouding",
                                                          "inkomstenverhoudingen") +
                                       " (InkVrhVst)");
    }
  });
}

void XMLxas::reportUndeclaredComponents() const {
  for (const auto& [id, use] : undeclared_) {
    if (declared_.count(id) != 0) continue;  // declared after its first use
    file_.run.notes.named(kUndeclaredComponents, use.first + ": IdLncmp \"" + id + "\" (" +
                                                     xmlimport::CountOf(use.count, "regel", "regels") + ")");
  }
}

std::string XMLxas::MissingParts() const {
  std::string missing = MissingRoot("XAS", "<auditfile> of <Message>");
  // The general block or the employer's tells whose payroll the file holds.
  if (missing.empty() && !employerRead_)
    missing =
        "Het bestand bevat geen <BrAlg> en geen <Inhpl> (de gegevens van de werkgever); het is geen volledige "
        "XAS-auditfile.";
  return missing;
}

}  // namespace sorvex::payroll
