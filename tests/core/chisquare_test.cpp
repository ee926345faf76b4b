/*
 * Compares the upper tail of the chi-square distribution, and the gamma functions beside it, with
 * known values. Tolerances follow the digits given for each value.
 */
#include "core/chisquare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Chisquare;

TEST(Chisquare, PvalueCases) {
  struct Case { std::int64_t k; double x, want, tolerance; };
  // A tolerance of 0 demands the exact result: 0 for negative input and for the far tail from 70
  // on.
  const std::vector<Case> cases = {
      {8, 0, 1, 1e-12},
      {8, 0.01, 0.99999999997, 5e-12},
      {8, 8, 0.43347, 5e-6},
      {8, 15.51, 0.04996, 5e-6},
      {8, 20, 0.010336, 5e-7},
      {8, 50, 4.09e-8, 5e-11},
      {8, 70, 0, 0},
      {8, 100, 0, 0},
      {2, 0, 1, 0},
      {2, 2, 0.367879, 5e-7},
      {8, -1, 0, 0},
      {-1, 5, 0, 0},
      {0, 0, 1, 0},
      {0, 3.5, 0, 0},
      {1, 3.841, 0.05, 5e-5},
  };
  for (const auto& c : cases) {
    const double p = Pvalue(c.k, c.x);
    EXPECT_TRUE(std::isfinite(p)) << c.k << "," << c.x;
    EXPECT_NEAR(p, c.want, c.tolerance) << c.k << "," << c.x;
  }
  // With two degrees of freedom the tail is exp(-x/2), so 3 gives exp(-1.5).
  EXPECT_EQ(Pvalue(2, 3), std::exp(-1.5));
}

TEST(Chisquare, GammaAndSeries) {
  EXPECT_NEAR(Chisquare::gamma(1), 1, 1e-12);
  EXPECT_NEAR(Chisquare::gamma(4), 6, 1e-11);
  EXPECT_NEAR(Chisquare::gamma(0.5) * Chisquare::gamma(0.5), M_PI, 1e-12);
  EXPECT_EQ(igf(4, 0), 0);
  EXPECT_EQ(igf(4, -1), 0);
  // Only NaN fails here; infinities count as numbers.
  EXPECT_FALSE(bIsNumber(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(bIsNumber(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(bIsNumber(-std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(bIsNumber(1.5));
}
