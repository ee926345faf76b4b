#pragma once
// The result table of the program: typed column heads and text cells stored
// row after row in one flat, compact store. Rows and columns count from 1.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_store.h"
#include "core/row_feed.h"

enum DatasetType : std::int64_t {
  kTypeText = 1,
  kTypeAmount = 2,
  kTypeDate = 3,
  kTypeCode = 4,
  kTypeWhole = 5,
  kTypePerCell = 6,
  kTypeYesNo = 7,
};

// Column letter of a numbered analysis to a type code ("R" amount, "I" whole,
// "D" date, "C" code, anything else text).
std::int64_t DatasetTypeFromLetter(char letter);

class Dataset {
 public:
  // Rows a fed table reads at a time; tests set fewer to cross pages.
  static inline std::int64_t feedPageRows = 30000;
  // How long a page the feed could not read now is shown empty before it is
  // read again; tests set none.
  static inline std::chrono::milliseconds feedRetryAfter{2000};

  std::int64_t colcount = 0;
  std::int64_t rowcount = 0;
  // Row after row; reads give std::string_view. Empty while the table is
  // fed: code that walks it itself calls FetchAll first, or reads through
  // Cell / CellAt / CellCount.
  sorvex::CellStore sData;
  std::vector<std::string> sHead;
  std::vector<std::int64_t> stype;
  sorvex::CellStore sRowtag;
  bool bRowtag = false;

  // Amount cells the result leaves empty on purpose, and why: in every row
  // whose first cell is one of `codes` (an empty code shown as "[LEEG]"),
  // the amount columns, or only the column `head` when it is set.
  struct EmptiedAmounts {
    std::set<std::string> codes;
    std::string head;
    std::string reason;
  };
  std::vector<EmptiedAmounts> emptied;
  // Why the cell (row and column from 1) is empty, or nothing when it holds
  // a value or was not emptied on purpose.
  std::string_view EmptiedReason(std::int64_t row, std::int64_t col) const;

  void clear();
  void AddHead(std::string name, std::int64_t type);
  // Throws std::out_of_range before the first cell, std::logic_error on a
  // table without columns; the table is then unchanged.
  void AddCell(std::string_view value, std::int64_t row, std::int64_t col);
  // A copy of the cell's text; Cell() gives a view without copying.
  std::string GetCell(std::int64_t row, std::int64_t col) const;
  std::string_view Cell(std::int64_t row, std::int64_t col) const;
  std::int64_t GetType(std::int64_t col) const;
  const std::string& GetHead(std::int64_t col) const;
  // Row (from 1) whose cell equals value ignoring case, or -1.
  std::int64_t SearchRow(std::string_view value, std::int64_t col) const;
  // Position of the head counted from 0, or -1.
  std::int64_t SearchCol(std::string_view name) const;

  // Recomputes rowcount from the cell store (for producers that append to sData).
  void UpdateRowcount();
  // Appends one whole row (producers filling left to right).
  void AddRow(std::vector<std::string> cells);

  // The cell at a flat position (row after row, from 0) and the number of
  // cells, whether held or fed.
  std::string_view CellAt(std::size_t index) const;
  std::size_t CellCount() const;

  // Makes this a fed table of `rows` rows in the present columns: the cells
  // of a page of rows are read from the feed the first time any accessor asks
  // for one of them, and then kept. Copies share the pages read.
  void SetFeed(std::shared_ptr<const sorvex::RowFeed> feed, std::int64_t rows);
  bool Fed() const { return feed_ != nullptr; }
  // The feed a fed table reads its rows from; nothing for a held table.
  std::shared_ptr<const sorvex::RowFeed> FeedSource() const { return feed_ ? feed_->source : nullptr; }
  // Reads every row not yet held into sData and drops the feed.
  void FetchAll();
  // Whether the row's cells are there: always for a held table; for a fed
  // one, once its page has been read (not while it is shown empty because
  // the feed could not read it then).
  bool RowHeld(std::int64_t row) const;
  // Rows the feed found gone when their page was read (shown empty).
  std::int64_t GoneRows() const;
  // Whether the feed found its source changed since the rows were chosen.
  bool FeedChanged() const { return feed_ && feed_->source && feed_->source->Changed(); }
  // Reads every page of a fed table not yet held; false when one could not
  // be read now (a writer held the database), so its rows are empty.
  bool ReadEveryPage() const;

 private:
  struct Feed {
    std::shared_ptr<const sorvex::RowFeed> source;
    std::int64_t pageRows = 0;
    std::vector<std::unique_ptr<std::atomic<const sorvex::CellStore*>>> pages;
    std::vector<std::unique_ptr<const sorvex::CellStore>> owned;
    std::mutex loading;
    std::atomic<std::int64_t> gone{0};
    // Pages the feed could not read now (a writer held the database): shown
    // empty until asked for again after feedRetryAfter, then read anew.
    std::vector<const sorvex::CellStore*> notRead;
    std::vector<std::chrono::steady_clock::time_point> failedAt;
  };
  const sorvex::CellStore& Page(std::int64_t page) const;

  std::shared_ptr<Feed> feed_;
};
