#pragma once
// What the XML writer benchmarks share: a working database of N transaction
// lines (200 journals, 20,000 relations with an address, 500 accounts),
// made once per scratch folder, the timed write of it with the growth of
// the resident set during the run (peak minus the size before, flat when
// the writer streams), and the import of the written file for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sorvex::bench {

struct WriteBench {
  std::string workdir;       // name of the scratch folder
  std::string keepVariable;  // names a folder that keeps databases and output between runs
  // What the format writes beyond the common data.
  bool bankAccounts = false;     // a bank account per relation
  bool rgsCodes = false;         // an RGS code per account
  bool settlementDates = false;  // settDate and a cost centre on every line
  std::string formatCode;        // of the import of the written file
  std::function<bool(const std::filesystem::path& database, const std::filesystem::path& output)> write;
};

// The scratch folder: the kept one when its variable is set.
std::filesystem::path WriteBenchDir(const WriteBench& bench);
// The database of `lines` transaction lines, made when it is not there yet.
std::filesystem::path WriteBenchDatabase(const WriteBench& bench, int lines);
// The written file of `lines` transaction lines.
std::filesystem::path WriteBenchOutput(const WriteBench& bench, int lines);

void RunWriteBench(benchmark::State& state, const WriteBench& bench);
void RunReadWrittenBench(benchmark::State& state, const WriteBench& bench);
// After the benchmarks: removes the scratch folder unless it is kept.
void EndWriteBench(const WriteBench& bench);

}  // namespace sorvex::bench
