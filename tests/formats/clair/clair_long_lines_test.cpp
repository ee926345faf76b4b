// Lines longer than any record of a flat audit file: refused at once, naming
// the line, with memory bounded by a record, however large the file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "formats/clair/clair_fixture.h"
#include "formats/clair/clair_reader.h"

namespace sorvex::test {
namespace {

namespace H = clair::header;
namespace L = clair::line;

constexpr std::size_t kClairMiB = 1024 * 1024;

// Runs `body` in a child process whose address space may grow by at most
// `bytes` past what it holds when it starts; gives the child's exit code, or
// 128 plus the signal that ended it.
int ClairRunWithMemoryLimit(std::size_t bytes, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit lim{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(90);
    int rc = 91;
    try {
      rc = body();
    } catch (...) {
      rc = 92;
    }
    _exit(rc);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string kClairLongHeader = HeaderRecord({{H::kSoftware, "Boekhouding"},
                                                   {H::kCompanyIdent, "ADM1"},
                                                   {H::kFiscalYear, "2023"},
                                                   {H::kLineCount, "1"}});
const std::string kClairLongLine =
    LineRecord({{L::kJournal, "MEM"}, {L::kAccount, "1000"}, {L::kDebit, "0,00"}, {L::kCredit, "0,00"}});

class ClairLongLines : public ClairTest {
 protected:
  // Reads `file` in a child under the memory limit: 0 when it was refused
  // with `message` in the report and nothing stored.
  int refusedWithin(std::size_t bytes, const std::filesystem::path& file, const std::string& message) {
    return ClairRunWithMemoryLimit(bytes, [&] {
      if (clair::ReadFlatFile(database(), file, false).ok) return 1;
      if (ErrorModule::ReportText().find(message) == std::string::npos) return 2;
      return one("SELECT count(*) FROM Transactieregels") == "0" ? 0 : 3;
    });
  }
};

TEST_F(ClairLongLines, AFileWithoutLineEndsIsRefusedWithinARecordsMemory) {
  // 100 MB of whole records in their 510-byte buffers, but no line end.
  const auto file = dir_ / "flat.adf";
  {
    std::string chunk = kClairLongHeader + std::string(clair::kLineBufferBytes - kClairLongHeader.size(), '\0');
    const std::string record = kClairLongLine + std::string(clair::kLineBufferBytes - kClairLongLine.size(), '\0');
    while (chunk.size() < kClairMiB) chunk += record;
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 100; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  EXPECT_EQ(refusedWithin(300 * kClairMiB, file,
                          "Regel 1 is langer dan een regel van een CLAIR-auditfile kan zijn: na " +
                              std::to_string(clair::kMaxLineBytes) + " bytes komt nog geen regeleinde"),
            0)
      << ErrorModule::ReportText();
}

TEST_F(ClairLongLines, ATailOfNulBytesIsRefusedAtItsLine) {
  // Two whole lines, then 10 GB of NUL bytes (a sparse file: no disk used).
  const auto file = write("tail.adf", kClairLongHeader + "\r\n" + kClairLongLine + "\r\n");
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(10240) * static_cast<off_t>(kClairMiB)), 0);
  EXPECT_EQ(refusedWithin(300 * kClairMiB, file,
                          "Regel 3 is langer dan een regel van een CLAIR-auditfile kan zijn: na " +
                              std::to_string(clair::kMaxLineBytes) +
                              " bytes komt nog geen regeleinde, terwijl een boekingsregel 496 tekens telt (510 bytes "
                              "met de opvulling). De regel bestaat tot daar uit NUL-bytes: het bestand is na regel 2 "
                              "opgevuld of beschadigd. Het bestand wordt niet ingelezen."),
            0)
      << ErrorModule::ReportText();
}

TEST_F(ClairLongLines, WhatPassesTheLastColumnIsRefusedPaddingIsNot) {
  struct Case {
    const char* what;
    std::string after;  // bytes after the journal line's 496 characters
    bool ok;
    std::string message;  // in the report when refused
  };
  const std::string beyond = "Regel 2 is langer dan een record van een CLAIR-auditfile: er staat tekst tot kolom ";
  const Case cases[] = {
      {"NUL padding of the buffer", std::string(14, '\0') + "\r\n", true, ""},
      {"spaces", std::string(100, ' ') + "\r\n", true, ""},
      // DOS's end-of-file mark with a long tail of NUL bytes and no line end.
      {"Ctrl-Z and NULs", "\r\n\x1A" + std::string(3 * clair::kMaxLineBytes, '\0'), true, ""},
      {"a character past the record", std::string(3, ' ') + "X\r\n", false, beyond + "500,"},
      {"text past the buffer", std::string(clair::kMaxLineBytes, 'X') + "\r\n", false,
       "Regel 2 is langer dan een regel van een CLAIR-auditfile kan zijn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    const std::string bytes = kClairLongHeader + "\r\n" + kClairLongLine + c.after;
    EXPECT_EQ(clair::ReadFlatFile(database(), write("in.adf", bytes), false).ok, c.ok) << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), c.ok ? "1" : "0");
    if (!c.ok) EXPECT_NE(ErrorModule::ReportText().find(c.message), std::string::npos) << ErrorModule::ReportText();
  }
}

}  // namespace
}  // namespace sorvex::test
