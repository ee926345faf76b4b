/*
 * Hashes what an XML file holds outside its header into two FNV-1a values, one over all of it and
 * one over the bulk containers. FingerprintContent feeds the file to expat in blocks of 64 KiB;
 * the three handlers share one Scan, whose depth counter tells them when a header or a bulk
 * container opens and closes. Marker bytes go in around tags, attributes and text, so that their
 * borders count as well as their characters. The values are handed out after the last block has
 * parsed; an earlier return leaves the result at its defaults, with whole false.
 */
#include "formats/xml/content_fingerprint.h"

#include <expat.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/job_control.h"
#include "formats/xml/segment_parse.h"

namespace sorvex::xmlimport {

namespace {

// Where a file's header stands: its dates, software and totals say nothing
// about the records.
constexpr std::string_view kHeaders[] = {"header", "Header", "BrAlg"};
// The containers of the bookings.
constexpr std::string_view kBulk[] = {"transactions", "GeneralLedgerEntries", "SourceDocuments"};

// FNV-1a, 64 bits.
struct Hash {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      // Without the cast a byte above 0x7F would be sign-extended where char is signed, and would
      // change the upper bits too.
      value ^= static_cast<unsigned char>(c);
      value *= 0x100000001b3ULL;
    }
  }
  void mark(char c) { add(std::string_view(&c, 1)); }
};

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

template <std::size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  for (const auto n : names)
    if (name == n) return true;
  return false;
}

struct Scan {
  Hash content, bulk;
  std::int64_t bulkElements = 0;
  int depth = 0;
  int headerDepth = 0;  // depth of the open header, 0: none
  int bulkDepth = 0;    // depth of the open bulk container, 0: none
  bool spacePending = false, textStarted = false;

  bool counting() const { return headerDepth == 0; }
  void add(std::string_view bytes) {
    content.add(bytes);
    if (bulkDepth) bulk.add(bytes);
  }
  void mark(char c) { add(std::string_view(&c, 1)); }
  // Text ends at every tag: "a <b/> c" and "a c" differ.
  void endText() {
    if (textStarted) mark('\x02');
    textStarted = spacePending = false;
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& s = *static_cast<Scan*>(data);
  ++s.depth;
  if (!s.counting()) return;
  const std::string_view local = LocalName(name);
  if (OneOf(local, kHeaders)) {
    s.headerDepth = s.depth;
    return;
  }
  // Comes before bulkDepth is set, so the end mark of text standing before the container stays out
  // of the bulk hash.
  s.endText();
  // The outermost container alone sets the depth; a nested one would replace it and its end would
  // close the bulk early.
  if (!s.bulkDepth && OneOf(local, kBulk)) s.bulkDepth = s.depth;
  if (s.bulkDepth) ++s.bulkElements;
  s.mark('<');
  s.add(local);
  for (const XML_Char** a = attributes; a && a[0]; a += 2) {
    // A namespace declaration names no value of the records.
    const std::string_view attribute = a[0];
    if (attribute == "xmlns" || attribute.rfind("xmlns:", 0) == 0) continue;
    s.mark(' ');
    s.add(LocalName(a[0]));
    s.mark('=');
    s.add(a[1]);
  }
  s.mark('>');
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& s = *static_cast<Scan*>(data);
  if (s.counting()) {
    s.endText();
    s.mark('/');
  }
  // The open depth was noted after the increment in OnStart, so it is compared before the
  // decrement: a header at depth 2 is closed by the end tag met at depth 2.
  if (s.headerDepth == s.depth) s.headerDepth = 0;
  if (s.bulkDepth == s.depth) s.bulkDepth = 0;
  --s.depth;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& s = *static_cast<Scan*>(data);
  if (!s.counting()) return;
  // The state lives in Scan because expat may deliver one text in several calls. Leading blanks
  // set nothing pending and endText drops trailing ones, so "  a \n b " is hashed as the start
  // mark, "a b" and the end mark; blanks alone leave no trace.
  for (const char c : std::string_view(text, static_cast<std::size_t>(length))) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      s.spacePending = s.textStarted;
      continue;
    }
    if (!s.textStarted) {
      s.mark('\x01');
      s.textStarted = true;
    } else if (s.spacePending) {
      s.mark(' ');
    }
    s.spacePending = false;
    s.mark(c);
  }
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ContentFingerprint FingerprintContent(const std::filesystem::path& file) {
  ContentFingerprint out;
  std::unique_ptr<std::FILE, FileClose> in(std::fopen(file.c_str(), "rb"));
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!in || !parser) return out;
  Scan s;
  XML_SetUserData(parser.get(), &s);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  ConfigureAuditParser(parser.get());
  std::vector<char> block(1 << 16);
  for (;;) {
    if (job::StopRequested()) return out;
    const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    // A short read is the end of the file or a read error, which ferror tells apart. A file of
    // exactly 65536 bytes takes a second read of 0 bytes, which closes the parse.
    const bool last = n < block.size();
    if (last && std::ferror(in.get())) return out;
    if (XML_Parse(parser.get(), block.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) return out;
    if (last) break;
  }
  out.whole = true;
  out.content = s.content.value;
  out.bulk = s.bulk.value;
  out.bulkElements = s.bulkElements;
  return out;
}

}  // namespace sorvex::xmlimport
