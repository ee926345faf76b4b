/*
 * Finds ids that became equal by trimming and reports them. While a file is read, take() sends ids
 * without blanks to keepBare() as hashes, keeps the first padded form of each id in full, and puts
 * differing padded forms in pairs_. report() then names those pairs and looks up each padded id
 * among the bare hashes. The lookup waits until then because the bare form may come after the
 * padded one.
 */
#include "formats/xml/trimmed_ids.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "core/text.h"
#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

std::string_view IdKindName(IdKind kind) {
  switch (kind) {
    case IdKind::Account: return "grootboekrekening";
    case IdKind::Relation: return "relatie";
    case IdKind::Journal: return "dagboek";
    case IdKind::Transaction: return "boeking";
    case IdKind::VatCode: return "btw-code";
    case IdKind::Basic: return "kostenplaats/product/project";
    case IdKind::kCount: break;
  }
  return "nummer";
}

std::string_view TrimmedIds::Trimmed(std::string_view raw) { return TrimView(raw); }

std::uint64_t TrimmedIds::Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

void TrimmedIds::keepBare(Kind& k, std::uint64_t h) {
  constexpr std::size_t kRecent = 8;
  constexpr std::size_t kFirstCompact = std::size_t{1} << 16;
  const std::size_t n = k.bare.size();
  // Looks at the last eight hashes at most. The bound is written as a sum because n - kRecent
  // would wrap around for a list shorter than eight.
  for (std::size_t i = n; i > 0 && i + kRecent > n; --i)
    if (k.bare[i - 1] == h) return;
  k.bare.push_back(h);
  if (k.bare.size() < std::max(k.compactAt, kFirstCompact)) return;
  std::sort(k.bare.begin(), k.bare.end());
  k.bare.erase(std::unique(k.bare.begin(), k.bare.end()), k.bare.end());
  // With 50000 distinct hashes left, the next pass comes at 100000; with 100 left, kFirstCompact
  // still holds it off until 65536.
  k.compactAt = 2 * k.bare.size();
}

TrimmedIds::Kind& TrimmedIds::named(std::string_view column) {
  // Starts past the financial kinds, whose names are empty, so a column can never match one of
  // them.
  for (std::size_t i = static_cast<std::size_t>(IdKind::kCount); i < kinds_.size(); ++i)
    if (kinds_[i].name == column) return kinds_[i];
  // Views into kinds_ never outlive a take, so it may grow.
  kinds_.emplace_back().name.assign(column);
  return kinds_.back();
}

std::string_view TrimmedIds::nameOf(std::size_t kind) const {
  return kind < static_cast<std::size_t>(IdKind::kCount) ? IdKindName(static_cast<IdKind>(kind))
                                                          : std::string_view(kinds_[kind].name);
}

void TrimmedIds::report(ImportNotes& notes) {
  // A pair that comes back (on every line of a file) is named once.
  std::set<std::tuple<std::size_t, std::string_view, std::string_view>> said;
  for (const Pair& p : pairs_)
    if (said.emplace(p.kind, p.first, p.second).second) notes.mergedId(nameOf(p.kind), p.where, p.first, p.second);
  // The views in `said` point into these strings, so it must not be used after this.
  pairs_.clear();
  for (std::size_t k = 0; k < kinds_.size(); ++k) {
    Kind& kind = kinds_[k];
    if (!kind.padded.empty()) {
      // keepBare() leaves the list unsorted between its compactions, and binary_search needs it
      // sorted.
      std::sort(kind.bare.begin(), kind.bare.end());
      for (const Padded& p : kind.padded)
        if (std::binary_search(kind.bare.begin(), kind.bare.end(), Hash(p.id)))
          notes.mergedId(nameOf(k), p.where, p.raw, p.id);
    }
    // Only the contents go; the kinds and their names stay, so their indexes remain valid.
    kind.padded.clear();
    kind.paddedIndex.clear();
    kind.bare.clear();
    kind.compactAt = 0;
  }
}

}  // namespace sorvex::xmlimport
