#pragma once
// The automated export: the option form with its remembered ticks, and the
// run that writes every ticked standard report of the loaded administration
// as a spreadsheet file into one folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dataset.h"
#include "core/guarded.h"
#include "export/form_module.h"

namespace sorvex::autoexport {

inline constexpr const char* kOptionsForm = "ADFF01";

// Refills FormModule::FormData with the two headings and nine options, each
// ticked as remembered ("true" when nothing usable is stored).
void FormADFvullen();
std::string sGetFormValueFromDBADF(const std::string& tag);
// The current value of the entry at the position; std::out_of_range beyond
// the list.
std::string sGetFormValue(std::int64_t position);

// The distinct period numbers of the lines in text order; nullopt when the
// working database does not exist, empty when it cannot be read.
std::optional<std::vector<std::string>> PeriodNumbers(const std::filesystem::path& data);

// A file name that stays inside its folder on every system: no path
// separators, reserved or control characters, no leading dot or blank, and
// short enough for the file system.
std::string SafeFileName(std::string_view name);

// What a run needs, taken when it starts.
struct Request {
  std::filesystem::path data;          // the working database
  std::filesystem::path outputFolder;  // receives every file
  std::string openingPeriod;           // for the opening-balance comparison
  std::int64_t mappingLevel = 2;
  // The file-name prefix where the database tells no administrations.
  std::string companyIdent, fiscalYear;
  bool ods = false;                      // reports as ODS instead of XLSX
  std::vector<FormInfo> options;         // the option entries with their values
};

// Shared with the window while the run goes on.
struct Progress {
  Guarded<std::string> current;  // title of the report under way
  std::atomic<std::int64_t> count{0}, total{0};
  std::atomic<bool> cancel{false};
};

// The writers the run hands its tables to; each returns "" when the file
// was written, else what went wrong (and leaves no file under the name).
struct Writers {
  std::function<std::string(const Dataset& table, const std::filesystem::path& file, bool ods)> table;
  std::function<std::string(const std::filesystem::path& data, const std::filesystem::path& file)> transactions;
  std::function<void(const std::string& tag, const std::string& value)> remember;
};
// The program's own writers and the settings store.
Writers DefaultWriters();

struct Outcome {
  std::filesystem::path folder;  // where the files went
  std::vector<std::filesystem::path> written;
  std::vector<std::filesystem::path> replaced;  // existed before the run wrote them
  std::vector<std::string> failures;
  // Reports too long for one sheet: the chosen name and the part files
  // written instead (the chosen name itself is not written).
  std::vector<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>> split;
  // Why the run wrote nothing at all (the main filter selects nothing).
  std::string refused;
  bool cancelled = false;
};

Outcome Run(const Request& request, Progress& progress, const Writers& writers);

// What the user is told at the end: how many files went to which folder,
// and what was cancelled, failed or replaced.
std::string OutcomeText(const Outcome& outcome);

}  // namespace sorvex::autoexport
