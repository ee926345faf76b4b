/*
 * Keeps a table of text cells in one row-by-row sequence, with a head and a type for each column.
 * The cells either sit in sData or come from a feed, page by page, when they are first read. Cell
 * turns a row and column counted from 1 into a position, and CellAt picks the source. Adding a
 * column, cell or row first calls FetchAll, which copies the feed's cells into sData and drops the
 * feed. Columns go in before cells or a feed, because each position is computed from colcount.
 */
#include "core/dataset.h"

#include <algorithm>
#include <stdexcept>

#include "core/text.h"

std::int64_t DatasetTypeFromLetter(char letter) {
  switch (letter) {
    case 'R': case 'r': return kTypeAmount;
    case 'I': case 'i': return kTypeWhole;
    case 'D': case 'd': return kTypeDate;
    case 'C': case 'c': return kTypeCode;
    default: return kTypeText;
  }
}

void Dataset::clear() {
  colcount = 0;
  rowcount = 0;
  sData.clear();
  sHead.clear();
  stype.clear();
  sRowtag.clear();
  bRowtag = false;
  emptied.clear();
  feed_.reset();
}

// Only an empty cell in an amount column can have a reason. The code in column 1 selects it, with
// "[LEEG]" looked up as the empty code. An entry with an empty head covers each amount column, and
// the first matching entry wins.
std::string_view Dataset::EmptiedReason(std::int64_t row, std::int64_t col) const {
  if (emptied.empty() || col < 1 || col > colcount || GetType(col) != kTypeAmount || !Cell(row, col).empty()) return {};
  std::string_view code = Cell(row, 1);
  if (code == "[LEEG]") code = {};
  for (const EmptiedAmounts& e : emptied)
    if ((e.head.empty() || e.head == GetHead(col)) && e.codes.count(std::string(code))) return e.reason;
  return {};
}

void Dataset::AddHead(std::string name, std::int64_t type) {
  FetchAll();  // the pages hold rows of the present width
  sHead.push_back(std::move(name));
  stype.push_back(type);
  ++colcount;
}

void Dataset::UpdateRowcount() {
  if (feed_) return;  // the feed's count holds
  if (colcount <= 0) {
    rowcount = 0;
    return;
  }
  // size / colcount rounded half away from zero.
  const auto size = static_cast<std::int64_t>(sData.size());
  // With 3 columns, 7 cells give 17 / 6 = 2 rows and 8 cells give 19 / 6 = 3, so a last row counts
  // once it is at least half filled.
  rowcount = (2 * size + colcount) / (2 * colcount);
}

void Dataset::AddCell(std::string_view value, std::int64_t row, std::int64_t col) {
  if (colcount <= 0) throw std::logic_error("Dataset::AddCell on a table without columns");
  const std::int64_t p = (row - 1) * colcount + col - 1;
  if (p < 0) throw std::out_of_range("Dataset::AddCell before the first cell");
  FetchAll();
  // Growing fills the cells skipped over with empty texts.
  if (p >= static_cast<std::int64_t>(sData.size())) sData.resize(static_cast<size_t>(p) + 1);
  sData.set(static_cast<size_t>(p), value);
  UpdateRowcount();
}

// The cells are appended without padding, so a row needs colcount of them for the next row to
// start in column 1.
void Dataset::AddRow(std::vector<std::string> cells) {
  FetchAll();
  for (const auto& c : cells) sData.push_back(c);
  UpdateRowcount();
}

std::string_view Dataset::Cell(std::int64_t row, std::int64_t col) const {
  const std::int64_t p = (row - 1) * colcount + col - 1;
  if (p < 0 || p >= static_cast<std::int64_t>(CellCount()))
    throw std::out_of_range("Dataset::GetCell outside the table");
  return CellAt(static_cast<size_t>(p));
}

std::size_t Dataset::CellCount() const {
  if (feed_) return static_cast<std::size_t>(rowcount * colcount);
  return sData.size();
}

std::string_view Dataset::CellAt(std::size_t index) const {
  if (!feed_) return sData[index];
  const auto width = static_cast<std::size_t>(colcount);
  // With 4 columns and 100 rows per page a page has 400 cells, so index 1234 is cell 34 of page 3.
  const auto page = static_cast<std::size_t>(feed_->pageRows) * width;
  return Page(static_cast<std::int64_t>(index / page))[index % page];
}

