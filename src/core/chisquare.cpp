#include "core/chisquare.h"

#include <cmath>

namespace Chisquare {

double Pvalue(std::int64_t k, double x) {
  if (x < 0 || k < 0) return 0;
  // The distribution with no degrees of freedom sits entirely at 0; the
  // series below would divide by s = 0.
  if (k == 0) return x == 0 ? 1 : 0;
  if (k == 2) return std::exp(-x / 2);
  const double s = static_cast<double>(k) / 2;
  const double z = x / 2;
  const double g = igf(s, z);
  if (!bIsNumber(g)) return 0;
  return 1 - g / gamma(s);
}

double igf(double s, double z) {
  if (z < 0) return 0;
  const double factor = (1 / s) * std::pow(z, s) * std::exp(-z);
  double sum = 1, numerator = 1, denominator = 1, t = s;
  // A fixed number of terms: for large z both parts overflow and the sum
  // becomes NaN, which Pvalue reads as 0.
  for (int i = 0; i < 201; ++i) {
    numerator *= z;
    t += 1;
    denominator *= t;
    sum += numerator / denominator;
  }
  return factor * sum;
}

double gamma(double x) {
  constexpr int a = 15;
  const double p = std::pow(x + a, x + 0.5);
  const double e = std::exp(-(x + a));
  double sum = 2.5066282746310007;  // sqrt(2 pi)
  double f = 1, y = x;
  for (int k = 1; k <= a; ++k) {
    y += 1;
    sum += std::pow(a - k, k - 0.5) * std::exp(a - k) / f / y;
    f *= -k;
  }
  return p * e / x * sum;
}

bool bIsNumber(double value) { return !std::isnan(value); }

}  // namespace Chisquare
