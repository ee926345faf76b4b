// Cost of reading settings from the encrypted settings database: every read
// opens main.sqlite anew, as the settings store does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/settings_database.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"

namespace {

// Owns a temporary folder with a filled settings database, and removes the folder when the static
// that holds it is destroyed at exit.
struct SettingsFile {
  std::filesystem::path dir;
  SettingsFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sorvex-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    // The reads and writes below take neither path nor key, so both globals must be set before the
    // first call. A later instance points them at its own folder.
    DECLenFUNCTIES::DBfolderALG = dir / "main.sqlite";
    DECLenFUNCTIES::sALGkey = "BenchKey0123456789";
    sorvex::RecordingNotifier quiet;
    sorvex::app::PrepareSettingsDatabase(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey, quiet);
    for (int i = 0; i < 20; ++i) DECLenFUNCTIES::SetALGEMEEN("Key" + std::to_string(i), "value " + std::to_string(i));
    // The first read pays the one-time key derivation of the process.
    DECLenFUNCTIES::sGetALGEMEEN("Key0");
  }
  ~SettingsFile() { std::filesystem::remove_all(dir); }
};

void BM_ThousandSettingReads(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the setup then runs once, before the timed loop.
  static SettingsFile file;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // Cycles through the 20 keys the constructor stored, so i = 25 reads Key5.
      std::string v = DECLenFUNCTIES::sGetALGEMEEN("Key" + std::to_string(i % 20));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandSettingReads)->Unit(benchmark::kMillisecond);

void BM_SettingWrite(benchmark::State& state) {
  static SettingsFile file;
  int i = 0;
  // Alternates the value, so within the loop no write repeats the one before it.
  for (auto _ : state) DECLenFUNCTIES::SetALGEMEEN("ODS", (++i % 2) ? "true" : "false");
}
BENCHMARK(BM_SettingWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
