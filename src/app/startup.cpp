#include "app/startup.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "app/settings_database.h"
#include "app/settings_key.h"
#include "app/settings_switches.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/private_files.h"
#include "core/number_text.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "jobs/data_folder_cleanup.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/check_keys.h"

namespace sorvex::app {

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

namespace {

std::filesystem::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / kProgramName;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / kProgramName;
}

}  // namespace

bool IsProgramFile(const std::string& name) {
  std::string_view base = name;
  for (std::string_view suffix : {"-journal", "-wal", "-shm"})
    if (base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix) {
      base.remove_suffix(suffix.size());
      break;
    }
  for (std::string_view own : {"data.sqlite", "main.sqlite"})
    if (base == own) return true;
  if (name == jobs::DataFolderLockFile(".").filename().string()) return true;
  for (std::string_view suffix : {".swap", ".restore", ".import-tmp"})
    if (base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix) return true;
  return false;
}

std::filesystem::path FindDataFolder(const std::filesystem::path& exeFolder, UserNotifier& notifier) {
  const auto ini = exeFolder / "lokatie.ini";
  std::error_code ec;
  if (std::filesystem::is_regular_file(ini, ec)) {
    std::ifstream in(ini, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A trailing line end is part of every hand-written file; a relative path
    // would depend on the folder the program happens to be started from.
    const std::filesystem::path written(Trim(content));
    if (written.is_absolute()) return written;
    notifier.Message("De map in " + ini.string() + " is geen volledig pad en wordt niet gebruikt: \"" +
                     Trim(content) + "\". De standaard gegevensmap wordt gebruikt.");
  }
  return DefaultDataFolder();
}

StartupSettings ApplySettings() {
  namespace ADF = DeclaratiesADF;
  namespace DF = DECLenFUNCTIES;
  auto get = [](const char* tag) { return DF::sGetALGEMEEN(tag); };
  auto is = [](const std::string& v, const char* word) { return EqualsNoCase(v, word); };

  std::string v = get("CheckRelations");
  ADF::bCheckRelaties = v.empty() || is(v, "true");
  ADF::bUniekeCompanyID = is(get("UniekeCompanyID"), "true");
  ADF::bPeriode = !is(get("PrefixPeriode"), "false");
  v = get("OnlyFirstOB");
  ADF::bOBonlyFirstxaf = v.empty() || is(v, "true");
  v = get("ODS");
  ADF::bODS = !v.empty() && !is(v, "false");
  v = get("EXCELSPLIT");
  // A size outside the range the menu accepts (0 or less would never let a
  // part fill up) is brought into it here, before any writer sees it.
  if (!v.empty()) ADF::ISplitSET = StoredSplitSize(v);
  DF::bComprimeren = !is(get("DBcompress"), "false");
  DF::bSortADFfiles = is(get("SortADFfiles"), "true");

  StartupSettings out;
  out.csvSplit = is(get("CSVsplit"), "true");
  out.lastExport = get("LASTEXPORT");
  return out;
}

std::string SettingsUnavailableMessage(const std::filesystem::path& file) {
  return "De instellingen konden niet worden geopend (" + file.string() +
         "): de sleutel past niet of het bestand is beschadigd. Sorvex gebruikt nu de standaardinstellingen; "
         "het bestand wordt niet gewijzigd.";
}

namespace {

// A settings file made before installations had a key of their own, or
// under the earlier (stretched) form of this installation's key, is
// encrypted anew with the key's present form, while no job can change the
// folder. When that cannot be done now, this run opens it with the key it
// has, and the next start tries again.
void UseInstallationKey(const std::filesystem::path& folder, const SettingsKeyChoice& key,
                        UserNotifier& notifier) {
  namespace DF = DECLenFUNCTIES;
  // The key as earlier versions stretched it, then the built-in one.
  const std::vector<std::string> earlier = {key.key, BuiltInSettingsKey()};
  const jobs::DataFolderLock lock(folder);
  if (!lock.held()) {
    const auto opens = [](const std::string& k) {
      try {
        db::Connection::openEncrypted(DF::DBfolderALG, k, db::OpenMode::ReadOnly);
        return true;
      } catch (const db::Error&) {
        return false;
      }
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DF::DBfolderALG, ec) || opens(DF::sALGkey)) return;
    for (const std::string& k : earlier)
      if (opens(k)) {
        DF::sALGkey = k;
        return;
      }
    return;
  }
  for (const std::string& old : earlier) {
    const SettingsRekeying r = RekeySettingsDatabase(DF::DBfolderALG, old, DF::sALGkey);
    if (r.rekeyed) return;
    if (!r.problem.empty()) {
      notifier.Message(r.problem);
      DF::sALGkey = old;
      return;
    }
  }
}

}  // namespace

