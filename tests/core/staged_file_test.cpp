/*
 * Follows StagedFile through its life in a real temporary folder: content gathers in a staging
 * file beside the target, and Commit puts it under the target's name. The tests write, drop or
 * break off such a file, then look at the target's content and often at the names left in the
 * folder, where a staging file that outlived its use shows up as an extra entry. Targets that may
 * not be replaced are tried both from the start and when they appear during writing. The last two
 * tests pin the staging name itself, which carries the id of the process that made it.
 */
#include "core/staged_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <string>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using namespace sorvex;
namespace fs = std::filesystem;

namespace {

// Stops at the first entry with another name, so one leftover staging file is enough for false.
// Hidden names are listed too, and an empty folder gives a count of 0, which is also false.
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
    // Four bytes are already appended, so these 20 exceed both the room left and the whole buffer
    // of 8.
    f.Append(std::string(20, 'e'));
    EXPECT_EQ(test::ReadFile(target), "old");
    EXPECT_TRUE(fs::exists(f.stagingPath()));
    // A rename can replace a file in one step only within one file system, which a staging file in
    // the target's own folder ensures.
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
    // Goes out of scope without Commit, so the destructor has to discard the staging file.
    StagedFile f(target);
    f.Append("new content");
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_TRUE(onlyFile(dir.path(), "out.xml"));
}

