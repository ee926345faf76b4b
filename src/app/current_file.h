#pragma once
// What the main window's current-file panel says about the working database,
// and which export choices suit the kind of data it holds. Reading the
// database also sets the main kind and, for financial data, the company and
// year of the first header row and the options of the main filter.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::app {

inline constexpr const char* kNoAuditfile = "geen auditfile geopend";

struct CurrentFileRead {
  bool databaseExists = false;
  // Texts for the kind line and the file line; empty optional: leave as is.
  std::optional<std::string> kindLine;
  std::optional<std::string> fileLine;
  // Every loaded administration, a line each, where the file line names
  // several (it may show only some of them).
  std::string fileList;
  // False when reading ended on a failure: the refresh stops there.
  bool completed = false;
  // The database was in use (locked) and the read did not wait for it.
  bool busy = false;
  // Why reading failed, in Dutch; empty when it did not (or was busy).
  std::string problem;
};

// Steps of the refresh up to the closing of the connection: reads the kind
// letter and the header of dataFile and writes DeclaratiesADF::sADFmainType,
// sADFyear, sADFcompID and the main filter options as the kind requires.
// Never throws. Without waitForLocks a database locked by another
// connection (the index build) is not waited for: busy is set instead.
CurrentFileRead ReadCurrentFile(const std::filesystem::path& dataFile, bool waitForLocks = true);

// Whether the refresh brings a database of this main kind up to date.
bool MigratesOnRefresh(std::string_view mainType);
// Brings the working database the window shows up to date; what the user
// is to be told of it (a database of an earlier version whose
// administrations could not all be told apart): at every opening where no
// table could be told apart and its figures cannot be trusted; otherwise
// once per notice in a run of the program, and again when an opening finds
// it anew. Empty: nothing to say.
std::string BringShownDatabaseUpToDate(const std::filesystem::path& dataFile, std::string_view mainType);

// The export radio buttons, in the order the window lays them out for the
// refresh: every one but "RBdatabase", plus the filter button.
const std::vector<std::string>& KindBoundControls();

struct ExportChoices {
  bool known = false;           // a main kind the choices are set for
  bool selectDatabase = false;  // select RBdatabase first
  bool enableKindBound = false; // the controls of KindBoundControls(): enable or disable
  bool refreshMenu = false;
};

// The export choices for a main kind (letter case ignored).
ExportChoices ExportChoicesFor(std::string_view mainType);

}  // namespace sorvex::app
