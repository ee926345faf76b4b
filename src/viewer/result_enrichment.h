#pragma once
// Columns added to or removed from a shown result. Each operation leaves the
// shown table alone and answers a new table, the shown one itself (same
// object) when there is nothing to add, or null when there is no table to
// show. The transaction-line columns need a result whose row tags are the
// rowids of its lines.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

using DatasetPtr = std::shared_ptr<Dataset>;

// Keys looked up per statement.
inline constexpr std::size_t kLookupBatch = 500;

// The keys in statements of at most kLookupBatch each, in their order.
std::vector<std::vector<std::int64_t>> LookupBatches(const std::vector<std::int64_t>& keys);

enum class LookupColumn {
  JournalName,    // "JrnDesc" from Dagboek
  AccountName,    // "AccDesc" from Grootboek
  CustomMapping,  // "Mapping" from Kolommenbalans
};

// position: the column after which the new column goes (counted from 1);
// below 0 or beyond the last column puts it last. A failing lookup is told
// with the database's message and gives null.
DatasetPtr AddLookupColumn(const DatasetPtr& shown, LookupColumn column, std::int64_t position,
                           const std::filesystem::path& workingDb);

// One field of Transactieregels (its own 41 column names only); head empty
// or blank: the field name.
DatasetPtr AddTransactionField(const DatasetPtr& shown, std::int64_t position, std::string_view field,
                               std::string_view head, const std::filesystem::path& workingDb);

// One column of RisicoclassificatieTR; "RiskScore" adds the score and
// "RiskExplanation". A failing lookup tells the user to rebuild the risk
// table and gives the shown table.
DatasetPtr AddRiskColumns(const DatasetPtr& shown, std::int64_t position, std::string_view field,
                          std::string_view head, const std::filesystem::path& workingDb);

// Removes column (counted from 1); tags are kept when keepTags (the
// viewer's own flag).
DatasetPtr RemoveColumn(const DatasetPtr& shown, std::int64_t column, bool keepTags);

}  // namespace sorvex::viewer
