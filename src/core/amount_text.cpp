/*
 * Turns amounts written as text into one plain form, with an optional minus, no needless leading
 * zeros and a point before the decimals, or refuses them with a reason. ReadAmount is the strict
 * reader; ReadSpaceGroupedAmount and ReadGroupedAmount each try the stricter one first and step in
 * only when it refuses. ReadUserAmount and ReadTypedNumber instead strip signs, brackets and
 * currency themselves and then weigh points against commas. Where a separator could mean thousands
 * or decimals, the readers differ on purpose in what they accept, so a change to one should not be
 * copied blindly to another.
 */
#include "core/amount_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "core/number_text.h"

namespace sorvex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns the position after the run of digits that starts at i, not a count, and i itself when no
// digit stands there. From position 0 the result equals the length exactly when the whole text is
// digits, a test used throughout; an empty text passes it too.
std::size_t Digits(std::string_view t, std::size_t i) {
  while (i < t.size() && IsDigit(t[i])) ++i;
  return i;
}

// sign, whole digits and decimals as the plain stored form.
std::string PlainForm(bool negative, std::string_view whole, std::string_view decimals) {
  // Zeros are dropped from the whole part only: "007" with "50" gives "7.50". An empty or all-zero
  // whole part becomes "0", so ".5" is stored as "0.5".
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
  // Trailing zeros are off the decimals by now, because a double cannot tell 1.50 from 1.5. The
  // sign plays no part, so both sides are compared without it.
  return PlainNumber(std::fabs(value)) == PlainForm(false, whole, decimals);
}

AmountReading Refused(std::string_view reason) { return {AmountReading::Kind::Refused, {}, reason}; }

// The number in its plain form. Up to 15 digits a double keeps every one;
// beyond, it is checked.
AmountReading StoredNumber(bool negative, std::string_view whole, std::string_view decimals) {
  std::string plain = PlainForm(negative, whole, decimals);
  // Counts digits by taking the sign and the point off the length: "-123.45" has 7 characters and
  // 5 digits. Leading zeros are already gone and do not count, except the single 0 of a number
  // below one.
  if (plain.size() - (negative ? 1 : 0) - (decimals.empty() ? 0 : 1) > 15) {
    double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number beyond 15 digits is still accepted when its double prints back to the same digits;
    // the limit only decides when to look.
    if (r.ec != std::errc() || !std::isfinite(value) || !KeepsEveryDigit(whole, decimals, value))
      return Refused("meer cijfers dan een bedrag kan bewaren");
  }
  return {AmountReading::Kind::Number, std::move(plain), {}};
}

// The form nearly every file writes ("1234.56", "-0.50"): a minus or none,
// whole digits without a leading zero, decimals after a point, at most 15
// digits. Its plain form is the text itself.
bool PlainAsWritten(std::string_view t) {
  // A false here is no refusal: ReadAmount then takes its longer path. "1234.56" passes with 4 + 2
  // digits, while "+5", "007", "5." and ".5" do not.
  std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  const std::size_t start = i;
  i = Digits(t, i);
  const std::size_t whole = i - start;
  // A single 0 before the point is allowed, so "0.50" passes, but "00.50" has a zero to remove and
  // is not its own plain form.
  if (whole == 0 || (whole > 1 && t[start] == '0')) return false;
  std::size_t decimals = 0;
  if (i < t.size()) {
    if (t[i] != '.') return false;
    const std::size_t from = ++i;
    i = Digits(t, i);
    decimals = i - from;
    if (decimals == 0 || i != t.size()) return false;
  }
  return whole + decimals <= 15;
}

}  // namespace

