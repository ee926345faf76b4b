// The employer card and the premium burden: label, value and explanation
// rows built from the payroll tables.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "core/payroll_explanations.h"

using namespace sorvex::analysis;

namespace {

// The employer's columns in the order of the card; the names are the labels.
constexpr const char* kEmployerColumns[] = {
    "Nm",        "TwDlNm",       "Lhnr",         "KlntnrLsb", "ValCd",       "RelNr",  "NmAppl",
    "VerAppl",   "IndERDWGA",    "IngdatERDWGA", "EnddatERDWGA", "IndERDZW", "IngdatERDZW", "EnddatERDZW",
    "streetname", "number",      "numberExtension", "city",   "postalCode",  "country"};

// Opens the working database and sets the three heads; false (no heads)
// when the database cannot be opened.
bool Start(const std::filesystem::path& file, sorvex::db::Connection& c, Dataset& ds, const char* second,
           const char* third, std::int64_t thirdType) {
  try {
    c = OpenWorkingDatabase(file);
  } catch (const sorvex::db::Error&) {
    return false;
  }
  EnsureAnalysisIndexes(c);
  ds.AddHead("Element", kTypeText);
  ds.AddHead(second, kTypeText);
  ds.AddHead(third, thirdType);
  return true;
}

}  // namespace

Dataset ADFanalyse::DSxasInhoudingsplichtige() {
  Dataset ds;
  sorvex::db::Connection c;
  if (!Start(fDatabase, c, ds, "Inhoud", "Uitleg", kTypeText)) return ds;
  try {
    // Several administrations loaded: each one's employer and levies in the
    // order read, an empty row between them. A database read before the
    // administration was kept is one.
    std::vector<std::optional<std::int64_t>> administrations;
    const bool kept = c.columnExists("Inhoudingsplichtige", "administratie") &&
                      c.columnExists("InhoudingsplichtigeHeffing", "administratie");
    if (kept) {
      auto st = c.prepare(
          "SELECT administratie FROM Inhoudingsplichtige UNION SELECT administratie FROM InhoudingsplichtigeHeffing "
          "ORDER BY 1");
      while (st.step())
        administrations.push_back(st.isNull(0) ? std::nullopt : std::optional<std::int64_t>(st.getInt(0)));
    }
    if (administrations.empty()) administrations.emplace_back();
    const std::string mine = kept ? " WHERE administratie IS ?" : "";
    std::string sql = "SELECT";
    for (size_t i = 0; i < std::size(kEmployerColumns); ++i) sql += std::string(i ? ", " : " ") + kEmployerColumns[i];
    auto employer = c.prepare(sql + " FROM Inhoudingsplichtige" + mine + " ORDER BY rowid");
    auto levies = c.prepare("SELECT SoortHeffing, InhAmt FROM InhoudingsplichtigeHeffing" + mine + " ORDER BY rowid");
    // Each one named when more than one is loaded (two years of one
    // employer read alike).
    std::map<std::optional<std::int64_t>, std::string> names;
    if (kept && administrations.size() > 1) {
      try {
        auto st = c.prepare("SELECT administratie, IFNULL(companyIdent, ''), IFNULL(fiscalYear, '') FROM " +
                            PayrollAdministrations() + " adm");
        while (st.step()) {
          const std::string company = st.getText(1), year = st.getText(2);
          names[st.isNull(0) ? std::nullopt : std::optional<std::int64_t>(st.getInt(0))] =
              company + (company.empty() || year.empty() ? "" : " ") + year;
        }
      } catch (const sorvex::db::Error&) {
        names.clear();
      }
    }
    std::int64_t row = 1;
    for (std::size_t n = 0; n < administrations.size(); ++n) {
      if (n > 0) ++row;
      if (const auto at = names.find(administrations[n]); at != names.end()) {
        ds.AddCell("Administratie", row, 1);
        ds.AddCell(at->second, row, 2);
        ++row;
      }
      employer.reset();
      levies.reset();
      if (kept) {
        employer.bind(1, administrations[n]);
        levies.bind(1, administrations[n]);
      }
      // Several employers in one: the first one is shown. None: no employer rows.
      if (employer.step()) {
        for (int i = 0; i < static_cast<int>(std::size(kEmployerColumns)); ++i) {
          const std::string value = employer.getText(i);
          if (value.empty()) continue;
          ds.AddCell(kEmployerColumns[i], row, 1);
          ds.AddCell(value, row, 2);
          // The value's own text where the element has codes (J: Ja),
          // else what the element is; the address columns have neither.
          std::string explanation = DeclaratiesADF::sXASinfo(kEmployerColumns[i], value);
          if (explanation.empty()) explanation = DeclaratiesADF::sXASinfo(kEmployerColumns[i], "**");
          ds.AddCell(explanation, row, 3);
          ++row;
        }
      }
      ++row;  // an empty row before the levies
      while (levies.step()) {
        const std::string kind = levies.getText(0);
        ds.AddCell(kind, row, 1);
        ds.AddCell(levies.getText(1), row, 2);
        ds.AddCell(DeclaratiesADF::sXASinfo(kind, "**"), row, 3);
        ++row;
      }
    }
  } catch (const sorvex::db::Error&) {
    // Data of another kind has no employer tables: the heads alone.
  }
  return ds;
}

Dataset ADFanalyse::DSxasPremies() {
  Dataset ds;
  sorvex::db::Connection c;
  if (!Start(fDatabase, c, ds, "Uitleg", "Waarde", kTypeAmount)) return ds;
  // Each administration's own premiums: two employers or two years are
  // never added into one row.
  ds.AddHead("companyIdent", kTypeCode);
  ds.AddHead("fiscalYear", kTypeCode);
  try {
    auto st = c.prepare(
        "SELECT p.Element, p.Saldo, adm.companyIdent, adm.fiscalYear FROM (SELECT Element, administratie, "
        "exact_sum(Waarde) AS Saldo FROM VariabelDetailElement WHERE Element LIKE 'Pr%' GROUP BY Element, administratie) p "
        "LEFT JOIN " + PayrollAdministrations() + " adm ON adm.administratie IS p.administratie "
        "ORDER BY p.Element, adm.companyIdent, adm.fiscalYear, p.administratie");
    for (std::int64_t row = 1; st.step(); ++row) {
      const std::string element = st.getText(0);
      ds.AddCell(element, row, 1);
      ds.AddCell(DeclaratiesADF::sXASinfo(element, "**"), row, 2);
      ds.AddCell(st.getText(1), row, 3);
      ds.AddCell(st.getText(2), row, 4);
      ds.AddCell(st.getText(3), row, 5);
    }
  } catch (const sorvex::db::Error&) {
    // Data of another kind has no detail elements: the heads alone.
  }
  return ds;
}
