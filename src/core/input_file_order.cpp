/*
 * Reorders the caller's own vector of paths, so a change here is at once the new reading order.
 * Rows are optional indexes: an absent or out-of-range one leaves the list alone.
 */
#include "core/input_file_order.h"

#include <utility>

#include "core/text.h"

namespace sorvex {

namespace {

std::string Key(const std::filesystem::path& p) { return ToLowerUtf8(p.filename().string()); }

}  // namespace

std::vector<std::string> InputFileOrder::Names() const {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& f : files_) out.push_back(f.filename().string());
  return out;
}

void InputFileOrder::Sort(bool ascending) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    for (std::size_t j = i + 1; j < files_.size(); ++j) {
      // Both keys are made anew for each pair, because a swap may just have put another file at i.
      // Ascending, c a b becomes a c b, then a b c.
      const std::string a = Key(files_[i]);
      const std::string b = Key(files_[j]);
      if (ascending ? a > b : a < b) std::swap(files_[i], files_[j]);
    }
  }
}

std::optional<std::size_t> InputFileOrder::Up(std::optional<std::size_t> row) {
  if (!row || *row == 0 || *row >= files_.size()) return row;
  // Row 2 trades places with row 1, and 1 is returned so the selection follows the file.
  std::swap(files_[*row], files_[*row - 1]);
  return *row - 1;
}

std::optional<std::size_t> InputFileOrder::Down(std::optional<std::size_t> row) {
  if (!row || *row + 1 >= files_.size()) return row;
  std::swap(files_[*row], files_[*row + 1]);
  return *row + 1;
}

void InputFileOrder::Remove(std::optional<std::size_t> row) {
  if (!row || *row >= files_.size()) return;
  files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(*row));
}

}  // namespace sorvex
