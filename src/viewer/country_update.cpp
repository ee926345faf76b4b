/*
 * Copies a country from a relation's address rows in Adressen into Relaties.taxRegistrationCountry
 * and words the result for the user. FillTaxRegistrationCountry holds the data folder lock, walks
 * the relations inside one transaction, and clears the dataset cache once the changes are
 * committed. A database error is returned in the outcome instead of being thrown, and
 * CountryUpdateReport turns either result into text.
 */
#include "viewer/country_update.h"

#include <cctype>
#include <optional>
#include <set>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::viewer {

namespace {

bool IsCode(std::string_view s) {
  return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) && std::isalpha(static_cast<unsigned char>(s[1]));
}

}  // namespace

CountryUpdateOutcome FillTaxRegistrationCountry(const std::filesystem::path& workingDb, std::int64_t kindIndex,
                                                bool overwrite) {
  CountryUpdateOutcome out;
  const std::string first = kindIndex == 0 ? "S" : "P", second = kindIndex == 0 ? "P" : "S";
  std::set<std::string> unknown;
  const jobs::DataFolderLock lock(jobs::DataFolderOf(workingDb));
  if (!lock.held()) {
    out.error = lock.problem();
    return out;
  }
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(workingDb);
    db::Transaction tx(c);
    db::Statement relations = c.prepare(
        overwrite ? "SELECT custSupID, companyIdent, fiscalYear FROM Relaties"
                  : "SELECT custSupID, companyIdent, fiscalYear FROM Relaties WHERE taxRegistrationCountry IS NULL "
                    "OR TRIM(taxRegistrationCountry) = ''");
    db::Statement address = c.prepare(
        "SELECT country FROM Adressen WHERE custSupID = ?1 AND companyIdent = ?2 AND fiscalYear = ?3 AND "
        "ADRESstatus = 'C' AND ADRESsoort = ?4 AND TRIM(IFNULL(country,'')) <> '' LIMIT 1");
    db::Statement update = c.prepare(
        "UPDATE Relaties SET taxRegistrationCountry = ?1 WHERE custSupID = ?2 AND companyIdent = ?3 AND "
        "fiscalYear = ?4");
    while (relations.step()) {
      const std::optional<std::string> id = relations.getOptText(0), company = relations.getOptText(1),
                                       year = relations.getOptText(2);
      // The statement is reused for each lookup, so it is reset before new values are bound. The
      // text is copied out before the second reset, which ends the read.
      const auto find = [&](const std::string& kind) {
        address.reset();
        address.bindAll(id, company, year, kind);
        std::string found = address.step() ? Trim(address.getTextView(0)) : std::string();
        address.reset();
        return found;
      };
      // With kindIndex 0 this tries "S" and then "P". A relation with neither address keeps the
      // value it had, even when overwrite is set.
      std::string country = find(first);
      if (country.empty()) country = find(second);
      if (country.empty()) continue;
      // Two letters are taken as they stand; anything else must come back from sLand as two
      // letters. The set lists a repeated unknown name once, in sorted order.
      if (!IsCode(country)) {
        const std::string code = DeclaratiesADF::sLand(country);
        if (!IsCode(code)) {
          unknown.insert(country);
          continue;
        }
        country = code;
      }
      update.bindAll(country, id, company, year);
      update.run();
      ++out.written;
    }
    tx.commit();
  } catch (const db::Error& e) {
    // The updates counted so far were not committed, so the count goes back to 0 while ok stays
    // false.
    out.written = 0;
    out.error = std::string("De landen zijn niet bijgewerkt: ") + e.what();
    return out;
  }
  out.ok = true;
  out.unknown.assign(unknown.begin(), unknown.end());
  // Cached results may still hold the old countries, so they are dropped after the commit, and
  // only if a row was written.
  if (out.written > 0) DatasetCACHE::DatasetCacheDelete();
  return out;
}

std::string CountryUpdateReport(const CountryUpdateOutcome& o) {
  if (!o.ok) return o.error;
  std::string text = "Aantal bijgewerkt: " + std::to_string(o.written);
  if (!o.unknown.empty()) {
    text += "\nNiet als land herkend (niet ingevuld): ";
    for (std::size_t i = 0; i < o.unknown.size(); ++i) text += (i ? ", " : "") + o.unknown[i];
  }
  return text;
}

}  // namespace sorvex::viewer
