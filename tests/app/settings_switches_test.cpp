/*
 * Checks the menu items that change settings, each time in the places where a choice must land:
 * the menu mark, the module property (where there is one) and the text stored in main.sqlite. The
 * fixture loads settings and marks as a program start does, a test changes something through the
 * app functions, and a second Load shows whether the stored text alone brings the same state back.
 * The module properties are shared by the whole process, so the fixture puts them back after each
 * test. The split size is tested both as an answer typed in a dialog and as a stored text read at
 * load.
 */
#include "app/settings_switches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "app/opening_sequence.h"
#include "app/startup.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/settings_fixture.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex::app;

// Stands in for the window's menu. An item that was never set counts as unchecked, so a mark the
// load forgets to set reads as off instead of failing.
class FakeMarks : public MenuMarks {
 public:
  // The transparent std::less<> lets find take a string_view without building a string first.
  std::map<std::string, bool, std::less<>> marks;
  bool Checked(std::string_view item) const override {
    auto it = marks.find(item);
    return it != marks.end() && it->second;
  }
  void SetChecked(std::string_view item, bool checked) override { marks[std::string(item)] = checked; }
};

// A fresh main.sqlite, the settings read from it, and the marks the main
// window gives the menu items from them; the defaults come back afterwards.
class Switches : public ::testing::Test {
 protected:
  void SetUp() override { Load(); }
  void TearDown() override {
    ADF::bCheckRelaties = true;
    ADF::bOBonlyFirstxaf = false;
    ADF::bUniekeCompanyID = false;
    ADF::bPeriode = true;
    ADF::bODS = false;
    ADF::ISplitSET = 1000000;
    DF::bComprimeren = true;
    DF::bSortADFfiles = false;
  }
  // As a new start of the program: settings, then the first marks.
  void Load() {
    // The settings go first, because the marks are worked out from what they leave in the module
    // properties. The CSV split has no such property and is handed over as an argument.
    const auto s = ApplySettings();
    marks_.marks.clear();
    for (const auto& m : SettingsCheckMarks(s.csvSplit)) marks_.SetChecked(m.item, m.checked);
  }

  sorvex::test::SettingsFixture settings_;
  FakeMarks marks_;
};

// One on/off item with the places it touches; key is the tag under which its text is stored.
struct SwitchCase {
  const char* item;
  const char* key;
  std::function<bool()> property;  // null: no module property
  bool firstMark;                  // with nothing stored
  bool inverted;                   // the mark shows the opposite of the property
};

