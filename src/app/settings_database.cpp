/*
 * Brings the encrypted settings file into a usable state and can move it to another key.
 * Preparation creates the file when it is missing, opens and checks it, and only then adds absent
 * tables and the Soort column and reads the stored version. Re-keying compares the whole content
 * before and after. A file still under its old key has to be re-keyed first, since preparation
 * with the new key leaves it unopened and untouched.
 */
#include "app/settings_database.h"

#include <system_error>
#include <vector>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"

namespace sorvex::app {

// Every mark must be unique, because preparation decides by the mark alone which tables are
// absent.
const std::array<SettingsTable, 8>& SettingsTables() {
  static const std::array<SettingsTable, 8> tables = {{
      {'A', "Algemeen", "CREATE TABLE Algemeen (Tag TEXT,Info TEXT)"},
      {'B', "Swap", "CREATE TABLE Swap (Code TEXT, Naam TEXT, Jaar TEXT, Datum TEXT, Soort TEXT)"},
      {'C', "Filters", "CREATE TABLE Filters (Code TEXT, Naam TEXT, JSON TEXT, Datum TEXT)"},
      {'D', "Zoektermen", "CREATE TABLE Zoektermen (Zoekterm TEXT, Zoekgroep TEXT)"},
      {'E', "Zoekgroep", "CREATE TABLE Zoekgroep (Zoektgroep TEXT, GroepAanUit TEXT, versie TEXT)"},
      {'F', "Mappinggroep", "CREATE TABLE Mappinggroep (Mappinggroep TEXT, Standaard TEXT, versie TEXT)"},
      {'G', "Mappings",
       "CREATE TABLE Mappings (Mappingnr TEXT, BP TEXT, Omschrijving TEXT, Niveau TEXT, Mappinggroep TEXT)"},
      {'H', "Formdata", "CREATE TABLE Formdata (Key TEXT, Form TEXT, Value TEXT)"},
  }};
  return tables;
}

namespace {

// Runs a statement whose failure the preparation ignores by design.
void tryExec(db::Connection& c, const char* sql) {
  try {
    c.exec(sql);
  } catch (const db::Error&) {
  }
}

}  // namespace

SettingsPreparation PrepareSettingsDatabase(const std::filesystem::path& file, const std::string& key,
                                            UserNotifier& notifier) {
  SettingsPreparation out;
  if (file.empty() || key.empty()) return out;

  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    try {
      // This connection ends with the block; a new file then takes the same path of opening,
      // checking and adding tables as an existing one.
      auto created = db::Connection::openEncrypted(file, key, db::OpenMode::ReadWriteCreate);
    } catch (const db::Error& e) {
      notifier.Message(std::string("Fout met aanmaken database. Fout : ") + e.what());
      out.creationFailed = true;
      return out;
    }
  }

  // A wrong key, a damaged file or something else under the name: not
  // opened, and nothing below may write to it.
  db::Connection conn;
  // The marks of the known tables found in the file: one with just Algemeen and Swap gives A and
  // B, so the tables marked C to H are created below.
  std::string marks;
  try {
    conn = db::Connection::openEncrypted(file, key, db::OpenMode::ReadWrite);
    // The file is small; a truncated one must not be "repaired" by adding tables.
    if (!EqualsNoCase(conn.queryText("PRAGMA quick_check").value_or(""), "ok")) return out;
    auto st = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.step()) {
      const std::string name = st.getText(0);
      for (const auto& t : SettingsTables())
        if (EqualsNoCase(name, t.name)) marks += t.mark;
    }
  } catch (const db::Error&) {
    return out;
  }
  // Set before the repairs, so a repair that fails still leaves the file reported as opened.
  out.opened = true;

  bool missing = false;
  for (const auto& t : SettingsTables()) missing |= marks.find(t.mark) == std::string::npos;
  if (missing) {
    try {
      // The missing tables are added in one transaction. A statement that fails is swallowed by
      // tryExec, so the loop still goes on to the remaining tables.
      db::Transaction tx(conn);
      for (const auto& t : SettingsTables())
        if (marks.find(t.mark) == std::string::npos) tryExec(conn, t.ddl);
      tx.commit();
    } catch (const db::Error&) {
    }
  }

  // Files from before the kind of a parked copy was kept.
  bool hasSoort = false;
  try {
    hasSoort = conn.columnExists("Swap", "Soort");
  } catch (const db::Error&) {
  }
  // This comes after the creation of tables: a Swap table just made has the column already, while
  // an older one gains it and has every row set to 'ONB'.
  if (!hasSoort) {
    tryExec(conn, "ALTER TABLE Swap ADD COLUMN Soort TEXT;");
    tryExec(conn, "UPDATE Swap SET Soort = 'ONB'");
  }

  try {
    auto st = conn.prepare("SELECT Tag, Info FROM Algemeen");
    // With several matching rows the last one read wins; a read that fails halfway keeps what was
    // found until then.
    while (st.step())
      if (EqualsNoCase(st.getText(0), "Progversion")) out.storedVersion = st.getText(1);
  } catch (const db::Error&) {
  }
  return out;
}

