/*
 * Puts text, numbers, dates and notes into a libxlsxwriter workbook that is built under a staging
 * name and renamed over the target once it has been checked. A Workbook holds the library handle,
 * the formats that a FormatId indexes and the sheets; a Sheet writes through a reference to its
 * book and keeps a record of the rows that hold a cell. save() closes the library workbook, parses
 * the sheet parts with expat and compares their row counts with that record. Formats, sheets and
 * cells must therefore come before save(), which gives up the handle.
 */
#include "export/xlsx_writer.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "core/error_report.h"
#include "core/file_error_text.h"
#include "core/number_text.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/text.h"

namespace sorvex::xlsx {

namespace {

// The library's own texts are English; the user reads what failed in Dutch,
// with the cause the program can find out itself.
std::string describe(lxw_error e, const std::filesystem::path& target = {}) {
  switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "onvoldoende geheugen";
    case LXW_ERROR_CREATING_XLSX_FILE: {
      // A bare file name has an empty parent path; "." makes the check look at the current
      // directory.
      std::filesystem::path folder = target.parent_path();
      if (folder.empty()) folder = ".";
      std::error_code ec;
      if (!std::filesystem::is_directory(folder, ec)) return "de map " + folder.string() + " bestaat niet";
      return "het bestand kon niet worden aangemaakt in de map " + folder.string() + " (geen schrijfrechten?)";
    }
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return "een tijdelijk bestand kon niet worden aangemaakt of gelezen";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return "het bestand kon niet worden ingepakt (schijf vol of geen schrijfrechten?)";
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
      return "de bladnaam is langer dan 31 tekens";
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
      return "de bladnaam bevat een teken dat niet mag ([ ] : * ? / \\)";
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
      return "de bladnaam begint of eindigt met een apostrof";
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
      return "de bladnaam is al gebruikt";
    case LXW_ERROR_32_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_128_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
      return "een tekst is te lang voor een cel";
    default:
      return "fout " + std::to_string(static_cast<int>(e)) + " van de xlsx-schrijver";
  }
}

// The rows of one sheet part of a saved file, counted while it is parsed:
// -1 when the part is missing or not well-formed XML (cut off).
std::int64_t rowsInPart(zip_t* z, const std::string& name) {
  // The part is decompressed and parsed in pieces of 64 KiB, so a large sheet is not held in
  // memory.
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) return -1;
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(f, zip_fclose);
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!parser) return -1;
  std::int64_t rows = 0;
  XML_SetUserData(parser.get(), &rows);
  XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char* element, const XML_Char**) {
    if (std::string_view(element) == "row") ++*static_cast<std::int64_t*>(data);
  });
  char buffer[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
    if (n < 0) return -1;
    // A read of 0 bytes marks the end and is still passed on as the final piece: that is when
    // expat rejects elements left open, so a part cut off after a whole row also gives -1.
    if (XML_Parse(parser.get(), buffer, static_cast<int>(n), n == 0) != XML_STATUS_OK) return -1;
    if (n == 0) return rows;
  }
}

}  // namespace

std::string CellName(std::uint32_t row, std::uint16_t col) {
  std::string letters;
  // Base 26 without a zero digit, hence the n - 1. Column 27 starts as n = 28: 27 % 26 = 1 gives
  // "B", then n = 27 / 26 = 1 gives "A", so "AB"; column 25 gives "Z" and stops.
  for (unsigned n = static_cast<unsigned>(col) + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  // Widened before adding 1, so the highest 32-bit row does not wrap to 0.
  return letters + std::to_string(static_cast<std::uint64_t>(row) + 1);
}

std::string_view CutToCharacters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx and do not count. With limit 2, "aéb" counts "a"
    // and "é", skips the second byte of "é" and cuts at "b", byte 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a sequence
    if (characters++ == limit) return text.substr(0, i);
  }
  return text;
}

// ---- Sheet ----

