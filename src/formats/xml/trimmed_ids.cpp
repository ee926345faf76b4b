#include "formats/xml/trimmed_ids.h"

#include <algorithm>
#include <functional>

#include "core/text.h"
#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

std::string_view TrimmedIds::Trimmed(std::string_view raw) { return TrimView(raw); }

std::uint64_t TrimmedIds::Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

void TrimmedIds::report(ImportNotes& notes) {
  for (const Pair& p : pairs_) notes.mergedId(p.kind, p.where, p.first, p.second);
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
