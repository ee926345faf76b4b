#include "formats/xaf_write/xaf_value_fit.h"

#include <cstdlib>
#include <regex>
#include <unordered_map>

#include "core/encoding.h"
#include "core/text_utilities.h"

namespace sorvex::xafwrite {

namespace {

constexpr std::string_view kTexts[] = {
    "desc",        "accDesc",     "vatDesc",         "basicDesc",       "periodDesc",  "softwareDesc",
    "custSupName", "companyName", "contact",         "streetname",      "property",    "city",
    "region",      "address",     "companyAddress",  "companyCity",     "description", "accountDesc",
    "accountType", "type",        "costDesc",        "productDesc",     "projectDesc", "leadDescription",
    "productID",   "Source",      "User",            "numberExtension", "sbDesc",      "changeDescription",
    "country"};

bool isNumberBase(std::string_view base) {
  return base == "decimal" || base == "double" || base == "nonNegativeInteger" || base == "positiveInteger" ||
         base == "integer";
}

bool inList(std::string_view list, std::string_view value) {
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find('|', start), list.size());
    if (list.substr(start, end - start) == value) return true;
    start = end + 1;
  }
  return false;
}

// Digits only, at least `least` and at most `most` of them.
bool allDigits(std::string_view s, std::size_t least, std::size_t most) {
  return s.size() >= least && s.size() <= most && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// [\-+]?[0-9]{1,whole}[.][0-9]{decimals}, the sign only when `sign`.
bool isFixedDecimal(std::string_view value, bool sign, std::size_t whole, std::size_t decimals) {
  if (sign && !value.empty() && (value[0] == '-' || value[0] == '+')) value.remove_prefix(1);
  const std::size_t dot = value.find('.');
  return dot != std::string_view::npos && allDigits(value.substr(0, dot), 1, whole) &&
         allDigits(value.substr(dot + 1), decimals, decimals);
}

bool matchesPattern(std::string_view pattern, std::string_view value) {
  if (pattern == "\\D*") return value.find_first_of("0123456789") == std::string_view::npos;
  // The amount and percentage patterns meet every line: checked by hand.
  if (pattern == "[\\-+]?[0-9]{1,18}[.][0-9]{2}") return isFixedDecimal(value, true, 18, 2);
  if (pattern == "[0-9]{1,5}[.][0-9]{3}") return isFixedDecimal(value, false, 5, 3);
  // The schemas' few other patterns, compiled once; XSD patterns match the
  // whole value.
  thread_local std::unordered_map<std::string, std::regex> compiled;
  auto it = compiled.find(std::string(pattern));
  if (it == compiled.end()) {
    std::string ecma;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] == '-') continue;  // "\-" is "-"
      ecma += pattern[i];
    }
    it = compiled.emplace(std::string(pattern), std::regex("^(?:" + ecma + ")$")).first;
  }
  return std::regex_match(value.begin(), value.end(), it->second);
}

// A decimal number as XSD reads one: sign, digits, an optional fraction.
struct Number {
  bool ok = false;
  bool negative = false;
  bool fraction = false;
  int digits = 0, decimals = 0;  // significant digits in all and after the point
  double value = 0;
};

Number readNumber(std::string_view s) {
  Number n;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  std::string_view whole, frac;
  const std::size_t dot = s.find('.', i);
  whole = s.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
  if (dot != std::string_view::npos) {
    frac = s.substr(dot + 1);
    n.fraction = true;
  }
  if (whole.empty() && frac.empty()) return n;
  for (const std::string_view part : {whole, frac})
    if (part.find_first_not_of("0123456789") != std::string_view::npos) return n;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  n.decimals = static_cast<int>(frac.size());
  n.digits = static_cast<int>(whole.size() + frac.size());
  n.value = std::strtod(std::string(s).c_str(), nullptr);
  n.ok = true;
  return n;
}

bool isForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

bool IsDescriptiveText(std::string_view tag) {
  for (const auto t : kTexts)
    if (t == tag) return true;
  return false;
}