AmountReading ReadAmount(std::string_view raw) {
  // The text is returned unchanged, trailing zeros included, which is correct only because
  // PlainAsWritten accepts nothing that PlainForm would alter.
  if (PlainAsWritten(raw)) return {AmountReading::Kind::Number, std::string(raw), {}};
  std::size_t b = 0, e = raw.size();
  while (b < e && IsBlank(raw[b])) ++b;
  while (e > b && IsBlank(raw[e - 1])) --e;
  const std::string_view t = raw.substr(b, e - b);
  // Blank input is not refused; it gives a default reading, which callers can tell apart from a
  // bad number.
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
  // One side of the separator may be missing, so "5." and ".5" go on, but a lone sign or separator
  // has no digits at all.
  if (whole.empty() && decimals.empty()) return Refused("geen getal");

  if (i == t.size()) {
    if (separator == ',') {
      // "12,50" is a decimal comma; "1,234" may as well be a thousand.
      if (whole.empty() || decimals.empty() || decimals.size() > 2)
        return Refused("komma: decimaal of duizendtal is niet zeker");
      return {AmountReading::Kind::Repaired, PlainForm(negative, whole, decimals), "decimale komma"};
    }
    return StoredNumber(negative, whole, decimals);
  }

  // An exponent after a decimal comma is not read, because from_chars knows only the point.
  if (separator != ',' && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t expDigits = j;
    j = Digits(t, j);
    // Digits must follow the "e" and run to the end, so "12e" and "12 EUR" fall through to the
    // refusals below.
    if (j == t.size() && j > expDigits) {
      double value = 0;
      // Parsing starts after the sign, since from_chars does not accept a leading plus. For
      // "-1.5e3" it reads 1500 and the minus is put back afterwards.
      const auto r = std::from_chars(t.data() + wholeStart, t.data() + t.size(), value);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(value) || std::fabs(value) >= 1e15)
        return Refused("getal buiten het bereik van een bedrag");
      std::string plain = PlainNumber(value);
      // A negative zero such as "-0e5" is stored without its minus.
      if (negative && value != 0) plain.insert(plain.begin(), '-');
      return {AmountReading::Kind::Repaired, std::move(plain), "exponent"};
    }
  }
  // Reached by "1.234.567" and "1,234.56", where a second separator follows the first run of
  // digits. This reader refuses them; ReadGroupedAmount can still resolve them.
  if (separator != '\0' && i < t.size() && (t[i] == '.' || t[i] == ','))
    return Refused("scheidingsteken voor duizendtallen: decimaal teken is niet zeker");
  return Refused("geen getal");
}

namespace {

bool StripPrefix(std::string_view& t, std::string_view p) {
  // substr shortens the prefix when the text is too short, so no length test is needed here.
  // StripSuffix does need one, because its subtraction would wrap around.
  if (t.substr(0, p.size()) != p) return false;
  t.remove_prefix(p.size());
  return true;
}

bool StripSuffix(std::string_view& t, std::string_view s) {
  if (t.size() < s.size() || t.substr(t.size() - s.size()) != s) return false;
  t.remove_suffix(s.size());
  return true;
}

// Blanks and no-break spaces (UTF-8 C2 A0) around a text.
std::string_view TrimBlanks(std::string_view t) {
  // Goes round until a pass removes nothing, because blanks and no-break spaces can alternate:
  // after the outer blanks go, a no-break space may have further blanks behind it.
  for (bool again = true; again;) {
    again = false;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1), again = true;
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1), again = true;
    if (StripPrefix(t, "\xC2\xA0") || StripSuffix(t, "\xC2\xA0")) again = true;
  }
  return t;
}

// Drops one currency sign or code at either end.
std::string_view WithoutCurrency(std::string_view t) {
  static constexpr std::string_view kSigns[] = {"\xE2\x82\xAC", "EUR", "USD", "GBP", "$", "\xC2\xA3"};
  for (std::string_view s : kSigns)
    if (StripPrefix(t, s) || StripSuffix(t, s)) return TrimBlanks(t);
  return t;
}

// Digits grouped by `group` in threes: "1.234.567" (first group 1 to 3).
bool GroupedWhole(std::string_view t, char group, std::string& digits) {
  // Appends to `digits` group by group, so after a false result it may hold part of the number and
  // must not be used. "1.234.567" yields "1234567"; "1.23" fails on its second group and "1..234"
  // on the empty one. A text without the separator passes if it has one to three digits.
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = t.find(group, start);
    const std::string_view part = t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || Digits(part, 0) != part.size()) return false;
    if (first ? part.size() > 3 : part.size() != 3) return false;
    digits += part;
    first = false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

