#pragma once
// Repairs references of transaction and subledger lines to relations,
// journals and accounts that the master tables lack: each missing id gets a
// placeholder row whose name says it was missing.
#include <array>
#include <cstdint>
#include <string_view>

namespace sorvex::db {
class Connection;
}

namespace sorvex::database {

// Placeholder rows inserted by each of the five checks, in their order:
// relations from lines, relations from subledger lines, journals from lines,
// journals from subledger lines, accounts from lines.
using CheckCounts = std::array<std::int64_t, 5>;

// Runs the five checks in one transaction on the connection. Throws
// db::Error (the transaction is then rolled back and nothing is inserted).
CheckCounts RunConsistencyChecks(db::Connection& conn);

// Appends the job header and one block per check that inserted rows; sets
// ErrorModule::bIsError when it writes anything.
void ReportConsistencyChecks(const CheckCounts& counts, std::string_view adfType, std::string_view software);

}  // namespace sorvex::database
