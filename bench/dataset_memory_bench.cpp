// Memory of a result table of 5 million cells shaped like a list of ledger
// lines (19 columns: codes, dates, amounts and descriptions), against the same
// cells held as one std::string each. Heap use is read from the allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/dataset.h"

namespace {

// Builds the same ledger table twice, once in a Dataset and once in a vector of strings, and
// reports how far the heap grew between a reading before the container exists and one taken while
// it is still alive. LedgerCell depends on nothing but row and column, so both stores receive
// identical text in the same row-by-row order. A third benchmark fills a Dataset before its timed
// loop and measures only the reading back.
constexpr int kCols = 19;
constexpr std::int64_t kCells = 5'000'000;
// The division drops the remainder: 5,000,000 / 19 gives 263,157 rows, or 4,999,983 cells.
// Averages per cell therefore divide by kRows * kCols and not by kCells.
constexpr std::int64_t kRows = kCells / kCols;

std::size_t HeapInUse() {
  // Large blocks that malloc obtains through mmap are counted in hblkhd and not in uordblks, so a
  // big buffer would be missed without the sum of both.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Cell c of row r of a realistic ledger-line result.
std::string LedgerCell(std::int64_t r, int c) {
  static const char* kDesc[] = {"Debiteuren handelsvorderingen", "Omzet hoog tarief",
                                "Inkoopwaarde van de omzet", "Kruisposten bank",
                                "Af te dragen omzetbelasting"};
  static const char* kText[] = {"Factuur 2023-0001 klant Jansen B.V.", "Bankafschrift 17",
                                "Memoriaal correctie afschrijving", "Kasverkoop filiaal Utrecht"};
  char buf[64];
  switch (c) {
    case 0: return std::to_string(10 + r % 12);                                      // jrnID
    case 1: return std::to_string(1 + r % 12);                                       // periodNumber
    // Month and day wrap separately, and the day stops at 28 so that it exists in every month: row
    // 30 gives 2023-07-03.
    case 2: std::snprintf(buf, sizeof buf, "2023-%02d-%02d", int(1 + r % 12), int(1 + r % 28)); return buf;
    case 3: return std::to_string(20230000 + r / 3);                                 // Trnr
    case 4: return std::to_string(1000 + (r * 37) % 8000);                           // accID
    case 5: return kDesc[r % 5];                                                     // accDesc
    case 6: case 7: case 8:
      // Amounts run from 0.00 to 9999.99. Row 200 gives 1,583,800, which wraps to 583,800 and
      // prints as 5838.00.
      std::snprintf(buf, sizeof buf, "%.2f", ((r * 7919) % 1000000) / 100.0);
      return c == 7 ? std::string("0") : std::string(buf);                          // Debet, Credit, Saldo
    case 9: return r % 3 ? "1" : "";                                                 // vatID
    case 10: return kText[r % 4];                                                    // Trdesc
    case 11: std::snprintf(buf, sizeof buf, "2023-%02d-%02d", int(1 + r % 12), int(1 + r % 27)); return buf;
    case 12: return r % 4 ? std::to_string(20000 + r % 900) : "";                    // custSupID
    case 13: return "INV" + std::to_string(r % 100000);                              // docRef
    case 14: return kText[(r + 1) % 4];                                              // desc
    case 15: return "";                                                              // sourceID
    case 16: return "admin";                                                         // userID
    case 17: return "12345678";                                                      // companyIdent
    default: return "2023";                                                          // fiscalYear
  }
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(kRows * kCols);
}

void BM_CompactDataset5MCells(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Dataset d;
    for (int c = 0; c < kCols; ++c) d.AddHead("c" + std::to_string(c), c >= 6 && c <= 8 ? 2 : 1);
    for (std::int64_t r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) d.sData.push_back(LedgerCell(r, c));
    d.UpdateRowcount();
    const std::size_t after = HeapInUse();
    Report(state, after - before);
    // The size sData reports for itself, to set beside the heap growth, which also takes in the
    // headings and whatever else the Dataset allocates.
    state.counters["store_MB"] = static_cast<double>(d.sData.MemoryBytes()) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(d.rowcount);
  }
}
// Report assigns its counters instead of adding them up, so with more passes only the last one
// would show.
BENCHMARK(BM_CompactDataset5MCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same cells as a vector of strings, for comparison.
void BM_StringVector5MCells(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    // Nothing is reserved, so the spare room left by the last growth counts as memory used: with a
    // capacity that doubles, 4,999,983 strings sit in room for 8,388,608.
    std::vector<std::string> cells;
    for (std::int64_t r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) cells.push_back(LedgerCell(r, c));
    const std::size_t after = HeapInUse();
    Report(state, after - before);
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_StringVector5MCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reading every cell back, as a column sum or a search does.
void BM_CompactDatasetScan(benchmark::State& state) {
  // Filled outside the timed loop. The iteration count is not fixed, so the library may call this
  // function several times, and each call builds the table again.
  Dataset d;
  for (int c = 0; c < kCols; ++c) d.AddHead("c" + std::to_string(c), 1);
  for (std::int64_t r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) d.sData.push_back(LedgerCell(r, c));
  d.UpdateRowcount();
  for (auto _ : state) {
    std::size_t total = 0;
    // Only the lengths are added up, the characters are not looked at. The sum gives the loop a
    // result, without which the compiler could drop it.
    for (std::string_view v : d.sData) total += v.size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_CompactDatasetScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
