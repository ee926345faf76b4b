/*
 * Rewrites country names in the Adressen table to two-letter codes looked up in a separate SQLite
 * file opened read-only. That reference is opened and probed first; the lambda given to
 * RunOnDatabase then walks the candidate rows, reduces each name to a key, finds its code through
 * a cache and updates the row by rowid. The updates share one transaction, committed after a last
 * cancellation check, while the control object carries total and progress. Names without a usable
 * code keep their text.
 */
#include "database/country_codes.h"

#include <optional>
#include <system_error>
#include <unordered_map>

#include "core/db.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/text_utilities.h"

namespace sorvex::database {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result points into the caller's buffer, so that buffer must outlive it.
std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::filesystem::path CountryAliasFile() { return ResourceFolder() / "countryalias.sqlite"; }

TaskOutcome UpdateCountriesToIso2(const std::filesystem::path& file, const std::filesystem::path& aliasFile,
                                  TaskControl& control) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(aliasFile, ec))
    return {TaskEnd::Failed, "countryalias.sqlite niet gevonden in Resources.", 0};
  db::Connection aliases;
  try {
    aliases = db::Connection(aliasFile, db::OpenMode::ReadOnly);
    // A file that is not a database only shows on the first read.
    aliases.queryInt("SELECT count(*) FROM sqlite_master");
  } catch (const db::Error& e) {
    return {TaskEnd::Failed, std::string("Kan countryalias.sqlite niet openen: ") + e.what(), 0};
  }
  return RunOnDatabase(file, control, [&](db::Connection& conn) {
    auto lookup = aliases.prepare("SELECT ISO2 FROM countryalias WHERE alias = ?1 LIMIT 1");
    auto update = conn.prepare("UPDATE Adressen SET country = ?1 WHERE rowid = ?2");
    // Trim strips spaces only, so "NL" followed by a tab counts three characters and is still a
    // candidate.
    const char* where = "FROM Adressen WHERE country IS NOT NULL AND Trim(country) <> '' AND Length(Trim(country)) <> 2";
    control.iUITVtotaal = conn.queryInt(std::string("SELECT count(*) ") + where);
    db::Transaction tx(conn);
    auto candidates = conn.prepare(std::string("SELECT rowid, country ") + where);
    // Written forms repeat a lot: each key is looked up once.
    std::unordered_map<std::string, std::optional<std::string>> codes;
    std::int64_t done = 0, changed = 0;
    while (candidates.step()) {
      const auto rowid = candidates.getInt(0);
      auto key = DeclaratiesADF::sNormalizeCountryKey(candidates.getTextView(1));
      auto it = codes.find(key);
      if (it == codes.end()) {
        // Stays empty for an unknown key and is cached that way, so misses are not queried again
        // either.
        std::optional<std::string> code;
        lookup.bind(1, key);
        if (lookup.step() && !lookup.isNull(0)) {
          auto c = ToUpperUtf8(TrimWhite(lookup.getTextView(0)));
          // A listed code of another length counts as no match; writing it would leave the row a
          // candidate on the next run.
          if (CharCount(c) == 2) code = std::move(c);
        }
        // SQLite accepts no new binding on a stepped statement until it is reset.
        lookup.reset();
        it = codes.emplace(std::move(key), std::move(code)).first;
      }
      if (it->second) {
        update.bind(1, *it->second).bind(2, rowid);
        update.run();
        ++changed;
      }
      if (++done % 1024 == 0) {
        control.iUITVcount = done;
        ThrowIfCancelled(control);
      }
    }
    // The loop reports multiples of 1024 only: with 2500 rows it stops at 2048, and this adds the
    // rest.
    control.iUITVcount = done;
    ThrowIfCancelled(control);
    tx.commit();
    return TaskOutcome{TaskEnd::Completed, {}, changed};
  });
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

std::string sNormalizeCountryKey(std::string_view text) {
  const auto ascii = NonASCIIReplace(text);
  std::string s;
  s.reserve(ascii.size());
  for (char c : sorvex::database::TrimWhite(ascii)) {
    // Dropped without leaving a space: "Cote d'Ivoire" gives "cote divoire".
    if (c == '\'' || c == '?') continue;
    if (c == '.' || c == ',' || c == '-') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Runs of spaces shrink to one as they are written.
    if (c == ' ' && !s.empty() && s.back() == ' ') continue;
    s += c;
  }
  // Punctuation at either end has become a space by now: "U.S.A." stands as "u s a " before this
  // second trim.
  return std::string(sorvex::database::TrimWhite(s));
}

sorvex::database::TaskOutcome iUpdateAdressenCountryToISO2(sorvex::database::TaskControl& control) {
  return sorvex::database::UpdateCountriesToIso2(sorvex::database::WorkingDatabaseFile(),
                                                 sorvex::database::CountryAliasFile(), control);
}
}  // namespace DeclaratiesADF
