#include "database/format_recognition.h"

#include <expat.h>

#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/xml_markup.h"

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

Recognition found(std::string_view code, std::string_view mainType) {
  Recognition r;
  r.code = code;
  r.mainType = mainType;
  return r;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }


std::string_view localName(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

struct Element {
  std::string name;  // as written, prefix included
  std::string ns;    // its namespace, empty when none is declared
  std::string_view localName() const { return database::localName(name); }
};

// Reads the head of a file with expat up to the root's start tag (and, in an
// envelope, its first child), so that declarations, comments, processing
// instructions and a document type are passed over as XML defines them.
// Every byte is taken as one character: the names and namespaces sought are
// ASCII, and no byte of the head can make the scan fail on its encoding.
class HeadScan {
 public:
  enum class State { More, Found, Ended };

  HeadScan() : parser_(XML_ParserCreate("ISO-8859-1")) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_.get(), this);
    XML_SetStartElementHandler(parser_.get(), onStart);
    XML_SetXmlDeclHandler(parser_.get(), onDeclaration);
    XML_SetCommentHandler(parser_.get(), onComment);
    XML_SetProcessingInstructionHandler(parser_.get(), onInstruction);
    XML_SetStartDoctypeDeclHandler(parser_.get(), onDoctype);
    XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  }

  // The next bytes of the file; `last` with its end.
  State feed(std::string_view bytes, bool last) {
    if (state_ != State::More) return state_;
    // The mark may be split over the first feeds.
    if (!bomChecked_) {
      pendingBom_.append(bytes);
      if (pendingBom_.size() < kBom.size() && !last && kBom.substr(0, pendingBom_.size()) == pendingBom_)
        return state_;
      bomChecked_ = true;
      std::string head = std::move(pendingBom_);
      std::string_view rest = head;
      if (rest.substr(0, kBom.size()) == kBom) {
        bom_ = true;
        rest.remove_prefix(kBom.size());
      }
      return give(rest, last);
    }
    return give(bytes, last);
  }

  const Element& root() const { return root_; }
  const Element& inner() const { return inner_; }
  std::int64_t rootOffset() const { return rootOffset_; }  // after the mark
  // Before the root is found: the first byte (after the mark) the scan may
  // still need; the ones before it need not be kept.
  std::int64_t passed() const { return passed_; }
  bool bom() const { return bom_; }
  HeadProblem problem() const { return problem_; }
  const std::string& cutName() const { return cutName_; }
  std::int64_t line() const { return line_; }
  std::int64_t column() const { return column_; }

 private:
  struct Free {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
  };

  State give(std::string_view bytes, bool last) {
    // Control bytes are no XML characters; the reader masks them too.
    masked_.assign(bytes);
    for (char& c : masked_) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
      if (!isSpace(c)) blank_ = false;
      if (firstByte_ == 0 && !isSpace(c)) firstByte_ = c;
    }
    // A long comment reaches expat in short pieces, as in the read itself:
    // a prolog may hold one of any length.
    auto* m = reinterpret_cast<unsigned char*>(masked_.data());
    for (std::size_t i = 0; i < masked_.size();) {
      std::size_t n = comments_.step(m, i, masked_.size(), i > 0 ? m[i - 1] : prev_);
      if (n == 0) {
        comments_.ordinary(1);
        n = 1;
      }
      i += n;
    }
    if (!masked_.empty()) prev_ = m[masked_.size() - 1];
    track(masked_);
    fed_ += static_cast<std::int64_t>(masked_.size());
    all_ += masked_;
    const auto status = XML_Parse(parser_.get(), masked_.data(), static_cast<int>(masked_.size()), last);
    if (state_ == State::Found) return state_;
    if (status == XML_STATUS_OK) {
      // What the parser has passed is not looked at again.
      const std::int64_t passed = passed_ = std::max(passed_, std::int64_t{XML_GetCurrentByteIndex(parser_.get())});
      if (passed > allStart_) {
        all_.erase(0, static_cast<std::size_t>(passed - allStart_));
        allStart_ = passed;
      }
      if (last) {  // an envelope without a child
        state_ = root_.name.empty() ? State::Ended : State::Found;
        if (root_.name.empty()) problem_ = HeadProblem::NoElement;
      }
      return state_;
    }
    if (!root_.name.empty()) {  // broken after the root: the reader says where
      state_ = State::Found;
      return state_;
    }
    state_ = State::Ended;
    classify(last);
    return state_;
  }

  // Why there is no root: the file is empty, or holds a declaration only,
  // or ends inside the prolog or inside the root's start tag; else it is no
  // XML at all, or XML that breaks before its first element.
  void classify(bool last) {
    const XML_Error error = XML_GetErrorCode(parser_.get());
    if (fed_ == 0 || blank_) {
      problem_ = bom_ ? HeadProblem::BomOnly : fed_ == 0 ? HeadProblem::Empty : HeadProblem::Blank;
      return;
    }
    if (firstByte_ != '<') {
      problem_ = HeadProblem::None;
      return;
    }
    line_ = static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser_.get()));
    column_ = static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser_.get())) + 1;
    if (last && error == XML_ERROR_NO_ELEMENTS) {
      problem_ = declaration_ && !markup_ ? HeadProblem::DeclarationOnly : HeadProblem::NoElement;
      return;
    }
    if (last && (error == XML_ERROR_UNCLOSED_TOKEN || error == XML_ERROR_PARTIAL_CHAR ||
                 error == XML_ERROR_UNCLOSED_CDATA_SECTION)) {
      // Where the file ends: its last line, the column after its last byte.
      line_ = endLine_;
      column_ = endColumn_ + 1;
      const std::int64_t index = XML_GetCurrentByteIndex(parser_.get());
      const std::string_view token = index >= allStart_ && static_cast<std::size_t>(index - allStart_) < all_.size()
                                         ? std::string_view(all_).substr(static_cast<std::size_t>(index - allStart_))
                                         : std::string_view();
      if (token.size() >= 2 && token[0] == '<' && token[1] != '!' && token[1] != '?' && token[1] != '/') {
        std::size_t e = 1;
        while (e < token.size() && !isSpace(token[e]) && token[e] != '/' && token[e] != '>') ++e;
        cutName_ = token.substr(1, e - 1);
        problem_ = HeadProblem::CutInRootTag;
      } else {
        problem_ = HeadProblem::CutBeforeRoot;
      }
      return;
    }
    problem_ = HeadProblem::BrokenBeforeRoot;
  }

  // Line breaks counted as the parser counts them ("\r\n", "\r", "\n").
  void track(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n' && lastCr_) {
        lastCr_ = false;
        continue;
      }
      lastCr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        ++endLine_;
        endColumn_ = 0;
      } else {
        ++endColumn_;
      }
    }
  }

  static void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char*, int) {
    static_cast<HeadScan*>(data)->declaration_ = true;
  }

  static void XMLCALL onComment(void* data, const XML_Char*) { static_cast<HeadScan*>(data)->markup_ = true; }
  static void XMLCALL onInstruction(void* data, const XML_Char*, const XML_Char*) {
    static_cast<HeadScan*>(data)->markup_ = true;
  }
  static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<HeadScan*>(data)->markup_ = true;
  }

  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* s = static_cast<HeadScan*>(data);
    Element e;
    e.name = name;
    const auto colon = e.name.find(':');
    const std::string wanted = colon == std::string::npos ? "xmlns" : "xmlns:" + e.name.substr(0, colon);
    bool declared = false;
    for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2)
      if (wanted == a[0]) {
        e.ns = a[1];
        declared = true;
      }
    if (s->root_.name.empty()) {
      s->root_ = std::move(e);
      s->rootOffset_ = static_cast<std::int64_t>(XML_GetCurrentByteIndex(s->parser_.get()));
      // An envelope tells its kind by the audit file it holds; what it
      // declares holds for that file too.
      if (EqualsNoCase(s->root_.localName(), "auditfileEnvelope")) {
        for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2)
          if (const std::string_view n = a[0]; n == "xmlns" || n.substr(0, 6) == "xmlns:")
            s->rootDeclarations_.emplace_back(a[0], a[1]);
        return;
      }
    } else {
      // A name the child does not declare itself takes the declaration in
      // force from the envelope, the default namespace as well as a prefix.
      if (!declared)
        for (const auto& [attribute, uri] : s->rootDeclarations_)
          if (attribute == wanted) e.ns = uri;
      s->inner_ = std::move(e);
    }
    s->state_ = State::Found;
    XML_StopParser(s->parser_.get(), XML_FALSE);
  }

  std::unique_ptr<XML_ParserStruct, Free> parser_;
  State state_ = State::More;
  Element root_, inner_;
  // The envelope's namespace declarations (attribute name, namespace).
  std::vector<std::pair<std::string, std::string>> rootDeclarations_;
  std::int64_t rootOffset_ = 0;
  std::int64_t fed_ = 0;
  std::string masked_;
  std::string all_;  // the bytes given, masked, from allStart_ on, while no root is found
  std::int64_t allStart_ = 0;
  std::int64_t passed_ = 0;  // the parser needs no byte before this one again
  XmlMarkupTrack comments_;
  unsigned char prev_ = 0;  // the last byte given
  std::string pendingBom_;
  bool bomChecked_ = false;
  bool bom_ = false;
  bool blank_ = true;
  bool declaration_ = false;
  bool markup_ = false;  // a comment, processing instruction or document type before any element
  char firstByte_ = 0;
  HeadProblem problem_ = HeadProblem::None;
  std::string cutName_;
  std::int64_t line_ = 0, column_ = 0;
  std::int64_t endLine_ = 1, endColumn_ = 0;
  bool lastCr_ = false;
};

