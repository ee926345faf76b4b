// Header, general ledger, and customers and suppliers.
#include <optional>

#include "core/error_report.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "formats/xaf2/xaf2_write_sections.h"
#include "formats/xaf_write/xaf_write_header.h"

namespace sorvex::xaf2 {

namespace ADF = DeclaratiesADF;
using xafwrite::Columns;
using xafwrite::Text;

namespace {

// A stored date as yyyy-mm-dd; one that reads as none is derived where it
// can be (the schema requires a date), else written empty.
void headerDate(WriteContext& ctx, std::string_view tag, std::string_view stored, std::string_view year) {
  if (const auto d = ReadStoredDate(stored)) {
    ctx.out.Date(2, tag, *d);
    xafwrite::NoteHeaderTimeDropped(ctx, tag, stored);
  } else if (const auto derived = xafwrite::DerivedHeaderDate(ctx, tag, year))
    ctx.out.Date(2, tag, *derived);
  else
    ctx.out.Element(2, tag, "");
}

bool positiveInteger(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos &&
         s.find_first_not_of('0') != std::string_view::npos;
}

// The company's own street address, of the company and year of the header.
struct CompanyAddress {
  std::string street, city, postalCode;
};

CompanyAddress companyAddress(WriteContext& ctx, std::string_view company, std::string_view year) {
  auto st = ctx.conn.prepare(
      "SELECT streetname, city, postalCode FROM Adressen WHERE custSupID = ?1 AND ADRESsoort = 'S' "
      "ORDER BY (ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3) DESC, rowid");
  st.bind(1, std::string(xafwrite::kCompanyAddressID));
  st.bind(2, std::string(company));
  st.bind(3, std::string(year));
  CompanyAddress a;
  if (st.step()) a = {std::string(Text(st, 0)), std::string(Text(st, 1)), std::string(Text(st, 2))};
  return a;
}

}  // namespace

void WriteHeader(WriteContext& ctx) {
  auto& out = ctx.out;
  auto head = ctx.conn.prepare("SELECT * FROM Algemeen ORDER BY rowid LIMIT 1");
  const Columns c(head);
  const int companyIdent = c["companyIdent"], taxRegIdent = c["taxRegIdent"], companyName = c["companyName"],
            fiscalYear = c["fiscalYear"], startDate = c["startDate"], endDate = c["endDate"], curCode = c["curCode"],
            dateCreated = c["dateCreated"], softwareDesc = c["softwareDesc"],
            softwareVersion = c["softwareVersion"];
  // Without a header row every element is still written, empty.
  const bool any = head.step();
  const auto get = [&](int col) { return any ? std::string(Text(head, col)) : std::string(); };

  out.Open(1, "header");
  out.Line(2, "<auditfileVersion>CLAIR2.00.00</auditfileVersion>");
  // The schema requires the element but takes it empty: a code the program
  // made up for a company without an identifier is not written as its own.
  const std::string ident = database::OwnCompanyIdent(ctx.conn, get(companyIdent), get(fiscalYear));
  if (ident.empty() && !get(companyIdent).empty())
    ctx.fits.Note("companyID: de administratie heeft geen eigen bedrijfsnummer; de code " + get(companyIdent) +
                      " is door Sorvex bedacht en niet als bedrijfsnummer geschreven (leeg)",
                  "waarde", get(companyIdent));
  ctx.out.Element(2, "companyID", ident);
  ctx.out.Element(2, "taxRegistrationNr", get(taxRegIdent));
  ctx.out.Element(2, "companyName", get(companyName));
  const CompanyAddress address = companyAddress(ctx, get(companyIdent), get(fiscalYear));
  ctx.out.Element(2, "companyAddress", address.street);
  ctx.out.Element(2, "companyCity", address.city);
  ctx.out.Element(2, "companyPostalCode", address.postalCode);
  // The schema's fiscal year is a positive whole number: another one is
  // taken from the year of the start date.
  std::string year = get(fiscalYear);
  if (!positiveInteger(year)) {
    const auto start = ReadStoredDate(get(startDate));
    const auto derived = start ? start : xafwrite::DerivedHeaderDate(ctx, "startDate", "");
    if (derived) {
      ctx.fits.Note("fiscalYear " + (year.empty() ? std::string("leeg") : year) +
                        " is geen positief geheel getal: het jaar van startDate geschreven",
                    "waarde", std::to_string(derived->year));
      year = std::to_string(derived->year);
    } else {
      ctx.fits.Note("fiscalYear " + (year.empty() ? std::string("leeg") : year) +
                        " is geen positief geheel getal en is niet af te leiden (het bestand voldoet daar niet aan "
                        "het schema)",
                    "waarde", "fiscalYear");
    }
  }
  ctx.out.Element(2, "fiscalYear", year);
  headerDate(ctx, "startDate", get(startDate), year);
  headerDate(ctx, "endDate", get(endDate), year);
  ctx.out.Element(2, "currencyCode", get(curCode));
  headerDate(ctx, "dateCreated", get(dateCreated), year);
  ctx.out.Element(2, "productID", get(softwareDesc));
  ctx.out.Element(2, "productVersion", get(softwareVersion));
  out.Close(1, "header");
}

void WriteLedgerAccounts(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(1, "generalLedger");
  // The schema requires the taxonomy element; the working database keeps none.
  ctx.out.Element(2, "taxonomy", "");
  ADF::sADFstatus = std::string(job::kPhaseGROOT);
  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC, rowid ASC");
  ADF::iADFtotal.store(ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  if (ADF::iADFtotal.load() == 0)
    ctx.fits.Note("generalLedger zonder rekeningen: de schema's eisen er minstens een (het bestand voldoet daar niet aan "
                  "het schema)",
                  "keer", "Grootboek");
  ctx.NoteProgress();
  const Columns c(ledger);
  const int cols[] = {c["accID"], c["accDesc"], c["accTp"], c["leadCode"], c["leadDescription"]};
  const char* tags[] = {"accountID", "accountDesc", "accountType", "leadCode", "leadDescription"};
  while (ledger.step()) {
    if (!ctx.keys.Take(ctx.fits, ctx.keys.accounts, "accountID", Text(ledger, cols[0]), "in het grootboek",
                       "rekeningen")) {
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    out.Open(2, "ledgerAccount");
    for (std::size_t i = 0; i < std::size(cols); ++i) ctx.out.Element(3, tags[i], Text(ledger, cols[i]));
    out.Close(2, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(1, "generalLedger");
}

namespace {

struct AddressColumns {
  explicit AddressColumns(const db::Statement& st) {
    const Columns c(st);
    streetname = c["streetname"], number = c["number"], numberExtension = c["numberExtension"];
    property = c["property"], city = c["city"], postalCode = c["postalCode"], region = c["region"];
    country = c["country"];
  }
  int streetname, number, numberExtension, property, city, postalCode, region, country;
};

// One address element. The schema takes either one address line, or the
// street with its number; city, postal code and country are required. A
// postal address has no place for a number extension or property: those are
// named in the error report rather than dropped without a word.
void writeAddress(WriteContext& ctx, const char* tag, const db::Statement* row, const AddressColumns& c,
                  std::string_view custSupID) {
  auto& out = ctx.out;
  const bool postal = tag[0] == 'p';
  const auto get = [&](int col) { return row ? Text(*row, col) : std::string_view(); };
  out.Open(3, tag);
  if (get(c.number).empty() && (postal || get(c.numberExtension).empty())) {
    ctx.out.ElementOrEmptyTag(4, "address", get(c.streetname));
  } else {
    ctx.out.Element(4, "streetname", get(c.streetname));
    ctx.out.Element(4, "number", get(c.number));
    if (!postal) ctx.out.Optional(4, "numberExtension", get(c.numberExtension));
  }
  if (!postal) ctx.out.Optional(4, "property", get(c.property));
  ctx.out.Element(4, "city", get(c.city));
  ctx.out.Element(4, "postalCode", get(c.postalCode));
  ctx.out.Optional(4, "region", get(c.region));
  ctx.out.Element(4, "country", get(c.country));
  out.Close(3, tag);
  if (postal && (!get(c.numberExtension).empty() || !get(c.property).empty())) {
    xafwrite::AddWriteErrorHead(ctx, 0, "postadres met toevoeging of pand past niet in XAF 2.0 en is zonder die velden "
                                    "geschreven");
    ErrorModule::AddERRORrow("Relatie                        : " + std::string(custSupID));
    ErrorModule::AddERRORrow("Toevoeging / pand         : " + std::string(get(c.numberExtension)) + " / " +
                             std::string(get(c.property)));
    ErrorModule::AddERRORrow("");
  }
}

std::string_view relationType(std::string_view stored) {
  if (EqualsNoCase(stored, "S")) return "C";
  if (EqualsNoCase(stored, "C")) return "D";
  return stored;
}

}  // namespace

void WriteRelations(WriteContext& ctx) {
  auto& out = ctx.out;
  auto relations = ctx.conn.prepare("SELECT * FROM Relaties WHERE CUSTstatus = 'C' ORDER BY rowid");
  const std::int64_t total = ctx.conn.queryInt("SELECT count(*) FROM Relaties WHERE CUSTstatus = 'C'");
  ctx.StartPhase(job::kPhaseRELA, total);
  // The schema allows no empty section.
  if (total == 0) return;
  // A relation's addresses are those of its own company and year.
  auto addresses = ctx.conn.prepare(
      "SELECT * FROM Adressen WHERE ADRESstatus = 'C' AND custSupID IS ?1 AND ifnull(companyIdent, '') = ?2 "
      "AND ifnull(fiscalYear, '') = ?3 AND upper(ifnull(ADRESsoort, '')) = ?4 ORDER BY rowid LIMIT 1");
  const AddressColumns ac(addresses);
  const Columns c(relations);
  const int custSupID = c["custSupID"], custSupTp = c["custSupTp"], taxRegIdent = c["taxRegIdent"],
            custSupName = c["custSupName"], contact = c["contact"], company = c["companyIdent"],
            year = c["fiscalYear"];
  const int contacts[] = {c["telephone"], c["fax"], c["eMail"], c["website"]};
  const char* contactTags[] = {"telephone", "fax", "eMail", "website"};

  out.Open(1, "customersSuppliers");
  while (relations.step()) {
    if (!ctx.keys.Take(ctx.fits, ctx.keys.relations, "custSupID", Text(relations, custSupID), "bij de relaties",
                       "relaties")) {
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    out.Open(2, "customerSupplier");
    ctx.out.Element(3, "custSupID", Text(relations, custSupID));
    ctx.out.Element(3, "type", relationType(Text(relations, custSupTp)));
    ctx.out.Optional(3, "taxRegistrationNr", Text(relations, taxRegIdent));
    // The schema wants a name of at least one character: a relation without
    // one is named by its code.
    if (const auto name = Text(relations, custSupName); !name.empty()) {
      ctx.out.Element(3, "companyName", name);
    } else {
      ctx.out.Element(3, "companyName", Text(relations, custSupID));
      ctx.fits.Note("companyName van de relatie leeg: custSupID als naam geschreven", "relaties",
                    Text(relations, custSupID));
    }
    ctx.out.Optional(3, "contact", Text(relations, contact));
    // One street address (required by the schema, empty when none is
    // stored) and at most one postal address.
    for (const char* kind : {"S", "P"}) {
      addresses.reset();
      addresses.bind(1, relations.isNull(custSupID) ? std::optional<std::string>()
                                                    : std::optional<std::string>(Text(relations, custSupID)));
      addresses.bind(2, std::string(Text(relations, company)));
      addresses.bind(3, std::string(Text(relations, year)));
      addresses.bind(4, std::string(kind));
      const bool found = addresses.step();
      if (kind[0] == 'S')
        writeAddress(ctx, "streetAddress", found ? &addresses : nullptr, ac, Text(relations, custSupID));
      else if (found)
        writeAddress(ctx, "postalAddress", &addresses, ac, Text(relations, custSupID));
    }
    addresses.reset();
    for (std::size_t i = 0; i < std::size(contacts); ++i) ctx.out.Optional(3, contactTags[i], Text(relations, contacts[i]));
    out.Close(2, "customerSupplier");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(1, "customersSuppliers");
}

}  // namespace sorvex::xaf2
