#pragma once
// Line-by-line XML output shared by the XML audit-file writers: every line
// is its depth in TAB characters, one element or one tag, and CR LF on every
// platform. Values arrive as the working database's UTF-8 text and leave in
// the encoding the file declares; the output is always well-formed XML 1.0.
#include <cstdint>
#include <memory>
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
  // What the fit knows of `tag` under `parent`, as a number of its own
  // (kNoKind: nothing). The line writer asks once per kind of element and
  // hands it back with every value of that kind, so that a value costs no
  // lookup by name.
  virtual int Resolve(std::string_view parent, std::string_view tag) const = 0;
  virtual std::optional<std::string_view> Fit(int kind, std::string_view parent, std::string_view tag,
                                              std::string_view value) = 0;
  static constexpr int kNoKind = -1;
};

class XmlLineWriter {
 public:
  XmlLineWriter(StagedFile& file, XmlEncoding encoding) : file_(file), encoding_(encoding) {}

  XmlEncoding encoding() const { return encoding_; }
  // From now on every element value goes through `fit` (nullptr: none).
  void SetFit(ElementFit* fit);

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

  // An element name under the element it stands in, as met in the file. A
  // document repeats a few kinds of element, always in the same order, so
  // the next one is looked for after the last one found.
  struct Kind {
    std::string tag;
    int fit = ElementFit::kNoKind;
    bool resolved = false;
    std::vector<std::unique_ptr<Kind>> children;
    std::size_t next = 0;
  };
  Kind& child(Kind& parent, std::string_view tag);
  Kind& innermost() { return open_.empty() ? top_ : *open_.back(); }
  // The value to write for `tag` under the innermost open element.
  std::optional<std::string_view> fitted(std::string_view tag, std::string_view value) {
    if (!fit_) return value;
    Kind& parent = innermost();
    Kind& kind = child(parent, tag);
    if (!kind.resolved) {
      kind.fit = fit_->Resolve(parent.tag, tag);
      kind.resolved = true;
    }
    return fit_->Fit(kind.fit, parent.tag, tag, value);
  }
  void element(std::int64_t depth, std::string_view tag, std::string_view value);
  void unescaped(std::int64_t depth, std::string_view tag, std::string_view value);

  StagedFile& file_;
  XmlEncoding encoding_;
  std::string line_;
  ElementFit* fit_ = nullptr;
  Kind top_;                 // outside every element opened by Open ("")
  std::vector<Kind*> open_;  // the elements opened by Open and not yet closed
};

}  // namespace sorvex::xmlwrite
