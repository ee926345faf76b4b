/*
 * Converts between numbers and text and adds up amounts without binary tails. FormatNumber first
 * asks WholeUnits whether the value already is a whole number of units, and otherwise rounds the
 * digits from ShortestFixed by hand; RoundHalfAway reads that text back with ReadNumber. ExactSum
 * counts in 128-bit units of 10^-15, filled through UnitsOf or DecimalUnits, and keeps a double
 * sum beside it, to which it changes for good once a value or the total leaves the range.
 * NormaliseerGetalString only edits text and makes no number of it.
 */
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text.h"

namespace sorvex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Shortest fixed-point text of a finite double that reads back the same.
std::string ShortestFixed(double v) {
  // The largest double has 309 whole digits and the smallest ones some 324 decimals, so every
  // finite value fits with its sign and the error code need not be looked at.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace

double ReadNumber(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  bool negative = false;
  // The sign is kept apart because std::from_chars takes no "+".
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Covers an empty text, a lone sign and a lone point. Digits on either side of the point are
  // enough: ".5" and "5." are numbers.
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    // The exponent is looked at ahead and taken only when a digit follows: "12e" and "12e+" read
    // as 12.
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) ++j;
      i = j;
    }
  }
  double v = 0;
  auto r = std::from_chars(t.data() + start, t.data() + i, v, std::chars_format::general);
  // A number too large for a double, such as "1e999", reads as 0 and not as infinity.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return negative ? -v : v;
}

std::optional<std::int64_t> WholeUnits(double value, int decimals) {
  // Below 10^13 a double is closer than a hundredth to its neighbours, so at
  // most one number of hundredths reads as it: if the one nearest to the
  // value does, the shortest form that reads back as the value is that one.
  if (decimals < 0 || decimals > 2 || !(std::fabs(value) < 1e13)) return std::nullopt;
  const double scale = decimals == 0 ? 1.0 : decimals == 1 ? 10.0 : 100.0;
  // The product may miss the whole number by a hair: 0.29 * 100 gives 28.999999999999996, which
  // becomes 29, and 29 / 100 is 0.29 again. For 1.005 the nearest is 100, and 100 / 100 is not the
  // value, so the caller gets nothing.
  const double units = std::nearbyint(value * scale);
  // Division is correctly rounded: equal only when the decimal reads as value.
  if (units / scale != value) return std::nullopt;
  // At most 10^15 units, well within 64 bits. A negative zero becomes plain 0.
  return static_cast<std::int64_t>(units);
}

std::string FormatNumber(double value, int decimals, char point, char group) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  bool negative = false;
  std::string whole, frac;
  if (const auto units = WholeUnits(value, decimals)) {
    // Nothing to round: the digits of the whole number of units.
    negative = *units < 0;
    // Zeros in front keep at least one whole digit: 0.05 at two decimals is 5 units, "5" becomes
    // "005", and the split gives "0" and "05".
    std::string digits = std::to_string(negative ? -*units : *units);
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    frac = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
  } else {
    // Taken when digits must be rounded away, with more than two decimals, and for values of 10^13
    // and more. The sign is taken off so that rounding works on the size alone.
    std::string s = ShortestFixed(value);
    if (!s.empty() && s[0] == '-') {
      negative = true;
      s.erase(0, 1);
    }
    const std::size_t dot = s.find('.');
    whole = dot == std::string::npos ? s : s.substr(0, dot);
    frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  }

  if (frac.size() > static_cast<std::size_t>(decimals)) {
    // The first digit cut decides, which is half away from zero because the sign is already off.
    const bool up = frac[static_cast<std::size_t>(decimals)] >= '5';
    frac.resize(static_cast<std::size_t>(decimals));
    if (up) {
      // Add one unit in the last kept place, carrying through the digits.
      std::string digits = whole + frac;
      // 9.996 at two decimals keeps "9" and "99", joined "999". The nines turn to "000", a 1 goes
      // in front, and "1000" splits into "10" and "00".
      int k = static_cast<int>(digits.size()) - 1;
      while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
      if (k >= 0) {
        ++digits[static_cast<std::size_t>(k)];
      } else {
        digits.insert(digits.begin(), '1');
      }
      // Split from the right, as the carry may have made the whole part one digit longer.
      whole = digits.substr(0, digits.size() - frac.size());
      frac = digits.substr(digits.size() - frac.size());
    }
  }
  // The fraction is never longer than decimals here, so the unsigned subtraction cannot wrap.
  frac.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
  const std::size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? "0" : whole.substr(nz);
  // -0.004 at two decimals shows as 0.00, without a sign.
  if (whole == "0" && frac.find_first_not_of('0') == std::string::npos) negative = false;

  std::string out;
  out.reserve(whole.size() + whole.size() / 3 + frac.size() + 3);
  if (negative) out += '-';
  for (std::size_t k = 0; k < whole.size(); ++k) {
    // A separator goes where a multiple of three digits is left: in 1234567 before the 2 (six
    // left) and before the 5 (three left).
    if (group != '\0' && k > 0 && (whole.size() - k) % 3 == 0) out += group;
    out += whole[k];
  }
  if (decimals > 0) {
    out += point;
    out += frac;
  }
  return out;
}

