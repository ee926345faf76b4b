#include "formats/xaf4/xaf4_writer.h"

#include <optional>
#include <system_error>

#include "core/output_target.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf4 {

namespace ADF = DeclaratiesADF;

namespace {

const char* kWriteFailureText =
    "Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
    "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
    "op te slaan.";

constexpr std::int64_t kPostalAddressNumber = 4;

std::string regelRow(std::int64_t row) { return "Regel                             : " + std::to_string(row); }
std::string regelRow() { return regelRow(ADF::iADFcurrent.load()); }

// The schema qualifies every element, so the XAF 4.0 namespace is the
// default one: a file whose elements carry no namespace is not XAF 4.0.
void writeRootTag(xmlwrite::XmlLineWriter& out) {
  const auto q = [](std::string_view s) { return "\"" + std::string(s) + "\""; };
  out.Line(0, "<auditfile xmlns=" + q(ns::kXaf40) + " xmlns:xsi=" + q(ns::kSchemaInstance) +
                  " xmlns:str=" + q(ns::kXaf40) + " xsi:schemaLocation=" +
                  q(std::string(ns::kXaf40) + " " + std::string(ns::kSchemaFile)) + ">");
}


}  // namespace

bool WriteXAF4(const std::filesystem::path& database, const std::filesystem::path& output, std::string_view code) {
  const std::string adfType = ADF::sADFtype.get();
  const std::string software = ADF::sADFsoftware.get();
  auto failure = [&](std::int64_t number, std::string_view message, std::initializer_list<std::string> site) {
    xaf3::AddWriteErrorHead(adfType, software, number, message);
    for (const auto& row : site) ErrorModule::AddERRORrow(row);
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  };

  if (!EqualsNoCase(code, database::writecode::kXAF4)) {
    failure(0, "onbekende XAF-versie: " + std::string(code), {"", "Er is geen bestand aangemaakt.", ""});
    return false;
  }
  std::optional<db::Connection> conn = xaf3::OpenDatabaseForWrite(database, output, failure);
  if (!conn) return false;

  // Before the file is made, so a failure to make it reports this job's count.
  ADF::sADFstatus = std::string(jobs::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  std::optional<StagedFile> file;
  std::optional<xmlwrite::XmlLineWriter> out;
  std::optional<WriteContext> ctx;
  try {
    file.emplace(output, std::vector<std::filesystem::path>{database});
    out.emplace(*file, xmlwrite::XmlEncoding::Utf8);
    ctx.emplace(WriteContext{{*conn, *out, adfType, software, false}, {}, 0});
    ctx->file = &*file;

    out->Declaration();
    writeRootTag(*out);
    xaf4::WriteHeaderAndCompany(*ctx);
    xaf4::WriteCustomersSuppliers(*ctx);
    xaf4::WriteGeneralLedger(*ctx);
    xaf4::WriteVatCodes(*ctx);
    xaf4::WritePeriods(*ctx);
    xaf4::WriteTransactions(*ctx);
    out->Close(2, "transactions");
    out->Close(1, "company");
    out->Close(0, "auditfile");
    file->Commit();
  } catch (const StagedFileError& e) {
    // The output is buffered: the row reached is the last one the file holds.
    const std::string regel = ctx && file ? regelRow(ctx->reached.Reached(file->bytesOnDisk())) : regelRow();
    file.reset();
    failure(e.errorNumber(), e.what(), {regel, "", kWriteFailureText, ""});
    return false;
  } catch (const job::Stopped&) {
    // Cancelled: the staged file goes, the target stays as it was.
    return false;
  } catch (const db::Error& e) {
    file.reset();
    failure(e.code(), e.what(),
            {regelRow(), "", "Het schrijven van de auditfile is afgebroken; er is geen bestand aangemaakt.", ""});
    return false;
  } catch (const std::exception& e) {
    file.reset();
    failure(0, e.what(),
            {regelRow(), "", "Het schrijven van de auditfile is afgebroken; er is geen bestand aangemaakt.", ""});
    return false;
  }
  if (ctx->postalLeftOut > 0) {
    failure(kPostalAddressNumber,
            std::to_string(ctx->postalLeftOut) + " postadres(sen) niet geschreven: XAF 4.0 kent alleen straatadressen",
            {"", "De auditfile is geschreven zonder deze postadressen.", ""});
  }
  ctx->fit.Report(adfType, software);
  conn.reset();
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

void RegisterXaf4Writer(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kXAF4,
                     [](RAVavide& engine, std::string_view code) {
                       return WriteXAF4(engine.fDatabase, engine.fAuditfileOUT, code);
                     });
}

}  // namespace sorvex::xaf4
