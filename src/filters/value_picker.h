#pragma once
// The value picker of the filter dialog: the distinct values of one column
// and the answer built from the user's choice.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::filters {

inline constexpr std::int64_t kPickerValueLimit = 30000;

// The distinct values of the column, ascending in the database's order
// (NULL and the empty text first, as one empty entry), at most `limit`. Nothing when the
// file is missing, the table or column is not there, or the read fails:
// the table must be one the kind offers and the column one of its columns.
std::vector<std::string> DistinctValues(const std::filesystem::path& dataFile, std::string_view mainType,
                                        std::string_view table, std::string_view column,
                                        std::int64_t limit = kPickerValueLimit);

// The chosen values joined by "|"; when that is empty, the first selected
// available value; else "".
std::string PickerAnswer(const std::vector<std::string>& chosen, const std::vector<std::string>& selectedAvailable);

}  // namespace sorvex::filters
