#include "formats/clair/clair_encoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace sorvex::clair {

namespace {

bool upper(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x152 || c == 0x160 ||
         c == 0x178 || c == 0x17D;
}
bool lower(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0x153 || c == 0x161 ||
         c == 0x17E;
}
// Letters of Windows-1252 beyond Latin-1, rarer in the files' languages.
bool rareLatin(std::uint32_t c) { return c == 0x160 || c == 0x161 || c == 0x17D || c == 0x17E || c == 0x178; }
// Icelandic letters, rarest of all.
bool rarest(std::uint32_t c) { return c == 0xD0 || c == 0xF0 || c == 0xDD || c == 0xFD || c == 0xDE || c == 0xFE; }
bool otherLetter(std::uint32_t c) { return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF); }
// Euro, cent, pound, yen, peseta and guilder.
bool currency(std::uint32_t c) {
  return c == 0x20AC || c == 0xA2 || c == 0xA3 || c == 0xA5 || c == 0x20A7 || c == 0x192;
}
bool letter(std::uint32_t c) { return upper(c) || lower(c) || otherLetter(c); }
bool digit(std::uint32_t c) { return c >= '0' && c <= '9'; }
// The line's edge, a NUL of the padding, a space or a tab.
bool blank(std::uint32_t c) { return c == 0 || c == ' ' || c == '\t'; }
bool boxLine(std::uint32_t c) { return c >= 0x2500 && c <= 0x257F; }
// What stands beside box drawing in a drawn line or table.
bool frame(std::uint32_t c) {
  return blank(c) || boxLine(c) || c == '-' || c == '=' || c == '|' || c == '+' || c == '_' || c == ':';
}
bool vowel(std::uint32_t c) {
  constexpr std::string_view kAscii = "aeiouyAEIOUY";
  if (c < 0x80) return kAscii.find(static_cast<char>(c)) != std::string_view::npos;
  return c >= 0xC0 && c <= 0xFF && c != 0xC7 && c != 0xE7 && c != 0xD0 && c != 0xF0 && c != 0xD1 && c != 0xF1 &&
         c != 0xDE && c != 0xFE && c != 0xDF && c != 0xD7 && c != 0xF7;
}
// A vowel with an acute, grave, circumflex or tilde: rare between two vowels.
bool markedVowel(std::uint32_t c) {
  constexpr std::u32string_view kPlain = U"\u00e4\u00eb\u00ef\u00f6\u00fc\u00ff\u00c4\u00cb\u00cf\u00d6\u00dc\u00e5"
                                         U"\u00c5\u00e6\u00c6\u00f8\u00d8";
  return c >= 0x80 && vowel(c) && kPlain.find(static_cast<char32_t>(c)) == std::u32string_view::npos;
}

// The points of a letter by how it fits its word.
int letterPoints(std::uint32_t c, std::uint32_t p, std::uint32_t n) {
  if (c == p || c == n) return -2;  // a drawn line read as letters ("ÄÄÄ")
  const bool lp = letter(p), ln = letter(n);
  if (!lp && !ln) {
    if (digit(p) && digit(n)) return -2;
    if (digit(p) || digit(n)) return 0;
    // Words of one letter: French and Dutch "à", Danish "Ø" and "Å".
    if (c == 0xE0) return 3;
    return c == 0xD8 || c == 0xC0 || c == 0xC5 ? 2 : 0;
  }
  if (lower(c)) {
    if (upper(n)) return 0;
    if (markedVowel(c) && vowel(p) && vowel(n)) return 1;
    // Hardly a word starts with a grave accent.
    if (!lp && (c == 0xE8 || c == 0xEC || c == 0xF2 || c == 0xF9)) return 2;
    return 3;
  }
  if (!lp) return 3;                   // a capital that starts a word
  if (upper(p)) return lower(n) ? 2 : 3;  // in a word of capitals
  return -2;                           // a capital after a small letter
}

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

