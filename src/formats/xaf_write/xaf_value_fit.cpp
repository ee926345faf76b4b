/*
 * Judges element values against the facts of an XAF schema and decides what goes into the file
 * when a value breaks them. Each facts row is compiled once into a Check, kept in the order of the
 * table, so the kind that Resolve gives is an index into both. Fits and Fit hand value and Check
 * to problemOf, which answers with the first broken rule as a Dutch phrase, or an empty string.
 * Fit then turns that phrase into a note and chooses between cutting, leaving out and writing
 * unchanged.
 */
#include "formats/xaf_write/xaf_value_fit.h"

#include <cstdlib>
#include <regex>
#include <span>
#include <vector>

#include "core/encoding.h"
#include "core/text_utilities.h"

namespace sorvex::xafwrite {

namespace {

// Compared byte for byte, case included: "Source" is in the list, "source" is not. A tag added
// here makes Fit shorten its overlong values instead of leaving them out or writing them whole.
constexpr std::string_view kTexts[] = {
    "desc",        "accDesc",     "vatDesc",         "basicDesc",       "periodDesc",  "softwareDesc",
    "custSupName", "companyName", "contact",         "streetname",      "property",    "city",
    "region",      "address",     "companyAddress",  "companyCity",     "description", "accountDesc",
    "accountType", "type",        "costDesc",        "productDesc",     "projectDesc", "leadDescription",
    "productID",   "Source",      "User",            "numberExtension", "sbDesc",      "changeDescription",
    "country"};

// Whether every character is an ASCII digit (true for ""); by hand, since
// find_first_not_of looks each character up in the set.
bool digitsOnly(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The list holds its codes separated by '|'. For "D|C" the first round compares "D", the second
// finds no further bar, so min makes the end 3 and "C" is compared; start becomes 4 and the loop
// ends. Because the loop also runs at start == size, an empty list would accept an empty value,
// which is why problemOf tests for an empty list first.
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
  return s.size() >= least && s.size() <= most && digitsOnly(s);
}

// [\-+]?[0-9]{1,whole}[.][0-9]{decimals}, the sign only when `sign`.
bool isFixedDecimal(std::string_view value, bool sign, std::size_t whole, std::size_t decimals) {
  // Splits at the first point, so a second point lands in the decimals and fails the digit test.
  // "-12.50" passes with a sign allowed and two decimals; "-.50" fails because at least one whole
  // digit is needed.
  if (sign && !value.empty() && (value[0] == '-' || value[0] == '+')) value.remove_prefix(1);
  const std::size_t dot = value.find('.');
  return dot != std::string_view::npos && allDigits(value.substr(0, dot), 1, whole) &&
         allDigits(value.substr(dot + 1), decimals, decimals);
}

// A fact's base as the checks below tell them apart.
enum class Base { Other, Decimal, Double, NonNegativeInteger, PositiveInteger, Integer, Date, TimeOrDateTime };
// Amount and Percentage are chosen by the exact text of the pattern. The same rule spelled
// differently in the facts table becomes Other: same outcome, but through a regex.
enum class Pattern { None, NoDigits, Amount, Percentage, Other };

Base baseOf(std::string_view base) {
  if (base == "decimal") return Base::Decimal;
  if (base == "double") return Base::Double;
  if (base == "nonNegativeInteger") return Base::NonNegativeInteger;
  if (base == "positiveInteger") return Base::PositiveInteger;
  if (base == "integer") return Base::Integer;
  if (base == "date") return Base::Date;
  if (base == "time" || base == "dateTime") return Base::TimeOrDateTime;
  return Base::Other;
}

bool isNumber(Base b) {
  return b == Base::Decimal || b == Base::Double || b == Base::NonNegativeInteger || b == Base::PositiveInteger ||
         b == Base::Integer;
}

// strtod of a text that need not end in a NUL.
double toDouble(std::string_view s) {
  // Short texts are copied to the stack to spare an allocation; the strict comparison with the
  // buffer size leaves room for the closing NUL.
  char buf[64];
  if (s.size() < sizeof buf) {
    s.copy(buf, s.size());
    buf[s.size()] = '\0';
    return std::strtod(buf, nullptr);
  }
  return std::strtod(std::string(s).c_str(), nullptr);
}

// The facts of one element made ready for its values: what the texts of the
// table say, read once.
struct Check {
  // Keeps a pointer to the facts rather than a copy, so they must outlive the Check. Bounds stay
  // unset when the facts give none, which is how problemOf knows to skip them.
  explicit Check(const ElementFacts& f)
      : facts(&f), base(baseOf(f.base)), descriptive(IsDescriptiveText(f.tag)) {
    if (!f.minimum.empty()) minimum = toDouble(f.minimum);
    if (!f.maximum.empty()) maximum = toDouble(f.maximum);
    const std::string_view p = f.pattern;
    if (p.empty()) {
      pattern = Pattern::None;
    } else if (p == "\\D*") {
      pattern = Pattern::NoDigits;
    } else if (p == "[\\-+]?[0-9]{1,18}[.][0-9]{2}") {
      // The amount and percentage patterns meet every line: checked by hand.
      pattern = Pattern::Amount;
    } else if (p == "[0-9]{1,5}[.][0-9]{3}") {
      pattern = Pattern::Percentage;
    } else {
      // XSD patterns match the whole value.
      pattern = Pattern::Other;
      // Only the backslash before a hyphen is dropped, so "[\-+]?" becomes "[-+]?", where the
      // leading hyphen still stands for itself. Other escapes pass through as they are.
      std::string ecma;
      for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\' && i + 1 < p.size() && p[i + 1] == '-') continue;  // "\-" is "-"
        ecma += p[i];
      }
      // The group keeps both anchors around the whole pattern; without it, in "A|B" the ^ would
      // belong to A alone and the $ to B alone.
      regex.emplace("^(?:" + ecma + ")$");
    }
  }

