// The element state machine of the point-of-sale reader.
#include "formats/pointofsale/xaa_reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/pointofsale/pos_rows.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/record_reader.h"

namespace sorvex::pointofsale {

namespace {

// None is the answer for a name that kTagNames does not list. A new element needs a value here, an
// entry in kTagNames and then either a kind in kKinds or a case in starting; with the first two
// alone it is known but nothing is done with it.
enum Tag : int {
  None,
  auditfile,
  header,
  company,
  streetAddress,
  postalAddress,
  customersSuppliers,
  customerSupplier,
  generalLedger,
  basics,
  vatCodes,
  vatCodeDetails,
  periods,
  employees,
  articles,
  ledgerAccount,
  basic,
  vatCode,
  vatCodeDetail,
  period,
  employee,
  article,
  changeInfo,
  location,
  openingBalance,
  transactions,
  cashregister,
  event,
  cashtransaction,
  ctLine,
  vat,
  currency,
  // Blocks of a transaction or line with no columns of their own.
  savings,
  discount,
  raise,
  rounding,
  payment,
  logistics
};

const xmlimport::NameTable<Tag> kTagNames({{"auditfile", auditfile},
                                           {"header", header},
                                           {"company", company},
                                           {"streetAddress", streetAddress},
                                           {"postalAddress", postalAddress},
                                           {"customersSuppliers", customersSuppliers},
                                           {"customerSupplier", customerSupplier},
                                           {"generalLedger", generalLedger},
                                           {"basics", basics},
                                           {"vatCodes", vatCodes},
                                           {"vatCodeDetails", vatCodeDetails},
                                           {"periods", periods},
                                           {"employees", employees},
                                           {"articles", articles},
                                           {"ledgerAccount", ledgerAccount},
                                           {"basic", basic},
                                           {"vatCode", vatCode},
                                           {"vatCodeDetail", vatCodeDetail},
                                           {"period", period},
                                           {"employee", employee},
                                           {"article", article},
                                           {"changeInfo", changeInfo},
                                           {"location", location},
                                           {"openingBalance", openingBalance},
                                           {"transactions", transactions},
                                           {"cashregister", cashregister},
                                           {"event", event},
                                           {"cashtransaction", cashtransaction},
                                           {"ctLine", ctLine},
                                           {"vat", vat},
                                           {"currency", currency},
                                           {"savings", savings},
                                           {"discount", discount},
                                           {"raise", raise},
                                           {"rounding", rounding},
                                           {"payment", payment},
                                           {"logistics", logistics}},
                                          None);

using xmlimport::FieldTable;
using xmlimport::Take;

// The values a record passes to the rows inside it.
enum Carried : int { CompanyId, FiscalYear, LocationName, RegisterId };

// The last argument of fiscalYear also keeps its value under FiscalYear, from which the rows
// stored later take their year. The other fields only fill their column of Algemeen.
const FieldTable kHeaderFields({SVX_FIELD(Algemeen, fiscalYear, Take::Trimmed, FiscalYear),
                                SVX_FIELD(Algemeen, startDate), SVX_FIELD(Algemeen, endDate),
                                SVX_FIELD(Algemeen, curCode), SVX_FIELD(Algemeen, dateCreated),
                                SVX_FIELD(Algemeen, compID), SVX_FIELD(Algemeen, softwareDesc),
                                SVX_FIELD(Algemeen, softwareVersion)},
                               {});
// Fills the same Algemeen row as the header. companyIdent is kept under CompanyId as well, so it
// has to be read before the rows that are stamped with it are stored.
const FieldTable kCompanyFields({SVX_FIELD(Algemeen, companyIdent, Take::CompanyIdent, CompanyId),
                                 SVX_FIELD(Algemeen, companyName), SVX_FIELD(Algemeen, taxRegistrationCountry),
                                 SVX_FIELD(Algemeen, taxRegIdent)},
                                {});
const FieldTable kAddressFields({SVX_FIELD(Adressen, streetname), SVX_FIELD(Adressen, number),
                                 SVX_FIELD(Adressen, numberExtension), SVX_FIELD(Adressen, property),
                                 SVX_FIELD(Adressen, city), SVX_FIELD(Adressen, postalCode),
                                 SVX_FIELD(Adressen, region), SVX_FIELD(Adressen, country)},
                                {});
// A relation's address names its country; the company's keeps it as written.
const FieldTable kRelationAddressFields({SVX_FIELD(Adressen, streetname), SVX_FIELD(Adressen, number),
                                         SVX_FIELD(Adressen, numberExtension), SVX_FIELD(Adressen, property),
                                         SVX_FIELD(Adressen, city), SVX_FIELD(Adressen, postalCode),
                                         SVX_FIELD(Adressen, region), SVX_FIELD(Adressen, country, Take::CountryCode)},
                                        {});
const FieldTable kRelationFields({SVX_FIELD(Relaties, custSupID, Take::RelationId), SVX_FIELD(Relaties, custSupName),
                                  SVX_FIELD(Relaties, contact), SVX_FIELD(Relaties, telephone),
                                  SVX_FIELD(Relaties, fax), SVX_FIELD(Relaties, eMail), SVX_FIELD(Relaties, website),
                                  SVX_FIELD(Relaties, commerceNr), SVX_FIELD(Relaties, taxRegistrationCountry),
                                  SVX_FIELD(Relaties, taxRegIdent), SVX_FIELD(Relaties, custSupTp),
                                  SVX_FIELD(Relaties, relationshipID), SVX_FIELD(Relaties, custSupGrpID),
                                  SVX_FIELD(Relaties, custCreditLimit), SVX_FIELD(Relaties, supplierLimit)},
                                 {});
// Both accDesc and the spelling accDesct fill the one description column, so a file may use either
// name.
const FieldTable kLedgerFields({SVX_FIELD(Grootboek, accID, Take::AccountId), SVX_FIELD(Grootboek, accDesc),
                                SVX_FIELD_AS("accDesct", Grootboek, accDesc), SVX_FIELD(Grootboek, accTp),
                                SVX_FIELD(Grootboek, taxoRef), SVX_FIELD(Grootboek, entryPointRef),
                                SVX_FIELD(Grootboek, conceptRef)},
                               {});
const FieldTable kBasicFields({SVX_FIELD(Basics, basicType), SVX_FIELD(Basics, basicID), SVX_FIELD(Basics, basicDesc),
                               SVX_FIELD(Basics, predefinedBasicID)},
                              {});
// The id of a VAT code may stand in a vatID or a vatCode field. The second has the same name as
// the item's own element, which is why these items end by depth and why opening clears the current
// tag.
const FieldTable kVatCodeFields({SVX_FIELD(BTWcodes, vatID), SVX_FIELD_AS("vatCode", BTWcodes, vatID),
                                 SVX_FIELD(BTWcodes, vatDesc), SVX_FIELD(BTWcodes, vatToPayAccID),
                                 SVX_FIELD(BTWcodes, vatToClaimAccID), SVX_FIELD(BTWcodes, dateOfEntry),
                                 SVX_FIELD(BTWcodes, standardVatCode)},
                                {});
const FieldTable kPeriodFields({SVX_FIELD(Perioden, periodNumber, Take::PeriodNumber), SVX_FIELD(Perioden, periodDesc),
                                SVX_FIELD(Perioden, startDatePeriod), SVX_FIELD(Perioden, startTimePeriod),
                                SVX_FIELD(Perioden, endDatePeriod), SVX_FIELD(Perioden, endTimePeriod)},
                               {});
const FieldTable kEmployeeFields({SVX_FIELD(Medewerkers, empID), SVX_FIELD(Medewerkers, dateOfEntry),
                                  SVX_FIELD(Medewerkers, timeOfEntry), SVX_FIELD(Medewerkers, firstName),
                                  SVX_FIELD(Medewerkers, surname), SVX_FIELD(Medewerkers, roleType)},
                                 {});
const FieldTable kArticleFields({SVX_FIELD(Artikelen, artID), SVX_FIELD(Artikelen, dateOfEntry),
                                 SVX_FIELD(Artikelen, artGroupID), SVX_FIELD(Artikelen, artDesc)},
                                {});
// The name is carried to the registers inside the location. They copy it when they open, so it
// must stand before the first cashregister element to reach them.
const FieldTable kLocationFields({SVX_FIELD(Locaties, name, Take::AsColumn, LocationName),
                                  SVX_FIELD(Locaties, streetname), SVX_FIELD(Locaties, number),
                                  SVX_FIELD(Locaties, numberExtension), SVX_FIELD(Locaties, property),
                                  SVX_FIELD(Locaties, city), SVX_FIELD(Locaties, postalCode),
                                  SVX_FIELD(Locaties, region), SVX_FIELD(Locaties, country)},
                                 {});
// Carries registerID to the events and transactions of the register, which copy it when they open.
// The location's name is no field here: it comes from the enclosing element.
const FieldTable kRegisterFields({SVX_FIELD(Kassaregisters, registerID, Take::AsColumn, RegisterId),
                                  SVX_FIELD(Kassaregisters, regDesc), SVX_FIELD(Kassaregisters, totTransAmntIn),
                                  SVX_FIELD(Kassaregisters, totTransAmntEx)},
                                 {});
const FieldTable kEventFields({SVX_FIELD(Events, eventID), SVX_FIELD(Events, eventType), SVX_FIELD(Events, transID),
                               SVX_FIELD(Events, empID), SVX_FIELD(Events, eventDate), SVX_FIELD(Events, eventTime),
                               SVX_FIELD(Events, eventText)},
                              {});
// The location, register, company and year columns are missing here on purpose of the kinds below:
// they are filled from carried values when the row opens or is stored.
const FieldTable kTransactionFields({SVX_FIELD(Kassatransacties, nr, Take::TransactionId), SVX_FIELD(Kassatransacties, transID),
                                     SVX_FIELD(Kassatransacties, transType), SVX_FIELD(Kassatransacties, desc),
                                     SVX_FIELD(Kassatransacties, periodNumber, Take::PeriodNumber),
                                     SVX_FIELD(Kassatransacties, transDate), SVX_FIELD(Kassatransacties, transTime),
                                     SVX_FIELD(Kassatransacties, bookDate), SVX_FIELD(Kassatransacties, bookTime),
                                     SVX_FIELD(Kassatransacties, invoiceID), SVX_FIELD(Kassatransacties, refID),
                                     SVX_FIELD(Kassatransacties, transAmntIn),
                                     SVX_FIELD(Kassatransacties, transAmntEx), SVX_FIELD(Kassatransacties, totVatAmnt),
                                     SVX_FIELD(Kassatransacties, totDscAmnt),
                                     SVX_FIELD(Kassatransacties, totRaiseAmnt),
                                     SVX_FIELD(Kassatransacties, totPaidAmnt), SVX_FIELD(Kassatransacties, amntTp),
                                     SVX_FIELD(Kassatransacties, jrnID), SVX_FIELD(Kassatransacties, empID),
                                     SVX_FIELD(Kassatransacties, custSupID)},
                                    {});
using L = Kassatransactieregels::Column;
// Holds only what stands directly in a line. The transaction's columns are copied in when the line
// opens, so a line's own empID replaces the copied one, while a line without it keeps the
// transaction's. VAT and currency columns come from the blocks inside the line.
const FieldTable kLineFields({SVX_FIELD(Kassatransactieregels, nr), SVX_FIELD(Kassatransactieregels, lineID),
                              SVX_FIELD(Kassatransactieregels, lineType), SVX_FIELD(Kassatransactieregels, artGroupID),
                              SVX_FIELD(Kassatransactieregels, artID), SVX_FIELD(Kassatransactieregels, qnt),
                              SVX_FIELD(Kassatransactieregels, lineAmntIn),
                              SVX_FIELD(Kassatransactieregels, lineAmntEx), SVX_FIELD(Kassatransactieregels, amntTp),
                              SVX_FIELD(Kassatransactieregels, ppu), SVX_FIELD(Kassatransactieregels, costPrice),
                              SVX_FIELD(Kassatransactieregels, costID), SVX_FIELD(Kassatransactieregels, costObjID),
                              SVX_FIELD(Kassatransactieregels, projID), SVX_FIELD(Kassatransactieregels, empID),
                              SVX_FIELD(Kassatransactieregels, lineAmntInAccID),
                              SVX_FIELD(Kassatransactieregels, stockAccID),
                              SVX_FIELD(Kassatransactieregels, costPriceAccID),
                              SVX_FIELD(Kassatransactieregels, cashTransLineDescr),
                              SVX_FIELD(Kassatransactieregels, lineDate), SVX_FIELD(Kassatransactieregels, lineTime),
                              SVX_FIELD(Kassatransactieregels, jrnID), SVX_FIELD(Kassatransactieregels, RGSRefExt)},
                             {});
// A VAT block fills its row and the same columns of the line.
const FieldTable kVatFields({SVX_FIELD(BTWdetails, vatID), SVX_FIELD(BTWdetails, vatPerc),
                             SVX_FIELD(BTWdetails, vatAmnt), SVX_FIELD(BTWdetails, vatAmntTp),
                             SVX_FIELD(BTWdetails, vatBasAmnt)},
                            {});
// Indexed by the distance of a BTWdetails column from its vatID, so the order must follow that
// table. For example, vatAmnt stands two places after vatID there, which gives entry 2,
// L::vatAmnt.
constexpr int kVatLineColumn[] = {L::vatID, L::vatPerc, L::vatAmnt, L::vatAmntTp, L::vatBasAmnt};
// The block's fields go straight into the line's row; curAmnt and curAmntREAL share a column.
const FieldTable kCurrencyFields({SVX_FIELD(Kassatransactieregels, curCode), SVX_FIELD(Kassatransactieregels, curAmnt),
                                  SVX_FIELD_AS("curAmntREAL", Kassatransactieregels, curAmnt)},
                                 {});

// Header fields of a cash transaction that each of its lines repeats.
constexpr std::pair<int, int> kHeaderToLine[] = {
    {Kassatransacties::nr, L::Trnr},
    {Kassatransacties::periodNumber, L::periodNumber},
    {Kassatransacties::transDate, L::transDate},
    {Kassatransacties::empID, L::empID},
    {Kassatransacties::transID, L::transID},
    {Kassatransacties::transType, L::transType},
    {Kassatransacties::transTime, L::transTime},
    {Kassatransacties::bookDate, L::bookDate},
    {Kassatransacties::bookTime, L::bookTime},
    {Kassatransacties::invoiceID, L::invoiceID},
    {Kassatransacties::refID, L::refID},
    {Kassatransacties::desc, L::desc},
    {Kassatransacties::custSupID, L::custSupID},
    {Kassatransacties::locationName, L::locationName},
    {Kassatransacties::registerID, L::registerID},
};

// The rows the reader fills, one per table, named as the table's namespace.
enum Row : int { SVX_POS_TABLES(SVX_RECORD_ROW) };
// Expanded from the same list as Row, so a Row value is also the index of its table here. Changing
// the order in one place only would send rows to the wrong table.
constexpr xmlimport::RecordSpec kTables[] = {SVX_POS_TABLES(SVX_RECORD_SPEC_OF)};
using Tables = xmlimport::RecordTables<kTables>;

// Phases: 1 the root; 2 the header; 3 the company, its lists (5) with their
// items and its locations (9) with registers (10), events and transactions.
constexpr int kCompanyPhase = 3, kListPhase = 5, kRelationPhase = 6, kTransactionPhase = 14, kLinePhase = 15;
// Company and year are set when the row is stored rather than when it opens, so the columns hold
// what is carried at that moment.
#define SVX_STAMPS(ns) .atStore = {{{CompanyId, ns::companyIdent}, {FiscalYear, ns::fiscalYear}}}
// Location and register are set when the row opens, as the enclosing elements have already given
// them by then.
#define SVX_WHERE(ns) .atOpen = {{{LocationName, ns::locationName}, {RegisterId, ns::registerID}}}
using Kind = xmlimport::RecordKind;
// A kind is chosen by its tag together with the phase it stands in, so one element can mean
// different things: streetAddress under phase 3 is the company's, under phase 6 a relation's.
// Kinds with fresh = false go on with the row that is already open, which is how header and
// company make one Algemeen row and currency adds to its line. Those with stored = false are
// written later by a hook or with another kind's row. Phases 20 to 26 are kept for items, as
// IsItemPhase tests that range.
constexpr Kind kKinds[] = {
    {.tags = {header},
     .parent = 1,
     .phase = 2,
     .row = Algemeen,
     .fields = &kHeaderFields,
     .fresh = false,
     .stored = false,
     .hooked = true},
    {.tags = {company},
     .parent = 1,
     .phase = kCompanyPhase,
     .row = Algemeen,
     .fields = &kCompanyFields,
     .fresh = false},
    {.tags = {streetAddress, postalAddress},
     .parent = kCompanyPhase,
     .phase = 4,
     .row = Adressen,
     .fields = &kAddressFields,
     .atStore = {{{CompanyId, Adressen::companyIdent}}}},
    // Lists end with their element, whatever lists stand inside them.
    {.tags = {customersSuppliers, generalLedger, basics},
     .parent = kCompanyPhase,
     .phase = kListPhase,
     .byDepth = true},
    {.tags = {vatCodes, vatCodeDetails, periods}, .parent = kCompanyPhase, .phase = kListPhase, .byDepth = true},
    {.tags = {employees, articles}, .parent = kCompanyPhase, .phase = kListPhase, .byDepth = true},
    {.tags = {customerSupplier},
     .parent = kListPhase,
     .phase = kRelationPhase,
     .row = Relaties,
     .fields = &kRelationFields,
     SVX_STAMPS(Relaties),
     .counted = true},
    {.tags = {streetAddress, postalAddress},
     .parent = kRelationPhase,
     .phase = 7,
     .row = Adressen,
     .fields = &kRelationAddressFields,
     .pended = true,
     .stored = false},
    // Master-list items end with their element (a vatCode item holds a vatCode field).
    {.tags = {ledgerAccount},
     .parent = kListPhase,
     .phase = 20,
     .row = Grootboek,
     .fields = &kLedgerFields,
     SVX_STAMPS(Grootboek),
     .counted = true,
     .byDepth = true},
    {.tags = {basic},
     .parent = kListPhase,
     .phase = 21,
     .row = Basics,
     .fields = &kBasicFields,
     SVX_STAMPS(Basics),
     .byDepth = true},
    {.tags = {vatCode, vatCodeDetail},
     .parent = kListPhase,
     .phase = 22,
     .row = BTWcodes,
     .fields = &kVatCodeFields,
     SVX_STAMPS(BTWcodes),
     .byDepth = true},
    {.tags = {period},
     .parent = kListPhase,
     .phase = 23,
     .row = Perioden,
     .fields = &kPeriodFields,
     SVX_STAMPS(Perioden),
     .byDepth = true},
    {.tags = {employee},
     .parent = kListPhase,
     .phase = 24,
     .row = Medewerkers,
     .fields = &kEmployeeFields,
     SVX_STAMPS(Medewerkers),
     .byDepth = true},
    {.tags = {article},
     .parent = kListPhase,
     .phase = 25,
     .row = Artikelen,
     .fields = &kArticleFields,
     SVX_STAMPS(Artikelen),
     .byDepth = true},
    {.tags = {location},
     .parent = kCompanyPhase,
     .phase = 9,
     .row = Locaties,
     .fields = &kLocationFields,
     SVX_STAMPS(Locaties)},
    // The basics of a location are basics of the company.
    {.tags = {basic},
     .parent = 9,
     .phase = 26,
     .row = Basics,
     .fields = &kBasicFields,
     SVX_STAMPS(Basics),
     .byDepth = true},
    {.tags = {cashregister},
     .parent = 9,
     .phase = 10,
     .row = Kassaregisters,
     .fields = &kRegisterFields,
     .atOpen = {{{LocationName, Kassaregisters::locationName}}},
     SVX_STAMPS(Kassaregisters)},
    {.tags = {event},
     .parent = 10,
     .phase = 11,
     .row = Events,
     .fields = &kEventFields,
     SVX_WHERE(Events),
     SVX_STAMPS(Events)},
    {.tags = {cashtransaction},
     .parent = 10,
     .phase = kTransactionPhase,
     .row = Kassatransacties,
     .fields = &kTransactionFields,
     SVX_WHERE(Kassatransacties),
     SVX_STAMPS(Kassatransacties)},
    {.tags = {ctLine},
     .parent = kTransactionPhase,
     .phase = kLinePhase,
     .row = Kassatransactieregels,
     .fields = &kLineFields,
     SVX_STAMPS(Kassatransactieregels),
     .counted = true},
    // Stored with their line when the line ends.
    {.tags = {vat},
     .parent = kLinePhase,
     .phase = 16,
     .row = BTWdetails,
     .fields = &kVatFields,
     .stored = false,
     .hooked = true},
    {.tags = {currency},
     .parent = kLinePhase,
     .phase = 17,
     .row = Kassatransactieregels,
     .fields = &kCurrencyFields,
     .fresh = false,
     .stored = false},
};
#undef SVX_STAMPS
#undef SVX_WHERE

// A new kind of item must get a phase in this range, or its changeInfo block is not passed over
// and its own name is not cleared as current tag.
bool IsItemPhase(int phase) { return phase >= 20 && phase <= 26; }

// Heading of the notes that closeRegister makes. Text that differs per case goes in the note, so
// that notes of one sort gather under one heading.
constexpr std::string_view kRegisterWithoutId =
    "Kassaregisters zonder registerID: opgeslagen met een lege registerID, zoals hun gebeurtenissen, transacties en "
    "regels, zodat de overzichten ze bij elkaar houden.";
constexpr std::string_view kSeveralVatBlocks =
    "Kassaregels met meer dan één btw-blok: de regel houdt de som van de btw-bedragen; elk blok staat in BTWdetails.";
// Used through kRegisterWords when the copies of a register stand in one file; the text for copies
// spread over a set is kRepeatedRegistersInParts.
constexpr std::string_view kRepeatedRegisters =
    "Kassaregisters die één bestand meer dan eens bevat (zelfde registerID in dezelfde locatie): het register is één "
    "keer opgeslagen; gebeurtenissen, transacties en regels die gelijk zijn aan die van een eerder exemplaar zijn niet "
    "nog eens opgeslagen, andere wel.";
constexpr std::string_view kRepeatedLocations =
    "Locaties die één bestand meer dan eens bevat (zelfde naam): één keer opgeslagen, zoals het eerste exemplaar; hun "
    "kassaregisters staan erbij.";
constexpr std::string_view kRepeatedArticles =
    "Artikelen die één bestand meer dan eens bevat (zelfde artID): één keer opgeslagen, zoals het eerste exemplaar.";

constexpr std::string_view kRepeatedRegistersInParts =
    "Kassaregisters die meer dan één deel van de set bevat met dezelfde transacties of met andere eigen gegevens "
    "(zelfde registerID in dezelfde locatie): het register is één keer opgeslagen; gebeurtenissen, transacties en "
    "regels die gelijk zijn aan die van een eerder deel zijn niet nog eens opgeslagen, andere wel (ook in een "
    "transactie die een eerder deel al bevat: die transactie telt dan beide).";
constexpr std::string_view kRepeatedCashiers =
    "Medewerkers die één bestand meer dan eens bevat (zelfde empID): één keer opgeslagen, zoals het eerste exemplaar.";
// Used for three sorts of rows at once, so the note itself says whether it is a location, an
// article or an employee.
constexpr std::string_view kOtherInParts =
    "Locaties, artikelen en medewerkers die meer dan één deel van de set met andere gegevens bevat (zelfde naam, artID "
    "of empID): één keer opgeslagen, zoals het eerste deel ze geeft.";
// The words from which the notes on repeated registers are built. Singular and plural are given
// apart because the number of rows decides which one is needed.
const xmlimport::RepeatedElements::Words kRegisterWords{
    .inOneFile = kRepeatedRegisters,
    .inParts = kRepeatedRegistersInParts,
    .element = "kassaregister met",
    .row = "rij",
    .rows = "rijen",
    .otherRow = "andere rij",
    .otherRows = "andere rijen",
    .inGroup = " in een transactie die een eerder deel ook bevat",
    .ownDiffers = "; de gegevens van het register zelf verschillen: die van het eerste exemplaar zijn opgeslagen"};

// Rows of a read kept once per key, the analyses joining on it: each key's
// values, copies, the files that hold them and whether a later copy
// differs, in the order first met. The parts of a set each repeat them.
class KeptOnce {
 public:
  // What is known of one key. Only the first copy's values are kept, since that is the copy that
  // is stored; later ones are compared with it and then dropped.
  struct Entry {
    std::string key, values;
    std::int64_t copies = 1;
    // Once true it stays true: one differing copy is enough, even if later copies are equal to the
    // first again.
    bool otherValues = false;
    // Holds a file once, however many copies it has; the number of copies is in copies.
    std::vector<std::string> files;
    // True when some file holds the key at least twice. This separates a real repeat from a set
    // whose parts each give the same master data.
    bool inOneFile = false;
  };
  // True for the first row of its key (and for a row without one).
  bool keep(const std::string& key, std::string values, const std::string& file) {
    // Rows without a key cannot be told apart by it, so they are all stored and leave no entry.
    if (key.empty()) return true;
    // The position is taken before the entry is added and is therefore the one that push_back
    // fills next. Adding to entries_ elsewhere, or removing from it, would make index_ point to
    // the wrong entries.
    const auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added) {
      entries_.push_back({key, std::move(values), 1, false, {file}, false});
      return true;
    }
    Entry& e = entries_[it->second];
    ++e.copies;
    // Compared with the first copy, not the previous one. With values a, b, a the flag is set at
    // the second copy and the answer is false for both later ones.
    if (e.values != values) e.otherValues = true;
    // A file that is already listed holds the key again. Copies in files A, B, A give files A and
    // B and set inOneFile at the third.
    if (std::find(e.files.begin(), e.files.end(), file) == e.files.end())
      e.files.push_back(file);
    else
      e.inOneFile = true;
    return false;
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  // Holds positions instead of pointers, as the vector may move its entries when it grows; the
  // vector keeps the order in which the keys were met.
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Entry> entries_;
};

// What a read keeps once, over all its parts, and whether it was named.
struct ReadKeptOnce {
  // The connection is not used: what is kept lives in memory for the length of the read.
  explicit ReadKeptOnce(db::Connection&) {}
  KeptOnce locations, articles, cashiers;
  bool registered = false;
};

// Describes the file to the base reader by kTagNames, kKinds and the shared tables, and adds by
// its hooks what those cannot express. For an element, starting may first pass it over; otherwise
// opening prepares the row, filled handles values that go to more than one place, closing
// completes the row and decides whether it is stored, and closed writes what depends on it.
class XMLxaa : public xmlimport::RecordReader {
 public:
  // The kept keys and the tables come from the run, not from this reader, so the parts of a set
  // that are read one after another see the same ones.
  XMLxaa(FileState& file, Tables& tables) : RecordReader(file), once_(file.run.shared<ReadKeptOnce>()) {
    declareKinds([](std::string_view name) -> int { return kTagNames.findLocal(name); }, {auditfile}, kKinds,
                 tables.tables);
    // Starts the carried values empty, so that a row stored before its company, year, location or
    // register is known gets an empty text.
    for (const int value : {CompanyId, FiscalYear, LocationName, RegisterId}) carry(value, "");
  }
  std::string MissingParts() const override;

