#include "checks/tax_numbers.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <fmt/format.h>
#include <memory>
#include <string_view>

namespace {

// Characters from a 1-based position, shorter or empty past the end.
std::string Mid(const std::string& s, size_t from, size_t count) {
  if (from == 0 || from > s.size()) return {};
  return s.substr(from - 1, count);
}

std::string Without(std::string s, std::string_view chars) {
  std::string out;
  for (char ch : s)
    if (chars.find(ch) == std::string_view::npos) out += ch;
  return out;
}

// The leading decimal number of a text, 0 when it starts with none.
std::int64_t LeadingNumber(const std::string& s) {
  std::int64_t n = 0;
  size_t i = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) n = n * 10 + (s[i] - '0');
  return n;
}

std::string Two(std::int64_t n) { return fmt::format("{:02d}", n); }

std::string YearText(const std::string& ch) { return "202" + ch + " (201" + ch + ")"; }

struct Letter {
  const char* letter;
  const char* name;
};
constexpr Letter kAssessmentLetters[] = {
    {"A", "Loonbelasting naheffing"},
    {"B", "Omzetbelasting"},
    {"D", "Dividendbelasting"},
    {"E", "????????Dividendbelasting"},
    {"F", "Omzetbelasting naheffing"},
    {"H", "Inkomstenbelasting / premie volksverzekering"},
    {"K", "Vermogensbelasting"},
    {"L", "Loonbelasting"},
    {"M", "Motorrijtuigenbelasting"},
    {"O", "Omzetbelasting teruggaaf"},
    {"S", "Premie ziekenfondswet zelfstandigen"},
    {"V", "Vennootschapsbelasting"},
    {"W", "Zorgverzekeringswet (ZVW)"},
    {"Y", "Motorrijtuigenbelasting naheffing"},
};

// The whole first match of the pattern, if any.
std::optional<std::string> FirstMatch(const char* pattern, const std::string& text) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &err, &offset, nullptr),
      &pcre2_code_free);
  if (!code) return std::nullopt;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
  const int rc =
      pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md.get(), nullptr);
  if (rc <= 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  return text.substr(ov[0], ov[1] - ov[0]);
}

}  // namespace

void BelastingdienstCHECKS::DecodePeriod(const std::string& code) {
  const std::int64_t n = LeadingNumber(code.substr(0, 2));
  std::int64_t number = 0;
  std::string type;
  const char first = code.empty() ? '\0' : code[0];
  if (first == '0' || first == '1') {
    type = "M", number = n, sBELDperiodeNaam = "Maand";
  } else if (first == '2' || first == '3') {
    type = "K", number = (n - 18) / 3, sBELDperiodeNaam = "Kwartaal";
  } else if (first == '4') {
    type = "Y", number = 1, sBELDperiodeNaam = "Jaar";
  } else if (first == '7' || first == '8') {
    type = "W", number = n - 70, sBELDperiodeNaam = "Week";
  }
  sBELDperiodeType = type;
  sBELDperiode = Two(number);
}

void BelastingdienstCHECKS::ZoekBelastingNummerInSTRING(const std::string& text) {
  const std::string clean = Without(text, ".");
  bFoundAanslagnummer = false;
  bFoundBetaalkenmerk = false;
  if (auto m = FirstMatch("(\\d{16})", clean)) {
    bFoundBetaalkenmerk = true, sBELDbetaalkenmerk = *m;
  } else if (auto m2 = FirstMatch("(\\b\\d{4}\\s\\d{4}\\s\\d{4}\\s\\d{4}\\b)", clean)) {
    bFoundBetaalkenmerk = true, sBELDbetaalkenmerk = *m2;
  } else if (auto m3 = FirstMatch("(\\d{9}[A-Z](\\d{6}|\\d{2}))", clean)) {
    bFoundAanslagnummer = true, sBELDaanslagnummer = *m3;
  } else if (auto m4 = FirstMatch("(\\d{8}[A-Z](\\d{6}|\\d{2}))", clean)) {
    bFoundAanslagnummer = true, sBELDaanslagnummer = "0" + *m4;
  } else if (auto m5 = FirstMatch("(\\d{7}[A-Z](\\d{6}|\\d{2}))", clean)) {
    bFoundAanslagnummer = true, sBELDaanslagnummer = "00" + *m5;
  }
}

void BelastingdienstCHECKS::BELASTINGvanAanslagnummer() {
  sBELDaanslagnummer = Without(Without(sBELDaanslagnummer, "."), " ");
  const std::string& a = sBELDaanslagnummer;
  const std::string fiscal = Mid(a, 1, 9), letter = Mid(a, 10, 1), year = Mid(a, 11, 1), part = Mid(a, 12, 2),
                    period = Mid(a, 14, 3);
  sBELDsoortBEL = letter;
  DecodePeriod(period);
  sBELDbelJaar = YearText(year);
  for (const auto& l : kAssessmentLetters) {
    if (letter.size() == 1 && std::toupper(static_cast<unsigned char>(letter[0])) == l.letter[0]) {
      sBELDsoortBEL = l.letter;
      sBELDsoortBELnaam = l.name;
      break;
    }
  }
  sBELDbelNR = fiscal + sBELDsoortBEL + part;
  sBELDbsn = fiscal;
}

