/*
 * Walks the journals of a file and words the notes about what is odd in them. ForEachJournal first
 * gives the callback each stored journal once, then the journals that exist only as an id on
 * transaction lines, so those lines are written too. The Note functions add to the fits of the
 * shared context, each under a fixed text so that cases add up, with the journal id in the key.
 * AddLineSiteRows instead writes straight to the error report.
 */
#include "formats/xaf_write/xaf_journal_walk.h"

#include <set>

#include "core/error_report.h"
#include "formats/xaf_write/line_rules.h"

namespace sorvex::xafwrite {

namespace {

// Journal ids are compared with IS, because a null id must match another null id and "=" would
// never do that. Company and year go through ifnull on both sides, so null and empty count as the
// same there.
constexpr const char* kOrphanQuery =
    "SELECT DISTINCT t.jrnID, ifnull(t.companyIdent, ''), ifnull(t.fiscalYear, '') FROM Transactieregels AS t "
    "WHERE NOT EXISTS (SELECT 1 FROM Dagboek AS d WHERE d.jrnID IS t.jrnID "
    "AND ifnull(d.companyIdent, '') = ifnull(t.companyIdent, '') "
    "AND ifnull(d.fiscalYear, '') = ifnull(t.fiscalYear, '')) ORDER BY 1, 2, 3";

// Keeps a null id apart from an empty one; as journal keys they are two different journals.
std::optional<std::string> optionalText(const db::Statement& st, int col) {
  if (st.isNull(col)) return std::nullopt;
  return std::string(st.getTextView(col));
}

}  // namespace

void ForEachJournal(WriteContext& ctx, const std::function<void(const JournalRow&, const JournalKey&)>& journal) {
  auto journals = ctx.conn.prepare("SELECT * FROM dagboek ORDER BY jrnID ASC");
  const Columns jc(journals);
  const int jrnID = jc["jrnID"], desc = jc["desc"], jrnTp = jc["jrnTp"], offsetAccID = jc["offsetAccID"],
            bankAccNr = jc["bankAccNr"], company = jc["companyIdent"], year = jc["fiscalYear"];
  // The key is id, company and year together, so the same id in two years gives two journals, and
  // only an exact repeat is skipped.
  std::set<JournalKey> written;
  while (journals.step()) {
    JournalKey key{optionalText(journals, jrnID), std::string(Text(journals, company)),
                   std::string(Text(journals, year))};
    // A second row of the same journal would write its lines twice.
    if (!written.insert(key).second) continue;
    const JournalRow row{Text(journals, jrnID), Text(journals, desc), Text(journals, jrnTp),
                         Text(journals, offsetAccID), Text(journals, bankAccNr)};
    journal(row, key);
    ctx.RowDone();
  }

  // A line belongs to one journal id, company and year: when the journals
  // gave every stored line, no line lacks its journal row, and the search
  // for such lines (a pass over all of them) is spared.
  if (ctx.linesWalked == ctx.Lines().Totals().rows) return;
  // Reached only when the counts differ, say 100 lines stored and 97 walked. The walk does not
  // raise ctx.linesWalked itself, so a count that is off decides wrongly whether this search runs.
  auto orphans = ctx.conn.prepare(kOrphanQuery);
  while (orphans.step()) {
    JournalKey key{optionalText(orphans, 0), std::string(Text(orphans, 1)), std::string(Text(orphans, 2))};
    JournalRow row;
    row.jrnID = Text(orphans, 0);
    // Only the id is known here; the flag tells the callback that no dagboek row stands behind
    // this journal.
    row.fromLines = true;
    journal(row, key);
    ctx.RowDone();
  }
}

// One call stands for one written transaction, so the first note counts transactions and the
// number of lines shows only in the key. The second note is added only when debit and credit
// differ.
void NoteLinesWithoutNumber(WriteContext& ctx, const JournalKey& journal, std::string_view part, std::int64_t lines,
                            std::int64_t cents) {
  const std::string jrnID = std::get<0>(journal).value_or("");
  ctx.fits.Note("regels zonder transactienummer: per dagboek, datum en periode de opeenvolgende regels samen als één "
                "transactie geschreven, onder een eigen nummer",
                "transacties",
                jrnID + ": " + std::to_string(lines) + (lines == 1 ? " regel" : " regels") + " (" +
                    BookingPartText(part) + ")");
  if (cents == 0) return;
  ctx.fits.Note("de transactie van de regels zonder transactienummer is niet in evenwicht", "transacties",
                jrnID + " (" + BookingPartText(part) + "): debet min credit " + CentsText(cents, '.'));
}

// Does not test for zero: each call adds a note, so the caller has to call it only for a real
// difference.
void NoteUnbalancedTransaction(WriteContext& ctx, const JournalKey& journal, std::string_view key,
                               std::int64_t cents) {
  ctx.fits.Note("transactie niet in evenwicht geschreven (zoals opgeslagen): debet min credit", "transacties",
                std::get<0>(journal).value_or("") + "/" + std::string(key) + ": " + CentsText(cents, '.'));
}

void NoteNumbersOfOtherCase(WriteContext& ctx, const JournalKey& journal, std::string_view written,
                            std::string_view joined) {
  ctx.fits.Note("transactienummers die alleen in hoofd- en kleine letters verschillen: als één transactie geschreven",
                "transacties",
                std::get<0>(journal).value_or("") + "/" + std::string(written) + " (" + std::string(joined) + ")");
}

// An empty type fits without a note. Otherwise it must be exactly one of the listed capitals; the
// length test keeps "BX" from passing on its first letter. False means the caller has to leave the
// element out, as the note says it was not written.
bool JournalTypeFits(std::string_view jrnTp, WriteContext& ctx, std::string_view jrnID) {
  if (jrnTp.empty()) return true;
  if (jrnTp.size() == 1 && std::string_view("BCGMOPSTYZ").find(jrnTp[0]) != std::string_view::npos) return true;
  ctx.fits.Note("jrnTp " + std::string(jrnTp) + " staat niet in de lijst van het schema: niet geschreven", "dagboeken",
                jrnID);
  return false;
}

// Must be called while the statement still stands on the line concerned, as number and journal are
// read from its current row. The line count comes from the global iADFcurrent, which has to be up
// to date by then. It adds rows only, without a block head.
void AddLineSiteRows(const db::Statement& row, int trnr, int jrnID, std::string_view field) {
  ErrorModule::AddERRORrow("Regel                             : " +
                           std::to_string(DeclaratiesADF::iADFcurrent.load()));
  ErrorModule::AddERRORrow("Transnr./dagboek         : " + std::string(Text(row, trnr)) + " / " +
                           std::string(Text(row, jrnID)));
  ErrorModule::AddERRORrow("Veld                          : " + std::string(field));
  ErrorModule::AddERRORrow("");
}

}  // namespace sorvex::xafwrite
