// Answer time and peak memory of every analysis of the payroll and
// point-of-sale menus on generated working databases: a payroll of 50,009
// employee-periods (4,168 employees, twelve periods, ten wage lines and 38
// variable details each) and a point of sale of 999,999 lines. Each analysis
// runs in a child process of its own, once on the database as the read
// leaves it before the index build and once after it, so the peak resident
// set is that analysis's own; the two results must be the same, cell for
// cell ("rows": the same rows in another order, for an analysis that asks
// for no order). The index build itself is timed on its own.
// SORVEX_BENCH_DIR keeps the generated databases between runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/index_build.h"
#include "database/task_control.h"
#include "core/db.h"
#include "database/table_sets.h"

namespace {

namespace fs = std::filesystem;
using sorvex::db::Connection;

// Not a multiple of twelve: 4,167 employees with twelve periods make 50,004, and the last employee
// gets only the remaining five.
constexpr int kEmployeePeriods = 50'009;
constexpr int kPeriods = 12;
constexpr int kComponents = 30;
constexpr int kDetails = 38;
// With four lines to a transaction this gives 250,000 transactions, the last of which has three
// lines.
constexpr int kPosLines = 999'999;

// Spreads a small counter over all 64 bits, so that callers can cut several seemingly unrelated
// values from one result by shifting and taking remainders. It has no seed or state: the same
// input gives the same data in each generation, and Mix(0) is 0.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Pads to two digits for dates and codes: 5 gives "05", 12 gives "12". Meant for numbers from zero
// up; numbers above 99 keep their full length.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Anything short of a complete table set ends the program, as the inserts that follow name their
// tables and columns outright.
void Create(const fs::path& file, sorvex::database::TableSetKind kind) {
  if (sorvex::database::CreateTableSet(file, kind) != sorvex::database::CreateOutcome::Complete) std::abort();
}

// Writes employee by employee, and within each employee period by period, through prepared
// statements in a single transaction. All values come from the loop counters, so the row counts
// and contents are fixed by the constants above.
void GeneratePayroll(const fs::path& file) {
  Create(file, sorvex::database::TableSetKind::Payroll);
  Connection c(file);
  // Has to come before the transaction opens, since SQLite does not change these settings inside
  // one. Without a journal or syncs the bulk insert is faster, but an interrupted one cannot be
  // rolled back.
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  c.exec("INSERT INTO Algemeen (BrCd, Bljr, administratie) VALUES ('00001', '2025', 1)");
  c.exec("INSERT INTO Inhoudingsplichtige (Nm, Lhnr, administratie) VALUES ('Bench Loon BV', '001234567L01', 1)");
  c.exec("INSERT INTO InhoudingsplichtigeHeffing (SoortHeffing, InhAmt, administratie) VALUES ('EHPubUitk', 125.5, "
         "1), ('AVZeev', 0, 1)");
  const char* codes[] = {"03", "04", "05", "07", "08", "10", "13", "14", "15", "16", "18", "50", "51", "60", "99"};
  auto comp = c.prepare("INSERT INTO looncomponent (IdLncmp, OmsLncmp, LncmpCd, WzBlCd, BrutoNetto, LncmpTypeCd, "
                        "administratie) VALUES (?, ?, ?, 'B', 'J', '01', 1)");
  // Component 0 is the odd one out, "L052" with code 52; the others are "L01" to "L29" and walk
  // through the 15 codes. So k = 5 gets code 10, and code 03 belongs to L15 alone. The remainder
  // must match the length of the code list.
  for (int k = 0; k < kComponents; ++k) {
    const std::string id = k == 0 ? "L052" : "L" + Two(k);
    comp.bindAll(id, "Component " + id, k == 0 ? std::string("52") : std::string(codes[k % 15]));
    comp.run();
  }
  auto emp = c.prepare("INSERT INTO werknemer (SofiNr, Persnr, Gebdat, SignNm, Voorl, administratie) "
                       "VALUES (?, ?, '1980-01-01', ?, 'J', 1)");
  auto rel = c.prepare("INSERT INTO inkomstenverhoudingVast (SofiNr, Persnr, inkVnr, NumIV, Ingdat, SrtInkCd, BrpOms, "
                       "JrlnTbBzBel, administratie) VALUES (?, ?, '1', '1', '2020-01-01', '15', 'Functie', 40000, 1)");
  auto car = c.prepare("INSERT INTO auto (SofiNr, Persnr, inkVnr, Ingdat, Kenteken, CatprijsAuto, Bijtelperc, "
                       "administratie) VALUES (?, ?, '1', '2025-01-01', ?, 35000, 22, 1)");
  auto period = c.prepare("INSERT INTO loontijdvak (SofiNr, Persnr, Prdnr, inkVnr, Ingdat, Enddat, AantSV, "
                          "administratie) VALUES (?, ?, ?, '1', ?, ?, '21', 1)");
  auto detail = c.prepare("INSERT INTO VariabelDetailElement (SofiNr, Persnr, Prdnr, inkVnr, Element, Waarde, "
                          "administratie) VALUES (?, ?, ?, '1', ?, ?, 1)");
  auto line = c.prepare("INSERT INTO wknrLooncomponent (SofiNr, Persnr, Prdnr, inkVnr, IdLncmp, LnOverPrdnr, "
                        "IbanRknr, Bdr, administratie) VALUES (?, ?, ?, '1', ?, ?, ?, ?, 1)");
  auto base = c.prepare("INSERT INTO wknrGrondslagPremieloon (SofiNr, Persnr, Prdnr, inkVnr, IdGrPrLn, Bdr, "
                        "administratie) VALUES (?, ?, ?, '1', ?, ?, 1)");
  std::vector<std::string> elements;
  // Sixteen names, PrElement00 to PrElement15, carry the "Pr" prefix; the other 22 run from
  // Element16 to Element37.
  for (int d = 0; d < kDetails; ++d) elements.push_back((d < 16 ? "PrElement" : "Element") + Two(d));
  int done = 0;
  // The count of employee-periods ends this loop, not a number of employees. The inner loop tests
  // the same counter, so generation can stop halfway through an employee's year.
  for (int e = 0; done < kEmployeePeriods; ++e) {
    // Both numbers follow from e, so the employee 10017 that the analyses filter on is e = 17, who
    // has all twelve periods and no car.
    const std::string sofi = std::to_string(100000000 + e), persnr = std::to_string(10000 + e);
    emp.bindAll(sofi, persnr, "Werknemer " + std::to_string(e));
    emp.run();
    rel.bindAll(sofi, persnr);
    rel.run();
    if (e % 10 == 0) {
      car.bindAll(sofi, persnr, "AB-" + std::to_string(e));
      car.run();
    }
    for (int p = 1; p <= kPeriods && done < kEmployeePeriods; ++p, ++done) {
      const std::string prd = std::to_string(p);
      // Ending on the 28th gives a valid date in each month, February included.
      period.bindAll(sofi, persnr, prd, "2025-" + Two(p) + "-01", "2025-" + Two(p) + "-28");
      period.run();
      for (const auto& el : elements) {
        // The element is not part of the hash, so all 38 details of one period hold the same
        // value, a text between "0.25" and "499.25".
        detail.bindAll(sofi, persnr, prd, el, std::to_string(Mix(e * 131 + p) % 500) + ".25");
        detail.run();
      }
      // The first line is the net pay line L052, the only one with an account number. The other
      // nine pick from L01 to L29 without looking at the period, so an employee keeps the same
      // components all year, and the same component may occur twice in a period.
      for (int k = 0; k < 10; ++k) {
        const int component = k == 0 ? 0 : 1 + static_cast<int>(Mix(e * 17 + k) % (kComponents - 1));
        const std::string id = component == 0 ? "L052" : "L" + Two(component);
        // The period does count in the amount, which runs from 100.00 to 4,099.99.
        line.bindAll(sofi, persnr, prd, id, "", component == 0 ? "NL91BANK" + std::to_string(e) : "",
                     100.0 + static_cast<double>(Mix(e * 7 + p * 3 + k) % 400000) / 100.0);
        line.run();
      }
      // A correction of the previous period now and then.
      if (p > 1 && (e + p) % 4 == 0) {
        // For e = 0 the first one falls in period 4 and names period 3. For e = 3 the sum already
        // fits in period 1, but there is no earlier period to correct, hence the test on p.
        line.bindAll(sofi, persnr, prd, "L01", std::to_string(p - 1), "", -12.5);
        line.run();
      }
      for (const char* b : {"9", "10"}) {
        base.bindAll(sofi, persnr, prd, b, 2500.0 + e % 13);
        base.run();
      }
    }
  }
  tx.commit();
}

void GeneratePointOfSale(const fs::path& file) {
  Create(file, sorvex::database::TableSetKind::PointOfSale);
  Connection c(file);
  c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  sorvex::db::Transaction tx(c);
  // Closes the VALUES list that the statements below leave open, so their last three columns must
  // be companyIdent, fiscalYear and administratie, in that order.
  const std::string mine = ", 'C1', '2025', 1)";
  for (int e = 0; e < 50; ++e)
    c.exec("INSERT INTO Medewerkers (empID, dateOfEntry, firstName, surname, roleType, companyIdent, fiscalYear, "
           "administratie) VALUES ('E" + std::to_string(e) + "', '2020-01-01', 'Naam', 'Kassier', 'kassa'" + mine);
  for (int l = 0; l < 4; ++l)
    c.exec("INSERT INTO Locaties (name, city, companyIdent, fiscalYear, administratie) VALUES ('Winkel " +
           std::to_string(l) + "', 'Utrecht'" + mine);
  // The location is the register number modulo four, the same rule the transaction lines use
  // below; change both together. Register 7 stands in Winkel 3.
  for (int r = 0; r < 20; ++r)
    c.exec("INSERT INTO Kassaregisters (registerID, regDesc, locationName, companyIdent, fiscalYear, administratie) "
           "VALUES ('" + std::to_string(r) + "', 'Kassa', 'Winkel " + std::to_string(r % 4) + "'" + mine);
  auto art = c.prepare("INSERT INTO Artikelen (artID, dateOfEntry, artGroupID, artDesc, companyIdent, fiscalYear, "
                       "administratie) VALUES (?, '2020-01-01', ?, ?, 'C1', '2025', 1)");
  // An article's group is its number modulo 100, repeated when the lines are written: A77 is in
  // G77, and each group has 50 articles.
  for (int a = 0; a < 5'000; ++a) {
    art.bindAll("A" + std::to_string(a), "G" + std::to_string(a % 100), "Artikel " + std::to_string(a));
    art.run();
  }
  auto rel = c.prepare("INSERT INTO Relaties (custSupID, custSupName, custSupTp, companyIdent, fiscalYear, "
                       "administratie) VALUES (?, ?, 'C', 'C1', '2025', 1)");
  for (int r = 0; r < 1'000; ++r) {
    rel.bindAll("R" + std::to_string(r), "Klant " + std::to_string(r));
    rel.run();
  }
  auto line = c.prepare(
      "INSERT INTO Kassatransactieregels (Trnr, transID, transType, nr, lineID, artGroupID, artID, qnt, lineAmntIn, "
      "lineAmntEx, amntTp, empID, lineDate, lineTime, periodNumber, transDate, transTime, custSupID, vatID, vatPerc, "
      "vatAmnt, locationName, registerID, companyIdent, fiscalYear, administratie) "
      "VALUES (?, ?, 'V', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'H', '21', ?, ?, ?, 'C1', '2025', 1)");
  for (int i = 0; i < kPosLines; ++i) {
    const int t = i / 4;
    const std::uint64_t m = Mix(static_cast<std::uint64_t>(t));
    // Hours run from 8 to 21, so the analysis that asks for hour 21 takes the last one of the day.
    const int day = static_cast<int>(m % 365), hour = 8 + static_cast<int>((m >> 9) % 14);
    const int minute = static_cast<int>((m >> 17) % 60), register_ = static_cast<int>((m >> 23) % 20);
    // Hashed from the line itself: article, quantity, price and side differ within a transaction.
    const std::uint64_t n = Mix(static_cast<std::uint64_t>(i) + 7);
    const int article = static_cast<int>(n % 5'000), quantity = 1 + static_cast<int>((n >> 13) % 5);
    // One to five pieces at 1.00 to 20.99 each, without VAT. Two pieces at 6.00 give 12.00, which
    // is stored below as 14.52 with VAT and 2.52 of VAT, in line with the fixed 21 percent in the
    // statement.
    const double ex = quantity * (1.0 + static_cast<double>((n >> 20) % 2'000) / 100.0);
    // Two in a hundred lines are returns, one a purchase: the credit side.
    const bool credit = (n >> 40) % 100 < 3;
    char date[16], time[16];
    // Month and day are each derived from the day number and do not form a real calendar: day 100
    // gives month 4 and day 17. Day 364 still gives month 12. The period number bound below
    // repeats the month's formula and has to stay equal to it.
    std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + day / 31 % 12, 1 + day % 28);
    std::snprintf(time, sizeof time, "%02d:%02d:00", hour, minute);
    // The binds follow the column list, leaving out the literals in the VALUES part. About one
    // transaction in ten has a customer; the others bind an empty optional.
    line.bindAll("T" + std::to_string(t), "X" + std::to_string(t), std::to_string(t), std::to_string(i % 4 + 1),
                 "G" + std::to_string(article % 100), "A" + std::to_string(article), quantity, ex * 1.21, ex,
                 credit ? "C" : "D", "E" + std::to_string((m >> 31) % 50), std::string(date), std::string(time),
                 1 + day / 31 % 12, std::string(date), std::string(time),
                 (m >> 37) % 10 == 0 ? std::optional<std::string>("R" + std::to_string((m >> 41) % 1'000))
                                     : std::optional<std::string>(),
                 ex * 0.21,
                 "Winkel " + std::to_string(register_ % 4), std::to_string(register_));
    line.run();
  }
  tx.commit();
}

// One row of the result table: the label and the call to time. The call receives a fresh object
// with only its database set, so it must set each filter it needs itself.
struct Analysis {
  std::string name;
  std::function<Dataset(ADFanalyse&)> run;
  // When false, Run measures the indexed copy only and prints dashes for the plain one.
  bool withoutToo = true;
};

std::vector<Analysis> PayrollAnalyses() {
  const auto xas = [](std::int64_t n, std::string comp = "", std::string emp = "", std::string period = "") {
    // Captures by value, because the closure runs long after the arguments of the factory are
    // gone.
    return [=](ADFanalyse& a) {
      a.XASlooncomp = comp;
      a.XASwknrNR = emp;
      a.period = period;
      return a.DSanalyseXAS(n);
    };
  };
  return {
      {"XAS 1 loonstaat", xas(1)},
      {"XAS 2 nettoloon per periode", xas(2)},
      {"XAS 3 kolom 03 van een werknemer", xas(3, "03", "10017")},
      {"XAS 4 looncomponenten", xas(4)},
      {"XAS 5 looncomponent L05", xas(5, "L05")},
      {"XAS 6 werknemers details", xas(6)},
      {"XAS 7 sv dagen", xas(7)},
      {"XAS 9 auto overzicht", xas(9)},
      {"XAS 21 nettoloon per werknemer", xas(21)},
      {"XAS 29 nettoloon details", xas(29)},
      {"XAS 29 van een werknemer", xas(29, "", "10017")},
      {"XAS 29 van periode 6", xas(29, "", "", "6")},
      {"werknemerkaart", [](ADFanalyse& a) { return a.DSxasWerknemer("10017"); }},
      {"inhoudingsplichtige", [](ADFanalyse& a) { return a.DSxasInhoudingsplichtige(); }},
      {"premiedruk", [](ADFanalyse& a) { return a.DSxasPremies(); }},
      // Without the build it makes its own indexes on the plain copy (the
      // first run pays for them): last, so the others run without them.
      {"loondetails", [](ADFanalyse& a) { return a.DSxasDetails(); }},
  };
}

std::vector<Analysis> PointOfSaleAnalyses() {
  const auto xaa = [](std::int64_t n, std::string ADFanalyse::*property = nullptr, std::string value = "") {
    return [=](ADFanalyse& a) {
      // No property means no filter, as for "alle regels"; a null member pointer may not be
      // dereferenced.
      if (property) a.*property = value;
      return a.DSanalyseXAA(n);
    };
  };
  // The filter values must exist in the generated data, or the analysis would be timed on an empty
  // result: employees go up to E49, registers up to 19, articles up to A4999.
  return {
      {"XAA 1 medewerkers", xaa(1)},
      {"XAA 2 kassaregisters", xaa(2)},
      {"XAA 3 locaties", xaa(3)},
      {"XAA 4 artikelen", xaa(4)},
      {"XAA 5 relaties", xaa(5)},
      {"XAA 10 transactie", xaa(10, &ADFanalyse::Trnr, "T12345")},
      {"XAA 10 medewerker", xaa(10, &ADFanalyse::empID, "E7")},
      {"XAA 10 kassaregister", xaa(10, &ADFanalyse::registerID, "7")},
      // A till's row drilled: its code within its location.
      {"XAA 10 kassaregister op locatie",
       [](ADFanalyse& a) {
         a.registerID = "7";
         a.rowLocation = "Winkel 3";
         return a.DSanalyseXAA(10);
       }},
      {"XAA 10 artikelgroep", xaa(10, &ADFanalyse::artGroupID, "G7")},
      {"XAA 10 artikel", xaa(10, &ADFanalyse::artID, "A77")},
      {"XAA 10 uur", xaa(10, &ADFanalyse::uur, "21")},
      {"XAA 10 alle regels", xaa(10)},
      {"XAA 20 omzet per uur", xaa(20)},
  };
}

void Add(std::uint64_t& h, std::string_view text) {
  for (const unsigned char ch : text) h = (h ^ ch) * 1099511628211ULL;
  // A separator after each text keeps the cell borders in the digest: "ab", "c" differs from "a",
  // "bc", and an empty cell counts too.
  h = (h ^ 0x1f) * 1099511628211ULL;
}

// The heads, types and cells in order; and the rows in any order (for the
// analyses that ask for none).
std::pair<std::uint64_t, std::uint64_t> Digests(const Dataset& ds) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const auto& head : ds.sHead) Add(h, head);
  for (const auto type : ds.stype) Add(h, std::to_string(type));
  // Starts from the heads and types, so a difference there shows in both digests.
  std::uint64_t rows = h;
  for (std::int64_t r = 0; r < ds.rowcount; ++r) {
    std::uint64_t row = 1469598103934665603ULL;
    for (std::int64_t c = 0; c < ds.colcount; ++c) {
      const std::string_view cell = ds.CellAt(static_cast<std::size_t>(r * ds.colcount + c));
      Add(h, cell);
      Add(row, cell);
    }
    // Adding the row hashes, with wraparound, gives the same sum in any order. Unlike with
    // exclusive or, a row that occurs twice does not cancel itself out.
    rows += row * 0x9E3779B97F4A7C15ULL;
  }
  return {h, rows};
}

// Crosses the pipe as raw bytes, so it may hold plain values only: a string or other pointer would
// mean nothing in the parent. The negative time stands for a run without a result.
struct Measured {
  double seconds = -1;
  long peakMb = 0;
  std::int64_t rows = 0;
  std::uint64_t digest = 0, rowsDigest = 0;
};

// Runs the analysis in a child process: its time, rows, digest and peak
// resident set. `plain`: as the read leaves the database before its index
// build, so the build that an analysis starts on a database without the
// indexes is stopped before it begins.
Measured InChild(const fs::path& database, const Analysis& analysis, bool plain) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Set after the fork, so the hook exists in this child only and the parent and later runs keep
    // the normal behaviour.
    if (plain)
      sorvex::analysis::SetIndexBuildStartHook([](const sorvex::database::TaskControl& control) {
        const_cast<sorvex::database::TaskControl&>(control).RequestCancel();
      });
    ADFanalyse a;
    a.fDatabase = database;
    const auto t0 = std::chrono::steady_clock::now();
    const Dataset ds = analysis.run(a);
    // As a list shows it: a fed list reads its first page here.
    if (ds.rowcount > 0 && ds.colcount > 0) (void)ds.Cell(1, 1);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The peak until the list is shown; the digest below reads every row.
    rusage own{};
    ::getrusage(RUSAGE_SELF, &own);
    // Linux reports kilobytes: 204,800 becomes 200.
    m.peakMb = own.ru_maxrss / 1024;
    m.rows = ds.rowcount;
    std::tie(m.digest, m.rowsDigest) = Digests(ds);
    [[maybe_unused]] const auto n = ::write(fds[1], &m, sizeof m);
    ::_exit(0);
  }
  ::close(fds[1]);
  Measured m;
  // Waits until the child has written or ended. With the parent's own write end closed, a child
  // that dies early gives end of file instead of an endless wait, and the table shows -1 seconds.
  if (::read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m.seconds = -1;
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return m;
}

// Goes through the analyses one at a time, the indexed copy first, and waits for each child, so
// runs do not compete for processor or memory.
void Run(const char* title, const fs::path& plain, const fs::path& indexed, const std::vector<Analysis>& list) {
  std::printf("\n%s\n%-36s %9s %11s %9s %11s %9s %5s %16s\n", title, "analysis", "rows", "without s", "MB", "with s",
              "MB", "same", "digest");
  for (const Analysis& a : list) {
    const Measured with = InChild(indexed, a, false);
    if (a.withoutToo) {
      const Measured without = InChild(plain, a, true);
      // The row count is compared first, then the ordered digest, and only then the one that
      // ignores order. The printed digest is that of the indexed run, so that the results of two
      // program runs can be laid side by side.
      std::printf("%-36s %9lld %11.3f %9ld %11.3f %9ld %5s %016llx\n", a.name.c_str(), static_cast<long long>(with.rows),
                  without.seconds, without.peakMb, with.seconds, with.peakMb,
                  without.rows != with.rows             ? "NO"
                  : without.digest == with.digest       ? "yes"
                  : without.rowsDigest == with.rowsDigest ? "rows"
                                                          : "NO",
                  static_cast<unsigned long long>(with.digest));
    } else {
      std::printf("%-36s %9lld %11s %9s %11.3f %9ld %5s %016llx\n", a.name.c_str(), static_cast<long long>(with.rows),
                  "-", "-", with.seconds, with.peakMb, "-", static_cast<unsigned long long>(with.digest));
    }
    // Shows each row as soon as it is measured, also when the output goes to a file, and leaves no
    // buffered text for the next child to inherit.
    std::fflush(stdout);
  }
}

// The copy of the database after the index build the read runs.
fs::path Indexed(const fs::path& plain) {
  fs::path indexed = plain;
  indexed.replace_extension(".indexed.sqlite");
  // A kept copy is returned as it is, without a new build, so no build time is printed for it.
  if (fs::exists(indexed)) return indexed;
  fs::copy_file(plain, indexed);
  Connection c(indexed);
  const auto t0 = std::chrono::steady_clock::now();
  // Failures come back as a list and do not stop the benchmark: the first is printed and the
  // analyses run with the indexes that were made.
  const auto failures = sorvex::analysis::TryCreateAnalysisIndexes(c);
  std::printf("index build on %s: %.2f s%s\n", plain.filename().c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
              failures.empty() ? "" : (", failed: " + failures.front()).c_str());
  return indexed;
}

}  // namespace

int main() {
  const bool keep = std::getenv("SORVEX_BENCH_DIR") != nullptr;
  fs::path dir;
  if (keep) {
    dir = std::getenv("SORVEX_BENCH_DIR");
    fs::create_directories(dir);
  } else {
    std::string tmpl = (fs::temp_directory_path() / "sorvex-menu-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in the string itself, so the path may be taken from it only
    // after the call.
    if (!mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
  }
  const fs::path payroll = dir / "payroll.sqlite", pos = dir / "pos.sqlite";
  // An existing file is used unseen. After a change to the generators or the table sets, delete
  // the kept databases, the indexed copies included, or the old data is measured.
  if (!fs::exists(payroll)) GeneratePayroll(payroll);
  if (!fs::exists(pos)) GeneratePointOfSale(pos);
  // Both copies are made before any analysis runs, as an analysis may add indexes to the plain
  // database.
  const fs::path payrollIndexed = Indexed(payroll), posIndexed = Indexed(pos);
  // The counts in the titles are plain text and do not follow the constants.
  Run("Payroll, 50,009 employee-periods", payroll, payrollIndexed, PayrollAnalyses());
  Run("Point of sale, 999,999 lines", pos, posIndexed, PointOfSaleAnalyses());
  std::error_code ec;
  // Only the temporary directory is removed, never one named by the user; a failed removal is
  // ignored and does not change the exit code.
  if (!keep) fs::remove_all(dir, ec);
  return 0;
}
