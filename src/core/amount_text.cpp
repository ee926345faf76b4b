#include "core/amount_text.h"

#include <charconv>
#include <cmath>

#include "core/number_text.h"

namespace sorvex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t Digits(std::string_view t, std::size_t i) {
  while (i < t.size() && IsDigit(t[i])) ++i;
  return i;
}

// sign, whole digits and decimals as the plain stored form.
std::string PlainForm(bool negative, std::string_view whole, std::string_view decimals) {
  const std::size_t nz = whole.find_first_not_of('0');
  std::string out = negative ? "-" : "";
  out += nz == std::string_view::npos ? std::string_view("0") : whole.substr(nz);
  if (!decimals.empty()) {
    out += '.';
    out += decimals;
  }
  return out;
}

// True when the double nearest to the decimal reads back as the same
// decimal: every digit the file gave survives storing.
bool KeepsEveryDigit(std::string_view whole, std::string_view decimals, double value) {
  while (!decimals.empty() && decimals.back() == '0') decimals.remove_suffix(1);
  return PlainNumber(std::fabs(value)) == PlainForm(false, whole, decimals);
}

AmountReading Refused(std::string_view reason) { return {AmountReading::Kind::Refused, {}, reason}; }

}  // namespace

AmountReading ReadAmount(std::string_view raw) {
  std::size_t b = 0, e = raw.size();
  while (b < e && IsBlank(raw[b])) ++b;
  while (e > b && IsBlank(raw[e - 1])) --e;
  const std::string_view t = raw.substr(b, e - b);
  if (t.empty()) return {};

  std::size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  const std::size_t wholeStart = i;
  i = Digits(t, i);
  const std::string_view whole = t.substr(wholeStart, i - wholeStart);
  char separator = '\0';
  std::string_view decimals;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    separator = t[i];
    const std::size_t start = ++i;
    i = Digits(t, i);
    decimals = t.substr(start, i - start);
  }
  if (whole.empty() && decimals.empty()) return Refused("geen getal");

  if (i == t.size()) {
    if (separator == ',') {
      // "12,50" is a decimal comma; "1,234" may as well be a thousand.
      if (whole.empty() || decimals.empty() || decimals.size() > 2)
        return Refused("komma: decimaal of duizendtal is niet zeker");
      return {AmountReading::Kind::Repaired, PlainForm(negative, whole, decimals), "decimale komma"};
    }
    std::string plain = PlainForm(negative, whole, decimals);
    // Up to 15 digits a double keeps every one; beyond, it is checked.
    if (plain.size() - (negative ? 1 : 0) - (decimals.empty() ? 0 : 1) > 15) {
      double value = 0;
      const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
      if (r.ec != std::errc() || !std::isfinite(value) || !KeepsEveryDigit(whole, decimals, value))
        return Refused("meer cijfers dan een bedrag kan bewaren");
    }
    return {AmountReading::Kind::Number, std::move(plain), {}};
  }

  if (separator != ',' && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t expDigits = j;
    j = Digits(t, j);
    if (j == t.size() && j > expDigits) {
      double value = 0;
      const auto r = std::from_chars(t.data() + wholeStart, t.data() + t.size(), value);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(value) || std::fabs(value) >= 1e15)
        return Refused("getal buiten het bereik van een bedrag");
      std::string plain = PlainNumber(value);
      if (negative && value != 0) plain.insert(plain.begin(), '-');
      return {AmountReading::Kind::Repaired, std::move(plain), "exponent"};
    }
  }
  if (separator != '\0' && i < t.size() && (t[i] == '.' || t[i] == ','))
    return Refused("scheidingsteken voor duizendtallen: decimaal teken is niet zeker");
  return Refused("geen getal");
}

}  // namespace sorvex
