#pragma once
// An empty table under a new name with the columns of an existing one, for
// edits that rewrite a whole table: the caller fills it, drops the old table
// and gives the new one the old name. The four master tables keep their
// uniqueness rule.
#include <string>
#include <string_view>

namespace sorvex::db {
class Connection;
}

namespace sorvex::database {

// The CREATE TABLE statement for newName from the columns of source as the
// connection sees them: TEXT or REAL where the source column has that
// affinity, no type otherwise; names quoted. A missing source gives a
// statement without columns, which the database rejects.
std::string NewTableStatement(db::Connection& conn, std::string_view newName, std::string_view source);

// Drops newName when it exists and creates it from source on the connection
// (inside the caller's transaction, when it has one). Throws db::Error.
void BuildNewTable(db::Connection& conn, std::string_view newName, std::string_view source);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// The same on a connection of its own to data.sqlite in the data folder; does
// nothing when that cannot be opened. A failing DROP or CREATE throws db::Error.
void BUILDnewTABLE(const std::string& newName, const std::string& source);

}  // namespace DeclaratiesADF
