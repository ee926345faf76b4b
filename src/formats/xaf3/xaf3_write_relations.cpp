// Customers and suppliers with their addresses and bank accounts.
#include <utility>
#include <vector>

#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/text_utilities.h"
#include "formats/xaf3/xaf3_write_sections.h"

namespace sorvex::xaf3 {

namespace ADF = DeclaratiesADF;

namespace {

// The lists give the order of the elements in the file. taxRegistrationCountry is in neither of
// them, because WriteCustomersSuppliers writes it between the two.
constexpr const char* kRelationFields[] = {"custSupName", "contact",         "telephone", "fax",
                                           "eMail",       "website",         "commerceNr"};
constexpr const char* kRelationTail[] = {"taxRegIdent", "relationshipID", "custSupTp", "custSupGrpID",
                                         "custCreditLimit", "supplierLimit"};
// Counts from the front of kRelationTail, so the two limits have to stay behind the fields that
// 3.1 does have.
constexpr std::size_t kRelationTail31 = 4;  // XAF 3.1 has no credit limits

// A relation's addresses and bank accounts belong to its own company and
// year: with several administrations loaded, a relation number can occur
// in each of them.
class RelationDetails {
 public:
  // Both statements are prepared once and bound again for each relation. The ifnull calls turn a
  // missing company or year into '', so that such a row matches an empty argument; a plain
  // comparison with NULL would match nothing.
  explicit RelationDetails(db::Connection& conn)
      : addresses_(conn.prepare(
            "SELECT * FROM Adressen WHERE ADRESstatus = 'C' AND custSupID = ?1 "
            "AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 ORDER BY ADRESsoort DESC")),
        banks_(conn.prepare(
            "SELECT * FROM Bankrekeningen WHERE BANKstatus = 'C' AND custSupID = ?1 "
            "AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3")),
        addressCols_(addresses_),
        bankCols_(banks_),
        bankAccNr_(bankCols_["bankAccNr"]),
        bankIdCd_(bankCols_["bankIdCd"]) {}

  // Each statement is reset before it is bound, since SQLite refuses new bindings on a statement
  // that is still being stepped. The reset after the loop ends the read, so no cursor stays open
  // between relations.
  void Write(WriteContext& ctx, std::string_view custSupID, std::string_view company, std::string_view year) {
    addresses_.reset();
    addresses_.bindAll(custSupID, company, year);
    while (addresses_.step()) {
      WriteAddressBlock(ctx, addresses_, addressCols_, 4);
      ctx.RowDone();
    }
    addresses_.reset();

    banks_.reset();
    banks_.bindAll(custSupID, company, year);
    while (banks_.step()) {
      ctx.out.Open(4, "bankAccount");
      // Both schemas require the number and allow it empty: it is always written.
      ctx.out.Element(5, "bankAccNr", Text(banks_, bankAccNr_));
      ctx.out.Optional(5, "bankIdCd", Text(banks_, bankIdCd_));
      ctx.out.Close(4, "bankAccount");
      ctx.RowDone();
    }
    banks_.reset();
  }

 private:
  // The statements must be declared before the column members. Members are initialised in
  // declaration order, and the column lookups read the statements.
  db::Statement addresses_;
  db::Statement banks_;
  AddressColumns addressCols_;
  Columns bankCols_;
  int bankAccNr_;
  int bankIdCd_;
};

}  // namespace

// The relation ids pass through ctx.keys.relations here, and the transaction lines look up their
// custSupID there, so this section has to precede the transactions. The outer element is written
// even when there are no relations.
void WriteCustomersSuppliers(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "customersSuppliers");
  auto rel = ctx.conn.prepare("SELECT * FROM Relaties WHERE CUSTstatus='C' ORDER BY rowid");
  // Uses the same filter as the query above, so the total equals the number of rows the loop
  // visits. Addresses and bank accounts call RowDone too, but do not raise iADFcurrent, which
  // counts relations.
  const std::int64_t total = ctx.conn.queryInt("SELECT count(*) FROM Relaties WHERE CUSTstatus='C'");
  ctx.StartPhase(job::kPhaseRELA, total);

  const Columns cols(rel);
  const int custSupID = cols["custSupID"];
  const int country = cols["taxRegistrationCountry"];
  const int company = cols["companyIdent"];
  const int year = cols["fiscalYear"];
  // Pairs each element name with its column position, so that the lookup by name happens once and
  // not for each relation.
  std::vector<std::pair<const char*, int>> head, tail;
  for (const char* field : kRelationFields) head.emplace_back(field, cols[field]);
  for (const char* field : kRelationTail) tail.emplace_back(field, cols[field]);
  // Cuts the list from six entries to four for 3.1, which drops custCreditLimit and supplierLimit.
  if (ctx.xaf31) tail.resize(kRelationTail31);
  RelationDetails details(ctx.conn);
  while (rel.step()) {
    const std::string id(Text(rel, custSupID));
    if (!ctx.keys.Take(ctx.fits, ctx.keys.relations, "custSupID", id, "bij de relaties", "relaties")) {
      // Leaving here also skips the relation's addresses and bank accounts, as they are written
      // inside its element.
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    out.Open(3, "customerSupplier");
    out.Element(4, "custSupID", id);
    for (const auto& [field, col] : head) out.Optional(4, field, Text(rel, col));
    out.Optional(4, "taxRegistrationCountry", Text(rel, country));
    for (const auto& [field, col] : tail) out.Optional(4, field, Text(rel, col));
    // The temporary strings for company and year live until the call returns, so the views that
    // Write receives stay valid while it steps both statements.
    details.Write(ctx, id, std::string(Text(rel, company)), std::string(Text(rel, year)));
    out.Close(3, "customerSupplier");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(2, "customersSuppliers");
}

}  // namespace sorvex::xaf3
