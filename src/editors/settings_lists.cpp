/*
 * Reads and edits the search-term groups and mapping groups kept in the settings database. The
 * list functions go through Read, which opens a connection, lets a lambda fill a vector and turns
 * a database error into nullopt plus a message. Edits go through Change, which opens its own
 * connection, runs a lambda in one transaction and drops the cached reports once a change is
 * committed. Checks that need no database, such as the guards on the standard groups, come before
 * Change; duplicate checks run inside it, in the same transaction as the write.
 */
#include "editors/settings_lists.h"

#include <functional>

#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/settings_store.h"
#include "core/standard_mapping.h"
#include "core/text.h"

namespace sorvex::editors {

namespace {

constexpr const char* kNoConnection = "Kan geen verbinding maken met de database.";

// Runs the statements of one change in one transaction. A failure rolls
// everything back and is told with the change's prefix.
EditOutcome Change(const std::string& errorPrefix, const std::function<EditOutcome(db::Connection&)>& work) {
  // The connection is opened apart from the work so that a failed open gets its own message,
  // without the prefix of the change.
  db::Connection c;
  try {
    c = DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const db::Error&) {
    return {false, kNoConnection};
  }
  EditOutcome out;
  try {
    db::Transaction tx(c);
    // A refusal such as "Deze groep bestaat al." comes back as a normal outcome and is still
    // committed. That commit is empty because the lambdas here refuse before their first write;
    // work that must undo a write has to throw db::Error instead.
    out = work(c);
    tx.commit();
  } catch (const db::Error& e) {
    return {false, errorPrefix + e.what()};
  }
  // Cached reports (the search-term summary) must not show the old lists.
  if (out.changed) DatasetCACHE::DatasetCacheDelete();
  return out;
}

// T is named at each call because it cannot be deduced from a lambda. The result is all or
// nothing: when a row fails halfway, the rows read before it are dropped with nullopt, while a
// list without rows is an empty vector.
template <typename T>
std::optional<std::vector<T>> Read(const std::string& errorPrefix, std::string& message,
                                   const std::function<void(db::Connection&, std::vector<T>&)>& read) {
  // Clears the text of an earlier call, so a message found afterwards belongs to this read.
  message.clear();
  db::Connection c;
  try {
    c = DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const db::Error&) {
    message = kNoConnection;
    return std::nullopt;
  }
  std::vector<T> out;
  try {
    read(c, out);
  } catch (const db::Error& e) {
    message = errorPrefix + e.what();
    return std::nullopt;
  }
  return out;
}

// True as soon as the query gives one row. The values fill the question marks from left to right,
// so their order must follow the SQL.
template <typename... Args>
bool Exists(db::Connection& c, const char* sql, const Args&... values) {
  db::Statement st = c.prepare(sql);
  st.bindAll(values...);
  return st.step();
}

}  // namespace

// ---- search terms ----

bool IsStandardSearchGroup(std::string_view name) {
  return EqualsNoCase(name, "StandaardNL") || EqualsNoCase(name, "StandaardEN");
}

std::optional<std::vector<SearchGroup>> SearchGroups(std::string& message) {
  return Read<SearchGroup>("Fout bij ophalen van groepen: ", message, [](db::Connection& c, auto& out) {
    db::Statement st = c.prepare("SELECT Zoektgroep, GroepAanUit FROM Zoekgroep ORDER BY Zoektgroep");
    while (st.step()) out.push_back({st.getText(0), EqualsNoCase(st.getText(1), "aan")});
  });
}

std::optional<std::vector<std::string>> SearchTerms(const std::string& group, std::string& message) {
  return Read<std::string>("Fout bij ophalen van zoektermen: ", message, [&](db::Connection& c, auto& out) {
    db::Statement st = c.prepare("SELECT Zoekterm FROM Zoektermen WHERE Zoekgroep = ? ORDER BY Zoekterm");
    st.bind(1, group);
    while (st.step()) out.push_back(st.getText(0));
  });
}

EditOutcome SwitchSearchGroup(const std::string& group, bool on) {
  return Change("Fout bij updaten van GroepAanUit: ", [&](db::Connection& c) {
    // Writes the two words that SearchGroups reads back. Standard groups are accepted here too;
    // switching leaves their name and terms alone.
    c.execute("UPDATE Zoekgroep SET GroepAanUit = ? WHERE Zoektgroep = ?", std::string(on ? "aan" : "uit"), group);
    return EditOutcome{true, ""};
  });
}

EditOutcome AddSearchGroup(const std::string& name) {
  return Change("Fout bij toevoegen van groep: ", [&](db::Connection& c) {
    if (Exists(c, "SELECT 1 FROM Zoekgroep WHERE Zoektgroep = ?", name)) return EditOutcome{false, "Deze groep bestaat al."};
    c.execute("INSERT INTO Zoekgroep (Zoektgroep, GroepAanUit, versie) VALUES (?, ?, ?)", name, std::string("aan"),
              std::string("1"));
    return EditOutcome{true, ""};
  });
}

EditOutcome DeleteSearchGroup(const std::string& name) {
  if (IsStandardSearchGroup(name)) return {false, "Deze groep mag niet worden verwijderd."};
  return Change("Fout bij verwijderen van groep: ", [&](db::Connection& c) {
    // Terms are tied to their group by its name, so rows left behind would show up again under a
    // later group of the same name. Mind the spelling: the name is column Zoekgroep in Zoektermen
    // but Zoektgroep in table Zoekgroep.
    c.execute("DELETE FROM Zoektermen WHERE Zoekgroep = ?", name);
    c.execute("DELETE FROM Zoekgroep WHERE Zoektgroep = ?", name);
    return EditOutcome{true, ""};
  });
}

EditOutcome RenameSearchGroup(const std::string& from, const std::string& rawTo) {
  if (IsStandardSearchGroup(from)) return {false, "Standaardgroepen mogen niet worden aangepast."};
  // Names are told apart trimmed and without letter case: "Eigen " and
  // "eigen" are the group "Eigen" to the user.
  const std::string to = Trim(rawTo);
  // Renaming "Eigen" to " eigen " ends here with neither a change nor a message; the stored
  // spelling stays as it was.
  if (EqualsNoCase(Trim(from), to)) return {};
  // A name already taken would merge two groups' terms for good, and a
  // standard name would lock them; renaming is refused as adding is.
  if (IsStandardSearchGroup(to)) return {false, "Deze groep bestaat al."};
  return Change("Fout bij aanpassen van groep: ", [&](db::Connection& c) {
    // Existing names are compared in code because they need the same trimming and case folding as
    // the new one: with "Fraude " in the table, renaming "Eigen" to "fraude" is refused. The row
    // being renamed is skipped by its exact name.
    for (auto st = c.prepare("SELECT Zoektgroep FROM Zoekgroep WHERE Zoektgroep IS NOT NULL"); st.step();) {
      const std::string name = st.getText(0);
      if (name != from && EqualsNoCase(Trim(name), to)) return EditOutcome{false, "Deze groep bestaat al."};
    }
    // Both tables must take the new name together, or SearchTerms would find no terms for the
    // renamed group.
    c.execute("UPDATE Zoekgroep SET Zoektgroep = ? WHERE Zoektgroep = ?", to, from);
    c.execute("UPDATE Zoektermen SET Zoekgroep = ? WHERE Zoekgroep = ?", to, from);
    return EditOutcome{true, ""};
  });
}

EditOutcome AddSearchTerm(const std::string& group, const std::string& term) {
  if (IsStandardSearchGroup(group)) return {false, "Standaardgroepen kunnen niet worden aangepast."};
  // The duplicate check and the insert use the same trimmed text, so " kas " is refused when the
  // group already has "kas".
  const std::string trimmed = Trim(term);
  return Change("Fout bij toevoegen van zoekterm: ", [&](db::Connection& c) {
    if (Exists(c, "SELECT 1 FROM Zoektermen WHERE Zoekterm = ? AND Zoekgroep = ?", trimmed, group))
      return EditOutcome{false, "Deze zoekterm bestaat al in de groep."};
    c.execute("INSERT INTO Zoektermen (Zoekterm, Zoekgroep) VALUES (?, ?)", trimmed, group);
    return EditOutcome{true, ""};
  });
}

EditOutcome DeleteSearchTerm(const std::string& group, const std::string& term) {
  if (IsStandardSearchGroup(group)) return {false, "Standaardgroepen kunnen niet worden aangepast."};
  return Change("Fout bij verwijderen van zoekterm: ", [&](db::Connection& c) {
    // The term is matched as passed, untrimmed, so callers hand over the text as SearchTerms gave
    // it.
    c.execute("DELETE FROM Zoektermen WHERE Zoekterm = ? AND Zoekgroep = ?", term, group);
    return EditOutcome{true, ""};
  });
}

EditOutcome RenameSearchTerm(const std::string& group, const std::string& from, const std::string& to) {
  if (IsStandardSearchGroup(group)) return {false, "Zoektermen in standaardgroepen mogen niet worden aangepast."};
  if (EqualsNoCase(from, to)) return {};
  return Change("Fout bij aanpassen van zoekterm: ", [&](db::Connection& c) {
    if (Exists(c, "SELECT 1 FROM Zoektermen WHERE Zoekterm = ? AND Zoekgroep = ?", to, group))
      return EditOutcome{false, "Deze zoekterm bestaat al in deze groep."};
    c.execute("UPDATE Zoektermen SET Zoekterm = ? WHERE Zoekterm = ? AND Zoekgroep = ?", to, from, group);
    return EditOutcome{true, ""};
  });
}

// ---- mappings ----

bool IsStandardMappingGroup(std::string_view name) {
  return EqualsNoCase(name, DECLenFUNCTIES::kStandardMappingGroup);
}

std::optional<std::vector<std::string>> MappingGroups(std::string& message) {
  return Read<std::string>("Fout bij ophalen van groepen: ", message, [](db::Connection& c, auto& out) {
    db::Statement st = c.prepare("SELECT Mappinggroep FROM Mappinggroep ORDER BY Mappinggroep");
    while (st.step()) out.push_back(st.getText(0));
  });
}

std::optional<std::vector<Mapping>> Mappings(const std::string& group, std::string& message) {
  return Read<Mapping>("Fout bij ophalen van mappings: ", message, [&](db::Connection& c, auto& out) {
    // The column order must follow the fields of Mapping: number, kind, description, level. BP
    // thus lands in kind, and Niveau is read as text.
    db::Statement st = c.prepare(
        "SELECT Mappingnr, BP, Omschrijving, Niveau FROM Mappings WHERE Mappinggroep = ? ORDER BY Mappingnr");
    st.bind(1, group);
    while (st.step()) out.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3)});
  });
}

