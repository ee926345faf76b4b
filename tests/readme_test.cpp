// The README and the developer guide quote make targets, command-line types
// and paths of the tree; each must exist, so the guides cannot go stale
// without a failing test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include "app/command_line.h"

namespace fs = std::filesystem;

namespace {

fs::path SourceRoot() { return fs::path(SORVEX_TEST_FIXTURES).parent_path().parent_path(); }

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern, int group = 1) {
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[group].str());
  return out;
}

const std::vector<std::string>& Guides() {
  static const std::vector<std::string> files{"README.md", "docs/GUIDE.md", "docs/DEVELOPMENT.md"};
  return files;
}

std::set<std::string> MakeTargets() {
  std::set<std::string> targets;
  const std::string makefile = ReadAll(SourceRoot() / "Makefile");
  for (const auto& t : Matches(makefile, std::regex(R"((?:^|\n)([A-Za-z][A-Za-z0-9_-]*):)"))) targets.insert(t);
  return targets;
}

// A glob with '*' only in the last part of the path.
bool PathExists(const fs::path& root, const std::string& quoted) {
  const fs::path p(quoted);
  const std::string last = p.filename().string();
  if (last.find('*') == std::string::npos) return fs::exists(root / p);
  std::string pattern;
  for (char c : last) pattern += c == '*' ? std::string(".*") : (std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "\\" + std::string(1, c));
  const std::regex re(pattern);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / p.parent_path(), ec))
    if (std::regex_match(e.path().filename().string(), re)) return true;
  return false;
}

}  // namespace

TEST(Guides, EveryQuotedMakeTargetExists) {
  const auto targets = MakeTargets();
  ASSERT_TRUE(targets.count("test")) << "Makefile not read";
  for (const auto& guide : Guides()) {
    const std::string text = ReadAll(SourceRoot() / guide);
    ASSERT_FALSE(text.empty()) << guide;
    for (const auto& t : Matches(text, std::regex(R"(`make ([a-z][a-z0-9_-]*))")))
      EXPECT_TRUE(targets.count(t)) << guide << " quotes `make " << t << "`";
  }
}

TEST(Guides, EveryQuotedPathOfTheTreeExists) {
  // Paths in backticks or links that start at a folder of the repository;
  // build outputs and placeholders (<name>) are not files of the tree.
  const std::regex quoted(
      R"([`(]((?:src|tests|bench|tools|docs|scripts|resources|packaging|fuzz|cmake|\.ci)/[A-Za-z0-9_./*+-]*)[`)])");
  int seen = 0;
  for (const auto& guide : Guides()) {
    const std::string text = ReadAll(SourceRoot() / guide);
    for (std::string path : Matches(text, quoted)) {
      if (path.find('<') != std::string::npos) continue;
      while (!path.empty() && (path.back() == '.' || path.back() == '/')) path.pop_back();
      ++seen;
      EXPECT_TRUE(PathExists(SourceRoot(), path)) << guide << " names " << path;
    }
  }
  EXPECT_GT(seen, 20);
}

TEST(Guides, CommandLineTypesAreThoseTheProgramAccepts) {
  // The types the program names in its own usage text.
  const std::string usage = sorvex::app::kUsage;
  const auto from = usage.find("Uitvoertypen: ");
  ASSERT_NE(from, std::string::npos);
  const std::string list = usage.substr(from + 14, usage.find('.', from) - from - 14);
  std::set<std::string> accepted;
  for (const auto& t : Matches(list, std::regex(R"(([A-Z0-9]+))"))) accepted.insert(t);
  ASSERT_GE(accepted.size(), 8u);

  const std::string readme = ReadAll(SourceRoot() / "README.md");
  const auto section = readme.find("## Command line");
  ASSERT_NE(section, std::string::npos);
  const auto typesAt = readme.find("Types: ", section);
  ASSERT_NE(typesAt, std::string::npos);
  const std::string types = readme.substr(typesAt, readme.find("Inputs:", typesAt) - typesAt);
  std::set<std::string> quoted;
  for (const auto& t : Matches(types, std::regex("`([A-Z0-9]+)`"))) quoted.insert(t);
  EXPECT_EQ(quoted, accepted);

  // The format table's command-line column names only accepted types.
  for (const auto& t : Matches(readme, std::regex(R"(\| `([A-Z0-9]{2,})`)"))) EXPECT_TRUE(accepted.count(t)) << t;
}

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs a tool in a fresh folder, so that a tool that takes an option for a
// file name shows it by what it leaves there.
ToolRun RunTool(const std::string& tool, const std::string& args, const fs::path& folder) {
  fs::create_directories(folder);
  const std::string cmd = "cd '" + folder.string() + "' && '" + tool + "' " + args + " >out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(folder / "out.txt");
  return run;
}

}  // namespace

TEST(Guides, DeveloperToolsAnswerHelpAndRefuseUnknownOptions) {
  std::vector<std::string> tools{SORVEX_PROBE};
#if defined(SORVEX_GEN_XAF32) && defined(SORVEX_GEN_XAF40)
  tools.push_back(SORVEX_GEN_XAF32);
  tools.push_back(SORVEX_GEN_XAF40);
#endif
  const fs::path base = fs::temp_directory_path() / ("sorvex_tools_" + std::to_string(::getpid()));
  for (const auto& tool : tools) {
    const fs::path folder = base / fs::path(tool).filename();
    const ToolRun help = RunTool(tool, "--help", folder);
    EXPECT_EQ(help.status, 0) << tool;
    EXPECT_NE(help.out.find(fs::path(tool).filename().string()), std::string::npos) << tool << ": " << help.out;
    const ToolRun unknown = RunTool(tool, "--no-such-option", folder);
    EXPECT_EQ(unknown.status, 2) << tool << ": " << unknown.out;
    // Nothing but the captured output was written.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "out.txt") left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << tool << " wrote " << (left.empty() ? "" : left.front());
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
