#include "core/dataset.h"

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
}

void Dataset::AddHead(std::string name, std::int64_t type) {
  sHead.push_back(std::move(name));
  stype.push_back(type);
  ++colcount;
}

void Dataset::UpdateRowcount() {
  if (colcount <= 0) {
    rowcount = 0;
    return;
  }
  // size / colcount rounded half away from zero.
  const auto size = static_cast<std::int64_t>(sData.size());
  rowcount = (2 * size + colcount) / (2 * colcount);
}

void Dataset::AddCell(std::string_view value, std::int64_t row, std::int64_t col) {
  if (colcount <= 0) throw std::logic_error("Dataset::AddCell on a table without columns");
  const std::int64_t p = (row - 1) * colcount + col - 1;
  if (p < 0) throw std::out_of_range("Dataset::AddCell before the first cell");
  if (p >= static_cast<std::int64_t>(sData.size())) sData.resize(static_cast<size_t>(p) + 1);
  sData.set(static_cast<size_t>(p), value);
  UpdateRowcount();
}

void Dataset::AddRow(std::vector<std::string> cells) {
  for (const auto& c : cells) sData.push_back(c);
  UpdateRowcount();
}

std::string_view Dataset::Cell(std::int64_t row, std::int64_t col) const {
  const std::int64_t p = (row - 1) * colcount + col - 1;
  if (p < 0 || p >= static_cast<std::int64_t>(sData.size()))
    throw std::out_of_range("Dataset::GetCell outside the table");
  return sData[static_cast<size_t>(p)];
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

std::int64_t Dataset::SearchRow(std::string_view value, std::int64_t col) const {
  for (std::int64_t r = 1; r <= rowcount; ++r) {
    if (sorvex::EqualsNoCase(Cell(r, col), value)) return r;
  }
  return -1;
}

std::int64_t Dataset::SearchCol(std::string_view name) const {
  for (size_t i = 0; i < sHead.size(); ++i) {
    if (sorvex::EqualsNoCase(sHead[i], name)) return static_cast<std::int64_t>(i);
  }
  return -1;
}
