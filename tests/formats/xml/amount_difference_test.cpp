// The difference of a line's debit and credit amount, exact in their decimals.
#include <gtest/gtest.h>

#include <string>

#include "formats/xml/line_rules.h"

namespace {

// Subtracts credit from debit as decimal text and compares the result as text, so that a lost
// trailing zero or a binary rounding error shows.
TEST(AmountDifference, ExactInTheDecimalsOfBoth) {
  struct Case {
    const char *debit, *credit, *difference;
  };
  // The result keeps the longer fraction of the two: 12.505 - 2.5 gives 10.005, and equal amounts
  // of three decimals give 0.000.
  const Case cases[] = {
      {"5.00", "3.00", "2.00"},     {"3.00", "5.00", "-2.00"},   {"1.005", "0.335", "0.670"},
      {"-5.00", "-3.00", "-2.00"},  {"12.505", "2.5", "10.005"}, {"100", "0.01", "99.99"},
      {"0.1", "0.3", "-0.2"},       {"2.675", "2.675", "0.000"}, {"-40.00", "10.00", "-50.00"},
      {"999999999999.99", "-0.01", "1000000000000.00"},
      {"0.000001", "0.0000001", "0.0000009"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sorvex::xmlimport::AmountDifference(c.debit, c.credit), c.difference) << c.debit << " - " << c.credit;
}

}  // namespace
