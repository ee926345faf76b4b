#pragma once
// The journal lines as the flat writers (CLAIR and FEC) lay them out: every
// line once, in stored order, with its journal's and account's data. A line
// whose journal or account is missing is still written (with those fields
// empty); with several administrations a line takes the journal and account
// of its own company and year, so no line is written twice.
#include <optional>
#include <string_view>

#include "core/db.h"

namespace sorvex::clair {

namespace col {
enum : int {
  jrnID,
  journalDesc,
  periodNumber,
  Trnr,
  nr,
  trDt,
  accID,
  accTp,
  leadCode,
  accDesc,
  effDate,
  docRef,
  costID,
  projID,
  prodID,
  lineDesc,
  amnt,
  amntTp,
  vatID,
  curCode,
  curAmnt,
  custSupID,
  companyIdent,
  fiscalYear,
  rowid,
};
}  // namespace col

// The master row of the line's code, preferring the one of the line's own
// company and year.
#define SVX_OWN_ROW(table, key)                                                                   \
  "coalesce((SELECT m.rowid FROM " table " m WHERE m." key " = t." key                            \
  " AND m.companyIdent IS t.companyIdent AND m.fiscalYear IS t.fiscalYear LIMIT 1), "               \
  "(SELECT min(m.rowid) FROM " table " m WHERE m." key " = t." key "))"

inline constexpr std::string_view kJournalLineQuery =
    "SELECT t.jrnID, d.desc, t.periodNumber, t.Trnr, t.nr, t.trDt, t.accID, g.accTp, g.leadCode, g.accDesc, "
    "t.effDate, t.docRef, t.costID, t.projID, t.prodID, t.desc, t.amnt, t.amntTp, t.vatID, t.curCode, t.curAmnt, "
    "t.custSupID, t.companyIdent, t.fiscalYear, t.rowid FROM Transactieregels t "
    "LEFT JOIN Dagboek d ON d.rowid = " SVX_OWN_ROW("Dagboek", "jrnID") " "
    "LEFT JOIN Grootboek g ON g.rowid = " SVX_OWN_ROW("Grootboek", "accID") " ORDER BY t.rowid";

#undef SVX_OWN_ROW

inline constexpr std::string_view kJournalLineCount = "SELECT count(*) FROM Transactieregels";

// A column as text, "" for NULL; valid until the statement moves.
inline std::string_view Text(const db::Statement& st, int column) {
  return st.isNull(column) ? std::string_view() : st.getTextView(column);
}

// The amount a column holds: 0 for NULL, a stored number, or a text that is a
// decimal number; nothing for any other text.
std::optional<double> Amount(const db::Statement& st, int column);

}  // namespace sorvex::clair
