#pragma once
// Whether citizen service numbers (BSN) are left after their removal. This
// looks with a wider net than the removal itself and shares none of its
// code: a known number's digits, of any script, in order with any characters
// that are no digit between them, in every cell of every table (and across
// neighbouring cells of a row) and in the bytes of the database file. A form
// the removal does not know is then still found.
//
// The numbers to look for are remembered in a table of their own, as salted
// hashes, before the removal empties the columns they came from; they stay
// there until a run finds none of them, so every later run checks them too.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db.h"

namespace sorvex::tools {

// The table that keeps the salted hashes of the numbers to look for.
inline constexpr const char* kRememberedCitizenNumbers = "BSNcontrole";

// The numbers to look for, as salted hashes of their digits; a number of 8
// (or 7) digits stands for the 9 with its leading zeros.
class CitizenNumberSet {
 public:
  CitizenNumberSet() = default;
  // The numbers given as text (their digits of any script are taken),
  // under a new salt.
  explicit CitizenNumberSet(const std::set<std::string>& numbers);
  // The numbers remembered in the database (none when it has no table).
  static CitizenNumberSet Remembered(db::Connection& c);

  bool empty() const { return groups_.empty(); }
  // The hash (with its salt) when these ASCII digits are one of the numbers;
  // empty otherwise.
  std::string Match(const std::string& digits) const;
  bool Length(std::size_t n) const { return n < 64 && (lengths_ >> n & 1u); }
  std::size_t Longest() const { return longest_; }

 private:
  void Add(const std::string& salt, const std::string& hash, std::size_t digits);
  struct Group {
    std::string salt;
    std::unordered_set<std::string> hashes;
  };
  std::vector<Group> groups_;
  std::uint64_t lengths_ = 0;  // bit n: a candidate of n digits is looked up
  std::size_t longest_ = 0;
  // Answers already worked out: dates and amounts repeat in every row.
  mutable std::unordered_map<std::string, std::string> seen_;
};

// The digits of every filled citizen-number cell (a column named SofiNr or
// bsn, in any letter case) of every table; read before the removal.
std::set<std::string> KnownCitizenNumbers(db::Connection& c);

// Adds the known numbers to the remembered ones, inside the caller's
// transaction. Numbers remembered by an earlier run stay.
void RememberCitizenNumbers(db::Connection& c);

// Drops the remembered numbers: a run found none of them.
void ForgetCitizenNumbers(db::Connection& c);

struct CitizenNumbersLeft {
  // The cells of one table and column (or several neighbouring columns when
  // a number runs over them) that hold a number.
  struct Place {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::int64_t> rows;  // rowid, or the row's position in a table without one
    bool numberColumn = false;       // a SofiNr or bsn column that is not empty
    bool operator==(const Place&) const = default;
  };
  std::vector<Place> places;
  struct File {
    std::string name;
    std::int64_t hits = 0;
    // What stands around each hit that no cell explains (its number is in
    // no cell, or more often than in the cells), the number masked.
    std::vector<std::string> outside;
    std::int64_t outsideHits = 0;  // the surroundings kept are the first of these
    // Another file of the data folder (a parked copy, a database copy, a
    // log): every hit in it counts, and the cells of its tables when it is a
    // database.
    bool besideData = false;
    std::vector<Place> places;
    // What it is, for the advice the refusal gives: a copy of payroll data
    // can be restored and mended, a copy of any other kind only removed or
    // replaced, another file mended or removed.
    enum class Kind { Own, PayrollCopy, OtherCopy, Workbook, Other } kind = Kind::Own;
    // The cells of a workbook (XLS) that hold a number: "werkblad Blad1, cel B3".
    std::vector<std::string> cells;
    // Why (part of) the file could not be searched; it counts as a place.
    std::string notSearched;
    bool operator==(const File&) const = default;
  };
  std::vector<File> files;
  bool empty() const { return places.empty() && files.empty(); }
  // Whether the user may say that these places hold no BSN: only free cells
  // are named (of the working database or of a copy beside it), and no file
  // holds a number that no cell explains.
  bool UserMayKeep() const;
};

// How often each number (by its hash) was seen in a cell.
using CellHits = std::unordered_map<std::string, std::int64_t>;

// The cells that still hold one of the numbers, and (with
// `everyNumberCell`) every citizen-number cell that is not empty; without
// it those cells count only when they hold one of the numbers. `found`
// counts the numbers as the file's bytes show them: each row's texts side
// by side, as its record stores them.
std::vector<CitizenNumbersLeft::Place> CitizenNumbersInTables(db::Connection& c, const CitizenNumberSet& numbers,
                                                              CellHits* found = nullptr,
                                                              bool everyNumberCell = true);

struct FileHits {
  std::int64_t hits = 0;
  // Hits no cell explains; their surroundings are kept for the first few.
  std::int64_t outsideHits = 0;
  // Masked surroundings of every hit of a number that the file holds more
  // often than `inCells` counts it (a cell's text stands in the file once).
  std::vector<std::string> outside;
};

// The numbers in the bytes of the file (no hits when it does not exist).
FileHits CitizenNumbersInFile(const std::filesystem::path& file, const CitizenNumberSet& numbers,
                              const CellHits& inCells = {});
std::int64_t CitizenNumbersInFile(const std::filesystem::path& file, const std::set<std::string>& numbers);

// The tables of the closed database `data`, its file and the journal or
// write-ahead log beside it, and every other file of its folder, for the
// numbers remembered in it: a database by its cells and bytes, a workbook
// (XLS) cell by cell, a ZIP package (XLSX, ODS, ZIP) part by part, markup
// with its character references read; a compressed file of another kind, a
// PDF or a part that cannot be read is named as not searched.
CitizenNumbersLeft CitizenNumbersLeftIn(const std::filesystem::path& data);

// All cells found by CitizenNumbersInTables together.
std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers);

// "Niet alle BSN nummers konden worden verwijderd. Nog gevonden in: ..."
std::string CitizenNumbersLeftText(const CitizenNumbersLeft& left);

// One line per place: "tabel T, kolom K: 2 velden (rij 4, 9)", the places
// of the files beside the working database after them.
std::string CitizenNumberPlacesText(const CitizenNumbersLeft& left);

}  // namespace sorvex::tools