void BelastingdienstCHECKS::BELASTINGvanBetaalkenmerk() {
  sBELDbetaalkenmerk = Without(Without(sBELDbetaalkenmerk, "."), " ");
  const std::string& b = sBELDbetaalkenmerk;
  const std::string taxDigit = Mid(b, 10, 1), fiscalDigits = Mid(b, 2, 8);
  std::string part = Mid(b, 12, 2), year, period;
  const char d = taxDigit.empty() ? '\0' : taxDigit[0];
  auto set = [&](const char* letter, const char* name) {
    sBELDsoortBEL = letter;
    sBELDsoortBELnaam = name;
  };
  switch (d) {
    case '0': set("A", "Loonbelasting naheffing"), year = Mid(b, 11, 1), period = Mid(b, 14, 3); break;
    case '1': set("B", "Omzetbelasting"), year = Mid(b, 11, 1), period = Mid(b, 14, 3); break;
    case '2': set("M", "Motorrijtuigenbelasting"); break;
    case '3': set("D", "Dividendbelasting"); break;
    case '4': set("E", "????????Dividendbelasting"); break;
    case '5': set("F", "Omzetbelasting naheffing"), year = Mid(b, 11, 1), period = Mid(b, 14, 3); break;
    case '6': set("L", "Loonbelasting"), year = Mid(b, 11, 1), period = Mid(b, 14, 3); break;
    case '7': set("H", "Inkomstenbelasting"), year = Mid(b, 12, 1), part = Mid(b, 16, 1); break;
    case '8':
    case '9': set("V", "Vennootschapsbelasting"), year = Mid(b, 8, 1), part = Mid(b, 16, 1), period = Mid(b, 12, 4);
      break;
    default: break;
  }
  bBELDerror = false;
  if (!period.empty()) {
    DecodePeriod(period);
  } else {
    sBELDperiodeType.clear();
    sBELDperiode = Two(0);
  }
  if (d == '7') {
    const std::int64_t status = LeadingNumber(Mid(b, 16, 1));
    sBELDperiodeNaam = status > 0 && status < 6 ? "voorlopige" : "definitieve";
  }
  std::string fiscal;
  if (d == '8' || d == '9') {
    fiscal = "**" + Mid(b, 2, 6) + "*";
  } else {
    const std::int64_t control = CalculateControlDigit(fiscalDigits);
    if (control < 0) {
      bBELDerror = true;
      fiscal = fiscalDigits;
    } else {
      fiscal = fiscalDigits + std::to_string(control);
    }
  }
  sBELDbelJaar = YearText(year);
  sBELDbelNR = fiscal + sBELDsoortBEL + part;
  sBELDbsn = fiscal;
  if (d == '7') {
    sBELDaanslagnummer = fiscal + sBELDsoortBEL + year + "0" + Two(LeadingNumber(part));
    sBELDvolgnr = part;
  } else if (d == '8' || d == '9') {
    sBELDaanslagnummer = fiscal + sBELDsoortBEL + year + "0" + period;
  }
}

std::int64_t BelastingdienstCHECKS::CalculateControlDigit(const std::string& digits) {
  std::int64_t sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++weight)
    if (std::isdigit(static_cast<unsigned char>(*it))) sum += (*it - '0') * weight;
  const std::int64_t r = sum % 11;
  return r == 10 ? -1 : r;
}

std::string BelastingdienstCHECKS::CalculateBetaalkenmerk(const std::string& reference) {
  if (reference.size() != 15) return "ERR";
  for (char ch : reference)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return "ERR";
  static constexpr int kWeights[] = {2, 4, 8, 5, 10, 9, 7, 3, 6, 1};
  std::int64_t sum = 0;
  int i = 0;
  for (auto it = reference.rbegin(); it != reference.rend(); ++it, ++i) sum += (*it - '0') * kWeights[i % 10];
  const std::int64_t r = sum % 11;
  const std::int64_t check = r == 0 ? 0 : r == 1 ? 1 : 11 - r;
  return std::to_string(check) + reference;
}

bool BelastingdienstCHECKS::bCHECKbetaalkenmerkGELDIG() {
  const std::string& b = sBELDbetaalkenmerk;
  if (b.size() != 16) return false;
  for (char ch : b)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return CalculateBetaalkenmerk(b.substr(1)) == b;
}

std::vector<std::string> BelastingdienstCHECKS::CalculateMissingDigits(const std::string& middle) {
  std::vector<std::string> out;
  int given[6] = {};
  for (int i = 0; i < 6; ++i)
    given[i] = i < static_cast<int>(middle.size()) && std::isdigit(static_cast<unsigned char>(middle[i]))
                   ? middle[i] - '0'
                   : 0;
  int fixed = 0;
  for (int i = 0; i < 6; ++i) fixed += (7 - i) * given[i];
  for (int d1 = 0; d1 <= 9; ++d1)
    for (int d2 = 0; d2 <= 9; ++d2)
      for (int d9 = 0; d9 <= 9; ++d9)
        if ((9 * d1 + 8 * d2 + fixed - d9) % 11 == 0)
          out.push_back(std::to_string(d1) + std::to_string(d2) + middle.substr(0, 6) + std::to_string(d9));
  return out;
}

std::optional<std::string> TaxNumberDetails(const std::string& cellText) {
  BelastingdienstCHECKS c;
  c.ZoekBelastingNummerInSTRING(cellText);
  if (!c.bFoundAanslagnummer) return std::nullopt;
  c.BELASTINGvanAanslagnummer();
  std::string out = c.sBELDsoortBELnaam + "|Fiscaalnummer : " + c.sBELDbsn + "|jaar : " + c.sBELDbelJaar +
                    "|Aanslagnummer: " + c.sBELDaanslagnummer;
  if (c.sBELDsoortBEL == "V" || c.sBELDsoortBEL == "H")
    out += "|Status: " + c.sBELDperiodeNaam + "|Volgnummer :" + c.sBELDvolgnr;
  else
    out += "|Periode: " + c.sBELDperiode + " " + c.sBELDperiodeType + " (" + c.sBELDperiodeNaam + ")";
  return out;
}