std::string decodedIn(std::string_view bytes, TextEncoding page) {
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

// Latin letters and signs, the euro, typographic punctuation and the
// trade mark: what Western European text holds outside ASCII.
bool westernText(std::uint32_t cp) {
  return (cp >= 0xA0 && cp <= 0x17F) || (cp >= 0x2010 && cp <= 0x203A) || cp == 0x20AC || cp == 0x2122;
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

std::string ReadInCodePage(std::string_view bytes, TextEncoding page) { return decodedIn(bytes, page); }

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
  const std::string name = CodePageName(choice.codePage);
  const bool dos = choice.codePage == TextEncoding::Cp850 || choice.codePage == TextEncoding::Cp437;
  if (dos && choice.dosPagesAlike) return "DOS-codetabel 437 of 850 (die lezen elk teken van dit bestand hetzelfde)";
  return name;
}

std::string ShortEncodingName(const EncodingChoice& choice) {
  const bool dos = choice.encoding == TextEncoding::Cp850 || choice.encoding == TextEncoding::Cp437;
  return dos && choice.dosPagesAlike ? "DOS-codetabel 437 of 850" : CodePageName(choice.encoding);
}

int CodePagePoints(TextEncoding page, std::string_view bytes, std::size_t at) {
  const std::uint32_t c = charAt(page, bytes, at);
  if (c == 0 || (c >= 0x80 && c <= 0x9F)) return -4;
  const std::uint32_t p = at > 0 ? charAt(page, bytes, at - 1) : 0;
  const std::uint32_t n = charAt(page, bytes, at + 1);
  const std::uint32_t p2 = at > 1 ? charAt(page, bytes, at - 2) : 0;
  const std::uint32_t n2 = charAt(page, bytes, at + 2);
  const bool lp = letter(p), ln = letter(n), dp = digit(p), dn = digit(n), bp = blank(p), bn = blank(n);
  const bool inWord = lp && ln;
  // A number directly beside it or across one space.
  const bool numberBefore = dp || (p == ' ' && digit(p2));
  const bool numberAfter = dn || (n == ' ' && digit(n2));
  const bool opens = (bp || p == '(') && (ln || dn);
  switch (c) {
    case 0xDF: return vowel(p) ? 4 : -2;  // ß follows a (long) vowel
    case 0xA0: return dp && dn ? 4 : inWord ? 2 : !bp && !bn ? 3 : 1;
    // After a letter, or the Dutch elisions ’t, ’s and ’n.
    case 0x2019:
      return lp ? 4 : bp && ln ? ((n == 't' || n == 's' || n == 'n') && !letter(n2) ? 4 : 2) : 0;
    case 0x2018: return opens ? 4 : inWord ? 3 : 0;
    case 0x201A: return opens ? 2 : inWord ? -2 : 0;
    case 0x201C:
    case 0x201E: return opens ? 4 : inWord ? -2 : 0;
    case 0x201D: return (lp || dp || p == '.' || p == '!' || p == '?') && !ln && !dn ? 4 : inWord ? -2 : 0;
    case 0x2013:
    case 0x2014: return (bp && bn) || (dp && dn) ? 4 : inWord ? 3 : bp || bn ? 2 : 0;
    case 0x2026: return (lp || dp || p == '.') && !ln && !dn ? 4 : bp && bn ? 1 : inWord ? -2 : 0;
    case 0x2022: return bp && (bn || ln || dn) ? 4 : inWord ? -2 : 0;
    case 0x2030: return numberBefore ? 4 : inWord ? -2 : 0;
    case 0x2122: return (lp || dp) && !ln ? 4 : inWord ? -2 : 0;
    case 0xD7:
    case 0xF7: return numberBefore && numberAfter ? 4 : inWord ? -2 : 0;
    case 0xBC:
    case 0xBD:
    case 0xBE: return (dp || bp) && !ln && !dn ? 4 : inWord ? -2 : 0;
    case 0xB0: return numberBefore || n == 'C' || n == 'F' ? 3 : inWord ? -2 : 0;
    case 0xB2:
    case 0xB3: return (dp || p == 'm') && !ln && !dn ? 4 : lp && !ln && !dn ? 3 : inWord ? -2 : 0;
    case 0xB9: return (dp || lp) && !ln && !dn ? 3 : inWord ? -2 : 0;
    case 0xAA:
    case 0xBA: return (dp || p == 'N' || p == 'n') && !ln ? 3 : inWord ? -2 : 0;
    case 0xAB: return opens ? 4 : inWord ? -2 : 0;
    case 0xBB: return (lp || dp || p == '.' || p == '!' || p == '?') && !ln && !dn ? 4 : inWord ? -2 : 0;
    case 0xA9: return (dn || n == ' ' || lp) && !inWord ? 3 : inWord ? -2 : 0;
    case 0xAE: return lp && !ln ? 3 : inWord ? -2 : 0;
    case 0xB1: return numberAfter ? 3 : inWord ? -2 : 0;
    case 0xA7: return bp && numberAfter ? 3 : inWord ? -2 : 0;
    default: break;
  }
  if (currency(c)) return numberBefore || numberAfter ? 3 : inWord ? -2 : c == 0x20AC ? 2 : 0;
  if (boxLine(c)) return frame(p) && frame(n) ? 4 : frame(p) || frame(n) ? 1 : -2;
  if (upper(c) || lower(c)) {
    const int points = letterPoints(c, p, n);
    return rarest(c) ? std::min(points, 1) : rareLatin(c) ? std::min(points, 2) : points;
  }
  if (otherLetter(c)) return 1;
  return inWord ? -2 : 0;
}

void EncodingEvidence::line(std::string_view bytes, std::int64_t lineNo) {
  const std::size_t first = FirstHighByte(bytes);
  if (first == bytes.size()) return;
  const auto next = [&](std::size_t i) { return i + 1 + FirstHighByte(bytes.substr(i + 1)); };
  // What comes before the first byte above 127 is ASCII, valid UTF-8.
  if (IsValidUtf8(bytes.substr(first))) {
    ++utf8Lines_;
    for (std::size_t i = first; i < bytes.size(); i = next(i)) ++highBytes_;
    return;
  }
  ++codePageLines_;
  if (firstLine_ == 0) firstLine_ = lineNo;
  for (std::size_t i = first; i < bytes.size(); i = next(i)) {
    ++highBytes_;
    ++codePageBytes_;
    const unsigned b = static_cast<unsigned char>(bytes[i]) - 0x80;
    if (!seen_.test(b)) {
      seen_.set(b);
      words_[b].assign(wordAround(bytes, i, i + 1));
      wordLines_[b] = lineNo;
    }
    for (std::size_t k = 0; k < kCodePages.size(); ++k) points_[k] += CodePagePoints(kCodePages[k], bytes, i);
  }
}

// Less than one byte that reads clearly better: the file's own words do not
// tell the two pages apart.
constexpr std::int64_t kClose = 4;

EncodingChoice EncodingEvidence::decide() const {
  EncodingChoice c;
  c.highBytes = highBytes_;
  c.codePageBytes = codePageBytes_;
  c.firstLine = firstLine_;
  c.utf8Lines = utf8Lines_;
  c.codePageLines = codePageLines_;
  c.points = points_;
  if (codePageLines_ == 0) return c;
  std::size_t best = 0;
  for (std::size_t k = 1; k < kCodePages.size(); ++k)
    if (points_[k] > points_[best]) best = k;
  c.codePage = kCodePages[best];
  c.encoding = utf8Lines_ > codePageLines_ ? TextEncoding::UTF8 : c.codePage;
  c.noneFits = points_[best] <= 0;
  const auto differs = [&](TextEncoding a, TextEncoding b) {
    for (unsigned k = 0; k < 128; ++k)
      if (seen_.test(k) && HighByteCodePoint(a, static_cast<unsigned char>(0x80 + k)) !=
                               HighByteCodePoint(b, static_cast<unsigned char>(0x80 + k)))
        return true;
    return false;
  };
  c.dosPagesAlike = !differs(TextEncoding::Cp850, TextEncoding::Cp437);
  // The best of the pages that read the file otherwise.
  std::optional<std::size_t> second;
  for (std::size_t k = 0; k < kCodePages.size(); ++k)
    if (k != best && differs(kCodePages[best], kCodePages[k]) && (!second || points_[k] > points_[*second]))
      second = k;
  if (!second || points_[*second] <= 0) return c;
  const std::int64_t margin = points_[best] - points_[*second];
  if (margin >= kClose) return c;
  c.close = true;
  c.runnerUp = kCodePages[*second];
  for (unsigned k = 0; k < 128; ++k) {
    const auto b = static_cast<unsigned char>(0x80 + k);
    if (!seen_.test(k) || HighByteCodePoint(c.codePage, b) == HighByteCodePoint(c.runnerUp, b)) continue;
    c.doubtful.push_back({wordLines_[k], ReadInCodePage(words_[k], c.codePage), ReadInCodePage(words_[k], c.runnerUp)});
  }
  std::stable_sort(c.doubtful.begin(), c.doubtful.end(),
                   [](const DoubtfulWord& a, const DoubtfulWord& b) { return a.line < b.line; });
  return c;
}

TextEncoding LineEncoding(std::string_view bytes, const EncodingChoice& file) {
  std::size_t i = FirstHighByte(bytes);
  if (i == bytes.size()) return file.encoding;
  if (!IsValidUtf8(bytes.substr(i))) return file.codePage;
  if (file.encoding == TextEncoding::UTF8) return TextEncoding::UTF8;
  // In a file of a code page, only text a Western European producer writes
  // in UTF-8; other sequences are more likely letters of the code page.
  while (i < bytes.size()) {
    const std::size_t n = Utf8SequenceAt(bytes, i);
    if (n >= 2 && !westernText(decodeUtf8(bytes, i, n))) return file.codePage;
    i += n == 0 ? 1 : n;
  }
  return TextEncoding::UTF8;
}

Contradiction FindContradiction(std::string_view bytes, TextEncoding encoding) {
  Contradiction out;
  if (FirstHighByte(bytes) == bytes.size()) return out;
  if (encoding != TextEncoding::UTF8) {
    for (std::size_t i = FirstHighByte(bytes); i < bytes.size(); i += 1 + FirstHighByte(bytes.substr(i + 1))) {
      if (HighByteCodePoint(encoding, static_cast<unsigned char>(bytes[i])) == 0) {
        out.byte = static_cast<unsigned char>(bytes[i]);
        out.shown = decodedIn(wordAround(bytes, i, i + 1), encoding);
        return out;
      }
      if (const std::size_t n = Utf8SequenceAt(bytes, i); n >= 2 && westernUtf8(bytes, i, n)) {
        const std::string_view word = wordAround(bytes, i, i + n);
        out.shown = decodedIn(word, encoding);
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
