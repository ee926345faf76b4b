// Reading a generated point-of-sale file (XAA) into a new working database:
// SORVEX_POS_LINES sales lines (default 999,999), three per transaction,
// each with a VAT block, in 20 registers of one location. With
// SORVEX_POS_REPEAT set every register is written twice, so each row of the
// second copy is matched against the first and left out. Shows the time,
// lines per second and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives `otherwise`. Text that does not start with a number reads as 0,
// so SORVEX_POS_REPEAT turns the second copy on only with a nonzero number.
std::int64_t FromEnvironment(const char* name, std::int64_t otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoll(v) : otherwise;
}

// The text depends on the arguments alone, so a second call with the same ones writes an identical
// register. The repeat in Generate relies on this for its matching rows.
void WriteRegister(std::ofstream& out, int reg, std::int64_t first, std::int64_t transactions) {
  out << "<cashregister><registerID>K" << reg << "</registerID><regDesc>Kassa " << reg << "</regDesc>\n";
  for (std::int64_t t = first; t < first + transactions; ++t) {
    out << "<cashtransaction><nr>" << t << "</nr><transID>T" << t
        << "</transID><transDate>2024-03-01</transDate><amntTp>C</amntTp><empID>E1</empID>";
    for (int l = 1; l <= 3; ++l)
      out << "<ctLine><nr>" << l << "</nr><artID>A" << (t + l) % 500 << "</artID><qnt>" << l
          << "</qnt><lineAmntIn>" << l * 2 << ".18</lineAmntIn><lineAmntEx>" << l * 2
          << ".00</lineAmntEx><amntTp>C</amntTp><vat><vatID>L</vatID><vatPerc>9</vatPerc><vatAmnt>0." << 18 * l
          << "</vatAmnt><vatAmntTp>C</vatAmntTp></vat></ctLine>";
    out << "</cashtransaction>\n";
  }
  out << "</cashregister>\n";
}

fs::path Generate(std::int64_t lines, bool repeat) {
  const fs::path file = sorvex::bench::Workdir("pos-import-bench") / "kassa.xml";
  std::ofstream out(file, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>2024</fiscalYear><softwareDesc>Bench</softwareDesc></header><company>"
         "<companyIdent>C1</companyIdent><companyName>Winkel</companyName>\n<location><name>Filiaal</name>\n";
  constexpr int kRegisters = 20;
  // Rounded up per register, so the file can hold a few lines more than asked: 999,999 lines are
  // 333,333 transactions, which makes 16,667 in each of the 20 registers and 1,000,020 lines in
  // all.
  const std::int64_t transactions = (lines / 3 + kRegisters - 1) / kRegisters;
  for (int r = 0; r < kRegisters; ++r) {
    // Each register starts where the one before it ended (0, 16,667, 33,334 by default), so no
    // transaction number occurs in two registers.
    WriteRegister(out, r, r * transactions, transactions);
    if (repeat) WriteRegister(out, r, r * transactions, transactions);
  }
  out << "</location></company></auditfile>\n";
  // The stream closes as the function ends, so the file is complete before the caller reads it.
  return file;
}

void BM_PosImport(benchmark::State& state) {
  const std::int64_t lines = FromEnvironment("SORVEX_POS_LINES", 999'999);
  const bool repeat = FromEnvironment("SORVEX_POS_REPEAT", 0) != 0;
  const fs::path file = Generate(lines, repeat);
  const fs::path database = file.parent_path() / "data.sqlite";
  for (auto _ : state) {
    // Leaves no rows of an earlier round, against which the new ones would be matched.
    fs::remove(database);
    sorvex::job::BeginJob();
    ErrorModule::ResetERROR();
    sorvex::formats::AuditFileImport req;
    req.database = database;
    req.files = {file};
    req.formatCode = "XAA";
    const auto result = sorvex::formats::ImportAuditFiles(req);
    if (result.outcome != sorvex::xmlimport::XmlImportOutcome::Finished) state.SkipWithError("the read failed");
  }
  sorvex::db::Connection c(database, sorvex::db::OpenMode::ReadOnly);
  // Counted in the database, so with the repeat set the rows left out do not raise the rate.
  state.counters["lines"] = static_cast<double>(c.queryInt("SELECT count(*) FROM Kassatransactieregels"));
  state.counters["lines/s"] = benchmark::Counter(state.counters["lines"], benchmark::Counter::kIsRate);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux gives ru_maxrss in kB. It is the peak since the process started, so generating the file
  // counts too.
  state.counters["peak MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
  fs::remove(file);
}
// The rate divides the lines of one import by the time of all iterations, so it holds only with a
// single iteration.
BENCHMARK(BM_PosImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
