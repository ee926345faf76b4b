#pragma once
// The result table of the program: typed column heads and text cells stored
// row after row in one flat array. Rows and columns count from 1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  std::vector<std::string> sData;
  std::vector<std::string> sHead;
  std::vector<std::int64_t> stype;
  std::vector<std::string> sRowtag;
  bool bRowtag = false;

  void clear();
  void AddHead(std::string name, std::int64_t type);
  // Throws std::out_of_range before the first cell, std::logic_error on a
  // table without columns; the table is then unchanged.
  void AddCell(std::string value, std::int64_t row, std::int64_t col);
  const std::string& GetCell(std::int64_t row, std::int64_t col) const;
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
