#pragma once
// The filter row of a list window: one "column LIKE ?" per filled cell, in
// column order, joined by AND. The typed text is bound as it is (spaces
// included), wrapped in "%", so "%" and "_" in it keep their LIKE meaning;
// the column names come from the calling code.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct LikeFilter {
  std::string where;  // "" when no cell is filled, else lead + conditions
  std::vector<std::string> values;
};

// A LIKE pattern (with ESCAPE '\') matching values that contain `typed`
// literally: "%", "_" and "\" in it stand for themselves.
std::string LikeContaining(std::string_view typed);

LikeFilter BuildLikeFilter(std::span<const std::string_view> columns, std::span<const std::string> cells,
                           std::string_view lead);

}  // namespace sorvex
