#pragma once
// The filter row of a list window: one "column LIKE ?" per filled cell, in
// column order, joined by AND. The typed text is bound as it is (spaces
// included), wrapped in "%"; the column names come from the calling code.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct LikeFilter {
  std::string where;  // "" when no cell is filled, else lead + conditions
  std::vector<std::string> values;
};

LikeFilter BuildLikeFilter(std::span<const std::string_view> columns, std::span<const std::string> cells,
                           std::string_view lead);

}  // namespace sorvex
