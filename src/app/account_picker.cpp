/*
 * Passes the choice of a ledger account through two shared strings in the module state.
 * PickAccount empties both, runs the picker and reads the answer that AnswerPicked or
 * AnswerCancelled left there meanwhile; PickedCompany can be asked afterwards, until the next pick
 * clears it. The rows to choose from come from LoadAccounts, which joins the typed filter with the
 * main filter in one query.
 */
#include "app/account_picker.h"

#include <algorithm>
#include <cctype>

#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/module_state.h"

namespace sorvex::app {

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

AccountFilter BuildAccountFilter(const std::array<std::string, 3>& cells) {
  static constexpr std::string_view kColumns[] = {"accID", "accDesc", "accTp"};
  return BuildLikeFilter(kColumns, cells, "WHERE ");
}

std::optional<std::vector<AccountRow>> LoadAccounts(const std::filesystem::path& dataFile,
                                                    const AccountFilter& filter) {
  db::Connection c;
  // Opening has a try of its own, so that a database that will not open stays distinct from a
  // query that fails further down.
  try {
    c = db::Connection(dataFile, db::OpenMode::ReadOnly);
  } catch (const db::Error&) {
    return std::nullopt;
  }
  std::vector<AccountRow> rows;
  try {
    // Accounts of administrations the reports leave out would chart or
    // list nothing, or another administration's account of that number.
    const std::string mainFilter = analysis::MainFilter(
        "Grootboek", filter.where.empty() ? analysis::FilterForm::Where : analysis::FilterForm::And);
    auto st = c.prepare("SELECT accID, accDesc, accTp, companyIdent FROM Grootboek " + filter.where + mainFilter);
    // SQLite numbers its parameters from 1, so values[0] goes to parameter 1.
    for (std::size_t i = 0; i < filter.values.size(); ++i) st.bind(static_cast<int>(i) + 1, filter.values[i]);
    while (st.step()) rows.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3)});
  } catch (const db::Error&) {
    // No ledger table (or an unreadable one): the picker shows no accounts.
    return std::vector<AccountRow>{};
  }
  return rows;
}

void AnswerPicked(const std::optional<std::string>& firstSelectedCell, const std::string& company) {
  DeclaratiesADF::sHuidig = firstSelectedCell.value_or(std::string());
  // Without a selected row the company is dropped too, whatever the caller passed, so no
  // administration stands beside an empty account.
  DeclaratiesADF::sHuidigCompany = firstSelectedCell ? company : std::string();
}

void AnswerCancelled() {
  DeclaratiesADF::sHuidig = kPickerCancelled;
  DeclaratiesADF::sHuidigCompany.clear();
}

std::string PickedCompany() { return DeclaratiesADF::sHuidigCompany; }

std::optional<std::string> PickAccount(const std::function<void()>& showPicker) {
  // Both are emptied first: a picker that closes without answering then counts as no choice, not
  // as the previous one.
  DeclaratiesADF::sHuidig.clear();
  DeclaratiesADF::sHuidigCompany.clear();
  if (showPicker) showPicker();
  const std::string answer = DeclaratiesADF::sHuidig;
  if (answer.empty() || SameTextIgnoringCase(answer, kPickerCancelled)) return std::nullopt;
  return answer;
}

}  // namespace sorvex::app