 private:
  bool starting(int tag) override;
  void skipped(std::string_view name) override;
  void passedOver() override;
  void opening(const Kind& kind, int tag) override;
  void filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending,
              std::string_view text) override;
  bool closing(const Kind& kind) override;
  void closed(const Kind& kind) override;
  void ensureHeader();
  void storeRelationAddresses();
  void storeLineVat();
  void storeOpeningJournal();
  void inserted(const xmlimport::RecordTable& table, const Record& row) override;
  void rootEnded() override;
  // The register that ends: true when its row is to be stored.
  bool closeRegister();
  // The key a register is known by in its file: its location and id.
  std::string registerKey() const;
  // A line with more VAT blocks than its columns hold keeps their sum.
  void sumLineVat();

  // hasHeader_ says that the Algemeen row has been started, which a company alone does too;
  // whether the file really holds a header is in headerRead_.
  bool hasHeader_ = false, companyRead_ = false;
  bool headerRead_ = false;                // the file holds its <header>
  std::vector<Record> relationAddresses_;  // stored with their relation, which gives their id
  std::vector<Record> lineVat_;            // VAT rows of the line being read, stored when the line ends
  bool inOpening_ = false;                 // the block passed over is an opening balance
  long openingLines_ = 0;                  // its lines, which no table of the set holds
  std::string registerWhere_;              // where the open register starts
  // Serve only the note on a register without id. They are raised by inserted and set to zero when
  // a register opens.
  std::int64_t registerTransactions_ = 0, registerLines_ = 0;  // stored in the open register
  std::string groupOf(const xmlimport::RecordTable& table, const Record& row) const override;
  // Locations by name, articles by artID, cashiers by empID: a later copy
  // is not stored.
  ReadKeptOnce& once_;
};

}  // namespace

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaaReader(FileState& file) {
  return std::make_unique<XMLxaa>(file, file.run.shared<Tables>());
}

