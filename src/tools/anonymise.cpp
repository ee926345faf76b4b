#include "tools/anonymise.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "analysis/analysis_runner.h"
#include "core/text.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "database/main_filter_selection.h"
#include "jobs/data_folder_lock.h"
#include "tools/name_folding.h"
#include "tools/names_left.h"

namespace sorvex::tools {

const char* const kAnonDone =
    "Anoniemisering uitgevoerd! Merk op er geen enkele garantie is dat alles anoniem is. Daardoor zou met "
    "bijvoorbeeld SQLbrowser de database nog handmatig doorgelopen moeten worden!\n\n"
    "Geparkeerde kopieën van de database (Swap database) zijn niet gewijzigd.";

const char* const kAnonNamesLeft =
    "Anonimiseren is niet gelukt: de naam van de map of het bestand van de invoer staat na het vervangen nog in "
    "de database. Er is niets gewijzigd. Gevonden in:\n";
const char* const kAnonNamesLeftInFile =
    "De gegevens zijn geanonimiseerd, maar de naam van de map of het bestand van de invoer staat nog in het "
    "databasebestand. Gevonden in:\n";

namespace {

constexpr const char* kAnonFileName = "anoniem";

struct Statement {
  const char* table;
  const char* sql;
  const char* column = nullptr;  // a column not every kind of data has
};

constexpr const char* kAddress =
    "streetname = 'Anoniemstraat' , number = '99', property = '', city = 'Anoniemstad' , postalCode = '1000AA', "
    "region = ''";

std::vector<Statement> GroupStatements(AnonGroup group) {
  static const std::string own = std::string("UPDATE Adressen SET ") + kAddress + " WHERE custSupID = '****'";
  static const std::string others = std::string("UPDATE Adressen SET ") + kAddress + " WHERE custSupID != '****'";
  switch (group) {
    case AnonGroup::Header:
      return {{"Algemeen", "UPDATE Algemeen SET companyName = 'Anoniem'"},
              {"Algemeen", "UPDATE Algemeen SET taxRegIdent = '000000000B01'"},
              // Beyond the name and VAT number: the company's chamber of
              // commerce number and the names of the files it came from.
              {"Algemeen", "UPDATE Algemeen SET Commercenr = '00000000'", "Commercenr"},
              {"Algemeen", "UPDATE Algemeen SET sourceFileName = 'anoniem'", "sourceFileName"},
              {"Adressen", own.c_str()},
              // The identities keep the name too; a key made of the name (or
              // of a number the header no longer holds) becomes a neutral
              // one of its own, so administrations stay apart.
              {"Administraties",
               "UPDATE Administraties SET companyName = 'Anoniem', companyKey = CASE WHEN companyKey = 'id:' || "
               "lower(companyIdent) THEN companyKey ELSE 'anoniem:' || rowid END"}};
    case AnonGroup::Relations:
      return {{"Relaties",
               "UPDATE Relaties SET custSupName = 'Relatie ' || custSupID, contact = 'anoniem', "
               "telephone = '010-0000000', fax = '010-0000000', eMail = 'anoniem@voorbeeld.invalid', "
               "website = 'www.voorbeeld.invalid', commerceNr = '00000000', taxRegIdent = '000000000B01'"},
              // Bank accounts are rewritten row by row (unique per relation).
              {"Transactieregels", "UPDATE Transactieregels SET bankAccNr = '', bankIdCd = '', offsetBankAccNr = ''"},
              {"Adressen", others.c_str()}};
    case AnonGroup::Descriptions:
      return {{"Transacties", "UPDATE Transacties SET desc = 'Transactienr ' || nr"},
              {"Transactieregels", "UPDATE Transactieregels SET Trdesc = 'Transactienr ' || Trnr, desc = 'Transactienr ' || Trnr"},
              {"Subadmregel", "UPDATE Subadmregel SET desc = 'Transactienr ' || nr"}};
    case AnonGroup::LedgerNames:
      return {{"Grootboek", "UPDATE Grootboek SET accDesc = 'Grootboek ' || accID"}};
    case AnonGroup::JournalBanks:
      return {{"Dagboek", "UPDATE Dagboek SET bankAccNr = ''"}};
  }
  return {};
}

bool HasTable(db::Connection& c, const char* table) {
  return c.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                    std::string(table)) > 0;
}

// One placeholder account per row: a single shared number would break the
// table's uniqueness when a relation has two accounts of one status.
void RewriteBankAccounts(db::Connection& c) {
  std::vector<std::int64_t> rows;
  for (auto st = c.prepare("SELECT rowid FROM Bankrekeningen ORDER BY rowid"); st.step();) rows.push_back(st.getInt(0));
  auto update = c.prepare("UPDATE Bankrekeningen SET bankAccNr = ?1, bankIdCd = 'INGBNL2A' WHERE rowid = ?2");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    update.bind(1, PlaceholderIban(static_cast<std::int64_t>(i) + 1111)).bind(2, rows[i]);
    update.run();
  }
}

