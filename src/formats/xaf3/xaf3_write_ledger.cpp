// The general ledger with the basics, the VAT codes and the periods.
#include "core/module_state.h"
#include "formats/xaf3/xaf3_write_context.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf3 {

namespace ADF = DeclaratiesADF;

namespace {

// An element from the column of the same name. An element both schemas
// require, and allow empty, is written also when its value is empty (the
// file stays valid); the others only when they have a value.
struct Field {
  const char* name;
  bool required = false;
};

// The elements of the listed columns, for the current row.
template <std::size_t N>
class Fields {
 public:
  Fields(const db::Statement& st, const Field (&fields)[N]) : fields_(fields) {
    const Columns cols(st);
    for (std::size_t i = 0; i < N; ++i) cols_[i] = cols[fields[i].name];
  }
  // The first `count` fields only, when given.
  void Write(WriteContext& ctx, const db::Statement& row, std::int64_t depth, std::size_t count = N) const {
    for (std::size_t i = 0; i < count && i < N; ++i) {
      if (fields_[i].required)
        ctx.out.Element(depth, fields_[i].name, Text(row, cols_[i]));
      else
        ctx.out.Optional(depth, fields_[i].name, Text(row, cols_[i]));
    }
  }

 private:
  const Field (&fields_)[N];
  int cols_[N];
};

// accTp and basicType are required too, but their codes leave no empty value.
constexpr Field kLedgerFields[] = {{"accID", true},     {"accDesc", true},         {"accTp"},       {"leadCode"},
                                   {"leadDescription"}, {"leadReference"}, {"leadCrossRef"}};
constexpr std::size_t kLedgerFields31 = 3;  // XAF 3.1 has no lead codes
constexpr Field kBasicFields[] = {{"basicType"}, {"basicID", true}, {"basicDesc", true}};
constexpr Field kVatFields[] = {{"vatID", true}, {"vatDesc", true}, {"vatToPayAccID"}, {"vatToClaimAccID"}};
constexpr Field kDerivedVatFields[] = {{"vatID", true}, {"vatDesc", true}};
// The period number and dates are required but cannot be empty.
constexpr Field kPeriodFields[] = {{"periodNumber"},    {"periodDesc"},    {"startDatePeriod"},
                                   {"startTimePeriod"}, {"endDatePeriod"}, {"endTimePeriod"}};

}  // namespace

void WriteGeneralLedger(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "generalLedger");

  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC");
  ctx.StartPhase(jobs::kPhaseGROOT, ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  const Fields accountFields(ledger, kLedgerFields);
  while (ledger.step()) {
    out.Open(3, "ledgerAccount");
    accountFields.Write(ctx, ledger, 4, ctx.xaf31 ? kLedgerFields31 : std::size(kLedgerFields));
    out.Close(3, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }

  auto basics = ctx.conn.prepare("SELECT * FROM Basics");
  const std::int64_t basicCount = ctx.conn.queryInt("SELECT count(*) FROM Basics");
  ctx.StartPhase(jobs::kPhaseBASIC, basicCount);
  const Fields basicFields(basics, kBasicFields);
  bool open = false;
  while (basics.step()) {
    if (!open) out.Open(3, "basics");
    open = true;
    out.Open(4, "basic");
    basicFields.Write(ctx, basics, 5);
    out.Close(4, "basic");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  if (open) out.Close(3, "basics");
  out.Close(2, "generalLedger");
}

void WriteVatCodes(WriteContext& ctx) {
  auto& out = ctx.out;
  const auto writeAll = [&](db::Statement& rows, const auto& fields) {
    out.Open(2, "vatCodes");
    do {
      out.Open(3, "vatCode");
      fields.Write(ctx, rows, 4);
      out.Close(3, "vatCode");
      ctx.RowDone();
    } while (rows.step());
    out.Close(2, "vatCodes");
  };
  auto table = ctx.conn.prepare("SELECT * FROM BTWcodes");
  const Fields tableFields(table, kVatFields);
  if (table.step()) {
    writeAll(table, tableFields);
    return;
  }
  // Without a VAT code table the codes come from the lines, one per code
  // and percentage, with the percentage as description.
  auto derived =
      ctx.conn.prepare("SELECT DISTINCT vatID, vatPerc AS vatDesc FROM Transactieregels WHERE vatID <> ''");
  const Fields derivedFields(derived, kDerivedVatFields);
  if (derived.step()) writeAll(derived, derivedFields);
}

void WritePeriods(WriteContext& ctx) {
  auto& out = ctx.out;
  auto periods = ctx.conn.prepare("SELECT * FROM Perioden");
  const Fields fields(periods, kPeriodFields);
  if (!periods.step()) return;
  out.Open(2, "periods");
  do {
    out.Open(3, "period");
    fields.Write(ctx, periods, 4);
    out.Close(3, "period");
    ctx.RowDone();
  } while (periods.step());
  out.Close(2, "periods");
}

}  // namespace sorvex::xaf3
