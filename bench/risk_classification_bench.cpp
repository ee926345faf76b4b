// "Risicoclassificatie berekenen" on a copy of a ledger working database,
// then the first and second answer of each risk summary (70 scores, 71
// flags, 72 the lines of score 3, 73 the lines on a holiday), as the menu
// opens them after the classification: the first one waits for whatever
// the classification left to be built.
// Argument: the working database to copy (by default data.sqlite in
// SORVEX_BENCH_DIR, the one analyses_bench generates); the copy is made in
// a temporary folder and removed afterwards. SORVEX_BENCH_DUMP writes each
// result as text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/risk_classification.h"
#include "analysis/risk_settings.h"
#include "core/module_state.h"
#include "database/task_control.h"
#include "support/result_dump.h"

namespace {

namespace fs = std::filesystem;

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source;
  if (argc > 1) {
    source = argv[1];
  } else if (const char* dir = std::getenv("SORVEX_BENCH_DIR")) {
    source = fs::path(dir) / "data.sqlite";
  }
  if (source.empty() || !fs::exists(source)) {
    std::fprintf(stderr, "usage: risk_classification_bench <working database> (or SORVEX_BENCH_DIR)\n");
    return 2;
  }
  std::string tmpl = (fs::temp_directory_path() / "sorvex-risk-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path dir(tmpl);
  const fs::path file = dir / "data.sqlite";
  fs::copy_file(source, file);

  // Every test on with the settings window's weights and threshold.
  DeclaratiesADF::sSHARE = sorvex::analysis::RiskWindowValues::Defaults().Make();
  sorvex::database::TaskControl control;
  ADFfinRiskclassification r;
  const auto t0 = std::chrono::steady_clock::now();
  const auto outcome = r.BuildRiskClassification(false, control, file);
  std::printf("%-28s %9.3f s  %lld lines\n", "classification", Since(t0), static_cast<long long>(outcome.count));
  if (!outcome.ok()) std::fprintf(stderr, "classification failed: %s\n", outcome.error.c_str());

  struct Summary {
    const char* name;
    std::int64_t number;
    std::function<void(ADFanalyse&)> set;
  };
  const std::vector<Summary> summaries = {
      {"70_risk_scores", 70, {}},
      {"71_risk_flags", 71, {}},
      {"72_risk_score_lines", 72, [](ADFanalyse& a) { a.iRiskScore = 3; }},
      {"73_risk_flag_lines", 73, [](ADFanalyse& a) { a.sFlag = "flag_holiday"; }},
  };
  for (int round = 1; round <= 2; ++round) {
    for (const Summary& s : summaries) {
      ADFanalyse a;
      a.fDatabase = file;
      if (s.set) s.set(a);
      const auto t1 = std::chrono::steady_clock::now();
      const Dataset ds = a.DSanalyse(s.number);
      std::printf("%-28s %9.3f s  %lld rows (%s)\n", s.name, Since(t1), static_cast<long long>(ds.rowcount),
                  round == 1 ? "first" : "second");
      if (round == 1) sorvex::bench::DumpResult(s.name, ds);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
