#pragma once
// The four table sets of the working database (financial, payroll, point of
// sale, trips) and their creation. Creation only completes a database: it
// creates the tables of the set that are missing and never alters one that
// exists, whatever its layout.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvex::database {

enum class TableSetKind { Financial, Payroll, PointOfSale, Trips };

struct TableDef {
  std::string_view name;
  std::string_view ddl;
};

// The tables of a set in the order they are created.
std::span<const TableDef> TableSet(TableSetKind kind);

// "FIN", "SAL", "POS", "RIT" (any case) to their set.
std::optional<TableSetKind> TableSetForMainType(std::string_view mainType);
// The set's main kind as the database and the identities write it.
std::string_view MainTypeCode(TableSetKind kind);

enum class CreateOutcome {
  Complete,       // every table of the set exists now
  Incomplete,     // the database was opened but some table could not be created
  NotCreated,     // the file could not be created (the user was told)
  NotOpened,      // the file exists but could not be opened
};

// Creates the folder and the file when missing, then, in one transaction,
// every table of the set the database lacks (names compared ignoring case).
// dropRisk first drops the risk table (financial set only); a failing drop
// throws db::Error, as does a failure while listing the tables.
CreateOutcome CreateTableSet(const std::filesystem::path& file, TableSetKind kind, bool dropRisk = false);

}  // namespace sorvex::database