EditOutcome AddMappingGroup(const std::string& name) {
  return Change("Fout bij toevoegen van mappinggroep: ", [&](db::Connection& c) {
    if (Exists(c, "SELECT 1 FROM Mappinggroep WHERE Mappinggroep = ?", name))
      return EditOutcome{false, "Deze mappinggroep bestaat al."};
    c.execute("INSERT INTO Mappinggroep (Mappinggroep, Standaard, versie) VALUES (?, ?, ?)", name,
              std::string("false"), std::string("1"));
    return EditOutcome{true, ""};
  });
}

EditOutcome RemoveMappingGroup(const std::string& name) {
  if (IsStandardMappingGroup(name)) return {false, "Deze mappinggroep mag niet worden verwijderd."};
  return Change("Fout bij verwijderen van mappingsgroep: ", [&](db::Connection& c) {
    c.execute("DELETE FROM Mappings WHERE Mappinggroep = ?", name);
    c.execute("DELETE FROM Mappinggroep WHERE Mappinggroep = ?", name);
    return EditOutcome{true, ""};
  });
}

EditOutcome ReloadStandardMappingGroup(const std::filesystem::path& mappingFile) {
  std::vector<DECLenFUNCTIES::StandardMapping> mappings;
  try {
    // Runs before any transaction starts; the reader's own message goes to the user without a
    // prefix.
    mappings = DECLenFUNCTIES::ReadStandardMappingFile(mappingFile);
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
  return Change("Fout bij verwijderen van mappingsgroep: ", [&](db::Connection& c) {
    const std::string group = DECLenFUNCTIES::kStandardMappingGroup;
    // Old and new rows share one transaction: when the insert throws db::Error, both deletes are
    // rolled back and the old group stays. On success, mappings added to this group through
    // AddMapping are gone as well.
    c.execute("DELETE FROM Mappings WHERE Mappinggroep = ?", group);
    c.execute("DELETE FROM Mappinggroep WHERE Mappinggroep = ?", group);
    DECLenFUNCTIES::InsertStandardMappingGroup(c, mappings);
    return EditOutcome{true, ""};
  });
}

EditOutcome AddMapping(const std::string& group, const std::string& number, const std::string& kind,
                       const std::string& description) {
  // The fields travel joined by "|"; one inside a field would shift them.
  if (number.find('|') != std::string::npos || description.find('|') != std::string::npos)
    return {false, "Het teken | is niet toegestaan in mappingnr of omschrijving."};
  return Change("Fout bij toevoegen van mappingnr: ", [&](db::Connection& c) {
    if (Exists(c, "SELECT 1 FROM Mappings WHERE Mappingnr = ? AND Mappinggroep = ?", number, group))
      return EditOutcome{false, "Deze mappingnr bestaat al."};
    // Niveau is worked out from the number rather than taken from the caller. LoadMappingChildren
    // selects on it, so a wrong level would hide the mapping there.
    c.execute("INSERT INTO Mappings (Mappingnr, BP, Omschrijving, Niveau, Mappinggroep) VALUES (?, ?, ?, ?, ?)",
              number, kind, description, DECLenFUNCTIES::MappingLevel(number), group);
    return EditOutcome{true, ""};
  });
}

EditOutcome RemoveMapping(const std::string& group, const std::string& number) {
  return Change("Fout bij verwijderen van mapping: ", [&](db::Connection& c) {
    c.execute("DELETE FROM Mappings WHERE Mappinggroep = ? AND Mappingnr = ?", group, number);
    return EditOutcome{true, ""};
  });
}

}  // namespace sorvex::editors
