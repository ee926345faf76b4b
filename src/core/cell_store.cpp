#include "core/cell_store.h"

#include <cstring>
#include <ostream>
#include <stdexcept>

namespace sorvex {

namespace {

// A reference packs block number + 1 (24 bits; 0 for the empty text), the
// offset inside the block (20 bits) and the length (20 bits). A text of
// kDedicated bytes or more gets a block of its own, and its length field then
// says "the whole block".
constexpr unsigned kLenBits = 20;
constexpr unsigned kOffBits = 20;
constexpr std::uint64_t kLenMask = (std::uint64_t{1} << kLenBits) - 1;
constexpr std::uint64_t kOffMask = (std::uint64_t{1} << kOffBits) - 1;
constexpr std::uint64_t kWholeBlock = kLenMask;
constexpr std::size_t kMaxBlocks = (std::size_t{1} << 24) - 1;
constexpr std::size_t kFirstBlock = std::size_t{1} << 12;
constexpr std::size_t kMaxBlock = std::size_t{1} << kOffBits;
constexpr std::size_t kDedicated = std::size_t{1} << 14;

std::uint64_t Pack(std::size_t block, std::size_t off, std::uint64_t len) {
  return (static_cast<std::uint64_t>(block + 1) << (kLenBits + kOffBits)) |
         (static_cast<std::uint64_t>(off) << kLenBits) | len;
}

}  // namespace

CellStore::CellStore(std::initializer_list<std::string_view> cells) {
  reserve(cells.size());
  for (auto c : cells) push_back(c);
}

CellStore::CellStore(const CellStore& other) {
  reserve(other.size_);
  for (auto c : other) push_back(c);
}

CellStore& CellStore::operator=(const CellStore& other) {
  if (this != &other) {
    CellStore copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void CellStore::clear() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  lastOfLength_.clear();
  size_ = 0;
  current_ = SIZE_MAX;
}

void CellStore::EnsureChunks(std::size_t n) {
  const std::size_t need = (n + kChunk - 1) >> kChunkBits;
  while (chunks_.size() < need) {
    chunks_.push_back(std::make_unique<std::uint64_t[]>(kChunk));  // zero: empty texts
  }
}

void CellStore::reserve(std::size_t n) { chunks_.reserve((n + kChunk - 1) >> kChunkBits); }

void CellStore::resize(std::size_t n) {
  if (n > size_) {
    EnsureChunks(n);
    // Cells past the old end may hold references from before a shrink.
    for (std::size_t i = size_; i < n; ++i) RefAt(i) = 0;
  }
  size_ = n;
}

std::uint64_t CellStore::Append(std::string_view v) {
  if (v.empty()) return 0;
  if (blocks_.size() >= kMaxBlocks) throw std::length_error("CellStore: too many blocks");
  if (v.size() >= kDedicated) {
    // Blocks of their own are never written in place, so cells may share one.
    if (const auto same = lastOfLength_.find(v.size()); same != lastOfLength_.end()) {
      const Block& held = blocks_[same->second];
      if (std::memcmp(held.data.get(), v.data(), v.size()) == 0) return Pack(same->second, 0, kWholeBlock);
    }
    Block b;
    b.data = std::make_unique_for_overwrite<char[]>(v.size());
    b.capacity = b.used = v.size();
    std::memcpy(b.data.get(), v.data(), v.size());
    blocks_.push_back(std::move(b));
    lastOfLength_[v.size()] = blocks_.size() - 1;
    return Pack(blocks_.size() - 1, 0, kWholeBlock);
  }
  if (current_ == SIZE_MAX || blocks_[current_].capacity - blocks_[current_].used < v.size()) {
    // Blocks grow with the table, so a one-row result stays small.
    // A text longer than the next size still gets a block it fits in.
    std::size_t cap = current_ == SIZE_MAX ? kFirstBlock : blocks_[current_].capacity * 2;
    while (cap < v.size()) cap *= 2;
    if (cap > kMaxBlock) cap = kMaxBlock;
    static_assert(kDedicated <= kMaxBlock, "a shared block must hold any text below kDedicated");
    Block b;
    b.data = std::make_unique_for_overwrite<char[]>(cap);
    b.capacity = cap;
    blocks_.push_back(std::move(b));
    current_ = blocks_.size() - 1;
  }
  Block& b = blocks_[current_];
  const std::size_t off = b.used;
  std::memcpy(b.data.get() + off, v.data(), v.size());
  b.used += v.size();
  return Pack(current_, off, v.size());
}

void CellStore::push_back(std::string_view v) {
  EnsureChunks(size_ + 1);
  RefAt(size_) = Append(v);
  ++size_;
}

void CellStore::set(std::size_t i, std::string_view v) {
  if (i >= size_) throw std::out_of_range("CellStore::set outside the store");
  std::uint64_t& ref = RefAt(i);
  const std::uint64_t len = ref & kLenMask;
  if (ref != 0 && len != kWholeBlock && v.size() <= len) {
    // Rewrite in place: a table whose cells are updated does not keep growing.
    const std::size_t block = static_cast<std::size_t>(ref >> (kLenBits + kOffBits)) - 1;
    const std::size_t off = static_cast<std::size_t>((ref >> kLenBits) & kOffMask);
    std::memmove(blocks_[block].data.get() + off, v.data(), v.size());
    ref = v.empty() ? 0 : Pack(block, off, v.size());
    return;
  }
  ref = Append(v);
}

std::string_view CellStore::operator[](std::size_t i) const {
  const std::uint64_t ref = RefAt(i);
  if (ref == 0) return {};
  const std::size_t block = static_cast<std::size_t>(ref >> (kLenBits + kOffBits)) - 1;
  const Block& b = blocks_[block];
  const std::uint64_t len = ref & kLenMask;
  if (len == kWholeBlock) return {b.data.get(), b.used};
  const std::size_t off = static_cast<std::size_t>((ref >> kLenBits) & kOffMask);
  return {b.data.get() + off, static_cast<std::size_t>(len)};
}

std::string_view CellStore::at(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("CellStore::at outside the store");
  return (*this)[i];
}

std::size_t CellStore::MemoryBytes() const {
  std::size_t bytes = sizeof(*this) + chunks_.capacity() * sizeof(chunks_[0]) +
                      chunks_.size() * kChunk * sizeof(std::uint64_t) +
                      blocks_.capacity() * sizeof(Block);
  for (const auto& b : blocks_) bytes += b.capacity;
  return bytes;
}

bool operator==(const CellStore& a, const CellStore& b) {
  if (a.size_ != b.size_) return false;
  for (std::size_t i = 0; i < a.size_; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::ostream& operator<<(std::ostream& os, const CellStore::Ref& r) { return os << r.view(); }

}  // namespace sorvex
