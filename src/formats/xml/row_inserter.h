#pragma once
// One row of a table as the readers fill it: column values by position, all
// as text; a column never set is stored as NULL, as if it were left out of the
// insert. Each table gets one prepared INSERT OR IGNORE, reused for every row:
// a row refused by the table's unique key is not stored; when it differs from
// the stored row it is counted in the run's notes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

// The column of the payroll, point-of-sale and trip tables that holds the
// number of the administration a row belongs to (Administraties).
inline constexpr std::string_view kAdministrationColumn = "administratie";

class Record {
 public:
  Record() = default;
  explicit Record(std::size_t columns) : values_(columns) {}

  // Starts a new, empty record (keeps the buffers for reuse).
  void clear() { setMask_ = 0; }
  void set(int column, std::string_view value) {
    values_[static_cast<std::size_t>(column)].assign(value.data(), value.size());
    setMask_ |= bit(column);
  }
  // Leaves the column out again: it is stored as NULL.
  void unset(int column) { setMask_ &= ~bit(column); }
  // Marks the column set and hands out its buffer for filling in place.
  std::string& slot(int column) {
    setMask_ |= bit(column);
    return values_[static_cast<std::size_t>(column)];
  }
  bool isSet(int column) const { return (setMask_ & bit(column)) != 0; }
  std::uint64_t setMask() const { return setMask_; }
  // The value, or the empty text when the column was never set.
  std::string_view get(int column) const {
    return isSet(column) ? std::string_view(values_[static_cast<std::size_t>(column)]) : std::string_view();
  }
  std::size_t columnCount() const { return values_.size(); }

 private:
  static std::uint64_t bit(int column) { return std::uint64_t{1} << column; }
  std::vector<std::string> values_;
  std::uint64_t setMask_ = 0;
};

class RowInserter {
 public:
  RowInserter() = default;
  // With `notes`, a refused row that differs from the stored row of its key
  // is counted there. With `administration`, a table that has the column
  // kAdministrationColumn gets that number in every row it stores, and a
  // row is compared only with the stored rows of the same administration;
  // a table marked by an index svx_once_<table> then stores a row that the
  // administration holds already, value for value, not again (the master
  // data that every part of a split set repeats).
  RowInserter(db::Connection& conn, std::string_view table, std::span<const std::string_view> columns,
              ImportNotes* notes = nullptr, std::optional<std::int64_t> administration = std::nullopt);
  // Inserts the record and returns its rowid; a row the table refuses is not
  // stored (0). Other database failures throw db::Error.
  std::int64_t insert(const Record& record);
  Record newRecord() const { return Record(columnCount_); }
  // Called with every row the table stored, on the thread that stores.
  void onStored(std::function<void(const Record&)> observer) { onStored_ = std::move(observer); }

 private:
  void refused(const Record& record);
  std::uint64_t notNull_ = 0;  // columns the table requires a value in
  bool storedAlike(const Record& record);

  db::Statement stmt_;
  std::size_t columnCount_ = 0;
  std::string table_;
  std::vector<std::string> columns_;
  ImportNotes* notes_ = nullptr;
  std::vector<int> keyColumns_;  // positions of the columns of the table's first unique key
  std::string keyNames_;
  db::Statement same_;           // is a row with the record's values stored?
  std::uint64_t boundMask_ = 0;  // parameters that hold a value from the previous row
  std::function<void(const Record&)> onStored_;
  bool alreadyStored(const Record& record);
  int administrationParam_ = 0;  // parameter of the administration number in both statements, 0: none
  db::Statement stored_;         // a row alike in every column, in the administration
  std::int64_t administration_ = 0;
};

}  // namespace sorvex::xmlimport
