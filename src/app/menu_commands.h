#pragma once
// The commands of the main menu, bound to the menu items by item name. The
// window's menu bar runs the command of a chosen item through Run; items
// whose function is not built yet tell the user so.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/export_commands.h"
#include "app/settings_switches.h"
#include "app/window_commands.h"
#include "database/task_control.h"

namespace sorvex::app {

inline constexpr const char* kNotAvailable = "Deze functie is in deze versie nog niet beschikbaar.";

// A command gets the index of the chosen item (0 for items without one)
// and answers whether it handled the choice; nothing depends on the answer.
using MenuHandler = std::function<bool(std::int64_t index)>;

class MenuCommands {
 public:
  // Registers the handler under the name; a later one replaces it.
  void Bind(std::string name, MenuHandler handler);
  bool Bound(std::string_view name) const;
  std::vector<std::string> Names() const;
  // The handler of the name; empty when none is bound.
  MenuHandler Handler(std::string_view name) const;
  // Runs the handler of the name; nothing when none is bound.
  std::optional<bool> Run(std::string_view name, std::int64_t index) const;

 private:
  std::map<std::string, MenuHandler, std::less<>> handlers_;
};

// What the commands need of the window around them.
struct MenuServices {
  MenuMarks* marks = nullptr;   // the check marks of the menu bar
  TextAsker askText;            // a one-line text; "" when cancelled
  std::function<void()> endProgram;
  // The choice dialogs; each answers "" when nothing was chosen.
  std::function<std::string()> askSubledgerKind;  // "CU|all", "SU|bb", ...
  std::function<std::string()> askMappingLevel;   // "1" to "5"
  std::function<std::string()> askOpeningPeriod;  // a period number as stored
  std::function<std::string(const std::string& request)> askTwoOption;  // "1", "2" or ""
  std::function<std::string()> askPeriodKind;                           // "EM" ... or ""
  // Runs the task window for the code in iTaskprogressBar and tells how the
  // task ended (the window has told the user of a failure).
  std::function<database::TaskEnd()> runTask;
  // The database copies: the export with its own save dialog; the file
  // chosen for an import ("" when cancelled); the main window's refresh
  // once another working database is in place.
  std::function<void()> exportDatabase;
  std::function<std::string()> chooseDatabaseCopy;
  std::function<void()> refreshMainWindow;
  // An export job of the format code: save dialog, job window, error report.
  std::function<void(const std::string& code)> runExportJob;
  // The account picker, shown modally (answers in sHuidig), and the about
  // window, shown without waiting.
  std::function<void()> showAccountPicker;
  std::function<void()> showAbout;
  // The filter and pivot dialog, shown modally.
  std::function<void()> showSmartFilter;
  // The windows of other parts of the program, by name (window_commands.h).
  WindowOpeners windows;
  // A save dialog (the planning sheet).
  SaveFileChooser chooseSaveFile;
};

// Binds a command to every leaf item of the menu bar.
void AddMenuHandlers(MenuCommands& commands, const MenuServices& services);

// The leaf items whose command only shows kNotAvailable with what is
// installed (analyses, tasks, writers) and the services' windows, in the
// order of the bar.
std::vector<std::string_view> NotAvailableItems(const MenuServices& services = {});

// ---- the reports ----

enum class ReportOperation { Numbered, Basics, Mapping, RgsRatio };

struct ReportCommand {
  std::string_view item;
  ReportOperation operation;
  std::int64_t number;
  std::string_view title;
  std::string_view cacheKey;  // "": computed on every request
};

// The reports the menu runs, in the order of the menu.
const std::vector<ReportCommand>& ReportCommands();

// Runs the report and shows its result in a new result viewer. A report
// with a cache key shows its stored result while no main filter is set,
// and stores a fresh unfiltered result; a stored result that cannot be read
// back is computed again, and a failed analysis (a table without columns) is
// never stored.
void RunReport(const ReportCommand& report);

// ---- the reports that ask first ----

enum class ReportInput { SubledgerKind, MappingLevel, OpeningPeriod };

struct InputReportCommand {
  std::string_view item;
  ReportInput input;
  ReportOperation operation;
  std::int64_t number;
  std::string_view title;  // the subledger reports add the chosen kind
};

const std::vector<InputReportCommand>& InputReportCommands();

// Asks through the service, then runs the report with the answer: a
// subledger report without a chosen kind ends without a viewer; the
// mapping overviews take a missing level as 0 (cut at level 1), the
// opening-balance comparison a missing period as empty.
void RunInputReport(const InputReportCommand& report, const MenuServices& services);

}  // namespace sorvex::app
