/*
 * Checks the rows of the error report that ErrorModule keeps for the whole process: the header a
 * reset writes, the rows added after it and the block for a failure. Rows and flag outlive a test,
 * so each test that reads rows calls ResetERROR first. After that the header fills indices 0 to 5
 * and the first added row is at 6.
 */
#include "core/error_report.h"

#include <gtest/gtest.h>

#include "core/module_state.h"

TEST(ErrorReport, ResetWritesSixHeaderRows) {
  DECLenFUNCTIES::sProgname = "";
  DECLenFUNCTIES::sProgvers = "";
  ErrorModule::ResetERROR();
  // Raised by hand so that the second reset has something to clear. The count of six then also
  // shows that a reset replaces the earlier rows instead of adding to them.
  ErrorModule::bIsError = true;
  ErrorModule::ResetERROR();
  auto rows = ErrorModule::Rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_FALSE(ErrorModule::bIsError);
  EXPECT_EQ(rows[0].size(), 66u);
  EXPECT_EQ(rows[1], std::string(32, ' ') + " ");
  // The running system, not Windows (the exact text: ErrorReportHeader).
  EXPECT_EQ(rows[2].substr(0, 32), std::string(32, ' '));
  EXPECT_NE(rows[2].substr(32, 1), " ");
  EXPECT_EQ(rows[2].find("Windows"), std::string::npos);
  EXPECT_TRUE(rows[3] == std::string(32, ' ') + "Darkmode uit" || rows[3] == std::string(32, ' ') + "Darkmode aan");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], std::string(78, '-'));
}

TEST(ErrorReport, AddRowDropsLineBreaksAndLeavesTheFlag) {
  ErrorModule::ResetERROR();
  ErrorModule::AddERRORrow("a\r\nb");
  ErrorModule::AddERRORrow("");
  auto rows = ErrorModule::Rows();
  // Six header rows and two added ones: an empty text still takes a row of its own.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[6], "ab");
  EXPECT_EQ(rows[7], "");
  EXPECT_FALSE(ErrorModule::bIsError);
}

TEST(ErrorReport, WindowsElevenRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Windows 10.0 (22000)", "Windows 11.0 (22000)"},
      {"Windows 10.0 (19045)", "Windows 10.0 (19045)"},
      {"Windows 10.0 (26100)", "Windows 10.0 (26100)"},
      {"Windows 6.2 (9200)", "Windows 6.2 (9200)"},
      {"Windows 10.0 (17122)", "Windows 11.0 (17122)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ErrorModule::AdjustVersionText(in), out);
}

TEST(ErrorReport, FailureBlockHasHeadingAndClosingRow) {
  ErrorModule::ResetERROR();
  ErrorModule::AddFailureBlock("READ", "30", "Exact", 5, "boom");
  auto rows = ErrorModule::Rows();
  // The block takes six rows, 6 to 11. Unlike AddERRORrow it raises bIsError.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[6], "READ, ADFTYPE : 30");
  EXPECT_EQ(rows[7], "Software pakket. : Exact");
  EXPECT_EQ(rows[8], "");
  EXPECT_EQ(rows[9], "Foutcode / naam        : 5  --->  boom");
  EXPECT_EQ(rows[11], std::string(78, '-'));
  EXPECT_TRUE(ErrorModule::bIsError);
}
