#pragma once
// Ids as the readers store them: without the blanks around them, for every
// kind of id and every reference to one alike. Two ids of one kind that
// differ only in those blanks become one id; each such pair is named with
// both forms, never merged without a word.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvex::xmlimport {

class ImportNotes;

// The kinds of the financial tables; ids of other tables (vehicles, articles,
// employees, ...) are kept apart by their column's name.
enum class IdKind : std::uint8_t { Account, Relation, Journal, Transaction, VatCode, Basic, kCount };

// The kind's name in the report.
std::string_view IdKindName(IdKind kind);

class TrimmedIds {
 public:
  TrimmedIds() : kinds_(static_cast<std::size_t>(IdKind::kCount)) {}

  // The id to store: `raw` without surrounding spaces, tabs and line ends
  // (a view into `raw`). `where` names the place of a raw id with blanks.
  template <typename Where>
  std::string_view take(IdKind kind, std::string_view raw, Where&& where) {
    return take(kinds_[static_cast<std::size_t>(kind)], raw, where);
  }
  // The same for an id of another table, its kind named by `column`.
  template <typename Where>
  std::string_view take(std::string_view column, std::string_view raw, Where&& where) {
    return take(named(column), raw, where);
  }

  // Adds every pair of one kind that became one id to `notes` (once, when
  // the file has been read).
  void report(ImportNotes& notes);

  // The trimming rule alone, for a reference to an id: it takes the id's
  // form without being an id of its own.
  static std::string_view Trimmed(std::string_view raw);

 private:
  struct Padded {
    std::string id, raw, where;
  };
  struct Kind {
    std::string name;  // empty for the financial kinds (by their index)
    // Hashes of the ids read without blanks (one per run of the same id, so
    // no set per id is kept), and the first form with blanks of each id
    // that had them.
    std::vector<std::uint64_t> bare;
    std::size_t compactAt = 0;
    std::vector<Padded> padded;
    std::unordered_map<std::string, std::size_t> paddedIndex;
  };
  static std::uint64_t Hash(std::string_view id);
  Kind& named(std::string_view column);
  // Keeps the hash of an id read without blanks. Lines repeat a few ids
  // (their accounts, VAT codes, cost centres) over and over: one met among
  // the last few is not kept again, and the list is made unique whenever it
  // has doubled, so it grows with the ids, not with the lines.
  static void keepBare(Kind& k, std::uint64_t h);

  template <typename Where>
  std::string_view take(Kind& k, std::string_view raw, Where& where) {
    const std::string_view id = Trimmed(raw);
    if (id.size() == raw.size()) {
      keepBare(k, Hash(id));
    } else {
      const auto [it, added] = k.paddedIndex.try_emplace(std::string(id), k.padded.size());
      if (added)
        k.padded.push_back(Padded{std::string(id), std::string(raw), where()});
      else if (k.padded[it->second].raw != raw)
        pairs_.push_back({static_cast<std::size_t>(&k - kinds_.data()), k.padded[it->second].raw, std::string(raw),
                          where()});
    }
    return id;
  }
  std::string_view nameOf(std::size_t kind) const;

  struct Pair {
    std::size_t kind;
    std::string first, second, where;
  };
  std::vector<Kind> kinds_;
  std::vector<Pair> pairs_;
};

}  // namespace sorvex::xmlimport
