// Arbitrary bytes through the flat (CLAIR) audit file reader into a fresh
// working database. The first input byte sets the reading options; the rest
// is the file. A read that reports success must have stored one line per
// journal line after the header (blank lines hold none), every amount a
// magnitude or empty, every transaction that does not balance named, and
// only valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/error_report.h"
#include "database/table_sets.h"
#include "formats/clair/clair_reader.h"
#include "xml_import_fuzz.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The empty working database, made once and copied for every input.
const fs::path& EmptyDatabase() {
  static const fs::path file = [] {
    fs::path f = fuzzinput::InputFile("clair-empty");
    f += ".sqlite";
    fs::remove(f);
    sorvex::database::CreateTableSet(f, sorvex::database::TableSetKind::Financial);
    return f;
  }();
  return file;
}

bool Padding(std::uint8_t c) { return c == '\r' || c == '\n' || c == 0 || c == 0x1A; }

// Journal lines of the file, counted by the flat file's own rules, not by
// the reader's code: lines end at CR LF, LF or a lone CR; the first line is
// the header; a line of nothing but spaces, tabs and NUL bytes (an empty
// one too, as a lone CR beside a CR LF leaves) holds no journal line; a
// Ctrl-Z after which a line holds only Ctrl-Z and NUL bytes, and the file
// only line ends, NUL bytes and Ctrl-Z, ends the file there.
std::int64_t JournalLines(const std::uint8_t* data, std::size_t size) {
  std::int64_t lines = 0, lineNo = 0;
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    std::size_t next = end;
    if (next < size) next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
    ++lineNo;
    // A byte-order mark before the header is no part of it.
    std::size_t from = start;
    if (lineNo == 1 && end - from >= 3 && data[from] == 0xEF && data[from + 1] == 0xBB && data[from + 2] == 0xBF)
      from += 3;
    std::size_t stop = end;
    bool last = false;
    for (std::size_t m = from; m < end; ++m) {
      if (data[m] != 0x1A) continue;
      bool rest = true;
      for (std::size_t k = m; k < end && rest; ++k) rest = data[k] == 0x1A || data[k] == 0;
      for (std::size_t k = end; k < size && rest; ++k) rest = Padding(data[k]);
      if (rest) {
        stop = m;
        last = true;
        break;
      }
    }
    if (lineNo > 1) {
      bool blank = true;
      for (std::size_t k = from; k < stop && blank; ++k) blank = data[k] == ' ' || data[k] == '\t' || data[k] == 0;
      if (!blank) ++lines;
    }
    if (last) break;
    start = next;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const fs::path file = [] {
    fs::path f = fuzzinput::InputFile("clair");
    f += ".adf";
    return f;
  }();
  static const fs::path database = [] {
    fs::path f = fuzzinput::InputFile("clair");
    f += ".sqlite";
    return f;
  }();
  if (!fuzzinput::WriteFile(file, data + 1, size - 1)) return 0;
  fs::copy_file(EmptyDatabase(), database, fs::copy_options::overwrite_existing);

  fuzzinput::SetOptions(data[0]);
  DeclaratiesADF::sADFtype = std::string("10");
  sorvex::job::BeginJob();
  ErrorModule::ResetERROR();
  const bool ok = sorvex::clair::ReadFlatFile(database, file, (data[0] & 64) != 0).ok;

  sorvex::db::Connection conn(database, sorvex::db::OpenMode::ReadWrite);
  fuzzinput::CheckStoredText(conn, sorvex::database::TableSetKind::Financial);
  const std::int64_t stored = conn.queryInt("SELECT count(*) FROM Transactieregels");
  if (!ok) {
    if (stored != 0) Finding("a failed read left lines behind");
    return 0;
  }
  const std::int64_t lines = JournalLines(data + 1, size - 1);
  if (stored != lines)
    Finding("lines stored: " + std::to_string(stored) + ", journal lines after the header: " + std::to_string(lines));
  // Every transaction (journal and number) that does not balance as stored
  // is named: the report's count lies between the transactions off by a
  // cent or more and those off at all (binary sums of the stored amounts).
  const auto unbalanced = [&](const char* having) {
    return conn.queryInt(std::string("SELECT count(*) FROM (SELECT 1 FROM Transactieregels GROUP BY jrnID, Trnr "
                                     "HAVING ") +
                         having + ")");
  };
  const std::string sum = "total(CASE amntTp WHEN 'C' THEN -amnt ELSE amnt END)";
  const std::int64_t offByACent = unbalanced(("abs(" + sum + ") >= 0.005").c_str());
  const std::int64_t offAtAll = unbalanced((sum + " <> 0").c_str());
  std::int64_t named = 0;
  const std::string heading = "Boekingen die zoals gelezen niet in evenwicht zijn";
  for (const auto& row : ErrorModule::Rows())
    if (row.rfind(heading, 0) == 0 && row.find("Aantal: ") != std::string::npos)
      named = std::stoll(row.substr(row.find("Aantal: ") + 8));
  if (named < offByACent || named > offAtAll)
    Finding("unbalanced transactions named: " + std::to_string(named) + ", stored off by a cent or more: " +
            std::to_string(offByACent) + ", off at all: " + std::to_string(offAtAll));
  if (const auto amount = conn.queryText(
          "SELECT amnt FROM Transactieregels WHERE amnt IS NOT NULL AND (typeof(amnt) NOT IN ('real', 'integer') OR amnt < 0)"))
    Finding("stored amount \"" + *amount + "\"");
  return 0;
}
