#include "database/format_recognition.h"

#include <fstream>
#include <system_error>

namespace sorvex::database {

namespace {

// Scheme and host of the namespaces of the Dutch audit-file standards, and
// the tax authority's host of the trip-registration namespace.
constexpr std::string_view kNamespaceBase = "http://www.auditfiles.nl";
constexpr std::string_view kTaxAuthorityHost = "belastingdienst.nl";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the marker in the sample (ASCII case folded only), or npos.
std::size_t findAscii(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && lowerAscii(hay[i + j]) == lowerAscii(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool contains(std::string_view hay, std::string_view needle) {
  return findAscii(hay, needle) != std::string_view::npos;
}

bool containsNs(std::string_view hay, std::string_view path) {
  std::string marker(kNamespaceBase);
  marker += path;
  return contains(hay, marker);
}

}  // namespace

bool HoldsXaf4Mark(std::string_view text) { return contains(text, kXaf4Mark); }

Recognition RecogniseSample(std::string_view s) {
  if (s.size() >= 12 && findAscii(s.substr(0, 12), "CLAIR1.00.00") == 0) return {"10", "FIN"};
  if (contains(s, "<auditfileVersion>CLAIR2")) return {"20", "FIN"};
  if (contains(s, "<header><auditfileVersion>1.0")) return {"20", "FIN"};
  if (contains(s, "<header><auditfileVersion>CLAIR3.2.00")) return {"20", "FIN"};
  if (contains(s, "<auditFileVersion>UNKNOWN</auditFileVersion>") && contains(s, "<productID>Epicor ERP</productID>"))
    return {"20", "FIN"};
  if (containsNs(s, "/XAF/3.")) return {"30", "FIN"};
  // Anywhere but at the very first byte.
  if (findAscii(s, kXaf4Mark, 1) != std::string_view::npos) return {"40", "FIN"};
  if (contains(s, "StandardAuditFile")) return {"saft", "FIN"};
  if (contains(s, "<comptabilite")) return {"fecxml", "FIN"};

  if (containsNs(s, "/XAS")) return {"XAS", "SAL"};
  if (contains(s, "structures/AuditfileSalaris-")) return {"XAS", "SAL"};
  if (contains(s, "?xml") && contains(s, "<BrAlg>") && contains(s, "<Message")) return {"XAS", "SAL"};

  if (containsNs(s, "/XAA")) return {"XAA", "POS"};

  if (containsNs(s, "/XAR")) return {"XAR", "RIT"};
  if (contains(s, std::string(kTaxAuthorityHost) + "/XAR")) return {"XAR", "RIT"};

  return {"00", ""};
}

Recognition RecogniseFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return {"00", ""};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {"00", ""};
  std::string sample(kRecognitionSampleSize, '\0');
  in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
  sample.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return {"00", ""};
  return RecogniseSample(sample);
}

bool LooksLikeUtf16(std::string_view s) {
  const auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  return starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) || starts("<\0?\0"sv) || starts("\0<\0?"sv);
}

bool IsUtf16File(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char head[4] = {};
  in.read(head, sizeof head);
  return LooksLikeUtf16(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

}  // namespace sorvex::database
