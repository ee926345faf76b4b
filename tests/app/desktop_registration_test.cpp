// The desktop files that register the audit-file type must name the same
// extensions as the type the main window accepts.
#include <gtest/gtest.h>

#include <regex>

#include "app/file_types.h"
#include "support/temp_dir.h"

namespace {

// Climbs two levels from the fixtures folder to reach the packaging folder, so the test reads the
// files kept in the source tree.
std::filesystem::path Packaging(const char* name) {
  return std::filesystem::path(SORVEX_TEST_FIXTURES) / ".." / ".." / "packaging" / "linux" / name;
}

}  // namespace

TEST(DesktopRegistration, MatchesTheAuditfileType) {
  const std::string mime = sorvex::test::ReadFile(Packaging("sorvex-auditfile.xml"));
  const std::string desktop = sorvex::test::ReadFile(Packaging("sorvex.desktop"));

  std::vector<std::string> globs;
  // Captures the extension without its star and dot: a pattern of "*.xaf" gives "xaf". The vectors
  // are compared in order, so the XML has to list the extensions in the same sequence as the type.
  const std::regex glob(R"re(<glob pattern="\*\.([a-z]+)"/>)re");
  for (auto it = std::sregex_iterator(mime.begin(), mime.end(), glob); it != std::sregex_iterator(); ++it)
    globs.push_back((*it)[1]);
  EXPECT_EQ(globs, AuditfileFTgroup::Auditfile().ExtensionList());

  std::smatch type;
  // Stops the test when there is no match, because type[1] is used next.
  ASSERT_TRUE(std::regex_search(mime, type, std::regex(R"re(<mime-type type="([^"]+)">)re")));
  EXPECT_NE(desktop.find("MimeType=" + type[1].str() + ";"), std::string::npos);
  EXPECT_NE(desktop.find("Exec=sorvex %f"), std::string::npos);
}
