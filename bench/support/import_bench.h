#pragma once
// One import of an audit file into a new working database as a job does it
// (read, consistency checks, import summary, then the analyses' indexes and
// the writers' journal index in the background), timed by the benchmark, with lines and megabytes per second, the
// peak resident memory of the process and the seconds of each phase. With
// SORVEX_IMPORT_PHASES set, the checks, the summary and the query index are
// also timed alone afterwards. The file is the one named by an environment
// variable, else a generated one (removed afterwards), whose debit and credit
// totals the imported lines must match.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/xaf32_generator.h"

namespace sorvex::bench {

struct ImportBench {
  std::string formatCode;     // "30", "40", ...
  std::string workdir;        // name of the scratch folder
  std::string fileVariable;   // names a file to read instead of a generated one
  std::string linesVariable;  // transaction lines of the generated file (default 1,000,000)
  std::function<GeneratedXaf(const std::string& path, std::int64_t lines)> generate;
};

void RunImportBench(benchmark::State& state, const ImportBench& bench);

}  // namespace sorvex::bench
