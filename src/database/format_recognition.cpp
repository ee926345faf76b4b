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

bool IsSaftNamespace(std::string_view ns) {
  return ns.find("StandardAuditFile") != std::string_view::npos || ns.rfind("mfp:anaf:dgti:d406", 0) == 0;
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class RootScan { Found, More, NotXml };

// Walks past the prolog (declaration, processing instructions, comments,
// a document type) to the root's start tag: [tagStart, tagEnd) holds it,
// from "<" to ">" included.
RootScan scanToRoot(std::string_view s, std::size_t& tagStart, std::size_t& tagEnd) {
  std::size_t i = 0;
  const auto starts = [&](std::string_view p) { return s.substr(i, p.size()) == p; };
  for (;;) {
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i == s.size()) return RootScan::More;
    if (s[i] != '<') return RootScan::NotXml;
    if (s.size() - i < 4) return RootScan::More;
    if (starts("<?")) {
      const auto e = s.find("?>", i + 2);
      if (e == std::string_view::npos) return RootScan::More;
      i = e + 2;
    } else if (starts("<!--")) {
      const auto e = s.find("-->", i + 4);
      if (e == std::string_view::npos) return RootScan::More;
      i = e + 3;
    } else if (starts("<!")) {
      // A document type, with its internal subset between brackets.
      int depth = 0;
      std::size_t j = i + 2;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        else if (s[j] == ']') --depth;
        else if (s[j] == '>' && depth <= 0) break;
      }
      if (j == s.size()) return RootScan::More;
      i = j + 1;
    } else {
      char quote = 0;
      for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (quote) {
          if (s[j] == quote) quote = 0;
        } else if (s[j] == '"' || s[j] == '\'') {
          quote = s[j];
        } else if (s[j] == '>') {
          tagStart = i;
          tagEnd = j + 1;
          return RootScan::Found;
        }
      }
      return RootScan::More;
    }
  }
}

struct RootTag {
  std::string_view name;       // as written, prefix included
  std::string_view localName;  // without its prefix
  std::string_view ns;         // its namespace, empty when none is declared on it
};

RootTag readRootTag(std::string_view tag) {
  RootTag r;
  std::size_t i = 1;
  while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  r.name = tag.substr(1, i - 1);
  const auto colon = r.name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : r.name.substr(0, colon);
  r.localName = colon == std::string_view::npos ? r.name : r.name.substr(colon + 1);
  const std::string wanted = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  while (i < tag.size()) {
    while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/' || tag[i] == '>')) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>') ++i;
    const std::string_view attr = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && isSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && isSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) break;
    const char quote = tag[i++];
    const auto e = tag.find(quote, i);
    if (e == std::string_view::npos) break;
    if (attr == wanted) r.ns = tag.substr(i, e - i);
    i = e + 1;
  }
  return r;
}

bool equalsAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && findAscii(a, b) == 0;
}

// The format of an XML file by its root: name and namespace first; the
// content after the root only tells the versions of XAF 2.0 and the payroll
// message apart, which declare no namespace.
Recognition byRoot(const RootTag& root, std::string_view content) {
  const std::string_view ns = root.ns;
  if (!ns.empty()) {
    if (containsNs(ns, "/XAF/3.")) return {"30", "FIN"};
    if (HoldsXaf4Mark(ns)) return {"40", "FIN"};
    // The SAF-T reader refuses a cash-register file (root "auditfile") with
    // its own reason.
    if (equalsAscii(root.localName, "AuditFile") && IsSaftNamespace(ns)) return {"saft", "FIN"};
    if (containsNs(ns, "/XAS") || contains(ns, "structures/AuditfileSalaris-")) return {"XAS", "SAL"};
    if (containsNs(ns, "/XAA")) return {"XAA", "POS"};
    if (containsNs(ns, "/XAR") || contains(ns, std::string(kTaxAuthorityHost) + "/XAR")) return {"XAR", "RIT"};
  }
  if (equalsAscii(root.localName, "comptabilite")) return {"fecxml", "FIN"};
  // An envelope holds the audit file as its first element: its namespace tells.
  if (equalsAscii(root.localName, "auditfileEnvelope")) {
    const std::string_view inner = content.substr(std::min(content.size(), std::size_t(1)));
    if (const auto open = inner.find("<auditfile"); open != std::string_view::npos) {
      std::size_t start = 0, end = 0;
      if (scanToRoot(inner.substr(open), start, end) == RootScan::Found) {
        const Recognition r = byRoot(readRootTag(inner.substr(open + start, end - start)), {});
        if (r.code == "XAR" || r.code == "XAA" || r.code == "XAS") return r;
      }
    }
  }
  if (root.localName == "Message" && contains(content, "<BrAlg>")) return {"XAS", "SAL"};
  if (equalsAscii(root.localName, "auditfile")) {
    if (contains(content, "<auditfileVersion>CLAIR2") || contains(content, "<header><auditfileVersion>1.0") ||
        contains(content, "<header><auditfileVersion>CLAIR3.2.00") ||
        (contains(content, "<auditFileVersion>UNKNOWN</auditFileVersion>") &&
         contains(content, "<productID>Epicor ERP</productID>")))
      return {"20", "FIN"};
  }
  return {"00", ""};
}

}  // namespace

Recognition RecogniseSample(std::string_view s) {
  if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
  if (s.size() >= 12 && findAscii(s.substr(0, 12), "CLAIR1.00.00") == 0) return {"10", "FIN"};
  std::size_t tagStart = 0, tagEnd = 0;
  if (scanToRoot(s, tagStart, tagEnd) != RootScan::Found) return {"00", ""};
  const std::string_view tag = s.substr(tagStart, tagEnd - tagStart);
  return byRoot(readRootTag(tag), s.substr(tagStart, kRecognitionSampleSize));
}

Recognition RecogniseFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return {"00", ""};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {"00", ""};
  // Read on past a long prolog until the root's start tag and the sample
  // after it are in, or the file ends.
  std::string head;
  constexpr std::size_t kStep = 1 << 16;
  constexpr std::size_t kMaxProlog = std::size_t(64) << 20;
  for (;;) {
    const std::size_t had = head.size();
    head.resize(had + kStep);
    in.read(head.data() + had, static_cast<std::streamsize>(kStep));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return {"00", ""};
    if (!in || head.size() >= kMaxProlog) break;  // the end of the file, or no root in sight
    std::string_view s = head;
    if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
    std::size_t tagStart = 0, tagEnd = 0;
    const RootScan scan = scanToRoot(s, tagStart, tagEnd);
    if (scan == RootScan::NotXml) break;
    if (scan == RootScan::Found && s.size() >= tagStart + kRecognitionSampleSize) break;
  }
  return RecogniseSample(head);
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
