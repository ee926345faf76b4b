/*
 * These tests cover what happens while the main window opens: choosing the radio button of the
 * last export, setting the check marks in the menu and watching for the answer of the update
 * check. That check runs in the background, and the window polls it with UpdateWatch::Tick. The
 * settings and the flags of the check are globals, so the tests put them back when they are done.
 */
#include "app/opening_sequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "app/update_watch.h"
#include "core/module_state.h"

using namespace sorvex;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

TEST(OpeningSequence, RadioOfTheLastExport) {
  // A code without a radio button of its own, an empty one and plain text all give an empty name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"10", "RB1adf"}, {"20", "RBxaf2"},    {"31", "RBxaf31"}, {"32", "RBxaf32"}, {"40", "RBxaf40"},
      {"95", "RBods"},  {"97", "RBcsv"},     {"99", "RBdatabase"}, {"96", ""},     {"98", ""},
      {"", ""},         {"abc", ""}};
  for (const auto& [code, radio] : cases) EXPECT_EQ(app::RadioForExportCode(code), radio) << code;
}

TEST(OpeningSequence, CheckMarksFollowTheSettings) {
  ADF::bCheckRelaties = false;
  ADF::bODS = true;
  DF::bSortADFfiles = true;
  const auto marks = app::SettingsCheckMarks(true);
  // Put back before the checks, because at() throws on a missing item and would skip it.
  ADF::bCheckRelaties = true;
  ADF::bODS = false;
  DF::bSortADFfiles = false;
  std::map<std::string, bool> m;
  for (const auto& mark : marks) m[mark.item] = mark.checked;
  // This mark is the reverse of its setting: bCheckRelaties was false and the item is checked.
  // MIods follows its setting directly.
  EXPECT_TRUE(m.at("MIcheckRelaties"));
  EXPECT_TRUE(m.at("MIods"));
  EXPECT_EQ(m.count("MIxlsx"), 0u);
  EXPECT_TRUE(m.at("MIbijMultipleSortFiles"));
  EXPECT_TRUE(m.at("MICSVbestandSplitsen"));
  EXPECT_EQ(marks.size(), 8u);
}

TEST(UpdateWatch, HandsTheAnswerOverOnce) {
  struct Case {
    bool upToDate;
    app::UpdateWatch::Poll expected;
  };
  for (const Case c : {Case{true, app::UpdateWatch::Poll::Done}, Case{false, app::UpdateWatch::Poll::ShowNotice}}) {
    // Start has to clear this old flag, or the first tick would report an answer before the check
    // has given one.
    DF::bUpdateklaar = true;  // left over from an earlier check
    // Declared before the watch, so it still exists while the watch is being destroyed.
    std::atomic<bool> release{false};
    app::UpdateWatch watch;
    watch.Start([&] {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return c.upToDate;
    });
    EXPECT_EQ(app::UpdateWatch::Tick(), app::UpdateWatch::Poll::Waiting);
    release = true;
    // Keeps the loop from running forever if no answer comes; the comparison after it then fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app::UpdateWatch::Tick() == app::UpdateWatch::Poll::Waiting && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop has already taken a tick that was no longer Waiting, so this one shows that the
    // outcome can still be read.
    EXPECT_EQ(app::UpdateWatch::Tick(), c.expected);
  }
  DF::bUpdateklaar = false;
  DF::bUpdate = false;
}

TEST(UpdateWatch, AFailingCheckShowsNothing) {
  {
    // The watch ends with this block, and the tick after it already finds the check finished. The
    // exception must not leave the background thread, since that would end the program.
    app::UpdateWatch watch;
    watch.Start([]() -> bool { throw std::runtime_error("kapot"); });
  }
  EXPECT_EQ(app::UpdateWatch::Tick(), app::UpdateWatch::Poll::Done);
  DF::bUpdateklaar = false;
  DF::bUpdate = false;
}
