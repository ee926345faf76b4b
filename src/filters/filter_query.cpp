#include "filters/filter_query.h"

#include <system_error>

#include "filters/filter_statement.h"

namespace sorvex::filters {

FilterQueryOutcome RunFilterQuery(const std::filesystem::path& file, const FilterDefinition& def,
                                  database::TaskControl& control, std::atomic<std::int64_t>* phase) {
  FilterQueryOutcome result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    result.end = database::TaskEnd::NotOpened;
    return result;
  }
  std::shared_ptr<Dataset> table;
  static_cast<database::TaskOutcome&>(result) =
      database::RunOnDatabase(file, control, [&](db::Connection& conn) -> database::TaskOutcome {
        FilterStatement fs;
        try {
          fs = BuildFilterStatement(conn, def, &control);
        } catch (const FilterRefused& refused) {
          return {database::TaskEnd::Failed, refused.what(), 0};
        }
        // The total comes first, so the window can show how far the read is.
        db::Statement count = conn.prepare("SELECT COUNT(*) FROM (" + fs.sql + ")");
        BindAll(count, fs.params);
        const std::int64_t total = count.step() ? count.getInt(0) : 0;
        db::Statement st = conn.prepare(fs.sql);
        BindAll(st, fs.params);
        if (phase) phase->store(2);
        control.iUITVtotaal = total;
        control.iUITVcount = 0;

        auto out = std::make_shared<Dataset>();
        const int columns = st.columnCount();
        const int dataColumns = fs.rowidColumn ? columns - 1 : columns;
        for (int i = 0; i < dataColumns; ++i) {
          const char letter = static_cast<std::size_t>(i) < fs.letters.size() ? fs.letters[i] : ' ';
          // A pivot's row column is plain text whatever it holds.
          out->AddHead(st.columnName(i), letter == 'S' ? kTypeText : DatasetTypeFromLetter(letter));
        }
        out->bRowtag = fs.rowidColumn;
        std::int64_t rows = 0;
        while (st.step()) {
          if ((rows & 0x3FF) == 0) database::ThrowIfCancelled(control);
          for (int i = 0; i < dataColumns; ++i) out->sData.push_back(st.getTextView(i));
          if (fs.rowidColumn) out->sRowtag.push_back(st.getTextView(columns - 1));
          ++rows;
          control.iUITVcount = rows;
        }
        database::ThrowIfCancelled(control);
        out->rowcount = rows;
        table = std::move(out);
        return {database::TaskEnd::Completed, {}, rows};
      });
  if (result.ok()) result.table = std::move(table);
  return result;
}

}  // namespace sorvex::filters
