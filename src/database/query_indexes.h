#pragma once
// Indexes of the working database that only serve later queries (writers,
// analyses). They are made after the bulk load of an import, and again after
// a table rebuild (a rebuilt table loses its indexes); making them when they
// exist costs nothing.
namespace sorvex::db {
class Connection;
}

namespace sorvex::database {

// Creates the missing query indexes of the financial tables present in the
// database. Throws db::Error when the database refuses (read-only file).
void CreateQueryIndexes(db::Connection& conn);

}  // namespace sorvex::database
