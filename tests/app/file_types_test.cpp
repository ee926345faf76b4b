/*
 * Checks how the audit-file type splits and matches extensions, which version data the application
 * carries, and when a document is handed over at startup. The handover works through two globals,
 * a flag and a path, which are set together for an existing regular file and left alone otherwise.
 */
#include "app/file_types.h"

#include <gtest/gtest.h>

#include "app/app_object.h"
#include "core/module_state.h"
#include "support/temp_dir.h"

using namespace sorvex;

TEST(AuditfileType, AttributesAndMatching) {
  const auto& t = AuditfileFTgroup::Auditfile();
  EXPECT_EQ(AuditfileFTgroup::All(), "text/ADF");
  EXPECT_EQ(t.Text(), "text/ADF");
  // The last entry has no leading dot, yet ExtensionList has to give all three in the same bare
  // form.
  EXPECT_EQ(t.Extensions, ".xaf;.adf;xaa");
  EXPECT_EQ(t.UniformTypeIdentifier, "com.varnokosoftware.sorvex-textADF");
  EXPECT_EQ(t.ExtensionList(), (std::vector<std::string>{"xaf", "adf", "xaa"}));
  EXPECT_EQ(AuditfileFTgroup::pAllFileTypes().size(), 1u);

  for (const char* yes : {"/a/b.xaf", "b.XAF", "c.adf", "d.Xaa", "/x/y.z.xaf"}) EXPECT_TRUE(t.Matches(yes)) << yes;
  // Only a last extension counts: "xaf" has no dot, and "b.xaf.bak" ends in another one.
  for (const char* no : {"b.xml", "b.xas", "xaf", "/a/.", "b.xaf.bak", "b."}) EXPECT_FALSE(t.Matches(no)) << no;
}

TEST(AppObject, VersionDataDifferFromTheShownVersion) {
  EXPECT_EQ(app::kVersionData.MajorVersion, 2);
  EXPECT_EQ(app::kVersionData.MinorVersion, 15);
  EXPECT_STREQ(app::kVersionData.LongVersion, "2.15");
  EXPECT_STREQ(app::kVersionData.PackageInfo, "Sorvex");
}

TEST(AppObject, HandsOverOnlyExistingFiles) {
  test::TempDir dir;
  // Both globals outlive a test, so they are cleared before the refusals are checked and again at
  // the end.
  DECLenFUNCTIES::bOpenAppWithFile = false;
  DECLenFUNCTIES::fOpenAppdirect.clear();
  EXPECT_FALSE(app::HandOverDocument(""));
  EXPECT_FALSE(app::HandOverDocument(dir / "gone.xaf"));
  EXPECT_FALSE(app::HandOverDocument(dir.path()));
  EXPECT_FALSE(DECLenFUNCTIES::bOpenAppWithFile);
  EXPECT_TRUE(DECLenFUNCTIES::fOpenAppdirect.empty());

  test::WriteFile(dir / "a.xaf", "<x/>");
  EXPECT_TRUE(app::HandOverDocument(dir / "a.xaf"));
  EXPECT_TRUE(DECLenFUNCTIES::bOpenAppWithFile);
  EXPECT_EQ(DECLenFUNCTIES::fOpenAppdirect, dir / "a.xaf");
  DECLenFUNCTIES::bOpenAppWithFile = false;
  DECLenFUNCTIES::fOpenAppdirect.clear();
}
