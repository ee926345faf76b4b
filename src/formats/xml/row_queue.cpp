/*
 * Packs rows into byte batches on the calling thread and replays them through their RowInserter on
 * one store thread. push() fills filling_ without a lock; handOver() moves it to full_, and
 * storeLoop() takes batches from the front, so rows are stored in the order pushed, then returns
 * them through spare_. The mutex guards both queues, closing_, abandoning_ and failure_, and one
 * condition variable wakes either side.
 */
#include "formats/xml/row_queue.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace sorvex::xmlimport {

RowQueue::RowQueue(std::function<void()> poll) : poll_(std::move(poll)), filling_(std::make_unique<Batch>()) {
  // push() checks the size after adding a row, so a batch can pass kBatchBytes; the extra room
  // takes a last row of up to about 4 KB without reallocating.
  filling_->bytes.reserve(kBatchBytes + 4096);
  filling_->rows.reserve(kBatchRows);
  thread_ = std::thread([this] { storeLoop(); });
}

RowQueue::~RowQueue() { stopThread(false); }

void RowQueue::push(RowInserter& table, const Record& row, std::vector<std::int64_t>* rowids) {
  Batch& b = *filling_;
  const std::uint64_t mask = row.setMask();
  // One resize for the whole row, then plain copies.
  std::size_t size = 0;
  // m &= m - 1 clears the lowest set bit, so columns go in ascending order, the order storeBatch()
  // reads them in. Values of 2 and 3 bytes take 4 + 2 + 4 + 3 = 13 bytes.
  for (std::uint64_t m = mask; m != 0; m &= m - 1) {
    const std::size_t n = row.get(std::countr_zero(m)).size();
    if (n > UINT32_MAX) throw std::length_error("row queue: value too long");
    size += sizeof(std::uint32_t) + n;
  }
  const std::size_t offset = b.bytes.size();
  b.bytes.resize(offset + size);
  char* out = b.bytes.data() + offset;
  for (std::uint64_t m = mask; m != 0; m &= m - 1) {
    const std::string_view v = row.get(std::countr_zero(m));
    const auto length = static_cast<std::uint32_t>(v.size());
    std::memcpy(out, &length, sizeof length);
    std::memcpy(out + sizeof length, v.data(), v.size());
    out += sizeof length + v.size();
  }
  b.rows.push_back(Row{&table, mask, offset, rowids});
  if (b.rows.size() >= kBatchRows || b.bytes.size() >= kBatchBytes) handOver();
}

void RowQueue::handOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_.size() < kQueuedBatches || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  full_.push_back(std::move(filling_));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    // Allocating outside the lock keeps the store thread from waiting on it.
    lock.unlock();
    filling_ = std::make_unique<Batch>();
    filling_->bytes.reserve(kBatchBytes + 4096);
    filling_->rows.reserve(kBatchRows);
    lock.lock();
  }
  changed_.notify_all();
}

void RowQueue::finish() {
  if (!thread_.joinable()) return;
  if (!filling_->rows.empty()) handOver();
  stopThread(true);
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

std::exception_ptr RowQueue::abandon() {
  stopThread(false);
  std::lock_guard lock(mutex_);
  return failure_;
}

void RowQueue::stopThread(bool drain) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    if (drain)
      closing_ = true;
    else
      abandoning_ = true;
  }
  // storeBatch() checks this before each row without the lock; abandoning_ is seen only between
  // batches.
  if (!drain) stopNow_.store(true, std::memory_order_relaxed);
  changed_.notify_all();
  thread_.join();
}

void RowQueue::storeLoop() {
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return abandoning_ || failure_ || !full_.empty() || closing_; });
      // closing_ ends the loop only once full_ is empty; the other two leave queued batches
      // unstored.
      if (abandoning_ || failure_ || full_.empty()) return;
      batch = std::move(full_.front());
      full_.pop_front();
    }
    changed_.notify_all();  // room for the reading thread
    try {
      if (poll_) poll_();
      storeBatch(*batch);
    } catch (...) {
      std::lock_guard lock(mutex_);
      // The loop goes on so that the notify below wakes a waiting handOver(); the next pass sees
      // failure_ and returns.
      failure_ = std::current_exception();
    }
    batch->clear();
    {
      std::lock_guard lock(mutex_);
      spare_.push_back(std::move(batch));
    }
    changed_.notify_all();
  }
}

void RowQueue::storeBatch(Batch& batch) {
  RowInserter* lastTable = nullptr;
  Record* record = nullptr;
  for (const Row& row : batch.rows) {
    if (stopNow_.load(std::memory_order_relaxed)) return;
    if (row.table != lastTable) {
      auto it = scratch_.find(row.table);
      if (it == scratch_.end()) it = scratch_.emplace(row.table, row.table->newRecord()).first;
      record = &it->second;
      lastTable = row.table;
    }
    record->clear();
    const char* p = batch.bytes.data() + row.offset;
    for (std::uint64_t m = row.mask; m != 0; m &= m - 1) {
      std::uint32_t length = 0;
      std::memcpy(&length, p, sizeof length);
      p += sizeof length;
      record->set(std::countr_zero(m), std::string_view(p, length));
      p += length;
    }
    const std::int64_t rowid = row.table->insert(*record);
    // A refused row adds its 0 too, so the entries stay in step with the rows pushed with this
    // vector.
    if (row.rowids) row.rowids->push_back(rowid);
  }
}

}  // namespace sorvex::xmlimport
