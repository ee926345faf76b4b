/*
 * Writes the journal lines selected from a working database as quoted comma-separated text, to one
 * file or to numbered parts. The registered writer reads the settings and starts the export, which
 * counts the lines, loads relations and identifiers, and then turns every database row into a Row
 * and that into a line of text. Phase and progress are kept in the shared DeclaratiesADF values.
 * Text goes through a StagedFile that is committed once its part is complete. File and database
 * errors become failure entries and a false result.
 */
#include "export/csv_journal_export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/db.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/staged_file.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "export/export_failure.h"
#include "export/journal_line_table.h"

namespace sorvex::flat {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kPollRows = 4096;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A limit of 0 or less becomes 1, which keeps the modulo by the part size in WriteCsvJournal from
// dividing by zero.
std::int64_t ClampedSplitLimit(std::int64_t limit) { return std::clamp<std::int64_t>(limit, 1, kMaxRowsPerPart); }

fs::path PartFileName(const fs::path& output, std::int64_t part, std::string_view extension) {
  std::string name = output.filename().string();
  const std::string ext = upper(extension);
  // Upper-casing works byte by byte and keeps the length, so a position found in the copy is valid
  // in the name itself. "a.csv.csv" loses only its first ".csv", and part 1 becomes
  // "a.csv_001.CSV".
  const auto at = upper(name).find(ext);
  if (at != std::string::npos) name.erase(at, ext.size());
  char number[24];
  std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(part));
  return output.parent_path() / (name + "_" + number + ext);
}

std::string CsvHeaderLine() {
  std::string line;
  for (std::size_t i = 0; i < kCsvColumnCount; ++i) {
    if (i) line += ',';
    line += kColumns[i].header;
  }
  return line;
}

void AppendCsvField(std::string& line, std::string_view value) {
  line += '"';
  for (char c : value) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

CsvOptions CsvOptionsFromSettings() {
  CsvOptions o;
  o.split = upper(DECLenFUNCTIES::sGetALGEMEEN("CSVsplit")) == "TRUE";
  o.rowsPerPart = ADF::ISplitSET.load();
  return o;
}

bool WriteCsvJournal(const fs::path& database, const fs::path& output, const CsvOptions& options) {
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  const std::int64_t perPart = ClampedSplitLimit(options.rowsPerPart);
  // Holds the query in hand, set before it runs, so that the db::Error handler can pass it on
  // together with the line count known by then.
  std::string statement;
  std::int64_t lineCount = 0;
  std::optional<db::Connection> conn;
  std::unique_ptr<StagedFile> file;
  std::int64_t part = 0;
  try {
    std::error_code ec;
    if (!fs::is_regular_file(database, ec))
      throw db::Error(0, "de werkdatabase bestaat niet: " + database.string());
    conn.emplace(database, db::OpenMode::ReadOnly);

    statement = FilteredSelectionCount();
    ADF::sADFstatus = std::string(job::kPhaseSQL);
    lineCount = conn->queryInt(statement);

    statement = kRelationQuery;
    ADF::sADFstatus = std::string(job::kPhaseRELA);
    RelationDirectory relations;
    relations.Fill(*conn);
    CompanyNames companies;  // the CSV file has no company name column
    CompanyIdentifiers idents;
    idents.Fill(*conn);
    const RowBuilder builder(relations, companies, idents, ',');

    statement = FilteredSelection();
    auto st = conn->prepare(statement);
    ADF::iADFtotal.store(lineCount);
    ADF::iADFcurrent.store(0);
    ADF::sADFstatus = std::string(job::kPhaseTRAN);

    const std::string header = CsvHeaderLine() + "\r\n";
    const auto openNext = [&] {
      if (file) file->Commit();
      file = std::make_unique<StagedFile>(options.split ? PartFileName(output, ++part, ".CSV") : output);
      file->Append(header);
    };
    if (!options.split) openNext();  // one file, also when there is no line

    Row row;
    MoreDecimalsNote decimals;
    SideNote sides;
    std::string line;
    std::int64_t written = 0;
    while (st.step()) {
      // Opens a part when written is 0, perPart, 2 * perPart and so on: with 1000 per part, the
      // 1001st line finds written at 1000 and starts part 2. With the split on and no lines,
      // nothing is opened.
      if (options.split && written % perPart == 0) openNext();
      builder.Build(st, row);
      line.clear();
      for (std::size_t i = 0; i < kCsvColumnCount; ++i) {
        if (i) line += ',';
        AppendCsvField(line, row[i].text);
      }
      line += "\r\n";
      file->Append(line);
      ADF::iADFcurrent.store(++written);
      decimals.Add(row, written);
      sides.Add(st, row, written);
      if (written % kPollRows == 0) job::ThrowIfStopped();
    }
    if (file) file->Commit();
    file.reset();
    NameEarlierParts(output, ".CSV", options.split ? part : 0);
    decimals.Report(false);
    sides.Report();
    ReportUnseparatedAdministrations(*conn, idents, false);
  } catch (const StagedFileError& e) {
    file.reset();
    AddOutputFailure(e.errorNumber(), e.what());
    return false;
  } catch (const db::Error& e) {
    file.reset();
    AddMissingObjectFailure(e.code(), e.what(), statement, lineCount);
    return false;
  } catch (const job::Stopped&) {
    // A stop adds no failure entry; the caller sees only false.
    return false;
  }
  // Reached only when every step succeeded. The release order makes the writes above visible to a
  // thread that reads the flag with acquire.
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

void RegisterCsvJournalWriter(database::FormatRegistry& registry) {
  // The settings are read each time the writer runs, not at registration, so a changed split
  // applies to the next export.
  registry.SetWriter(database::writecode::kCSV, [](RAVavide& engine, std::string_view) {
    return WriteCsvJournal(engine.fDatabase, engine.fAuditfileOUT, CsvOptionsFromSettings());
  });
}

}  // namespace sorvex::flat
