#pragma once
// The records of a CSV file. The separator is found once per file: the first
// of "," ";" TAB "|" outside quotes, on the first line that has one, so
// "Jansen, P.;100,00" stays two fields in a file whose first line is split
// by ";". Quoted text may hold
// separators, line ends and doubled quotes (one quote); the quotes
// themselves are dropped, also around part of a field.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::manualimport {

// Most fields one line may have.
inline constexpr std::size_t kMaxCsvFields = 101;

struct CsvText {
  char separator = '\0';  // '\0': no separator found, one field per line
  std::vector<std::vector<std::string>> records;
  std::string problem;    // empty when the text was read whole
};

// The file's first separator character, or '\0'.
char FindCsvSeparator(std::string_view text);

// Splits UTF-8 text into records. Lines with no character at all are left
// out. A line of more than kMaxCsvFields fields or a quote that is never
// closed stops the reading with `problem` naming the line.
// progress(bytes read) is called now and then; false from it stops.
CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress = {});

// The bytes of a file as UTF-8: a UTF-8 byte-order mark is dropped, text
// that is no valid UTF-8 is taken as windows-1252 (ISO-8859-1 for the five
// bytes windows-1252 leaves open).
std::string CsvBytesToUtf8(std::string_view bytes);

}  // namespace sorvex::manualimport
