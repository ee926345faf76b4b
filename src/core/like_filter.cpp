/*
 * Builds LIKE patterns and conditions for bound parameters.
 */
#include "core/like_filter.h"

namespace sorvex {

std::string LikeContaining(std::string_view typed) {
  std::string out = "%";
  for (char c : typed) {
    // Typed 5%_a becomes %5\%\_a%.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

LikeFilter BuildLikeFilter(std::span<const std::string_view> columns, std::span<const std::string> cells,
                           std::string_view lead) {
  LikeFilter f;
  for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
    if (cells[i].empty()) continue;
    // No values yet means this is the first filled cell, which takes the lead; placeholders and
    // values stay in step.
    f.where += f.values.empty() ? std::string(lead) : std::string(" AND ");
    f.where += std::string(columns[i]) + " LIKE ?";
    f.values.push_back("%" + cells[i] + "%");
  }
  return f;
}

}  // namespace sorvex
