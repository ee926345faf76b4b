#pragma once
// The rows of a large list read as they are shown: the list's statement
// gives only the keys (rowids) of its rows, in order, and the cells of a
// page of rows are read by those keys when the page is first asked for.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "core/db.h"
#include "core/row_feed.h"

namespace sorvex::database {

class RowidFeed : public RowFeed {
 public:
  // A key that was NULL (a row of an outer join without a match).
  static constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();

  // `rowSql` reads one row with `keysPerRow` placeholders, bound in order
  // from `keys` (row after row); it is prepared on `c` (a connection on
  // `file`) for the names of its columns. Throws db::Error when it fails.
  RowidFeed(db::Connection& c, std::filesystem::path file, std::string rowSql, int keysPerRow,
            std::vector<std::int64_t> keys);
  RowidFeed(const RowidFeed& other);
  // Opens its own read connection for each call, so no read transaction
  // stays open between pages (a correction in between is not held up). A
  // database that cannot be opened, or another file than the list was made
  // on, gives every row of the call as gone; one that a writer holds past
  // the wait gives them as not read now (kNotNow).
  std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const override;
  // A page read after any change of the database's data since the keys
  // were read (its content generation moved) marks the feed changed.
  bool Changed() const override { return changed_.load(); }
  std::int64_t Rows() const { return static_cast<std::int64_t>(keys_.size()) / keysPerRow_; }
  // One column's stored text of every row, in the feed's order, read in
  // one read transaction (a row gone gives ""). `progress` is called every
  // 4096 rows with the rows so far and may throw to stop. Throws db::Error
  // when the database cannot be read, or is another file now.
  std::vector<std::string> ReadColumn(int column, const std::function<void(std::int64_t)>& progress) const;
  // The same feed with its rows in another order: row i of the new one is
  // row `rows[i]` of this one.
  std::shared_ptr<RowidFeed> InOrder(const std::vector<std::int64_t>& rows) const;
  std::int64_t FirstKey(std::int64_t row) const { return keys_[static_cast<std::size_t>(row * keysPerRow_)]; }
  const std::string& RowSql() const { return rowSql_; }
  const std::vector<std::string>& Heads() const { return heads_; }

 private:
  // Which file this is: device, inode and birth time (0 where the file
  // system keeps none). A working database replaced after the list opened
  // (a new import) is another file, whose rows are not this list's.
  struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t born = 0, bornNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const std::filesystem::path& file);

  // Notes a read of the file at its content generation now.
  void CheckGeneration(db::Connection& c) const;

  std::filesystem::path file_;
  FileStamp stamp_;
  std::optional<std::int64_t> generation_;  // the content generation when the keys were read
  mutable std::atomic<bool> changed_{false};
  std::string rowSql_;
  int keysPerRow_;
  std::vector<std::int64_t> keys_;
  std::vector<std::string> heads_;
};

// Reads the keys a statement gives in its first `keysPerRow` columns.
// `progress` is called every 1024 rows with the rows so far (it may throw
// to stop).
template <class Progress>
std::vector<std::int64_t> ReadKeys(db::Statement& st, int keysPerRow, std::int64_t expected, Progress&& progress) {
  std::vector<std::int64_t> keys;
  if (expected > 0) keys.reserve(static_cast<std::size_t>(expected * keysPerRow));
  std::int64_t rows = 0;
  while (st.step()) {
    for (int k = 0; k < keysPerRow; ++k) keys.push_back(st.isNull(k) ? RowidFeed::kNoKey : st.getInt(k));
    if ((++rows & 1023) == 0) progress(rows);
  }
  progress(rows);
  return keys;
}

// A table fed by `feed`: heads as the database names the columns of its row
// statement, one type per column, and the first keys as row tags when
// `tags` is set.
Dataset FedTable(std::shared_ptr<const RowidFeed> feed, const std::vector<std::int64_t>& types, bool tags);

// Whether two statements on the same tables walk them alike (so give their
// rows in the same order): their query plans are the same, a covering index
// counting as the index itself.
bool SamePlan(db::Statement& a, db::Statement& b);

}  // namespace sorvex::database
