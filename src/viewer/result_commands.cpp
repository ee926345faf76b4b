/*
 * Builds new tables from a shown one: rows in another order, rows that match a search or filter,
 * and column sums. The copying functions share one sequence: SameHeads, then TakeRow for each
 * chosen row, then Finish, which has to come last because TakeRow appends cells without updating
 * the row count. RowsInOrderAsRead copies no cells and leaves them to a feed that reads the source
 * on request.
 */
#include "viewer/result_commands.h"

#include "viewer/list_display.h"

#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::viewer {

namespace {

// An index past the stored cells reads as empty; the lower end is not checked, so callers pass
// indexes from 0 up.
std::string_view CellAt(const Dataset& d, std::int64_t index) {
  return index < static_cast<std::int64_t>(d.CellCount()) ? d.CellAt(static_cast<std::size_t>(index))
                                                           : std::string_view();
}

}  // namespace

Dataset SameHeads(const Dataset& src) {
  Dataset out;
  for (std::int64_t c = 1; c <= src.colcount; ++c) out.AddHead(src.GetHead(c), src.GetType(c));
  // The rows keep their first cell and amount columns, so why a cell is empty still holds.
  out.emptied = src.emptied;
  return out;
}

void TakeRow(const Dataset& src, std::int64_t row, Dataset& out) {
  const std::int64_t first = row * src.colcount;
  // One cell is added per column even where the source ends early, so the rows after it stay
  // aligned.
  for (std::int64_t c = 0; c < src.colcount; ++c) out.sData.push_back(CellAt(src, first + c));
  if (src.bRowtag) {
    const std::string_view tag =
        row < static_cast<std::int64_t>(src.sRowtag.size()) ? src.sRowtag[static_cast<std::size_t>(row)]
                                                             : std::string_view();
    // A row without a tag still gets an empty one, which keeps tag and row positions equal.
    out.sRowtag.push_back(TrimView(tag));
  }
}

void Finish(const Dataset& src, Dataset& out) {
  out.UpdateRowcount();
  if (src.bRowtag) out.bRowtag = true;
}

Dataset RowsInOrder(const Dataset& src, const std::vector<std::int64_t>& order) {
  Dataset out = SameHeads(src);
  for (std::int64_t r : order)
    if (r >= 0 && r < src.rowcount) TakeRow(src, r, out);
  Finish(src, out);
  return out;
}

namespace {

// Feeds the rows of src_ in the sequence of order_, holding a share of the source so that it lives
// as long as the feed. Read does not check the row numbers, so the order must be filtered
// beforehand.
class OrderedRows : public RowFeed {
 public:
  OrderedRows(std::shared_ptr<const Dataset> src, std::vector<std::int64_t> order)
      : src_(std::move(src)), order_(std::move(order)) {}
  std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const override {
    const Dataset& src = *src_;
    for (std::int64_t i = first; i < first + count; ++i) {
      const std::int64_t row = order_[static_cast<std::size_t>(i)];
      for (std::int64_t c = 0; c < src.colcount; ++c) cells.push_back(CellAt(src, row * src.colcount + c));
    }
    return 0;
  }
  bool Changed() const override { return src_->FeedChanged(); }

 private:
  std::shared_ptr<const Dataset> src_;
  std::vector<std::int64_t> order_;
};

}  // namespace

Dataset RowsInOrderAsRead(std::shared_ptr<const Dataset> src, std::vector<std::int64_t> order) {
  Dataset out = SameHeads(*src);
  // Read trusts these numbers, and the row count below has to match what is left.
  std::erase_if(order, [&](std::int64_t r) { return r < 0 || r >= src->rowcount; });
  if (src->bRowtag) {
    out.sRowtag.reserve(order.size());
    // Tags are filled in now, because the feed delivers cells alone.
    for (std::int64_t r : order)
      out.sRowtag.push_back(r < static_cast<std::int64_t>(src->sRowtag.size())
                                ? TrimView(src->sRowtag[static_cast<std::size_t>(r)])
                                : std::string_view());
    out.bRowtag = true;
  }
  // Counted before the order is moved into the feed.
  const auto rows = static_cast<std::int64_t>(order.size());
  out.SetFeed(std::make_shared<OrderedRows>(std::move(src), std::move(order)), rows);
  return out;
}

Dataset ColumnSums(const Dataset& shown, const std::vector<std::int64_t>& types) {
  Dataset out;
  out.AddHead("Veld", 1);
  out.AddHead("Som", 2);
  // The number of types is also the row width in the cell index, so `types` needs one entry per
  // column: with 3 types, row 2 and column 1 read cell 2 * 3 + 1 = 7.
  const auto n = static_cast<std::int64_t>(types.size());
  std::int64_t r = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int64_t type = types[static_cast<std::size_t>(j)];
    if (type != 2 && type != 5) continue;
    ExactSum sum;
    for (std::int64_t k = 0; k < shown.rowcount; ++k) sum.Add(ReadNumber(CellAt(shown, k * n + j)));
    // Counts numeric columns alone, so the result has no gaps for the skipped ones.
    ++r;
    out.AddCell(shown.GetHead(j + 1), r, 1);
    out.AddCell(TotalCell(sum.Value()), r, 2);
  }
  return out;
}

Dataset SearchRows(const Dataset& shown, std::string_view term) {
  Dataset out = SameHeads(shown);
  if (shown.colcount <= 0) return out;
  // Division drops an incomplete last row, which is why the column count is checked first.
  const auto rows = static_cast<std::int64_t>(shown.CellCount()) / shown.colcount;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::int64_t first = r * shown.colcount;
    for (std::int64_t c = 0; c < shown.colcount; ++c) {
      if (ContainsNoCase(shown.CellAt(static_cast<std::size_t>(first + c)), term)) {
        TakeRow(shown, r, out);
        // A row with several hits is taken once.
        break;
      }
    }
  }
  Finish(shown, out);
  return out;
}

std::string SearchName(std::string_view term) { return "Zoek op " + std::string(term); }

Dataset QuickFilterRows(const Dataset& shown, std::string_view value, std::int64_t column) {
  Dataset out = SameHeads(shown);
  // A column outside the table gives the heads without rows.
  if (shown.colcount <= 0 || column < 0 || column >= shown.colcount) return out;
  const std::string_view want = TrimView(value);
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    // A value " abc" matches a cell "ABC ", and an empty value matches blank or absent cells.
    if (EqualsNoCase(TrimView(CellAt(shown, r * shown.colcount + column)), want)) TakeRow(shown, r, out);
  }
  Finish(shown, out);
  return out;
}

std::string QuickFilterName(std::string_view heading, std::string_view value) {
  return "Quickfilter op kolom " + std::string(heading) + " met waarde " + std::string(value);
}

}  // namespace sorvex::viewer
