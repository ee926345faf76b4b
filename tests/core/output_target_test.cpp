#include "core/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace sorvex;
namespace fs = std::filesystem;

TEST(OutputTarget, RefusesWhatARenameWouldDestroyOrCannotReach) {
  test::TempDir dir;
  test::WriteFile(dir / "in.xaf", "input");
  test::WriteFile(dir / "old.xaf", "old");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "in.xaf", dir / "link.xaf");

  struct Case {
    fs::path target;
    bool ok;
    const char* part;
  };
  const Case cases[] = {
      {dir / "new.xaf", true, ""},
      {dir / "old.xaf", true, ""},
      {dir / "missing" / "out.xaf", false, "bestaat niet"},
      {dir / "old.xaf" / "out.xaf", false, "niet in een map"},
      {dir / "folder", false, "is een map"},
      {dir / "pipe", false, "geen gewoon bestand"},
      {"/dev/null", false, "geen gewoon bestand"},
      {dir / "in.xaf", false, "ook een invoerbestand"},
      {dir / "link.xaf", false, "ook een invoerbestand"},
      {dir / "folder" / ".." / "in.xaf", false, "ook een invoerbestand"},
  };
  for (const Case& c : cases) {
    const std::string problem = OutputTargetProblem(c.target, {dir / "in.xaf"});
    EXPECT_EQ(problem.empty(), c.ok) << c.target << ": " << problem;
    EXPECT_NE(problem.find(c.part), std::string::npos) << c.target << ": " << problem;
  }
  EXPECT_EQ(test::ReadFile(dir / "in.xaf"), "input");
}

TEST(OutputTarget, RefusesAFolderThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  test::TempDir dir;
  fs::create_directory(dir / "ro");
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_NE(OutputTargetProblem(dir / "ro" / "out.xaf").find("niet geschreven"), std::string::npos);
  fs::permissions(dir / "ro", fs::perms::owner_all);
}