// The format of an XML file by its root: name and namespace first; the
// content after the root only tells the versions of XAF 2.0 and the payroll
// message apart, which declare no namespace.
Recognition byRoot(const Element& root, const Element& inner, std::string_view content) {
  const std::string_view ns = root.ns;
  if (!ns.empty()) {
    if (containsNs(ns, "/XAF/3.")) return found("30", "FIN");
    if (HoldsXaf4Mark(ns)) return found("40", "FIN");
    // The SAF-T reader refuses a cash-register file (root "auditfile") with
    // its own reason.
    if (EqualsNoCase(root.localName(), "AuditFile") && IsSaftNamespace(ns)) return found("saft", "FIN");
    if (containsNs(ns, "/XAS") || contains(ns, "structures/AuditfileSalaris-")) return found("XAS", "SAL");
    if (containsNs(ns, "/XAA")) return found("XAA", "POS");
    if (containsNs(ns, "/XAR") || contains(ns, std::string(kTaxAuthorityHost) + "/XAR")) return found("XAR", "RIT");
  }
  if (EqualsNoCase(root.localName(), "comptabilite")) return found("fecxml", "FIN");
  // An envelope holds the audit file as its first element: its namespace tells.
  if (EqualsNoCase(root.localName(), "auditfileEnvelope") && EqualsNoCase(inner.localName(), "auditfile")) {
    const Recognition r = byRoot(inner, {}, {});
    if (r.code == "XAR" || r.code == "XAA" || r.code == "XAS") return r;
  }
  if (root.localName() == "Message" && contains(content, "<BrAlg>")) return found("XAS", "SAL");
  if (EqualsNoCase(root.localName(), "auditfile")) {
    if (contains(content, "<auditfileVersion>CLAIR2") || contains(content, "<header><auditfileVersion>1.0") ||
        contains(content, "<header><auditfileVersion>CLAIR3.2.00") ||
        (contains(content, "<auditFileVersion>UNKNOWN</auditFileVersion>") &&
         contains(content, "<productID>Epicor ERP</productID>")))
      return found("20", "FIN");
  }
  return found("00", "");
}