// Starts the Algemeen row once, whether header or company comes first. The company finds
// hasHeader_ set after a header and so keeps the header's values; without a header it starts the
// row itself.
void XMLxaa::ensureHeader() {
  if (hasHeader_) return;
  hasHeader_ = true;
  Record& h = row(Algemeen);
  h.clear();
  const std::string_view ns = sHulp;
  // Takes the last three characters, or the whole text if it is no longer than that: of ten
  // characters it takes those from index 7 on. The length test is needed because the subtraction
  // would wrap round for a shorter text.
  h.set(Algemeen::ADFtype, ns.size() > 3 ? ns.substr(ns.size() - 3) : ns);
  h.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

// Blocks the set has no table for are passed over.
bool XMLxaa::starting(int tag) {
  // True means that the element is dealt with here and its content passed over; false leaves it to
  // kKinds. The phase matters, since the same name can be wanted in one place and not in another:
  // vat is passed over in a transaction but read in a line.
  switch (iXMLfase) {
    case kCompanyPhase:
      if (tag == openingBalance) {
        // The set has no table for opening-balance lines: the journal is
        // recorded and the section passed over, so what follows reads right.
        section("OPENB", false);
        // Uses the carried company and year, so it relies on both having been read before the
        // opening balance.
        storeOpeningJournal();
        skipBlock();
        // Lets skipped count the lines of this block and passedOver report them; other blocks that
        // are passed over leave the flag false and are not counted.
        inOpening_ = true;
        openingLines_ = 0;
        return true;
      }
      // The transactions directly under the company are not stored; cash transactions are read
      // from the registers of its locations, through phases 9 and 10.
      if (tag != transactions) return false;
      section("TRAN", true);
      skipBlock();
      return true;
    case kTransactionPhase:
      // Blocks of the whole transaction: no columns of their own, and their
      // fields (empID, accID, ...) must not fill the header's.
      if (tag != vat && tag != savings && tag != discount && tag != raise && tag != rounding && tag != payment &&
          tag != logistics)
        return false;
      skipBlock();
      return true;
    // Here vat and currency are left to their own kinds. The three blocks passed over would
    // otherwise offer their fields to the line.
    case kLinePhase:
      if (tag != savings && tag != discount && tag != raise) return false;
      skipBlock();
      return true;
    default:
      // The change data of a master-list item is passed over so that a field in it with the name
      // of one of the item's fields cannot overwrite that one.
      if (!IsItemPhase(iXMLfase) || tag != changeInfo) return false;
      skipBlock();
      return true;
  }
}

void XMLxaa::opening(const Kind& kind, int tag) {
  switch (kind.row) {
    // Kinds without a row are the lists. Only relations and ledger accounts start a section of
    // their own here.
    case -1:
      if (tag == customersSuppliers) section("REL", true);
      if (tag == generalLedger) section("GRB", true);
      return;
    case Algemeen:
      if (tag == header) {
        // A second header starts the file's header afresh.
        hasHeader_ = false;
        headerRead_ = true;
      } else {
        companyRead_ = true;
      }
      ensureHeader();
      return;
    case Adressen: {
      Record& a = row(Adressen);
      // The company has no relation id, so its addresses get a fixed mark. A relation's address is
      // left without id here, as the id may still have to be read; storeRelationAddresses fills it
      // in.
      if (kind.parent == kCompanyPhase) a.set(Adressen::custSupID, "****");
      a.set(Adressen::ADRESsoort, tag == streetAddress ? "S" : "P");
      a.set(Adressen::ADRESstatus, "C");
      return;
    }
    case Relaties:
      row(Relaties).set(Relaties::CUSTstatus, "C");
      // Addresses are gathered per relation; anything left from an earlier one would be stored
      // under this relation's id.
      relationAddresses_.clear();
      return;
    // Registers of a location never take the previous location's name, nor
    // events and transactions the previous register's.
    case Locaties: carry(LocationName, ""); return;
    case Kassaregisters:
      carry(RegisterId, "");
      // The register's id is not known yet, so the stretch that may be a repeat is opened without
      // a key; the key follows at the first event or transaction, or else at the end of the
      // register.
      openRepeatable();
      // Kept now because the note is made at the end of the register, when the reader's place in
      // the file is a different one.
      registerWhere_ = where();
      registerTransactions_ = registerLines_ = 0;
      return;
    // The id of a register stands before its events and transactions.
    case Events:
    case Kassatransacties:
      // Done before the first row inside the register is stored, so that it can be compared with
      // those of an earlier copy. Later events and transactions find the key set and leave it.
      if (!repeatableKeyed()) keyRepeatable(registerKey());
      return;
    case Kassatransactieregels:
      // A currency block opens on the same row with its own tag. Without this test it would drop
      // the VAT blocks read so far and put the transaction's values, such as empID, back over the
      // line's own.
      if (tag != ctLine) return;
      lineVat_.clear();
      // The line repeats its own transaction's header, never an earlier one's.
      for (const auto& [from, to] : kHeaderToLine)
        xmlimport::CopyColumn(row(Kassatransacties), from, row(Kassatransactieregels), to);
      return;
    case BTWdetails: row(BTWdetails).set(BTWdetails::Soort, "T"); return;
    // Reached by the items of the master lists. In a vatCode item the cleared tag prevents text
    // directly in the item from being taken for its vatCode field.
    default:
      // A master-list item's own name is no field of it.
      if (IsItemPhase(kind.phase)) sXMLtag.clear();
      return;
  }
}

// Called for the hooked kinds, header and vat, after their own row has been filled.
void XMLxaa::filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending, std::string_view text) {
  if (field.column < 0) return;
  if (kind.row == BTWdetails) {
    // Puts the VAT value in the line as well. With several blocks the later one replaces the
    // earlier, so vatID and vatPerc end as those of the last block; closing corrects the amount
    // with sumLineVat.
    fillColumn(Kassatransactieregels, kVatLineColumn[field.column - BTWdetails::vatID], pending, text);
  } else if (kind.phase == 2) {
    // The description replaces the text and the version is added behind it, so the result depends
    // on their order: description "Till" and then version "2.1" give "Till 2.1".
    if (field.column == Algemeen::softwareDesc) DeclaratiesADF::sADFsoftware = std::string(text);
    if (field.column == Algemeen::softwareVersion)
      DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(text);
  }
}