// Removes the spaces and keeps the rest as written: "+1 234,50" becomes "+1234,50". It returns
// nullopt when there is no space group at all, so a value means that spaces really were removed.
std::optional<std::string> WithoutSpaceGroups(std::string_view raw) {
  std::size_t b = 0, e = raw.size();
  while (b < e && IsBlank(raw[b])) ++b;
  while (e > b && IsBlank(raw[e - 1])) --e;
  const std::string_view t = raw.substr(b, e - b);
  std::size_t i = 0;
  std::string out;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
  const std::size_t lead = Digits(t, i);
  if (lead == i || lead - i > 3) return std::nullopt;
  out.append(t.substr(i, lead - i));
  i = lead;
  static constexpr std::string_view kSpaces[] = {" ", "\xC2\xA0", "\xE2\x80\xAF"};
  std::string_view space;
  for (std::string_view s : kSpaces)
    if (t.substr(i, s.size()) == s) space = s;
  if (space.empty()) return std::nullopt;
  // The first space found sets the kind for the whole number. With another kind further on, the
  // loop stops there and the check after it returns nullopt.
  while (t.substr(i, space.size()) == space) {
    const std::size_t from = i + space.size();
    const std::size_t end = Digits(t, from);
    if (end - from != 3) return std::nullopt;
    out.append(t.substr(from, 3));
    i = end;
  }
  if (i < t.size()) {
    if (t[i] != '.' && t[i] != ',') return std::nullopt;
    const std::size_t end = Digits(t, i + 1);
    if (end == i + 1 || end != t.size()) return std::nullopt;
    out.append(t.substr(i));
  }
  return out;
}

// A reading that ReadAmount accepts is passed on untouched. When the spaces do not help either,
// the first refusal is returned, so its reason still describes the text as it was given.
AmountReading ReadSpaceGroupedAmount(std::string_view raw) {
  AmountReading a = ReadAmount(raw);
  if (a.kind != AmountReading::Kind::Refused) return a;
  std::optional<std::string> plain = WithoutSpaceGroups(raw);
  if (!plain) return a;
  // The decimal sign is beyond doubt here, so a comma before three decimals
  // is one as well.
  if (const auto comma = plain->find(','); comma != std::string::npos) (*plain)[comma] = '.';
  // "1 234,567" arrives here as "1234.567" and is read as a number. Left with its comma it would
  // be refused as uncertain.
  AmountReading spaced = ReadAmount(*plain);
  if (spaced.kind != AmountReading::Kind::Number) return a;
  return {AmountReading::Kind::Repaired, std::move(spaced.text), "spaties tussen de duizendtallen weggelaten"};
}

// "1.234,56" is read as lead "1", one group "234" and decimals "56", giving "1234.56". "1.234"
// does not get this far: ReadAmount has already taken it as a decimal number, so for that text the
// point is decimal here but groups thousands in ReadTypedNumber.
AmountReading ReadGroupedAmount(std::string_view raw) {
  AmountReading a = ReadSpaceGroupedAmount(raw);
  if (a.kind != AmountReading::Kind::Refused) return a;
  std::size_t b = 0, e = raw.size();
  while (b < e && IsBlank(raw[b])) ++b;
  while (e > b && IsBlank(raw[e - 1])) --e;
  const std::string_view t = raw.substr(b, e - b);
  std::size_t i = 0;
  std::string plain;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') plain += '-';
    ++i;
  }
  const std::size_t lead = Digits(t, i);
  if (lead == i || lead - i > 3) return a;
  plain.append(t.substr(i, lead - i));
  i = lead;
  // With more than three digits in front, or no separator after them, the text is not grouped and
  // the earlier refusal stands.
  if (i >= t.size() || (t[i] != '.' && t[i] != ',')) return a;
  const char group = t[i];
  int groups = 0;
  while (i < t.size() && t[i] == group) {
    const std::size_t end = Digits(t, i + 1);
    if (end - (i + 1) != 3) return a;
    plain.append(t.substr(i + 1, 3));
    ++groups;
    i = end;
  }
  if (i < t.size()) {
    const char decimal = t[i];
    if ((decimal != '.' && decimal != ',') || decimal == group) return a;
    const std::size_t end = Digits(t, i + 1);
    if (end == i + 1 || end != t.size()) return a;
    plain += '.';
    plain.append(t.substr(i + 1, end - (i + 1)));
  } else if (groups < 2) {
    // One group without decimals, as in "1,234", could just as well be a decimal comma. Two
    // groups, or one followed by the other separator, settle the matter.
    return a;
  }
  AmountReading grouped = ReadAmount(plain);
  if (grouped.kind != AmountReading::Kind::Number) return a;
  return {AmountReading::Kind::Repaired, std::move(grouped.text), "scheidingsteken voor duizendtallen weggelaten"};
}

