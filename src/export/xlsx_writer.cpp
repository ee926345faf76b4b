#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <system_error>

#include "core/error_report.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/text.h"

namespace sorvex::xlsx {

namespace {

std::string describe(lxw_error e) { return lxw_strerror(e); }

}  // namespace

std::string CellName(std::uint32_t row, std::uint16_t col) {
  std::string letters;
  for (unsigned n = static_cast<unsigned>(col) + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(static_cast<std::uint64_t>(row) + 1);
}

std::string_view CutToCharacters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a sequence
    if (characters++ == limit) return text.substr(0, i);
  }
  return text;
}

// ---- Sheet ----

bool Sheet::writeString(std::uint32_t row, std::uint16_t col, std::string_view text, FormatId f) {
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
  std::string s(text);
  return worksheet_write_string(ws_, row, col, s.c_str(), book_.format(f)) == LXW_NO_ERROR;
}

bool Sheet::writeNumber(std::uint32_t row, std::uint16_t col, double value, FormatId f) {
  return worksheet_write_number(ws_, row, col, value, book_.format(f)) == LXW_NO_ERROR;
}

bool Sheet::writeDate(std::uint32_t row, std::uint16_t col, int year, int month, int day, FormatId f) {
  lxw_datetime dt{year, month, day, 0, 0, 0.0};
  return worksheet_write_datetime(ws_, row, col, &dt, book_.format(f)) == LXW_NO_ERROR;
}

bool Sheet::writeBlank(std::uint32_t row, std::uint16_t col, FormatId f) {
  return worksheet_write_blank(ws_, row, col, book_.format(f)) == LXW_NO_ERROR;
}

bool Sheet::setColumnWidth(std::uint16_t firstCol, std::uint16_t lastCol, double width, FormatId f) {
  return worksheet_set_column(ws_, firstCol, lastCol, width, book_.format(f)) == LXW_NO_ERROR;
}

void Sheet::showGridlines(bool on) {
  worksheet_gridlines(ws_, on ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
}

void Sheet::freezePanes(std::uint32_t row, std::uint16_t col) { worksheet_freeze_panes(ws_, row, col); }

// ---- Workbook ----

Workbook::Workbook(std::filesystem::path target, Options options) : target_(std::move(target)) {
  temp_ = StagingPathFor(target_);
  scratch_ = options.scratchFolder.string();
  lxw_workbook_options opt{};
  opt.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
  opt.tmpdir = scratch_.empty() ? nullptr : scratch_.data();
  opt.use_zip64 = LXW_TRUE;
  wb_ = workbook_new_opt(temp_.string().c_str(), &opt);
  if (!wb_) throw Error("werkmap kon niet worden aangemaakt: " + target_.string());
}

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
  if (!fmt.numFormat.empty())
    format_set_num_format(f, fmt.numFormat.c_str());
  else if (fmt.builtinNumFormat > 0)
    format_set_num_format_index(f, static_cast<std::uint8_t>(fmt.builtinNumFormat));
  formats_.push_back(f);
  return static_cast<FormatId>(formats_.size() - 1);
}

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
  return sheets_.emplace_back(Sheet(*this, ws, n));
}

void Workbook::save() {
  if (!wb_) throw Error("de werkmap is al opgeslagen");
  lxw_error e = workbook_close(wb_);
  wb_ = nullptr;
  std::error_code ec;
  if (e != LXW_NO_ERROR) {
    std::filesystem::remove(temp_, ec);
    throw Error("opslaan van " + target_.string() + " mislukt: " + describe(e));
  }
  // A folder, device or pipe under the target's name is not replaced.
  if (const std::string problem = OutputTargetProblem(target_); !problem.empty()) {
    std::filesystem::remove(temp_, ec);
    throw Error(problem);
  }
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    throw Error("kan " + target_.string() + " niet overschrijven: " + ec.message());
  }
  RemoveStaleStagingFiles(target_);
}

std::filesystem::path PartFileName(const std::filesystem::path& output, std::int64_t part) {
  std::string name = output.filename().string();
  if (size_t p = FindNoCase(name, ".xlsx"); p != std::string::npos) name.erase(p, 5);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(part));
  return output.parent_path() / (name + "_" + digits + ".XLSX");
}

}  // namespace sorvex::xlsx
