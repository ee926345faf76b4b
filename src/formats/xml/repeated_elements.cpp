/*
 * Rows inside an element whose key came before are matched one for one against the rows earlier
 * copies hold, and only the surplus is stored. An element runs through open, key, takeHeld and
 * close, with admit giving the verdict on each row, or holding it while the key is unknown. The
 * entry in seen_ outlives the element: close adds the stored rows of a later copy to it, so a
 * third copy is matched against the first two together. After the read, name turns the gathered
 * counts into notes.
 */
#include "formats/xml/repeated_elements.h"

#include <algorithm>
#include <functional>

#include "formats/xml/import_notes.h"
#include "formats/xml/record_table.h"

namespace sorvex::xmlimport {

void RepeatedElements::open(std::string_view file) {
  open_ = true;
  keyed_ = false;
  current_ = nullptr;
  file_.assign(file);
  earlier_.clear();
  added_.clear();
  addedGroups_.clear();
  held_.clear();
}

bool RepeatedElements::key(std::string_view key) {
  keyed_ = true;
  // An empty key leaves this null, so decide stores every row and close records nothing.
  current_ = nullptr;
  if (key.empty()) return false;
  auto [it, added] = seen_.try_emplace(std::string(key));
  Seen& s = it->second;
  if (added) s.order = order_++;
  ++s.copies;
  // An unordered_map keeps its elements in place when it grows, so the pointer stays good while
  // the element is open.
  current_ = &s;
  if (std::find(s.files.begin(), s.files.end(), file_) == s.files.end())
    s.files.push_back(file_);
  else if (s.copies > 1)
    s.inOneFile = true;
  if (s.copies == 1) return false;
  earlier_.clear();
  // Counts matter, not mere presence: with a hash held twice, a later copy that has it three times
  // gets two rows left out and the third stored.
  for (const std::uint64_t h : s.rows) ++earlier_[h];
  added_.clear();
  addedGroups_.clear();
  return true;
}

std::uint64_t RepeatedElements::hashOf(const RecordTable& table, const Record& row) {
  // The table (one object per table of the run), then every column with
  // whether it is set, so an empty text differs from NULL.
  const RecordTable* identity = &table;
  // The address keeps equal values in two tables apart. It makes the hash meaningful only within
  // this run, and only while the tables stay where they are.
  scratch_.assign(reinterpret_cast<const char*>(&identity), sizeof identity);
  for (std::size_t c = 0; c < row.columnCount(); ++c) {
    const int col = static_cast<int>(c);
    scratch_ += row.isSet(col) ? '\x01' : '\x00';
    scratch_ += row.get(col);
    scratch_ += '\x1f';
  }
  return std::hash<std::string_view>{}(scratch_);
}

bool RepeatedElements::decide(std::uint64_t hash, std::string_view group, const RecordTable& table,
                              const Record& row) {
  if (current_ == nullptr) return true;
  if (current_->copies == 1) {
    // Equal rows within the first copy are all stored and all recorded, so a later copy can match
    // each of them.
    current_->rows.push_back(hash);
    if (!group.empty()) current_->groups.emplace(group);
    return true;
  }
  // A row of a later copy that an earlier copy holds as often is left out.
  if (const auto it = earlier_.find(hash); it != earlier_.end() && it->second > 0) {
    --it->second;
    ++current_->leftOut;
    if (!group.empty()) ++current_->repeatedInGroups;
    return false;
  }
  added_.push_back(hash);
  ++current_->storedExtra;
  if (!group.empty()) {
    if (current_->groups.count(std::string(group)) != 0) {
      ++current_->otherInGroups;
      if (label_ != nullptr)
        if (std::string label = label_(labelReader_, table, row); !label.empty())
          current_->inGroupRows.push_back(std::move(label));
    }
    // Set aside until close: a second row of a period new to this copy must not count as one in a
    // period an earlier copy held.
    addedGroups_.emplace_back(group);
  }
  return true;
}

bool RepeatedElements::admit(RecordTable& table, const Record& row, std::string_view group) {
  if (!open_) return true;
  if (!keyed_) {
    // False here means not yet: the row is copied and comes back through takeHeld.
    held_.push_back({&table, row, std::string(group)});
    return false;
  }
  return decide(hashOf(table, row), group, table, row);
}

// Belongs between key and close, since without a current key decide passes every row. Rows not
// taken are dropped by the next open.
std::vector<std::pair<RecordTable*, Record>> RepeatedElements::takeHeld() {
  std::vector<std::pair<RecordTable*, Record>> out;
  for (Held& h : held_)
    if (decide(hashOf(*h.table, h.row), h.group, *h.table, h.row)) out.emplace_back(h.table, std::move(h.row));
  held_.clear();
  return out;
}

void RepeatedElements::close(std::string_view ownValues) {
  if (current_ != nullptr) {
    if (current_->copies == 1) {
      current_->ownValues.assign(ownValues);
    } else {
      // Each later copy is compared with the first one's values, and one difference marks the key
      // for good.
      if (current_->ownValues != ownValues) current_->otherValues = true;
      current_->rows.insert(current_->rows.end(), added_.begin(), added_.end());
      current_->groups.insert(addedGroups_.begin(), addedGroups_.end());
    }
  }
  open_ = keyed_ = false;
  current_ = nullptr;
  earlier_.clear();
  added_.clear();
  addedGroups_.clear();
}

std::vector<RepeatedElements::Repeat> RepeatedElements::repeats() const {
  std::vector<std::pair<std::int64_t, Repeat>> found;
  for (const auto& [key, s] : seen_)
    if (s.copies > 1)
      found.push_back({s.order, Repeat{key, s.copies, s.leftOut, s.storedExtra, s.otherValues, s.files, s.inOneFile,
                                       s.repeatedInGroups, s.otherInGroups, s.inGroupRows}});
  // The map has no useful order; the number given at first sight is unique, so the report order is
  // fixed.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Repeat> out;
  for (auto& [order, r] : found) out.push_back(std::move(r));
  return out;
}

void RepeatedElements::name(ImportNotes& notes, const Words& w) const {
  for (const Repeat& r : repeats()) {
    const bool parts = r.files.size() > 1;
    // Rows left out without a group do not count here: two parts that repeat an employee's general
    // rows but bring different periods go unnamed.
    if (parts && !w.partsAlways && !r.inOneFile && r.repeatedInGroups == 0 && r.otherInGroups == 0 && !r.otherValues)
      continue;  // parts of a set that each hold other periods of it
    std::string files;
    for (const auto& f : r.files) files += (files.empty() ? "" : ", ") + f;
    std::string entry = std::string(parts ? "Bestanden " : "Bestand ") + files + ": " + std::string(w.element) + " " +
                        r.key + ", " + std::to_string(r.count) + " keer; " +
                        CountOf(r.leftOut, std::string(w.row), std::string(w.rows)) +
                        " gelijk aan die van een eerder exemplaar niet nog eens opgeslagen";
    if (r.storedExtra > 0) {
      entry += ", " + CountOf(r.storedExtra, std::string(w.otherRow), std::string(w.otherRows)) + " wel";
      if (parts && r.otherInGroups > 0) {
        entry += ", waarvan " + std::to_string(r.otherInGroups) + std::string(w.inGroup);
        // Which period then counts both, and in what.
        std::string which;
        // May list fewer rows than the count before it, as rows with an empty label were not kept.
        for (const auto& label : r.inGroupRows) which += (which.empty() ? "" : "; ") + label;
        if (!which.empty()) entry += " (" + which + ")";
      }
    }
    if (r.otherValues) entry += std::string(w.ownDiffers);
    // Parts win: a key twice in one file and once in another goes under the heading for parts.
    notes.named(parts ? w.inParts : w.inOneFile, std::move(entry));
  }
}

}  // namespace sorvex::xmlimport
