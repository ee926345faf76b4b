#pragma once
// Lazy filling of the result list: the first page of rows when the list is
// built, the next page once the top visible row has moved far enough down.
// The list itself never holds more rows than this says.
#include <cstdint>
#include <string>

namespace sorvex::viewer {

class ListPager {
 public:
  static constexpr std::int64_t kPageRows = 30000;
  static constexpr std::int64_t kScrollDistance = 20000;
  // What the row-count label shows before any row was added.
  static constexpr const char* kEmptyCounter = " 0 / 0";

  // Builds the list for a table of `cells` cells in `colcount` columns whose
  // row count is `rowcount`, and adds the first page.
  void Start(std::int64_t cells, std::int64_t colcount, std::int64_t rowcount);

  // Adds up to `count` further rows; answers how many were added.
  std::int64_t AddRows(std::int64_t count);

  // The check run while the list paints: adds a page when the top visible
  // row lies more than the paging distance below the last check that added
  // one. Answers the rows added.
  std::int64_t ScrollCheck(std::int64_t topRow);

  std::int64_t ShownRows() const { return iRowShowCount; }
  std::int64_t LastData() const { return iLastdata; }
  std::int64_t LastScrollPos() const { return iLastScrollpos; }
  bool HasMore() const { return colcount_ > 0 && iLastdata < cells_; }
  // "30000 / 125000", or the layout text until rows were added.
  const std::string& CounterText() const { return counter_; }

 private:
  std::int64_t cells_ = 0;
  std::int64_t colcount_ = 0;
  std::int64_t rowcount_ = 0;
  std::int64_t iLastdata = 0;       // first cell not yet in the list
  std::int64_t iRowShowCount = 0;   // rows in the list
  std::int64_t iLastScrollpos = 0;  // top row when the last page was added
  std::string counter_ = kEmptyCounter;
};

}  // namespace sorvex::viewer
