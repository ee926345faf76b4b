#include "support/import_bench.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "database/consistency_checks.h"
#include "database/import_summary.h"
#include "database/query_indexes.h"
#include "database/ravavide.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"

namespace sorvex::bench {

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace

void RunImportBench(benchmark::State& state, const ImportBench& bench) {
  const fs::path dir = Workdir(bench.workdir);
  fs::path file;
  GeneratedXaf generated;
  const bool given = std::getenv(bench.fileVariable.c_str()) != nullptr;
  if (given) {
    file = std::getenv(bench.fileVariable.c_str());
  } else {
    const char* lines = std::getenv(bench.linesVariable.c_str());
    file = dir / "generated.xaf";
    generated = bench.generate(file.string(), lines ? std::atoll(lines) : 1000000);
  }
  const fs::path db = dir / "data.sqlite";
  std::int64_t lines = 0;
  double readAndChecks = 0, summaryAndIndexes = 0, analysisIndexes = 0, checksAlone = 0, summaryAlone = 0, indexAlone = 0, segments = 0;
  double peakShownMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    ErrorModule::ResetERROR();
    state.ResumeTiming();
    formats::AuditFileImport req;
    req.database = db;
    req.files = {file};
    req.formatCode = bench.formatCode;
    auto start = Clock::now();
    const auto r = formats::ImportAuditFiles(req);
    readAndChecks = Seconds(start);
    segments = static_cast<double>(r.segmentsParsedApart);
    // What the job does next, before the user sees the data: the import
    // summary and the indexes of later queries.
    start = Clock::now();
    RAVavide engine;
    engine.fDatabase = db;
    const bool summary = engine.AddGenerikData();
    summaryAndIndexes = Seconds(start);
    // Here the job hands the database over and the data is shown.
    peakShownMb = peakRssMb();
    // Then the analyses' indexes are built in the background, as after a
    // job. SORVEX_IMPORT_NO_ANALYSIS leaves them out.
    if (!std::getenv("SORVEX_IMPORT_NO_ANALYSIS")) {
      start = Clock::now();
      bool failed = false;
      analysis::StartIndexBuild(db, [&failed](const std::vector<std::string>&) { failed = true; });
      analysis::WaitForIndexBuild();
      analysisIndexes = Seconds(start);
      if (failed) state.SkipWithError("an index could not be made");
    }
    state.PauseTiming();
    if (r.outcome != xmlimport::XmlImportOutcome::Finished || ErrorModule::bIsError.load() || !summary)
      state.SkipWithError("import reported an error");
    if (std::getenv("SORVEX_IMPORT_PHASES")) {
      // The consistency checks once more, alone, to show their share (they
      // find nothing missing the second time, but scan the same).
      db::Connection rw(db, db::OpenMode::ReadWrite);
      start = Clock::now();
      database::RunConsistencyChecks(rw);
      checksAlone = Seconds(start);
      start = Clock::now();
      database::WriteImportSummary(db, database::SummaryKind::Financial);
      summaryAlone = Seconds(start);
      rw.exec("DROP INDEX IF EXISTS " SVX_JOURNAL_INDEX_NAME);
      start = Clock::now();
      database::CreateQueryIndexes(rw);
      indexAlone = Seconds(start);
    }
    db::Connection c(db, db::OpenMode::ReadOnly);
    lines = c.queryInt("SELECT count(*) FROM Transactieregels");
    if (!given) {
      const auto cents = [&c](const char* side) {
        return c.queryInt(std::string("SELECT CAST(round(total(amnt) * 100) AS INTEGER) FROM Transactieregels "
                                      "WHERE jrnID <> '*BB*' AND amntTp = '") + side + "'");
      };
      if (cents("D") != generated.debitCents || cents("C") != generated.creditCents)
        state.SkipWithError("the imported totals differ from the generated file's");
    }
    state.ResumeTiming();
  }
  const auto bytes = static_cast<double>(fs::file_size(file));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = bytes / 1e6;
  // Up to the hand-over, and with the index build after it.
  state.counters["peak_RSS_shown_MB"] = peakShownMb;
  state.counters["peak_RSS_MB"] = peakRssMb();
  state.counters["read_checks_s"] = readAndChecks;
  // Segments of the transactions parsed on worker threads
  // (SORVEX_XML_SEGMENT_WORKERS=0 reads with one parser).
  state.counters["segments"] = segments;
  if (checksAlone > 0) {
    state.counters["checks_s"] = checksAlone;
    state.counters["summary_s"] = summaryAlone;
    state.counters["index_s"] = indexAlone;
  }
  state.counters["summary_indexes_s"] = summaryAndIndexes;
  state.counters["analysis_indexes_s"] = analysisIndexes;
  // What the user waits for until the data is shown, and with the index
  // build after it, each as a multiple of expat alone on the same file
  // (SORVEX_XMLWF_R_SECONDS: the seconds of `xmlwf -r`, set by the script).
  const double shown = readAndChecks + summaryAndIndexes;
  const double whole = shown + analysisIndexes;
  state.counters["shown_s"] = shown;
  state.counters["import_s"] = whole;
  if (const char* xmlwf = std::getenv("SORVEX_XMLWF_R_SECONDS"); xmlwf && std::atof(xmlwf) > 0) {
    state.counters["x_xmlwf_r"] = shown / std::atof(xmlwf);
    state.counters["x_xmlwf_r_all"] = whole / std::atof(xmlwf);
  }
  // SORVEX_IMPORT_KEEP names where the imported database is kept (for query plans).
  if (const char* keep = std::getenv("SORVEX_IMPORT_KEEP")) fs::copy_file(db, keep, fs::copy_options::overwrite_existing);
  fs::remove(db);
  if (!given) fs::remove(file);
}

}  // namespace sorvex::bench
