/*
 * Builds the texts that tell the user which loaded administrations a correction reaches.
 * AdministrationsOf supplies the list that both ScopedQuestion and ChangedNote turn into words
 * through Named and Listed. Two results of CountPerAdministration go through Difference, whose map
 * ChangedNote looks up by company code and year.
 */
#include "app/correction_scope.h"

#include <system_error>

#include "core/module_state.h"

namespace sorvex::app {

namespace {

constexpr std::size_t kMostNamed = 8;

std::string Named(const filters::LoadedAdministrationRow& a) {
  return a.ident + " \"" + a.name + "\" " + a.year;
}

// "A, B en C"; beyond kMostNamed the rest as a count.
std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  // A cut list gives up one more place, so the remainder is at least 2 and the plural "andere"
  // fits: 9 items show 7 and "en 2 andere".
  const std::size_t shown = items.size() > kMostNamed ? kMostNamed - 1 : items.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += i + 1 == items.size() ? " en " : ", ";
    out += items[i];
  }
  if (shown < items.size()) out += " en " + std::to_string(items.size() - shown) + " andere";
  return out;
}

}  // namespace

LoadedAdministrations AdministrationsOf(const std::filesystem::path& data) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data, ec)) return {};
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    return filters::LoadedAdministrationRows(c);
  } catch (const db::Error&) {
    return {};
  }
}

std::string ScopedQuestion(const std::string& question, const LoadedAdministrations& loaded) {
  if (loaded.size() < 2) return question;
  std::vector<std::string> names;
  for (const auto& a : loaded) names.push_back(Named(a));
  // The filter only adds a phrase; the names listed are not narrowed by it.
  const bool filtered = !DeclaratiesADF::sFILTERentity.get().empty() || !DeclaratiesADF::sFILTERyear.get().empty();
  return question + "\n\nDit geldt voor alle " + std::to_string(loaded.size()) + " geladen administraties" +
         (filtered ? ", ook die buiten het hoofdfilter" : "") + ": " + Listed(names) + ".";
}

std::string ChangedNote(const LoadedAdministrations& loaded, const std::optional<CountsPerAdministration>& changes) {
  if (loaded.size() < 2) return {};
  std::vector<std::string> names;
  for (const auto& a : loaded) {
    // No counts means unknown, so all are named; an empty map means nothing changed.
    if (!changes) {
      names.push_back(Named(a));
      continue;
    }
    const auto it = changes->find({a.ident, a.year});
    if (it != changes->end() && it->second != 0) names.push_back(Named(a) + " (" + std::to_string(it->second) + ")");
  }
  if (names.empty()) return "\nIn geen van de geladen administraties is iets gewijzigd.";
  return std::string(changes ? "\nGewijzigd in: " : "\nAangepast in alle geladen administraties: ") + Listed(names) +
         ".";
}

std::optional<CountsPerAdministration> CountPerAdministration(db::Connection& conn, const std::string& table,
                                                              const std::string& where) {
  try {
    if (!conn.tableExists(table) || !conn.columnExists(table, "companyIdent") ||
        !conn.columnExists(table, "fiscalYear"))
      return std::nullopt;
    CountsPerAdministration out;
    // NULL and '' fall into one group here; separate groups would share a map key and overwrite
    // each other. The condition is inserted as SQL text, without the word WHERE.
    db::Statement st = conn.prepare("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, ''), COUNT(*) FROM " +
                                    db::quoteIdent(table) + (where.empty() ? "" : " WHERE " + where) +
                                    " GROUP BY 1, 2");
    while (st.step()) out[{st.getText(0), st.getText(1)}] = st.getInt(2);
    return out;
  } catch (const db::Error&) {
    return std::nullopt;
  }
}

CountsPerAdministration Difference(const CountsPerAdministration& before, const CountsPerAdministration& after) {
  // Starting from the earlier counts keeps a key that has vanished since: 5 before and none after
  // stays 5, while 5 and 5 leave a 0 that ChangedNote skips.
  CountsPerAdministration out = before;
  for (const auto& [key, n] : after) out[key] -= n;
  return out;
}

}  // namespace sorvex::app
