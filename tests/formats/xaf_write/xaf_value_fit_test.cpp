// The fixed-point patterns of the XAF 3.1 schema, which every line's amount
// and VAT percentage meets: what they take and what they reject.
#include <gtest/gtest.h>

#include <string>

#include "formats/xaf_write/xaf_schema_facts.h"
#include "formats/xaf_write/xaf_value_fit.h"

namespace sorvex::xafwrite {
namespace {

// Looks up the schema facts of an element by parent and tag, passes them with a value to
// ValueProblem, and compares the returned message as a whole; an empty message means the value
// fits.
TEST(XafValueFit, FixedPointPatternsOfXaf31) {
  const std::string form = "heeft niet de vorm die het schema eist";
  struct Case {
    const char* parent;
    const char* tag;
    const char* value;
    std::string problem;
  };
  // An amount has 1 to 18 digits, a point and exactly two decimals, with an optional sign; a
  // percentage takes five digits and three decimals, and no plus. "-1.000" breaks the lower bound,
  // so it gets that message instead of the one about form.
  const Case cases[] = {
      {"trLine", "amnt", "10.00", ""},
      {"trLine", "amnt", "-10.00", ""},
      {"trLine", "amnt", "+0.05", ""},
      {"trLine", "amnt", "123456789012345678.00", ""},
      {"trLine", "amnt", "1234567890123456789.00", form},
      {"trLine", "amnt", "10.0", form},
      {"trLine", "amnt", "1.000", form},
      {"trLine", "amnt", "10", form},
      {"trLine", "amnt", ".50", form},
      {"trLine", "amnt", "--1.00", "is geen getal"},
      {"vat", "vatPerc", "21.000", ""},
      {"vat", "vatPerc", "12345.000", ""},
      {"vat", "vatPerc", "123456.000", form},
      {"vat", "vatPerc", "21.00", form},
      {"vat", "vatPerc", "+21.000", form},
      {"vat", "vatPerc", "-1.000", "is kleiner dan 0.000"},
  };
  for (const auto& c : cases) {
    const ElementFacts* facts = FindFacts(XafSchema::V31, c.parent, c.tag);
    ASSERT_NE(facts, nullptr) << c.tag;
    EXPECT_EQ(ValueProblem(*facts, c.value), c.problem) << c.tag << " " << c.value;
  }
}

}  // namespace
}  // namespace sorvex::xafwrite
