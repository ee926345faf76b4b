#pragma once
// The order in which several chosen input files are read: sorted by file
// name (case ignored, folder not looked at), moved one place up or down, or
// dropped. Every operation works on the list in place.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class InputFileOrder {
 public:
  explicit InputFileOrder(std::vector<std::filesystem::path>& files) : files_(files) {}

  // The names shown, one per file, in reading order.
  std::vector<std::string> Names() const;

  // Exchange sorts: files of equal names are not exchanged with each other.
  void SortAscending() { Sort(true); }
  void SortDescending() { Sort(false); }

  // Each gives the row to select afterwards (the same row when nothing moved).
  std::optional<std::size_t> Up(std::optional<std::size_t> row);
  std::optional<std::size_t> Down(std::optional<std::size_t> row);
  // Removes the row's file; nothing is selected afterwards.
  void Remove(std::optional<std::size_t> row);

 private:
  void Sort(bool ascending);
  std::vector<std::filesystem::path>& files_;
};

}  // namespace sorvex
