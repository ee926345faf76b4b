// Memory of two commands of the result list on a fed list of one million
// ledger lines (the filter window's list with its defaults, account details
// joined), each in its own run so the process's peak resident set is the
// command's: run with --benchmark_filter=NAME under /usr/bin/time -v.
//  - BM_AddJournalNameColumn: "Dagboeknaam toevoegen" as the list window
//    does it, the new list's first page then shown.
//  - BM_ClipboardUtf8Bytes: "Alle regels naar klembord" built straight into
//    one growing UTF-8 buffer, as the window hands it to the clipboard, the
//    rows the list has not read passing through without being kept.
//  - BM_PivotByJournal: "Draaitabel" by the journal column, every row read.
//  - BM_DerivedResult/N: the time of the other commands over every row.
//  - BM_ClipboardTextThenUtf16: the text built in a string and then copied
//    into UTF-16 (what a QString of it holds) before the string is freed.
// growth_MB is the peak resident set during the command less what the
// process held before it, the list with its first page read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/db.h"
#include "support/process_memory.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "filters/filter_definition.h"
#include "filters/filter_query.h"
#include "viewer/list_display.h"
#include "viewer/passing_rows.h"
#include "viewer/result_commands.h"
#include "viewer/result_enrichment.h"
#include "viewer/result_reshape.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLines = 1'000'000;

// SORVEX_BENCH_DIR keeps the generated database between runs.
fs::path Database() {
  static const fs::path file = [] {
    const fs::path dir = sorvex::bench::KeptDataFolder("sorvex-list-commands-bench");
    const fs::path f = dir / "list_commands.sqlite";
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
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
        "INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) "
        "SELECT 'J' || (i % 10), 'Dagboek ' || (i % 10) || ' memoriaal', 'M', "
        "CASE WHEN i / 10 % 2 = 0 THEN 'A1' ELSE 'B2' END, CASE WHEN i / 20 = 0 THEN '2023' ELSE '2024' END FROM n");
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

// The list as the window opens it: fed, its first page read for the screen.
std::shared_ptr<Dataset> List() {
  sorvex::filters::FilterDefinition d;
  d.mainType = "FIN";
  d.table = "Transactieregels";
  d.fields = {"jrnID", "Trnr", "trDt", "accID", "desc", "amnt", "amntTp", "companyIdent", "fiscalYear"};
  d.accIDdetails = true;
  d.amt2saldo = true;
  sorvex::database::TaskControl control;
  const auto out = sorvex::filters::RunFilterQuery(Database(), d, control);
  if (!out.ok() || !out.table->Fed() || !out.table->bRowtag) std::abort();
  benchmark::DoNotOptimize(out.table->Cell(1, 1).data());
  return out.table;
}

void Report(benchmark::State& state, double before) {
  const double peak = sorvex::bench::StatusMB("VmHWM");
  state.counters["peak_MB"] = peak;
  state.counters["growth_MB"] = peak - before;
}

void BM_AddJournalNameColumn(benchmark::State& state) {
  double before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = List();
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    const auto added =
        sorvex::viewer::AddLookupColumn(list, sorvex::viewer::LookupColumn::JournalName, 1, Database());
    if (!added || added == list || added->rowcount != kLines) std::abort();
    benchmark::DoNotOptimize(added->Cell(1, 2).data());
  }
  Report(state, before);
}

void Cells(const Dataset& list, std::int64_t row, std::vector<std::string>& cells) {
  cells.resize(static_cast<std::size_t>(list.colcount));
  for (std::int64_t c = 0; c < list.colcount; ++c)
    cells[static_cast<std::size_t>(c)] =
        sorvex::viewer::CopyText(list.stype[static_cast<std::size_t>(c)], list.Cell(row + 1, c + 1));
}