// Goes through the text, so the result is the double nearest to the rounded decimal: 2.675 gives
// 2.68, though its binary value lies just below 2.675.
double RoundHalfAway(double value, int decimals) { return ReadNumber(FormatNumber(value, decimals, '.', '\0')); }

std::string PlainNumber(double value) {
  // The test for 0 also catches negative zero, which would be written as "-0".
  if (!std::isfinite(value) || value == 0) return "0";
  return ShortestFixed(value);
}

std::string SignificantPlain(double value, int digits) {
  if (!std::isfinite(value) || value == 0) return "0";
  digits = std::clamp(digits, 1, 17);
  char buffer[64];
  // One digit stands before the point in scientific form, hence digits - 1. The rounding is that
  // of std::to_chars on the binary value, not the digit rounding of FormatNumber.
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
  const std::string_view sci(buffer, static_cast<std::size_t>(res.ptr - buffer));
  const std::size_t e = sci.find('e');
  std::string mantissa;
  for (char c : sci.substr(0, e))
    if (c >= '0' && c <= '9') mantissa += c;
  int exponent = 0;
  // Steps over a "+", which std::from_chars refuses, but leaves a "-" for it to read.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string text = sci.front() == '-' ? "-" : "";
  // 0.00123 is 1.23e-03: two zeros follow "0.", then the digits 123.
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += mantissa;
  } else if (const auto whole = static_cast<std::size_t>(exponent) + 1; mantissa.size() <= whole) {
    // The digits end before the units place: 1200 has the digits 12 and exponent 3, so two zeros
    // fill up four whole digits.
    text += mantissa;
    text.append(whole - mantissa.size(), '0');
  } else {
    text += mantissa.substr(0, whole);
    text += '.';
    text += mantissa.substr(whole);
  }
  return text;
}

namespace {

constexpr int kSumDecimals = 15;
// Must stay 10 to the power kSumDecimals; the two are used together.
constexpr __int128 kSumScale = 1000000000000000;
// A value below 10^22 is below 10^37 units, and so is the total as long as
// it stays there: two such add up within the 1.7 * 10^38 of the type.
constexpr double kSumLimit = 1e22;
// 10^19 times 10^18, so 10^37 units, which is kSumLimit times kSumScale. It is a product because a
// 128-bit number cannot be written as one literal.
constexpr __int128 kUnitsLimit = static_cast<__int128>(10000000000000000000ULL) * 1000000000000000000ULL;

// The value in units of 10^-15 from its shortest fixed form, rounded half
// away from zero at the fifteenth decimal.
__int128 UnitsOf(double x) {
  // Amounts in whole cents skip the text: one cent is 10^13 units. The caller must have checked
  // that the value is below kSumLimit, or the digits below could overflow.
  if (const auto cents = WholeUnits(x, 2)) return static_cast<__int128>(*cents) * (kSumScale / 100);
  const std::string s = ShortestFixed(x);
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  __int128 v = 0;
  for (; i < s.size() && s[i] != '.'; ++i) v = v * 10 + (s[i] - '0');
  int decimals = 0;
  bool up = false;
  if (i < s.size()) {
    for (++i; i < s.size(); ++i) {
      if (decimals == kSumDecimals) {
        // The sixteenth decimal alone decides: 0.6666666666666666 becomes 666666666666667 units.
        up = s[i] >= '5';
        break;
      }
      v = v * 10 + (s[i] - '0');
      ++decimals;
    }
  }
  for (; decimals < kSumDecimals; ++decimals) v *= 10;
  if (up) ++v;
  return negative ? -v : v;
}

}  // namespace

void ExactSum::Add(double x) {
  // Kept up to date even while the exact sum holds, so the change to plain_ can come at any moment
  // without adding the earlier values again.
  fallback_ += x;
  if (plain_) return;
  // Written as a negation so that NaN, which fails every comparison, also ends the exact sum.
  if (!(std::fabs(x) < kSumLimit)) {
    plain_ = true;
    return;
  }
  units_ += UnitsOf(x);
  if (units_ > kUnitsLimit || units_ < -kUnitsLimit) plain_ = true;
}

// No limit on the single value is needed: a 64-bit integer stays below 10^19, far under kSumLimit.
void ExactSum::Add(std::int64_t x) {
  fallback_ += static_cast<double>(x);
  if (plain_) return;
  units_ += static_cast<__int128>(x) * kSumScale;
  if (units_ > kUnitsLimit || units_ < -kUnitsLimit) plain_ = true;
}

void ExactSum::AddDecimal(std::string_view text) {
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  // The double serves only for the range test and the fallback sum. Add then does all the
  // bookkeeping, hence the return before fallback_ is touched here.
  if (plain_ || !(std::fabs(x) < kSumLimit)) {
    Add(x);
    return;
  }
  fallback_ += x;
  // Decimals past the fifteenth are cut here, not rounded as in Add; Text() writes no more than
  // fifteen.
  units_ += DecimalUnits(text, kSumDecimals);
  if (units_ > kUnitsLimit || units_ < -kUnitsLimit) plain_ = true;
}

