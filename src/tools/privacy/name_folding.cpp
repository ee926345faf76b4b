/*
 * Rewrites a text as folded code points that each remember the bytes they came from, so that a
 * match found in the folded form can be traced back to the original. Text with a percent sign or
 * non-ASCII bytes goes through PercentDecoded, DecodeAt and the folding in `put`, and OrderMarks
 * finishes it. Plain ASCII goes straight to `put`.
 */
#include "tools/privacy/name_folding.h"

#include <algorithm>

namespace sorvex::tools {

namespace {

// Unused places in `to` are 0 and skipped. The table must be sorted by `from`, as FoldOf searches
// it by halves; kMarkClasses likewise by `mark`.
struct LetterFold {
  char32_t from;
  char32_t to[4];
};

struct MarkClassOf {
  char32_t mark;
  unsigned char cls;
};

#include "tools/privacy/letter_fold_table.inc"

constexpr char32_t kReplacementChar = 0xFFFD;

int MarkClass(char32_t ch) {
  if (ch < 0x300) return 0;
  const auto* end = std::end(kMarkClasses);
  const auto* it = std::lower_bound(std::begin(kMarkClasses), end, ch,
                                    [](const MarkClassOf& m, char32_t c) { return m.mark < c; });
  return it != end && it->mark == ch ? it->cls : 0;
}

// Tested after percent-decoding, so "%20", "+" and "%2B" all count as a space.
bool IsSpace(char32_t ch) {
  return ch == ' ' || (ch >= 0x09 && ch <= 0x0D) || ch == 0xA0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) ||
         ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000 || ch == '+';
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

struct SourcedByte {
  unsigned char byte;
  std::uint32_t begin;
  std::uint32_t end;
};

// %XX written as the byte it encodes.
void PercentDecoded(std::string_view text, std::vector<SourcedByte>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    // Both digits must lie within the text; otherwise the percent sign stays as it is, as in
    // "100%". Decoding happens once: "%2541" becomes "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back({static_cast<unsigned char>(hi * 16 + lo), static_cast<std::uint32_t>(i),
                       static_cast<std::uint32_t>(i + 3)});
        i += 3;
        continue;
      }
    }
    out.push_back({static_cast<unsigned char>(text[i]), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)});
    ++i;
  }
}

// The code point starting at bytes[at], and how many bytes it takes; an
// invalid or overlong sequence is one replacement character per byte.
char32_t DecodeAt(const std::vector<SourcedByte>& bytes, std::size_t at, std::size_t& length) {
  const unsigned char lead = bytes[at].byte;
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t cp;
  char32_t least;
  // C0 and C1 could only start an overlong sequence, and leads above F4 only code points past
  // 10FFFF. Example: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return kReplacementChar;
  }
  if (at + need >= bytes.size()) return kReplacementChar;
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned char next = bytes[at + k].byte;
    if ((next & 0xC0) != 0x80) return kReplacementChar;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 AF yields 0x2F, below the least 0x800. `length`
  // is still 1 here, so the caller resumes at the very next byte.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementChar;
  length = need + 1;
  return cp;
}

const LetterFold* FoldOf(char32_t ch) {
  const auto* end = std::end(kLetterFolds);
  const auto* it = std::lower_bound(std::begin(kLetterFolds), end, ch,
                                    [](const LetterFold& f, char32_t c) { return f.from < c; });
  return it != end && it->from == ch ? it : nullptr;
}

// Accents after one letter in canonical order, so that two decomposed
// spellings of one letter compare equal.
void OrderMarks(std::vector<FoldedChar>& view) {
  for (std::size_t i = 1; i < view.size(); ++i) {
    const int cls = MarkClass(view[i].ch);
    if (cls == 0) continue;
    for (std::size_t k = i; k > 0; --k) {
      const int before = MarkClass(view[k - 1].ch);
      // A letter (class 0) is never crossed, and marks of equal class keep their order, which
      // carries meaning. Swapping moves the source ranges along, so `begin` need not ascend in the
      // result.
      if (before == 0 || before <= cls) break;
      std::swap(view[k - 1], view[k]);
    }
  }
}

}  // namespace

void FoldForMatching(std::string_view text, std::vector<FoldedChar>& out) {
  out.clear();
  enum class Last { Other, Space, Backslash } last = Last::Other;
  const auto put = [&](char32_t cp, std::uint32_t begin, std::uint32_t end) {
    if (IsSpace(cp) || cp == '\\') {
      const Last kind = cp == '\\' ? Last::Backslash : Last::Space;
      // `last` equals `kind` only after an entry was put, so out.back() exists. Two blanks at 1
      // and 2 become one space over [1, 3). A "/" in the text itself is not merged: "//" stays
      // two.
      if (last == kind) {
        out.back().end = end;
      } else {
        out.push_back({kind == Last::Space ? U' ' : U'/', begin, end});
      }
      last = kind;
      return;
    }
    last = Last::Other;
    // The dotless i is the lower case of I in Turkish and an I in capitals
    // ("Kırmızı", "KIRMIZI"); a dot above an i or j adds nothing to it
    // (the dotted capital İ folds to i with that dot).
    const auto letter = [&](char32_t ch) {
      // The dropped dot's bytes are added to the letter's range, so a match ending on that letter
      // covers them too.
      if (ch == 0x307 && !out.empty() && out.back().end <= end && (out.back().ch == 'i' || out.back().ch == 'j')) {
        out.back().end = end;
        return;
      }
      out.push_back({ch == 0x131 ? U'i' : ch, begin, end});
    };
    if (cp >= 'A' && cp <= 'Z') {
      out.push_back({static_cast<char32_t>(cp + 32), begin, end});
    } else if (const LetterFold* f = cp >= 0xB5 ? FoldOf(cp) : nullptr) {
      // Every code point a letter folds to carries that letter's whole range.
      for (const char32_t to : f->to)
        if (to != 0) letter(to);
    } else {
      letter(cp);
    }
  };
  bool plain = true;  // ASCII without %XX: each byte is its own code point
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80 || ch == '%') {
      plain = false;
      break;
    }
  if (plain) {
    for (std::size_t i = 0; i < text.size(); ++i)
      put(static_cast<unsigned char>(text[i]), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
    return;
  }
  // Keeps its capacity between calls on the same thread; PercentDecoded empties it first.
  thread_local std::vector<SourcedByte> bytes;
  PercentDecoded(text, bytes);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length;
    const char32_t cp = DecodeAt(bytes, i, length);
    // The range runs from the first byte's source to the last one's: "%C3%A9" at the start of a
    // text is one code point over [0, 6).
    put(cp, bytes[i].begin, bytes[i + length - 1].end);
    i += length;
  }
  OrderMarks(out);
}

std::u32string FoldedCodePoints(std::string_view text) {
  std::vector<FoldedChar> view;
  FoldForMatching(text, view);
  std::u32string out;
  out.reserve(view.size());
  for (const FoldedChar& f : view) out += f.ch;
  return out;
}

}  // namespace sorvex::tools