std::string ValueProblem(const ElementFacts& f, std::string_view value) {
  const std::string_view base = f.base;
  if (isNumberBase(base)) {
    const Number n = readNumber(value);
    if (!n.ok) return "is geen getal";
    const bool integer = base != "decimal" && base != "double";
    if (integer && n.fraction) return "is geen geheel getal";
    if ((base == "nonNegativeInteger" && n.negative && n.value != 0) || (base == "positiveInteger" && n.value <= 0))
      return base == "positiveInteger" ? "is geen positief getal" : "is negatief";
    if (!f.minimum.empty() && n.value < std::strtod(std::string(f.minimum).c_str(), nullptr))
      return "is kleiner dan " + std::string(f.minimum);
    if (!f.maximum.empty() && n.value > std::strtod(std::string(f.maximum).c_str(), nullptr))
      return "is groter dan " + std::string(f.maximum);
    if (f.totalDigits >= 0 && n.digits > f.totalDigits)
      return "heeft meer dan " + std::to_string(f.totalDigits) + " cijfers";
    if (f.fractionDigits >= 0 && n.decimals > f.fractionDigits)
      return "heeft meer dan " + std::to_string(f.fractionDigits) + " decimalen";
  } else if (base == "date") {
    const bool date = value.size() == 10 && value[4] == '-' && value[7] == '-' &&
                      value.substr(0, 4).find_first_not_of("0123456789") == std::string_view::npos &&
                      value.substr(5, 2).find_first_not_of("0123456789") == std::string_view::npos &&
                      value.substr(8, 2).find_first_not_of("0123456789") == std::string_view::npos;
    if (!date) return "is geen datum (jjjj-mm-dd)";
  } else if (base == "time" || base == "dateTime") {
    if (value.empty()) return "is leeg";
  }
  if (f.length >= 0 || f.minLength >= 0 || f.maxLength >= 0) {
    const std::size_t chars = CharCount(value);
    if (f.length >= 0 && chars != static_cast<std::size_t>(f.length))
      return "is niet " + std::to_string(f.length) + " tekens lang";
    if (f.minLength >= 0 && chars < static_cast<std::size_t>(f.minLength))
      return f.minLength == 1 ? "is leeg" : "is korter dan " + std::to_string(f.minLength) + " tekens";
    if (f.maxLength >= 0 && chars > static_cast<std::size_t>(f.maxLength))
      return "langer dan " + std::to_string(f.maxLength) + " tekens";
  }
  if (!f.list.empty() && !inList(f.list, value)) return "staat niet in de lijst van het schema";
  if (!f.pattern.empty() && !matchesPattern(f.pattern, value)) return "heeft niet de vorm die het schema eist";
  return {};
}

std::string SchemaValueFit::AgainstSchema() const {
  return "ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF " + std::string(SchemaName(schema_)) +
         "-schema)";
}

bool SchemaValueFit::Fits(std::string_view parent, std::string_view tag, std::string_view value) const {
  const ElementFacts* f = FindFacts(schema_, parent, tag);
  return !f || ValueProblem(*f, value).empty();
}

std::optional<std::string_view> SchemaValueFit::Fit(std::string_view parent, std::string_view tag,
                                                    std::string_view value) {
  for (const char c : value)
    if (isForbiddenControl(static_cast<unsigned char>(c))) {
      notes_.Note(std::string(tag) + " bevat tekens die XML niet toestaat: die tekens weggelaten", "waarden",
                  std::string(parent) + "/" + std::string(tag));
      break;
    }
  const ElementFacts* f = FindFacts(schema_, parent, tag);
  if (!f) return value;
  const std::string problem = ValueProblem(*f, value);
  if (problem.empty()) return value;
  const std::string what = std::string(tag) + " " + problem;
  // Keys of the note: the value as stored, or where it stood when empty.
  const std::string_view key = value.empty() ? tag : value;
  if (f->maxLength >= 0 && IsDescriptiveText(tag) && CharCount(value) > static_cast<std::size_t>(f->maxLength)) {
    cut_.assign(FirstUtf8Characters(value, static_cast<std::size_t>(f->maxLength)));
    if (ValueProblem(*f, cut_).empty()) {
      notes_.Note(what + ": ingekort", "waarden", key);
      return std::string_view(cut_);
    }
  }
  if (!f->required) {
    notes_.Note(what + ": niet geschreven", "waarden", key);
    return std::nullopt;
  }
  notes_.Note(what + ": " + AgainstSchema(), "waarden", key);
  return value;
}

}  // namespace sorvex::xafwrite
