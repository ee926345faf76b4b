// The header and the head of the company element: the company's own fields
// and its addresses.
#include "core/error_report.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "database/administration_identity.h"
#include "formats/xaf3/xaf3_write_sections.h"
#include "formats/xaf_write/xaf_write_header.h"

namespace sorvex::xaf3 {

constexpr const char* kAddressFields[8] = {"streetname", "number",     "numberExtension", "property",
                                           "city",       "postalCode", "region",          "country"};

AddressColumns::AddressColumns(const db::Statement& st) {
  const Columns cols(st);
  kind = cols["ADRESsoort"];
  for (int i = 0; i < 8; ++i) fields[i] = cols[kAddressFields[i]];
}

void WriteAddressBlock(WriteContext& ctx, const db::Statement& row, const AddressColumns& cols, std::int64_t depth) {
  const std::string_view name = EqualsNoCase(Text(row, cols.kind), "S") ? "streetAddress" : "postalAddress";
  ctx.out.Open(depth, name);
  for (int i = 0; i < 8; ++i) ctx.out.Optional(depth + 1, kAddressFields[i], Text(row, cols.fields[i]));
  ctx.out.Close(depth, name);
}

void WriteHeaderAndCompany(WriteContext& ctx) {
  auto& out = ctx.out;
  const HeaderRow head(ctx.conn);
  out.Open(1, "header");
  WriteHeaderElements(ctx, ctx.out, head);
  out.Close(1, "header");

  out.Open(1, "company");
  // A code the program made up for a company without an identifier is no
  // identifier of the company: the element is optional, so it is left out.
  const std::string ident =
      database::OwnCompanyIdent(ctx.conn, head.Value("companyIdent"), head.Value("fiscalYear"));
  if (!ident.empty()) ctx.out.Element(2, "companyIdent", ident);
  WriteCompanyNameAndTax(ctx, ctx.out, head);

  auto addresses = ctx.conn.prepare("SELECT * FROM Adressen WHERE custSupID = ? ORDER BY ADRESsoort DESC");
  addresses.bind(1, kCompanyAddressID);
  const AddressColumns addressCols(addresses);
  while (addresses.step()) {
    WriteAddressBlock(ctx, addresses, addressCols, 2);
    ctx.RowDone();
  }
}

}  // namespace sorvex::xaf3
