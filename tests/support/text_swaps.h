#pragma once
// How a test makes a file of its own from a shared one: every occurrence
// of a text replaced by another.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sorvex::test {

// Every `from` in the text replaced by `to`, left to right.
inline void Swap(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The text with each pair swapped in turn.
inline std::string Swapped(std::string text, const std::vector<std::pair<std::string, std::string>>& swaps) {
  for (const auto& [from, to] : swaps) Swap(text, from, to);
  return text;
}

// The same, where every `from` must be there: a fixture that no longer
// holds it fails the test instead of passing unchanged.
inline std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& swaps) {
  for (const auto& [from, to] : swaps) {
    EXPECT_NE(text.find(from), std::string::npos) << from;
    Swap(text, from, to);
  }
  return text;
}

}  // namespace sorvex::test
