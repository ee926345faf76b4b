#pragma once
// Indexes of the working database that only serve later queries (writers,
// analyses). They are made after the bulk load of an import, and again after
// a table rebuild (a rebuilt table loses its indexes); making them when they
// exist costs nothing.
namespace sorvex::db {
class Connection;
}

// The booking day of a line in the writers' order: the day of trDt, else of
// effDate, x'ff' (after every day) for a line with neither. The writers'
// queries and the journal index spell it alike, so the index serves them.
#define SVX_LINE_BOOKING_DAY                                                              \
  "CASE WHEN trDt GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(trDt, 1, 10) " \
  "WHEN effDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(effDate, 1, 10) ELSE x'ff' END"

namespace sorvex::database {

// Creates the missing query indexes of the financial tables present in the
// database. Throws db::Error when the database refuses (read-only file).
void CreateQueryIndexes(db::Connection& conn);

}  // namespace sorvex::database
