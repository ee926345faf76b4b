#include "formats/xaf2/xaf2_credit_signs.h"

#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/amount_text.h"
#include "formats/xaf2/xaf2_tags.h"
#include "formats/xml/byte_scan.h"
#include "formats/xml/line_rules.h"
#include "formats/xml/segment_parse.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf2 {

CreditSignVote VoteOfLine(bool debitWritten, std::string_view creditText) {
  const AmountReading a = ReadGroupedAmount(creditText);
  if (a.kind != AmountReading::Kind::Number && a.kind != AmountReading::Kind::Repaired) return CreditSignVote::None;
  if (xmlimport::IsZeroAmount(a.text)) return CreditSignVote::None;
  if (!xmlimport::IsNegativeAmount(a.text)) return CreditSignVote::Ordinary;
  return debitWritten ? CreditSignVote::Negative : CreditSignVote::None;
}

namespace {

struct Scan {
  int depth = 0;
  int transactionDepth = 0;  // depth of the open transaction, 0 when none
  int lineDepth = 0;         // depth of the open line, 0 when none
  int creditDepth = 0;       // depth of the open creditAmount, 0 when none
  std::string text;
  // Of the open line.
  bool debitWritten = false;
  bool creditWritten = false;
  // Of the file: the lines that show each convention.
  std::int64_t ordinary = 0, negative = 0;
};

// The reader takes a line inside a transaction only, and its amount
// elements at any depth inside the line.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  auto& s = *static_cast<Scan*>(data);
  ++s.depth;
  const Tag t = LookupTag(name);
  if (s.transactionDepth == 0) {
    if (t == Tag::transaction) s.transactionDepth = s.depth;
  } else if (s.lineDepth == 0) {
    if (t == Tag::line) {
      s.lineDepth = s.depth;
      s.debitWritten = s.creditWritten = false;
      s.text.clear();
    }
  } else if (t == Tag::debitAmount) {
    s.debitWritten = true;
  } else if (t == Tag::creditAmount && s.creditDepth == 0 && !s.creditWritten) {
    s.creditDepth = s.depth;
    s.creditWritten = true;
  }
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& s = *static_cast<Scan*>(data);
  if (s.creditDepth == s.depth) {
    s.creditDepth = 0;
  } else if (s.lineDepth == s.depth) {
    s.lineDepth = 0;
    const CreditSignVote v = s.creditWritten ? VoteOfLine(s.debitWritten, s.text) : CreditSignVote::None;
    if (v == CreditSignVote::Ordinary) ++s.ordinary;
    if (v == CreditSignVote::Negative) ++s.negative;
  } else if (s.transactionDepth == s.depth) {
    s.transactionDepth = 0;
  }
  --s.depth;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& s = *static_cast<Scan*>(data);
  if (s.creditDepth != 0 && s.text.size() < 256) s.text.append(text, static_cast<std::size_t>(length));
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool CreditsWrittenNegative(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, FileClose> in(std::fopen(file.c_str(), "rb"));
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!in || !parser) return false;
  Scan s;
  XML_SetUserData(parser.get(), &s);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  xmlimport::ConfigureAuditParser(parser.get());
  // Bytes expat would refuse are masked as the reading masks them.
  xmlimport::ByteScan bytes(false);
  xmlimport::MaskQueue masks;
  std::vector<char> block(1 << 16);
  std::int64_t start = 0;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    const bool last = n < block.size();
    bytes.scan(block.data(), n, start, masks);
    masks.clear();
    start += static_cast<std::int64_t>(n);
    if (XML_Parse(parser.get(), block.data(), static_cast<int>(n), last) != XML_STATUS_OK) break;
    if (last) break;
  }
  return s.negative > s.ordinary;
}

}  // namespace sorvex::xaf2
