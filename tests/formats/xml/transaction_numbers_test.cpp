// The gathering that lets an import skip the search for repeated
// transaction numbers: it may only say "rising" when no number of a journal,
// company and year came twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {
namespace {

struct Row {
  std::string jrn, nr, company, year;
};

TEST(TransactionNumbersTest, RisingOnlyWhileNoGroupRepeatsOrGoesDown) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    bool rising;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, true},
      {"upwards", {{"M", "1", "C", "2023"}, {"M", "2", "C", "2023"}, {"M", "3", "C", "2023"}}, true},
      {"longer after shorter", {{"M", "9", "C", "2023"}, {"M", "10", "C", "2023"}}, true},
      {"shorter after longer", {{"M", "10", "C", "2023"}, {"M", "9", "C", "2023"}}, false},
      {"the same number twice", {{"M", "7", "C", "2023"}, {"M", "7", "C", "2023"}}, false},
      {"a number back later", {{"M", "A1", "C", "2023"}, {"M", "A2", "C", "2023"}, {"M", "A1", "C", "2023"}}, false},
      {"bytewise down", {{"M", "B1", "C", "2023"}, {"M", "A9", "C", "2023"}}, false},
      {"groups are apart",
       {{"M", "5", "C", "2023"}, {"V", "1", "C", "2023"}, {"M", "6", "C", "2023"}, {"M", "1", "D", "2023"},
        {"M", "1", "C", "2024"}},
       true},
      {"empty numbers never count", {{"M", "", "C", "2023"}, {"M", "", "C", "2023"}, {"M", "1", "C", "2023"}}, true},
      // The separator between the parts of a group keeps "M"+"C1" apart
      // from "MC"+"1".
      {"parts do not run together", {{"M", "5", "C1", "2023"}, {"MC", "1", "1", "2023"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransactionNumbers numbers;
    for (const auto& r : c.rows) numbers.add(r.jrn, r.nr, r.company, r.year);
    EXPECT_EQ(numbers.rising(), c.rising);
    EXPECT_EQ(numbers.rowCount(), static_cast<std::int64_t>(c.rows.size()));
  }
}

TEST(TransactionNumbersTest, GivesUpPastItsGroupLimit) {
  TransactionNumbers numbers(2);
  numbers.add("A", "1", "C", "2023");
  numbers.add("B", "1", "C", "2023");
  EXPECT_TRUE(numbers.rising());
  numbers.add("B", "2", "C", "2023");  // a known group: no new one
  EXPECT_TRUE(numbers.rising());
  numbers.add("D", "1", "C", "2023");
  EXPECT_FALSE(numbers.rising());
  EXPECT_EQ(numbers.rowCount(), 4);
}

}  // namespace
}  // namespace sorvex::xmlimport
