#pragma once
// A small layer over libxlsxwriter for every spreadsheet the program writes:
// a workbook with sheets, cell formats and cells. The workbook is written to
// a temporary file beside the target and renamed when complete, so a failed
// save never leaves half a file under the target's name.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace sorvex::xlsx {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Align { General, Left, Center, Right };

// What a cell format looks like. Plain data, so a format is copied by
// copying it and changing what differs.
struct FormatSpec {
  Align align = Align::General;
  bool bold = false;
  bool italic = false;
  bool wrap = false;
  // A built-in number format of the file standard (1 = "0", 4 = "#,##0.00",
  // 14 = a date); 0 is "General". A non-empty numFormat takes precedence.
  int builtinNumFormat = 0;
  std::string numFormat;
};

using FormatId = int;
inline constexpr FormatId kNoFormat = -1;

class Workbook;

// The most characters a cell holds.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// The cell's name as a spreadsheet shows it ("B12"); row and column from 0.
std::string CellName(std::uint32_t row, std::uint16_t col);

// `text` cut to at most `limit` characters (UTF-8 sequences kept whole).
std::string_view CutToCharacters(std::string_view text, std::size_t limit);

class Sheet {
 public:
  // Rows and columns count from 0. A write returns false when the library
  // refuses the cell (outside the sheet, a row before the last one in
  // constant-memory mode, ...). A text longer than a cell
  // holds is cut to the cell's limit and named in the error report.
  bool writeString(std::uint32_t row, std::uint16_t col, std::string_view text, FormatId f = kNoFormat);
  // `exact`: the number's stored decimal text, where the caller has it. A
  // number cell keeps 15 significant digits; a number of more
  // (123456789012345.67) is written as its exact text instead, listed in
  // NumbersAsText() and, unless switched off, named in the error report.
  bool writeNumber(std::uint32_t row, std::uint16_t col, double value, FormatId f = kNoFormat,
                   std::string_view exact = {});
  // A note (a cell comment) on a cell.
  bool writeComment(std::uint32_t row, std::uint16_t col, std::string_view text);
  // The cells written as text by writeNumber: cell name and value.
  const std::vector<std::pair<std::string, std::string>>& NumbersAsText() const { return numbersAsText_; }
  // Whether writeNumber names its text cells in the error report.
  bool nameInErrorReport = true;
  const std::string& name() const { return name_; }
  bool writeDate(std::uint32_t row, std::uint16_t col, int year, int month, int day, FormatId f = kNoFormat);
  bool writeBlank(std::uint32_t row, std::uint16_t col, FormatId f);
  bool setColumnWidth(std::uint16_t firstCol, std::uint16_t lastCol, double width, FormatId f = kNoFormat);
  void showGridlines(bool on);
  void freezePanes(std::uint32_t row, std::uint16_t col);

 private:
  friend class Workbook;
  Sheet(Workbook& book, lxw_worksheet* ws, std::string name) : book_(book), ws_(ws), name_(std::move(name)) {}
  // Counts the row of a cell the library stored (a text or blank without a
  // format is not stored).
  bool stored(bool ok, std::uint32_t row, bool holdsCell);
  bool behind(std::uint32_t row) const;
  Workbook& book_;
  lxw_worksheet* ws_;
  std::string name_;
  // The rows holding a cell, to check the saved file against.
  std::vector<bool> rows_;
  std::uint64_t rowCount_ = 0;
  std::vector<std::pair<std::string, std::string>> numbersAsText_;
};

struct Options {
  // Rows go straight to disk and must be written in row order; for large
  // exports.
  bool constantMemory = false;
  // Folder for the library's scratch files; empty is the system's.
  std::filesystem::path scratchFolder;
};

class Workbook {
 public:
  explicit Workbook(std::filesystem::path target, Options options = {});
  // An unsaved workbook is discarded: nothing appears at the target.
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  FormatId addFormat(const FormatSpec& fmt);
  // Throws Error for a name the file format does not allow.
  Sheet& addSheet(std::string_view name);
  // Writes the file and puts it in place of the target (replacing one that
  // exists). Throws Error when anything fails, also when a scratch file of
  // the library could not be written whole (the saved file is read back and
  // each sheet must hold every row written); the target is then as it was.
  void save();

  const std::filesystem::path& target() const { return target_; }

 private:
  friend class Sheet;
  lxw_format* format(FormatId f) const;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string scratch_;
  lxw_workbook* wb_ = nullptr;
  std::deque<Sheet> sheets_;
  std::vector<lxw_format*> formats_;
};

// The file of part n of a split export: the output's name with its first
// ".xlsx" (any case) taken out, "_", n with at least three digits, ".XLSX".
std::filesystem::path PartFileName(const std::filesystem::path& output, std::int64_t part);

}  // namespace sorvex::xlsx
