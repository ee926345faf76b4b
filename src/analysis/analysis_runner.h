#pragma once
// The frame every numbered analysis shares: a statement with bound values,
// one type letter per visible column and an optional hidden row key, run on
// the working database into a new result table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dataset.h"
#include "core/db.h"
#include "database/task_control.h"

namespace sorvex::analysis {

using Param = std::variant<db::Null, std::string, std::int64_t, double>;

struct Query {
  std::string sql;
  std::vector<Param> params;  // in the order of their placeholders
  std::string letters;        // one type letter per visible column
  bool rowKey = false;        // the first column is a line's rowid, kept as the row tag
  bool attachSettings = false;
  // The rows add up the lines of every loaded administration per account
  // number; the result then tells when that merged different accounts.
  bool sumsOverAdministrations = false;
  // The code the rows are grouped by, for that check: "accID", "jrnID" or
  // "custSupID".
  std::string mergedKey = "accID";
  // The banner when codes span administrations, instead of the one that
  // goes with mergedKey.
  std::string spanNote;
  // Only the column "Saldo" adds administrations (the others are one
  // administration each): amounts of several currencies are refused there
  // alone.
  bool onlyTotalAdds = false;
  // Set by an analysis that checks its own rows (not the lines): a banner
  // for above the rows, and the codes (first column) whose amounts would
  // add two currencies, emptied with `refusedNote` said.
  std::string note;
  std::set<std::string> refusedCodes;
  std::string refusedNote;
  std::string refusedReason;  // said beside each emptied cell
  // Columns after the visible ones from which `checkRows` learns, in the
  // same pass as the rows, what the analysis must say (note, refusedCodes,
  // refusedNote); they are dropped from the result before it is shown.
  int checkColumns = 0;
  std::function<void(Query&, const Dataset&)> checkRows;
  // Heads set here instead of the names the database reports; used for the
  // columns named after data (journals, periods, years, entities), which the
  // statement gives neutral aliases.
  std::vector<std::optional<std::string>> heads;
  // A list that can be fed as it is shown: `keysSql` gives, with the same
  // parameters and in the same order, `keysPerRow` keys per row (a row key
  // first), by which `rowSql` (?1, ?2, ...) reads the visible cells of one
  // row.
  std::string keysSql;
  std::string rowSql;
  int keysPerRow = 1;