bool Sheet::writeString(std::uint32_t row, std::uint16_t col, std::string_view text, FormatId f) {
  if (behind(row)) return false;
  // A text has at least as many bytes as characters, so this cheap test lets short texts through
  // without counting. One of more bytes may still fit, which is why the cut is compared in size
  // before anything is reported.
  if (text.size() > kMaxCellCharacters) {
    const std::string_view cut = CutToCharacters(text, kMaxCellCharacters);
    if (cut.size() < text.size()) {
      ErrorModule::AddERRORrow("Tekst ingekort tot " + std::to_string(kMaxCellCharacters) +
                               " tekens (meer past niet in een cel): " + book_.target().filename().string() +
                               ", blad " + name_ + ", cel " + CellName(row, col));
      ErrorModule::bIsError.store(true);
      text = cut;
    }
  }
  // The library wants a zero-terminated string, which a view does not promise.
  std::string s(text);
  lxw_format* format = book_.format(f);
  // The library stores nothing for an empty text without a format; counting its row would make the
  // check in save() fail.
  return stored(worksheet_write_string(ws_, row, col, s.c_str(), format) == LXW_NO_ERROR, row,
                !s.empty() || format);
}


bool Sheet::writeNumber(std::uint32_t row, std::uint16_t col, double value, FormatId f, std::string_view exact) {
  if (behind(row)) return false;
  if (BeyondSpreadsheetDigits(exact)) {
    numbersAsText_.emplace_back(CellName(row, col), std::string(exact));
    // Switching this off silences the report alone; the cell is in numbersAsText_ either way.
    if (nameInErrorReport) {
      ErrorModule::AddERRORrow("Bedrag als tekst geschreven (een getalcel bewaart 15 cijfers, dit bedrag heeft er meer): " +
                               book_.target().filename().string() + ", blad " + name_ + ", cel " + CellName(row, col) +
                               ": " + std::string(exact));
      ErrorModule::bIsError.store(true);
    }
    const std::string s(exact);
    return stored(worksheet_write_string(ws_, row, col, s.c_str(), book_.format(f)) == LXW_NO_ERROR, row, true);
  }
  return stored(worksheet_write_number(ws_, row, col, value, book_.format(f)) == LXW_NO_ERROR, row, true);
}

// A note is kept apart from the cells and makes no row in the sheet part, so it does not go
// through stored(). A text that is too long is cut here without an entry in the error report.
bool Sheet::writeComment(std::uint32_t row, std::uint16_t col, std::string_view text) {
  const std::string s(CutToCharacters(text, kMaxCellCharacters));
  return worksheet_write_comment(ws_, row, col, s.c_str()) == LXW_NO_ERROR;
}

bool Sheet::writeDate(std::uint32_t row, std::uint16_t col, int year, int month, int day, FormatId f) {
  if (behind(row)) return false;
  // With the time at zero the cell holds a whole day number: 1 January 2024 becomes 45292.
  lxw_datetime dt{year, month, day, 0, 0, 0.0};
  return stored(worksheet_write_datetime(ws_, row, col, &dt, book_.format(f)) == LXW_NO_ERROR, row, true);
}

bool Sheet::writeBlank(std::uint32_t row, std::uint16_t col, FormatId f) {
  if (behind(row)) return false;
  lxw_format* format = book_.format(f);
  return stored(worksheet_write_blank(ws_, row, col, format) == LXW_NO_ERROR, row, format != nullptr);
}

// With row 5 in the library's buffer, row 4 is refused, while row 5 still takes cells in any
// column order. Without constant memory there is no such buffer to compare with and rows may come
// in any order.
bool Sheet::behind(std::uint32_t row) const {
  // In constant-memory mode the library drops a cell of a row it has
  // already written out, without an error.
  return ws_->optimize && ws_->optimize_row && row < ws_->optimize_row->row_num;
}

