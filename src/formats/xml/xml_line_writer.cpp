/*
 * Builds XML output one line at a time: each writing method starts line_ afresh with its indent,
 * adds tags and text, and appends the finished line, ending in CRLF, to file_. Element values
 * normally pass through fitted first, which can change a value or hold the element back, and are
 * then encoded for the chosen output encoding. Open and Close keep a stack of open elements in
 * step with a tree of the tags seen so far, so calls must follow the document's nesting.
 */
#include "formats/xml/xml_line_writer.h"

#include "core/encoding.h"
#include "core/number_text.h"
#include "database/engine_text.h"

namespace sorvex::xmlwrite {

namespace {

// True when the text can be copied as it stands in either encoding. Tabs and line breaks count as
// not plain, so they take the longer route through escapeXMLdata.
bool isPlain(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x80 || c == '&' || c == '"' || c == '<' || c == '>' || c == '\'') return false;
  }
  return true;
}

// n must be the length of a sequence already found valid; nothing is checked here. For the bytes
// C3 A9, 0x03 << 6 | 0x29 gives 0xE9.
std::uint32_t codePoint(std::string_view s, std::size_t at, std::size_t n) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  switch (n) {
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

void appendReference(std::string& out, std::uint32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char digits[8];
  int n = 0;
  // Digits come out lowest first, so they are buffered and then read backwards: 0x20AC is stored
  // as C, A, 0, 2 and written as &#x20AC;. Eight places hold any 32-bit value.
  do {
    digits[n++] = kHex[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  out += "&#x";
  while (n > 0) out += digits[--n];
  out += ';';
}

// Encodes UTF-8 text; bytes outside a valid sequence are dropped.
void encode(std::string& out, std::string_view s, XmlEncoding encoding) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      // Skips a single byte, so that a valid sequence right behind a stray byte is still found.
      ++i;
      continue;
    }
    if (encoding == XmlEncoding::Utf8) {
      out.append(s, i, n);
    } else {
      const std::uint32_t cp = codePoint(s, i, n);
      // C1 controls as references too: readers that take the declared
      // ISO-8859-1 for windows-1252 would turn those bytes into other letters.
      if (cp >= 0xA0 && cp <= 0xFF)
        out += static_cast<char>(cp);
      else
        appendReference(out, cp);
    }
    i += n;
  }
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view utf8, XmlEncoding encoding) {
  if (isPlain(utf8)) {
    out.append(utf8);
    return;
  }
  // Escaping has to come before encoding: the other way round, the & of a character reference made
  // by encode would itself be escaped.
  encode(out, escapeXMLdata(utf8), encoding);
}

// Leaves markup characters alone, so the caller must pass text that is already fit to stand in
// XML.
void AppendEncoded(std::string& out, std::string_view utf8, XmlEncoding encoding) {
  encode(out, utf8, encoding);
}

void XmlLineWriter::Indent(std::int64_t depth) {
  // The tabs of sTabs, appended in place: this runs for every line written.
  line_.clear();
  if (depth > 0) line_.append(static_cast<std::size_t>(depth), '\t');
}

void XmlLineWriter::StartTag(std::string_view tag) {
  line_ += '<';
  line_ += tag;
  line_ += '>';
}

// Writes the line itself, CRLF included. A Flush after it would append the same line a second
// time.
void XmlLineWriter::EndTagLine(std::string_view tag) {
  line_ += "</";
  line_ += tag;
  line_ += ">\r\n";
  file_.Append(line_);
}

// line_ keeps its content afterwards; the Indent of the next line clears it.
void XmlLineWriter::Flush() {
  line_ += "\r\n";
  file_.Append(line_);
}

