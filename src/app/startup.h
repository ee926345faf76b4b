#pragma once
// The part of the opening sequence that comes before the command line and
// the windows: program identity, the settings key, the data folder,
// main.sqlite with its version walk, and the settings in module state.
// Runs without a display, so the command-line conversion can use it.
#include <filesystem>
#include <memory>
#include <string>

#include "core/user_notifier.h"

namespace sorvex::jobs {
class DataFolderHold;
}

namespace sorvex::app {

inline constexpr const char* kProgramVersion = "2.15a";
inline constexpr const char* kProgramName = "Sorvex";

// The folder that holds the running program.
std::filesystem::path ExecutableFolder();

// The data folder: the path written in lokatie.ini beside the program when
// that file exists and holds an absolute path (trimmed), else "Sorvex" in
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share). A
// lokatie.ini that cannot be used is told through the notifier.
std::filesystem::path FindDataFolder(const std::filesystem::path& exeFolder, UserNotifier& notifier);

// Whether a file of the data folder is one the program makes there: the
// working and settings databases with their journals and logs, the lock,
// parked copies and the temporary copies of a restore or import.
bool IsProgramFile(const std::string& name);

// Settings that have no module property of their own.
struct StartupSettings {
  bool csvSplit = false;   // "CSVsplit"
  std::string lastExport;  // "LASTEXPORT"
};

// Reads the settings into module state, in the order of the settings table.
StartupSettings ApplySettings();

struct Startup {
  bool ok = false;  // false: main.sqlite could not be created (the user was told)
  // main.sqlite exists but could not be opened: the defaults are in force
  // for this run (the user was told) and the file is left untouched.
  bool settingsDefaulted = false;
  StartupSettings settings;
  // A window's hold on the data folder, for as long as the window is open;
  // null when none was asked for or another program holds the folder.
  std::shared_ptr<jobs::DataFolderHold> hold;
  // The folder is held by another program (the user was told).
  bool heldElsewhere = false;
};

// What the user is told when main.sqlite cannot be opened.
std::string SettingsUnavailableMessage(const std::filesystem::path& file);

// Sets the version texts and the key, finds and creates the data folder,
// prepares main.sqlite, walks and stores the program version and applies
// the settings. With holdDataFolder (a window) the data folder is held
// first, before anything in it is touched: when another program holds it
// the start stops there.
Startup PrepareProgram(const std::filesystem::path& exeFolder, UserNotifier& notifier, bool holdDataFolder = false);

}  // namespace sorvex::app
