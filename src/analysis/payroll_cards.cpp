// The employer card and the premium burden: label, value and explanation
// rows built from the payroll tables.
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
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
    std::int64_t row = 1;
    {
      std::string sql = "SELECT";
      for (size_t i = 0; i < std::size(kEmployerColumns); ++i)
        sql += std::string(i ? ", " : " ") + kEmployerColumns[i];
      auto st = c.prepare(sql + " FROM Inhoudingsplichtige");
      // Several employers: the first one is shown. None: no employer rows.
      if (st.step()) {
        for (int i = 0; i < static_cast<int>(std::size(kEmployerColumns)); ++i) {
          const std::string value = st.getText(i);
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
    }
    ++row;  // an empty row before the levies
    auto st = c.prepare("SELECT SoortHeffing, InhAmt FROM InhoudingsplichtigeHeffing");
    while (st.step()) {
      const std::string kind = st.getText(0);
      ds.AddCell(kind, row, 1);
      ds.AddCell(st.getText(1), row, 2);
      ds.AddCell(DeclaratiesADF::sXASinfo(kind, "**"), row, 3);
      ++row;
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
  try {
    auto st = c.prepare(
        "SELECT Element, SUM(Waarde) AS Saldo FROM VariabelDetailElement WHERE Element LIKE 'Pr%' "
        "GROUP BY Element");
    for (std::int64_t row = 1; st.step(); ++row) {
      const std::string element = st.getText(0);
      ds.AddCell(element, row, 1);
      ds.AddCell(DeclaratiesADF::sXASinfo(element, "**"), row, 2);
      ds.AddCell(st.getText(1), row, 3);
    }
  } catch (const sorvex::db::Error&) {
    // Data of another kind has no detail elements: the heads alone.
  }
  return ds;
}
