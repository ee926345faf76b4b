/*
 * Checks that app::RunSmartFilter opens a viewer window when the dialog leaves a result with
 * columns in ADF::Dshare, even one without rows, and opens none when the result stays empty or no
 * dialog function is given.
 */
#include "app/smart_filter.h"

#include <gtest/gtest.h>

#include "core/module_state.h"
#include "viewer/drill_test_support.h"

using namespace sorvex;
namespace ADF = DeclaratiesADF;

namespace {

TEST(SmartFilter, ViewerOnlyForAResult) {
  auto windows = std::make_shared<test::RecordingWindows>();
  viewer::SetDrillWindows(windows);
  ADF::Dshare = std::make_shared<Dataset>();

  bool sawEmpty = false;
  app::RunSmartFilter([&] {
    // The dialog starts from a new, empty result; cancelling leaves one.
    sawEmpty = ADF::Dshare.get() && ADF::Dshare.get()->colcount == 0;
  });
  EXPECT_TRUE(sawEmpty);
  app::RunSmartFilter({});
  EXPECT_TRUE(windows->shown.empty());

  app::RunSmartFilter([] {
    auto t = std::make_shared<Dataset>();
    t->AddHead("accID", 4);  // a run without rows is still a result
    ADF::Dshare = t;
    ADF::sWindowName = "Filter op tabel: Mutaties ";
  });
  ASSERT_EQ(windows->shown.size(), 1u);
  EXPECT_EQ(windows->shown[0].window, "viewer");
  EXPECT_EQ(windows->shown[0].title, "Filter op tabel: Mutaties ");
  EXPECT_EQ(windows->shown[0].instruct, "1");
  EXPECT_EQ(windows->shown[0].result->sHead, std::vector<std::string>{"accID"});
  // The window receiver is shared by the process; without this reset later tests would still send
  // their windows to this recorder.
  viewer::SetDrillWindows(nullptr);
}

}  // namespace
