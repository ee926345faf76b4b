/*
 * Keeps the keys of a list in memory and fetches the cells of its rows by binding those keys to a
 * one-row statement. The constructor fixes the column names and records which file and which
 * content generation the keys belong to. Each later read opens its own connection, first compares
 * the file, then notes whether the content has moved on. Reordering only rearranges keys, and
 * FedTable hands the feed to a Dataset that knows its row count from the start. SamePlan stands
 * apart and compares two query plans.
 */
#include "database/rowid_feed.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "core/background_writes.h"

namespace sorvex::database {

// The stamp is taken from `file_`, not from the moved parameter, so `file_` must stay declared
// before `stamp_`. At least one key per row is assumed, because Rows() divides by that number.
RowidFeed::RowidFeed(db::Connection& c, std::filesystem::path file, std::string rowSql, int keysPerRow,
                     std::vector<std::int64_t> keys)
    : file_(std::move(file)),
      stamp_(StampOf(file_)),
      rowSql_(std::move(rowSql)),
      keysPerRow_(std::max(1, keysPerRow)),
      keys_(std::move(keys)) {
  db::Statement shape = c.prepare(rowSql_);
  for (int col = 0; col < shape.columnCount(); ++col) heads_.push_back(shape.columnName(col));
  // The content the keys were read from: a later change of the data moves it.
  try {
    generation_ = db::ContentGeneration(c);
  } catch (const db::Error&) {
    // Without a generation there is nothing to compare, and CheckGeneration then never marks the
    // feed changed.
    generation_.reset();
  }
}

// Written out because an atomic cannot be copied; the flag's current value goes along.
RowidFeed::RowidFeed(const RowidFeed& other)
    : RowFeed(other),
      file_(other.file_),
      stamp_(other.stamp_),
      generation_(other.generation_),
      changed_(other.changed_.load()),
      rowSql_(other.rowSql_),
      keysPerRow_(other.keysPerRow_),
      keys_(other.keys_),
      heads_(other.heads_) {}

void RowidFeed::CheckGeneration(db::Connection& c) const {
  // The flag is only ever set here, so it stays set once a change has been seen.
  if (generation_ && db::ContentGeneration(c) != *generation_) changed_ = true;
}

RowidFeed::FileStamp RowidFeed::StampOf(const std::filesystem::path& file) {
  FileStamp s;
  struct statx x {};
  // A failed call returns the all-zero stamp, which does not equal that of a file with an inode
  // number.
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_INO | STATX_BTIME, &x) != 0) return s;
  // Major 8 and minor 1 give 34359738369, so different pairs cannot collide.
  s.device = (static_cast<std::uint64_t>(x.stx_dev_major) << 32) | x.stx_dev_minor;
  s.inode = x.stx_ino;
  // Birth time tells a new file from an old one whose inode number was reused. Where it is not
  // reported, device and inode decide alone.
  if (x.stx_mask & STATX_BTIME) {
    s.born = x.stx_btime.tv_sec;
    s.bornNs = x.stx_btime.tv_nsec;
  }
  return s;
}

std::int64_t RowidFeed::Read(std::int64_t first, std::int64_t count, CellStore& cells) const {
  // The last page may be short: 250 rows, first 200 and count 100 end at 250, which reads 50 rows.
  const std::int64_t end = std::min(first + count, Rows());
  const int width = static_cast<int>(heads_.size());
  const auto empty = [&] {
    // Drops the rows a failed read had already added, so the page has exactly one blank cell per
    // row and column.
    cells.clear();
    for (std::int64_t r = first; r < end; ++r)
      for (int col = 0; col < width; ++col) cells.push_back(std::string_view());
  };
  // None of the rows of the call, when the database is gone, another one
  // now (a new import) or cannot be read.
  const auto none = [&] {
    empty();
    return end - first;
  };
  // A writer holding the database past the wait: the rows are still there.
  const auto notNow = [&] {
    empty();
    return kNotNow;
  };
  db::Connection c;
  db::Statement st;
  bool open = false;
  try {
    c = db::Connection(file_, db::OpenMode::ReadOnlyOneThread);
    st = c.prepare(rowSql_);
    open = true;
  } catch (const db::Error& e) {
    if (db::IsBusy(e) && StampOf(file_) == stamp_) return notNow();
  }
  // The stamp is compared after opening; compared before, the file could still be replaced in
  // between. A different column count would shift cells under the wrong heads.
  if (!open || st.columnCount() != width || !(StampOf(file_) == stamp_)) return none();
  std::int64_t gone = 0;
  try {
    // One read transaction for the page: its rows are of one moment.
    c.exec("BEGIN");
    CheckGeneration(c);
    for (std::int64_t r = first; r < end; ++r) {
      for (int k = 0; k < keysPerRow_; ++k) {
        // With 2 keys per row, row 3 takes keys 6 and 7 for placeholders 1 and 2.
        const std::int64_t key = keys_[static_cast<std::size_t>(r * keysPerRow_ + k)];
        if (key == kNoKey)
          st.bind(k + 1, db::null);
        else
          st.bind(k + 1, key);
      }
      if (st.step()) {
        for (int col = 0; col < width; ++col) cells.push_back(st.getTextView(col));
      } else {
        // A vanished row keeps its place as blanks, so the rows after it do not move up.
        for (int col = 0; col < width; ++col) cells.push_back(std::string_view());
        ++gone;
      }
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      st.reset();
    }
    c.exec("COMMIT");
  } catch (const db::Error& e) {
    if (db::IsBusy(e)) return notNow();
    return none();
  }
  return gone;
}

