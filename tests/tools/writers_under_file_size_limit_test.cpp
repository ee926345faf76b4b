// Every writer of the programs under a file-size limit (ulimit -f), started
// as a shell starts them: SIGXFSZ at its default. The programs ignore it, so
// a write past the limit fails with EFBIG: the run ends with the Dutch cause,
// and neither the output nor a temporary file of ours is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/file_error_text.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

struct Ended {
  int exit = -1;    // the exit status when the program ended by itself
  int signal = 0;   // the signal that ended it otherwise
  std::string err;  // what it wrote to stderr
};

// Starts the program in a child process with the limit set and SIGXFSZ at
// its default; stderr comes back through a pipe, which no limit cuts.
Ended RunUnderLimit(const std::vector<std::string>& args, const std::vector<std::string>& environment, rlim_t limit) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::dup2(pipeEnds[1], 2);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere >= 0) ::dup2(nowhere, 1);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  Ended out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status)) out.exit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  }
  return out;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

class WritersUnderFileSizeLimit : public XmlImportTest {};

TEST_F(WritersUnderFileSizeLimit, EveryWriterReportsTheLimitAndLeavesNoFile) {
  const fs::path sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_EQ(importFiles({sample}).outcome, xmlimport::XmlImportOutcome::Finished);
  const fs::path out = dir_ / "uit";
  fs::create_directories(out);
  const std::vector<std::string> environment = {"HOME=" + dir_.path().string(),
                                                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                                "XDG_DATA_HOME=" + (dir_ / "xdg").string()};
  // Below the smallest file any of them writes of this administration.
  constexpr rlim_t kLimit = 2048;
  const std::string db = database().string();
  struct Case {
    std::string what;
    std::vector<std::string> args;  // after the probe and --db
  };
  const auto write = [&](const std::string& type, const std::string& name) {
    return Case{type, {"write", type, (out / name).string()}};
  };
  const std::vector<Case> cases = {
      write("XAF20", "uit.xaf"),  write("XAF31", "uit.xaf"), write("XAF32", "uit.xaf"),
      write("XAF40", "uit.xaf"),  write("ADF", "uit.adf"),   write("FEC", "uit.txt"),
      write("CSV", "uit.csv"),    write("XLSX", "uit.xlsx"), write("ODS", "uit.ods"),
      write("GDPDU", "uit.zip"),  write("DBASE", "uit.ADB"),
      {"result as XLSX", {"--save", (out / "basis.xlsx").string(), "DSanalyse", "1"}},
      {"result as ODS", {"--save", (out / "basis.ods").string(), "DSanalyse", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> args = {SORVEX_PROBE, "--db", db};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Without a limit the file is written, and larger than the limit.
    const Ended free = RunUnderLimit(args, environment, RLIM_INFINITY);
    ASSERT_TRUE(free.exit == 0 || free.exit == 3) << free.exit << " " << free.err;
    std::uintmax_t size = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) size = std::max(size, e.file_size());
    ASSERT_GT(size, kLimit);
    fs::remove_all(out);
    fs::create_directories(out);

    const Ended limited = RunUnderLimit(args, environment, kLimit);
    EXPECT_EQ(limited.signal, 0) << "ended by signal " << limited.signal;
    EXPECT_EQ(limited.exit, 1) << limited.err;
    EXPECT_NE(limited.err.find(FileErrorText(EFBIG)), std::string::npos) << limited.err;
    EXPECT_EQ(Entries(out), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace sorvex::test
