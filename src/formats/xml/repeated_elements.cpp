#include "formats/xml/repeated_elements.h"

#include <algorithm>
#include <functional>

#include "formats/xml/record_table.h"

namespace sorvex::xmlimport {

void RepeatedElements::open() {
  open_ = true;
  keyed_ = false;
  current_ = nullptr;
  earlier_.clear();
  added_.clear();
  held_.clear();
}

bool RepeatedElements::key(std::string_view key) {
  keyed_ = true;
  current_ = nullptr;
  if (key.empty()) return false;
  auto [it, added] = seen_.try_emplace(std::string(key));
  Seen& s = it->second;
  if (added) s.order = order_++;
  ++s.copies;
  current_ = &s;
  if (s.copies == 1) return false;
  earlier_.clear();
  for (const std::uint64_t h : s.rows) ++earlier_[h];
  added_.clear();
  return true;
}

std::uint64_t RepeatedElements::hashOf(const RecordTable& table, const Record& row) {
  // The table (one object per table of the run), then every column with
  // whether it is set, so an empty text differs from NULL.
  const RecordTable* identity = &table;
  scratch_.assign(reinterpret_cast<const char*>(&identity), sizeof identity);
  for (std::size_t c = 0; c < row.columnCount(); ++c) {
    const int col = static_cast<int>(c);
    scratch_ += row.isSet(col) ? '\x01' : '\x00';
    scratch_ += row.get(col);
    scratch_ += '\x1f';
  }
  return std::hash<std::string_view>{}(scratch_);
}

bool RepeatedElements::decide(std::uint64_t hash) {
  if (current_ == nullptr) return true;
  if (current_->copies == 1) {
    current_->rows.push_back(hash);
    return true;
  }
  // A row of a later copy that an earlier copy holds as often is left out.
  if (const auto it = earlier_.find(hash); it != earlier_.end() && it->second > 0) {
    --it->second;
    ++current_->leftOut;
    return false;
  }
  added_.push_back(hash);
  ++current_->storedExtra;
  return true;
}

bool RepeatedElements::admit(RecordTable& table, const Record& row) {
  if (!open_) return true;
  if (!keyed_) {
    held_.emplace_back(&table, row);
    return false;
  }
  return decide(hashOf(table, row));
}

std::vector<std::pair<RecordTable*, Record>> RepeatedElements::takeHeld() {
  std::vector<std::pair<RecordTable*, Record>> out;
  for (auto& [table, row] : held_)
    if (decide(hashOf(*table, row))) out.emplace_back(table, std::move(row));
  held_.clear();
  return out;
}

void RepeatedElements::close(std::string_view ownValues) {
  if (current_ != nullptr) {
    if (current_->copies == 1) {
      current_->ownValues.assign(ownValues);
    } else {
      if (current_->ownValues != ownValues) current_->otherValues = true;
      current_->rows.insert(current_->rows.end(), added_.begin(), added_.end());
    }
  }
  open_ = keyed_ = false;
  current_ = nullptr;
  earlier_.clear();
  added_.clear();
}

std::vector<RepeatedElements::Repeat> RepeatedElements::repeats() const {
  std::vector<std::pair<std::int64_t, Repeat>> found;
  for (const auto& [key, s] : seen_)
    if (s.copies > 1) found.push_back({s.order, Repeat{key, s.copies, s.leftOut, s.storedExtra, s.otherValues}});
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Repeat> out;
  for (auto& [order, r] : found) out.push_back(std::move(r));
  return out;
}

}  // namespace sorvex::xmlimport
