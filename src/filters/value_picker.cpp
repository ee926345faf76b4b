#include "filters/value_picker.h"

#include <sqlite3.h>

#include "core/amount_text.h"
#include "core/db.h"
#include "core/number_text.h"
#include "core/text.h"
#include "filters/filter_definition.h"
#include "filters/filter_statement.h"

namespace sorvex::filters {

std::vector<std::string> DistinctValues(const std::filesystem::path& dataFile, std::string_view mainType,
                                        std::string_view table, std::string_view column, std::int64_t limit) {
  std::vector<std::string> values;
  std::error_code ec;
  if (table.empty() || column.empty() || !std::filesystem::is_regular_file(dataFile, ec)) return values;
  const std::optional<std::string> known = FilterTableFor(mainType, table);
  if (!known) return values;
  try {
    db::Connection c(dataFile, db::OpenMode::ReadOnly);
    std::string name;
    bool numbers = false;
    for (const db::ColumnInfo& col : c.columns(*known))
      if (EqualsNoCase(col.name, column)) {
        name = col.name;
        numbers = ConditionComparesNumbers(col.name, col.type);
      }
    if (name.empty()) return values;
    const std::string id = db::quoteIdent(name);
    db::Statement st = c.prepare("SELECT DISTINCT " + id + " FROM " + db::quoteIdent(*known) + " ORDER BY " + id +
                                 " LIMIT ?");
    st.bind(1, limit);
    // NULL comes first and the empty text right after it: one entry, which
    // a condition takes for both.
    while (st.step()) {
      std::string v = st.isNull(0) ? std::string() : st.getText(0);
      // A condition reads a number as typed in Dutch: "1.234" would be a
      // thousand, so a stored number is offered in the form that reads back.
      const int type = st.isNull(0) ? SQLITE_NULL : st.columnType(0);
      if (numbers && type == SQLITE_FLOAT) v = TypedNumberForm(PlainNumber(st.getDouble(0)));
      if (v.empty() && !values.empty() && values.back().empty()) continue;
      values.push_back(std::move(v));
    }
  } catch (const db::Error&) {
    // What was read stays listed; the picker opens in any case.
  }
  return values;
}

std::string PickerAnswer(const std::vector<std::string>& chosen, const std::vector<std::string>& selectedAvailable) {
  std::string answer;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i) answer += '|';
    answer += chosen[i];
  }
  if (answer.empty() && !selectedAvailable.empty()) answer = selectedAvailable.front();
  return answer;
}

}  // namespace sorvex::filters