  const ElementFacts* facts;
  Base base;
  bool descriptive;
  Pattern pattern = Pattern::None;
  std::optional<double> minimum, maximum;
  std::optional<std::regex> regex;
};

// The regex may be dereferenced at the end because the constructor fills it for exactly the one
// pattern kind that gets there.
bool matches(const Check& c, std::string_view value) {
  switch (c.pattern) {
    case Pattern::None: return true;
    case Pattern::NoDigits: return value.find_first_of("0123456789") == std::string_view::npos;
    case Pattern::Amount: return isFixedDecimal(value, true, 18, 2);
    case Pattern::Percentage: return isFixedDecimal(value, false, 5, 3);
    case Pattern::Other: break;
  }
  return std::regex_match(value.begin(), value.end(), *c.regex);
}

// A decimal number as XSD reads one: sign, digits, an optional fraction.
struct Number {
  bool ok = false;
  bool negative = false;
  bool fraction = false;
  int digits = 0, decimals = 0;  // significant digits in all and after the point
};

// Leading zeros of the whole part and trailing zeros of the fraction do not count: "-0012.50"
// gives three digits and one decimal. "5." and ".5" are numbers; a lone sign or point is not. The
// other fields mean something only when ok is set.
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
    if (!digitsOnly(part)) return n;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  n.decimals = static_cast<int>(frac.size());
  n.digits = static_cast<int>(whole.size() + frac.size());
  n.ok = true;
  return n;
}

// Checks run from the base type to length, list and pattern, and the first failure is the one
// reported. The phrase has no subject, since Fit puts the tag in front of it.
std::string problemOf(const Check& c, std::string_view value) {
  const ElementFacts& f = *c.facts;
  if (isNumber(c.base)) {
    const Number n = readNumber(value);
    if (!n.ok) return "is geen getal";
    const bool integer = c.base != Base::Decimal && c.base != Base::Double;
    // Goes by the presence of a point, not by the decimals left after trimming, so "5.0" is
    // refused for an integer type.
    if (integer && n.fraction) return "is geen geheel getal";
    // A whole number without a fraction is zero exactly when it has no
    // significant digit.
    if (c.base == Base::NonNegativeInteger && n.negative && n.digits > 0) return "is negatief";
    if (c.base == Base::PositiveInteger && (n.negative || n.digits == 0)) return "is geen positief getal";
    if (c.minimum || c.maximum) {
      const double v = toDouble(value);
      if (c.minimum && v < *c.minimum) return "is kleiner dan " + std::string(f.minimum);
      if (c.maximum && v > *c.maximum) return "is groter dan " + std::string(f.maximum);
    }
    if (f.totalDigits >= 0 && n.digits > f.totalDigits)
      return "heeft meer dan " + std::to_string(f.totalDigits) + " cijfers";
    // Counts what is left after trimming: "1.500" has one decimal and passes a limit of two. A
    // negative limit means the facts set none.
    if (f.fractionDigits >= 0 && n.decimals > f.fractionDigits)
      return "heeft meer dan " + std::to_string(f.fractionDigits) + " decimalen";
  } else if (c.base == Base::Date) {
    // The size test must stay first: it makes the fixed positions that follow valid to read.
    const bool date = value.size() == 10 && value[4] == '-' && value[7] == '-' &&
                      digitsOnly(value.substr(0, 4)) && digitsOnly(value.substr(5, 2)) && digitsOnly(value.substr(8, 2));
    if (!date) return "is geen datum (jjjj-mm-dd)";
  } else if (c.base == Base::TimeOrDateTime) {
    if (value.empty()) return "is leeg";
  }
  if (f.length >= 0 || f.minLength >= 0 || f.maxLength >= 0) {
    // Counted once, and only when some length rule applies. Fit measures with the same CharCount
    // before it cuts, so both agree on what is too long.
    const std::size_t chars = CharCount(value);
    if (f.length >= 0 && chars != static_cast<std::size_t>(f.length))
      return "is niet " + std::to_string(f.length) + " tekens lang";
    if (f.minLength >= 0 && chars < static_cast<std::size_t>(f.minLength))
      return f.minLength == 1 ? "is leeg" : "is korter dan " + std::to_string(f.minLength) + " tekens";
    if (f.maxLength >= 0 && chars > static_cast<std::size_t>(f.maxLength))
      return "langer dan " + std::to_string(f.maxLength) + " tekens";
  }
  if (!f.list.empty() && !inList(f.list, value)) return "staat niet in de lijst van het schema";
  if (c.pattern != Pattern::None && !matches(c, value)) return "heeft niet de vorm die het schema eist";
  return {};
}

