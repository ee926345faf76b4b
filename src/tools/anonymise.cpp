#include "tools/anonymise.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/analysis_runner.h"
#include "core/text.h"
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

// Letter case the way SQLite's lower() folds it (ASCII only), so that a
// text it finds is found here at the same byte offsets.
std::string AsciiLower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

std::string Swapped(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// The way a link or a mail client writes a path: every byte but letters,
// digits and -._~ as %XX; slashes kept or encoded too.
std::string PercentEncoded(std::string_view text, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~' || (keepSlash && b == '/')) {
      out += ch;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// A path, folder or file name as it may be written elsewhere: with either
// kind of slash, and URL-encoded; kept in lower case, since they are found
// in any letter case.
void AddWrittenForms(std::set<std::string>& terms, const std::string& name) {
  for (const std::string& form : {name, Swapped(name, '/', '\\'), Swapped(name, '\\', '/')}) {
    terms.insert(AsciiLower(form));
    terms.insert(AsciiLower(PercentEncoded(form, true)));
    terms.insert(AsciiLower(PercentEncoded(form, false)));
  }
}

// The text with every term (lower case, longest first) replaced in any
// letter case.
std::string Replaced(std::string text, const std::vector<std::string>& terms) {
  for (const std::string& term : terms) {
    const std::string lower = AsciiLower(text);
    std::size_t at = lower.find(term);
    if (at == std::string::npos) continue;
    std::string out;
    std::size_t from = 0;
    for (; at != std::string::npos; at = lower.find(term, from)) {
      out.append(text, from, at - from);
      out += kAnonFileName;
      from = at + term.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

// The input's paths and file names, wherever the read put them (the
// summary's "sourcefileNN" rows, the header's file name, texts that quote
// them), with their folders: the path usually names the client. Found in
// any letter case, with backslashes and URL-encoded. Runs before the
// header's own statements overwrite the file name they are read from.
void ClearInputPaths(db::Connection& c) {
  std::set<std::string> found;
  const auto collect = [&](const std::string& sql) {
    for (auto st = c.prepare(sql); st.step();) {
      if (st.isNull(0)) continue;
      const std::string path = st.getText(0);
      const auto add = [&](const std::string& name) {
        if (name.size() >= 3 && !EqualsNoCase(name, kAnonFileName)) AddWrittenForms(found, name);
      };
      add(path);
      // A path written on Windows splits at its backslashes too.
      const std::filesystem::path split(Swapped(path, '\\', '/'));
      add(split.filename().string());
      std::string folder = split.parent_path().string();
      add(folder);
      // The folder's own name, when it is a name: "2023" is found in every year.
      const std::string bare = std::filesystem::path(folder).filename().string();
      if (std::any_of(bare.begin(), bare.end(), [](char ch) { return !(ch >= '0' && ch <= '9') && ch != '-' && ch != '_' && ch != ' ' && ch != '.'; }))
        add(bare);
    }
  };
  if (HasTable(c, "Generiek")) collect("SELECT info FROM Generiek WHERE lower(veld) LIKE 'sourcefile%'");
  if (HasTable(c, "Algemeen") && c.columnExists("Algemeen", "sourceFileName"))
    collect("SELECT DISTINCT sourceFileName FROM Algemeen");
  std::vector<std::string> terms;
  for (const auto& t : found)
    if (t.size() >= 3 && AsciiLower(kAnonFileName).find(t) == std::string::npos) terms.push_back(t);
  // The whole path before its folder and file name, so no part is left behind.
  std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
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
    for (const auto& column : columns) {
      const std::string col = db::quoteIdent(column);
      // The rows holding any term, found by SQLite for many terms at once;
      // a bounded number per statement keeps the expression within its
      // depth limit.
      std::set<std::int64_t> rows;
      for (std::size_t from = 0; from < terms.size(); from += kTermsPerPass) {
        const std::size_t count = std::min(kTermsPerPass, terms.size() - from);
        std::string any;
        for (std::size_t i = 0; i < count; ++i)
          any += (i ? " OR instr(lower(" : "instr(lower(") + col + "), ?" + std::to_string(i + 1) + ") > 0";
        auto find = c.prepare("SELECT rowid FROM " + db::quoteIdent(table) + " WHERE typeof(" + col + ") = 'text' AND (" +
                              any + ")");
        for (std::size_t i = 0; i < count; ++i) find.bind(static_cast<int>(i) + 1, terms[from + i]);
        while (find.step()) rows.insert(find.getInt(0));
      }
      if (rows.empty()) continue;
      auto read = c.prepare("SELECT " + col + " FROM " + db::quoteIdent(table) + " WHERE rowid = ?");
      auto update = c.prepare("UPDATE " + db::quoteIdent(table) + " SET " + col + " = ? WHERE rowid = ?");
      for (const std::int64_t row : rows) {
        read.reset();
        read.bind(1, row);
        if (!read.step()) continue;
        const std::string before = read.getText(0);
        std::string after = Replaced(before, terms);
        if (after == before) continue;
        update.reset();
        update.bind(1, after).bind(2, row);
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