// Texts the program writes itself, besides the database's own table and
// column names: a file or folder named like one of them names no client,
// and looking for it would find it in every run.
constexpr const char* kReservedTexts =
    "anoniem\nAnoniemstraat\nAnoniemstad\n1000AA\nRelatie\nTransactienr\nGrootboek\n000000000B01\n00000000\n"
    "010-0000000\nanoniem@voorbeeld.invalid\nwww.voorbeeld.invalid\nINGBNL2A\n";

// A folder or file name that is a name, not only a year or a number.
bool IsAName(std::string_view bare) {
  return std::any_of(bare.begin(), bare.end(), [](char ch) {
    return !(ch >= '0' && ch <= '9') && ch != '-' && ch != '_' && ch != ' ' && ch != '.';
  });
}

// A folder name that holds a year ("Boekjaar 2024", "FY2024", "2024 Q1"):
// such a folder usually sits below the client's own.
bool HoldsAYear(std::string_view bare) {
  for (std::size_t i = 0; i < bare.size();) {
    if (bare[i] < '0' || bare[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < bare.size() && bare[end] >= '0' && bare[end] <= '9') ++end;
    if (end - i == 4 && (bare.substr(i, 2) == "19" || bare.substr(i, 2) == "20")) return true;
    i = end;
  }
  return false;
}

// A path and the parts of it that name the client: the file's name with
// and without its extension, its folder, and the nearest folder above it
// that is not only a year (".../Klant/2024/grootboek.xml" names "Klant").
// A named folder that holds a year is taken and so is the one above it
// (".../Klant/Boekjaar 2024/grootboek.xml" names "Klant" too).
void AddPathNames(std::set<std::string>& names, const std::string& path) {
  const auto add = [&](const std::string& name) {
    if (name.size() >= 3 && !EqualsNoCase(name, kAnonFileName)) names.insert(name);
  };
  add(path);
  std::string forward = path;
  std::replace(forward.begin(), forward.end(), '\\', '/');  // a path written on Windows
  const std::filesystem::path split(forward);
  add(split.filename().string());
  if (const std::string stem = split.stem().string(); IsAName(stem)) add(stem);
  add(split.parent_path().string());
  // The folders as they stand on disk: "export/.." is no folder of its own.
  std::filesystem::path folder = split.lexically_normal().parent_path();
  while (folder.has_filename()) {
    const std::string name = folder.filename().string();
    if (IsAName(name)) {
      add(folder.string());
      add(name);
      if (!HoldsAYear(name)) break;
    }
    if (folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
}

std::string ReservedTexts(db::Connection& c) {
  std::string reserved = kReservedTexts;
  for (auto st = c.prepare("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                           "WHERE m.type = 'table'");
       st.step();)
    reserved += st.getText(0) + "\n" + st.getText(1) + "\n";
  return reserved;
}

// The names the input's paths give, wherever the read put them (the
// summary's "sourcefileNN" rows, the header's file name). Read before the
// header's own statements overwrite the file name.
std::vector<std::string> InputNames(db::Connection& c) {
  std::set<std::string> found;
  const auto collect = [&](const std::string& sql) {
    for (auto st = c.prepare(sql); st.step();)
      if (!st.isNull(0)) AddPathNames(found, st.getText(0));
  };
  if (HasTable(c, "Generiek")) collect("SELECT info FROM Generiek WHERE lower(veld) LIKE 'sourcefile%'");
  if (HasTable(c, "Algemeen") && c.columnExists("Algemeen", "sourceFileName"))
    collect("SELECT DISTINCT sourceFileName FROM Algemeen");
  if (found.empty()) return {};
  const NameNet net(std::vector<std::string>(found.begin(), found.end()), ReservedTexts(c));
  return net.names();
}

// Every written form of the names (any letter case, composed or decomposed
// accents, with backslashes, URL-encoded) replaced in every text cell of
// every table.
void ReplaceNames(db::Connection& c, const std::vector<std::string>& names) {
  NameReplacer replacer(names, kAnonFileName);
  if (replacer.empty()) return;
  std::vector<std::string> tables;
  for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
       st.step();)
    tables.push_back(st.getText(0));
  for (const auto& table : tables) {
    std::vector<std::string> columns;
    auto info = c.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.step()) columns.push_back(info.getText(0));
    if (columns.empty()) continue;
    // One pass over the table reads every column.
    std::string list;
    for (const auto& column : columns) list += ", " + db::quoteIdent(column);
    struct Change {
      std::size_t column;
      std::int64_t row;
      std::string text;
    };
    std::vector<Change> changes;
    for (auto read = c.prepare("SELECT rowid" + list + " FROM " + db::quoteIdent(table)); read.step();)
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const int col = static_cast<int>(k) + 1;
        if (read.columnType(col) != SQLITE_TEXT) continue;
        if (auto after = replacer.Replace(read.getTextView(col))) changes.push_back({k, read.getInt(0), std::move(*after)});
      }
    std::vector<db::Statement> updates(columns.size());
    for (const Change& change : changes) {
      db::Statement& update = updates[change.column];
      if (!update.handle())
        update = c.prepare("UPDATE " + db::quoteIdent(table) + " SET " + db::quoteIdent(columns[change.column]) +
                           " = ? WHERE rowid = ?");
      update.reset();
      update.bind(1, change.text).bind(2, change.row);
      update.run();
    }
  }
}

std::string Lines(const std::vector<std::string>& places) {
  std::string out;
  for (const auto& p : places) out += (out.empty() ? "" : "\n") + p;
  return out;
}

}  // namespace