const sorvex::CellStore& Dataset::Page(std::int64_t page) const {
  Feed& f = *feed_;
  auto& slot = *f.pages[static_cast<std::size_t>(page)];
  if (const sorvex::CellStore* held = slot.load(std::memory_order_acquire)) return *held;
  std::lock_guard<std::mutex> lock(f.loading);
  // Another thread may have loaded the page while this one waited for the lock.
  if (const sorvex::CellStore* held = slot.load(std::memory_order_acquire)) return *held;
  const auto at = static_cast<std::size_t>(page);
  // A page that could not be read a moment ago is not asked for on every
  // cell: each try waits for the writer.
  const auto now = std::chrono::steady_clock::now();
  if (f.notRead[at] && now < f.failedAt[at] + feedRetryAfter) return *f.notRead[at];
  const std::int64_t first = page * f.pageRows;
  const std::int64_t count = std::min(f.pageRows, rowcount - first);
  auto cells = std::make_unique<sorvex::CellStore>();
  cells->reserve(static_cast<std::size_t>(count * colcount));
  const std::int64_t gone = f.source->Read(first, count, *cells);
  // A short page would shift the cells behind it; throwing here leaves the slot null, so a later
  // call reads again.
  if (cells->size() != static_cast<std::size_t>(count * colcount))
    throw std::logic_error("Dataset: a feed gave a page of another size");
  const sorvex::CellStore* held = cells.get();
  // Kept while the table lives: cells already handed out stay valid.
  f.owned.push_back(std::move(cells));
  if (gone == sorvex::RowFeed::kNotNow) {
    // The slot stays null, so these cells serve only until feedRetryAfter has passed, and RowHeld
    // keeps reporting the page as not held.
    f.notRead[at] = held;
    f.failedAt[at] = std::chrono::steady_clock::now();
    return *held;
  }
  f.notRead[at] = nullptr;
  f.gone += gone;
  // The release store pairs with the acquire load above, so a thread that sees the pointer without
  // the lock also sees the filled cells.
  slot.store(held, std::memory_order_release);
  return *held;
}

void Dataset::SetFeed(std::shared_ptr<const sorvex::RowFeed> feed, std::int64_t rows) {
  sData.clear();
  rowcount = rows < 0 ? 0 : rows;
  auto f = std::make_shared<Feed>();
  f->source = std::move(feed);
  f->pageRows = std::max<std::int64_t>(1, feedPageRows);
  // Rounds up: 250 rows at 100 per page make 3 pages, the last with 50 rows.
  const std::int64_t pages = (rowcount + f->pageRows - 1) / f->pageRows;
  for (std::int64_t i = 0; i < pages; ++i)
    f->pages.push_back(std::make_unique<std::atomic<const sorvex::CellStore*>>(nullptr));
  f->notRead.assign(static_cast<std::size_t>(pages), nullptr);
  f->failedAt.resize(static_cast<std::size_t>(pages));
  feed_ = std::move(f);
}

void Dataset::FetchAll() {
  if (!feed_) return;
  sorvex::CellStore all;
  all.reserve(CellCount());
  for (std::size_t p = 0; p < feed_->pages.size(); ++p)
    for (std::string_view v : Page(static_cast<std::int64_t>(p))) all.push_back(v);
  // The feed goes only after the copy is complete, since Page reads through it; an exception on
  // the way leaves the table on its feed.
  sData = std::move(all);
  feed_.reset();
}

// Tells whether a row can be read without asking the feed, and never loads anything itself. The
// division puts row 0 first on page 0, so rows count from 0 here, unlike in Cell. Rows outside the
// pages count as held.
bool Dataset::RowHeld(std::int64_t row) const {
  if (!feed_ || row < 0 || feed_->pageRows <= 0) return true;
  const auto page = static_cast<std::size_t>(row / feed_->pageRows);
  if (page >= feed_->pages.size()) return true;
  return feed_->pages[page]->load(std::memory_order_acquire) != nullptr;
}

// Covers only the pages read so far, and falls back to 0 once the feed is dropped.
std::int64_t Dataset::GoneRows() const { return feed_ ? feed_->gone.load() : 0; }

bool Dataset::ReadEveryPage() const {
  if (!feed_) return true;
  bool all = true;
  for (std::size_t p = 0; p < feed_->pages.size(); ++p) {
    (void)Page(static_cast<std::int64_t>(p));
    // A page that failed does not stop the loop, so the other pages are still loaded.
    if (!feed_->pages[p]->load(std::memory_order_acquire)) all = false;
  }
  return all;
}

std::string Dataset::GetCell(std::int64_t row, std::int64_t col) const {
  return std::string(Cell(row, col));
}

std::int64_t Dataset::GetType(std::int64_t col) const {
  if (col < 1 || col > static_cast<std::int64_t>(stype.size()))
    throw std::out_of_range("Dataset::GetType outside the table");
  return stype[static_cast<size_t>(col - 1)];
}

const std::string& Dataset::GetHead(std::int64_t col) const {
  if (col < 1 || col > static_cast<std::int64_t>(sHead.size()))
    throw std::out_of_range("Dataset::GetHead outside the table");
  return sHead[static_cast<size_t>(col - 1)];
}

// Gives the first match as a row counted from 1, as Cell takes it; on a feed the search loads
// pages up to the match.
std::int64_t Dataset::SearchRow(std::string_view value, std::int64_t col) const {
  for (std::int64_t r = 1; r <= rowcount; ++r) {
    if (sorvex::EqualsNoCase(Cell(r, col), value)) return r;
  }
  return -1;
}

// The result counts from 0, so GetHead and GetType need it plus 1.
std::int64_t Dataset::SearchCol(std::string_view name) const {
  for (size_t i = 0; i < sHead.size(); ++i) {
    if (sorvex::EqualsNoCase(sHead[i], name)) return static_cast<std::int64_t>(i);
  }
  return -1;
}
