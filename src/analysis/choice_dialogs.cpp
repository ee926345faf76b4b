/*
 * Prepares the lists that choice dialogs show and packs the user's pick into short text answers.
 * The two list builders each open the working database themselves and turn a std::exception into a
 * shorter or empty list, so callers get no error from them. The remaining functions only convert
 * text and share no state.
 */
#include "analysis/choice_dialogs.h"

#include <cctype>
#include <exception>

#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/module_state.h"

namespace sorvex::analysis {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast comes first because std::toupper is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

std::string SubledgerRowText(std::string_view kind) {
  std::string text(kind);
  text += " | ";
  // Only the comparison ignores case; the shown text keeps the kind as given, so "cu" becomes "cu
  // | Debiteuren".
  const std::string up = Upper(kind);
  if (up == "CU") text += "Debiteuren";
  else if (up == "SU") text += "Leveranciers";
  return text;
}

std::vector<ChoiceRow> SubledgerKindRows(const std::filesystem::path& data) {
  std::vector<ChoiceRow> rows;
  try {
    db::Connection c = analysis::OpenWorkingDatabase(data);
    DeclaratiesADF::FilterUPDATE();
    const std::string sql = "SELECT DISTINCT sbType, sbDesc FROM Subadministratie" +
                            analysis::MainFilter("Subadministratie", analysis::FilterForm::Where);
    db::Statement st = c.prepare(sql);
    while (st.step()) {
      const std::string kind = st.getText(0);
      rows.push_back({SubledgerRowText(kind), kind});
    }
  } catch (const std::exception&) {
    // No working database or no subledger table: nothing to choose from,
    // which the caller takes as no answer.
    rows.clear();
  }
  return rows;
}

std::string SubledgerAnswer(std::string_view kind, SubledgerScope scope) {
  if (kind.empty()) return {};
  std::string answer(kind);
  answer += '|';
  switch (scope) {
    // AppendSubledgerSelection tests for "bb" and "year"; "all" matches neither, so it adds no
    // journal condition.
    case SubledgerScope::All: answer += "all"; break;
    case SubledgerScope::OpeningBalance: answer += "bb"; break;
    case SubledgerScope::Year: answer += "year"; break;
  }
  return answer;
}

std::vector<std::string> OpeningBalancePeriods(const std::filesystem::path& data) {
  std::vector<std::string> periods;
  try {
    db::Connection c = analysis::OpenWorkingDatabase(data);
    // Unlike the subledger kinds, this ignores the main filter. SQLite sorts NULL first, so a
    // missing period leads the list.
    db::Statement st = c.prepare("SELECT DISTINCT periodNumber FROM Transactieregels ORDER BY periodNumber ASC");
    while (st.step()) periods.push_back(st.isNull(0) ? std::string() : st.getText(0));
  } catch (const std::exception&) {
    // The rows read before a failure stay; the dialog shows no message.
  }
  return periods;
}

std::int64_t MappingLevelFromAnswer(std::string_view answer) {
  std::int64_t value = 0;
  for (char ch : answer) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
    // Stops long digit runs before they can overflow: "12345678" ends as 1234567.
    if (value > 1000000) break;
  }
  return value;
}

TwoOptionRequest ParseTwoOptionRequest(std::string_view request) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() < 3) {
    const auto bar = request.find('|', start);
    fields.emplace_back(request.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // Pads a short request, so that reading fields[1] and fields[2] below stays within bounds.
  fields.resize(3);
  return {fields[0], fields[1], fields[2]};
}

std::string TwoOptionAnswer(bool first) { return first ? "1" : "2"; }

std::string PeriodKindAnswer(bool effectiveDate, bool month) {
  std::string answer = effectiveDate ? "E" : "T";
  answer += month ? "M" : "W";
  return answer;
}

}  // namespace sorvex::analysis