// `head` holds the file's bytes from `headStart` on.
Recognition fromScan(const HeadScan& scan, std::string_view head, std::int64_t headStart = 0) {
  if (scan.root().name.empty()) {
    Recognition r = found("00", "");
    r.problem = scan.problem();
    r.cutName = scan.cutName();
    r.line = scan.line();
    r.column = scan.column();
    return r;
  }
  const std::int64_t at = scan.rootOffset() + (scan.bom() ? static_cast<std::int64_t>(kBom.size()) : 0) - headStart;
  return byRoot(scan.root(), scan.inner(),
                at >= 0 && static_cast<std::size_t>(at) < head.size()
                    ? head.substr(static_cast<std::size_t>(at), kRecognitionSampleSize)
                    : std::string_view());
}

bool isFlat(std::string_view s) {
  if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
  return s.size() >= 12 && findAscii(s.substr(0, 12), "CLAIR1.00.00") == 0;
}

}  // namespace

Recognition RecogniseSample(std::string_view s) {
  if (isFlat(s)) return found("10", "FIN");
  HeadScan scan;
  scan.feed(s, true);
  return fromScan(scan, s);
}

Recognition RecogniseFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return found("00", "");
  std::ifstream in(file, std::ios::binary);
  if (!in) return found("00", "");
  // Read on past a prolog of any length until the root's start tag and the
  // sample after it are in, or the file ends; only the bytes from where the
  // parser stands are kept.
  std::string head;
  std::int64_t headStart = 0;  // file position of head[0]
  HeadScan scan;
  constexpr std::size_t kStep = 1 << 16;
  bool rootFound = false;
  for (;;) {
    const std::size_t had = head.size();
    head.resize(had + kStep);
    in.read(head.data() + had, static_cast<std::streamsize>(kStep));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return found("00", "");
    const bool end = !in;
    if (headStart == 0 && had == 0 && isFlat(head)) return found("10", "FIN");
    if (!rootFound) {
      const auto state = scan.feed(std::string_view(head).substr(had), end);
      if (state == HeadScan::State::Ended) break;
      rootFound = state == HeadScan::State::Found;
      if (!rootFound) {
        const std::int64_t keep = scan.passed() + (scan.bom() ? static_cast<std::int64_t>(kBom.size()) : 0);
        if (keep > headStart) {
          head.erase(0, static_cast<std::size_t>(keep - headStart));
          headStart = keep;
        }
      }
    }
    if (end) break;
    if (rootFound && headStart + static_cast<std::int64_t>(head.size()) >=
                         scan.rootOffset() + static_cast<std::int64_t>(kRecognitionSampleSize + kBom.size()))
      break;
  }
  return fromScan(scan, head, headStart);
}

