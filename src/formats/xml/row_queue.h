#pragma once
// Lets parsing and storing overlap: the reading thread hands the rows its
// reader builds to a store thread, which inserts them through their
// RowInserter. Rows travel in batches through a short bounded queue, so
// memory stays flat whatever the size of the file; spent batches are reused.
// A store failure stops the store thread and is raised again on the reading
// thread, at its next row or at finish(). The store thread never writes to
// the error report.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "formats/xml/row_inserter.h"

namespace sorvex::xmlimport {

class RowQueue {
 public:
  // `poll` runs on the store thread before each batch; what it throws (a
  // cancel) ends the store thread like a store failure.
  explicit RowQueue(std::function<void()> poll = {});
  // Stops the store thread; rows not stored by then are dropped.
  ~RowQueue();
  RowQueue(const RowQueue&) = delete;
  RowQueue& operator=(const RowQueue&) = delete;

  // Reading thread: queues a copy of the row for `table`. Waits while the
  // queue is full; throws the store thread's failure once there is one.
  // With `rowids`, the store thread appends the row's rowid there (0 when
  // the table refused it); read it only after finish().
  void push(RowInserter& table, const Record& row, std::vector<std::int64_t>* rowids = nullptr);
  // Reading thread: waits until every queued row is stored and ends the
  // store thread; throws its failure, if any.
  void finish();
  // Reading thread: ends the store thread without storing what is left.
  // Returns the store failure that came first, if any.
  std::exception_ptr abandon();

  // Rows per batch and batches in flight.
  static constexpr std::size_t kBatchRows = 1024;
  static constexpr std::size_t kBatchBytes = 1 << 20;
  static constexpr std::size_t kQueuedBatches = 4;

 private:
  struct Row {
    RowInserter* table;
    std::uint64_t mask;   // the columns set
    std::size_t offset;   // of the first value in `bytes`: per set column a length, then the text
    std::vector<std::int64_t>* rowids;
  };
  struct Batch {
    std::string bytes;
    std::vector<Row> rows;
    void clear() {
      bytes.clear();
      rows.clear();
    }
  };

  void storeLoop();
  void storeBatch(Batch& batch);
  void handOver();  // queues the batch being filled
  void stopThread(bool drain);

  std::function<void()> poll_;
  std::unique_ptr<Batch> filling_;  // reading thread only
  // Store thread only: one record per table, rebuilt for each row; its
  // buffers keep their size, so storing allocates nothing after the start.
  std::unordered_map<RowInserter*, Record> scratch_;
  std::atomic<bool> stopNow_{false};  // abandon() asks the store thread to drop its batch

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> full_;   // waiting to be stored
  std::vector<std::unique_ptr<Batch>> spare_;  // stored, for reuse
  bool closing_ = false;                       // no more batches: store what is queued, then end
  bool abandoning_ = false;                    // end now
  bool busy_ = false;                          // the store thread holds a batch
  std::exception_ptr failure_;

  std::thread thread_;
};

}  // namespace sorvex::xmlimport