TEST(StagedFile, FailuresCarryTheSystemError) {
  test::TempDir dir;
  try {
    // The folder does not exist, so the constructor itself has to throw.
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
    // 100 pieces of 100 bytes make 10,000, well past the limit of 4096. With a buffer of 1024 the
    // error may come from an Append or from Commit, so both stand inside the try.
    for (int i = 0; i < 100; ++i) f.Append(std::string(100, 'x'));
    f.Commit();
    FAIL() << "wrote past the limit";
  } catch (const StagedFileError& e) {
    EXPECT_EQ(e.errorNumber(), EFBIG);
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_TRUE(onlyFile(dir.path(), "full.xml"));
}

TEST(StagedFile, RefusesATargetThatIsNotAReplaceableFile) {
  test::TempDir dir;
  test::WriteFile(dir / "in.xaf", "input");
  fs::create_directory(dir / "folder");
  test::WriteFile(dir / "folder" / "keep", "keep");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The link leads to a character device, so this case turns on what the link points to.
  fs::create_symlink("/dev/null", dir / "device");
  fs::create_symlink(dir / "in.xaf", dir / "link.xaf");
  // A second directory entry for the same file. Resolving the path does not reveal that, only
  // comparing the file's identity does.
  ASSERT_EQ(::link((dir / "in.xaf").c_str(), (dir / "hard.xaf").c_str()), 0);

  struct Case {
    fs::path target;
    int errorNumber;
    const char* part;
  };
  // The last case reaches the input by way of folder/.., so its path text differs from the one
  // passed as input.
  const Case cases[] = {
      {dir / "folder", EISDIR, "is een map"},
      {dir / "pipe", EEXIST, "geen gewoon bestand"},
      {dir / "device", EEXIST, "geen gewoon bestand"},
      {dir / "in.xaf", EEXIST, "ook een invoerbestand"},
      {dir / "link.xaf", EEXIST, "ook een invoerbestand"},
      {dir / "hard.xaf", EEXIST, "ook een invoerbestand"},
      {dir / "folder" / ".." / "in.xaf", EEXIST, "ook een invoerbestand"},
  };
  for (const Case& c : cases) {
    try {
      StagedFile f(c.target, {dir / "in.xaf"});
      f.Append("new");
      f.Commit();
      // ADD_FAILURE does not return, so the remaining cases still run.
      ADD_FAILURE() << "written over " << c.target;
    } catch (const StagedFileError& e) {
      EXPECT_EQ(e.errorNumber(), c.errorNumber) << c.target;
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << c.target << ": " << e.what();
    }
  }
  EXPECT_EQ(test::ReadFile(dir / "in.xaf"), "input");
  EXPECT_EQ(test::ReadFile(dir / "folder" / "keep"), "keep");
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  // is_symlink looks at the link itself, so this also fails if a regular file took the link's
  // place.
  EXPECT_TRUE(fs::is_symlink(dir / "device"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();

  // Without inputs only the kind of the target counts.
  {
    StagedFile f(dir / "hard.xaf");
    f.Append("new");
    f.Commit();
  }
  EXPECT_EQ(test::ReadFile(dir / "hard.xaf"), "new");
}

TEST(StagedFile, RefusesATargetThatBecameAPipeWhileWriting) {
  test::TempDir dir;
  // No target exists yet, so nothing can be refused here; Commit has to look at the target again.
  StagedFile f(dir / "out.xml");
  f.Append("content");
  ASSERT_EQ(::mkfifo((dir / "out.xml").c_str(), 0600), 0);
  EXPECT_THROW(f.Commit(), StagedFileError);
  EXPECT_TRUE(fs::is_fifo(dir / "out.xml"));
  // f is still alive here, so the failed Commit must already have removed the staging file,
  // without waiting for the destructor.
  EXPECT_TRUE(onlyFile(dir.path(), "out.xml"));
}

TEST(StagedFile, RemovesTemporaryFilesThatKilledWritersLeft) {
  test::TempDir dir;
  // The id of a process that has ended.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child remains as a zombie whose id still counts as existing.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  char dead[16], live[16];
  // Ten digits with leading zeros, so 4321 becomes 0000004321; the largest 32-bit int also has ten
  // digits.
  std::snprintf(dead, sizeof dead, "%010d", static_cast<int>(child));
  std::snprintf(live, sizeof live, "%010d", static_cast<int>(::getppid()));

  // A database copied under such a name has SQLite's files beside it.
  const std::vector<std::string> stale = {std::string(".sorvex-") + dead + "-000000.tmp",
                                          std::string(".sorvex-") + dead + "-123456.tmp",
                                          std::string(".sorvex-") + dead + "-123456.tmp-journal",
                                          std::string(".sorvex-") + dead + "-123457.tmp-wal",
                                          std::string(".sorvex-") + dead + "-123457.tmp-shm"};
  // Near misses: the names with the dead id show that the whole name has to match, not just its
  // beginning.
  const std::vector<std::string> kept = {
      std::string(".sorvex-") + live + "-000000.tmp",  // a writer that still runs
      std::string(".sorvex-") + live + "-000000.tmp-journal",
      std::string(".sorvex-") + dead + "-000000.tmp-journalx",
      std::string(".sorvex-") + dead + "-00000x.tmp",  // not a counter
      std::string(".sorvex-") + dead + "-000000.tmp.bak",
      std::string("sorvex-") + dead + "-000000.tmp",
      ".out.xml." + std::to_string(child) + ".tmp",  // not a name of ours
  };
  for (const auto& n : stale) test::WriteFile(dir / n, "half");
  for (const auto& n : kept) test::WriteFile(dir / n, "keep");
  // A scratch folder of a killed archive export goes whole.
  const fs::path folder = dir / (std::string(".sorvex-") + dead + "-000001.tmp");
  fs::create_directory(folder);
  test::WriteFile(folder / "transactions.csv", "lines");
  {
    // Writing any staged file in the folder triggers the clean-up; the test leaves open which step
    // does it.
    StagedFile f(dir / "out.xml");
    f.Append("content");
    f.Commit();
  }
  EXPECT_EQ(test::ReadFile(dir / "out.xml"), "content");
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const auto& n : kept) EXPECT_EQ(test::ReadFile(dir / n), "keep") << n;
  EXPECT_FALSE(fs::exists(folder));
}

TEST(StagedFile, AnyLegalNameIsStagedUnderAShortNameOfItsOwn) {
  test::TempDir dir;
  for (const std::size_t length : {1u, 200u, 245u, 250u, 255u}) {
    const fs::path target = dir / std::string(length, 'n');
    // Two writers for one target at the same time, which must not share a staging file.
    StagedFile a(target), b(target);
    EXPECT_EQ(a.stagingPath().parent_path(), dir.path());
    // Eight characters for ".sorvex-", ten for the process id, one dash, six for the counter and
    // four for ".tmp" make 29, whatever the target's length. A name built from a target of 255
    // characters would pass the usual limit for file names.
    EXPECT_EQ(a.stagingPath().filename().string().size(), 29u) << a.stagingPath();
    EXPECT_NE(a.stagingPath(), b.stagingPath());
    EXPECT_TRUE(StagingFileOwner(a.stagingPath().filename().string()).has_value());
    a.Append("name of " + std::to_string(length));
    a.Commit();
    EXPECT_EQ(test::ReadFile(target), "name of " + std::to_string(length));
  }
}
