#pragma once
// The companies and fiscal years an editor offers: the distinct values of
// one table of the working database, each in ascending text order.
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::editors {

// `opened` is false when the database could not be opened; a missing table
// gives empty lists.
struct CompanyYearChoices {
  bool opened = false;
  std::vector<std::string> companies, years;
  // The company and year to open on: the first administration loaded (its
  // header read) whose company and year the table holds; empty when the
  // database names none, and the menus then open on their first entries.
  std::optional<std::pair<std::string, std::string>> opening;
};

// `table` is one of the program's own table names, never outside text.
CompanyYearChoices LoadCompanyYearChoices(const std::filesystem::path& data, std::string_view table);

}  // namespace sorvex::editors
