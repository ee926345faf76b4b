#include "core/staged_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using namespace sorvex;
namespace fs = std::filesystem;

namespace {

bool onlyFile(const fs::path& dir, const std::string& name) {
  int count = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != name) return false;
    ++count;
  }
  return count == 1;
}

}  // namespace

TEST(StagedFile, AppearsUnderItsNameOnlyWhenCommitted) {
  test::TempDir dir;
  const auto target = dir / "out.xml";
  test::WriteFile(target, "old");
  {
    StagedFile f(target, 8);  // a small buffer: appends pass through the flush paths
    f.Append("abc");
    f.Append('d');
    f.Append(std::string(20, 'e'));
    EXPECT_EQ(test::ReadFile(target), "old");
    EXPECT_TRUE(fs::exists(f.stagingPath()));
    EXPECT_EQ(f.stagingPath().parent_path(), dir.path());
    f.Commit();
  }
  EXPECT_EQ(test::ReadFile(target), "abcd" + std::string(20, 'e'));
  EXPECT_TRUE(onlyFile(dir.path(), "out.xml"));
}

TEST(StagedFile, DroppedFileLeavesTheTargetAsItWas) {
  test::TempDir dir;
  const auto target = dir / "out.xml";
  test::WriteFile(target, "old");
  {
    StagedFile f(target);
    f.Append("new content");
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_TRUE(onlyFile(dir.path(), "out.xml"));
}

TEST(StagedFile, FailuresCarryTheSystemError) {
  test::TempDir dir;
  try {
    StagedFile f(dir / "missing" / "out.xml");
    FAIL() << "created in a missing folder";
  } catch (const StagedFileError& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_FALSE(std::string(e.what()).empty());
  }

  const auto target = dir / "full.xml";
  test::WriteFile(target, "old");
  test::FileSizeLimit limit(4096);
  try {
    StagedFile f(target, 1024);
    for (int i = 0; i < 100; ++i) f.Append(std::string(100, 'x'));
    f.Commit();
    FAIL() << "wrote past the limit";
  } catch (const StagedFileError& e) {
    EXPECT_EQ(e.errorNumber(), EFBIG);
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_TRUE(onlyFile(dir.path(), "full.xml"));
}
