/*
 * Writes the working database as a XAF 4.0 audit file and registers that writer under its format
 * code. WriteXAF4 checks the code, then hands two callbacks to the run shared by the XAF writers:
 * one produces the document, the other reports postal addresses that were left out. Both work on
 * the same WriteContext, through which the sections pass on their counts and periods.
 */
#include "formats/xaf4/xaf4_writer.h"

#include <string>

#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "formats/xaf_write/xaf_write_run.h"

namespace sorvex::xaf4 {

namespace {

constexpr std::int64_t kPostalAddressNumber = 4;

// The schema qualifies every element, so the XAF 4.0 namespace is the
// default one: a file whose elements carry no namespace is not XAF 4.0.
void writeRootTag(xmlwrite::XmlLineWriter& out) {
  const auto q = [](std::string_view s) { return "\"" + std::string(s) + "\""; };
  // The schemaLocation value is a pair, namespace and schema file, separated by a space.
  out.Line(0, "<auditfile xmlns=" + q(ns::kXaf40) + " xmlns:xsi=" + q(ns::kSchemaInstance) +
                  " xmlns:str=" + q(ns::kXaf40) + " xsi:schemaLocation=" +
                  q(std::string(ns::kXaf40) + " " + std::string(ns::kSchemaFile)) + ">");
}

}  // namespace

bool WriteXAF4(const std::filesystem::path& database, const std::filesystem::path& output, std::string_view code) {
  const xafwrite::WriteRun run;
  if (!EqualsNoCase(code, database::writecode::kXAF4)) {
    run.Fail(0, "onbekende XAF-versie: " + std::string(code), {"", "Er is geen bestand aangemaakt.", ""});
    return false;
  }
  return xafwrite::RunWriteAdministrations<WriteContext>(
      run, {database, output, xmlwrite::XmlEncoding::Utf8, true}, xafwrite::XafSchema::V40,
      [](WriteContext& ctx) {
        // The calls follow document order and depend on it: WriteHeaderAndCompany leaves company
        // open for the sections after it, and WriteTransactions leaves transactions open. The
        // closing tags below therefore run from the innermost element outwards.
        writeRootTag(ctx.out);
        xaf4::WriteHeaderAndCompany(ctx);
        xaf4::WriteCustomersSuppliers(ctx);
        xaf4::WriteGeneralLedger(ctx);
        xaf4::WriteVatCodes(ctx);
        xaf4::WritePeriods(ctx);
        xaf4::WriteTransactions(ctx);
        ctx.out.Close(2, "transactions");
        ctx.out.Close(1, "company");
        ctx.out.Close(0, "auditfile");
      },
      [&run](WriteContext& ctx) {
        // The count comes from the address rows, of the company and of relations, whose kind is
        // not "S".
        if (ctx.postalLeftOut > 0) {
          run.Fail(kPostalAddressNumber,
                   std::to_string(ctx.postalLeftOut) +
                       " postadres(sen) niet geschreven: XAF 4.0 kent alleen straatadressen",
                   {"", "De auditfile is geschreven zonder deze postadressen.", ""});
        }
      });
}

void RegisterXaf4Writer(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kXAF4,
                     [](RAVavide& engine, std::string_view code) {
                       // The paths are read from the engine when the writer is called, not at
                       // registration.
                       return WriteXAF4(engine.fDatabase, engine.fAuditfileOUT, code);
                     });
}

}  // namespace sorvex::xaf4