Startup PrepareProgram(const std::filesystem::path& exeFolder, UserNotifier& notifier, bool holdDataFolder) {
  namespace DF = DECLenFUNCTIES;
  Startup out;
  DF::sProgvers = kProgramVersion;
  DF::sProgname = kProgramName;
  const SettingsKeyChoice key = ChooseSettingsKey();
  DF::sALGkey = SettingsKeyInUse(key);
  // The privacy checks' own key, for when the settings cannot be read.
  if (const auto keyFile = SettingsKeyFile(); !keyFile.empty())
    tools::SetOwnCheckKeyFile(keyFile.parent_path() / "controle.sleutel");

  const auto folder = FindDataFolder(exeFolder, notifier);
  // For the user alone, also what an earlier version made there. A folder
  // that lokatie.ini names may be one the user keeps other files in: there
  // only the program's own files are tightened, and the folder only when
  // the program makes it.
  if (std::error_code ec; folder == DefaultDataFolder() || !std::filesystem::exists(folder, ec)) MakePrivateFolder(folder);
  if (folder == DefaultDataFolder())
    TightenPrivateFolder(folder, "data.sqlite");
  else
    TightenOwnFiles(folder, IsProgramFile, "data.sqlite");
  if (holdDataFolder) {
    auto hold = std::make_shared<jobs::DataFolderHold>(folder);
    if (hold->taken()) {
      notifier.Message(hold->problem());
      out.heldElsewhere = true;
      return out;
    }
    // A folder where no lock file can be made holds no settings either:
    // that failure is told below. Any other failure (a folder where the lock
    // file should be) is told now: no job of this window will change the
    // working database until it is mended. The folder's own lock is kept
    // meanwhile, so nobody else changes the database under this window.
    if (!hold->held() && !hold->unwritable()) notifier.Message(hold->problem());
    if (hold->held() || hold->holdsFolderOnly()) out.hold = std::move(hold);
  }
  DF::fappDATA = folder;
  DF::DBfolderALG = folder / "main.sqlite";
  DeclaratiesADF::fSWAPfolder = folder;
  // What a killed run left (a new working database, a temporary copy, a
  // change of data.sqlite cut off halfway) is cleared now, unless another
  // job holds the folder.
  jobs::RemoveLeftoversOfKilledRuns(folder);

  DF::bSettingsUnavailable = false;
  if (DF::sALGkey.empty()) {
    // No key to be had: nothing is made or written under a key that others know.
    DF::bSettingsUnavailable = true;
    out.settingsDefaulted = true;
    notifier.Message(key.problem);
    out.settings = ApplySettings();
    out.ok = true;
    return out;
  }
  if (key.installationKey) UseInstallationKey(folder, key, notifier);
  const auto prep = PrepareSettingsDatabase(DF::DBfolderALG, DF::sALGkey, notifier);
  if (prep.creationFailed) return out;
  if (!prep.opened) {
    DF::bSettingsUnavailable = true;
    out.settingsDefaulted = true;
    notifier.Message(SettingsUnavailableMessage(DF::DBfolderALG));
  }
  if (prep.opened && !EqualsNoCase(prep.storedVersion, DF::sProgvers)) {
    const std::string stored = prep.storedVersion.empty() ? DF::sProgvers : prep.storedVersion;
    DF::Updatebegeleider(stored);
    DF::SetALGEMEEN("Progversion", DF::sProgvers);
  }
  out.settings = ApplySettings();
  out.ok = true;
  return out;
}

}  // namespace sorvex::app
