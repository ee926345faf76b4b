/*
 * Narrows exports to chosen companies and years and carries that choice over to later loads.
 * ChooseMainFilter records which administrations the choice selects, together with a text of the
 * whole load; ReapplyMainFilter compares a new load with that record and rebuilds the conditions,
 * or clears them with a notice. The state lives in DeclaratiesADF globals, from which
 * MainFilterWhere makes the SQL used by the selection functions. ReapplyMainFilter must therefore
 * run after a load and before these are asked.
 */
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
  // What the database itself tells goes first; the global type is the fallback, and the result is
  // empty when neither is known.
  std::string kind = KindOfDatabase(conn);
  if (kind.empty()) kind = ADF::sADFmainType.get();
  return kind;
}

// The company key of an identity, kind included: another kind of data of
// one company is another administration.
std::string FilterKey(const AdministrationIdentity& id) {
  // The "code:" prefix keeps a bare code from being taken for a company key. With a key present
  // the code plays no part, so a company read under another code is still recognized.
  return id.kind + "|" + (id.companyKey.empty() ? "code:" + id.companyIdent : ComparableCompanyKey(id.companyKey));
}

// Every loaded administration, as one text.
std::string LoadText(const std::vector<AdministrationIdentity>& ids) {
  // The separators keep neighbouring fields apart: "AB" with "C" differs from "A" with "BC". Order
  // counts, so the same administrations read in another order make a different load, as does a
  // changed fingerprint.
  std::string text;
  for (const auto& id : ids)
    text += id.kind + '\x1f' + id.companyIdent + '\x1f' + id.fiscalYear + '\x1f' + id.companyKey + '\x1f' +
            id.fingerprint + '\x1e';
  return text;
}

// A company is its identifier and its name: two that share an identifier
// are told apart by their names.
std::string ChosenKey(const AdministrationIdentity& id) {
  return FilterKey(id) + "|" + id.fiscalYear + "|" + ComparableName(id.companyName);
}

// The conditions from the kept identities, by the codes and years the
// loaded ones carry. Of the forms (company, year, both) the first that
// selects exactly those is taken, the user's own form first.
bool Apply(db::Connection& conn) {
  // Empty means that no choice is kept by identity, so conditions set directly stay in force.
  const std::string chosenOn = ADF::sFILTERchosenOn.get();
  if (chosenOn.empty()) return false;
  const std::string kind = KindOf(conn);
  if (kind.empty()) return false;
  const auto chosen = ADF::sFILTERchosen.get();
  const auto ids = LoadIdentities(conn, kind);
  // The load it was chosen on (again): the conditions as chosen, also one
  // that selects nothing, which the writers refuse.
  if (LoadText(ids) == chosenOn) {
    SetMainFilterConditions(ADF::sFILTERchosenCodes.get(), ADF::sFILTERchosenYears.get());
    return false;
  }
  // Taken from the present load, not from the ticked lists: a company chosen as K1 that now
  // carries K2 puts K2 in the condition.
  std::vector<std::string> codes, years;
  for (const auto& id : ids)
    if (Contains(chosen, ChosenKey(id))) {
      AddOnce(codes, id.companyIdent);
      AddOnce(years, id.fiscalYear);
    }
  if (codes.empty()) {
    ClearMainFilter();
    ADF::sFILTERnotice = std::string(kFilterCleared);
    return true;
  }
  // Tries a form on each loaded identity and fails on one too many as well as one too few. With
  // K1/2022 and K2/2023 chosen and K1/2023 also loaded, company, year and both together all let
  // K1/2023 in, so no form is exact.
  const auto exact = [&](bool byCode, bool byYear) {
    for (const auto& id : ids) {
      const bool selected =
          (!byCode || Contains(codes, id.companyIdent)) && (!byYear || Contains(years, id.fiscalYear));
      if (selected != Contains(chosen, ChosenKey(id))) return false;
    }
    return true;
  };
  const bool userByYear = ADF::sFILTERchosenCodes.get().empty();
  // A choice without codes tries the year first, any other the company; both conditions come last.
  // For K1/2022 beside K1/2023 and K2/2022, the company lets in 2023 and the year lets in K2, so
  // both are needed.
  const std::pair<bool, bool> forms[] = {{!userByYear, userByYear}, {true, false}, {false, true}, {true, true}};
  for (const auto& [byCode, byYear] : forms)
    if (exact(byCode, byYear)) {
      // The kept choice is left unchanged, so loading the original data again brings back the
      // original conditions.
      SetMainFilterConditions(byCode ? codes : std::vector<std::string>{}, byYear ? years : std::vector<std::string>{});
      return false;
    }
  // No form selects exactly those: every one would bring in administrations
  // never chosen without a word. Cleared, and said.
  ClearMainFilter();
  ADF::sFILTERnotice = std::string(kFilterNotExact);
  return true;
}

}  // namespace

