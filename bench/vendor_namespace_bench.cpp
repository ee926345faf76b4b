// Reading a generated XAF 3.2 file whose every transaction line holds a
// vendor element, its namespace declared once on the root against declared
// on each vendor element (the usual vendor pattern). The two files differ
// only in where the declaration stands; the counters give the seconds of the
// read (with the consistency checks) of each, the best of
// SORVEX_VENDOR_NS_ROUNDS rounds (default 3, taken in turn), and their
// ratio. SORVEX_VENDOR_NS_LINES sets the transaction lines (default 500,000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/error_report.h"
#include "formats/audit_file_import.h"
#include "support/bench_workdir.h"
#include "support/xaf32_generator.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVendor = "http://www.vendor.example/schemas/auditfile/extensions/3.2";
constexpr const char* kRoot = "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">";

// The generated file with a vendor element before the end of every
// transaction line; `onRoot`: its namespace declared on the root only.
std::int64_t WithVendorElements(const fs::path& from, const fs::path& to, bool onRoot) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  const std::string element = onRoot ? std::string("<v:lineExtra>")
                                     : std::string("<v:lineExtra xmlns:v=\"") + kVendor + "\">";
  std::string line;
  std::int64_t added = 0;
  while (std::getline(in, line)) {
    if (line == kRoot && onRoot) {
      out << "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\" xmlns:v=\"" << kVendor << "\">\n";
      continue;
    }
    if (line == "          </trLine>") {
      out << "            " << element << "K" << (added % 97) << "</v:lineExtra>\n";
      ++added;
    }
    out << line << '\n';
  }
  return added;
}

double ReadSeconds(const fs::path& file, const fs::path& db, benchmark::State& state) {
  fs::remove(db);
  ErrorModule::ResetERROR();
  sorvex::formats::AuditFileImport req;
  req.database = db;
  req.files = {file};
  req.formatCode = "30";
  const auto start = std::chrono::steady_clock::now();
  const auto r = sorvex::formats::ImportAuditFiles(req);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (r.outcome != sorvex::xmlimport::XmlImportOutcome::Finished) state.SkipWithError("the read failed");
  return s;
}

void BM_VendorNamespace(benchmark::State& state) {
  const fs::path dir = sorvex::bench::Workdir("vendor-namespace-bench");
  const char* linesText = std::getenv("SORVEX_VENDOR_NS_LINES");
  const char* roundsText = std::getenv("SORVEX_VENDOR_NS_ROUNDS");
  const std::int64_t lines = linesText ? std::atoll(linesText) : 500000;
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
  const fs::path plain = dir / "plain.xaf", onRoot = dir / "on-root.xaf", perElement = dir / "per-element.xaf";
  const fs::path db = dir / "data.sqlite";
  sorvex::bench::GenerateXaf32(plain.string(), lines);
  const std::int64_t added = WithVendorElements(plain, onRoot, true);
  WithVendorElements(plain, perElement, false);
  fs::remove(plain);
  double root = 0, each = 0;
  for (auto _ : state) {
    root = each = 1e300;
    for (int r = 0; r < rounds; ++r) {
      root = std::min(root, ReadSeconds(onRoot, db, state));
      each = std::min(each, ReadSeconds(perElement, db, state));
    }
  }
  // Both reads must name the same vendor elements, all of them.
  const std::string report = ErrorModule::ReportText();
  if (report.find(std::to_string(added) + " elementen uit een andere namespace (" + kVendor + ")") ==
      std::string::npos)
    state.SkipWithError("the report does not name every vendor element under its namespace");
  state.counters["vendor_elements"] = static_cast<double>(added);
  state.counters["on_root_s"] = root;
  state.counters["per_element_s"] = each;
  state.counters["per_element_x_on_root"] = each / root;
  fs::remove(db);
  fs::remove(onRoot);
  fs::remove(perElement);
}
BENCHMARK(BM_VendorNamespace)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
