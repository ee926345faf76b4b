#include "tools/anonymise.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::tools {

const char* const kAnonDone =
    "Anoniemisering uitgevoerd! Merk op er geen enkele garantie is dat alles anoniem is. Daardoor zou met "
    "bijvoorbeeld SQLbrowser de database nog handmatig doorgelopen moeten worden!\n\n"
    "Geparkeerde kopieën van de database (Swap database) zijn niet gewijzigd.";

namespace {

constexpr const char* kAnonFileName = "anoniem";
constexpr std::size_t kTermsPerPass = 64;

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
              {"Adressen", own.c_str()}};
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

// The input's paths and file names, wherever the read put them (the
// summary's "sourcefileNN" rows, the header's file name, texts that quote
// them): the path usually names the client. Runs before the header's own
// statements overwrite the file name they are read from.
void ClearInputPaths(db::Connection& c) {
  std::set<std::string> found;
  const auto collect = [&](const std::string& sql) {
    for (auto st = c.prepare(sql); st.step();) {
      if (st.isNull(0)) continue;
      const std::string path = st.getText(0);
      found.insert(path);
      found.insert(std::filesystem::path(path).filename().string());
    }
  };
  if (HasTable(c, "Generiek")) collect("SELECT info FROM Generiek WHERE lower(veld) LIKE 'sourcefile%'");
  if (HasTable(c, "Algemeen") && c.columnExists("Algemeen", "sourceFileName"))
    collect("SELECT DISTINCT sourceFileName FROM Algemeen");
  std::vector<std::string> terms;
  for (const auto& t : found)
    if (t.size() >= 3 && t != kAnonFileName) terms.push_back(t);
  // The whole path before its file name, so no folder is left behind.
  std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  if (terms.empty()) return;
  std::vector<std::string> tables;
  for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
       st.step();)
    tables.push_back(st.getText(0));
  for (const auto& table : tables) {
    std::vector<std::string> columns;
    auto info = c.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.step()) columns.push_back(info.getText(0));
    // A pass over the table per column for many terms at once, nested in
    // the same order (longest first) as one statement per term would take
    // them; a bounded number per statement keeps the expression within
    // SQLite's depth limit.
    for (const auto& column : columns) {
      const std::string col = db::quoteIdent(column);
      for (std::size_t from = 0; from < terms.size(); from += kTermsPerPass) {
        const std::size_t count = std::min(kTermsPerPass, terms.size() - from);
        std::string replaced = col, any;
        for (std::size_t i = 0; i < count; ++i) {
          const std::string term = "?" + std::to_string(i + 2);
          replaced = "replace(" + replaced + ", " + term + ", ?1)";
          any += (i ? " OR instr(" : "instr(") + col + ", " + term + ") > 0";
        }
        auto update = c.prepare("UPDATE " + db::quoteIdent(table) + " SET " + col + " = " + replaced +
                                " WHERE typeof(" + col + ") = 'text' AND (" + any + ")");
        update.bind(1, std::string(kAnonFileName));
        for (std::size_t i = 0; i < count; ++i) update.bind(static_cast<int>(i) + 2, terms[from + i]);
        update.run();
      }
    }
  }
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
  try {
    c.exec("PRAGMA secure_delete = ON");
    db::Transaction t(c);
    for (std::size_t g = 0; g < kAnonGroups; ++g) {
      if (!groups[g]) continue;
      if (static_cast<AnonGroup>(g) == AnonGroup::Header) ClearInputPaths(c);
      for (const Statement& s : GroupStatements(static_cast<AnonGroup>(g)))
        if (HasTable(c, s.table) && (!s.column || c.columnExists(s.table, s.column))) c.exec(s.sql);
      if (static_cast<AnonGroup>(g) == AnonGroup::Relations && HasTable(c, "Bankrekeningen")) RewriteBankAccounts(c);
    }
    t.commit();
  } catch (const db::Error& e) {
    return {AnonEnd::Failed, e.what()};
  }
  c.close();
  // Cached reports hold the old names.
  DatasetCACHE::DatasetCacheDelete();
  try {
    db::Connection again = analysis::OpenWorkingDatabaseForChange(data);
    again.exec("VACUUM");
  } catch (const db::Error& e) {
    return {AnonEnd::Uncompacted, e.what()};
  }
  return {};
}

}  // namespace sorvex::tools