std::string ExactSum::Text() const {
  if (plain_) return PlainNumber(fallback_);
  const bool negative = units_ < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-units_) : static_cast<unsigned __int128>(units_);
  // Digits from the right into a buffer (a total is written for every row
  // of a result): in 128 bits only while the value needs them.
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  while (u > UINT64_MAX) {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  std::uint64_t low = static_cast<std::uint64_t>(u);
  // Runs at least once, so a zero total gets a digit. The padding below then makes sixteen digits,
  // one of them before the point.
  do {
    *--p = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  } while (low != 0);
  while (end - p < kSumDecimals + 1) *--p = '0';
  // The point is only a position, fifteen digits from the end: 12.5 is 12500000000000000 units,
  // split into "12" and "500000000000000", whose zeros are then dropped.
  const char* const point = end - kSumDecimals;
  const char* fracEnd = end;
  while (fracEnd > point && fracEnd[-1] == '0') --fracEnd;
  if (point - p == 1 && *p == '0' && fracEnd == point) return "0";
  std::string text;
  text.reserve(static_cast<std::size_t>(end - p) + 2);
  if (negative) text += '-';
  text.append(static_cast<const char*>(p), point);
  if (fracEnd > point) {
    text += '.';
    text.append(point, fracEnd);
  }
  return text;
}

double ExactSum::Value() const {
  if (plain_) return fallback_;
  return ValueOfText(Text());
}

// The text must come from this same sum, unchanged since. After the change to plain_ it is
// ignored.
double ExactSum::ValueOfText(std::string_view ownText) const {
  if (plain_) return fallback_;
  double v = 0;
  std::from_chars(ownText.data(), ownText.data() + ownText.size(), v);
  return v;
}

bool BeyondSpreadsheetDigits(std::string_view plain) {
  // Most totals have few whole digits: told without building the strings.
  std::size_t leading = 0;
  bool nonZero = false;
  for (const char ch : plain) {
    if (ch == '.' || ch == 'e' || ch == 'E') break;
    if (ch < '0' || ch > '9') continue;
    if (ch != '0') nonZero = true;
    if (nonZero) ++leading;
  }
  // Thirteen whole digits or fewer leave at least two of the fifteen for the cents.
  if (leading <= static_cast<std::size_t>(kSpreadsheetDigits - 2)) return false;
  std::string whole, digits;
  bool point = false;
  for (const char ch : plain) {
    if (ch == 'e' || ch == 'E') break;
    if (ch == '.') point = true;
    if (ch < '0' || ch > '9') continue;
    digits += ch;
    if (!point) whole += ch;
  }
  const std::size_t firstWhole = whole.find_first_not_of('0');
  const std::size_t wholeDigits = firstWhole == std::string::npos ? 0 : whole.size() - firstWhole;
  // Up to 13 whole digits the 15 kept reach the cents.
  if (wholeDigits <= static_cast<std::size_t>(kSpreadsheetDigits - 2)) return false;
  // At least fourteen significant digits are certain here, so both searches find one.
  const std::size_t first = digits.find_first_not_of('0');
  const std::size_t last = digits.find_last_not_of('0');
  // Zeros at the end do not count: a 1 with eighteen zeros has one significant digit and fits,
  // while 12345678901234.56 has sixteen and does not.
  return last - first + 1 > static_cast<std::size_t>(kSpreadsheetDigits);
}

__int128 DecimalUnits(std::string_view text, int decimals) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 v = 0;
  // -1 until the point is met, then the number of decimals taken. "12.345" at two decimals gives
  // 1234: the 5 is passed over.
  int after = -1;
  for (; i < text.size(); ++i) {
    if (text[i] == '.') {
      after = 0;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') break;
    if (after >= decimals) continue;
    v = v * 10 + (text[i] - '0');
    if (after >= 0) ++after;
  }
  // Fills up missing decimals: "12.5" at two becomes 1250, and a text without a point gets both
  // zeros. Nothing guards against overflow; AddDecimal tests the size first.
  for (int k = std::max(after, 0); k < decimals; ++k) v *= 10;
  return negative ? -v : v;
}

}  // namespace sorvex

namespace DeclaratiesADF {

namespace {

// Byte offset of the n-th character from the end (n from 1), or npos.
std::size_t charFromEnd(std::string_view s, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = s.size(); i-- > 0;) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the offset
    // returned is a character's first byte.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (++seen == n) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string NormaliseerGetalString(std::string_view text) {
  std::string t = sorvex::Trim(text);
  const auto third = charFromEnd(t, 3);
  if (third == std::string::npos) return t;
  if (t[third] == ',') {
    // The points must go before the commas turn into points, or the new decimal point would be
    // erased too.
    std::erase(t, '.');
    std::replace(t.begin(), t.end(), ',', '.');
    return t;
  }
  // A third character from the end exists here, so the second does too and the index is valid.
  if (t[charFromEnd(t, 2)] == '.') std::erase(t, ',');
  return t;
}

}  // namespace DeclaratiesADF
