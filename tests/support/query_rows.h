#pragma once
// Every row of a query as texts (NULL as "<null>"), for comparing tables in tests.
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::test {

using Rows = std::vector<std::vector<std::string>>;

Rows QueryRows(db::Connection& connection, const std::string& sql);
// The same on a fresh connection to the settings database main.sqlite.
Rows SettingsRows(const std::string& sql);

}  // namespace sorvex::test
