#pragma once
// Every row of a query on a database file, read-only, as one text each:
// columns joined by "|", NULL shown as "~".
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex::test {

std::vector<std::string> JoinedRows(const std::filesystem::path& database, const std::string& sql);

}  // namespace sorvex::test
