#pragma once
// Upper-tail probability of the chi-square distribution (the p-value of a
// chi-square test), by a fixed series and Spouge's gamma approximation.
#include <cstdint>

namespace Chisquare {

// P(X >= x) for degrees of freedom k; 0 for negative input or when the
// series overflows. Zero degrees of freedom: 1 for x = 0, else 0.
double Pvalue(std::int64_t degreesOfFreedom, double value);
// Lower incomplete gamma function by 202 series terms; 0 for z < 0.
double igf(double s, double z);
// Gamma function, Spouge's approximation with a = 15.
double gamma(double x);
// False exactly for NaN; infinities count as numbers.
bool bIsNumber(double value);

}  // namespace Chisquare
