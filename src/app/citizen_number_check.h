#pragma once
// Whether citizen service numbers (BSN) are left after their removal. This
// looks with a wider net than the removal itself and shares none of its
// code: a known number's digits in order with any characters that are no
// digit between them, in every cell of every table and in the bytes of the
// database file. A form the removal does not know is then still found.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::app {

// The numbers to look for: the digits of every filled SofiNr cell (column
// name in any letter case) of every table; read before the removal.
std::set<std::string> KnownCitizenNumbers(db::Connection& c);

struct CitizenNumbersLeft {
  struct Column {
    std::string table, column;
    std::int64_t cells = 0;
    bool operator==(const Column&) const = default;
  };
  std::vector<Column> columns;  // cells holding a number, per column
  struct File {
    std::string name;
    std::int64_t hits = 0;
    bool operator==(const File&) const = default;
  };
  std::vector<File> files;  // the number found in the bytes of a file
  bool empty() const { return columns.empty() && files.empty(); }
};

// The cells per column that still hold one of `numbers`, and every SofiNr
// cell that is not empty.
std::vector<CitizenNumbersLeft::Column> CitizenNumbersInTables(db::Connection& c, const std::set<std::string>& numbers);

// How often one of `numbers` stands in the bytes of the file (0 when it
// does not exist).
std::int64_t CitizenNumbersInFile(const std::filesystem::path& file, const std::set<std::string>& numbers);

// The tables of the closed database `data`, its file and the journal or
// write-ahead log beside it.
CitizenNumbersLeft CitizenNumbersLeftIn(const std::filesystem::path& data, const std::set<std::string>& numbers);

// All cells found by CitizenNumbersInTables together.
std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers);

// "Niet alle BSN nummers konden worden verwijderd. Nog gevonden in: ..."
std::string CitizenNumbersLeftText(const CitizenNumbersLeft& left);

}  // namespace sorvex::app