// Answers whether the row of the ending element is to be stored. False is also given for rows that
// were set aside to be stored later, such as relation addresses and VAT blocks.
bool XMLxaa::closing(const Kind& kind) {
  switch (kind.row) {
    case Algemeen: return hasHeader_;
    case Relaties:
      // A relation that does not give its type gets "B", so the column is not empty for any stored
      // relation.
      if (row(Relaties).get(Relaties::custSupTp).empty()) row(Relaties).set(Relaties::custSupTp, "B");
      // The relation has been read to its end, so its id is known and the addresses set aside can
      // take it.
      storeRelationAddresses();
      return true;
    case Adressen:
      if (kind.parent == kCompanyPhase) return true;
      // Sets a copy aside, because the next address uses the same row again.
      relationAddresses_.push_back(row(Adressen));
      return false;
    case BTWdetails: lineVat_.push_back(row(BTWdetails)); return false;
    case Kassaregisters: return closeRegister();
    case Kassatransactieregels:
      // One block needs no sum, as filled has already put its amount in the line. The phase keeps
      // the end of a currency block, which shares the row, from adding up while more VAT blocks
      // may follow.
      if (kind.phase == kLinePhase && lineVat_.size() > 1) sumLineVat();
      return true;
    // Articles, locations and employees are stored at the first copy of their key only. The values
    // go along so that a copy with different data can be named at the end of the read.
    case Artikelen:
      return once_.articles.keep(std::string(row(Artikelen).get(Artikelen::artID)), ValuesOf(row(Artikelen)), fileName());
    case Locaties:
      return once_.locations.keep(std::string(row(Locaties).get(Locaties::name)), ValuesOf(row(Locaties)), fileName());
    case Medewerkers:
      return once_.cashiers.keep(std::string(row(Medewerkers).get(Medewerkers::empID)), ValuesOf(row(Medewerkers)),
                                 fileName());
    default: return true;
  }
}

