#include "database/main_filter_selection.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/administration_identity.h"

namespace sorvex::database {

namespace ADF = DeclaratiesADF;

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void AddOnce(std::vector<std::string>& list, const std::string& value) {
  if (!Contains(list, value)) list.push_back(value);
}

std::string KindOf(db::Connection& conn) {
  std::string kind = KindOfDatabase(conn);
  if (kind.empty()) kind = ADF::sADFmainType.get();
  return kind;
}

// The company key of an identity, kind included: another kind of data of
// one company is another administration.
std::string FilterKey(const AdministrationIdentity& id) {
  return id.kind + "|" + (id.companyKey.empty() ? "code:" + id.companyIdent : id.companyKey);
}

// Every loaded administration, as one text.
std::string LoadText(const std::vector<AdministrationIdentity>& ids) {
  std::string text;
  for (const auto& id : ids)
    text += id.kind + '\x1f' + id.companyIdent + '\x1f' + id.fiscalYear + '\x1f' + id.companyKey + '\x1f' +
            id.fingerprint + '\x1e';
  return text;
}

// The two conditions from the identities chosen; exactly the loaded ones.
// A choice that selects nothing stays as chosen (the writers refuse it) for
// as long as what it was chosen on is loaded; after another load it is
// cleared.
bool Apply(db::Connection& conn) {
  const auto keys = ADF::sFILTERcompanyKeys.get();
  const auto years = ADF::sFILTERyears.get();
  if (keys.empty() && years.empty()) return false;
  const std::string kind = KindOf(conn);
  if (kind.empty()) return false;
  // Each list keeps what of it is loaded; together they must still select
  // at least one loaded administration.
  std::vector<std::string> codes, loaded, loadedYears;
  bool any = false;
  const auto ids = LoadIdentities(conn, kind);
  for (const auto& id : ids) {
    const bool company = keys.empty() || Contains(keys, FilterKey(id));
    const bool year = years.empty() || Contains(years, id.fiscalYear);
    if (company) AddOnce(codes, id.companyIdent);
    if (year) AddOnce(loaded, id.fiscalYear);
    any = any || (company && year);
  }
  for (const auto& y : years)
    if (Contains(loaded, y)) loadedYears.push_back(y);
  if (!any && ADF::sFILTERchosenOn.get() == LoadText(ids)) {
    ADF::sFILTERentity = keys.empty() ? std::string() : ADF::BuildInCondition("companyIdent", codes);
    ADF::sFILTERyear = years.empty() ? std::string() : ADF::BuildInCondition("fiscalYear", years);
    ADF::FilterUPDATE();
    return false;
  }
  if (!any) {
    ClearMainFilter();
    ADF::sFILTERnotice = std::string(kFilterCleared);
    return true;
  }
  ADF::sFILTERentity = keys.empty() ? std::string() : ADF::BuildInCondition("companyIdent", codes);
  ADF::sFILTERyear = years.empty() ? std::string() : ADF::BuildInCondition("fiscalYear", loadedYears);
  ADF::FilterUPDATE();
  return false;
}

}  // namespace

void ClearMainFilter() {
  ADF::sFILTERchosenOn = std::string();
  ADF::sFILTERcompanyKeys = std::vector<std::string>{};
  ADF::sFILTERyears = std::vector<std::string>{};
  ADF::sFILTERentity = std::string();
  ADF::sFILTERyear = std::string();
  ADF::FilterUPDATE();
}

void ChooseMainFilter(db::Connection& conn, const std::vector<std::string>& companyCodes,
                      const std::vector<std::string>& years) {
  std::vector<std::string> keys;
  if (!companyCodes.empty()) {
    const std::string kind = KindOf(conn);
    for (const auto& id : LoadIdentities(conn, kind))
      if (Contains(companyCodes, id.companyIdent)) AddOnce(keys, FilterKey(id));
  }
  ADF::sFILTERnotice = std::string();
  if (keys.empty() && !companyCodes.empty()) {
    // No identities to name them by: the codes as they are.
    ClearMainFilter();
    ADF::sFILTERentity = ADF::BuildInCondition("companyIdent", companyCodes);
    if (!years.empty()) ADF::sFILTERyear = ADF::BuildInCondition("fiscalYear", years);
    ADF::FilterUPDATE();
    return;
  }
  ADF::sFILTERcompanyKeys = keys;
  ADF::sFILTERyears = years;
  if (keys.empty() && years.empty()) {
    ClearMainFilter();
    return;
  }
  ADF::sFILTERchosenOn = LoadText(LoadIdentities(conn, KindOf(conn)));
  Apply(conn);
}

