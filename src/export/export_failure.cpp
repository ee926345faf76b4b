/*
 * Turns the outcome of an export into shared job state and rows of the error report. RunExportWork
 * runs a writer's work and maps the exceptions it knows to a block; the block functions set the
 * flags first, then add a heading or title, the details and a closing row of dashes. Format name,
 * software, progress and status are read from DeclaratiesADF, which the writer updates while it
 * runs.
 */
#include "export/export_failure.h"

#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "export/zip_archive.h"

namespace sorvex::flat {

namespace ADF = DeclaratiesADF;

namespace {

void row(const std::string& text) { ErrorModule::AddERRORrow(text); }

// The error flag goes first: a thread that sees the end flag through an acquire load then also
// sees the error.
void flags() {
  ErrorModule::bIsError.store(true);
  ADF::bADFklaar.store(true, std::memory_order_release);
}

// The row number is the shared counter as it stands when the failure is caught. The GDPdU writer
// resets it to 0 per table and advances it in the journal lines, so a failure in a smaller table
// shows 0.
void heading(std::int64_t errorNumber, std::string_view message) {
  ErrorModule::AddBlockHeading("WRITE", ADF::sADFtype.get(), ADF::sADFsoftware.get());
  row("Foutcode / naam        : " + std::to_string(errorNumber) + "  --->  " + std::string(message));
  row("Regel                             : " + std::to_string(ADF::iADFcurrent.load()));
}

}  // namespace

// Raises the error flag but, unlike the failure blocks, leaves the end flag alone. Without
// leftover parts the report stays untouched.
void NameEarlierParts(const std::filesystem::path& output, std::string_view partExtension, std::int64_t written) {
  const auto left = PartsNotWritten(output, partExtension, written);
  if (left.empty()) return;
  // Beside this run's files they pass for part of it: the run says so
  // rather than delete what it did not write.
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("WRITE", ADF::sADFtype.get(), ADF::sADFsoftware.get());
  ErrorModule::AddERRORrow("Deelbestanden met de naam van deze uitvoer, niet door deze export geschreven (niet "
                           "verwijderd): " + std::to_string(left.size()));
  for (const std::string& name : left) ErrorModule::AddERRORrow("  " + name);
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
}

void AddOutputFailure(std::int64_t errorNumber, std::string_view message) {
  flags();
  heading(errorNumber, message);
  row("");
  row("Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
      "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
      "op te slaan.");
  row("");
  row(ErrorModule::kDashes);
}

void AddMissingObjectFailure(std::int64_t errorNumber, std::string_view message, std::string_view statement,
                             std::int64_t lineCount) {
  flags();
  heading(errorNumber, message);
  row("Laatste SQL opvraag   : " + std::string(statement));
  row("Aantal regels                : " + std::to_string(lineCount));
  row("");
  row("Er is een fout ontstaan bij het schrijven naar het outputbestand. Meldt deze fout bij Varnoko Software.");
  row("");
  row(ErrorModule::kDashes);
}

// Has no error number or message to show, so it skips heading(). Position and split come from the
// argument, total and status from the shared state.
void AddGeneralFailure(const SheetPosition& at) {
  flags();
  row("WRITE, EXCEL");
  row("");
  row("SQL                             : " + std::string(at.statement));
  row("Regel / kolom              : " + std::to_string(at.row) + "    /   " + std::to_string(at.cell));
  row("Totale regels              : " + std::to_string(ADF::iADFtotal.load()));
  row("Splitinstelling              : " + std::to_string(at.splitLimit) + "   /   " + std::to_string(at.part));
  row("Status                          : " + ADF::sADFstatus.get());
  row("");
  row("Onbekende fout");
  row("");
  row(ErrorModule::kDashes);
}

// The work must set at.statement before it prepares a query, because the database block reads it
// after the work has unwound. Exceptions of other types pass through to the caller without a block
// or end flag.
bool RunExportWork(ExportPosition& at, const std::function<void()>& work) {
  try {
    work();
  } catch (const StagedFileError& e) {
    AddOutputFailure(e.errorNumber(), e.what());
    return false;
  } catch (const archive::Error& e) {
    AddOutputFailure(e.errorNumber(), e.what());
    return false;
  } catch (const db::Error& e) {
    AddMissingObjectFailure(e.code(), e.what(), at.statement, at.lineCount);
    return false;
  } catch (const job::Stopped&) {
    // The end flag is not set here after a stop.
    return false;
  }
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

}  // namespace sorvex::flat
