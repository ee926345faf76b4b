#pragma once
// Line-by-line XML output shared by the XML audit-file writers: every line
// is its depth in TAB characters, one element or one tag, and CR LF on every
// platform. Values arrive as the working database's UTF-8 text and leave in
// the encoding the file declares; the output is always well-formed XML 1.0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/staged_file.h"
#include "core/stored_date.h"

namespace sorvex::xmlwrite {

enum class XmlEncoding {
  Latin1,  // declared "ISO-8859-1": characters above U+00FF and the C1 controls as character references
  Utf8,
};

// Appends text as element content: escaped by escapeXMLdata (markup
// characters and line breaks as references, forbidden control characters
// dropped) and then encoded.
void AppendEscaped(std::string& out, std::string_view utf8, XmlEncoding encoding);
// Appends text without escaping, only encoded (values the writer formats
// itself: numbers, dates, codes).
void AppendEncoded(std::string& out, std::string_view utf8, XmlEncoding encoding);

// Fits every element value to the schema of the file being written, before
// it is written: the value to write, or nothing when the element is left
// out. `parent` is the element the value's element stands in ("" at the top).
class ElementFit {
 public:
  virtual ~ElementFit() = default;
  virtual std::optional<std::string_view> Fit(std::string_view parent, std::string_view tag,
                                              std::string_view value) = 0;
};

class XmlLineWriter {
 public:
  XmlLineWriter(StagedFile& file, XmlEncoding encoding) : file_(file), encoding_(encoding) {}

  XmlEncoding encoding() const { return encoding_; }
  // From now on every element value goes through `fit` (nullptr: none).
  void SetFit(ElementFit* fit) { fit_ = fit; }

  // <?xml version="1.0" encoding="..." ?>
  void Declaration();
  // A line written as given (markup the writer composed, ASCII).
  void Line(std::int64_t depth, std::string_view text);
  void Open(std::int64_t depth, std::string_view tag);   // <tag>
  void Close(std::int64_t depth, std::string_view tag);  // </tag>

  // <tag>escaped value</tag>, also for an empty value.
  void Element(std::int64_t depth, std::string_view tag, std::string_view value);
  // As Element, but no line for an empty value.
  void Optional(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (!value.empty()) Element(depth, tag, value);
  }
  // As Element, but <tag/> for an empty value.
  void ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value);
  // <tag>value</tag> without escaping.
  void Unescaped(std::int64_t depth, std::string_view tag, std::string_view value);
  // Two decimals, decimal point, no grouping.
  void Amount(std::int64_t depth, std::string_view tag, double value);
  // yyyy-mm-dd.
  void Date(std::int64_t depth, std::string_view tag, const CalendarDate& date);

 private:
  void Indent(std::int64_t depth);
  void StartTag(std::string_view tag);
  void EndTagLine(std::string_view tag);
  void Flush();
  // The value to write for `tag` under the innermost open element.
  std::optional<std::string_view> fitted(std::string_view tag, std::string_view value) {
    if (!fit_) return value;
    return fit_->Fit(open_.empty() ? std::string_view() : std::string_view(open_.back()), tag, value);
  }
  void element(std::int64_t depth, std::string_view tag, std::string_view value);
  void unescaped(std::int64_t depth, std::string_view tag, std::string_view value);

  StagedFile& file_;
  XmlEncoding encoding_;
  std::string line_;
  ElementFit* fit_ = nullptr;
  std::vector<std::string> open_;  // the elements opened by Open and not yet closed
};

}  // namespace sorvex::xmlwrite
