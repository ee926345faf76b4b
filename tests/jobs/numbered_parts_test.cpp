// Which files a read of one split administration takes: the whole numbered
// series of every chosen part, or a refusal naming what is missing.
#include "jobs/numbered_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::jobs::FindPartsToRead;
using sorvex::jobs::ParseNumberedName;

// A part number is the run of digits right before the ending, and it has to follow an underscore
// or be the whole stem: adm_2 and 7 qualify, appel-3 and adm_2a do not. The value decides, not the
// number of digits: appel_0001 is part 1 with four digits, while appel_02020 is refused because it
// reads as 2020. The highest number accepted here is 999, the lowest refused is 2020.
TEST(NumberedName, TakenApart) {
  struct Case {
    std::string name;
    // When false, the fields after it are placeholders and are not compared.
    bool numbered;
    std::string stem, ending;
    std::int64_t number;
    // Counts the digits as written, zeros in front included: 007 has number 7 and width 3.
    std::size_t width;
    // True only for a zero in front of other digits. A single 0 (width 1) and 10 (width 2) are
    // both unpadded.
    bool padded;
  };
  for (const auto& c : std::vector<Case>{{"adm_2.xaf", true, "adm_", ".xaf", 2, 1, false},
                                         {"adm_02.xaf", true, "adm_", ".xaf", 2, 2, true},
                                         {"adm_10.xaf", true, "adm_", ".xaf", 10, 2, false},
                                         {"a_b_007.xml", true, "a_b_", ".xml", 7, 3, true},
                                         {"7.xaf", true, "", ".xaf", 7, 1, false},
                                         // A year, a date or an account standing alone is no part number;
                                         // a part of a year's export is numbered after it.
                                         {"2024.xaf", false, "", "", 0, 0, false},
                                         {"appel_1.xaf", true, "appel_", ".xaf", 1, 1, false},
                                         {"appel_01.xaf", true, "appel_", ".xaf", 1, 2, true},
                                         {"appel_0001.xaf", true, "appel_", ".xaf", 1, 4, true},
                                         {"appel_999.xaf", true, "appel_", ".xaf", 999, 3, false},
                                         {"appel_2020.xaf", false, "", "", 0, 0, false},
                                         {"appel_02020.xaf", false, "", "", 0, 0, false},
                                         {"appel_20210131.xaf", false, "", "", 0, 0, false},
                                         {"appel_2020_1.xaf", true, "appel_2020_", ".xaf", 1, 1, false},
                                         {"appel_3_2021.xaf", false, "", "", 0, 0, false},
                                         {"appel-3.xaf", false, "", "", 0, 0, false},
                                         {"appel 3.xaf", false, "", "", 0, 0, false},
                                         {"adm_0.xaf", true, "adm_", ".xaf", 0, 1, false},
                                         {"export.xaf", false, "", "", 0, 0, false},
                                         {"adm_2a.xaf", false, "", "", 0, 0, false},
                                         {"adm_.xaf", false, "", "", 0, 0, false},
                                         {"adm_-1.xaf", false, "", "", 0, 0, false},
                                         {"adm_1234567890123456789.xaf", false, "", "", 0, 0, false},
                                         {".xaf", false, "", "", 0, 0, false}}) {
    const auto n = ParseNumberedName(c.name);
    // A mismatch ends the whole test here, so the cases after it do not run. It also keeps a name
    // that was wrongly accepted from being compared with the placeholders below.
    ASSERT_EQ(n.has_value(), c.numbered) << c.name;
    if (!n) continue;
    EXPECT_EQ(n->stem, c.stem) << c.name;
    EXPECT_EQ(n->ending, c.ending) << c.name;
    EXPECT_EQ(n->number, c.number) << c.name;
    EXPECT_EQ(n->width, c.width) << c.name;
    EXPECT_EQ(n->padded(), c.padded) << c.name;
  }
}

