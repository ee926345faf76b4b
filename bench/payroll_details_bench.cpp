// Time of the payroll details matrix ("Loondetails per wknr en prd") on
// generated payroll databases of 250, 1,000 and 4,000 employees, twelve
// periods each: per employee the time should stay flat. The first run
// includes building the lookup indexes, the second finds them. Then the
// matrix is stored as the build after a read stores it, and read back as
// the menu shows it: its time and peak memory in a process of its own, and
// whether it is the same table cell for cell as the one from the lines.
// Arguments: employee counts to run instead of the default three; 24080
// employees give about 444,000 rows. SORVEX_BENCH_DIR keeps the generated
// databases (a kept one is used again with its indexes: its first run
// finds them); with it, --stored before the counts only reads the stored
// matrix of each kept database (to profile that read).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/payroll_details.h"
#include "core/db.h"
#include "database/table_sets.h"

namespace {

namespace fs = std::filesystem;
using sorvex::db::Connection;

constexpr int kPeriods = 12;
constexpr int kComponents = 30;

void Generate(const fs::path& file, int employees) {
  if (sorvex::database::CreateTableSet(file, sorvex::database::TableSetKind::Payroll) !=
      sorvex::database::CreateOutcome::Complete)
    std::abort();
  Connection c(file);
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  auto comp = c.prepare("INSERT INTO looncomponent (IdLncmp, OmsLncmp) VALUES (?, ?)");
  for (int k = 0; k < kComponents; ++k) {
    comp.bindAll("L" + std::to_string(k), "Component " + std::to_string(k));
    comp.run();
  }
  auto emp = c.prepare("INSERT INTO werknemer (Persnr, SignNm, Gebdat) VALUES (?, ?, '1980-01-01')");
  auto rel = c.prepare("INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, BrpOms) VALUES (?, ?, 'Functie')");
  auto period = c.prepare("INSERT INTO loontijdvak (Persnr, inkVnr, Prdnr, AantSV) VALUES (?, ?, ?, '21')");
  auto detail = c.prepare(
      "INSERT INTO VariabelDetailElement (Persnr, inkVnr, Prdnr, Element, Waarde) VALUES (?, ?, ?, ?, ?)");
  auto line = c.prepare(
      "INSERT INTO wknrLooncomponent (Persnr, inkVnr, Prdnr, IdLncmp, LnOverPrdnr, Bdr) VALUES (?, ?, ?, ?, ?, ?)");
  auto base = c.prepare(
      "INSERT INTO wknrGrondslagPremieloon (Persnr, inkVnr, Prdnr, IdGrPrLn, Bdr) VALUES (?, ?, ?, ?, ?)");
  const char* elements[] = {"AantUrn", "PrWgf", "IndLhKort"};
  for (int e = 0; e < employees; ++e) {
    const std::string persnr = std::to_string(10000 + e);
    emp.bindAll(persnr, "Werknemer " + std::to_string(e));
    emp.run();
    // One in ten has a second income relation.
    const int relations = e % 10 == 0 ? 2 : 1;
    for (int r = 1; r <= relations; ++r) {
      const std::string ink = std::to_string(r);
      rel.bindAll(persnr, ink);
      rel.run();
      for (int p = 1; p <= kPeriods; ++p) {
        const std::string prd = std::to_string(p);
        period.bindAll(persnr, ink, prd);
        period.run();
        for (const char* el : elements) {
          detail.bindAll(persnr, ink, prd, el, std::to_string((e + p) % 40));
          detail.run();
        }
        for (int k = 0; k < 8; ++k) {
          line.bindAll(persnr, ink, prd, "L" + std::to_string((e + k * 3) % kComponents), "",
                       100.0 + e % 97 + k + p / 100.0);
          line.run();
        }
        // A correction of the previous period now and then.
        if (p > 1 && (e + p) % 4 == 0) {
          line.bindAll(persnr, ink, prd, "L1", std::to_string(p - 1), -12.5);
          line.run();
        }
        for (const char* b : {"9", "10"}) {
          base.bindAll(persnr, ink, prd, b, 2500.0 + e % 13);
          base.run();
        }
      }
    }
  }
  tx.commit();
}

std::uint64_t Digest(const Dataset& ds) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto add = [&h](std::string_view text) {
    for (const unsigned char ch : text) h = (h ^ ch) * 1099511628211ULL;
    h = (h ^ 0x1f) * 1099511628211ULL;
  };
  for (const auto& head : ds.sHead) add(head);
  for (const auto type : ds.stype) add(std::to_string(type));
  for (std::size_t i = 0; i < ds.sData.size(); ++i) add(ds.sData[i]);
  return h;
}

