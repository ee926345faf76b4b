// The general ledger with its RGS codes, the VAT codes and the periods.
#include "core/job_phases.h"
#include "core/module_state.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "formats/xaf_write/xaf_column_elements.h"

namespace sorvex::xaf4 {

namespace ADF = DeclaratiesADF;

namespace {

using Field = xafwrite::ColumnField;

// The RGS code is stored in a column of another name, leadReference, so this entry also gives the
// element name.
constexpr Field kLedgerFields[] = {{"accID", true}, {"accDesc", true}, {"accTp", true}, {"leadReference", false, "RGScode"}};
constexpr Field kVatFields[] = {{"vatID", true}, {"vatDesc", true}, {"vatToPayAccID"}, {"vatToClaimAccID"}};
// Without the two account fields, because the derived query returns only vatID and vatDesc.
constexpr Field kDerivedVatFields[] = {{"vatID", true}, {"vatDesc", true}};

// All rows of a query under `list`, one `item` each; nothing without rows.
template <std::size_t N>
void writeList(WriteContext& ctx, db::Statement& rows, const Field (&fields)[N], std::string_view list,
               std::string_view item) {
  const xafwrite::ColumnElements columns(rows, fields);
  // The first row is fetched before the list is opened, so a query without rows leaves no empty
  // list element. That row is then current, hence the do-while: a plain while loop would skip it.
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

// Unlike the lists made by writeList, this element is written even when there are no accounts;
// that case is noted in ctx.fits instead.
void WriteGeneralLedger(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "generalLedger");
  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC");
  ctx.StartPhase(job::kPhaseGROOT, ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  // Reads the job's total, so this test belongs after StartPhase, which is given the number of
  // ledger rows.
  if (ADF::iADFtotal.load() == 0)
    ctx.fits.Note("generalLedger zonder rekeningen: de schema's eisen er minstens een (het bestand voldoet daar niet aan "
                  "het schema)",
                  "keer", "Grootboek");
  const xafwrite::ColumnElements fields(ledger, kLedgerFields);
  while (ledger.step()) {
    out.Open(3, "ledgerAccount");
    fields.Write(ctx, ledger, 4);
    out.Close(3, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  out.Close(2, "generalLedger");
}

// It is one source or the other, without merging: a single row in BTWcodes is enough for codes
// found only on the lines to be left out of this list.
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
  // DISTINCT works on the pair, so a code used with 21 and with 9 percent gives two vatCode
  // elements with the same vatID. Lines whose vatID is NULL drop out too, as NULL <> '' is not
  // true in SQL.
  writeList(ctx, derived, kDerivedVatFields, "vatCodes", "vatCode");
}

// ctx.periods is filled before the early return, so it holds a value even when no periods element
// is written. Code that reads ctx.periods has to run after this.
void WritePeriods(WriteContext& ctx) {
  ctx.periods.emplace(ctx.conn, ctx.fits);
  const auto& periods = ctx.periods->Periods();
  if (periods.empty()) return;
  ctx.out.Open(2, "periods");
  for (const auto& p : periods) {
    ctx.out.Open(3, "period");
    ctx.out.Element(4, "periodNumber", p.number);
    ctx.out.Element(4, "startDatePeriod", p.startDate);
    ctx.out.Element(4, "endDatePeriod", p.endDate);
    ctx.out.Close(3, "period");
    ctx.RowDone();
  }
  ctx.out.Close(2, "periods");
}

}  // namespace sorvex::xaf4
