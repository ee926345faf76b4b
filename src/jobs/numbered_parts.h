#pragma once
// Which files a read of one split administration takes. A numbered name
// ("adm_2.xaf", "adm_02.xaf", "7.xaf": the digits after the last "_" of the
// name without its last four characters, a part number up to 999, zeros in
// front allowed; "adm_2020.xaf" carries a year, no part number) belongs to
// a series of the same
// stem and ending (in any case) in its folder; every member of the series of a chosen file
// is read, found below and above it, with or without leading zeros. A number
// missing between the lowest and the highest, a series whose first part is
// missing, or two names with one number refuse the read, named.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvex::jobs {

// A numbered file name taken apart.
struct NumberedName {
  std::string stem;     // up to and including the last "_" ("" for "2024.xaf")
  std::string ending;   // the last four characters (".xaf")
  std::int64_t number = 0;
  std::size_t width = 0;  // digits as written ("02": 2)
  bool paddedWithZero = false;
  bool padded() const;  // written with a leading zero
};

// Empty for a name that carries no number of its own.
std::optional<NumberedName> ParseNumberedName(const std::string& fileName);

struct PartsToRead {
  std::vector<std::filesystem::path> files;  // each series in the order of its numbers
  std::string problem;                       // non-empty: refuse the read, this says why
};

// `chosen`: the files the user chose, in the order chosen. A file without a
// number is read as it is; a path chosen twice is read once.
PartsToRead FindPartsToRead(const std::vector<std::filesystem::path>& chosen);

// The chosen files by series, in the order first chosen: a series of
// numbered files (every member found beside a chosen one, in the order of
// the numbers) or a file without a number alone. `problem`: why the series
// cannot be read whole (its files are those that are there).
struct PartSeries {
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> chosen;  // the members the user chose
  bool numbered = false;
  std::string problem;
};
std::vector<PartSeries> FindPartSeries(const std::vector<std::filesystem::path>& chosen);

}  // namespace sorvex::jobs
