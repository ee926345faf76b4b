/*
 * Fits element values to the limits of one XAF version just before they are written. Element sends
 * a value through fit, which looks up its tag in the version's table, while Optional first asks
 * listed whether a coded value may be written at all. TextWithin skips the table and goes straight
 * to cutText with its own limit. What is cut, left out or written too long goes into the notes of
 * the shared write context.
 */
#include "formats/xaf_write/xaf_fitted_out.h"


#include "core/encoding.h"
#include "core/text_utilities.h"

namespace sorvex::xafwrite {

namespace {

// The last member says whether a value may be cut. A tag that is missing from the table has no
// limit in fit, so a new element that needs one must be added here.
constexpr LengthLimit k20[] = {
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
};

// XAF 3.1 and 3.2 share most limits; 3.1 allows 50 characters for a
// transaction's description.
#define SORVEX_XAF3_LIMITS                                                                                       \
  {"softwareDesc", 50, true}, {"softwareVersion", 20, false}, {"companyIdent", 35, false},                     \
      {"taxRegIdent", 30, false}, {"number", 15, false}, {"property", 50, true}, {"city", 50, true},           \
      {"postalCode", 10, false}, {"region", 50, true}, {"custSupID", 35, false}, {"custSupName", 50, true},    \
      {"contact", 50, true}, {"telephone", 30, false}, {"fax", 30, false}, {"eMail", 255, false},              \
      {"website", 255, false}, {"relationshipID", 35, false}, {"custSupGrpID", 35, false},                     \
      {"bankAccNr", 35, false}, {"bankIdCd", 35, false}, {"accID", 35, false}, {"basicID", 35, false},         \
      {"vatID", 35, false}, {"vatToPayAccID", 35, false}, {"vatToClaimAccID", 35, false},                      \
      {"periodDesc", 50, true}, {"jrnID", 35, false}, {"offsetAccID", 35, false}, {"fiscalYear", 9, false}
constexpr LengthLimit k31[] = {SORVEX_XAF3_LIMITS};
constexpr LengthLimit k32[] = {SORVEX_XAF3_LIMITS};
#undef SORVEX_XAF3_LIMITS

// The country codes of the XAF 3.1 schema (ISO 3166 as it stood then).
constexpr std::string_view kCountries31 =
    "ADAEAFAGAIALAMANAOAQARASATAUAWAZBABBBDBEBFBGBHBIBJBMBNBOBRBSBTBVBWBYBZCACCCDCFCGCHCICKCLCMCNCOCRCSCUCVCXCYCZDEDJ"
    "DKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGHGIGLGMGNGPGQGRGSGTGUGWGYHKHMHNHRHTHUIDIEILIMINIOIQIRISITJMJOJPKEKG"
    "KHKIKMKNKPKRKWKYKZLALBLCLILKLRLSLTLULVLYMAMCMDMGMHMKMLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNANCNENFNGNINLNONPNRNUNZOMPAPE"
    "PFPGPHPKPLPMPNPRPSPTPWPYQARERORURWSASBSCSDSESGSHSISJSKSLSMSNSOSRSTSVSYSZTCTDTFTGTHTJTKTLTMTNTOTRTTTVTWTZUAUGUKUM"
    "USUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW";

}  // namespace

std::span<const LengthLimit> Xaf20Limits() { return k20; }
std::span<const LengthLimit> Xaf31Limits() { return k31; }
std::span<const LengthLimit> Xaf32Limits() { return k32; }

// Tags without a list for this version return true. The comparison is exact, so a lower case "b"
// or "nl" is refused.
bool FittedOut::listed(std::string_view tag, std::string_view value) {
  std::string_view why;
  if (tag == "custSupTp" && version_ != "2.0") {
    // The length test comes first because only one character is looked up; without it "BX" would
    // pass on its B.
    if (value.size() == 1 && std::string_view("BCOS").find(value[0]) != std::string_view::npos) return true;
    why = " staat niet in de lijst B, C, O, S: niet geschreven";
  } else if ((tag == "country" || tag == "taxRegistrationCountry") && version_ == "3.1") {
    // Steps by two, so a code is compared only with whole entries. In "ADAE" the letters "DA" also
    // stand next to each other, but across two codes, and do not match. A value that is not two
    // bytes long skips the loop and is refused.
    for (std::size_t i = 0; value.size() == 2 && i + 1 < kCountries31.size(); i += 2)
      if (kCountries31.substr(i, 2) == value) return true;
    why = " staat niet in de landenlijst van XAF 3.1: niet geschreven";
  } else {
    return true;
  }
  // The value is part of the kind, so each different refused value gets its own count and its own
  // block in the report.
  ctx_.fits.Note(std::string(tag) + " " + std::string(value) + std::string(why), "waarden", value);
  return false;
}

std::string_view FittedOut::fit(std::string_view tag, std::string_view value) {
  // The smallest limit in the tables is 3 and a UTF-8 character takes at least one byte, so a
  // value of up to three bytes always fits. A limit below 3 added to a table would have no effect
  // on such values.
  if (value.size() <= 3) return value;
  const LengthLimit* limit = nullptr;
  for (const auto& l : limits_)
    if (l.tag == tag) limit = &l;
  // Bytes are compared first, which spares counting characters for most values. A name of 52 bytes
  // with two two-byte letters has 50 characters and passes a limit of 50 unchanged.
  if (!limit || value.size() <= limit->max || CharCount(value) <= limit->max) return value;
  const std::string how = std::string(tag) + " langer dan " + std::to_string(limit->max) + " tekens: ";
  if (!limit->text) {
    ctx_.fits.Note(how + "ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF " + std::string(version_) + "-schema)", "waarden",
                   value);
    return value;
  }
  return cutText(tag, value, limit->max);
}

// The view returned after a cut points into cut_, which the next cut overwrites, so it must be
// written out before another value is fitted. An uncut value comes back as the caller's own view.
std::string_view FittedOut::cutText(std::string_view tag, std::string_view value, std::size_t max) {
  if (value.size() <= max || CharCount(value) <= max) return value;
  ctx_.fits.Note(std::string(tag) + " langer dan " + std::to_string(max) + " tekens: ingekort", "waarden", value);
  cut_.assign(FirstUtf8Characters(value, max));
  return cut_;
}

}  // namespace sorvex::xafwrite
