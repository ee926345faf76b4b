#include "filters/filter_query.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/temp_storage.h"
#include "database/rowid_feed.h"
#include "filters/filter_statement.h"

namespace sorvex::filters {

namespace {

char LetterOf(const FilterStatement& fs, int column) {
  return static_cast<std::size_t>(column) < fs.letters.size() ? fs.letters[static_cast<std::size_t>(column)] : ' ';
}

// A pivot's rows are few, and all of its work is done before the first one
// comes: no count ahead, and the rows are held until it is known which of
// the company and year columns tell them apart.
std::shared_ptr<Dataset> ReadPivot(db::Connection& conn, const FilterStatement& fs, database::TaskControl& control,
                                   std::atomic<std::int64_t>* phase) {
  db::Statement st = conn.prepare(fs.sql);
  BindAll(st, fs.params);
  const int columns = st.columnCount();
  struct Cell {
    std::string text;
    bool null = false;
  };
  std::vector<std::vector<Cell>> rows;
  while (st.step()) {
    if ((rows.size() & 0x3FF) == 0) database::ThrowIfCancelled(control);
    std::vector<Cell>& row = rows.emplace_back(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row[static_cast<std::size_t>(i)] = {st.getText(i), st.isNull(i)};
  }
  database::ThrowIfCancelled(control);
  std::vector<bool> kept(static_cast<std::size_t>(columns), true);
  for (const int c : fs.shownWhereDiffering) {
    const auto i = static_cast<std::size_t>(c);
    const auto differs = [i, &rows](const std::vector<Cell>& row) {
      return row[i].null != rows.front()[i].null || row[i].text != rows.front()[i].text;
    };
    kept[i] = std::any_of(rows.begin(), rows.end(), differs);
  }
  auto out = std::make_shared<Dataset>();
  for (int i = 0; i < columns; ++i) {
    if (!kept[static_cast<std::size_t>(i)]) continue;
    const char letter = LetterOf(fs, i);
    // A pivot's row column is plain text whatever it holds.
    out->AddHead(st.columnName(i), letter == 'S' ? kTypeText : DatasetTypeFromLetter(letter));
  }
  for (const std::vector<Cell>& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      if (kept[i]) out->sData.push_back(row[i].text);
  out->rowcount = static_cast<std::int64_t>(rows.size());
  control.iUITVtotaal = out->rowcount;
  control.iUITVcount = out->rowcount;
  if (phase) phase->store(2);
  return out;
}

// The plain list is fed only where its keys come in the order the list's
// own statement gives its rows: both walk the tables alike.
bool FeedsInListOrder(db::Connection& conn, const FilterStatement& fs) {
  db::Statement full = conn.prepare("EXPLAIN QUERY PLAN " + fs.sql);
  BindAll(full, fs.params);
  db::Statement keys = conn.prepare("EXPLAIN QUERY PLAN " + fs.keysSql);
  return database::SamePlan(full, keys);
}

}  // namespace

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
        // A grouping no index serves sorts every line the conditions take
        // in: on disk and on worker threads, as an index build does.
        std::optional<database::IndexBuildSettings> sorting;
        if (def.pivot) sorting.emplace(conn);
        // A pivot reads whether the stored sums are current, the column
        // values and then the groups: all from one state of the file.
        std::optional<db::Transaction> snapshot;
        if (def.pivot) snapshot.emplace(conn, false);
        FilterStatement fs;
        try {
          fs = BuildFilterStatement(conn, def, &control);
        } catch (const FilterRefused& refused) {
          return {database::TaskEnd::Failed, refused.what(), 0};
        }
        if (def.pivot) {
          table = ReadPivot(conn, fs, control, phase);
          snapshot->commit();
          return {database::TaskEnd::Completed, {}, table->rowcount};
        }
        if (fs.everyRow && FeedsInListOrder(conn, fs)) {
          // Only the keys now; the rows' cells as the list shows them. The
          // lines stand for the total: a join gives about one row per line.
          const std::int64_t lines = conn.queryInt("SELECT COUNT(*) FROM " + db::quoteIdent(fs.table));
          if (phase) phase->store(2);
          control.iUITVtotaal = lines;
          control.iUITVcount = 0;
          db::Statement ids = conn.prepare(fs.keysSql);
          std::vector<std::int64_t> keys = database::ReadKeys(ids, fs.keysPerRow, lines, [&](std::int64_t done) {
            database::ThrowIfCancelled(control);
            if (done > control.iUITVtotaal) control.iUITVtotaal = done;
            control.iUITVcount = done;
          });
          std::vector<std::int64_t> types;
          for (const char letter : fs.letters) types.push_back(DatasetTypeFromLetter(letter));
          auto feed = std::make_shared<database::RowidFeed>(conn, file, fs.rowSql, fs.keysPerRow, std::move(keys));
          const std::int64_t rows = feed->Rows();
          control.iUITVtotaal = rows;
          table = std::make_shared<Dataset>(database::FedTable(std::move(feed), types, fs.rowidColumn));
          // The first page is read here, beside the window, rather than at its first paint.
          if (rows > 0 && table->colcount > 0) (void)table->Cell(1, 1);
          return {database::TaskEnd::Completed, {}, rows};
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
        for (int i = 0; i < dataColumns; ++i)
          out->AddHead(st.columnName(i), DatasetTypeFromLetter(LetterOf(fs, i)));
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