namespace {

// Brackets, a sign before or after and a currency at either end taken off
// the number as people type it; `negative` says whether it was one.
std::string_view WithoutSignAndCurrency(std::string_view t, bool& negative) {
  negative = false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = TrimBlanks(t.substr(1, t.size() - 2));
  }
  // Currency is taken off both before and after the sign, so "€ -5" and "-€ 5" give the same
  // number.
  t = WithoutCurrency(t);
  const auto sign = [&](char c) {
    if (c != '-' && c != '+') return false;
    if (c == '-') negative = !negative;
    return true;
  };
  // One sign is removed, at the front or else at the back. A second one, as in "--5" or "-5-",
  // stays in the text and makes the digit checks of the callers fail.
  if (!t.empty() && sign(t.front())) t = TrimBlanks(t.substr(1));
  else if (!t.empty() && sign(t.back())) t = TrimBlanks(t.substr(0, t.size() - 1));
  return WithoutCurrency(t);
}

}  // namespace

AmountReading ReadUserAmount(std::string_view raw) {
  std::string_view t = TrimBlanks(raw);
  if (t.empty()) return {};
  bool negative = false;
  t = WithoutSignAndCurrency(t, negative);
  if (t.empty()) return Refused("geen getal");

  const std::size_t lastPoint = t.rfind('.'), lastComma = t.rfind(',');
  const std::size_t points = static_cast<std::size_t>(std::count(t.begin(), t.end(), '.'));
  const std::size_t commas = static_cast<std::size_t>(std::count(t.begin(), t.end(), ','));
  std::string whole;
  std::string_view decimals;
  bool ok = true;
  if (points > 0 && commas > 0) {
    // The last of the two is the decimal sign, the other groups.
    const bool commaDecimal = lastComma > lastPoint;
    const std::size_t at = commaDecimal ? lastComma : lastPoint;
    // A decimal sign can occur once. In "1.234,56" the comma comes last and is single, so the
    // points group; "1.234,5,6" is refused.
    if ((commaDecimal ? commas : points) != 1) return Refused("scheidingstekens door elkaar");
    decimals = t.substr(at + 1);
    ok = GroupedWhole(t.substr(0, at), commaDecimal ? '.' : ',', whole) && Digits(decimals, 0) == decimals.size();
  } else if (points + commas > 1) {
    // Several separators of one kind cannot all be decimal signs, so they must form proper groups
    // of three.
    ok = GroupedWhole(t, points ? '.' : ',', whole);
  } else if (points + commas == 1) {
    const std::size_t at = points ? lastPoint : lastComma;
    const std::string_view before = t.substr(0, at);
    decimals = t.substr(at + 1);
    ok = Digits(before, 0) == before.size() && Digits(decimals, 0) == decimals.size() && !(before.empty() && decimals.empty());
    // "1.234" and "1,234" are both refused as uncertain. "0.234" and ".234" are decimals, since no
    // thousands group follows a zero or nothing, and "1234.567" has too many digits in front to be
    // grouped.
    if (ok && decimals.size() == 3 && !before.empty() && before.size() <= 3 && before.find_first_not_of('0') != std::string_view::npos)
      return Refused("decimaal of duizendtal is niet zeker");
    whole = before;
  } else {
    ok = Digits(t, 0) == t.size();
    whole = t;
  }
  if (!ok) return Refused("geen getal");
  return StoredNumber(negative, whole, decimals);
}

namespace {

// "A,BCD" with one to three leading digits, not all zero: a comma (or a
// point) that could group thousands as well as separate decimals.
bool CouldGroup(std::string_view before, std::string_view after) {
  return after.size() == 3 && Digits(after, 0) == 3 && !before.empty() && before.size() <= 3 &&
         Digits(before, 0) == before.size() && before.find_first_not_of('0') != std::string_view::npos;
}

// Whether a blank (or a no-break or narrow no-break space) stands in the text.
bool HoldsBlank(std::string_view t) {
  // The two special spaces are searched for as whole UTF-8 sequences, because their single bytes
  // also occur in other characters.
  return t.find(' ') != std::string_view::npos || t.find("\xC2\xA0") != std::string_view::npos ||
         t.find("\xE2\x80\xAF") != std::string_view::npos;
}

}  // namespace