// Holds the location as well, since two locations may each have a register "1": registerID "1" in
// locatie "Noord" and the same id in locatie "Zuid" are different registers.
std::string XMLxaa::registerKey() const {
  return "registerID \"" + std::string(row(Kassaregisters).get(Kassaregisters::registerID)) + "\" in locatie \"" +
         carried(LocationName) + "\"";
}

// Completes the register and ends its stretch. Its events and transactions have been dealt with by
// then, so the answer concerns only the register's own row.
bool XMLxaa::closeRegister() {
  Record& r = row(Kassaregisters);
  if (r.get(Kassaregisters::registerID).empty()) {
    // Its events, transactions and lines carry an empty id: so does the
    // register, so that they stay together in every overview.
    r.set(Kassaregisters::registerID, "");
    file_.run.notes.named(kRegisterWithoutId,
                          registerWhere_ + ": kassaregister in locatie \"" + carried(LocationName) + "\" (" +
                              xmlimport::CountOf(registerTransactions_, "transactie", "transacties") + ", " +
                              xmlimport::CountOf(registerLines_, "regel", "regels") + ")");
  }
  // Needed for a register without events or transactions, which has not been keyed yet; otherwise
  // its copies would not be recognised.
  if (!repeatableKeyed()) keyRepeatable(registerKey());
  // Must be asked before closeRepeatable, which ends the stretch the question is about.
  const bool repeat = inRepeat();
  closeRepeatable(ValuesOf(r));
  return !repeat;
}

