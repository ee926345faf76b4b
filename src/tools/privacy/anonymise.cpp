#include "tools/privacy/anonymise.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "analysis/analysis_runner.h"
#include "core/text.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "database/main_filter_selection.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/client_names.h"
#include "tools/privacy/names_left.h"
#include "database/line_references.h"

namespace sorvex::tools {

const char* const kAnonDone =
    "Anoniemisering uitgevoerd! Merk op er geen enkele garantie is dat alles anoniem is. Daardoor zou met "
    "bijvoorbeeld SQLbrowser de database nog handmatig doorgelopen moeten worden!\n\n"
    "Geparkeerde kopieën van de database (Swap database) zijn niet gewijzigd.";

namespace {

constexpr const char* kParkedCopies = "Geparkeerde kopieën van de database (Swap database) zijn niet gewijzigd.";

}  // namespace

std::string AnonNamesLeftHeadline(const NamesLeft& left) {
  const std::size_t places = left.placeCount + left.outsideCount;
  if (places == 0)
    return "Anoniemisering niet voltooid: niet alles kon worden doorzocht op de naam van de klant of van een "
           "relatie:\n";
  return "Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op " + std::to_string(places) +
         (places == 1 ? " plaats" : " plaatsen") + " te lezen (ook in groepen die niet zijn aangevinkt):\n";
}

namespace {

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
      // Payroll and trip headers have neither column: skipped there.
      return {{"Algemeen", "UPDATE Algemeen SET companyName = 'Anoniem'", "companyName"},
              {"Algemeen", "UPDATE Algemeen SET taxRegIdent = '000000000B01'", "taxRegIdent"},
              // Beyond the name and VAT number: the company's chamber of
              // commerce number and the names of the files it came from.
              {"Algemeen", "UPDATE Algemeen SET Commercenr = '00000000'", "Commercenr"},
              // The program's own records of the input's path and name.
              {"Algemeen", "UPDATE Algemeen SET sourceFileName = 'anoniem'", "sourceFileName"},
              {"Generiek", "UPDATE Generiek SET info = 'anoniem' WHERE lower(veld) LIKE 'sourcefile%'"},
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

// A table of another kind under the same name (payroll's "adressen")
// lacks the statement's columns: the statement is skipped there, as for a
// missing table. Any other fault is the run's.
bool Fits(db::Connection& c, const char* sql) {
  try {
    c.prepare(sql);
    return true;
  } catch (const db::Error& e) {
    if (std::string_view(e.what()).find("no such column") != std::string_view::npos) return false;
    throw;
  }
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

std::function<void(const char*)>& StepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

void Step(const char* name) {
  if (StepHook()) StepHook()(name);
}

std::vector<SomeonesName> Texts(const std::vector<ClientName>& names) {
  std::vector<SomeonesName> out;
  for (const ClientName& n : names) out.push_back({n.name, false});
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

void SetAnonymiseStepHook(std::function<void(const char* step)> hook) { StepHook() = std::move(hook); }

std::string AnonMessage(const AnonOutcome& out) {
  const std::string left = out.left.empty() ? "" : "\n\n" + AnonNamesLeftHeadline(out.left) + NamesLeftText(out.left);
  switch (out.end) {
    case AnonEnd::Done: return kAnonDone;
    case AnonEnd::NamesLeft:
      return AnonNamesLeftHeadline(out.left) + NamesLeftText(out.left) + "\n\n" + kParkedCopies;
    case AnonEnd::NoDatabase: return "De werkdatabase (data.sqlite) kon niet worden geopend; er is niets gewijzigd.";
    case AnonEnd::Failed: return "Anonimiseren is mislukt; er is niets gewijzigd.\n" + out.error;
    case AnonEnd::Uncompacted:
      return "De gegevens zijn geanonimiseerd, maar het bestand kon niet worden opgeschoond; oude teksten kunnen nog "
             "in vrijgegeven ruimte staan.\n" + out.error + left;
    case AnonEnd::Unchecked:
      return "De gegevens zijn geanonimiseerd, maar de controle of de naam van de klant nog te lezen is, is "
             "mislukt; controleer de database zelf.\n" + out.error;
  }
  return {};
}

AnonOutcome Anonymise(const std::filesystem::path& data, const AnonChoice& groups) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data, ec)) return {AnonEnd::NoDatabase, {}, {}};
  // Held until the file is compacted and checked: a job must not put another
  // working database in place meanwhile.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) return {AnonEnd::Failed, lock.problem(), {}};
  db::Connection c;
  try {
    c = analysis::OpenWorkingDatabaseForChange(data);
  } catch (const db::Error&) {
    return {AnonEnd::NoDatabase, {}, {}};
  }
  try {
    c.exec("PRAGMA secure_delete = ON");
    // Read before the header's statements overwrite them.
    const std::vector<ClientName> names = ClientNames(c);
    db::Transaction t(c);
    Step("begonnen");
    // Where the statements cannot erase them, so the check finds the
    // names on this run and on every later one.
    std::vector<SomeonesName> remembered = Texts(names);
    // The names the relations and ledger groups overwrite: they may still
    // stand in descriptions of other tables.
    if (groups[static_cast<std::size_t>(AnonGroup::Relations)])
      for (SomeonesName& n : RelationNames(c)) remembered.push_back(std::move(n));
    if (groups[static_cast<std::size_t>(AnonGroup::LedgerNames)])
      for (std::string& n : SubledgerAccountNames(c)) remembered.push_back({std::move(n), false});
    NameSet::RememberNames(c, remembered);
    for (std::size_t g = 0; g < kAnonGroups; ++g) {
      if (!groups[g]) continue;
      for (const Statement& s : GroupStatements(static_cast<AnonGroup>(g)))
        if (HasTable(c, s.table) && (!s.column || c.columnExists(s.table, s.column)) && Fits(c, s.sql)) c.exec(s.sql);
      if (static_cast<AnonGroup>(g) == AnonGroup::Relations && HasTable(c, "Bankrekeningen")) RewriteBankAccounts(c);
      const std::string step = "groep " + std::to_string(g + 1);
      Step(step.c_str());
    }
    t.commit();
    Step("vastgelegd");
    // The names were part of the administrations' identities the main
    // filter keeps; it is kept on the same ones under their new names, not
    // taken for a filter whose administrations were unloaded.
    if (!DeclaratiesADF::sFILTERchosenOn.get().empty())
      database::ChooseMainFilter(c, DeclaratiesADF::sFILTERactiveCodes.get(), DeclaratiesADF::sFILTERactiveYears.get());
  } catch (const std::exception& e) {
    return {AnonEnd::Failed, e.what(), {}};
  }
  c.close();
  // Cached reports hold the old names.
  DatasetCACHE::DatasetCacheDelete();
  AnonOutcome outcome;
  try {
    db::Connection again = analysis::OpenWorkingDatabaseForChange(data);
    database::CompactKeepingLineReferences(again);
  } catch (const db::Error& e) {
    outcome = {AnonEnd::Uncompacted, e.what(), {}};
  }
  Step("opgeschoond");
  try {
    outcome.left = NamesLeftIn(data);
  } catch (const std::exception& e) {
    return {AnonEnd::Unchecked, e.what(), {}};
  }
  if (outcome.end == AnonEnd::Done && !outcome.left.empty()) outcome.end = AnonEnd::NamesLeft;
  return outcome;
}

}  // namespace sorvex::tools
