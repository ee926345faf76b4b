#include "formats/xaf2/xaf2_credit_signs.h"

#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/amount_text.h"
#include "formats/xml/byte_scan.h"
#include "formats/xml/line_rules.h"
#include "formats/xml/segment_parse.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf2 {

namespace {

struct Scan {
  XML_Parser parser = nullptr;
  int depth = 0;
  int lineDepth = 0;    // depth of the open line, 0 when none
  int creditDepth = 0;  // depth of the open creditAmount, 0 when none
  std::string text;
  // Of the open line.
  bool debitWritten = false;
  int creditSign = 0;
  // Of the file: a credit above zero, one below zero beside a debit
  // column, one below zero without it.
  bool positive = false, negativeBeside = false, negativeAlone = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  auto& s = *static_cast<Scan*>(data);
  ++s.depth;
  const std::string_view local = xmlimport::LocalName(name);
  if (s.lineDepth == 0 && local == "line") {
    s.lineDepth = s.depth;
    s.debitWritten = false;
    s.creditSign = 0;
  } else if (s.lineDepth != 0 && s.depth == s.lineDepth + 1) {
    if (local == "debitAmount") s.debitWritten = true;
    if (local == "creditAmount" && s.creditDepth == 0) {
      s.creditDepth = s.depth;
      s.text.clear();
    }
  }
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& s = *static_cast<Scan*>(data);
  if (s.creditDepth == s.depth) {
    s.creditDepth = 0;
    const AmountReading a = ReadAmount(s.text);
    if (a.kind == AmountReading::Kind::Number || a.kind == AmountReading::Kind::Repaired) {
      if (xmlimport::IsNegativeAmount(a.text))
        s.creditSign = -1;
      else if (!xmlimport::IsZeroAmount(a.text))
        s.creditSign = 1;
    }
  } else if (s.lineDepth == s.depth) {
    s.lineDepth = 0;
    if (s.creditSign > 0) s.positive = true;
    if (s.creditSign < 0) (s.debitWritten ? s.negativeBeside : s.negativeAlone) = true;
    // One credit above zero, or one with a minus in a line of one column,
    // settles it.
    if (s.positive || s.negativeAlone) XML_StopParser(s.parser, XML_FALSE);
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
  s.parser = parser.get();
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
  return s.negativeBeside && !s.positive && !s.negativeAlone;
}

}  // namespace sorvex::xaf2