// Unlike ReadUserAmount, this reads a point before three digits as a thousands separator, so
// "1.234" is 1234, while "1,234" is refused as ambiguous. It also accepts blanks between groups of
// three: "10 000,5" gives "10000.5".
AmountReading ReadTypedNumber(std::string_view raw) {
  std::string_view t = TrimBlanks(raw);
  if (t.empty()) return {};
  bool negative = false;
  t = WithoutSignAndCurrency(t, negative);
  if (t.empty()) return Refused("geen getal");

  // Blanks only where they group digits by threes ("10 000,5").
  const bool blankGroups = HoldsBlank(t);
  std::string joined(t);
  if (blankGroups) {
    std::optional<std::string> grouped = WithoutSpaceGroups(t);
    if (!grouped) return Refused("geen getal");
    joined = std::move(*grouped);
  }
  // `s` and later `decimals` look into `joined`, so `joined` must not change from here on.
  const std::string_view s = joined;
  const std::size_t points = static_cast<std::size_t>(std::count(s.begin(), s.end(), '.'));
  const std::size_t commas = static_cast<std::size_t>(std::count(s.begin(), s.end(), ','));
  std::string whole;
  std::string_view decimals;
  bool ok = true;
  if (points > 0 && commas > 0) {
    if (blankGroups) return Refused("scheidingstekens door elkaar");
    const bool commaDecimal = s.rfind(',') > s.rfind('.');
    const std::size_t at = commaDecimal ? s.rfind(',') : s.rfind('.');
    if ((commaDecimal ? commas : points) != 1) return Refused("scheidingstekens door elkaar");
    decimals = s.substr(at + 1);
    ok = GroupedWhole(s.substr(0, at), commaDecimal ? '.' : ',', whole) && Digits(decimals, 0) == decimals.size();
  } else if (points + commas > 1) {
    if (blankGroups) return Refused("scheidingstekens door elkaar");
    ok = GroupedWhole(s, points ? '.' : ',', whole);
  } else if (points + commas == 1) {
    const std::size_t at = s.find_first_of(".,");
    const std::string_view before = s.substr(0, at);
    const std::string_view after = s.substr(at + 1);
    ok = Digits(before, 0) == before.size() && Digits(after, 0) == after.size() && !(before.empty() && after.empty());
    // Beside blank groups the one sign left can only be the decimal one.
    const bool groups = !blankGroups && ok && CouldGroup(before, after);
    if (groups && s[at] == ',') return Refused(kTypedNumberAmbiguous);
    whole = before;
    // For "1.234" the parts "1" and "234" are joined to "1234" and `decimals` stays empty.
    if (groups) whole += after;
    else decimals = after;
  } else {
    ok = Digits(s, 0) == s.size();
    whole = s;
  }
  if (!ok) return Refused("geen getal");
  return StoredNumber(negative, whole, decimals);
}

// Spells out both meanings of a text with a comma. For "1,234" it offers 1234 or 1.234 for
// thousands and 1,2340 for the decimal number, forms that ReadTypedNumber accepts without doubt.
std::string TypedNumberAdvice(std::string_view raw) {
  std::string_view t = TrimBlanks(raw);
  const std::size_t at = t.rfind(',');
  if (at == std::string_view::npos) return "schrijf bijvoorbeeld 1000,50";
  std::string lead(t.substr(0, at));
  const std::string rest(t.substr(at + 1));
  std::string digits;
  for (char c : lead)
    if (IsDigit(c)) digits += c;
  const std::string sign = !lead.empty() && lead.front() == '-' ? "-" : "";
  const std::string thousands = sign + digits + rest;
  const std::string grouped = sign + digits + "." + rest;
  std::string decimal = TypedNumberForm(sign + digits + "." + rest);
  // TypedNumberForm drops zero decimals, so "1,000" comes back as "1". Adding ",0" keeps the
  // decimal reading visible.
  if (decimal.find(',') == std::string::npos) decimal += ",0";
  return "schrijf " + thousands + " of " + grouped + " voor duizendtallen, of " + decimal +
         " voor het getal met decimalen";
}

// Writes a plain number the way ReadTypedNumber reads it back to the same value: "1234.50" becomes
// "1234,5" and "7.00" becomes "7". Text without a point is returned as it is.
std::string TypedNumberForm(std::string_view plain) {
  std::string out(plain);
  const std::size_t at = out.find('.');
  if (at == std::string::npos) return out;
  while (out.size() > at + 1 && out.back() == '0') out.pop_back();
  if (out.size() == at + 1) {
    out.pop_back();
    return out;
  }
  out[at] = ',';
  const std::string_view before = std::string_view(out).substr(0, at);
  // CouldGroup accepts digits only, so the minus has to be left out, or "-1,234" would miss the
  // extra zero.
  const std::string_view digits = !before.empty() && before.front() == '-' ? before.substr(1) : before;
  // An extra zero makes four decimals, which cannot be a thousands group: "12.125" becomes
  // "12,1250". "0.125" needs none and becomes "0,125".
  if (CouldGroup(digits, std::string_view(out).substr(at + 1))) out += '0';
  return out;
}

}  // namespace sorvex
