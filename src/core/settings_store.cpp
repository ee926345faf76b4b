#include "core/settings_store.h"

#include <sys/stat.h>

#include <array>
#include <optional>

#include "core/db.h"
#include "core/module_state.h"
#include "core/user_folders.h"
#include "core/text.h"

namespace DECLenFUNCTIES {

namespace {

// Opens main.sqlite without creating it: no file, no key or a wrong key
// all give no connection.
std::optional<sorvex::db::Connection> openSettings() {
  try {
    return OpenSettingsDatabase();
  } catch (const sorvex::db::Error&) {
    return std::nullopt;
  }
}

// The value column of the rows matching the key columns; "" unless exactly
// one row matches.
template <typename... Keys>
std::string readSingle(std::string_view sql, const Keys&... keys) {
  auto conn = openSettings();
  if (!conn) return {};
  try {
    auto st = conn->prepare(sql);
    st.bindAll(keys...);
    if (!st.step()) return {};
    std::string value = st.getText(0);
    if (st.step()) return {};
    return value;
  } catch (const sorvex::db::Error&) {
    return {};
  }
}

// Replaces the rows of a key with one row. Delete and insert commit
// together, so a failing insert cannot leave the setting removed.
template <typename Fill>
void replaceRows(Fill&& fill) {
  auto conn = openSettings();
  if (!conn) return;
  try {
    sorvex::db::Transaction tx(*conn);
    fill(*conn);
    tx.commit();
  } catch (const sorvex::db::Error&) {
  }
}

}  // namespace

sorvex::db::Connection OpenSettingsDatabase() {
  if (bSettingsUnavailable.load()) throw sorvex::db::Error(1, "de instellingendatabase kon niet worden geopend");
  if (DBfolderALG.empty()) throw sorvex::db::Error(1, "geen instellingendatabase ingesteld");
  if (sALGkey.empty()) throw sorvex::db::Error(1, "geen sleutel voor de instellingendatabase");
  return sorvex::db::Connection::openEncrypted(DBfolderALG, sALGkey, sorvex::db::OpenMode::ReadWrite);
}

std::string SettingsFileStamp() {
  const std::filesystem::path& file = DBfolderALG;
  std::string stamp = file.string() + '\n' + sALGkey;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0)
    stamp += '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
             std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
             std::to_string(st.st_mtim.tv_nsec);
  return stamp;
}

std::string sGetALGEMEEN(const std::string& tag) {
  return readSingle("SELECT Info FROM Algemeen WHERE Tag = ?", tag);
}

void SetALGEMEEN(const std::string& tag, const std::string& info) {
  replaceRows([&](sorvex::db::Connection& c) {
    c.execute("DELETE FROM Algemeen WHERE Tag = ?", tag);
    c.execute("INSERT INTO Algemeen (Tag, Info) VALUES (?, ?)", tag, info);
  });
}

std::string sGetFORM(const std::string& key, const std::string& form) {
  return readSingle("SELECT Value FROM Formdata WHERE Key = ? AND Form = ?", key, form);
}

void SetFORM(const std::string& key, const std::string& form, const std::string& value) {
  replaceRows([&](sorvex::db::Connection& c) {
    c.execute("DELETE FROM Formdata WHERE Key = ? AND Form = ?", key, form);
    c.execute("INSERT INTO Formdata (Key, Form, Value) VALUES (?, ?, ?)", key, form, value);
  });
}

std::vector<std::string> VersionWalk(const std::string& startVersion, const std::string& runningVersion) {
  static constexpr std::array<const char*, 17> kChain = {
      "2.0", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7", "2.8",
      "2.9", "2.10", "2.11", "2.12", "2.13", "2.14", "2.15", "2.15a"};
  const std::string running = sorvex::ToLowerUtf8(runningVersion);
  std::vector<std::string> moves;
  std::string current = startVersion;
  for (;;) {
    size_t at = kChain.size();
    for (size_t i = 0; i < kChain.size(); ++i) {
      if (sorvex::EqualsNoCase(current, kChain[i])) {
        at = i;
        break;
      }
    }
    if (at + 1 >= kChain.size()) break;  // unknown, or the last of the chain
    current = kChain[at + 1];
    moves.push_back(current);
    // Text order, so "2.2" counts as later than "2.15a".
    if (sorvex::ToLowerUtf8(current) >= running) break;
  }
  return moves;
}

void Updatebegeleider(const std::string& startVersion) {
  // No version so far needs work on the way; the walk is the hook for one.
  (void)VersionWalk(startVersion, sProgvers);
}

std::filesystem::path fSpecialFolder() {
  try {
    if (auto d = sorvex::platform::DocumentsFolder()) return *d;
    if (auto h = sorvex::platform::HomeFolder()) return *h;
  } catch (...) {
  }
  return "/";
}

}  // namespace DECLenFUNCTIES
