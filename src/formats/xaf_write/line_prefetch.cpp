#include "formats/xaf_write/line_prefetch.h"

#include <sqlite3.h>

#include <utility>

namespace sorvex::xafwrite {

namespace {

// Enough to keep the writing fed, small enough not to matter for memory.
constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr std::size_t kBatchesAhead = 4;

constexpr std::string_view kCreateView = "CREATE VIEW ";

}  // namespace

LinePrefetch::LinePrefetch(db::Connection& conn) : writer_(conn) {
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  if (!file || !*file) return;
  file_ = file;
  try {
    // Used by one thread at a time: first this one, then the reader.
    own_.emplace(file_, db::OpenMode::ReadOnlyOneThread);
    own_->exec("PRAGMA cache_size = -32768");
    // Through a map of the file: the lines come from all over the table
    // (measured: reading them into the page cache costs a third more).
    own_->exec("PRAGMA mmap_size = 268435456");
    // A file this connection cannot read (a key only the writer's has) is
    // stepped by the writer.
    own_->queryInt("SELECT count(*) FROM sqlite_master");
    // A query the writer stopped reading (a cancel, a failure) ends at once,
    // also in the middle of a sort.
    sqlite3_progress_handler(
        own_->handle(), 10000, [](void* self) { return static_cast<LinePrefetch*>(self)->abandon_.load() ? 1 : 0; },
        this);
    usable_ = true;
  } catch (const db::Error&) {
    own_.reset();
  }
}

LinePrefetch::~LinePrefetch() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      abandon_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
}

std::optional<std::vector<std::string>> LinePrefetch::sameView() {
  if (!usable_) return std::nullopt;
  // Changes of the writer's own not yet committed are not visible elsewhere.
  if (sqlite3_txn_state(writer_.handle(), "main") == SQLITE_TXN_WRITE ||
      sqlite3_txn_state(writer_.handle(), "temp") == SQLITE_TXN_WRITE)
    return std::nullopt;
  std::vector<std::string> views;
  auto st = writer_.prepare("SELECT type, sql FROM temp.sqlite_master ORDER BY name");
  while (st.step()) {
    const std::string_view sql = st.getTextView(1);
    // A temporary table, index or trigger cannot be seen from another
    // connection.
    if (st.getTextView(0) != "view" || sql.substr(0, kCreateView.size()) != kCreateView) return std::nullopt;
    views.emplace_back(sql);
  }
  return views;
}

void LinePrefetch::waitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !reading_ && !request_; });
}

bool LinePrefetch::RunAside(std::function<void(db::Connection&)> work) {
  Finish();
  // One at a time: its result waits for WaitAside.
  if (aside_) return false;
  auto views = sameView();
  if (!views) return false;
  {
    std::lock_guard lock(mutex_);
    request_ = Request{{}, std::nullopt, {}, {}, std::move(*views), std::move(work)};
    abandon_ = false;
    asideFailure_ = nullptr;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  changed_.notify_all();
  aside_ = true;
  return true;
}

void LinePrefetch::WaitAside() {
  if (!aside_) return;
  aside_ = false;
  waitIdle();
  if (asideFailure_) std::rethrow_exception(std::exchange(asideFailure_, nullptr));
}

bool LinePrefetch::Start(db::Statement& lines, const std::optional<std::string>& journal, const std::string& company,
                         const std::string& year) {
  Finish();
  // The thread takes one request at a time; what was run aside keeps its
  // result for WaitAside.
  if (aside_) waitIdle();
  auto views = sameView();
  if (!views) return false;
  const char* sql = sqlite3_sql(lines.handle());
  if (!sql) return false;
  {
    std::lock_guard lock(mutex_);
    request_ = Request{sql, journal, company, year, std::move(*views), {}};
    abandon_ = false;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  changed_.notify_all();
  started_ = true;
  ended_ = false;
  served_ = false;
  direct_ = false;
  current_.reset();
  next_ = 0;
  return true;
}

bool LinePrefetch::Next(db::Statement& lines) {
  if (direct_) return lines.step();
  for (;;) {
    if (current_ && next_ < current_->rows.rows()) {
      lines.Serve(&current_->rows, next_++);
      served_ = true;
      return true;
    }
    if (current_ && current_->last) {
      lines.Serve(nullptr);
      ended_ = true;
      if (current_->failure) {
        // Before any line was handed on, the writer's own connection reads
        // them instead: whatever failed here, stepping there decides.
        if (!served_) {
          direct_ = true;
          return lines.step();
        }
        std::rethrow_exception(current_->failure);
      }
      return false;
    }
    lines.Serve(nullptr);
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !ready_.empty(); });
      if (current_ && spare_.size() < kBatchesAhead) spare_.push_back(std::move(*current_));
      current_ = std::move(ready_.front());
      ready_.pop_front();
    }
    changed_.notify_all();
    next_ = 0;
  }
}