// Order and number of the checks must match the facts table, because a kind is used as an index
// into either one.
std::vector<Check> compile(std::span<const ElementFacts> facts) {
  std::vector<Check> checks;
  checks.reserve(facts.size());
  for (const auto& f : facts) checks.emplace_back(f);
  return checks;
}

// The checks of a schema, one per row of its facts table, made on first use.
const std::vector<Check>& checksOf(XafSchema schema) {
  // Each case has its own static, so a schema's patterns are compiled at the first call for that
  // schema and not for the others. The language makes that first initialisation happen once, even
  // with several threads.
  switch (schema) {
    case XafSchema::V20: {
      static const std::vector<Check> c = compile(SchemaFacts(XafSchema::V20));
      return c;
    }
    case XafSchema::V31: {
      static const std::vector<Check> c = compile(SchemaFacts(XafSchema::V31));
      return c;
    }
    case XafSchema::V32: {
      static const std::vector<Check> c = compile(SchemaFacts(XafSchema::V32));
      return c;
    }
    default: {
      static const std::vector<Check> c = compile(SchemaFacts(XafSchema::V40));
      return c;
    }
  }
}

// Takes an unsigned char so that the bytes of multi-byte UTF-8 characters, from 0x80 up, do not
// turn negative and count as below 0x20.
bool isForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

bool IsDescriptiveText(std::string_view tag) {
  for (const auto t : kTexts)
    if (t == tag) return true;
  return false;
}

// Looks by address whether the facts are a row of one of the tables; their distance from its start
// then picks the ready-made check. Facts held elsewhere, such as a copy, get a Check for this one
// call, including its regex if the pattern needs one.
std::string ValueProblem(const ElementFacts& f, std::string_view value) {
  for (const XafSchema schema : {XafSchema::V20, XafSchema::V31, XafSchema::V32, XafSchema::V40}) {
    const auto table = SchemaFacts(schema);
    if (&f >= table.data() && &f < table.data() + table.size())
      return problemOf(checksOf(schema)[static_cast<std::size_t>(&f - table.data())], value);
  }
  return problemOf(Check(f), value);
}

std::string SchemaValueFit::AgainstSchema() const {
  return "ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF " + std::string(SchemaName(schema_)) +
         "-schema)";
}

// The subtraction needs FindFacts to return a pointer into the same table that SchemaFacts gives
// for this schema. A kind is therefore valid only for the schema it was resolved with.
int SchemaValueFit::Resolve(std::string_view parent, std::string_view tag) const {
  const ElementFacts* f = FindFacts(schema_, parent, tag);
  if (!f) return kNoKind;
  return static_cast<int>(f - SchemaFacts(schema_).data());
}

// Asks without writing a note, so a caller can pick its own replacement first.
bool SchemaValueFit::Fits(int kind, std::string_view value) const {
  return kind == kNoKind || problemOf(checksOf(schema_)[static_cast<std::size_t>(kind)], value).empty();
}

// Gives back the value itself, a view of cut_, or nothing when the element must be left out. The
// view of cut_ holds until the next cut overwrites it, so it has to be used before then.
std::optional<std::string_view> SchemaValueFit::Fit(int kind, std::string_view parent, std::string_view tag,
                                                    std::string_view value) {
  // Only notes the characters; the value goes on with them still in it. The loop stops at the
  // first one, for one note per value, and comes before the kind test so that elements without
  // facts are noted too.
  for (const char c : value)
    if (isForbiddenControl(static_cast<unsigned char>(c))) {
      notes_.Note(std::string(tag) + " bevat tekens die XML niet toestaat: die tekens weggelaten", "waarden",
                  std::string(parent) + "/" + std::string(tag));
      break;
    }
  if (kind == kNoKind) return value;
  const Check& check = checksOf(schema_)[static_cast<std::size_t>(kind)];
  const ElementFacts* f = check.facts;
  const std::string problem = problemOf(check, value);
  if (problem.empty()) return value;
  const std::string what = std::string(tag) + " " + problem;
  // Keys of the note: the value as stored, or where it stood when empty.
  const std::string_view key = value.empty() ? tag : value;
  // With a maxLength of 50, a descriptive text of 60 characters is tried again as its first 50.
  if (f->maxLength >= 0 && check.descriptive && CharCount(value) > static_cast<std::size_t>(f->maxLength)) {
    cut_.assign(FirstUtf8Characters(value, static_cast<std::size_t>(f->maxLength)));
    // The shortened text can still break another rule, such as the pattern. It is then given up,
    // and the original value goes on to the choice between leaving out and writing unchanged.
    if (problemOf(check, cut_).empty()) {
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
