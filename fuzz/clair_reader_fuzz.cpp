// Arbitrary bytes through the flat (CLAIR) audit file reader into a fresh
// working database. The first input byte sets the reading options; the rest
// is the file. A read that reports success must have stored one line per
// line after the header, every amount a magnitude or empty, and only
// valid UTF-8.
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

// Lines of the file as the reader splits them (CR LF, LF or a lone CR).
std::int64_t LineCount(const std::uint8_t* data, std::size_t size) {
  std::int64_t lines = 0;
  bool open = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\r') {
      ++lines;
      open = false;
      if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    } else {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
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
  std::int64_t lines = LineCount(data + 1, size - 1);
  if (stored != lines - 1)
    Finding("lines stored: " + std::to_string(stored) + ", lines after the header: " + std::to_string(lines - 1));
  if (const auto amount = conn.queryText(
          "SELECT amnt FROM Transactieregels WHERE amnt IS NOT NULL AND (typeof(amnt) NOT IN ('real', 'integer') OR amnt < 0)"))
    Finding("stored amount \"" + *amount + "\"");
  return 0;
}
