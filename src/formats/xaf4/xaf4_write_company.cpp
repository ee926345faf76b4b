// The header, the head of the company element with the company's own
// addresses, and the customers and suppliers with theirs.
#include "core/error_report.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "formats/xaf_write/xaf_write_header.h"

namespace sorvex::xaf4 {

namespace ADF = DeclaratiesADF;

namespace {

constexpr const char* kAddressFields[6] = {"streetname", "number", "numberExtension", "city", "postalCode", "country"};

// The street addresses of one relation (or of the company), street
// addresses first; the rows of other kinds are counted, not written.
class AddressWriter {
 public:
  AddressWriter(db::Connection& conn, const char* sql) : rows_(conn.prepare(sql)) {
    const Columns cols(rows_);
    kind_ = cols["ADRESsoort"];
    for (int i = 0; i < 6; ++i) fields_[i] = cols[kAddressFields[i]];
  }

  void Write(WriteContext& ctx, std::int64_t depth, std::string_view custSupID,
             std::string_view company, std::string_view year) {
    rows_.reset();
    rows_.bindAll(custSupID, company, year);
    while (rows_.step()) {
      if (EqualsNoCase(Text(rows_, kind_), "S")) {
        ctx.out.Open(depth, "streetAddress");
        for (int i = 0; i < 6; ++i) ctx.Optional(depth + 1, kAddressFields[i], Text(rows_, fields_[i]));
        ctx.out.Close(depth, "streetAddress");
      } else {
        ++ctx.postalLeftOut;
      }
      ctx.RowDone();
    }
    rows_.reset();
  }

 private:
  db::Statement rows_;
  int kind_;
  int fields_[6];
};

// Addresses belong to their own company and year: with several
// administrations loaded, an identifier can occur in each of them. The
// company's own addresses are stored once per company, as a rule without
// a year.
constexpr const char* kCompanyAddresses =
    "SELECT * FROM Adressen WHERE custSupID = ?1 AND ifnull(companyIdent, '') = ?2 "
    "AND ifnull(fiscalYear, '') IN ('', ?3) ORDER BY ADRESsoort DESC";
constexpr const char* kRelationAddresses =
    "SELECT * FROM Adressen WHERE ADRESstatus = 'C' AND custSupID = ?1 AND ifnull(companyIdent, '') = ?2 "
    "AND ifnull(fiscalYear, '') = ?3 ORDER BY ADRESsoort DESC";

}  // namespace

Administration WriteHeaderAndCompany(WriteContext& ctx) {
  auto& out = ctx.out;
  const xafwrite::HeaderRow head(ctx.conn);

  // Every text is escaped, also those an import takes as they stand (year,
  // currency, chamber of commerce and tax numbers): a stored "&" or "<"
  // must not change the document.
  out.Open(1, "header");
  xafwrite::WriteHeaderElements(ctx, ctx, head);
  ctx.Optional(2, "RGSVersion", head.Value("RGSVersion"));
  out.Close(1, "header");

  out.Open(1, "company");
  ctx.Optional(2, "Commercenr", head.Value("Commercenr"));
  xafwrite::WriteCompanyNameAndTax(ctx, ctx, head);

  Administration admin{head.Value("companyIdent"), head.Value("fiscalYear")};
  AddressWriter(ctx.conn, kCompanyAddresses).Write(ctx, 2, xafwrite::kCompanyAddressID, admin.company, admin.year);
  return admin;
}

void WriteCustomersSuppliers(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "customersSuppliers");
  auto rel = ctx.conn.prepare("SELECT * FROM Relaties WHERE CUSTstatus='C'");
  ctx.StartPhase(job::kPhaseRELA, ctx.conn.queryInt("SELECT count(*) FROM Relaties WHERE CUSTstatus='C'"));

  const Columns cols(rel);
  const int custSupID = cols["custSupID"], name = cols["custSupName"], eMail = cols["eMail"],
            commerceNr = cols["commerceNr"], country = cols["taxRegistrationCountry"],
            taxRegIdent = cols["taxRegIdent"], custSupTp = cols["custSupTp"], opBalDesc = cols["opBalDesc"],
            opBalTp = cols["opBalTp"], clBalDesc = cols["clBalDesc"], clBalTp = cols["clBalTp"],
            company = cols["companyIdent"], year = cols["fiscalYear"];
  AddressWriter relationAddresses(ctx.conn, kRelationAddresses);
  while (rel.step()) {
    const std::string id(Text(rel, custSupID));
    out.Open(3, "customerSupplier");
    ctx.Element(4, "custSupID", id);
    ctx.Optional(4, "custSupName", Text(rel, name));
    ctx.Optional(4, "eMail", Text(rel, eMail));
    ctx.Optional(4, "commerceNr", Text(rel, commerceNr));
    ctx.Optional(4, "taxRegistrationCountry", Text(rel, country));
    ctx.Optional(4, "taxRegIdent", Text(rel, taxRegIdent));
    ctx.Optional(4, "custSupTp", Text(rel, custSupTp));
    const auto balance = [&](int col, std::string_view tag) {
      if (!EmptyText(rel, col))
        WriteStoredAmount(ctx, rel, col, 4, tag, {"Relatie                       : " + id});
    };
    balance(opBalDesc, "opBalDesc");
    ctx.Optional(4, "opBalTp", Text(rel, opBalTp));
    balance(clBalDesc, "clBalDesc");
    ctx.Optional(4, "clBalTp", Text(rel, clBalTp));
    relationAddresses.Write(ctx, 4, id, std::string(Text(rel, company)), std::string(Text(rel, year)));
    out.Close(3, "customerSupplier");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(2, "customersSuppliers");
}

void WriteStoredAmount(WriteContext& ctx, const db::Statement& row, int col, std::int64_t depth,
                       std::string_view tag, std::initializer_list<std::string> site) {
  if (const auto v = StoredNumber(row, col)) {
    ctx.out.Amount(depth, tag, *v);
    return;
  }
  xafwrite::AddWriteErrorHead(ctx, xafwrite::kAmountErrorNumber,
                          "bedrag is geen getal en is niet geschreven: " + std::string(Text(row, col)));
  for (const auto& s : site) ErrorModule::AddERRORrow(s);
  ErrorModule::AddERRORrow("Veld                          : " + std::string(tag));
  ErrorModule::AddERRORrow("");
}

}  // namespace sorvex::xaf4
