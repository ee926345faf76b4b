#pragma once
// The records of a CSV file, one per non-empty line. Each record finds its
// own separator: the first of "," ";" TAB "|" outside quotes; the other
// three are text in it, so a title line above the data fixes nothing and a
// line without any of them is one field. Quotes group text anywhere in a
// field and are dropped; inside quoted text a doubled quote is one quote.
// A quote that opens a field runs to its closing quote, over separators and
// line ends, which the field keeps as they stand (a description typed with
// Alt+Enter); left open to the end of the file it is refused. A quote later
// in a field groups only up to the line end: left open there it is a plain
// character, so an inch mark ("Monitor 24\" breed") neither merges lines nor
// swallows the fields after it. A file that is one column of amounts with a
// decimal comma is not split at those commas.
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
  char separator = '\0';  // of the first line that has one; '\0': none
  std::vector<std::vector<std::string>> records;
  std::vector<std::int64_t> lines;  // per record: the file's line (from 1) it starts on
  std::string problem;              // empty when the text was read whole
};

// The fields of one line (without its line end); a quote opening a field
// and left open keeps the rest of the line in that field.
std::vector<std::string> SplitCsvLine(std::string_view line);

// Splits UTF-8 text into records. Lines with no character at all are left
// out. A line of more than kMaxCsvFields fields, or a quoted field never
// closed, stops the reading with `problem` naming the line. progress(bytes read) is called now and then;
// false from it stops.
CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress = {});

// What a CSV file read piece by piece gave.
struct CsvFileRead {
  std::uint64_t bytes = 0;  // the file's size
  char separator = '\0';
  bool utf16 = false;       // UTF-16 text: not read
  bool cancelled = false;   // progress returned false
  std::string problem;      // empty when read whole (or cancelled)
};

// Gets each record with the file's line (from 1) it starts on; a non-empty
// answer stops the reading with that problem.
using CsvRecordSink = std::function<std::string(std::vector<std::string>&& fields, std::int64_t line)>;

// How much of a CSV file is held at a time.
struct CsvReadBounds {
  std::uint64_t recordBytes = std::uint64_t{16} << 20;  // one record: a longer one is refused naming its line
  std::size_t pieceBytes = std::size_t{1} << 20;        // read from the file at a time
};

// The records of a CSV file as SplitCsvText gives them for its text as
// UTF-8 (CsvBytesToUtf8), read in pieces: a first pass over the whole file
// decides its encoding and whether it is one column of comma amounts, the
// second hands on each record as it is read, so that no more than a piece
// and one record are held. progress(share) gets a count up to `bytes`
// now and then; false from it stops.
CsvFileRead ReadCsvFileRecords(const std::filesystem::path& file, const CsvRecordSink& onRecord,
                               const std::function<bool(std::uint64_t)>& progress = {},
                               const CsvReadBounds& bounds = {});

// True for UTF-16 text, with or without byte-order mark.
bool LooksLikeUtf16Text(std::string_view bytes);

// The bytes of a file as UTF-8: a UTF-8 byte-order mark is dropped, text
// that is no valid UTF-8 is taken as windows-1252 (ISO-8859-1 for the five
// bytes windows-1252 leaves open).
std::string CsvBytesToUtf8(std::string_view bytes);

}  // namespace sorvex::manualimport
