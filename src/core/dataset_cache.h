#pragma once
// Last unfiltered result of a few standard reports, kept as JSON in the
// table DatasetCacheJSON of the working database (fappDATA/data.sqlite), so
// a report opened again shows at once. Every call opens its own connection;
// none shows a message: a cache that fails only costs a recomputation.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/dataset.h"

namespace DatasetCACHE {

// True when an entry exists under the name (false without table or database).
bool DatasetCacheJSONExists(const std::string& name);
// The stored table, or null when there is none or it is not a consistent table.
std::shared_ptr<Dataset> LoadDatasetFromCacheAsJSON(const std::string& name);
// Stores the table under the name, replacing an earlier entry.
bool SaveDatasetToCacheAsJSON(const Dataset* table, const std::string& name, const std::string& sourceFile,
                              const std::string& companyIdent, const std::string& fiscalYear);
// Drops the whole cache; false when there was none or the database is missing.
bool DatasetCacheDelete();

// Entries that are served only while they still describe what they were
// made from: the same `inputs` (the settings, terms and filter the report
// read, as one text) and the working database's content unchanged since the
// entry was stored. Any committed change of the file, by any path or
// program, makes every entry miss; so does another inputs text. The entry
// itself is the one under `report` above, beside it the table
// DatasetCacheKey keeps its inputs and the moment of the content.
// `note` receives the banner text the result was shown with.
std::shared_ptr<Dataset> LoadCurrentDataset(const std::filesystem::path& database, const std::string& report,
                                            const std::string& inputs, std::string* note = nullptr);
// Stores the table as the current entry of `report`; false when it could
// not be stored or the store could not be confirmed (then no entry is served).
bool SaveCurrentDataset(const std::filesystem::path& database, const Dataset* table, const std::string& report,
                        const std::string& inputs, const std::string& note = {});
// SQLite's file change counter of the database: it moves with every
// committed write transaction. None when the file cannot be read as one.
std::optional<std::uint32_t> DatabaseChangeCounter(const std::filesystem::path& database);

// The JSON form of a table; throws std::out_of_range when its last row is
// incomplete and std::invalid_argument for text that is not UTF-8.
std::string DatasetToJSON(const Dataset& table);
// The table of a JSON text, or null when anything is missing, of the wrong
// kind, or when the cells do not fill rowcount rows of the columns exactly.
std::shared_ptr<Dataset> DatasetFromJSON(std::string_view json);

}  // namespace DatasetCACHE