void XmlLineWriter::Declaration() {
  Line(0, encoding_ == XmlEncoding::Latin1 ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>"
                                           : "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
}

// The text goes out exactly as given, neither escaped nor encoded.
void XmlLineWriter::Line(std::int64_t depth, std::string_view text) {
  Indent(depth);
  line_ += text;
  Flush();
}

void XmlLineWriter::SetFit(ElementFit* fit) {
  fit_ = fit;
  // What another fit resolved means nothing to this one.
  std::vector<Kind*> todo{&top_};
  while (!todo.empty()) {
    Kind* k = todo.back();
    todo.pop_back();
    // Only the flag is reset; the tree stays, because open_ holds pointers into it.
    k->resolved = false;
    for (auto& c : k->children) todo.push_back(c.get());
  }
}

// Finds or adds the child with this tag. The search starts just behind the previous hit, so
// elements written in the same order each time match at the first comparison. With children a, b,
// c and next at 1, asking for b hits at once and moves next to 2; asking for a then tries c, wraps
// round and finds it.
XmlLineWriter::Kind& XmlLineWriter::child(Kind& parent, std::string_view tag) {
  auto& children = parent.children;
  const std::size_t n = children.size();
  for (std::size_t i = 0, at = parent.next; i < n; ++i, ++at) {
    if (at >= n) at = 0;
    if (children[at]->tag == tag) {
      parent.next = at + 1;
      return *children[at];
    }
  }
  // Each Kind is allocated on its own, so pointers held in open_ stay valid when the vector grows.
  children.push_back(std::make_unique<Kind>());
  children.back()->tag.assign(tag);
  parent.next = n + 1;
  return *children.back();
}

void XmlLineWriter::Open(std::int64_t depth, std::string_view tag) {
  open_.push_back(&child(innermost(), tag));
  Indent(depth);
  StartTag(tag);
  Flush();
}

void XmlLineWriter::Close(std::int64_t depth, std::string_view tag) {
  // A tag that doesn't match the innermost open element leaves the stack as it is; the end tag is
  // written all the same.
  if (!open_.empty() && open_.back()->tag == tag) open_.pop_back();
  Indent(depth);
  EndTagLine(tag);
}

void XmlLineWriter::Element(std::int64_t depth, std::string_view tag, std::string_view value) {
  // No value from fitted means that no line is written at all.
  if (const auto v = fitted(tag, value)) element(depth, tag, *v);
}

void XmlLineWriter::element(std::int64_t depth, std::string_view tag, std::string_view value) {
  Indent(depth);
  StartTag(tag);
  AppendEscaped(line_, value, encoding_);
  EndTagLine(tag);
}

void XmlLineWriter::ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value) {
  const auto v = fitted(tag, value);
  if (!v) return;
  // Emptiness is judged after fitting, so a value that fitting leaves empty also gets the short
  // tag.
  if (!v->empty()) {
    element(depth, tag, *v);
    return;
  }
  Indent(depth);
  line_ += '<';
  line_ += tag;
  line_ += "/>";
  Flush();
}

void XmlLineWriter::Unescaped(std::int64_t depth, std::string_view tag, std::string_view value) {
  if (const auto v = fitted(tag, value)) unescaped(depth, tag, *v);
}

void XmlLineWriter::unescaped(std::int64_t depth, std::string_view tag, std::string_view value) {
  Indent(depth);
  StartTag(tag);
  AppendEncoded(line_, value, encoding_);
  EndTagLine(tag);
}

void XmlLineWriter::Amount(std::int64_t depth, std::string_view tag, double value) {
  Unescaped(depth, tag, AmountForXml(value));
}

void XmlLineWriter::Date(std::int64_t depth, std::string_view tag, const CalendarDate& date) {
  // IsoDateText's form, without building a text per date for the usual years.
  if (date.year < 0 || date.year > 9999 || date.month < 0 || date.month > 99 || date.day < 0 || date.day > 99) {
    Unescaped(depth, tag, IsoDateText(date));
    return;
  }
  // A date formed from a calendar date has the form every schema asks.
  char buf[10] = {static_cast<char>('0' + date.year / 1000),      static_cast<char>('0' + date.year / 100 % 10),
                  static_cast<char>('0' + date.year / 10 % 10),   static_cast<char>('0' + date.year % 10),
                  '-',
                  static_cast<char>('0' + date.month / 10),       static_cast<char>('0' + date.month % 10),
                  '-',
                  static_cast<char>('0' + date.day / 10),         static_cast<char>('0' + date.day % 10)};
  Indent(depth);
  StartTag(tag);
  line_.append(buf, sizeof buf);
  EndTagLine(tag);
}

}  // namespace sorvex::xmlwrite
