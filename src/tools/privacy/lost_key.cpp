/*
 * Decides whether the key a privacy check works with can be had, words the question when it
 * cannot, and carries out the user's consent. MakeCheckKeyReady leads: it asks CheckKeyNeedOf for
 * the need, puts the matching question, starts a key if necessary, then asks for the need again
 * before dropping a table. Nothing is kept between calls, so each answer reflects the settings,
 * key and database as they are at that moment.
 */
#include "tools/privacy/lost_key.h"

#include <exception>
#include <system_error>

#include "core/db.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/check_keys.h"
#include "tools/privacy/citizen_number_check.h"
#include "tools/privacy/names_left.h"

namespace sorvex::tools {

namespace {

struct CheckNames {
  const char* table;
  const char* setting;
  const char* who;
  const char* tool;
  // Fills the gap after "onthoudt" in the question, so it has to read as the object of that
  // sentence.
  const char* what;
};

CheckNames NamesOf(PrivacyCheck check) {
  if (check == PrivacyCheck::Names)
    return {kRememberedNames, "Naamcontrolesleutel", "Naamcontrole", "Anonimiseren", "de vervangen namen"};
  return {kRememberedCitizenNumbers, "BSNcontroleSleutel", "BSN controle", "BSN nummers verwijderen",
          "de verwijderde nummers"};
}

// The tag of the key the earlier runs' hashes were made under ("" when
// there are none or they carry none).
std::string EarlierTag(const std::filesystem::path& data, const char* table) {
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    if (!c.tableExists(table)) return {};
    // One row's salt stands for the whole table. The tag is what follows the first dot: "ab.cd"
    // gives "cd", while a salt without a dot, or a table without rows, gives "".
    const std::string salt = c.queryText(std::string("SELECT zout FROM \"") + table + "\" LIMIT 1").value_or("");
    const std::size_t dot = salt.find('.');
    return dot == std::string::npos ? std::string() : salt.substr(dot + 1);
  } catch (const std::exception&) {
    // An empty tag makes CheckKeyNeedOf answer Ready, so the run goes on to the tool.
    return {};  // the tool itself reports a database it cannot open
  }
}

constexpr const char* kStartNew = "Nieuwe sleutel beginnen";
constexpr const char* kCancel = "Annuleren";

}  // namespace

CheckKeyNeed CheckKeyNeedOf(const std::filesystem::path& data, PrivacyCheck check) {
  const CheckNames n = NamesOf(check);
  if (SettingsReadable()) {
    // Another settings database under the same name: the earlier checks
    // hold until the one they were made under is back (the tool says so).
    return CheckKeyNeed::Ready;
  }
  // Comes before the look at earlier hashes, so this answer can hide that those are unreadable
  // too; MakeCheckKeyReady finds that out by asking again.
  if (!HasOwnCheckKey()) return CheckKeyNeed::SettingsUnreadable;
  const std::string tag = EarlierTag(data, n.table);
  if (!tag.empty() && CheckKeyWithTag(n.setting, n.who, tag).key.empty()) return CheckKeyNeed::EarlierUnreadable;
  return CheckKeyNeed::Ready;
}

std::string CheckKeyQuestion(CheckKeyNeed need, PrivacyCheck check) {
  const CheckNames n = NamesOf(check);
  const std::string tool = std::string("\u201C") + n.tool + "\u201D";
  switch (need) {
    case CheckKeyNeed::Ready: return {};
    case CheckKeyNeed::SettingsUnreadable:
      return "De instellingen (main.sqlite) kunnen niet worden gelezen: hun sleutelbestand (instellingen.sleutel) "
             "ontbreekt of hoort bij een andere installatie. " + tool + " onthoudt " + n.what +
             " voor de controle na afloop alleen onleesbaar gemaakt met een sleutel uit die instellingen, en die is "
             "nu niet beschikbaar.\n\nU kunt een nieuwe sleutel voor de controle beginnen. De instellingen blijven "
             "bewaard zoals ze zijn en zijn weer te gebruiken zodra het oude sleutelbestand terug is; de controles "
             "van eerdere keren kunnen met de nieuwe sleutel niet worden gelezen en vervallen.\n\nOf annuleer, zet "
             "het oude sleutelbestand terug en start Sorvex opnieuw.";
    case CheckKeyNeed::EarlierUnreadable:
      return tool + ": wat een eerdere keer voor de controle is onthouden, is vastgelegd met een sleutel die hier "
             "niet beschikbaar is (van een verloren sleutelbestand of een andere instellingendatabase) en kan niet "
             "worden gelezen.\n\nU kunt met een nieuwe sleutel beginnen: de controles van eerdere keren vervallen, "
             "de controle na afloop kijkt naar wat deze keer wordt vervangen of verwijderd.\n\nOf annuleer, zet "
             "het oude sleutelbestand terug en start Sorvex opnieuw.";
  }
  // Reached only by a value outside the enumerators, as each of those returns above.
  return {};
}

bool MakeCheckKeyReady(const std::filesystem::path& data, PrivacyCheck check, UserNotifier& user) {
  const CheckKeyNeed need = CheckKeyNeedOf(data, check);
  if (need == CheckKeyNeed::Ready) return true;
  if (!user.ConfirmAs(CheckKeyQuestion(need, check), kStartNew, kCancel)) return false;
  if (need == CheckKeyNeed::SettingsUnreadable) {
    // An empty text means success. The earlier checks are still untouched here, since their table
    // is dropped only further down.
    if (const std::string problem = StartOwnCheckKey(); !problem.empty()) {
      user.Message(problem + " Er is niets gewijzigd.");
      return false;
    }
  }
  // The need is worked out afresh because a key started above turns SettingsUnreadable into Ready
  // or EarlierUnreadable. The user is not asked twice: both questions already say that the earlier
  // checks lapse.
  if (CheckKeyNeedOf(data, check) == CheckKeyNeed::EarlierUnreadable) {
    const CheckNames n = NamesOf(check);
    // Declared outside the try block, so the connection closes before the lock goes.
    const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
    if (!lock.held()) {
      user.Message(lock.problem());
      return false;
    }
    try {
      db::Connection c(data, db::OpenMode::ReadWrite);
      // With the table gone EarlierTag finds nothing, and the next CheckKeyNeedOf no longer
      // answers EarlierUnreadable.
      c.exec(std::string("DROP TABLE IF EXISTS \"") + n.table + "\"");
    } catch (const std::exception& e) {
      user.Message(std::string("De controles van eerdere keren konden niet worden verwijderd: ") + e.what() +
                   " Er is niets gewijzigd.");
      return false;
    }
  }
  return true;
}

}  // namespace sorvex::tools
