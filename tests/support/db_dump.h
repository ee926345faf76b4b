#pragma once
// A text image of a database for comparing before and after: every schema
// entry with its statement, then every row of every table with its rowid and
// typed values (like the sqlite3 shell's .dump, without needing the shell).
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::db {
class Connection;
}

namespace sorvex::test {

std::string Dump(const std::filesystem::path& file);
std::string Dump(db::Connection& conn);
// The rows of one table, ordered by rowid, one line per row.
std::string DumpTable(db::Connection& conn, std::string_view table);

}  // namespace sorvex::test