// Every case: the folder's files, the choice, and the files read (in that
// order) or the refusal.
TEST(NumberedParts, TheWholeSeriesOrARefusalNamingTheMissingPart) {
  // A case has either files to read or a problem, not both: a refusal comes with an empty list,
  // even when some parts of the series are there.
  struct Case {
    std::vector<std::string> present, chosen, read;
    std::string problem;
  };
  // Shared by the cases where part 2 is the first gap. With parts 1, 3, 4 and 6 present and 4
  // chosen, the text names part 2 and the part before it, not the later gap at 5 and not the
  // chosen file.
  const std::string noPart2 = "Het deel adm_2.xaf ontbreekt: naast adm_1.xaf staan delen met een hoger nummer, "
                              "maar dit deel is er niet.";
  // A series takes the place of its first chosen part and is sorted by number within it; choosing
  // more of its parts adds nothing. So b_1 and a_2 chosen in that order give b_1, a_1, a_2. A
  // series may begin at 0 or 1, but 2 and 3 without 1 are refused, while adm_5 with no other part
  // beside it is simply read. Padding does not split a series: adm_2 and adm_02 clash as the same
  // number, even when only adm_1 was chosen.
  const std::vector<Case> cases = {
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, {"adm_1.xaf"}, {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, ""},
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, {"adm_2.xaf"}, {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, ""},
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, {"adm_3.xaf"}, {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, ""},
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"},
       {"adm_3.xaf", "adm_1.xaf"},
       {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"},
       ""},
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"},
       {"adm_2.xaf", "adm_2.xaf", "adm_3.xaf", "adm_1.xaf"},
       {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"},
       ""},
      {{"adm_01.xaf", "adm_02.xaf", "adm_03.xaf"}, {"adm_01.xaf"}, {"adm_01.xaf", "adm_02.xaf", "adm_03.xaf"}, ""},
      {{"adm_01.xaf", "adm_02.xaf", "adm_03.xaf"}, {"adm_02.xaf"}, {"adm_01.xaf", "adm_02.xaf", "adm_03.xaf"}, ""},
      {{"adm_0.xaf", "adm_1.xaf"}, {"adm_1.xaf"}, {"adm_0.xaf", "adm_1.xaf"}, ""},
      // By number, not by name: 10 after 9.
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf", "adm_4.xaf", "adm_5.xaf", "adm_6.xaf", "adm_7.xaf", "adm_8.xaf",
        "adm_9.xaf", "adm_10.xaf"},
       {"adm_10.xaf"},
       {"adm_1.xaf", "adm_2.xaf", "adm_3.xaf", "adm_4.xaf", "adm_5.xaf", "adm_6.xaf", "adm_7.xaf", "adm_8.xaf",
        "adm_9.xaf", "adm_10.xaf"},
       ""},
      // Years beside one another are no series; a year beside parts is no part.
      {{"2023.xaf", "2024.xaf"}, {"2024.xaf"}, {"2024.xaf"}, ""},
      {{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf", "appel_2020.xaf"},
       {"appel_2.xaf"},
       {"appel_1.xaf", "appel_2.xaf", "appel_3.xaf"},
       ""},
      {{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf", "appel_2020.xaf"},
       {"appel_2020.xaf", "appel_2.xaf"},
       {"appel_2020.xaf", "appel_1.xaf", "appel_2.xaf", "appel_3.xaf"},
       ""},
      {{"appel_2020_1.xaf", "appel_2020_2.xaf", "appel_2021_1.xaf"},
       {"appel_2020_2.xaf"},
       {"appel_2020_1.xaf", "appel_2020_2.xaf"},
       ""},
      {{"adm_2016.xaf"}, {"adm_2016.xaf"}, {"adm_2016.xaf"}, ""},
      {{"adm_5.xaf"}, {"adm_5.xaf"}, {"adm_5.xaf"}, ""},
      {{"export.xaf", "export_1.xaf"}, {"export.xaf"}, {"export.xaf"}, ""},
      {{"adm_1.xaf", "adm_2.xml"}, {"adm_1.xaf"}, {"adm_1.xaf"}, ""},
      // The ending in another case is the same kind of file.
      {{"adm_1.xaf", "adm_2.XAF"}, {"adm_1.xaf"}, {"adm_1.xaf", "adm_2.XAF"}, ""},
      {{"adm_1.XAF", "adm_2.xaf", "adm_3.Xaf"}, {"adm_2.xaf"}, {"adm_1.XAF", "adm_2.xaf", "adm_3.Xaf"}, ""},
      {{"adm_1.xaf", "adm_3.XAF"}, {"adm_1.xaf"}, {}, noPart2},
      {{"adm_1.xaf", "adm_2.xaf", "adm_2.XAF"},
       {"adm_1.xaf"},
       {},
       "De delen adm_2.XAF en adm_2.xaf hebben hetzelfde nummer (2): het is niet duidelijk welk van beide het deel "
       "is. Houd van elk deel één bestand in de map."},
      {{"adm_1.xaf", "adm_2.xaf", "b.xaf"}, {"b.xaf", "adm_2.xaf"}, {"b.xaf", "adm_1.xaf", "adm_2.xaf"}, ""},
      {{"a_1.xaf", "a_2.xaf", "b_1.xaf"}, {"b_1.xaf", "a_2.xaf"}, {"b_1.xaf", "a_1.xaf", "a_2.xaf"}, ""},
      // Gaps, seen from every chosen part.
      {{"adm_1.xaf", "adm_3.xaf"}, {"adm_1.xaf"}, {}, noPart2},
      {{"adm_1.xaf", "adm_3.xaf"}, {"adm_3.xaf"}, {}, noPart2},
      {{"adm_1.xaf", "adm_3.xaf"}, {"adm_1.xaf", "adm_3.xaf"}, {}, noPart2},
      {{"adm_1.xaf", "adm_3.xaf", "adm_4.xaf", "adm_6.xaf"}, {"adm_4.xaf"}, {}, noPart2},
      {{"adm_01.xaf", "adm_03.xaf"},
       {"adm_03.xaf"},
       {},
       "Het deel adm_02.xaf ontbreekt: naast adm_01.xaf staan delen met een hoger nummer, maar dit deel is er "
       "niet."},
      {{"adm_2.xaf", "adm_3.xaf"},
       {"adm_3.xaf"},
       {},
       "Het deel adm_1.xaf ontbreekt: de delen beginnen bij adm_2.xaf, maar het eerste deel is er niet."},
      {{"adm_1.xaf", "adm_2.xaf", "adm_02.xaf"},
       {"adm_1.xaf"},
       {},
       "De delen adm_02.xaf en adm_2.xaf hebben hetzelfde nummer (2): het is niet duidelijk welk van beide het deel "
       "is. Houd van elk deel één bestand in de map."},
  };
  for (const auto& c : cases) {
    // Each case needs a folder of its own, because the names come back from case to case and
    // leftover files would join the next series.
    sorvex::test::TempDir dir;
    // Every file holds the same single letter, so the outcome rests on the names alone. The case
    // with both adm_2.xaf and adm_2.XAF needs a file system that tells upper from lower case;
    // elsewhere both writes land in one file and there is no clash.
    for (const auto& name : c.present) sorvex::test::WriteFile(dir / name, "x");
    std::vector<fs::path> chosen, expected;
    for (const auto& name : c.chosen) chosen.push_back(dir / name);
    for (const auto& name : c.read) expected.push_back(dir / name);
    const auto found = FindPartsToRead(chosen);
    // Labels a failure by the first chosen file and the number of files present, such as
    // "adm_3.xaf of 3". It calls front(), so every case must choose at least one file.
    const std::string what = c.chosen.front() + " of " + std::to_string(c.present.size());
    // The full text is compared, so a change of wording has to be made here as well. In a clash
    // the two names have a fixed order, adm_02 before adm_2 and XAF before xaf, whatever order the
    // folder is listed in.
    EXPECT_EQ(found.problem, c.problem) << what;
    // Compares whole paths in order, so a part read twice or out of turn fails as well.
    EXPECT_EQ(found.files, expected) << what;
  }
}

// A folder is no part, even with a numbered name; a chosen part that is not
// there is still passed on (its read says it is missing).
TEST(NumberedParts, OnlyFilesBelongToTheSeries) {
  sorvex::test::TempDir dir;
  sorvex::test::WriteFile(dir / "adm_1.xaf", "x");
  // The folder carries the next number of the series, so counting it as a part would add a second
  // path to the result.
  fs::create_directory(dir / "adm_2.xaf");
  auto found = FindPartsToRead({dir / "adm_1.xaf"});
  EXPECT_EQ(found.problem, "");
  EXPECT_EQ(found.files, std::vector<fs::path>{dir / "adm_1.xaf"});
  // Nothing in the folder shares the stem gone_, so the series is empty on disk. The chosen path
  // must still come back, without a problem, instead of being dropped silently.
  found = FindPartsToRead({dir / "gone_1.xaf"});
  EXPECT_EQ(found.problem, "");
  EXPECT_EQ(found.files, std::vector<fs::path>{dir / "gone_1.xaf"});
}

}  // namespace
