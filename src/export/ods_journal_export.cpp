#include "export/ods_journal_export.h"

#include <array>
#include <optional>

#include "core/amount_text.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/output_target.h"
#include "core/stored_date.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "export/export_failure.h"
#include "export/journal_line_table.h"
#include "export/ods_content.h"
#include "export/ods_package.h"

namespace sorvex::flat {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kPollRows = 4096;

// The shared table's columns this file leaves out.
constexpr std::size_t kGrootboekRGS = 14;

constexpr auto kOdsColumns = [] {
  std::array<std::size_t, kColumnCount - 2> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kColumnCount; ++i)
    if (i != kGrootboekRGS && i != kCompanyName) out[n++] = i;
  return out;
}();

class ScratchSink : public ods::LineSink {
 public:
  explicit ScratchSink(ods::ScratchFile& f) : f_(f) {}
  void Write(std::string_view bytes) override { f_.Write(bytes); }

 private:
  ods::ScratchFile& f_;
};

void header(ods::ContentWriter& w, std::int64_t table) {
  w.BeginTable(table);
  w.BeginHeaderRow();
  for (std::size_t i : kOdsColumns) w.HeaderCell(kColumns[i].header);
  w.EndRow(static_cast<std::int64_t>(kOdsColumns.size()));
}

void cell(ods::ContentWriter& w, const Value& v) {
  if (v.text.empty()) return w.EmptyCell();
  switch (v.kind) {
    case CellKind::Number: {
      const AmountReading r = ReadAmount(v.text);
      // A stored text that is no number stays text, never another number.
      if (r.kind != AmountReading::Kind::Number && r.kind != AmountReading::Kind::Repaired) return w.TextCell(v.text);
      // The value as stored, all its decimals; only the shown text has two,
      // as the XLSX cell's format shows it.
      const double n = ReadNumber(r.text);
      return w.NumberCell(n, ods::AmountValue(n, r.text), 2);
    }
    case CellKind::Date:
      // As the XLSX journal export: a date that cannot be read is 1900-01-01.
      // A date with a time stays as stored: a cell of the day would drop it.
      if (StoredTimeDropped(v.text)) return w.TextCell(v.text);
      if (const auto d = ReadStoredDate(v.text)) return w.DateCell(d->year, d->month, d->day);
      // A day that does not exist (2024-02-30) stays as read, never another day.
      if (LooksLikeStoredDate(v.text)) return w.TextCell(v.text);
      return w.DateCell(1900, 1, 1);
    case CellKind::Text:
      return w.TextCell(v.text);
  }
}

}  // namespace

bool WriteOdsJournal(const fs::path& database, const fs::path& output, std::int64_t rowsPerTable) {
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  ExportPosition at;
  std::string& statement = at.statement;
  std::int64_t& lineCount = at.lineCount;
  return RunExportWork(at, [&] {
    if (const std::string problem = OutputTargetProblem(output, {database}); !problem.empty())
      throw ods::PackageError(0, problem);
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) throw db::Error(0, "de werkdatabase bestaat niet: " + database.string());
    db::Connection conn(database, db::OpenMode::ReadOnly);
    statement = FilteredSelectionCount();
    lineCount = conn.queryInt(statement);
    statement = kRelationQuery;
    ADF::sADFstatus = std::string(job::kPhaseRELA);
    RelationDirectory relations;
    relations.Fill(conn);
    ADF::iADFtotal.store(static_cast<std::int64_t>(relations.size()));
    ADF::iADFcurrent.store(static_cast<std::int64_t>(relations.size()));
    const CompanyNames noNames;  // the company name is not a column here
    CompanyIdentifiers idents;
    idents.Fill(conn);
    const RowBuilder builder(relations, noNames, idents, '.');

    // The content file lives beside the output and is removed when this
    // function leaves, whatever happened.
    ods::ScratchFile content(output.parent_path().empty() ? fs::path(".") : output.parent_path());
    ScratchSink sink(content);
    ods::ContentWriter w(sink);
    w.BeginDocument();
    std::int64_t table = 1, inTable = 0, written = 0;
    header(w, table);

    statement = FilteredSelection();
    auto st = conn.prepare(statement);
    ADF::sADFstatus = std::string(job::kPhaseTRAN);
    ADF::iADFtotal.store(lineCount);
    ADF::iADFcurrent.store(0);
    Row row;
    MoreDecimalsNote decimals;
    SideNote sides;
    const auto width = static_cast<std::int64_t>(kOdsColumns.size());
    while (st.step()) {
      if (inTable == rowsPerTable) {
        w.EndTable(ods::kSheetHeight - inTable - 1);
        header(w, ++table);
        inTable = 0;
      }
      builder.Build(st, row);
      w.BeginRow();
      for (std::size_t i : kOdsColumns) cell(w, row[i]);
      w.EndRow(width);
      ++inTable;
      ADF::iADFcurrent.store(++written);
      decimals.Add(row, written);
      sides.Add(st, row, written);
      if (written % kPollRows == 0) job::ThrowIfStopped();
    }
    w.EndTable(ods::kSheetHeight - inTable - 1);
    w.EndDocument();
    content.Close();
    ods::WritePackage(output, content.path());
    // As the XLSX export: a number cell keeps 15 digits, so a longer amount
    // stands in its cell as its exact text, and is named.
    for (const ods::TextNumber& t : w.TextNumbers()) {
      ErrorModule::AddERRORrow("Bedrag als tekst geschreven (een getalcel bewaart 15 cijfers, dit bedrag heeft er meer): " +
                               output.filename().string() + ", blad " + t.table + ", cel " + t.cell + ": " + t.value);
      ErrorModule::bIsError.store(true);
    }
    decimals.Report(true);
    sides.Report();
    ReportUnseparatedAdministrations(conn, idents, false);
  });
}

void RegisterOdsJournalWriter(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kODS, [](RAVavide& engine, std::string_view) {
    return WriteOdsJournal(engine.fDatabase, engine.fAuditfileOUT);
  });
}

}  // namespace sorvex::flat
