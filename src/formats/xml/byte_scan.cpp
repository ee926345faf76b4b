#include "formats/xml/byte_scan.h"

#include <algorithm>
#include <cstring>

#include "formats/xml/text_encoding.h"

namespace sorvex::xmlimport {

void MaskQueue::clear() {
  pos_.clear();
  byte_.clear();
  head_ = 0;
}

void MaskQueue::push(std::int64_t position, unsigned char byte) {
  // Drop the consumed front before growing, so the queue stays about one
  // chunk's worth of masked bytes long.
  if (head_ > 0 && head_ * 2 >= pos_.size()) {
    pos_.erase(pos_.begin(), pos_.begin() + static_cast<std::ptrdiff_t>(head_));
    byte_.erase(byte_.begin(), byte_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  pos_.push_back(position);
  byte_.push_back(byte);
}

void MaskQueue::pop() {
  ++head_;
  if (head_ == pos_.size()) {
    pos_.clear();
    byte_.clear();
    head_ = 0;
  }
}

namespace {

// A word holds a byte of 128 or more, or one from 14 to 31. Tabs and line
// ends, which indent nearly every line of a file, do not count.
bool mayNeedMasking(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, high = ones * 0x80, low7 = ones * 0x7F;
  const std::uint64_t x = w & low7;
  // Per byte without carries: bit 7 set where 14 <= byte <= 31.
  const std::uint64_t controls = (ones * (127 + 32) - x) & ~w & (x + ones * (127 - 13));
  return ((w | controls) & high) != 0;
}

}  // namespace

void ByteScan::scan(char* data, std::size_t size, std::int64_t start, MaskQueue& queue) {
  auto* p = reinterpret_cast<unsigned char*>(data);
  std::size_t i = 0;
  // A UTF-8 byte-order mark tells expat the encoding: it stays, and the scan
  // arms right after it, whatever the file holds (or lacks) further on.
  static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
  for (; !armed_ && i < size; ++i) {
    const std::int64_t at = start + static_cast<std::int64_t>(i);
    if (at < 3 && p[i] == kBom[at]) {
      ++bomBytes_;
      continue;
    }
    armed_ = true;
    // A mark cut short was text: its bytes in this chunk are scanned too.
    if (bomBytes_ < 3) i -= std::min<std::size_t>(i, bomBytes_);
    break;
  }
  if (!armed_) return;
  for (; i < size; ++i) {
    // Without the option only high and control bytes matter: skip plain
    // words whole.
    if (!deleteSpecial_) {
      while (i + 8 <= size) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (mayNeedMasking(w)) break;
        i += 8;
      }
      if (i >= size) break;
    }
    const unsigned char b = p[i];
    if (b >= 14 && b <= 31) {
      p[i] = ' ';  // lost: expat rejects these control characters
    } else if (b == '&') {
      if (deleteSpecial_) {
        queue.push(start + static_cast<std::int64_t>(i), ' ');
        p[i] = ' ';
      }
    } else if (b >= 128) {
      queue.push(start + static_cast<std::int64_t>(i), deleteSpecial_ ? ' ' : b);
      p[i] = ' ';
    }
  }
}

void AppendRestored(std::string& out, std::string_view piece, std::int64_t start, MaskQueue& queue,
                    SourceEncoding encoding) {
  const auto end = start + static_cast<std::int64_t>(piece.size());
  // Entries before the piece belong to markup or to text nobody collected.
  while (!queue.empty() && queue.frontPosition() < start) queue.pop();
  if (queue.empty() || queue.frontPosition() >= end) {
    out.append(piece);
    return;
  }
  std::size_t done = 0;
  while (!queue.empty() && queue.frontPosition() < end) {
    const auto offset = static_cast<std::size_t>(queue.frontPosition() - start);
    out.append(piece.substr(done, offset - done));
    const unsigned char b = queue.frontByte();
    if (encoding == SourceEncoding::Utf8)
      out += static_cast<char>(b);
    else
      AppendDecodedByte(out, b, encoding);
    done = offset + 1;
    queue.pop();
  }
  out.append(piece.substr(done));
}

}  // namespace sorvex::xmlimport
