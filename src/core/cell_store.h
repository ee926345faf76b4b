#pragma once
// Compact storage for the texts of a large result table. The bytes of all
// cells live in a few large blocks and each cell costs one 8-byte reference,
// instead of a 32-byte string object plus a heap allocation for every text
// longer than the small-string buffer. Blocks never move, so a view handed
// out stays valid until the store is cleared or that same cell is written.
//
// The interface follows std::vector<std::string> where it can: reading gives
// std::string_view, writing through operator[] takes any text.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvex {

class CellStore {
 public:
  // Writable handle on one cell, returned by the non-const operator[].
  class Ref {
   public:
    Ref& operator=(std::string_view v) {
      store_->set(index_, v);
      return *this;
    }
    Ref& operator=(const std::string& v) { return *this = std::string_view(v); }
    Ref& operator=(const char* v) { return *this = std::string_view(v); }
    Ref& operator=(const Ref& other) { return *this = other.view(); }
    std::string_view view() const { return static_cast<const CellStore&>(*store_)[index_]; }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }
    friend bool operator==(const Ref& a, std::string_view b) { return a.view() == b; }

   private:
    friend class CellStore;
    Ref(CellStore* s, std::size_t i) : store_(s), index_(i) {}
    CellStore* store_;
    std::size_t index_;
  };

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return (*store_)[index_]; }
    std::string_view operator[](difference_type n) const { return (*store_)[index_ + n]; }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++index_; return t; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { auto t = *this; --index_; return t; }
    const_iterator& operator+=(difference_type n) { index_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    friend class CellStore;
    const_iterator(const CellStore* s, std::size_t i) : store_(s), index_(i) {}
    const CellStore* store_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  CellStore() = default;
  CellStore(std::initializer_list<std::string_view> cells);
  CellStore(const CellStore& other);
  CellStore& operator=(const CellStore& other);
  CellStore(CellStore&&) noexcept = default;
  CellStore& operator=(CellStore&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Frees every block and reference.
  void clear();
  void reserve(std::size_t n);
  // New cells are empty; shrinking drops references (the bytes stay until clear).
  void resize(std::size_t n);
  void push_back(std::string_view v);
  void emplace_back(std::string_view v) { push_back(v); }
  void set(std::size_t i, std::string_view v);

  std::string_view operator[](std::size_t i) const;
  Ref operator[](std::size_t i) { return Ref(this, i); }
  std::string_view at(std::size_t i) const;
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size_ - 1]; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // Bytes held by this store: blocks, references and their bookkeeping.
  std::size_t MemoryBytes() const;

  friend bool operator==(const CellStore& a, const CellStore& b);

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t kChunkBits = 14;  // 16384 references per chunk
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  std::uint64_t& RefAt(std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  std::uint64_t RefAt(std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  void EnsureChunks(std::size_t n);
  std::uint64_t Append(std::string_view v);

  std::vector<std::unique_ptr<std::uint64_t[]>> chunks_;
  std::vector<Block> blocks_;
  // The last block of its own of each length: a long text repeated in many
  // cells (an employee's name on every row of a matrix) is held once.
  std::unordered_map<std::size_t, std::size_t> lastOfLength_;
  std::size_t size_ = 0;
  std::size_t current_ = SIZE_MAX;  // block that takes the next small text
};

std::ostream& operator<<(std::ostream& os, const CellStore::Ref& r);

}  // namespace sorvex