void XMLxaa::sumLineVat() {
  // One VAT amount per line: the blocks' sum, on the side of the first
  // block, an amount of the other side counting against it. Every block is
  // stored in BTWdetails as it stands.
  Record& line = row(Kassatransactieregels);
  // The side of the first block decides the sign of the others. Blocks 2.10 C, 0.9 C and 1.00 D
  // give side C and the sum 2.10 + 0.9 - 1.00, written as 2.00 with side C.
  const std::string_view side = lineVat_.front().get(BTWdetails::vatAmntTp);
  ExactSum sum;
  // The largest number of decimals among the amounts, so that the total is written no less
  // precisely than its parts: 2.1 and 0.55 give two.
  int decimals = 0;
  bool sides = false;
  // The blocks as written, for the note, so that the reader of it can check the sum.
  std::string parts;
  for (const Record& v : lineVat_) {
    const std::string_view amount = v.get(BTWdetails::vatAmnt);
    if (!parts.empty()) parts += " + ";
    parts += amount.empty() ? "(geen bedrag)" : std::string(amount);
    if (!v.get(BTWdetails::vatAmntTp).empty()) parts += " " + std::string(v.get(BTWdetails::vatAmntTp));
    // A block without an amount adds nothing and has no say in the sign or the decimals, but it
    // has already been listed in the note.
    if (amount.empty()) continue;
    // Case and surrounding spaces do not count: " c" is the same side as "C".
    const bool other = !EqualsNoCase(TrimView(v.get(BTWdetails::vatAmntTp)), TrimView(side));
    sides = sides || other;
    sum.Add(other ? -ReadNumber(amount) : ReadNumber(amount));
    // The characters behind the point are counted: for "12.345" the length is 6 and the point
    // stands at 2, so 6 - 2 - 1 = 3. An amount without a point leaves the number as it is.
    const auto point = amount.find('.');
    if (point != std::string_view::npos) decimals = std::max(decimals, static_cast<int>(amount.size() - point - 1));
  }
  const std::string total = FormatNumber(sum.Value(), decimals, '.', '\0');
  // Replaces the last block's amount, which filled had left here. The side is then set to that of
  // the first block, since the sign of the total refers to it.
  line.set(L::vatAmnt, total);
  if (!side.empty()) line.set(L::vatAmntTp, side);
  file_.run.notes.named(kSeveralVatBlocks,
                        where() + ": regel \"" + std::string(line.get(L::nr)) + "\" van transactie \"" +
                            std::string(line.get(L::Trnr)) + "\", " + std::to_string(lineVat_.size()) +
                            " btw-blokken (" + parts + "): vatAmnt " + total +
                            (side.empty() ? "" : " " + std::string(side)) +
                            (sides ? ", de blokken van de andere zijde in mindering" : "") +
                            "; vatID en vatPerc van het laatste blok");
}


