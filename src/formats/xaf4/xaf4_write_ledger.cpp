// The general ledger with its RGS codes, the VAT codes and the periods.
#include "core/module_state.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf4 {

namespace ADF = DeclaratiesADF;

namespace {

// An element the schema requires, and allows empty, is written also when
// its value is empty (the file stays valid); the others only with a value.
struct Field {
  const char* column;
  const char* tag;
  bool required = false;
};

// Each listed column of the current row as an element.
template <std::size_t N>
class OptionalFields {
 public:
  OptionalFields(const db::Statement& st, const Field (&fields)[N]) : fields_(fields) {
    const Columns cols(st);
    for (std::size_t i = 0; i < N; ++i) cols_[i] = cols[fields[i].column];
  }
  void Write(WriteContext& ctx, const db::Statement& row, std::int64_t depth) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (fields_[i].required)
        ctx.Element(depth, fields_[i].tag, Text(row, cols_[i]));
      else
        ctx.Optional(depth, fields_[i].tag, Text(row, cols_[i]));
    }
  }

 private:
  const Field (&fields_)[N];
  int cols_[N];
};

// accTp is required too, but its codes leave no empty value.
constexpr Field kLedgerFields[] = {
    {"accID", "accID", true}, {"accDesc", "accDesc", true}, {"accTp", "accTp"}, {"leadReference", "RGScode"}};
constexpr Field kVatFields[] = {{"vatID", "vatID", true},
                                {"vatDesc", "vatDesc", true},
                                {"vatToPayAccID", "vatToPayAccID"},
                                {"vatToClaimAccID", "vatToClaimAccID"}};
constexpr Field kDerivedVatFields[] = {{"vatID", "vatID", true}, {"vatDesc", "vatDesc", true}};
constexpr Field kPeriodFields[] = {
    {"periodNumber", "periodNumber"}, {"startDatePeriod", "startDatePeriod"}, {"endDatePeriod", "endDatePeriod"}};

// All rows of a query under `list`, one `item` each; nothing without rows.
template <std::size_t N>
void writeList(WriteContext& ctx, db::Statement& rows, const Field (&fields)[N], std::string_view list,
               std::string_view item) {
  const OptionalFields columns(rows, fields);
  if (!rows.step()) return;
  ctx.out.Open(2, list);
  do {
    ctx.out.Open(3, item);
    columns.Write(ctx, rows, 4);
    ctx.out.Close(3, item);
    ctx.RowDone();
  } while (rows.step());
  ctx.out.Close(2, list);
}

}  // namespace

void WriteGeneralLedger(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "generalLedger");
  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC");
  ctx.StartPhase(jobs::kPhaseGROOT, ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  const OptionalFields fields(ledger, kLedgerFields);
  while (ledger.step()) {
    out.Open(3, "ledgerAccount");
    fields.Write(ctx, ledger, 4);
    out.Close(3, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(2, "generalLedger");
}

void WriteVatCodes(WriteContext& ctx) {
  if (ctx.conn.queryInt("SELECT count(*) FROM BTWcodes") > 0) {
    auto table = ctx.conn.prepare("SELECT * FROM BTWcodes");
    writeList(ctx, table, kVatFields, "vatCodes", "vatCode");
    return;
  }
  // Without a VAT code table the codes come from the lines, one per code
  // and percentage, with the percentage as description.
  auto derived =
      ctx.conn.prepare("SELECT DISTINCT vatID, vatPerc AS vatDesc FROM Transactieregels WHERE vatID <> ''");
  writeList(ctx, derived, kDerivedVatFields, "vatCodes", "vatCode");
}

void WritePeriods(WriteContext& ctx) {
  auto periods = ctx.conn.prepare("SELECT * FROM Perioden");
  writeList(ctx, periods, kPeriodFields, "periods", "period");
}

}  // namespace sorvex::xaf4
