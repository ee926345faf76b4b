#include "formats/xml/trimmed_ids.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "core/text.h"
#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

std::string_view TrimmedIds::Trimmed(std::string_view raw) { return TrimView(raw); }

std::uint64_t TrimmedIds::Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

void TrimmedIds::report(ImportNotes& notes) {
  // A pair that comes back (on every line of a file) is named once.
  std::set<std::tuple<IdKind, std::string_view, std::string_view>> named;
  for (const Pair& p : pairs_)
    if (named.emplace(p.kind, p.first, p.second).second) notes.mergedId(p.kind, p.where, p.first, p.second);
  pairs_.clear();
  for (std::size_t k = 0; k < padded_.size(); ++k) {
    if (padded_[k].empty()) continue;
    std::vector<std::uint64_t>& bare = bare_[k];
    std::sort(bare.begin(), bare.end());
    for (const Padded& p : padded_[k])
      if (std::binary_search(bare.begin(), bare.end(), Hash(p.id)))
        notes.mergedId(static_cast<IdKind>(k), p.where, p.raw, p.id);
    padded_[k].clear();
    paddedIndex_[k].clear();
  }
  for (auto& b : bare_) b.clear();
}

}  // namespace sorvex::xmlimport
