// Values the XAF 4.0 schema cannot hold: its maximum lengths (counted in
// characters) and its list of relation types.
#include <array>

#include "core/encoding.h"
#include "core/error_report.h"
#include "core/text_utilities.h"
#include "formats/xaf4/xaf4_write_sections.h"

namespace sorvex::xaf4 {

namespace {

// Names and descriptions are cut to the allowed length; codes, numbers and
// references are never cut (a shorter one could name another account,
// relation or journal) but written as stored.
enum class Kind { Text, Identifier, Country };

// For Country, max is the exact length required; for the other kinds it is the greatest length
// that passes without a note.
struct Limit {
  std::string_view tag;
  std::size_t max;
  Kind kind;
};

constexpr std::int64_t kFitNumber = 5;

// Names compare with exact case, which is why the company's Commercenr and a relation's commerceNr
// each have a row. The array size is written out, so a new row also needs a higher count than 37.
constexpr std::array<Limit, 37> kLimits = {{
    {"softwareDesc", 50, Kind::Text},       {"softwareVersion", 20, Kind::Identifier},
    {"RGSVersion", 20, Kind::Identifier},         {"Commercenr", 100, Kind::Identifier},
    {"companyName", 255, Kind::Text},       {"taxRegIdent", 30, Kind::Identifier},
    {"streetname", 100, Kind::Text},        {"number", 15, Kind::Identifier},
    {"numberExtension", 999, Kind::Text},   {"city", 50, Kind::Text},
    {"postalCode", 10, Kind::Identifier},         {"country", 2, Kind::Country},
    {"custSupID", 35, Kind::Identifier},    {"custSupName", 50, Kind::Text},
    {"commerceNr", 100, Kind::Identifier},        {"accID", 35, Kind::Identifier},
    {"accDesc", 255, Kind::Text},           {"RGScode", 255, Kind::Identifier},
    {"vatID", 35, Kind::Identifier},        {"vatDesc", 100, Kind::Text},
    {"vatToPayAccID", 35, Kind::Identifier}, {"vatToClaimAccID", 35, Kind::Identifier},
    {"jrnID", 35, Kind::Identifier},        {"offsetAccID", 35, Kind::Identifier},
    {"nr", 35, Kind::Identifier},           {"docRef", 255, Kind::Identifier},
    {"Source", 999, Kind::Text},            {"User", 999, Kind::Text},
    {"invRef", 255, Kind::Identifier},            {"receivingDocRef", 255, Kind::Identifier},
    {"shipDocRef", 255, Kind::Identifier},        {"cost", 999, Kind::Identifier},
    {"product", 999, Kind::Identifier},           {"project", 999, Kind::Identifier},
    {"workCostArrRef", 255, Kind::Identifier},    {"bankAccNr", 35, Kind::Identifier},
    {"offsetBankAccNr", 35, Kind::Identifier},
}};

const Limit* limitOf(std::string_view tag) {
  for (const auto& l : kLimits)
    if (l.tag == tag) return &l;
  return nullptr;
}

}  // namespace

// Returns the text to write, or nullopt when the element must be left out. The view is either the
// caller's own value or, after a cut, points into cut_, which the next cut overwrites; use it
// before calling Fit again. A tag that has no rule here passes unchanged.
std::optional<std::string_view> SchemaFit::Fit(std::string_view tag, std::string_view value) {
  if (tag == "custSupTp") {
    // The match is exact: a lower-case "b" or an empty value is noted and dropped as well.
    if (value == "B" || value == "C" || value == "S") return value;
    note(tag, "geen relatiesoort B, C of S: niet geschreven", value);
    return std::nullopt;
  }
  const Limit* limit = limitOf(tag);
  if (!limit) return value;
  const std::size_t chars = CharCount(value);
  if (limit->kind == Kind::Country) {
    // An empty value or "NLD" is left out, not shortened, since two letters cut from a longer text
    // could name another country.
    if (chars == limit->max) return value;
    note(tag, "geen landcode van twee tekens: niet geschreven", value);
    return std::nullopt;
  }
  if (chars <= limit->max) return value;
  const std::string how = "langer dan " + std::to_string(limit->max) + " tekens: ";
  if (limit->kind == Kind::Identifier) {
    note(tag, how + "ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF 4.0-schema)", value);
    return value;
  }
  note(tag, how + "ingekort", value);
  // The note above received the whole value; only the written text is shortened. A city of 60
  // characters is reported in full and written as its first 50.
  cut_.assign(FirstUtf8Characters(value, limit->max));
  return std::string_view(cut_);
}

// Groups by element and wording, keeping only the first value as an example: three city names that
// are too long give one entry with count 3 and the first name. Report therefore stays short for
// large files.
void SchemaFit::note(std::string_view tag, std::string_view how, std::string_view value) {
  for (auto& s : seen_)
    if (s.tag == tag && s.how == how) {
      ++s.count;
      return;
    }
  seen_.push_back({std::string(tag), std::string(how), 1, std::string(value)});
}

// Writes one block per entry, in the order in which the entries first occurred, and nothing when
// there are none. The entries are not cleared, so a second call would report them again.
void SchemaFit::Report(std::string_view adfType, std::string_view software) const {
  for (const auto& s : seen_) {
    xafwrite::AddWriteErrorHead(adfType, software, kFitNumber,
                            std::to_string(s.count) + " waarde(n) van " + s.tag + " " + s.how);
    ErrorModule::AddERRORrow("Eerste waarde                 : " + s.first);
    ErrorModule::AddERRORrow("");
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  }
}

}  // namespace sorvex::xaf4
