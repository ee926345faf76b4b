#include "editors/company_year_choices.h"

#include <exception>

#include "core/db.h"

namespace sorvex::editors {

namespace {

std::vector<std::string> Distinct(db::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  try {
    db::Statement st = c.prepare(sql);
    while (st.step()) out.push_back(st.getOptText(0).value_or(""));
  } catch (const std::exception&) {
    out.clear();  // a failing query leaves its menu empty
  }
  return out;
}

}  // namespace

CompanyYearChoices LoadCompanyYearChoices(const std::filesystem::path& data, std::string_view table) {
  CompanyYearChoices out;
  db::Connection c;
  try {
    c = db::Connection(data, db::OpenMode::ReadOnly);
  } catch (const std::exception&) {
    return out;
  }
  out.opened = true;
  const std::string from = " FROM " + db::quoteIdent(table);
  out.companies = Distinct(c, "select distinct companyIdent" + from + " order by companyIdent");
  out.years = Distinct(c, "select distinct fiscalYear" + from + " order by fiscalYear");
  // The menus list companies and years apart, so their first entries need
  // not be an administration that was loaded.
  try {
    db::Statement st = c.prepare(
        "SELECT a.companyIdent, a.fiscalYear FROM Algemeen a WHERE EXISTS (SELECT 1" + from +
        " t WHERE t.companyIdent IS a.companyIdent AND t.fiscalYear IS a.fiscalYear) "
        "ORDER BY a.companyIdent, a.fiscalYear LIMIT 1");
    if (st.step()) out.opening = std::pair{st.getOptText(0).value_or(""), st.getOptText(1).value_or("")};
  } catch (const std::exception&) {
    // A database without headers (or this table without those columns) has no administration to prefer.
  }
  return out;
}

}  // namespace sorvex::editors