// Tables are recognised by their address, so the comparison holds only for the shared table
// objects and not for a copy of one.
void XMLxaa::inserted(const xmlimport::RecordTable& t, const Record&) {
  if (&t == &table(Kassatransacties)) ++registerTransactions_;
  if (&t == &table(Kassatransactieregels)) ++registerLines_;
}

// Gives rows that belong together the same text, so that repeated registers can be compared per
// transaction. The separator keeps the parts apart: nr "1" with transID "23" differs from nr "12"
// with transID "3".
std::string XMLxaa::groupOf(const xmlimport::RecordTable& t, const Record& r) const {
  // The rows of one transaction, or one event.
  if (&t == &table(Kassatransacties))
    return std::string(r.get(Kassatransacties::nr)) + "\x1f" + std::string(r.get(Kassatransacties::transID));
  // Gives the same text as the line's transaction, because opening copied nr and transID from
  // there.
  if (&t == &table(Kassatransactieregels)) return std::string(r.get(L::Trnr)) + "\x1f" + std::string(r.get(L::transID));
  // A VAT row has no transID column, so the part behind the separator stays empty.
  if (&t == &table(BTWdetails)) return std::string(r.get(BTWdetails::Trnr)) + "\x1f";
  // The word in front keeps an event apart from a transaction with the same number.
  if (&t == &table(Events)) return "event\x1f" + std::string(r.get(Events::eventID));
  return {};
}

