// The text "Alle regels naar klembord" puts on the clipboard for a fed list
// of one million ledger lines (the filter window's list with its defaults,
// account details joined), built as the list window builds it: cells read
// page by page from the working database, each as the list shows it. Time,
// the process's peak resident set (reset before each run) and the text's
// size; "rows_first" holds every row's cells before the text, as the copy
// once did, for comparison. The window then makes one QString of the text
// (twice its bytes in UTF-16), which this program leaves out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/db.h"
#include "support/process_memory.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "filters/filter_definition.h"
#include "filters/filter_query.h"
#include "viewer/list_display.h"
#include "viewer/result_reshape.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLines = 1'000'000;

// SORVEX_BENCH_DIR keeps the generated database between runs.
fs::path ClipDatabase() {
  static const fs::path file = [] {
    const fs::path dir = sorvex::bench::KeptDataFolder("sorvex-clipboard-bench");
    const fs::path f = dir / "clipboard.sqlite";
    if (fs::exists(f)) return f;
    if (sorvex::database::CreateTableSet(f, sorvex::database::TableSetKind::Financial) !=
        sorvex::database::CreateOutcome::Complete)
      std::abort();
    sorvex::db::Connection c(f, sorvex::db::OpenMode::ReadWrite);
    sorvex::db::Transaction tx(c);
    c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
        "INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
        "SELECT 1000 + (i % 300) * 10, 'Rekening ' || (i % 300) || ' café €', 'B', 'BLim' || (i % 300), "
        "CASE WHEN i / 300 % 2 = 0 THEN 'A1' ELSE 'B2' END, CASE WHEN i / 600 = 0 THEN '2023' ELSE '2024' END FROM n");
    c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLines - 1) +
        ") INSERT INTO Transactieregels (jrnID, Trnr, trDt, accID, \"desc\", amnt, amntTp, companyIdent, fiscalYear) "
        "SELECT 'J' || (i % 10), 'B' || (i / 3), printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 28), "
        "1000 + (i * 7 % 300) * 10, 'Inkoop Café De Kroon ' || (i % 997), (i * 7919 % 1000000) / 100.0, "
        "CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END, CASE WHEN i % 2 = 0 THEN 'A1' ELSE 'B2' END, "
        "CASE WHEN i % 4 < 2 THEN '2023' ELSE '2024' END FROM n");
    tx.commit();
    return f;
  }();
  return file;
}

Dataset ClipList() {
  sorvex::filters::FilterDefinition d;
  d.mainType = "FIN";
  d.table = "Transactieregels";
  d.fields = {"jrnID", "Trnr", "trDt", "accID", "desc", "amnt", "amntTp", "companyIdent", "fiscalYear"};
  d.accIDdetails = true;
  d.amt2saldo = true;
  sorvex::database::TaskControl control;
  const auto out = sorvex::filters::RunFilterQuery(ClipDatabase(), d, control);
  if (!out.ok() || !out.table->Fed()) std::abort();
  return *out.table;
}

void ClipCells(const Dataset& list, std::int64_t row, std::vector<std::string>& cells) {
  cells.resize(static_cast<std::size_t>(list.colcount));
  for (std::int64_t c = 0; c < list.colcount; ++c)
    cells[static_cast<std::size_t>(c)] =
        sorvex::viewer::CopyText(list.stype[static_cast<std::size_t>(c)], list.Cell(row + 1, c + 1));
}

void ClipReport(benchmark::State& state, double before, std::size_t bytes) {
  const double peak = sorvex::bench::StatusMB("VmHWM");
  state.counters["peak_MB"] = peak;
  state.counters["growth_MB"] = peak - before;
  state.counters["text_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_AllRowsStreamed(benchmark::State& state) {
  std::size_t bytes = 0;
  double before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Dataset list = ClipList();
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    const std::string text = sorvex::viewer::AllRowsText(
        list.sHead, list.rowcount, [&](std::int64_t r, std::vector<std::string>& cells) { ClipCells(list, r, cells); });
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  ClipReport(state, before, bytes);
}

void BM_AllRowsRowsFirst(benchmark::State& state) {
  std::size_t bytes = 0;
  double before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Dataset list = ClipList();
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    std::vector<std::vector<std::string>> rows;
    for (std::int64_t r = 0; r < list.rowcount; ++r) ClipCells(list, r, rows.emplace_back());
    const std::string text = sorvex::viewer::AllRowsText(list.sHead, rows);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  ClipReport(state, before, bytes);
}

BENCHMARK(BM_AllRowsStreamed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AllRowsRowsFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