// Leaves the kept identities alone, so callers set or clear those themselves. An empty list gives
// no condition at all, because an IN over nothing would select no row. FilterUPDATE comes last,
// once both conditions are in place.
void SetMainFilterConditions(const std::vector<std::string>& codes, const std::vector<std::string>& years) {
  ADF::sFILTERactiveCodes = codes;
  ADF::sFILTERactiveYears = years;
  ADF::sFILTERentity = codes.empty() ? std::string() : ADF::BuildInCondition("companyIdent", codes);
  ADF::sFILTERyear = years.empty() ? std::string() : ADF::BuildInCondition("fiscalYear", years);
  ADF::FilterUPDATE();
}

void ClearMainFilter() {
  ADF::sFILTERchosenOn = std::string();
  ADF::sFILTERchosenCodes = std::vector<std::string>{};
  ADF::sFILTERchosenYears = std::vector<std::string>{};
  ADF::sFILTERchosen = std::vector<std::string>{};
  SetMainFilterConditions({}, {});
}

void ChooseMainFilter(db::Connection& conn, const std::vector<std::string>& companyCodes,
                      const std::vector<std::string>& years) {
  ADF::sFILTERnotice = std::string();
  // Clearing first means that the early returns below leave no identities of an older choice
  // behind.
  ClearMainFilter();
  if (companyCodes.empty() && years.empty()) return;
  const std::string kind = KindOf(conn);
  const auto ids = kind.empty() ? std::vector<AdministrationIdentity>{} : LoadIdentities(conn, kind);
  std::vector<std::string> chosen;
  for (const auto& id : ids)
    if ((companyCodes.empty() || Contains(companyCodes, id.companyIdent)) &&
        (years.empty() || Contains(years, id.fiscalYear)))
      AddOnce(chosen, ChosenKey(id));
  // The conditions as chosen; kept by identity where there are identities.
  SetMainFilterConditions(companyCodes, years);
  // sFILTERchosenOn stays empty here, so ReapplyMainFilter will not touch these conditions.
  if (ids.empty()) return;
  ADF::sFILTERchosen = chosen;
  ADF::sFILTERchosenOn = LoadText(ids);
  ADF::sFILTERchosenCodes = companyCodes;
  ADF::sFILTERchosenYears = years;
}

bool ReapplyMainFilter(db::Connection& conn) { return Apply(conn); }

std::vector<std::string> CodesOfCompanies(db::Connection& conn, const std::vector<std::string>& companies) {
  const auto ids = LoadIdentities(conn, KindOf(conn));
  std::vector<std::string> codes;
  for (const auto& value : companies) {
    bool stored = false;
    for (const auto& id : ids) stored = stored || id.companyIdent == value;
    // Also accepts a code that has a header row but no identity.
    if (!stored && conn.tableExists("Algemeen") && conn.columnExists("Algemeen", "companyIdent"))
      stored = conn.queryInt("SELECT EXISTS (SELECT 1 FROM Algemeen WHERE companyIdent = ?)", value) != 0;
    if (stored) {
      AddOnce(codes, value);
      continue;
    }
    // By identifier, or by name (also of a company known by its identifier:
    // two that share one are told apart by their names).
    const std::string byId = ComparableCompanyKey(CompanyKey(value, "")),
                      byName = ComparableCompanyKey(CompanyKey("", value));
    bool found = false;
    // Runs through all identities without stopping, since one name may stand for several codes.
    // Empty keys and names are not compared, or blanks would match each other.
    for (const auto& id : ids)
      if ((!id.companyKey.empty() &&
           (ComparableCompanyKey(id.companyKey) == byId || ComparableCompanyKey(id.companyKey) == byName)) ||
          (!byName.empty() && ComparableCompanyKey(CompanyKey("", id.companyName)) == byName)) {
        AddOnce(codes, id.companyIdent);
        found = true;
      }
    if (!found) AddOnce(codes, value);
  }
  return codes;
}

std::string MainFilterWhere() {
  std::string where;
  // The first condition present opens with WHERE, so a year alone still gives a valid clause. The
  // brackets keep an OR inside one condition from reaching into the other.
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
  // NULL becomes empty text, since the pairs are compared with strings below.
  auto st = conn.prepare("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM Algemeen" + where);
  while (st.step()) chosen.emplace_back(st.getText(0), st.getText(1));
  std::vector<AdministrationIdentity> out;
  // Looping over the identities keeps their order and prevents doubles when several header rows
  // share a code and year.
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
    // K1 to K25 joined take 90 bytes, so the part becomes "K1+24". A single long value is kept
    // whole, as there are no others to count.
    if (out.size() > kMostNamePart && list.size() > 1) out = list.front() + "+" + std::to_string(list.size() - 1);
    return out;
  };
  return joined(codes) + "_" + joined(years);
}

bool MainFilterSelectsNothing(const std::filesystem::path& database) {
  const std::string entity = ADF::sFILTERentity.get(), year = ADF::sFILTERyear.get();
  if (entity.empty() && year.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database, ec)) return false;
  try {
    db::Connection conn(database, db::OpenMode::ReadOnly);
    // Without the header table no row can meet the filter; without its columns, tested next, the
    // query could not run.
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