std::string PlaceholderIban(std::int64_t account) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(account % 10000000000LL));
  // ISO 13616: bank code and account, then the country and "00", letters
  // as two digits each (A = 10), remainder by 97.
  const std::string bban = std::string("INGB") + digits;
  const std::string moved = bban + "NL00";
  int remainder = 0;
  for (char ch : moved) {
    const int value = (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 10 : ch - '0';
    remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
  }
  const int check = 98 - remainder;  // 2 .. 98, always two digits
  return std::string("NL") + (check < 10 ? "0" : "") + std::to_string(check) + bban;
}

AnonOutcome Anonymise(const std::filesystem::path& data, const AnonChoice& groups) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data, ec)) return {AnonEnd::NoDatabase, {}};
  // Held until the file is compacted: a job must not put another working
  // database in place between the change and the rewrite.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) return {AnonEnd::Failed, lock.problem()};
  db::Connection c;
  try {
    c = analysis::OpenWorkingDatabaseForChange(data);
  } catch (const db::Error&) {
    return {AnonEnd::NoDatabase, {}};
  }
  std::vector<std::string> names;
  std::unique_ptr<NameNet> net;
  try {
    c.exec("PRAGMA secure_delete = ON");
    db::Transaction t(c);
    for (std::size_t g = 0; g < kAnonGroups; ++g) {
      if (!groups[g]) continue;
      if (static_cast<AnonGroup>(g) == AnonGroup::Header) {
        names = InputNames(c);
        ReplaceNames(c, names);
      }
      for (const Statement& s : GroupStatements(static_cast<AnonGroup>(g)))
        if (HasTable(c, s.table) && (!s.column || c.columnExists(s.table, s.column))) c.exec(s.sql);
      if (static_cast<AnonGroup>(g) == AnonGroup::Relations && HasTable(c, "Bankrekeningen")) RewriteBankAccounts(c);
    }
    // Looked for again in its own way before anything is kept: a form the
    // replacement missed leaves the database as it was, so the next run
    // still knows the names and looks again.
    if (!names.empty()) {
      net = std::make_unique<NameNet>(names, ReservedTexts(c));
      if (net->failed()) {
        t.rollback();
        return {AnonEnd::Failed, "De namen van de invoer konden niet worden gezocht; er is niets gewijzigd."};
      }
      if (const auto left = NamesLeftInTables(c, *net); !left.empty()) {
        t.rollback();
        return {AnonEnd::NamesLeft, Lines(left)};
      }
    }
    t.commit();
    // The names were part of the administrations' identities the main
    // filter keeps; it is kept on the same ones under their new names, not
    // taken for a filter whose administrations were unloaded.
    if (!DeclaratiesADF::sFILTERchosenOn.get().empty())
      database::ChooseMainFilter(c, DeclaratiesADF::sFILTERactiveCodes.get(), DeclaratiesADF::sFILTERactiveYears.get());
  } catch (const db::Error& e) {
    return {AnonEnd::Failed, e.what()};
  }
  c.close();
  // Cached reports hold the old names.
  DatasetCACHE::DatasetCacheDelete();
  AnonOutcome outcome;
  try {
    db::Connection again = analysis::OpenWorkingDatabaseForChange(data);
    again.exec("VACUUM");
  } catch (const db::Error& e) {
    outcome = {AnonEnd::Uncompacted, e.what()};
  }
  if (net) {
    if (const auto left = NamesLeftInFile(data, *net); !left.empty()) return {AnonEnd::NamesLeftInFile, Lines(left)};
  }
  return outcome;
}

}  // namespace sorvex::tools
