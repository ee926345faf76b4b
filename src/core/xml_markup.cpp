#include "core/xml_markup.h"

#include <cstring>
#include <string_view>

namespace sorvex {

namespace {

// Seven bytes at q that a cut may take, and the byte after them: no line
// break (the parser's line count stays) and no '-' (which would make "--"
// inside a comment or end it early).
bool mayCutAt(const unsigned char* q) {
  for (int k = 0; k < 7; ++k)
    if (q[k] == '-' || q[k] == '\n' || q[k] == '\r') return false;
  return q[7] != '-';
}

}  // namespace

std::size_t XmlMarkupTrack::markup(unsigned char* p, std::size_t i, std::size_t size, unsigned char before) {
  const unsigned char b = p[i];
  switch (at_) {
    case At::Content:
    case At::Subset:
      if ((b == '!' || b == '?') && before == '<') {
        at_ = b == '?' ? At::Pi : At::Bang;
        bang_.clear();
        run_ = 0;
        return 1;
      }
      if (at_ == At::Subset && b == ']') {
        at_ = At::Doctype;
        inSubset_ = false;
        quote_ = 0;
        return 1;
      }
      return 0;
    case At::Bang:
      bang_ += static_cast<char>(b);
      if (bang_ == "--") {
        at_ = At::Comment;
        run_ = 0;
        commentBytes_ = 0;
        return 1;
      }
      if (inSubset_) {
        if (bang_ == "-") return 1;
        at_ = At::Declaration;
        quote_ = 0;
        return markup(p, i, size, before);
      }
      if (bang_ == "[CDATA[") {
        at_ = At::Cdata;
        run_ = 0;
        return 1;
      }
      if (bang_ == "DOCTYPE") {
        at_ = At::Doctype;
        quote_ = 0;
        return 1;
      }
      for (const std::string_view opener : {"[CDATA[", "DOCTYPE", "--"})
        if (opener.starts_with(bang_)) return 1;
      at_ = At::Content;  // the byte is plain content after all
      return 0;
    case At::Comment:
      if (b == '-') {
        ++run_;
        ++commentBytes_;
        return 1;
      }
      if (b == '>' && run_ >= 2) {
        run_ = 0;
        leave();
        return 1;
      }
      if (commentBytes_ >= commentPiece_ && run_ == 0 && i + 8 <= size && mayCutAt(p + i)) {
        // A character the cut halves is no character any more: the caller
        // blanks what is left of it.
        std::memcpy(p + i, "--><!--", 7);
        commentBytes_ = 0;
        return 7;
      }
      run_ = 0;
      return 0;
    case At::Cdata:
      if (b == ']') {
        ++run_;
        return 1;
      }
      if (b == '>' && run_ >= 2) {
        at_ = At::Content;
        run_ = 0;
        return 1;
      }
      run_ = 0;
      return 0;
    case At::Pi:
      if (b == '>' && run_ > 0) {
        run_ = 0;
        leave();
        return 1;
      }
      run_ = b == '?' ? 1 : 0;
      return b == '?' ? 1 : 0;
    case At::Doctype:
    case At::Declaration:
      if (quote_ != 0) {
        if (b == quote_) quote_ = 0;
        return 0;
      }
      if (b == '"' || b == '\'') {
        quote_ = b;
        return 1;
      }
      if (b == '[' && at_ == At::Doctype) {
        at_ = At::Subset;
        inSubset_ = true;
        return 1;
      }
      if (b == '>') {
        if (at_ == At::Doctype) inSubset_ = false;
        at_ = at_ == At::Doctype ? At::Content : At::Subset;
        return 1;
      }
      return 0;
  }
  return 0;
}

}  // namespace sorvex
