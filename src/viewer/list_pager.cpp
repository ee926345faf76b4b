#include "viewer/list_pager.h"

namespace sorvex::viewer {

void ListPager::Start(std::int64_t cells, std::int64_t colcount, std::int64_t rowcount) {
  *this = ListPager();
  cells_ = cells;
  colcount_ = colcount;
  rowcount_ = rowcount;
  AddRows(kPageRows);
  iLastScrollpos = 0;
}

std::int64_t ListPager::AddRows(std::int64_t count) {
  if (cells_ <= 0 || colcount_ <= 0) return 0;
  // A row begins at every multiple of the column count; a last row with
  // missing cells still counts as a row.
  const std::int64_t firstRow = (iLastdata + colcount_ - 1) / colcount_;
  const std::int64_t totalRows = (cells_ + colcount_ - 1) / colcount_;
  std::int64_t added = totalRows - firstRow;
  if (added > count) added = count;
  if (added < 0) added = 0;
  iRowShowCount += added;
  iLastdata = firstRow + added >= totalRows ? cells_ : (firstRow + added) * colcount_;
  counter_ = std::to_string(iRowShowCount) + " / " + std::to_string(rowcount_);
  return added;
}

std::int64_t ListPager::ScrollCheck(std::int64_t topRow) {
  if (topRow <= iLastScrollpos + kScrollDistance) return 0;
  iLastScrollpos = topRow;
  return AddRows(kPageRows);
}

}  // namespace sorvex::viewer