bool ReapplyMainFilter(db::Connection& conn) { return Apply(conn); }

std::vector<std::string> CodesOfCompanies(db::Connection& conn, const std::vector<std::string>& companies) {
  const auto ids = LoadIdentities(conn, KindOf(conn));
  std::vector<std::string> codes;
  for (const auto& value : companies) {
    bool stored = false;
    for (const auto& id : ids) stored = stored || id.companyIdent == value;
    if (!stored && conn.tableExists("Algemeen") && conn.columnExists("Algemeen", "companyIdent"))
      stored = conn.queryInt("SELECT EXISTS (SELECT 1 FROM Algemeen WHERE companyIdent = ?)", value) != 0;
    if (stored) {
      AddOnce(codes, value);
      continue;
    }
    const std::string byId = CompanyKey(value, ""), byName = CompanyKey("", value);
    bool found = false;
    for (const auto& id : ids)
      if (!id.companyKey.empty() && (id.companyKey == byId || id.companyKey == byName)) {
        AddOnce(codes, id.companyIdent);
        found = true;
      }
    if (!found) AddOnce(codes, value);
  }
  return codes;
}

std::string MainFilterWhere() {
  std::string where;
  for (const std::string& condition : {ADF::sFILTERentity.get(), ADF::sFILTERyear.get()})
    if (!condition.empty()) where += (where.empty() ? " WHERE (" : " AND (") + condition + ")";
  return where;
}

std::vector<AdministrationIdentity> SelectedAdministrations(db::Connection& conn) {
  const auto all = LoadIdentities(conn, KindOf(conn));
  const std::string entity = ADF::sFILTERentity.get(), year = ADF::sFILTERyear.get();
  if ((entity.empty() && year.empty()) || !conn.tableExists("Algemeen") ||
      !conn.columnExists("Algemeen", "companyIdent") || !conn.columnExists("Algemeen", "fiscalYear"))
    return all;
  const std::string where = MainFilterWhere();
  std::vector<std::pair<std::string, std::string>> chosen;
  auto st = conn.prepare("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM Algemeen" + where);
  while (st.step()) chosen.emplace_back(st.getText(0), st.getText(1));
  std::vector<AdministrationIdentity> out;
  for (const auto& id : all)
    if (std::find(chosen.begin(), chosen.end(), std::pair{id.companyIdent, id.fiscalYear}) != chosen.end())
      out.push_back(id);
  return out;
}

std::string AdministrationsNamePart(const std::vector<AdministrationIdentity>& ids) {
  std::vector<std::string> codes, years;
  for (const auto& id : ids) {
    AddOnce(codes, id.companyIdent);
    AddOnce(years, id.fiscalYear);
  }
  const auto joined = [](const std::vector<std::string>& list) {
    std::string out;
    for (const auto& v : list) out += (out.empty() ? "" : "-") + v;
    return out;
  };
  return joined(codes) + "_" + joined(years);
}

std::vector<std::string> MainFilterCompanyCodes(db::Connection& conn) {
  const auto keys = ADF::sFILTERcompanyKeys.get();
  std::vector<std::string> codes;
  if (keys.empty()) return codes;
  for (const auto& id : LoadIdentities(conn, KindOf(conn)))
    if (Contains(keys, FilterKey(id))) AddOnce(codes, id.companyIdent);
  return codes;
}

bool MainFilterSelectsNothing(const std::filesystem::path& database) {
  const std::string entity = ADF::sFILTERentity.get(), year = ADF::sFILTERyear.get();
  if (entity.empty() && year.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database, ec)) return false;
  try {
    db::Connection conn(database, db::OpenMode::ReadOnly);
    if (!conn.tableExists("Algemeen")) return true;
    if (!conn.columnExists("Algemeen", "companyIdent") || !conn.columnExists("Algemeen", "fiscalYear")) return false;
    return !conn.queryInt("SELECT EXISTS (SELECT 1 FROM Algemeen" + MainFilterWhere() + ")");
  } catch (const db::Error&) {
    return false;
  }
}

void ReportFilterSelectsNothing(std::string_view adfType) {
  ErrorModule::AddFailureBlock("WRITE", adfType, ADF::sADFsoftware.get(), 0, kFilterSelectsNothing);
}

}  // namespace sorvex::database
