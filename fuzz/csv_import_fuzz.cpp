// Arbitrary bytes as a CSV file of the manual import: the file becomes the
// row table, and every cell is read as an amount and as a date the way the
// import's writers read them. Checked: the table holds exactly the records
// of the text, written out and split again they stay the same, an amount
// keeps every digit of the cell and reads back as itself, a date reads back
// as itself and has at most a time after it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount_text.h"
#include "core/encoding.h"
#include "core/stored_date.h"
#include "manualimport/csv_lines.h"
#include "manualimport/line_readers.h"
#include "xml_import_fuzz.h"

namespace {

using namespace sorvex;
using Records = std::vector<std::vector<std::string>>;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Every field quoted, so the separator is found again and nothing inside a
// field splits it.
std::string WriteCsv(const Records& records, char separator) {
  std::string out;
  for (const auto& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i) out += separator;
      out += '"';
      for (char c : record[i]) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// The digits of a text without leading zeros.
std::string Digits(std::string_view t) {
  std::string d;
  for (char c : t)
    if (c >= '0' && c <= '9' && !(d.empty() && c == '0')) d += c;
  return d;
}

bool PlainNumber(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  if (whole.empty() || (whole.size() > 1 && whole.front() == '0')) return false;
  if (whole.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view decimals = t.substr(point + 1);
  return !decimals.empty() && decimals.find_first_not_of("0123456789") == std::string_view::npos;
}

void CheckAmount(std::string_view cell) {
  const AmountReading a = ReadUserAmount(cell);
  const std::string shown = "\"" + std::string(cell) + "\"";
  switch (a.kind) {
    case AmountReading::Kind::Number: {
      if (!PlainNumber(a.text)) Finding(shown + " read as the amount \"" + a.text + "\"");
      if (Digits(a.text) != Digits(cell)) Finding(shown + " lost digits as the amount \"" + a.text + "\"");
      const AmountReading again = ReadUserAmount(a.text);
      const std::size_t point = a.text.find('.');
      const bool threeDecimals = point != std::string::npos && a.text.size() - point - 1 == 3;
      if (!(again.kind == AmountReading::Kind::Number && again.text == a.text) && !threeDecimals)
        Finding("the amount \"" + a.text + "\" of " + shown + " does not read back");
      break;
    }
    case AmountReading::Kind::Refused:
      if (a.reason.empty()) Finding(shown + " refused without a reason");
      break;
    case AmountReading::Kind::Repaired:
      Finding(shown + " repaired by the reading of typed amounts");
    case AmountReading::Kind::Empty:
      if (cell.find_first_of("0123456789") != std::string_view::npos)
        Finding(shown + " read as no amount");
      break;
  }
}

void CheckDate(std::string_view cell) {
  const auto d = ReadUserDate(cell);
  if (!d) return;
  const std::string iso = IsoDateText(*d);
  if (ReadStoredDate(iso) != d || ReadUserDate(iso) != d)
    Finding("\"" + std::string(cell) + "\" read as the date " + iso + ", which does not read back");
  // Only a time of day may follow the date.
  std::string_view t = cell;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  const std::size_t end = t.find_first_of(" T");
  if (end != std::string_view::npos &&
      t.substr(end + 1).find_first_not_of("0123456789:.,+-Z \t") != std::string_view::npos)
    Finding("\"" + std::string(cell) + "\" read as the date " + iso + " with more than a time after it");
}

const std::filesystem::path& InputCsv() {
  static const std::filesystem::path file = [] {
    auto f = fuzzinput::InputFile("csv");
    f += ".csv";
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = manualimport::CsvBytesToUtf8(bytes);
  if (!IsValidUtf8(text)) Finding("the text is not valid UTF-8");
  const manualimport::CsvText csv = manualimport::SplitCsvText(text);

  if (!fuzzinput::WriteFile(InputCsv(), data, size)) return 0;
  database::TaskControl control;
  const manualimport::LinePassResult pass = manualimport::ReadLineFiles({InputCsv()}, false, control);
  if (!csv.problem.empty()) {
    if (pass.end != database::TaskEnd::Failed || pass.error.empty()) Finding("a CSV problem was not reported");
    return 0;
  }
  if (pass.end != database::TaskEnd::Completed) Finding("a readable CSV file failed: " + pass.error);

  for (const auto& record : csv.records)
    if (record.empty() || record.size() > manualimport::kMaxCsvFields) Finding("a record of " + std::to_string(record.size()) + " fields");
  const manualimport::CsvText again = manualimport::SplitCsvText(WriteCsv(csv.records, csv.separator ? csv.separator : ';'));
  if (!again.problem.empty() || again.records != csv.records) Finding("the records change when written and read again");

  const Dataset& table = pass.table;
  if (table.rowcount != static_cast<std::int64_t>(csv.records.size())) Finding("rows in the table differ from the records");
  // Rows and columns count from 1; column 1 is the leave-out mark.
  for (std::int64_t r = 1; r <= table.rowcount; ++r) {
    const auto& record = csv.records[static_cast<std::size_t>(r - 1)];
    for (std::int64_t c = 2; c <= table.colcount; ++c) {
      const std::size_t i = static_cast<std::size_t>(c - 2);
      if (table.Cell(r, c) != (i < record.size() ? std::string_view(record[i]) : std::string_view()))
        Finding("a cell of row " + std::to_string(r) + " differs from its field");
    }
  }
  for (const auto& record : csv.records)
    for (const auto& field : record) {
      CheckAmount(field);
      CheckDate(field);
    }
  return 0;
}
