/*
 * Writes the working database as one XAF 3.1 or 3.2 file and registers that writer under both
 * codes. WriteXAF3 turns the code into a version and hands RunWriteAdministrations a callback that
 * writes the root tag, the sections and the closing tags. The sections share one WriteContext and
 * must keep their order, since later ones look up accounts and relations that earlier ones
 * recorded.
 */
#include "formats/xaf3/xaf3_writer.h"

#include <optional>

#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xaf3/xaf3_write_sections.h"
#include "formats/xaf_write/xaf_write_run.h"

namespace sorvex::xaf3 {

namespace {

// Writes the start tag as ready-made text, so the quotes around the attribute values are added
// here. Only 3.1 declares the extra prefix str.
void writeRootTag(xmlwrite::XmlLineWriter& out, bool v31) {
  const auto q = [](std::string_view s) { return "\"" + std::string(s) + "\""; };
  if (v31) {
    out.Line(0, "<auditfile xmlns=" + q(ns::kXaf31) + " xmlns:str=" + q(ns::kStructures) +
                    " xmlns:xsi=" + q(ns::kSchemaInstance) + " xsi:schemaLocation=" +
                    q(std::string(ns::kXaf31) + " " + std::string(ns::kSchema31)) + ">");
  } else {
    // The line break inside schemaLocation separates namespace and file.
    out.Line(0, "<auditfile xmlns=" + q(ns::kXaf32) + " xmlns:xsi=" + q(ns::kSchemaInstance) +
                    " xsi:schemaLocation=\"" + std::string(ns::kXaf32));
    out.Line(0, std::string(ns::kSchema32) + "\">");
  }
}

}  // namespace

bool WriteXAF3(const std::filesystem::path& database, const std::filesystem::path& output, std::string_view code) {
  const WriteRun run;
  const bool v31 = EqualsNoCase(code, database::writecode::kXAF31);
  // An unknown code is refused before RunWriteAdministrations is called with the output path.
  if (!v31 && !EqualsNoCase(code, database::writecode::kXAF32)) {
    run.Fail(0, "onbekende XAF-versie: " + std::string(code), {"", "Er is geen bestand aangemaakt.", ""});
    return false;
  }
  return RunWriteAdministrations<WriteContext>(
      run, {database, output, xmlwrite::XmlEncoding::Latin1, true}, v31 ? XafSchema::V31 : XafSchema::V32,
      [v31](WriteContext& ctx) {
        writeRootTag(ctx.out, v31);
        WriteHeaderAndCompany(ctx);
        WriteCustomersSuppliers(ctx);
        WriteGeneralLedger(ctx);
        WriteVatCodes(ctx);
        WritePeriods(ctx);
        WriteTransactions(ctx);
        // The three elements are closed from the inside out. The first was left open by
        // WriteTransactions, and the last belongs to the tag that writeRootTag wrote as plain
        // text.
        ctx.out.Close(2, "transactions");
        ctx.out.Close(1, "company");
        ctx.out.Close(0, "auditfile");
      },
      [](WriteContext&) {});
}

void RegisterXaf3Writer(database::FormatRegistry& registry) {
  // One function serves both registrations; the code it is called with decides the version.
  auto writer = [](RAVavide& engine, std::string_view code) {
    return WriteXAF3(engine.fDatabase, engine.fAuditfileOUT, code);
  };
  registry.SetWriter(database::writecode::kXAF31, writer);
  registry.SetWriter(database::writecode::kXAF32, writer);
}

}  // namespace sorvex::xaf3
