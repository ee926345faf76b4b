#include <gtest/gtest.h>

#include "core/db.h"
#include "core/resources.h"

using namespace sorvex;

TEST(RgsReference, ChartOfAccountsStoredDepthFirst) {
  db::Connection c(ResourceFolder() / "RGS37.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM RGScodes"), 1598);
  EXPECT_EQ(c.queryInt("SELECT COUNT(DISTINCT Referentiecode) FROM RGScodes"), 1598);
  EXPECT_EQ(c.queryText("SELECT \"Omschrijving(verkort)\" FROM RGScodes WHERE Referentiecode = 'BLimKas'").value_or(""),
            "Kasmiddelen");
  EXPECT_EQ(c.queryText("SELECT \"D/C\" FROM RGScodes WHERE Referentiecode = 'BLimKasKas'").value_or(""), "D");
  EXPECT_EQ(c.queryInt("SELECT Nivo FROM RGScodes WHERE Referentiecode = 'W'"), 1);

  // Depth first: each code follows its parent's subtree directly, so the
  // nearest earlier row of a lower level is its parent, a prefix of the code.
  auto st = c.prepare("SELECT Referentiecode, Nivo FROM RGScodes ORDER BY rowid");
  std::vector<std::string> path;
  int rows = 0;
  while (st.step()) {
    const std::string code = st.getText(0);
    const auto level = static_cast<size_t>(st.getInt(1));
    ASSERT_GE(level, 1u);
    ASSERT_LE(level, path.size() + 1) << code;
    path.resize(level - 1);
    if (!path.empty()) EXPECT_TRUE(code.starts_with(path.back())) << code << " under " << path.back();
    path.push_back(code);
    ++rows;
  }
  EXPECT_EQ(rows, 1598);
}