std::string HeadProblemText(const Recognition& r, std::string_view name) {
  const std::string n(name);
  const std::string at = "bij regel " + std::to_string(r.line) + ", kolom " + std::to_string(r.column);
  switch (r.problem) {
    case HeadProblem::None: return {};
    case HeadProblem::Empty: return "Het bestand " + n + " is leeg (0 bytes); het is geen auditfile.";
    case HeadProblem::Blank: return "Het bestand " + n + " is leeg: het bevat alleen witruimte; het is geen auditfile.";
    case HeadProblem::BomOnly:
      return "Het bestand " + n + " is leeg: het bevat alleen een byte-order-markering (BOM); het is geen auditfile.";
    case HeadProblem::DeclarationOnly:
      return "Het bestand " + n +
             " bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en geen auditfile.";
    case HeadProblem::NoElement:
      return "Het bestand " + n + " bevat geen enkel XML-element: het is leeg of afgekapt en geen auditfile.";
    case HeadProblem::CutBeforeRoot:
      return "Het bestand " + n + " is afgekapt voordat het eerste element begint: het houdt op " + at +
             "; het is geen auditfile.";
    case HeadProblem::CutInRootTag:
      return "Het bestand " + n + " is afgekapt in het eerste element <" + r.cutName +
             ">: het houdt op in de begintag, " + at + "; het is geen auditfile.";
    case HeadProblem::BrokenBeforeRoot:
      return "Het bestand " + n + " is geen geldige XML: vóór het eerste element staat een fout " + at + ".";
  }
  return {};
}

std::string NotRecognisedMessage(const Recognition& r, std::string_view name) {
  const std::string why = HeadProblemText(r, name);
  if (why.empty()) return std::string(kNotRecognised) + " " + std::string(name);
  if (r.problem == HeadProblem::BrokenBeforeRoot) return std::string(kNotRecognised) + " " + why;
  return why + " Er is niets ingelezen.";
}

bool LooksLikeUtf16(std::string_view s) {
  const auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) || starts("<\0?\0"sv) || starts("\0<\0?"sv)) return true;
  // Without a mark (a flat file begins with its version mark, not "<?"):
  // printable ASCII with a zero byte beside each of the first characters.
  constexpr std::size_t kUnits = 6;
  if (s.size() < 2 * kUnits) return false;
  const auto text = [](char c) { return c >= 0x20 && c < 0x7F; };
  bool little = true, big = true;
  for (std::size_t i = 0; i < 2 * kUnits; i += 2) {
    little = little && text(s[i]) && s[i + 1] == '\0';
    big = big && s[i] == '\0' && text(s[i + 1]);
  }
  return little || big;
}

bool IsUtf16File(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char head[16] = {};
  in.read(head, sizeof head);
  return LooksLikeUtf16(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

}  // namespace sorvex::database
