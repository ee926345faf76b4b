#pragma once
// How many lines of a buffered output file the disk holds. A write failure
// (a full disk) shows only when a buffer goes out, lines after the one that
// failed; the report names the lines whose bytes all reached the file.
#include <cstdint>
#include <deque>
#include <utility>

namespace sorvex {

class LinesOnDisk {
 public:
  // After line `count`, whose last byte is byte `produced` of the file.
  void Mark(std::uint64_t produced, std::int64_t count, std::uint64_t onDisk) {
    marks_.emplace_back(produced, count);
    Drop(onDisk);
  }
  // The count of the last line that lies within the first `onDisk` bytes.
  std::int64_t Reached(std::uint64_t onDisk) {
    Drop(onDisk);
    return reached_;
  }

 private:
  void Drop(std::uint64_t onDisk) {
    while (!marks_.empty() && marks_.front().first <= onDisk) {
      reached_ = marks_.front().second;
      marks_.pop_front();
    }
  }
  std::deque<std::pair<std::uint64_t, std::int64_t>> marks_;
  std::int64_t reached_ = 0;
};

}  // namespace sorvex
