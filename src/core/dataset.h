#pragma once
// The result table of the program: typed column heads and text cells stored
// row after row in one flat, compact store. Rows and columns count from 1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_store.h"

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
  std::int64_t colcount = 0;
  std::int64_t rowcount = 0;
  sorvex::CellStore sData;  // row after row; reads give std::string_view
  std::vector<std::string> sHead;
  std::vector<std::int64_t> stype;
  sorvex::CellStore sRowtag;
  bool bRowtag = false;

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
};