namespace {

// Every row of every table, as text: what a re-keyed file must hold again.
std::string SettingsContent(db::Connection& c) {
  std::string out;
  std::vector<std::string> tables;
  // The fixed order of tables here, and of rows by rowid below, lets two readings of the same
  // content give the same text.
  auto names = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (names.step()) tables.push_back(names.getText(0));
  for (const std::string& table : tables) {
    out += table + '\x1e';
    auto rows = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
    while (rows.step()) {
      // A NULL becomes a single zero byte, which keeps it apart from an empty text. Each value
      // ends in 0x1f and each row in 0x1e, so a row with "ab" and "" differs from one with "a" and
      // "b".
      for (int i = 0; i < rows.columnCount(); ++i)
        out += (rows.isNull(i) ? std::string("\x00", 1) : rows.getText(i)) + '\x1f';
      out += '\x1e';
    }
  }
  return out;
}

// Finds out by trying: a key that does not fit makes openEncrypted throw. The connection is
// dropped at once, and read-only mode keeps the trial from changing the file.
bool OpensWith(const std::filesystem::path& file, const std::string& key) {
  try {
    db::Connection::openEncrypted(file, key, db::OpenMode::ReadOnly);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

}  // namespace

SettingsRekeying RekeySettingsDatabase(const std::filesystem::path& file, const std::string& oldKey,
                                       const std::string& key) {
  SettingsRekeying out;
  std::error_code ec;
  if (key.empty() || oldKey.empty() || key == oldKey || !std::filesystem::is_regular_file(file, ec)) return out;
  // The new key is tried first, so a repeated call on a file already re-keyed ends here, with
  // rekeyed false and no problem text.
  if (OpensWith(file, key) || !OpensWith(file, oldKey)) return out;
  // Fills in the problem and returns the result with rekeyed still false, so every failing step
  // below can leave in one statement.
  const auto failed = [&](const std::string& why) {
    out.problem = "De instellingen (" + file.string() +
                  ") zijn nog versleuteld zoals een eerdere versie van het programma dat deed, en konden "
                  "niet met de eigen sleutel van deze installatie worden versleuteld: " +
                  why + ". Ze blijven zo tot de volgende start, die het opnieuw probeert.";
    return out;
  };
  std::string before;
  try {
    auto c = db::Connection::openEncrypted(file, oldKey, db::OpenMode::ReadWrite);
    // A damaged file is left as it is; re-keying would rewrite the damage.
    if (!EqualsNoCase(c.queryText("PRAGMA quick_check").value_or(""), "ok"))
      return failed("het bestand is beschadigd");
    // Must be read before the key changes; it is the reference for the comparison below.
    before = SettingsContent(c);
    c.rekeyEncrypted(key);
  } catch (const db::Error& e) {
    return failed(db::UserCause(e));
  }
  // The transaction of the re-key either stands whole or not at all: the
  // file opens with one of the two keys, and must hold what it held.
  try {
    // The connection that did the re-key is gone by now, so this reads the file afresh and with
    // the new key.
    auto c = db::Connection::openEncrypted(file, key, db::OpenMode::ReadOnly);
    if (SettingsContent(c) != before) return failed("na het versleutelen was de inhoud niet meer dezelfde");
  } catch (const db::Error& e) {
    return failed(db::UserCause(e));
  }
  out.rekeyed = true;
  return out;
}

bool bBestaatKOLOMmain(const std::filesystem::path& file, const std::string& key, const std::string& table,
                       const std::string& column) {
  db::Connection conn;
  try {
    // This mode does not create a file, so asking about a missing one gives false and leaves
    // nothing behind.
    conn = db::Connection::openEncrypted(file, key, db::OpenMode::ReadWrite);
  } catch (const db::Error&) {
    return false;
  }
  for (const auto& c : conn.columns(table))
    if (EqualsNoCase(c.name, column)) return true;
  return false;
}

bool bBestaatKOLOMmain(const std::string& table, const std::string& column) {
  return bBestaatKOLOMmain(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey, table, column);
}

// The path and key are read at the moment of the call, so both must be set before it; while either
// is empty, nothing is touched and the result keeps its defaults.
SettingsPreparation PrepareSettingsDatabase() {
  return PrepareSettingsDatabase(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey, Notifier());
}

}  // namespace sorvex::app
