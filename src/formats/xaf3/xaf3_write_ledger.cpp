// The general ledger with the basics, the VAT codes and the periods.
#include "core/module_state.h"
#include "formats/xaf3/xaf3_write_context.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf3 {

namespace ADF = DeclaratiesADF;

namespace {

// Each optional element of the listed columns, for the current row.
template <std::size_t N>
class OptionalFields {
 public:
  OptionalFields(const db::Statement& st, const char* const (&names)[N]) : names_(names) {
    const Columns cols(st);
    for (std::size_t i = 0; i < N; ++i) cols_[i] = cols[names[i]];
  }
  // The first `count` fields only, when given.
  void Write(WriteContext& ctx, const db::Statement& row, std::int64_t depth, std::size_t count = N) const {
    for (std::size_t i = 0; i < count && i < N; ++i) ctx.out.Optional(depth, names_[i], Text(row, cols_[i]));
  }

 private:
  const char* const (&names_)[N];
  int cols_[N];
};

constexpr const char* kLedgerFields[] = {"accID",           "accDesc",       "accTp",       "leadCode",
                                         "leadDescription", "leadReference", "leadCrossRef"};
constexpr std::size_t kLedgerFields31 = 3;  // XAF 3.1 has no lead codes
constexpr const char* kBasicFields[] = {"basicType", "basicID", "basicDesc"};
constexpr const char* kVatFields[] = {"vatID", "vatDesc", "vatToPayAccID", "vatToClaimAccID"};
constexpr const char* kDerivedVatFields[] = {"vatID", "vatDesc"};
constexpr const char* kPeriodFields[] = {"periodNumber",  "periodDesc",    "startDatePeriod",
                                         "startTimePeriod", "endDatePeriod", "endTimePeriod"};

}  // namespace

void WriteGeneralLedger(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "generalLedger");

  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC");
  ADF::sADFstatus = std::string(jobs::kPhaseGROOT);
  ADF::iADFtotal.store(ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  ADF::iADFcurrent.store(0);
  const OptionalFields accountFields(ledger, kLedgerFields);
  while (ledger.step()) {
    out.Open(3, "ledgerAccount");
    accountFields.Write(ctx, ledger, 4, ctx.xaf31 ? kLedgerFields31 : std::size(kLedgerFields));
    out.Close(3, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }

  auto basics = ctx.conn.prepare("SELECT * FROM Basics");
  const std::int64_t basicCount = ctx.conn.queryInt("SELECT count(*) FROM Basics");
  ADF::sADFstatus = std::string(jobs::kPhaseBASIC);
  ADF::iADFtotal.store(basicCount);
  ADF::iADFcurrent.store(0);
  const OptionalFields basicFields(basics, kBasicFields);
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
  const OptionalFields tableFields(table, kVatFields);
  if (table.step()) {
    writeAll(table, tableFields);
    return;
  }
  // Without a VAT code table the codes come from the lines, one per code
  // and percentage, with the percentage as description.
  auto derived =
      ctx.conn.prepare("SELECT DISTINCT vatID, vatPerc AS vatDesc FROM Transactieregels WHERE vatID <> ''");
  const OptionalFields derivedFields(derived, kDerivedVatFields);
  if (derived.step()) writeAll(derived, derivedFields);
}

void WritePeriods(WriteContext& ctx) {
  auto& out = ctx.out;
  auto periods = ctx.conn.prepare("SELECT * FROM Perioden");
  const OptionalFields fields(periods, kPeriodFields);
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