// Grows as a QByteArray does: in place where the allocator can.
struct GrowingBytes {
  char* data = nullptr;
  std::size_t size = 0, capacity = 0;
  ~GrowingBytes() { std::free(data); }
  void Reserve(std::size_t n) {
    if (n <= capacity) return;
    data = static_cast<char*>(std::realloc(data, n));
    if (!data) std::abort();
    capacity = n;
  }
  void Append(std::string_view chunk) {
    if (size + chunk.size() > capacity) Reserve(std::max(capacity * 2, size + chunk.size()));
    std::memcpy(data + size, chunk.data(), chunk.size());
    size += chunk.size();
  }
};

void BM_ClipboardUtf8Bytes(benchmark::State& state) {
  double before = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = List();
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    struct Sink : sorvex::viewer::TextSink {
      GrowingBytes b;
      void Reserve(std::size_t n) override { b.Reserve(n); }
      void Append(std::string_view p) override { b.Append(p); }
    } sink;
    // Rows the list has not read pass through the copy without being kept.
    sorvex::viewer::PassingRows passing(*list);
    sorvex::viewer::AllRowsTextTo(
        list->sHead, list->rowcount,
        [&](std::int64_t r, std::vector<std::string>& cells) {
          cells.resize(static_cast<std::size_t>(list->colcount));
          for (std::int64_t c = 0; c < list->colcount; ++c)
            cells[static_cast<std::size_t>(c)] =
                sorvex::viewer::CopyText(list->stype[static_cast<std::size_t>(c)], passing.Cell(r, c));
        },
        sink);
    bytes = sink.b.size;
    benchmark::DoNotOptimize(sink.b.data);
  }
  Report(state, before);
  state.counters["text_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_ClipboardTextThenUtf16(benchmark::State& state) {
  double before = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = List();
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    std::string text = sorvex::viewer::AllRowsText(
        list->sHead, list->rowcount, [&](std::int64_t r, std::vector<std::string>& cells) { Cells(*list, r, cells); });
    bytes = text.size();
    // Every byte of this text is one UTF-16 unit or less: sized as the
    // bytes, as QString::fromUtf8 sizes its result, and touched throughout.
    std::u16string wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
    std::string().swap(text);
    benchmark::DoNotOptimize(wide.data());
  }
  Report(state, before);
  state.counters["text_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// "Draaitabel" on the journal column: time, and the memory it adds.
void BM_PivotByJournal(benchmark::State& state) {
  double before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = List();
    (void)list->ReadEveryPage();  // as a list whose rows have all been read
    sorvex::bench::ResetPeak();
    before = sorvex::bench::StatusMB("VmRSS");
    state.ResumeTiming();
    const Dataset pivot = sorvex::viewer::PivotByColumn(*list, 0);
    if (pivot.rowcount == 0) std::abort();
    benchmark::DoNotOptimize(pivot.rowcount);
  }
  Report(state, before);
}

BENCHMARK(BM_PivotByJournal)->Unit(benchmark::kMillisecond)->Iterations(3);

// The other commands that derive a result from every row, for their time:
// 0 sums, 1 search, 2 quick filter, 3 top and bottom 10, 4 tick-off.
void BM_DerivedResult(benchmark::State& state) {
  const auto list = List();
  (void)list->ReadEveryPage();
  const std::int64_t amount = list->SearchCol("Saldo") >= 0 ? list->SearchCol("Saldo") : list->colcount - 1;
  for (auto _ : state) {
    Dataset out;
    switch (state.range(0)) {
      case 0: out = sorvex::viewer::ColumnSums(*list, list->stype); break;
      case 1: out = sorvex::viewer::SearchRows(*list, "kroon 99"); break;
      case 2: out = sorvex::viewer::QuickFilterRows(*list, "J3", 0); break;
      case 3: out = sorvex::viewer::TopBottom(*list, amount, 10, true, true); break;
      default: out = sorvex::viewer::TickOff(*list, amount); break;
    }
    benchmark::DoNotOptimize(out.rowcount);
  }
}
BENCHMARK(BM_DerivedResult)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddJournalNameColumn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClipboardUtf8Bytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClipboardTextThenUtf16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
