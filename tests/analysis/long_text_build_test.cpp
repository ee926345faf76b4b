// A text the read accepted never brings the program down afterwards: a
// payroll file with a 40 MB employee name is read, put in place, indexed and
// opened within 800 MB of address space (twenty times the text, as a 100 MB
// name within 2 GB), its data intact. Run in a child process
// under the limit, so a fault cannot take the machine's memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "support/temp_dir.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

constexpr std::size_t kLongNameBytes = 40u << 20;
constexpr rlim_t kLongTextAddressSpace = rlim_t{800} << 20;

// What the child found, one line per check, "ok" when all held.
std::string LongTextChild(const std::filesystem::path& dir) {
  // The limit is counted from what the process holds at the start: a build
  // with the address sanitizer reserves terabytes of shadow beforehand.
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages == 0) return "no size";
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kLongTextAddressSpace;
  rlimit lim{limit, limit};
  if (setrlimit(RLIMIT_AS, &lim) != 0) return "no limit";
  std::ifstream in(std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml",
                   std::ios::binary);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = xml.find("<SignNm>Jansen</SignNm>");
  if (at == std::string::npos) return "fixture without Jansen";
  {
    std::ofstream out(dir / "loon.xml", std::ios::binary);
    out.write(xml.data(), static_cast<std::streamsize>(at + 8));
    const std::string block(1u << 20, 'N');
    for (std::size_t i = 0; i < kLongNameBytes / block.size(); ++i) out.write(block.data(), block.size());
    out.write(xml.data() + at + 14, static_cast<std::streamsize>(xml.size() - at - 14));
  }
  xml.clear();
  xml.shrink_to_fit();

  ErrorModule::ResetERROR();
  job::BeginJob();
  DeclaratiesADF::sADFactie = std::string("READ");
  DeclaratiesADF::fADFfile = std::vector<std::filesystem::path>{dir / "loon.xml"};
  DeclaratiesADF::bMultipleOpgedeeld = true;
  DeclaratiesADF::fADFdb = dir / "data.sqlite";
  RAVavide engine;
  const jobs::JobOutcome outcome = jobs::RunJob(engine, [] {});
  if (outcome.end != jobs::JobEnd::Completed) return "read not completed:\n" + ErrorModule::ReportText();
  if (!outcome.databaseReplaced) return "not put in place";
  analysis::WaitForIndexBuild();

  // Opened: the payroll overviews over the administration.
  DeclaratiesADF::sFILTERentity = std::string();
  DeclaratiesADF::sFILTERyear = std::string();
  DeclaratiesADF::FilterUPDATE();
  ADFanalyse a;
  a.fDatabase = dir / "data.sqlite";
  for (std::int64_t n : {1, 4}) {
    try {
      (void)a.DSanalyseXAS(n);
    } catch (const std::exception& e) {
      return "analysis " + std::to_string(n) + ": " + e.what();
    }
  }
  try {
    (void)a.DSxasInhoudingsplichtige();
    (void)a.DSxasPremies();
    const Dataset card = a.DSxasWerknemer("P001");
    if (card.rowcount < 1) return "no employee card";
  } catch (const std::exception& e) {
    return std::string("employer, premiums or card: ") + e.what();
  }
  // The details matrix: every row of the employee shows the whole name.
  const Dataset details = a.DSxasDetails();
  std::int64_t longRows = 0;
  for (std::int64_t r = 1; r <= details.rowcount; ++r)
    if (details.Cell(r, 1) == "P001") {
      if (details.Cell(r, 2).size() != kLongNameBytes) return "details row with a name of another length";
      ++longRows;
    }
  if (longRows < 2) return "details without the employee's rows";
  // What the build left out for the text's length is named.
  const std::string report = ErrorModule::ReportText();
  if (report.find("een tekst van " + std::to_string(kLongNameBytes) + " tekens") == std::string::npos)
    return "not named:\n" + report;

  db::Connection c(dir / "data.sqlite", db::OpenMode::ReadOnly);
  const auto length = c.queryInt("SELECT length(SignNm) FROM werknemer WHERE Persnr = 'P001'");
  if (length != static_cast<std::int64_t>(kLongNameBytes)) return "name of length " + std::to_string(length);
  if (c.queryInt("SELECT count(*) FROM werknemer WHERE Persnr = 'P001' AND SignNm = ?",
                 std::string(kLongNameBytes, 'N')) != 1)
    return "name changed";
  if (c.queryInt("SELECT count(*) FROM werknemer") != 2) return "employees lost";
  return "ok";
}

TEST(LongTextBuild, APayrollNameOf40MbIsReadIndexedAndOpenedUnderAMemoryLimit) {
  TempDir dir;
  const auto result = dir / "child.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string found;
    try {
      found = LongTextChild(dir.path());
    } catch (const std::exception& e) {
      found = std::string("exception: ") + e.what();
    }
    std::FILE* f = std::fopen(result.c_str(), "wb");
    if (f) {
      std::fwrite(found.data(), 1, found.size(), f);
      std::fclose(f);
    }
    _exit(found == "ok" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(result);
  const std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << found;
  EXPECT_EQ(found, "ok");
}

}  // namespace
