#include "formats/xaf2/xaf2_writer.h"

#include <optional>
#include <system_error>

#include "core/output_target.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/staged_file.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xaf2/xaf2_write_sections.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf2 {

namespace ADF = DeclaratiesADF;

namespace {

const char* kWriteFailureText =
    "Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
    "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
    "op te slaan.";
const char* kAbortedText = "Het schrijven van de auditfile is afgebroken; er is geen bestand aangemaakt.";

std::string regelRow(std::int64_t row) { return "Regel                             : " + std::to_string(row); }


}  // namespace

bool WriteXAF2(const std::filesystem::path& database, const std::filesystem::path& output) {
  const std::string adfType = ADF::sADFtype.get();
  const std::string software = ADF::sADFsoftware.get();
  auto failure = [&](std::int64_t number, std::string_view message, std::initializer_list<std::string> site) {
    xaf3::AddWriteErrorHead(adfType, software, number, message);
    for (const auto& row : site) ErrorModule::AddERRORrow(row);
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
    // The job runner waits for the finished flag, also after a failure.
    ADF::bADFklaar.store(true, std::memory_order_release);
  };

  std::optional<db::Connection> conn = xaf3::OpenDatabaseForWrite(database, output, failure);
  if (!conn) return false;

  ADF::sADFstatus = std::string(jobs::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  std::optional<StagedFile> file;
  std::optional<xmlwrite::XmlLineWriter> out;
  std::optional<WriteContext> ctx;
  try {
    file.emplace(output);
    // The declared encoding is the one of the bytes: characters outside
    // ISO-8859-1 go as character references.
    out.emplace(*file, xmlwrite::XmlEncoding::Latin1);
    ctx.emplace(WriteContext{*conn, *out, adfType, software, false, 0, nullptr, {}});
    ctx->file = &*file;

    out->Declaration();
    out->Open(0, "auditfile");
    const std::string sourceFormat = WriteHeader(*ctx);
    WriteLedgerAccounts(*ctx);
    WriteRelations(*ctx);
    WriteJournals(*ctx, sourceFormat);
    out->Close(1, "transactions");
    out->Close(0, "auditfile");
    file->Commit();
  } catch (const StagedFileError& e) {
    const std::int64_t reached = ctx && file ? ctx->reached.Reached(file->bytesOnDisk()) : ADF::iADFcurrent.load();
    file.reset();
    failure(e.errorNumber(), e.what(), {regelRow(reached), "", kWriteFailureText, ""});
    return false;
  } catch (const job::Stopped&) {
    // Cancelled: the staged file goes, the target stays as it was.
    return false;
  } catch (const db::Error& e) {
    file.reset();
    failure(e.code(), e.what(), {regelRow(ADF::iADFcurrent.load()), "", kAbortedText, ""});
    return false;
  } catch (const std::exception& e) {
    file.reset();
    failure(0, e.what(), {regelRow(ADF::iADFcurrent.load()), "", kAbortedText, ""});
    return false;
  }
  conn.reset();
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

void RegisterXaf2Writer(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kXAF2,
                     [](RAVavide& engine, std::string_view) { return WriteXAF2(engine.fDatabase, engine.fAuditfileOUT); });
}

}  // namespace sorvex::xaf2
