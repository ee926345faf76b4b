// The header and the head of the company element: the company's own fields
// and its addresses.
#include "core/error_report.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xaf3/xaf3_write_context.h"

namespace sorvex::xaf3 {

namespace {

// A header date: empty when nothing is stored; a stored text that is no date
// is reported and written as the empty pair.
void headerDate(WriteContext& ctx, std::string_view tag, std::string_view stored) {
  if (!stored.empty()) {
    if (auto d = ReadStoredDate(stored)) {
      ctx.out.Date(2, tag, *d);
      return;
    }
    AddWriteErrorHead(ctx, kDateErrorNumber, DateErrorMessage(stored));
    ErrorModule::AddERRORrow("Regel                             : In header: " + std::string(tag));
    ErrorModule::AddERRORrow("");
  }
  ctx.out.Element(2, tag, "");
}

}  // namespace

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
  auto head = ctx.conn.prepare("SELECT * FROM Algemeen");
  const Columns cols(head);
  // Without a header row every value is empty.
  const bool hasRow = head.step();
  const auto value = [&](std::string_view column) -> std::string {
    const int c = cols[column];
    return hasRow ? std::string(Text(head, c)) : std::string();
  };

  out.Open(1, "header");
  out.Element(2, "fiscalYear", value("fiscalYear"));
  headerDate(ctx, "startDate", value("startDate"));
  headerDate(ctx, "endDate", value("endDate"));
  out.Element(2, "curCode", value("curCode"));
  headerDate(ctx, "dateCreated", value("dateCreated"));
  out.Element(2, "softwareDesc", value("softwareDesc"));
  out.Element(2, "softwareVersion", value("softwareVersion"));
  out.Close(1, "header");

  out.Open(1, "company");
  out.Element(2, "companyIdent", value("companyIdent"));
  out.Element(2, "companyName", value("companyName"));
  const std::string country = value("taxRegistrationCountry");
  if (CharCount(country) == 2)
    out.Element(2, "taxRegistrationCountry", country);
  else
    out.Line(2, "<taxRegistrationCountry>NL</taxRegistrationCountry>");
  out.Element(2, "taxRegIdent", value("taxRegIdent"));

  auto addresses = ctx.conn.prepare("SELECT * FROM Adressen WHERE custSupID = ? ORDER BY ADRESsoort DESC");
  addresses.bind(1, kCompanyAddressID);
  const AddressColumns addressCols(addresses);
  while (addresses.step()) {
    WriteAddressBlock(ctx, addresses, addressCols, 2);
    ctx.RowDone();
  }
}

}  // namespace sorvex::xaf3