// Each part of a set ends its own root, but the names may be given only when the last one is read.
// The first part therefore leaves a task for the end of the run and the flag stops the others from
// doing so again.
void XMLxaa::rootEnded() {
  // Named once, after the last part of the read.
  if (once_.registered) return;
  once_.registered = true;
  const xmlimport::RepeatedElements* repeats = &repeatedElements();
  xmlimport::ImportNotes* notes = &file_.run.notes;
  ReadKeptOnce* once = &once_;
  // Takes pointers and not this reader itself. The objects they point to must still exist when the
  // run carries out the task.
  file_.run.atEnd.push_back([repeats, notes, once] {
    repeats->name(*notes, kRegisterWords);
    const auto name = [&](const KeptOnce& kept, std::string_view heading, std::string_view what) {
      for (const KeptOnce::Entry& e : kept.entries()) {
        // Skips keys met once, and keys that several parts hold once each with the same values,
        // which is normal for a set. An article twice in one file is named, and so is one that
        // parts A and B give with different descriptions.
        if (e.copies < 2 || (e.files.size() > 1 && !e.inOneFile && !e.otherValues)) continue;
        std::string files;
        for (const auto& f : e.files) files += (files.empty() ? "" : ", ") + f;
        const bool parts = e.files.size() > 1;
        // The text for parts applies only if no single file repeats the key. As soon as one does,
        // the heading for repeats in one file is used, even if other files hold the key too.
        notes->named(parts && !e.inOneFile ? kOtherInParts : heading,
                     std::string(parts ? "Bestanden " : "Bestand ") + files + ": " + std::string(what) + " \"" + e.key +
                         "\", " + std::to_string(e.copies) + " keer" +
                         (e.otherValues ? "; met andere gegevens: die van het eerste zijn opgeslagen" : ""));
      }
    };
    name(once->locations, kRepeatedLocations, "locatie met naam");
    name(once->articles, kRepeatedArticles, "artikel met artID");
    name(once->cashiers, kRepeatedCashiers, "medewerker met empID");
  });
}


// The line's row is finished here, so its VAT rows can follow. The test on stored leaves out the
// currency block, whose end comes while the line is still being read.
void XMLxaa::closed(const Kind& kind) {
  if (kind.row == Kassatransactieregels && kind.stored) storeLineVat();
}

void XMLxaa::storeRelationAddresses() {
  // The addresses take their own relation's id, wherever it stood in it.
  for (Record& a : relationAddresses_) {
    a.set(Adressen::custSupID, row(Relaties).get(Relaties::custSupID));
    // The kind of these addresses is not stored by itself and has no stamps, so company and year
    // are set by hand.
    a.set(Adressen::companyIdent, carried(CompanyId));
    a.set(Adressen::fiscalYear, carried(FiscalYear));
    store(table(Adressen), a);
  }
  relationAddresses_.clear();
}

// Writes the VAT blocks set aside for this line; for a line without blocks it does nothing.
void XMLxaa::storeLineVat() {
  // The line's VAT rows take its number and journal now that the whole
  // line is read, whatever the order of its elements.
  const Record& tran = row(Kassatransacties);
  const Record& line = row(Kassatransactieregels);
  for (Record& v : lineVat_) {
    xmlimport::CopyColumn(tran, Kassatransacties::nr, v, BTWdetails::Trnr);
    xmlimport::CopyColumn(line, L::nr, v, BTWdetails::nr);
    // The line's own journal goes first and the transaction's is used if the line gives none. The
    // test is whether the column was set, not whether it has text.
    if (line.isSet(L::jrnID))
      v.set(BTWdetails::jrnID, line.get(L::jrnID));
    else
      xmlimport::CopyColumn(tran, Kassatransacties::jrnID, v, BTWdetails::jrnID);
    v.set(BTWdetails::companyIdent, carried(CompanyId));
    v.set(BTWdetails::fiscalYear, carried(FiscalYear));
    store(table(BTWdetails), v);
  }
  // The rows belong to this line only; kept longer, they would be stored again with the next one.
  lineVat_.clear();
}

// Records a fixed journal for the opening balance. The run is asked first, with the same id,
// company and year as the row gets, so that a set whose parts each have an opening balance does
// not store it for every part.
void XMLxaa::storeOpeningJournal() {
  if (!file_.run.firstJournal("*BB*", carried(CompanyId), carried(FiscalYear))) return;
  Record& j = row(Dagboek);
  j.clear();
  j.set(Dagboek::jrnID, "*BB*");
  j.set(Dagboek::desc, "*Beginbalans*");
  j.set(Dagboek::jrnTp, "O");
  j.set(Dagboek::companyIdent, carried(CompanyId));
  j.set(Dagboek::fiscalYear, carried(FiscalYear));
  store(table(Dagboek), j);
}

// Told the names met in a block that is passed over. A prefix and the case of the name are
// ignored, and only lines inside an opening balance count.
void XMLxaa::skipped(std::string_view name) {
  if (inOpening_ && EqualsNoCase(xmlimport::LocalName(name), "obLine")) ++openingLines_;
}

// Runs at the end of a block that was passed over. Only an opening balance that had lines is
// reported, as an empty one loses nothing.
void XMLxaa::passedOver() {
  if (inOpening_ && openingLines_ > 0) {
    ErrorModule::bIsError.store(true);
    ErrorModule::AddBlockHeading("READ", "XAA", DeclaratiesADF::sADFsoftware.get());
    ErrorModule::AddERRORrow("Bestand               : " + file_.fFileInfo.filename().string());
    ErrorModule::AddERRORrow("De beginbalans (" + std::to_string(openingLines_) +
                             " regels) is niet opgeslagen: de kassatabellen hebben geen tabel voor beginbalansregels.");
    ErrorModule::AddERRORrow("");
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  }
  // Must be reset for every block, or the lines of a later one could be counted as opening
  // balance.
  inOpening_ = false;
}

// An empty text means that nothing is missing. A missing root goes first, as without it the
// absence of header and company says nothing more.
std::string XMLxaa::MissingParts() const {
  std::string missing = MissingRoot("XAA", "<auditfile>");
  // Tests headerRead_ and not hasHeader_, which a company sets too. A file with only a company is
  // therefore still told that it has no header.
  if (missing.empty() && (!companyRead_ || !headerRead_))
    missing = std::string("Het bestand bevat ") +
              (!companyRead_ && !headerRead_ ? "geen <header> en geen <company>"
               : !headerRead_                ? "geen <header>"
                                             : "geen <company>") +
              "; het is geen volledige XAA-auditfile.";
  return missing;
}

}  // namespace sorvex::pointofsale
