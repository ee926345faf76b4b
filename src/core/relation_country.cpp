/*
 * Asks the working database for one relation with a country that is not blank. Failures give a
 * notifier message and false, so false alone does not prove that a country was found.
 */
#include "core/relation_country.h"

#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"

namespace DECLenFUNCTIES {

bool IsTaxRegistrationCountryEmpty(const std::filesystem::path& workingDb) {
  sorvex::db::Connection con;
  try {
    // Opened without create: a missing working database is a failed
    // connection, not a new empty file.
    con = sorvex::db::Connection(workingDb, sorvex::db::OpenMode::ReadOnly);
  } catch (const sorvex::db::Error&) {
    sorvex::Notifier().Message("Database connectie mislukt.");
    return false;
  }
  try {
    // NULL and spaces count as no country, and a table without rows gives true.
    auto st = con.prepare(
        "SELECT 1 FROM Relaties WHERE trim(COALESCE(taxRegistrationCountry, '')) <> '' LIMIT 1");
    return !st.step();
  } catch (const sorvex::db::Error& e) {
    // Closed first, so the database is not held open while the message is handled.
    con.close();
    sorvex::Notifier().Message(std::string("Fout bij controle: ") + e.what());
    return false;
  }
}

bool IsTaxRegistrationCountryEmpty() { return IsTaxRegistrationCountryEmpty(fappDATA / "data.sqlite"); }

}  // namespace DECLenFUNCTIES
