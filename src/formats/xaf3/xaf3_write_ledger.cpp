// The general ledger with the basics, the VAT codes and the periods.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/job_phases.h"
#include "core/module_state.h"
#include "formats/xaf3/xaf3_write_sections.h"
#include "formats/xaf_write/xaf_column_elements.h"

namespace sorvex::xaf3 {

namespace {
// Holds copies of the column texts, because the merge returns to earlier rows after the statement
// has stepped past them.
struct VatCodeRow {
  std::string vatID, vatDesc, payAccID, claimAccID;
};
}  // namespace

namespace ADF = DeclaratiesADF;

namespace {

using Field = ColumnField;

// basicType is required too; a row without a type of the version is left out.
constexpr Field kLedgerFields[] = {{"accID", true},     {"accDesc", true},         {"accTp", true},       {"leadCode"},
                                   {"leadDescription"}, {"leadReference"}, {"leadCrossRef"}};
// Counts from the front of kLedgerFields, so accID, accDesc and accTp must stay its first three
// entries. A field that 3.1 lacks belongs after them.
constexpr std::size_t kLedgerFields31 = 3;  // XAF 3.1 has no lead codes
constexpr Field kBasicFields[] = {{"basicType"}, {"basicID", true}, {"basicDesc", true}};
// These names are looked up in the result of the query over Transactieregels in WriteVatCodes.
// That query gives the percentage the alias vatDesc, and the alias has to stay equal to the name
// here.
constexpr Field kDerivedVatFields[] = {{"vatID", true}, {"vatDesc", true}};

// Compares the text exactly: "2" or an empty type fails where "02" passes. Type "30" passes for
// 3.2 and fails for 3.1.
bool BasicTypeFits(std::string_view tp, bool xaf31) {
  for (std::string_view allowed : {"02", "03", "04", "05", "12", "14", "23", "29", "30"}) {
    if (xaf31 && allowed == "30") continue;
    if (tp == allowed) return true;
  }
  return false;
}

constexpr const char* kDerivedVatCode =
    "btw-code van de regels ontbrak in de btw-codelijst: toegevoegd met het percentage als omschrijving";

}  // namespace

// The account ids pass through ctx.keys.accounts here, and WriteVatCodes and the transaction lines
// look their accounts up in that set. This section therefore has to run before both.
void WriteGeneralLedger(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "generalLedger");

