#pragma once
// Ids as the readers store them: without the blanks around them, for every
// kind of id alike. Two ids of one kind that differ only in those blanks
// become one id; each such pair is named with both forms, never merged
// without a word.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvex::xmlimport {

class ImportNotes;

enum class IdKind : std::uint8_t { Account, Relation, Journal, Transaction, kCount };

class TrimmedIds {
 public:
  // The id to store: `raw` without surrounding spaces, tabs and line ends
  // (a view into `raw`). `where` names the place of a raw id with blanks.
  template <typename Where>
  std::string_view take(IdKind kind, std::string_view raw, Where&& where) {
    const std::string_view id = Trimmed(raw);
    if (id.size() == raw.size()) {
      // Lines repeat their account: one entry per run of the same id.
      std::vector<std::uint64_t>& bare = bare_[Index(kind)];
      const std::uint64_t h = Hash(id);
      if (bare.empty() || bare.back() != h) bare.push_back(h);
    } else {
      padded(kind, id, raw, where);
    }
    return id;
  }

  // Adds every pair of one kind that became one id to `notes` (once, when
  // the file has been read).
  void report(ImportNotes& notes);

 private:
  struct Padded {
    std::string id, raw, where;
  };
  static std::string_view Trimmed(std::string_view raw);
  static std::uint64_t Hash(std::string_view id);
  static std::size_t Index(IdKind kind) { return static_cast<std::size_t>(kind); }
  template <typename Where>
  void padded(IdKind kind, std::string_view id, std::string_view raw, Where& where) {
    auto& index = paddedIndex_[Index(kind)];
    auto& list = padded_[Index(kind)];
    const auto [it, added] = index.try_emplace(std::string(id), list.size());
    if (added)
      list.push_back(Padded{std::string(id), std::string(raw), where()});
    else if (list[it->second].raw != raw)
      pairs_.push_back({kind, list[it->second].raw, std::string(raw), where()});
  }

  struct Pair {
    IdKind kind;
    std::string first, second, where;
  };
  // Hashes of the ids read without blanks (one per record, so no set per
  // id is kept), and the first form with blanks of each id that had them.
  std::array<std::vector<std::uint64_t>, static_cast<std::size_t>(IdKind::kCount)> bare_;
  std::array<std::vector<Padded>, static_cast<std::size_t>(IdKind::kCount)> padded_;
  std::array<std::unordered_map<std::string, std::size_t>, static_cast<std::size_t>(IdKind::kCount)> paddedIndex_;
  std::vector<Pair> pairs_;
};

}  // namespace sorvex::xmlimport
