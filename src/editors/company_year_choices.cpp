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
  return out;
}

}  // namespace sorvex::editors