// Passes `ok` through unchanged and counts a row at its first cell. A new write method that makes
// the library store a cell must end here too, or save() finds more rows than were counted.
bool Sheet::stored(bool ok, std::uint32_t row, bool holdsCell) {
  if (!ok || !holdsCell) return ok;
  // Doubling keeps row-by-row writing from resizing each time: with size 4, row 4 grows it to
  // max(5, 8) = 8.
  if (row >= rows_.size()) rows_.resize(std::max<std::size_t>(row + 1, rows_.size() * 2), false);
  if (!rows_[row]) {
    rows_[row] = true;
    ++rowCount_;
  }
  return ok;
}

bool Sheet::setColumnWidth(std::uint16_t firstCol, std::uint16_t lastCol, double width, FormatId f) {
  return worksheet_set_column(ws_, firstCol, lastCol, width, book_.format(f)) == LXW_NO_ERROR;
}

void Sheet::showGridlines(bool on) {
  // Off hides the lines on screen and in print; on shows them on screen only.
  worksheet_gridlines(ws_, on ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
}

// The position is the first cell that still scrolls: (1, 0) keeps the top row in view.
void Sheet::freezePanes(std::uint32_t row, std::uint16_t col) { worksheet_freeze_panes(ws_, row, col); }

// ---- Workbook ----

Workbook::Workbook(std::filesystem::path target, Options options) : target_(std::move(target)) {
  temp_ = StagingPathFor(target_);
  scratch_ = options.scratchFolder.string();
  lxw_workbook_options opt{};
  opt.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
  // The option is a non-const char pointer, hence data() on a member string; a null pointer
  // selects the system's folder.
  opt.tmpdir = scratch_.empty() ? nullptr : scratch_.data();
  // Lets the package grow past the 4 GB limits of the classic zip format.
  opt.use_zip64 = LXW_TRUE;
  wb_ = workbook_new_opt(temp_.string().c_str(), &opt);
  if (!wb_) throw Error("werkmap kon niet worden aangemaakt: " + target_.string());
}

// save() sets wb_ to null as soon as it has closed the library workbook, so a second close cannot
// happen here.
Workbook::~Workbook() {
  if (!wb_) return;
  // Nothing was saved: let the library free its memory, then drop the file.
  workbook_close(wb_);
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
}

FormatId Workbook::addFormat(const FormatSpec& fmt) {
  lxw_format* f = workbook_add_format(wb_);
  if (!f) throw Error("celopmaak kon niet worden aangemaakt");
  switch (fmt.align) {
    case Align::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
    case Align::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
    case Align::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    case Align::General: break;
  }
  if (fmt.bold) format_set_bold(f);
  if (fmt.italic) format_set_italic(f);
  if (fmt.wrap) format_set_text_wrap(f);
  // A format text wins over a built-in index; with neither, the format stays "General".
  if (!fmt.numFormat.empty())
    format_set_num_format(f, fmt.numFormat.c_str());
  else if (fmt.builtinNumFormat > 0)
    format_set_num_format_index(f, static_cast<std::uint8_t>(fmt.builtinNumFormat));
  formats_.push_back(f);
  return static_cast<FormatId>(formats_.size() - 1);
}

// kNoFormat (-1) and unknown ids give a null pointer, which the library takes as "no format".
lxw_format* Workbook::format(FormatId f) const {
  if (f < 0 || static_cast<size_t>(f) >= formats_.size()) return nullptr;
  return formats_[static_cast<size_t>(f)];
}

Sheet& Workbook::addSheet(std::string_view name) {
  std::string n(name);
  if (lxw_error e = workbook_validate_sheet_name(wb_, n.c_str()); e != LXW_NO_ERROR)
    throw Error("ongeldige bladnaam \"" + n + "\": " + describe(e));
  lxw_worksheet* ws = workbook_add_worksheet(wb_, n.c_str());
  if (!ws) throw Error("blad \"" + n + "\" kon niet worden toegevoegd");
  // A deque keeps references to its elements valid when it grows at the end, so sheets handed out
  // earlier stay usable. The order in it also gives the part numbers in save().
  return sheets_.emplace_back(Sheet(*this, ws, n));
}

void Workbook::save() {
  if (!wb_) throw Error("de werkmap is al opgeslagen");
  const auto failed = [this](const std::string& why) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    return Error("opslaan van " + target_.string() + " mislukt: " + why);
  };
  // In constant-memory mode the rows sit in a scratch file of the library,
  // which does not check its own writes: the last row is written out here
  // and the file's state asked before it is copied into the workbook.
  for (Sheet& sheet : sheets_) {
    if (!sheet.ws_->optimize || !sheet.ws_->optimize_tmpfile) continue;
    lxw_worksheet_write_single_row(sheet.ws_);
    // ferror() may report an older write failure while fflush() succeeds; a cleared errno then
    // yields EIO instead of an unrelated cause.
    errno = 0;
    if (std::fflush(sheet.ws_->optimize_tmpfile) != 0 || std::ferror(sheet.ws_->optimize_tmpfile)) {
      const int e = errno ? errno : EIO;
      // Closing comes before failed(), because it frees the library's memory and may still write
      // the temporary file that failed() removes.
      workbook_close(wb_);
      wb_ = nullptr;
      throw failed("een tijdelijk bestand voor blad \"" + sheet.name_ + "\" kon niet worden geschreven: " +
                   FileErrorText(e));
    }
  }
  lxw_error e = workbook_close(wb_);
  // The library frees the workbook even when closing fails, so the handle is dropped before the
  // result is looked at.
  wb_ = nullptr;
  if (e != LXW_NO_ERROR) throw failed(describe(e, target_));
  // The library copies its other scratch files without checking either:
  // the saved file is read back, every sheet whole with all its rows.
  {
    int zipError = 0;
    zip_t* z = zip_open(temp_.c_str(), ZIP_RDONLY, &zipError);
    if (!z) throw failed("het geschreven bestand kon niet worden teruggelezen (zipfout " + std::to_string(zipError) + ")");
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip(z, zip_discard);
    std::size_t index = 0;
    for (const Sheet& sheet : sheets_) {
      // The library numbers its sheet parts from 1 in the order they were added.
      ++index;
      const std::int64_t rows = rowsInPart(z, "xl/worksheets/sheet" + std::to_string(index) + ".xml");
      // A missing or broken part gives -1, which equals no count; a sheet without cells passes
      // with 0 against 0.
      if (rows != static_cast<std::int64_t>(sheet.rowCount_))
        throw failed("blad \"" + sheet.name_ + "\" is onvolledig weggeschreven (" +
                     (rows < 0 ? std::string("afgebroken") : std::to_string(rows)) + " van de " +
                     std::to_string(sheet.rowCount_) +
                     " rijen); een tijdelijk bestand kon niet worden geschreven (schijf vol of grens voor de "
                     "bestandsgrootte bereikt?)");
    }
  }
  // A folder, device or pipe under the target's name is not replaced.
  if (const std::string problem = OutputTargetProblem(target_); !problem.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    throw Error(problem);
  }
  std::error_code ec;
  // Up to this step the target has not been touched.
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    throw Error("kan " + target_.string() + " niet overschrijven: " + FileErrorText(ec));
  }
  RemoveStaleStagingFiles(target_);
}

std::filesystem::path PartFileName(const std::filesystem::path& output, std::int64_t part) {
  std::string name = output.filename().string();
  // Part 7 of "out.xlsx" becomes "out_007.XLSX" and part 1234 "out_1234.XLSX"; a name without
  // ".xlsx" is kept whole.
  if (size_t p = FindNoCase(name, ".xlsx"); p != std::string::npos) name.erase(p, 5);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(part));
  return output.parent_path() / (name + "_" + digits + ".XLSX");
}

}  // namespace sorvex::xlsx