double Seconds(Connection& c, std::int64_t& rows, std::uint64_t* digest = nullptr) {
  const auto t0 = std::chrono::steady_clock::now();
  const Dataset ds = sorvex::analysis::BuildPayrollDetails(c, nullptr);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rows = ds.rowcount;
  if (digest) *digest = Digest(ds);
  return s;
}

struct Measured {
  double seconds = -1;
  std::int64_t rows = 0;
  std::uint64_t digest = 0;
  long peakMb = 0;
};

// The matrix read in a child process of its own: its time, digest and peak
// resident set.
Measured InChild(const fs::path& file) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Measured m;
    {
      Connection c(file);
      m.seconds = Seconds(c, m.rows, &m.digest);
    }
    [[maybe_unused]] const auto n = ::write(fds[1], &m, sizeof m);
    ::_exit(0);
  }
  ::close(fds[1]);
  Measured m;
  if (::read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m.seconds = -1;
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  m.peakMb = usage.ru_maxrss / 1024;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {250, 1'000, 4'000};
  int first = 1;
  const bool storedOnly = argc > 1 && std::string(argv[1]) == "--stored";
  if (storedOnly) ++first;
  if (argc > first) {
    counts.clear();
    for (int i = first; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  }
  const char* kept = std::getenv("SORVEX_BENCH_DIR");
  fs::path dir;
  if (kept) {
    dir = kept;
    fs::create_directories(dir);
  } else {
    std::string tmpl = (fs::temp_directory_path() / "sorvex-payroll-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
  }
  std::printf("%10s %8s %12s %14s %12s %14s %8s %9s %9s %8s %5s\n", "employees", "rows", "first s", "first ms/emp",
              "second s", "second ms/emp", "MB", "store s", "stored s", "MB", "same");
  for (int n : counts) {
    const fs::path file = dir / ("payroll-" + std::to_string(n) + ".sqlite");
    if (storedOnly) {
      if (!kept || !fs::exists(file)) continue;
      Connection c(file);
      if (!sorvex::analysis::PayrollDetailsCurrent(c)) sorvex::analysis::StorePayrollDetails(c);
      std::int64_t rows = 0;
      const double s = Seconds(c, rows);
      std::printf("%10d %8lld %12s %14s %12s %14s %8s %9s %9.3f\n", n, static_cast<long long>(rows), "-", "-", "-",
                  "-", "-", "-", s);
      continue;
    }
    if (!kept || !fs::exists(file)) Generate(file, n);
    std::int64_t rows = 0;
    double first = 0;
    {
      Connection c(file);
      // A kept database has its stored matrix of the last run: the lines
      // are read again.
      c.exec("DROP TABLE IF EXISTS svx_pay_details");
      first = Seconds(c, rows);
    }
    const Measured live = InChild(file);
    double store = 0;
    {
      Connection c(file);
      const auto t0 = std::chrono::steady_clock::now();
      sorvex::analysis::StorePayrollDetails(c);
      store = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const Measured stored = InChild(file);
    std::printf("%10d %8lld %12.3f %14.3f %12.3f %14.3f %8ld %9.3f %9.3f %8ld %5s\n", n,
                static_cast<long long>(live.rows), first, first * 1000.0 / n, live.seconds, live.seconds * 1000.0 / n,
                live.peakMb, store, stored.seconds, stored.peakMb,
                live.rows == stored.rows && live.digest == stored.digest ? "yes" : "NO");
    std::fflush(stdout);
  }
  std::error_code ec;
  if (!kept) fs::remove_all(dir, ec);
  return 0;
}
