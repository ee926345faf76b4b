/*
 * Writes the two fixed term lists below into the settings database, one transaction per list. A
 * version text stored with each group decides whether its terms are wiped first; after that the
 * same loop fills in whatever is absent, so a new, an outdated and a partly emptied group all end
 * up complete. A failed connection ends the whole run, while a failed group is reported and the
 * next one still gets its turn.
 */
#include "core/search_term_groups.h"

#include <string>

#include "core/db.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"

namespace DECLenFUNCTIES {

const std::array<BuiltInSearchGroup, 2>& BuiltInSearchGroups() {
  static const std::array<BuiltInSearchGroup, 2> groups = {{
      {"StandaardNL",
       {"fraude", "omkoping", "corruptie", "gift", "betaling contant", "onder de tafel", "onregelmatigheid",
        "dubbele betaling", "verduistering", "onterecht", "zwarte kas", "anonieme betaling", "commissie",
        "contant", "horloge", "rolex", "sieraden", "giftcard", "divers", "bonus", "boete", "advocaat",
        "schikking", "reis", "hotel", "representatie", "entertainment", "parfum", "wellness"}},
      {"StandaardEN",
       {"fraud", "bribe", "corruption", "kickback", "cash payment", "under the table", "irregularity",
        "double payment", "embezzlement", "unauthorized", "slush fund", "anonymous payment", "commission",
        "cash", "watch", "jewelry", "gift card", "fine", "lawyer", "settlement", "bonus", "miscellaneous",
        "entertainment", "luxury", "travel", "reimbursement", "representation"}},
  }};
  return groups;
}

namespace {

// Relies on the caller having opened a transaction. When the stored version matches, nothing is
// deleted and only absent terms are inserted.
void syncGroup(sorvex::db::Connection& con, const BuiltInSearchGroup& group) {
  const std::string name(group.name);
  bool reset = false;
  {
    auto st = con.prepare("SELECT versie FROM Zoekgroep WHERE Zoektgroep = ?");
    st.bind(1, name);
    if (!st.step()) {
      // Lets go of the finished query before the table it read is written.
      st = {};
      con.execute("INSERT INTO Zoekgroep (Zoektgroep, GroepAanUit, versie) VALUES (?, ?, ?)", name,
                  std::string("aan"), kBuiltInTermsVersion);
      reset = true;
    } else if (st.getText(0) != kBuiltInTermsVersion) {
      st = {};
      con.execute("UPDATE Zoekgroep SET versie = ? WHERE Zoektgroep = ?", kBuiltInTermsVersion, name);
      reset = true;
    }
  }
  // Clears everything stored under the name, also for a group row that was just created, since
  // terms can exist without their group row.
  if (reset) con.execute("DELETE FROM Zoektermen WHERE Zoekgroep = ?", name);

  auto exists = con.prepare("SELECT 1 FROM Zoektermen WHERE Zoekterm = ? AND Zoekgroep = ? LIMIT 1");
  auto insert = con.prepare("INSERT INTO Zoektermen (Zoekterm, Zoekgroep) VALUES (?, ?)");
  for (std::string_view term : group.terms) {
    exists.bindAll(term, name);
    const bool present = exists.step();
    // Ends the read before the insert changes the same table, and frees the statement for the next
    // term.
    exists.reset();
    if (present) continue;
    insert.bindAll(term, name);
    insert.run();
  }
}

}  // namespace

void SyncZoekgroepen() {
  sorvex::db::Connection con;
  try {
    con = OpenSettingsDatabase();
  } catch (const sorvex::db::Error&) {
    sorvex::Notifier().Message("Kan geen verbinding maken met de database.");
    return;
  }
  for (const auto& group : BuiltInSearchGroups()) {
    // A failing statement stops this group only, and what the group wrote
    // before it stays. One commit per group keeps the first start quick.
    try {
      // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not
      // halfway through the group.
      con.exec("BEGIN IMMEDIATE");
      try {
        syncGroup(con, group);
      } catch (const sorvex::db::Error&) {
        try {
          con.exec("COMMIT");
        } catch (const sorvex::db::Error&) {
          // SQLite ended the transaction itself; the first error is the one to tell.
        }
        // Passes the first error to the outer handler, which names the group in its message.
        throw;
      }
      con.exec("COMMIT");
    } catch (const sorvex::db::Error& e) {
      sorvex::Notifier().Message("Fout bij verwerken van groep " + std::string(group.name) + ": " + e.what());
    }
  }
}

}  // namespace DECLenFUNCTIES
