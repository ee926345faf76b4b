#include "database/rowid_feed.h"

#include <algorithm>
#include <utility>

namespace sorvex::database {

RowidFeed::RowidFeed(std::filesystem::path file, std::string rowSql, int keysPerRow, std::vector<std::int64_t> keys)
    : file_(std::move(file)), rowSql_(std::move(rowSql)), keysPerRow_(std::max(1, keysPerRow)), keys_(std::move(keys)) {}

std::int64_t RowidFeed::Read(std::int64_t first, std::int64_t count, CellStore& cells) const {
  db::Connection c(file_, db::OpenMode::ReadOnlyOneThread);
  db::Statement st = c.prepare(rowSql_);
  const int width = st.columnCount();
  std::int64_t gone = 0;
  // One read transaction for the page: its rows are of one moment.
  c.exec("BEGIN");
  const std::int64_t end = std::min(first + count, Rows());
  for (std::int64_t r = first; r < end; ++r) {
    for (int k = 0; k < keysPerRow_; ++k) {
      const std::int64_t key = keys_[static_cast<std::size_t>(r * keysPerRow_ + k)];
      if (key == kNoKey)
        st.bind(k + 1, db::null);
      else
        st.bind(k + 1, key);
    }
    if (st.step()) {
      for (int col = 0; col < width; ++col) cells.push_back(st.getTextView(col));
    } else {
      for (int col = 0; col < width; ++col) cells.push_back(std::string_view());
      ++gone;
    }
    st.reset();
  }
  c.exec("COMMIT");
  return gone;
}

Dataset FedTable(db::Connection& c, std::shared_ptr<const RowidFeed> feed, const std::vector<std::int64_t>& types,
                 bool tags) {
  Dataset ds;
  db::Statement shape = c.prepare(feed->RowSql());
  for (int col = 0; col < shape.columnCount(); ++col) {
    const auto i = static_cast<std::size_t>(col);
    ds.AddHead(shape.columnName(col), i < types.size() ? types[i] : kTypeText);
  }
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
