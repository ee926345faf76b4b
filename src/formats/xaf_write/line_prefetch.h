#pragma once
// The lines of a journal read on a thread of their own, a few batches ahead
// of the writing: stepping through SQLite and making the XML take about as
// long each, so the two overlap. The thread has its own connection to the
// same file and sees what the writer's connection sees (its temporary views
// included); where it could not (a connection in a write transaction,
// temporary tables, a file that is not on disk), the lines are stepped on the
// writing thread as before.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/db.h"

namespace sorvex::xafwrite {

class LinePrefetch {
 public:
  // `conn`: the writer's connection, whose file the thread reads.
  explicit LinePrefetch(db::Connection& conn);
  ~LinePrefetch();
  LinePrefetch(const LinePrefetch&) = delete;
  LinePrefetch& operator=(const LinePrefetch&) = delete;

  // Starts `lines` (prepared on the writer's connection, parameters 1 to 3
  // the journal id, company and year) on the thread. False when the lines
  // are to be stepped on the writing thread.
  bool Start(db::Statement& lines, const std::optional<std::string>& journal, const std::string& company,
             const std::string& year);
  // Serves the next row through `lines`; false after the last one. Throws
  // what stepping would have thrown. Where the thread failed before the
  // first row, `lines` is stepped on this thread instead.
  bool Next(db::Statement& lines);
  // Ends the query started last (also when it was not read to its end).
  void Finish();

  // Runs `work` on the thread, on its own connection (which sees what the
  // writer's sees), while the writer goes on. False where it cannot: then
  // nothing runs.
  bool RunAside(std::function<void(db::Connection&)> work);
  // Waits for the work run aside last; rethrows what it threw.
  void WaitAside();

 private:
  struct Batch {
    db::CopiedRows rows;
    bool last = false;
    std::exception_ptr failure;
  };
  struct Request {
    std::string sql;
    std::optional<std::string> journal;
    std::string company, year;
    std::vector<std::string> views;  // the writer's temporary views, as created
    std::function<void(db::Connection&)> work;  // instead of the query
  };
  void run();
  void read(const Request& request);
  void runAside(const Request& request);
  void applyViews(const std::vector<std::string>& views);
  bool push(Batch batch);
  // Whether the thread can see what the writer sees now; the writer's
  // temporary views (as created) if so.
  std::optional<std::vector<std::string>> sameView();
  void waitIdle();

  db::Connection& writer_;
  std::string file_;
  bool usable_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Request> request_;  // waiting for the thread
  std::deque<Batch> ready_;
  std::vector<Batch> spare_;  // read, for the thread to fill again
  bool reading_ = false;   // a request is being read
  std::atomic<bool> abandon_{false};  // the writer stopped reading the current one
  bool stop_ = false;
  std::thread thread_;

  // The writer's side.
  bool started_ = false;
  std::optional<Batch> current_;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool served_ = false;  // a row of the current query was handed on
  bool direct_ = false;  // the thread failed first: the writer steps the lines itself
  bool aside_ = false;   // work run aside not yet waited for
  std::exception_ptr asideFailure_;

  // The thread's side.
  std::optional<db::Connection> own_;
  std::map<std::string, db::Statement> statements_;
  std::vector<std::string> appliedViews_;
};

}  // namespace sorvex::xafwrite