TEST_F(Switches, OnOffSwitchesFlipMarkPropertyAndStoredTextAndReloadTheSame) {
  const SwitchCase cases[] = {
      {"MIcheckRelaties", "CheckRelations", [] { return ADF::bCheckRelaties.load(); }, false, true},
      {"MIopeninbalanceADF", "OnlyFirstOB", [] { return ADF::bOBonlyFirstxaf.load(); }, true, false},
      {"MuniekeCompanyID", "UniekeCompanyID", [] { return ADF::bUniekeCompanyID.load(); }, false, false},
      {"MperiodeNummer", "PrefixPeriode", [] { return ADF::bPeriode.load(); }, true, false},
      {"MIDBcomprimeren", "DBcompress", [] { return DF::bComprimeren.load(); }, true, false},
      {"MIbijMultipleSortFiles", "SortADFfiles", [] { return DF::bSortADFfiles.load(); }, false, false},
      {"MICSVbestandSplitsen", "CSVsplit", nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(IsOnOffSwitch(c.item));
    EXPECT_EQ(marks_.Checked(c.item), c.firstMark);
    for (int round = 1; round <= 2; ++round) {
      // Two rounds bring a switch back to where it began. For MIcheckRelaties, which is inverted
      // and starts unmarked, round 1 gives mark on, property false and stored "false"; round 2
      // gives mark off, property true and stored "true".
      ToggleSetting(c.item, marks_);
      const bool mark = round == 1 ? !c.firstMark : c.firstMark;
      const bool value = c.inverted ? !mark : mark;
      EXPECT_EQ(marks_.Checked(c.item), mark);
      // Calling an empty std::function throws, so the item without a property is tested by its
      // mark and stored text alone.
      if (c.property) EXPECT_EQ(c.property(), value);
      EXPECT_EQ(DF::sGetALGEMEEN(c.key), value ? "true" : "false");
      // A new start shows what was stored.
      Load();
      EXPECT_EQ(marks_.Checked(c.item), mark);
      if (c.property) EXPECT_EQ(c.property(), value);
    }
  }
  // MIods is one of a pair that changes together through ChooseSpreadsheetFormat, so it does not
  // count as a switch that flips by itself.
  EXPECT_FALSE(IsOnOffSwitch("MIods"));
  EXPECT_FALSE(IsOnOffSwitch("MIsetExcelSplit"));
}

TEST_F(Switches, ASwitchFollowsItsMarkNotTheStoredText) {
  DF::SetALGEMEEN("CSVsplit", "true");  // stored, but the mark says off
  // The mark goes from off to on and "true" is written over "true". Had the stored text been
  // flipped instead, it would now read "false".
  ToggleSetting("MICSVbestandSplitsen", marks_);
  EXPECT_TRUE(marks_.Checked("MICSVbestandSplitsen"));
  EXPECT_EQ(DF::sGetALGEMEEN("CSVsplit"), "true");
  ToggleSetting("MICSVbestandSplitsen", marks_);
  EXPECT_EQ(DF::sGetALGEMEEN("CSVsplit"), "false");
}

TEST_F(Switches, SpreadsheetPairAlwaysSwitchesTheFormat) {
  EXPECT_TRUE(marks_.Checked("MIxlsx"));
  EXPECT_FALSE(marks_.Checked("MIods"));
  struct Step {
    const char* chosen;
    bool ods;
  };
  // ODS twice ends at XLSX; XLSX while marked selects ODS.
  for (const Step& s : {Step{"MIods", true}, Step{"MIods", false}, Step{"MIxlsx", true}, Step{"MIxlsx", false},
                        Step{"MIods", true}}) {
    // Either item flips the pair, whatever its own mark says, so the expected value alternates at
    // each step and exactly one of the two stays marked.
    ChooseSpreadsheetFormat(s.chosen, marks_);
    EXPECT_EQ(marks_.Checked("MIods"), s.ods) << s.chosen;
    EXPECT_EQ(marks_.Checked("MIxlsx"), !s.ods) << s.chosen;
    EXPECT_EQ(ADF::bODS.load(), s.ods);
    EXPECT_EQ(DF::sGetALGEMEEN("ODS"), s.ods ? "true" : "false");
    Load();
    EXPECT_EQ(marks_.Checked("MIods"), s.ods);
    EXPECT_EQ(marks_.Checked("MIxlsx"), !s.ods);
  }
}

TEST_F(Switches, SplitSizeAnswers) {
  const std::string refused =
      "Aantal regels moet minimaal 100.000 zijn en maximaal 1.048.570. Het aantal regels blijft nu op 1000000 staan.";
  struct Case {
    std::string answer;
    std::int64_t inForce;  // ISplitSET afterwards
    std::string stored;    // "EXCELSPLIT" afterwards
    std::string message;
  };
  // Dots group thousands and a comma starts the decimals, which are cut off and not rounded:
  // "300000,75" gives 300000. Both limits are allowed themselves, so 100000 and 1048570 pass while
  // 99999 and 1048571 are refused. An empty answer changes nothing and gives no message.
  const Case cases[] = {
      {"250.000", 250000, "250000", ""},
      {"100000", 100000, "100000", ""},
      {"1.048.570", 1048570, "1048570", ""},
      {"300000,75", 300000, "300000", ""},
      {"99999", 1000000, "", refused},
      {"1048571", 1000000, "", refused},
      {"abc", 1000000, "", refused},
      {"-250000", 1000000, "", refused},
      {"", 1000000, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // An accepted answer changes both places, so each case starts again from the same size and an
    // empty stored text; an empty text afterwards then means that nothing was written.
    ADF::ISplitSET = 1000000;
    DF::SetALGEMEEN("EXCELSPLIT", "");
    sorvex::RecordingNotifier n;
    std::vector<std::pair<std::string, std::string>> asked;
    SetExcelSplit(
        [&](const std::string& prompt, const std::string& start) {
          asked.emplace_back(prompt, start);
          return c.answer;
        },
        n);
    // The question is put once, also when the answer is refused: there is no second try within the
    // call.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Geef op hoeveel regels maximaal per sheet (minimaal 100.000 en maximaal 1.048.570");
    EXPECT_EQ(asked[0].second, "1000000");
    EXPECT_EQ(ADF::ISplitSET.load(), c.inForce);
    EXPECT_EQ(DF::sGetALGEMEEN("EXCELSPLIT"), c.stored);
    EXPECT_EQ(n.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  // The dialog starts with the size in force, and a refusal names it.
  ADF::ISplitSET = 250000;
  sorvex::RecordingNotifier n;
  std::string start;
  SetExcelSplit(
      [&](const std::string&, const std::string& s) {
        start = s;
        return "5";
      },
      n);
  EXPECT_EQ(start, "250000");
  ASSERT_EQ(n.messages.size(), 1u);
  EXPECT_NE(n.messages[0].find("blijft nu op 250000 staan."), std::string::npos);
}

TEST_F(Switches, StoredSplitSizeIsClampedAtLoad) {
  // A stored size outside the limits is moved to the nearest one without a message, unlike a typed
  // answer, which is refused. A text that is no number ends at the lower limit.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"0", 100000},       {"-5", 100000},        {"99999", 100000},    {"100000", 100000}, {"250000", 250000},
      {"2500.7", 100000},  {"1048570", 1048570},  {"1048571", 1048570}, {"1e30", 1048570}, {"geen getal", 100000},
  };
  for (const auto& [stored, expected] : cases) {
    DF::SetALGEMEEN("EXCELSPLIT", stored);
    // No case expects 1, so a load that left the size alone would fail here.
    ADF::ISplitSET = 1;
    Load();
    EXPECT_EQ(ADF::ISplitSET.load(), expected) << stored;
  }
  // Nothing stored keeps the size in force.
  DF::SetALGEMEEN("EXCELSPLIT", "");
  ADF::ISplitSET = 1000000;
  Load();
  EXPECT_EQ(ADF::ISplitSET.load(), 1000000);
}

}  // namespace