  // With rowid as second sort key, rows that share an accID arrive in table order, so the earliest
  // of them is the one offered to keys.Take first.
  auto ledger = ctx.conn.prepare("SELECT * FROM Grootboek ORDER BY accID ASC, rowid ASC");
  ctx.StartPhase(job::kPhaseGROOT, ctx.conn.queryInt("SELECT count(*) FROM Grootboek"));
  if (ADF::iADFtotal.load() == 0)
    ctx.fits.Note("generalLedger zonder rekeningen: de schema's eisen er minstens een (het bestand voldoet daar niet aan "
                  "het schema)",
                  "keer", "Grootboek");
  const ColumnElements accountFields(ledger, kLedgerFields);
  const int accID = Columns(ledger)["accID"];
  while (ledger.step()) {
    if (!ctx.keys.Take(ctx.fits, ctx.keys.accounts, "accID", Text(ledger, accID), "in het grootboek", "rekeningen")) {
      // A skipped account still counts as handled. Without this step the progress would stay below
      // the row count given to StartPhase.
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    out.Open(3, "ledgerAccount");
    accountFields.Write(ctx.out, ledger, 4, ctx.xaf31 ? kLedgerFields31 : std::size(kLedgerFields));
    out.Close(3, "ledgerAccount");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }

  auto basics = ctx.conn.prepare("SELECT * FROM Basics ORDER BY rowid");
  const std::int64_t basicCount = ctx.conn.queryInt("SELECT count(*) FROM Basics");
  ctx.StartPhase(job::kPhaseBASIC, basicCount);
  const ColumnElements basicFields(basics, kBasicFields);
  const int basicType = Columns(basics)["basicType"], basicID = Columns(basics)["basicID"];
  // The basics element is opened by the first row that is really written. When the table is empty
  // or each row is left out, neither the start tag nor the end tag appears.
  bool open = false;
  while (basics.step()) {
    // A type of a later version has no counterpart in 3.1: the row is left out.
    if (const auto tp = Text(basics, basicType); !BasicTypeFits(tp, ctx.xaf31)) {
      // Leaving before keys.Take keeps the id free. In 3.1, basicID "A" of type 30 is left out
      // here, and a later "A" of type 02 can still be written.
      ctx.fits.Note("basicType " + std::string(tp.empty() ? "leeg" : tp) + " bestaat niet in XAF " +
                        (ctx.xaf31 ? "3.1" : "3.2") + ": basic niet geschreven",
                    "basics", Text(basics, basicID));
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    // The same id under two types: the schema keys basicID alone.
    if (!ctx.keys.Take(ctx.fits, ctx.keys.basics, "basicID", Text(basics, basicID), "in de basics", "basics")) {
      ADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    if (!open) out.Open(3, "basics");
    open = true;
    out.Open(4, "basic");
    basicFields.Write(ctx.out, basics, 5);
    out.Close(4, "basic");
    ADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  if (open) out.Close(3, "basics");
  out.Close(2, "generalLedger");
}

// Returns the rows of BTWcodes in table order. When the keys are enforced (keys.keyed), rows with
// the same vatID are folded into the first one; otherwise each row stays an entry of its own. The
// map holds positions in the vector and not pointers, since push_back can move the elements.
static std::vector<VatCodeRow> MergedVatCodes(WriteContext& ctx) {
  std::vector<VatCodeRow> merged;
  std::unordered_map<std::string, std::size_t> at;
  auto table = ctx.conn.prepare(
      "SELECT vatID, vatDesc, vatToPayAccID, vatToClaimAccID FROM BTWcodes ORDER BY rowid");
  while (table.step()) {
    VatCodeRow row{std::string(Text(table, 0)), std::string(Text(table, 1)), std::string(Text(table, 2)),
                   std::string(Text(table, 3))};
    // merged.size() is the position the row gets if it is pushed next. For the codes A, B, A the
    // map holds A at 0 and B at 1, and the third row finds position 0. The key is copied into the
    // map before the row is moved away below.
    const auto [it, fresh] = at.emplace(row.vatID, merged.size());
    if (fresh || !ctx.keys.keyed) {
      merged.push_back(std::move(row));
      continue;
    }
    // One code with two rates over time (or two descriptions): one vatCode
    // whose description holds each, the lines keep their own rates.
    VatCodeRow& first = merged[it->second];
    ctx.fits.Note("vatID komt meer dan eens voor in de btw-codelijst: samengevoegd tot een btw-code met de "
                  "omschrijvingen achter elkaar",
                  "btw-codes", row.vatID);
    // Both sides are wrapped in the separator so that only a whole description counts as present.
    // With "21% / 9%" stored, "9%" is found and skipped, while "1%" is not mistaken for the end of
    // "21%" and is appended, giving "21% / 9% / 1%".
    if (!row.vatDesc.empty() && (" / " + first.vatDesc + " / ").find(" / " + row.vatDesc + " / ") == std::string::npos)
      first.vatDesc += first.vatDesc.empty() ? row.vatDesc : " / " + row.vatDesc;
    // The pairs hold pointers so that an assignment lands in the merged row. An empty account is
    // filled from a later row: "" followed by "1500" becomes "1500". A following "1600" changes
    // nothing and is only noted.
    for (auto [mine, theirs] : {std::pair{&first.payAccID, &row.payAccID}, std::pair{&first.claimAccID, &row.claimAccID}}) {
      if (mine->empty())
        *mine = *theirs;
      else if (!theirs->empty() && *theirs != *mine)
        ctx.fits.Note("vatID met een andere btw-rekening in een volgende rij: de rekening van de eerste rij geschreven",
                      "btw-codes", row.vatID + " " + *theirs);
    }
  }
  return merged;
}

// Writes the codes of the table first and then the codes that only occur in the lines, all inside
// one vatCodes element. The flag `open` is shared by both steps, and without a code from either
// source no element is written.
void WriteVatCodes(WriteContext& ctx) {
  auto& out = ctx.out;
  bool open = false;
  // An empty account is passed over silently. An account outside the ledger is noted and its
  // element dropped, while the vatCode around it is still written.
  const auto account = [&](std::string_view tag, const std::string& id, const std::string& vatID) {
    if (id.empty()) return;
    if (ctx.keys.Holds(ctx.keys.accounts, id)) {
      out.Element(4, tag, id);
      return;
    }
    ctx.fits.Note(std::string(tag) + " staat niet in het grootboek: niet geschreven", "btw-codes", vatID + " " + id);
  };
  for (const auto& row : MergedVatCodes(ctx)) {
    if (!open) out.Open(2, "vatCodes");
    open = true;
    ctx.keys.vatCodes.insert(row.vatID);
    out.Open(3, "vatCode");
    out.Element(4, "vatID", row.vatID);
    out.Element(4, "vatDesc", row.vatDesc);
    account("vatToPayAccID", row.payAccID, row.vatID);
    account("vatToClaimAccID", row.claimAccID, row.vatID);
    out.Close(3, "vatCode");
    ctx.RowDone();
  }
  // Captures `open` by reference, so it continues the element that the loop above may have opened.
  // Column 0 of the rows must be the vatID, because the note takes it from there.
  const auto writeAll = [&](db::Statement& rows, const auto& fields, bool derived) {
    while (rows.step()) {
      if (!open) out.Open(2, "vatCodes");
      open = true;
      out.Open(3, "vatCode");
      fields.Write(ctx.out, rows, 4);
      out.Close(3, "vatCode");
      if (derived) ctx.fits.Note(kDerivedVatCode, "btw-codes", Text(rows, 0));
      ctx.RowDone();
    }
  };
  // A code the lines use that the table lacks (or all of them, without a
  // table) comes from the lines, once per code, with its percentage as
  // description: the schema keys the lines' codes to the list.
  auto derived = ctx.conn.prepare(
      "SELECT vatID, min(vatPerc) AS vatDesc FROM Transactieregels WHERE vatID <> '' "
      "AND vatID NOT IN (SELECT vatID FROM BTWcodes WHERE vatID IS NOT NULL) GROUP BY vatID ORDER BY vatID");
  // The NOT IN list of the query has to be free of NULL: a single NULL in it would make the test
  // true for no row at all. A code used with several percentages gets the one that min selects.
  const ColumnElements derivedFields(derived, kDerivedVatFields);
  // Must be read before writeAll, which can set `open` itself. It is true when the table gave at
  // least one code, and only then is a code from the lines noted as an addition.
  const bool anyTable = open;
  writeAll(derived, derivedFields, anyTable);
  if (open) out.Close(2, "vatCodes");
}

// ctx.periods is constructed before the early return, so it exists for the sections that follow
// even when there is no period to write. `periods` refers to data reached through that object,
// which therefore has to stay in place during the loop.
void WritePeriods(WriteContext& ctx) {
  auto& out = ctx.out;
  ctx.periods.emplace(ctx.conn, ctx.fits);
  const auto& periods = ctx.periods->Periods();
  if (periods.empty()) return;
  out.Open(2, "periods");
  for (const auto& p : periods) {
    out.Open(3, "period");
    out.Element(4, "periodNumber", p.number);
    out.Optional(4, "periodDesc", p.desc);
    out.Element(4, "startDatePeriod", p.startDate);
    out.Optional(4, "startTimePeriod", p.startTime);
    out.Element(4, "endDatePeriod", p.endDate);
    out.Optional(4, "endTimePeriod", p.endTime);
    out.Close(3, "period");
    ctx.RowDone();
  }
  out.Close(2, "periods");
}

}  // namespace sorvex::xaf3