  Query& operator<<(std::string_view text) {
    sql += text;
    return *this;
  }
  // Appends a placeholder and its value.
  Query& bind(Param value) {
    sql += '?';
    params.push_back(std::move(value));
    return *this;
  }
};

// Opens an existing working database; never creates one. Waits first for
// the analyses' indexes when their build still runs. Throws db::Error.
// One thread at a time may use the connection.
db::Connection OpenWorkingDatabase(const std::filesystem::path& file);

// Opens the working database for a change, shared by every thread (no
// creation). A build of the analyses' indexes after an import holds the
// write lock while it makes an index: the change waits for the build
// instead of failing on a locked database. Throws db::Error.
db::Connection OpenWorkingDatabaseForChange(const std::filesystem::path& file);

// Attaches the settings database under the name alg, with its key.
void AttachSettings(db::Connection& c);

// Runs the statement into a new table: heads from the statement (or the
// query's own heads), types from the letters, cells as the database's text.
// Throws db::Error when the statement fails.
Dataset RunQuery(db::Connection& c, const Query& q);
// The same table, with the rows counted first: the store is sized once, and
// with a control the count goes to iADFtotal, the rows read so far to
// iADFcurrent, and a cancel throws TaskCancelled between rows.
Dataset RunCountedQuery(db::Connection& c, const Query& q, const database::TaskControl* control);
// The list of a query that can be fed as it is shown (keysSql set): when
// the key statement walks the tables as the full one does and gives more
// rows than one page, only the keys are read now (counted first for the
// progress as RunCountedQuery does) and the cells of a page of rows are
// read from `file` when first asked for; otherwise the table is filled as
// RunCountedQuery fills it.
Dataset RunListQuery(db::Connection& c, const std::filesystem::path& file, const Query& q,
                     const database::TaskControl* control);

// The frame of the payroll, point-of-sale and trip analyses: opens the
// working database, lets build choose the statement on that connection and
// runs it. No database, a failing statement or no statement (a number
// without an analysis) give an empty table without heads.
// A payroll, point-of-sale or trip database of an earlier version whose
// administrations could not be told apart carries a note into the viewer
// (sExtraInfo): its figures cannot be trusted.
Dataset RunNumbered(const std::filesystem::path& file,
                    const std::function<std::optional<Query>(db::Connection&)>& build);
inline constexpr const char* kInseparableFiguresNote =
    "Let op: deze werkdatabase is gemaakt met een eerdere versie van Sorvex en de administraties erin zijn niet uit "
    "elkaar te halen. De bedragen en aantallen van dit overzicht zijn niet te vertrouwen; lees de auditfiles "
    "opnieuw in.";

// The distinct period numbers of the lines under the main filter, in the order of their numbers
// (text padded with zeros on the left), NULL as the empty text.
std::vector<std::string> PeriodList(db::Connection& c);
// Period texts in that order, padded to the given length for comparing.
std::vector<std::string> OrderPeriods(std::vector<std::string> values, std::size_t longest);

// The main entity and year filter applied to the table or alias named
// qualifier: " WHERE ..." or " AND ...", or empty when nothing is chosen.
// For "Transactieregels" these are the texts FilterUPDATE leaves.
enum class FilterForm { Where, And };
std::string MainFilter(std::string_view qualifier, FilterForm form);

// True when no ledger account of the administrations the main filter keeps
// lacks an RGS code; tells the user and answers false when the database
// cannot be read.
bool RgsCodesComplete(const std::filesystem::path& file);

// The search terms of the switched-on groups, as the search-term analyses
// read them from the settings; none when they cannot be read (`failure`
// then holds the Dutch text). Shows nothing.
std::optional<std::vector<std::string>> ReadActiveSearchTerms(std::string& failure);
// The banner of the analyses by RGS code when that check answers false.
inline constexpr const char* kMissingRgsWarning =
    "Er zijn grootboekrekeningen zonder RGS-code! De uitkomst kan dus onbetrouwbaar zijn!";

std::string RepeatText(const std::string& text, std::int64_t count);

// Whether, under the main filter, some account number has lines of more than
// one administration (company and year).
bool AccountsSpanAdministrations(db::Connection& c);
// The same for another grouping code of the lines ("jrnID", "custSupID").
bool CodesSpanAdministrations(db::Connection& c, std::string_view key);
// The banner line that says so.
inline constexpr const char* kMergedAdministrationsNote =
    "Let op: rekeningen met hetzelfde nummer uit meer dan één administratie zijn in deze uitkomst opgeteld. "
    "Gebruik \"Multiple entiteiten balans\" of kies met het filter één entiteit en boekjaar om ze apart te zien.";
inline constexpr const char* kMergedJournalsNote =
    "Let op: dagboeken met dezelfde code uit meer dan één administratie zijn in deze uitkomst opgeteld. "
    "Kies met het filter één entiteit en boekjaar om ze apart te zien.";
inline constexpr const char* kMergedRelationsNote =
    "Let op: relaties met dezelfde code uit meer dan één administratie zijn in deze uitkomst opgeteld. "
    "Kies met het filter één entiteit en boekjaar om ze apart te zien.";
inline constexpr const char* kTotalOverAdministrationsNote =
    "Let op: elke kolom is één administratie (entiteit en boekjaar); \"Saldo\" telt de kolommen van meer dan één "
    "administratie op en is geen vergelijking.";
// Whether the working database holds lines of more than one administration
// (company and year), whatever the filter keeps.
bool SeveralAdministrationsLoaded(db::Connection& c);
inline constexpr const char* kRgsOverAdministrationsNote =
    "Let op: de saldi per RGS-code tellen de rekeningen van meer dan één administratie (entiteit en boekjaar) op. "
    "Kies met het filter één entiteit en boekjaar om ze apart te zien.";
inline constexpr const char* kMappingOverAdministrationsNote =
    "Let op: de saldi per mappingcode tellen de rekeningen van meer dan één administratie (entiteit en boekjaar) op. "
    "Kies met het filter één entiteit en boekjaar om ze apart te zien.";
inline constexpr const char* kRatiosOverCompaniesNote =
    "Let op: een kolom telt de rekeningen van meer dan één entiteit in dat boekjaar op. Kies met het filter één "
    "entiteit om ze apart te zien.";
inline constexpr const char* kEveryAdministrationNote =
    "Let op: deze uitkomst toont alle geladen administraties, ook die het filter weglaat.";
inline constexpr const char* kSearchTermsScopeNote =
    "Let op: deze uitkomst doorzoekt de boekingen van alle geladen administraties, ook die het filter weglaat.";

// The risk summaries count the classification of every loaded
// administration, whatever the filter keeps.
inline constexpr const char* kRiskSummaryScopeNote =
    "Let op: deze samenvatting telt de risicoclassificatie van alle geladen administraties, ook die het filter "
    "weglaat.";
inline constexpr const char* kRiskDutchEuroNote =
    "De drempelbedragen (EUR) van de risicoclassificatie zijn toegepast als bij een administratie in euro, ook op "
    "de administraties in: ";

// Amount expressions of one line (or subledger line) under an alias.
std::string DebitExpr(std::string_view t);
std::string CreditExpr(std::string_view t);
std::string SignedExpr(std::string_view t);
// A line's period as the period columns of the overviews show it: a whole
// number as its value ("01" is 1), a period of another form ("23-01") as it
// stands.
std::string ShownPeriodExpr(std::string_view column);
// The three as the columns "Debet", "Credit" and "Saldo".
std::string AmountColumns(std::string_view t);
// Join condition on the three keys of an administration.
std::string SameAdministration(std::string_view a, std::string_view b, std::string_view codeA,
                               std::string_view codeB);

}  // namespace sorvex::analysis
