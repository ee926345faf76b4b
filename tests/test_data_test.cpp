/*
 * Checks how a test reacts to an absent sample: failed when CI is set, skipped otherwise. A test
 * cannot watch its own failure without failing, so this binary is started again through the shell
 * with an empty sample folder, and the child's exit status and output are judged. The first test
 * is the one the child runs.
 */
#include "support/test_data.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

// The status stays -1 when the child could not be started or did not exit normally.
struct ChildRun {
  int status = -1;
  std::string output;
};

// Runs one test of this very binary in a child process with `env` before it.
ChildRun RunOneTest(const std::string& env, const std::string& test) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Without the shard of a split run: the child runs the one test named.
  const std::string command =
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + env + " '" + self + "' --gtest_filter=" + test + " 2>&1";
  ChildRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The value of pclose is a wait status, from which the exit code still has to be taken.
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SampleFiles, SchemaOfTheSamplesIsThere) {
  SORVEX_NEED_TEST_DATA(sorvex::test::TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
}

TEST(SampleFiles, AMissingSampleFailsUnderCIAndIsSkippedElsewhere) {
  sorvex::test::TempDir empty;
  const std::string folder = "SORVEX_TESTDATA_DIR='" + empty.path().string() + "'";

  const ChildRun ci = RunOneTest("env CI=1 " + folder, "SampleFiles.SchemaOfTheSamplesIsThere");
  EXPECT_EQ(ci.status, 1) << ci.output;
  EXPECT_NE(ci.output.find("sample missing"), std::string::npos) << ci.output;
  EXPECT_NE(ci.output.find("[  FAILED  ] SampleFiles.SchemaOfTheSamplesIsThere"), std::string::npos) << ci.output;

  // CI is removed explicitly, because the parent may itself be running with it set.
  const ChildRun local = RunOneTest("env -u CI " + folder, "SampleFiles.SchemaOfTheSamplesIsThere");
  EXPECT_EQ(local.status, 0) << local.output;
  EXPECT_NE(local.output.find("[  SKIPPED ] SampleFiles.SchemaOfTheSamplesIsThere"), std::string::npos)
      << local.output;
}

}  // namespace
