// Reading a generated XAF 3.2 file whose transactions hold, beside their one
// line each, elements of many distinct names where lines stand (a vendor's
// numbered blocks): each is named with its count, so the time per element
// must not grow with the names already met. SORVEX_UNREAD_NAMES sets the
// distinct names (default 160,000), each met once; SORVEX_UNREAD_PER_TRANSACTION
// how many stand in one transaction (default 100). The counters give the
// seconds of the read (with the consistency checks) and the elements per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/error_report.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"

namespace {

namespace fs = std::filesystem;

void Generate(const fs::path& file, std::int64_t names, std::int64_t perTransaction) {
  std::ofstream out(file, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">\n"
         "<header><fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
         "<curCode>EUR</curCode><dateCreated>2024-02-01</dateCreated><softwareDesc>Bench</softwareDesc>"
         "<softwareVersion>1</softwareVersion></header>\n<company><companyIdent>B1</companyIdent>"
         "<companyName>Bench BV</companyName><taxRegistrationCountry>NL</taxRegistrationCountry>"
         "<taxRegIdent>NL001B01</taxRegIdent>\n<transactions><linesCount>0</linesCount><totalDebit>0</totalDebit>"
         "<totalCredit>0</totalCredit><journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>\n";
  std::int64_t written = 0, nr = 0;
  while (written < names) {
    ++nr;
    out << "<transaction><nr>" << nr << "</nr><desc>Boeking</desc><trDt>2023-01-05</trDt>\n"
        << "<trLine><nr>" << nr << "</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp></trLine>\n";
    for (std::int64_t k = 0; k < perTransaction && written < names; ++k, ++written)
      out << "<extra" << written << "><code>K</code><amnt>1.00</amnt></extra" << written << ">\n";
    out << "</transaction>\n";
  }
  out << "</journal></transactions>\n</company>\n</auditfile>\n";
}

void BM_UnreadNames(benchmark::State& state) {
  const fs::path dir = sorvex::bench::Workdir("unread-names-bench");
  const char* namesText = std::getenv("SORVEX_UNREAD_NAMES");
  const char* perText = std::getenv("SORVEX_UNREAD_PER_TRANSACTION");
  const std::int64_t names = namesText ? std::atoll(namesText) : 160000;
  const std::int64_t per = perText && std::atoll(perText) > 0 ? std::atoll(perText) : 100;
  const fs::path file = dir / "unread-names.xaf", db = dir / "data.sqlite";
  Generate(file, names, per);
  double seconds = 0;
  for (auto _ : state) {
    fs::remove(db);
    ErrorModule::ResetERROR();
    sorvex::formats::AuditFileImport req;
    req.database = db;
    req.files = {file};
    req.formatCode = "30";
    const auto start = std::chrono::steady_clock::now();
    const auto r = sorvex::formats::ImportAuditFiles(req);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.outcome != sorvex::xmlimport::XmlImportOutcome::Finished) state.SkipWithError("the read failed");
  }
  // Every name is counted: the report lists the first and counts the rest.
  const std::string report = ErrorModule::ReportText();
  if (report.find("per elementnaam: Aantal: " + std::to_string(names)) == std::string::npos)
    state.SkipWithError("the report does not count every name");
  state.counters["names"] = static_cast<double>(names);
  state.counters["read_s"] = seconds;
  state.counters["elements_per_s"] = seconds > 0 ? static_cast<double>(names) / seconds : 0;
  fs::remove(db);
  fs::remove(file);
}
BENCHMARK(BM_UnreadNames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