void LinePrefetch::Finish() {
  if (!started_) return;
  started_ = false;
  current_.reset();
  if (ended_) return;
  // Read no further: the thread drops the rest and says when it is idle.
  {
    std::lock_guard lock(mutex_);
    abandon_ = true;
  }
  changed_.notify_all();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !reading_ && !request_; });
  ready_.clear();
  abandon_ = false;
}

void LinePrefetch::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || request_.has_value(); });
    if (stop_) return;
    const Request request = std::move(*request_);
    request_.reset();
    reading_ = true;
    lock.unlock();
    read(request);
    lock.lock();
    reading_ = false;
    changed_.notify_all();
  }
}

bool LinePrefetch::push(Batch batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ready_.size() < kBatchesAhead || abandon_ || stop_; });
  if (abandon_ || stop_) return false;
  ready_.push_back(std::move(batch));
  lock.unlock();
  changed_.notify_all();
  return true;
}

void LinePrefetch::applyViews(const std::vector<std::string>& views) {
  if (views == appliedViews_) return;
  appliedViews_.clear();
  std::vector<std::string> old;
  auto names = own_->prepare("SELECT name FROM temp.sqlite_master WHERE type = 'view'");
  while (names.step()) old.emplace_back(names.getTextView(0));
  names = db::Statement();
  for (const auto& name : old) own_->exec("DROP VIEW temp." + db::quoteIdent(name));
  for (const auto& sql : views) own_->exec("CREATE TEMP " + sql.substr(std::string_view("CREATE ").size()));
  appliedViews_ = views;
}

void LinePrefetch::runAside(const Request& request) {
  try {
    applyViews(request.views);
    request.work(*own_);
  } catch (...) {
    appliedViews_.clear();
    asideFailure_ = std::current_exception();
  }
}

void LinePrefetch::read(const Request& request) {
  if (request.work) return runAside(request);
  db::Statement* st = nullptr;
  try {
    applyViews(request.views);
    auto it = statements_.find(request.sql);
    if (it == statements_.end()) it = statements_.emplace(request.sql, own_->prepare(request.sql)).first;
    st = &it->second;
    st->reset();
    st->bind(1, request.journal);
    st->bind(2, request.company);
    st->bind(3, request.year);
    const int columns = st->columnCount();
    const auto fresh = [this, columns] {
      Batch b;
      {
        // Batches the writer is done with keep their memory.
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
          b = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      b.rows.clear();
      b.last = false;
      b.failure = nullptr;
      b.rows.columns = columns;
      b.rows.values.reserve(kBatchRows * static_cast<std::size_t>(columns));
      b.rows.bytes.reserve(kBatchBytes + kBatchBytes / 4);
      return b;
    };
    Batch batch = fresh();
    while (st->step()) {
      st->copyRow(batch.rows);
      if (batch.rows.rows() >= kBatchRows || batch.rows.bytes.size() >= kBatchBytes) {
        if (!push(std::move(batch))) {
          st->reset();
          return;
        }
        batch = fresh();
      }
    }
    st->reset();
    batch.last = true;
    push(std::move(batch));
  } catch (...) {
    if (st) st->reset();
    appliedViews_.clear();
    Batch failed;
    failed.last = true;
    failed.failure = std::current_exception();
    push(std::move(failed));
  }
}

}  // namespace sorvex::xafwrite
