/*
 * Checks a value against the length limit of its element before it is written, and hands back
 * either the value itself or a shortened copy. The lookup goes by tag name alone, so one limit
 * holds wherever that tag is written. Lengths count characters rather than bytes, and a cut falls
 * between UTF-8 sequences.
 */
#include "formats/xaf2/xaf2_schema_fit.h"

#include <array>

#include "core/encoding.h"
#include "core/text_utilities.h"

namespace sorvex::xaf2 {

namespace {

struct Limit {
  std::string_view tag;
  std::size_t max;
  bool text;  // false: a code or reference, never cut
};

constexpr std::array<Limit, 34> kLimits = {{
    {"companyID", 20, false},      {"taxRegistrationNr", 15, false}, {"companyName", 50, true},
    {"companyAddress", 50, true},  {"companyCity", 50, true},        {"companyPostalCode", 10, false},
    {"currencyCode", 3, false},    {"productID", 50, true},          {"productVersion", 20, false},
    {"accountID", 15, false},      {"accountDesc", 50, true},        {"accountType", 50, true},
    {"custSupID", 15, false},      {"type", 50, true},               {"contact", 50, true},
    {"address", 50, true},         {"streetname", 50, true},         {"number", 15, false},
    {"numberExtension", 10, true}, {"property", 50, true},           {"city", 50, true},
    {"postalCode", 10, false},     {"region", 50, true},             {"country", 50, true},
    {"telephone", 30, false},      {"fax", 30, false},               {"journalID", 20, false},
    {"description", 50, true},     {"period", 5, false},             {"sourceID", 50, true},
    {"documentID", 15, false},     {"costDesc", 50, true},           {"productDesc", 50, true},
    {"projectDesc", 50, true},
}};

std::string_view firstChars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size() && chars < n; ++chars) {
    const std::size_t len = Utf8SequenceAt(s, i);
    // A byte that starts no sequence counts as one character, so the loop still advances.
    i += len == 0 ? 1 : len;
  }
  return s.substr(0, i);
}

}  // namespace

std::string_view FittedOut::fit(std::string_view tag, std::string_view value) {
  // The smallest limit in the table is 3 and no text has more characters than bytes, so this skips
  // the lookup; a smaller limit added there needs a lower bound here.
  if (value.size() <= 3) return value;
  const Limit* limit = nullptr;
  for (const auto& l : kLimits)
    if (l.tag == tag) limit = &l;
  // Characters are counted only when the bytes exceed the limit: 30 two-byte letters are 60 bytes,
  // yet fit a limit of 50.
  if (!limit || value.size() <= limit->max || CharCount(value) <= limit->max) return value;
  const std::string how = std::string(tag) + " langer dan " + std::to_string(limit->max) + " tekens: ";
  if (!limit->text) {
    ctx_.fits.Note(how + "ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF 2.0-schema)", "waarden",
                   value);
    return value;
  }
  ctx_.fits.Note(how + "ingekort", "waarden", value);
  // The returned view points into cut_, so it holds only until the next cut or the end of this
  // object.
  cut_.assign(firstChars(value, limit->max));
  return cut_;
}

}  // namespace sorvex::xaf2