std::vector<std::string> RowidFeed::ReadColumn(int column, const std::function<void(std::int64_t)>& progress) const {
  std::vector<std::string> values;
  const std::int64_t rows = Rows();
  values.reserve(static_cast<std::size_t>(rows));
  db::Connection c(file_, db::OpenMode::ReadOnlyOneThread);
  if (!(StampOf(file_) == stamp_)) throw db::Error(SQLITE_ERROR, "de werkdatabase is vervangen sinds de lijst werd geopend");
  db::Statement st = c.prepare(rowSql_);
  if (column < 0 || column >= st.columnCount()) throw db::Error(SQLITE_ERROR, "de kolom staat niet in de lijst");
  db::Transaction read(c, false);
  CheckGeneration(c);
  for (std::int64_t r = 0; r < rows; ++r) {
    for (int k = 0; k < keysPerRow_; ++k) {
      const std::int64_t key = keys_[static_cast<std::size_t>(r * keysPerRow_ + k)];
      if (key == kNoKey)
        st.bind(k + 1, db::null);
      else
        st.bind(k + 1, key);
    }
    // The text is copied into a string before the reset, which invalidates SQLite's own buffer.
    values.emplace_back(st.step() ? st.getTextView(column) : std::string_view());
    st.reset();
    // Row index 4095 reports 4096. The call after the loop reports the total, even if that repeats
    // the last number.
    if (progress && (r & 4095) == 4095) progress(r + 1);
  }
  read.commit();
  if (progress) progress(rows);
  return values;
}

std::shared_ptr<RowidFeed> RowidFeed::InOrder(const std::vector<std::int64_t>& rows) const {
  auto copy = std::make_shared<RowidFeed>(*this);
  copy->keys_.clear();
  copy->keys_.reserve(rows.size() * static_cast<std::size_t>(keysPerRow_));
  // With 2 keys per row, keys 10, 11, 20, 21 and order 1, 0 become 20, 21, 10, 11. The indexes are
  // not checked and must lie within Rows().
  for (std::int64_t r : rows)
    for (int k = 0; k < keysPerRow_; ++k) copy->keys_.push_back(keys_[static_cast<std::size_t>(r * keysPerRow_ + k)]);
  return copy;
}

Dataset FedTable(std::shared_ptr<const RowidFeed> feed, const std::vector<std::int64_t>& types, bool tags) {
  Dataset ds;
  for (std::size_t col = 0; col < feed->Heads().size(); ++col)
    ds.AddHead(feed->Heads()[col], col < types.size() ? types[col] : kTypeText);
  // Taken before the feed is moved away below. The tags come from the keys in memory, without
  // reading the database.
  const std::int64_t rows = feed->Rows();
  if (tags) {
    ds.sRowtag.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t key = feed->FirstKey(r);
      ds.sRowtag.push_back(key == RowidFeed::kNoKey ? std::string() : std::to_string(key));
    }
    ds.bRowtag = true;
  }
  ds.SetFeed(std::move(feed), rows);
  return ds;
}

namespace {

std::vector<std::string> PlanOf(db::Statement& st) {
  std::vector<std::string> steps;
  while (st.step()) {
    // Column 3 is the detail text of EXPLAIN QUERY PLAN, so the statements must be prepared in
    // that form. "USING COVERING INDEX i" becomes "USING INDEX i".
    std::string detail = st.getText(3);
    for (std::size_t at; (at = detail.find("COVERING ")) != std::string::npos;) detail.erase(at, 9);
    steps.push_back(std::move(detail));
  }
  st.reset();
  return steps;
}

}  // namespace

bool SamePlan(db::Statement& a, db::Statement& b) { return PlanOf(a) == PlanOf(b); }

}  // namespace sorvex::database
