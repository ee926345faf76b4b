#pragma once
// Indexes of the working database that only serve later queries (writers,
// analyses). They are made with the analyses' indexes after an import, by a
// writer that lacks them, and again after a table rebuild (a rebuilt table
// loses its indexes); making them when they exist costs nothing.
namespace sorvex::db {
class Connection;
}

// The booking day of a line in the writers' order: the day of trDt, else of
// effDate, x'ff' (after every day) for a line with neither. The writers'
// queries and the journal index spell it alike, so the index serves them.
#define SVX_LINE_BOOKING_DAY                                                              \
  "CASE WHEN trDt GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(trDt, 1, 10) " \
  "WHEN effDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(effDate, 1, 10) ELSE x'ff' END"

// The journal index of the writers: the lines of one journal in the order
// they walk them, by number, booking day and period, then line.
#define SVX_JOURNAL_INDEX_NAME "svx_Transactieregels_journal_part"
#define SVX_JOURNAL_INDEX_COLUMNS "jrnID, Trnr, " SVX_LINE_BOOKING_DAY ", periodNumber, nr"
// The index it replaces.
#define SVX_JOURNAL_INDEX_REPLACED "svx_Transactieregels_journal"

namespace sorvex::database {

// Creates the missing query indexes of the financial tables present in the
// database. Throws db::Error when the database refuses (read-only file).
void CreateQueryIndexes(db::Connection& conn);

}  // namespace sorvex::database
