#include "formats/clair/clair_encoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sorvex::clair {

namespace {

bool westernLetter(std::uint32_t c) {
  return (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x152 || c == 0x153 || c == 0x178;
}
bool upper(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x152 || c == 0x178;
}
bool lower(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0x153; }
bool otherLetter(std::uint32_t c) { return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF); }
// Euro, cent, pound, yen, peseta and guilder.
bool currency(std::uint32_t c) {
  return c == 0x20AC || c == 0xA2 || c == 0xA3 || c == 0xA5 || c == 0x20A7 || c == 0x192;
}
bool letter(std::uint32_t c) { return upper(c) || lower(c) || westernLetter(c) || otherLetter(c); }

std::uint32_t charAt(TextEncoding page, std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  return HighByteCodePoint(page, static_cast<unsigned char>(bytes[at]));
}

bool high(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool wordBreak(char c) { return c == ' ' || c == '\0' || c == '\t'; }

// The word around bytes[at], at most `limit` bytes on each side.
std::string_view wordAround(std::string_view bytes, std::size_t at, std::size_t end) {
  constexpr std::size_t kLimit = 24;
  std::size_t from = at;
  while (from > 0 && at - from < kLimit && !wordBreak(bytes[from - 1])) --from;
  std::size_t to = end;
  while (to < bytes.size() && to - end < kLimit && !wordBreak(bytes[to])) ++to;
  return bytes.substr(from, to - from);
}

std::string decoded(std::string_view bytes, TextEncoding page) {
  std::string out;
  for (char c : bytes) {
    const std::uint32_t cp = HighByteCodePoint(page, static_cast<unsigned char>(c));
    AppendUtf8(out, cp == 0 && c != '\0' ? static_cast<unsigned char>(c) : cp);
  }
  return out;
}

// The Windows-1252 byte of a character, or 0 when it has none.
unsigned char windows1252Byte(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (unsigned b = 0x80; b <= 0x9F; ++b)
    if (HighByteCodePoint(TextEncoding::Windows1252, static_cast<unsigned char>(b)) == cp)
      return static_cast<unsigned char>(b);
  return 0;
}

std::uint32_t decodeUtf8(std::string_view s, std::size_t at, std::size_t n) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  if (n == 1) return b(0);
  std::uint32_t cp = b(0) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

// The UTF-8 sequence at `at` is a character Western European text holds
// (the accented letters and signs of Latin-1 and Latin Extended-A, the euro):
// other sequences are far more likely letters of the code page that happen
// to form UTF-8.
bool westernUtf8(std::string_view s, std::size_t at, std::size_t n) {
  const std::uint32_t cp = decodeUtf8(s, at, n);
  return (cp >= 0xA0 && cp <= 0x17F) || cp == 0x20AC;
}

// Where the first byte above 127 is, eight bytes at a time (most lines have
// none).
std::size_t FirstHighByte(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  for (; i < bytes.size(); ++i)
    if (high(bytes[i])) return i;
  return bytes.size();
}

}  // namespace

std::string CodePageName(TextEncoding page) {
  switch (page) {
    case TextEncoding::Windows1252: return "Windows-1252";
    case TextEncoding::Cp850: return "DOS-codetabel 850";
    case TextEncoding::Cp437: return "DOS-codetabel 437";
    case TextEncoding::Latin1: return "ISO-8859-1";
    case TextEncoding::ASCII: return "ASCII";
    case TextEncoding::UTF8: return "UTF-8";
  }
  return {};
}

std::string EncodingName(const EncodingChoice& choice) {
  std::string name = CodePageName(choice.encoding);
  const bool dos = choice.encoding == TextEncoding::Cp850 || choice.encoding == TextEncoding::Cp437;
  if (dos && choice.dosPagesAlike) return "DOS-codetabel 437 of 850 (die lezen elk teken van dit bestand hetzelfde)";
  return name;
}

int CodePagePoints(TextEncoding page, std::string_view bytes, std::size_t at) {
  const std::uint32_t c = charAt(page, bytes, at);
  if (c == 0 || (c >= 0x80 && c <= 0x9F)) return -4;
  const std::uint32_t prev = at > 0 ? charAt(page, bytes, at - 1) : 0;
  const std::uint32_t next = charAt(page, bytes, at + 1);
  if (currency(c)) return letter(prev) || letter(next) ? 0 : 3;
  if (otherLetter(c)) return 1;
  if (!westernLetter(c)) return 0;
  const bool fits = lower(c) ? !upper(next) && (letter(prev) || letter(next))
                             : (!letter(prev) && letter(next)) || (upper(prev) && !lower(next));
  return fits ? 3 : 2;
}

void EncodingEvidence::line(std::string_view bytes, std::int64_t lineNo) {
  const std::size_t first = FirstHighByte(bytes);
  if (first == bytes.size()) return;
  if (firstLine_ == 0) firstLine_ = lineNo;
  if (utf8_ && !IsValidUtf8(bytes)) utf8_ = false;
  for (std::size_t i = first; i < bytes.size(); i += 1 + FirstHighByte(bytes.substr(i + 1))) {
    ++highBytes_;
    seen_.set(static_cast<unsigned char>(bytes[i]) - 0x80);
    for (std::size_t k = 0; k < kCodePages.size(); ++k) points_[k] += CodePagePoints(kCodePages[k], bytes, i);
  }
}

EncodingChoice EncodingEvidence::decide() const {
  EncodingChoice c;
  c.highBytes = highBytes_;
  c.firstLine = firstLine_;
  c.points = points_;
  if (utf8_) return c;
  std::size_t best = 0;
  for (std::size_t k = 1; k < kCodePages.size(); ++k)
    if (points_[k] > points_[best]) best = k;
  c.encoding = kCodePages[best];
  c.noneFits = points_[best] <= 0;
  c.dosPagesAlike = true;
  for (unsigned b = 0; b < 128; ++b)
    if (seen_.test(b) && HighByteCodePoint(TextEncoding::Cp850, static_cast<unsigned char>(0x80 + b)) !=
                             HighByteCodePoint(TextEncoding::Cp437, static_cast<unsigned char>(0x80 + b)))
      c.dosPagesAlike = false;
  return c;
}

Contradiction FindContradiction(std::string_view bytes, TextEncoding encoding) {
  Contradiction out;
  if (FirstHighByte(bytes) == bytes.size()) return out;
  if (encoding != TextEncoding::UTF8) {
    for (std::size_t i = FirstHighByte(bytes); i < bytes.size(); i += 1 + FirstHighByte(bytes.substr(i + 1))) {
      if (HighByteCodePoint(encoding, static_cast<unsigned char>(bytes[i])) == 0) {
        out.byte = static_cast<unsigned char>(bytes[i]);
        out.shown = decoded(wordAround(bytes, i, i + 1), encoding);
        return out;
      }
      if (const std::size_t n = Utf8SequenceAt(bytes, i); n >= 2 && westernUtf8(bytes, i, n)) {
        const std::string_view word = wordAround(bytes, i, i + n);
        out.shown = decoded(word, encoding);
        out.asUtf8 = IsValidUtf8(word) ? std::string(word) : std::string(bytes.substr(i, n));
        return out;
      }
    }
    return out;
  }
  // The characters taken back to the bytes Windows-1252 gives them; a run of
  // them that is UTF-8 is UTF-8 text that was read as Windows-1252 and
  // written again as UTF-8.
  std::string back;
  std::vector<std::size_t> starts;  // offset in `bytes` of each character of `back`
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = std::max<std::size_t>(Utf8SequenceAt(bytes, i), 1);
    const unsigned char b = windows1252Byte(decodeUtf8(bytes, i, n));
    back += static_cast<char>(n > 1 && b < 0x80 ? '\0' : b);
    starts.push_back(i);
    i += n;
  }
  starts.push_back(bytes.size());
  for (std::size_t k = 0; k < back.size(); ++k) {
    if (!high(back[k])) continue;
    const std::size_t n = Utf8SequenceAt(back, k);
    if (n < 2 || !westernUtf8(back, k, n)) continue;
    const std::string_view word = wordAround(bytes, starts[k], starts[k + n]);
    out.shown.assign(word);
    // The word taken back as a whole, where every character of it can be.
    std::string wordBack;
    for (std::size_t j = 0; j < word.size();) {
      const std::size_t m = std::max<std::size_t>(Utf8SequenceAt(word, j), 1);
      wordBack += static_cast<char>(windows1252Byte(decodeUtf8(word, j, m)));
      j += m;
    }
    out.asUtf8 = IsValidUtf8(wordBack) && wordBack.find('\0') == std::string::npos ? wordBack
                                                                                    : back.substr(k, n);
    return out;
  }
  return out;
}

}  // namespace sorvex::clair
