#pragma once
// The character set of a flat audit file, decided once from all its bytes.
// The format writes UTF-8, but files of older (DOS and Windows) software are
// in a single-byte code page; a file never switches between them per line.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/encoding.h"

namespace sorvex::clair {

// The code pages a flat file's text may be in, in the order a tie goes.
inline constexpr std::array<TextEncoding, 3> kCodePages = {TextEncoding::Windows1252, TextEncoding::Cp850,
                                                          TextEncoding::Cp437};

struct EncodingChoice {
  TextEncoding encoding = TextEncoding::UTF8;
  // Bytes above 127 in the file, and the first line holding one.
  std::int64_t highBytes = 0;
  std::int64_t firstLine = 0;
  // Points of each code page of kCodePages (see EncodingEvidence).
  std::array<std::int64_t, kCodePages.size()> points{};
  // Code pages 850 and 437 give every byte above 127 of the file the same
  // character, so the file's text does not tell them apart.
  bool dosPagesAlike = false;
  // No code page earns points: its bytes above 127 read as letters in none.
  bool noneFits = false;
};

// The name of a code page as the report gives it ("DOS-codetabel 850").
std::string CodePageName(TextEncoding page);
// The file's encoding as the report names it.
std::string EncodingName(const EncodingChoice& choice);

// Collects the evidence line by line. A file that is valid UTF-8 as a whole
// is UTF-8. Otherwise each byte above 127 earns points under each code page
// for the character it stands for there:
//   - a letter of the Western European alphabets (the accented letters of
//     Latin-1, æ, ø, ß, œ): 3 points when its case fits its neighbours (a
//     small letter in a word and not followed by a capital; a capital that
//     starts a word or stands in a word of capitals), 2 when it does not (a
//     capital after a small letter, a letter standing alone);
//   - a currency sign (euro, cent, pound, yen, peseta, guilder) apart from
//     letters: 3 (amounts are what these files hold); inside a word: 0;
//   - another letter (Greek, other Latin): 1;
//   - box drawing, other signs and punctuation: 0;
//   - a control character or a byte the code page has no character for: -4.
// The code page with the most points is the file's; a tie goes to the first
// of kCodePages. So DOS's ü and é (0x81, 0x82) beat Windows-1252's nothing
// and "‚", and Windows-1252's é (0xE9) beats 850's capital Ú inside a word.
class EncodingEvidence {
 public:
  // One line of the file, without its line end.
  void line(std::string_view bytes, std::int64_t lineNo);
  EncodingChoice decide() const;

 private:
  bool utf8_ = true;
  std::int64_t highBytes_ = 0;
  std::int64_t firstLine_ = 0;
  std::array<std::int64_t, kCodePages.size()> points_{};
  std::bitset<128> seen_;
};

// The points of the byte `bytes[at]` (above 127) under `page`, its
// neighbours in the line deciding whether its case fits.
int CodePagePoints(TextEncoding page, std::string_view bytes, std::size_t at);

// A place where a line contradicts its file's encoding: bytes that form
// UTF-8 in a file of a single-byte code page (the line, or text in it, was
// UTF-8), characters that taken back to Windows-1252 form UTF-8 in a UTF-8
// file (text encoded twice, "CafÃ©"), or a byte the code page has no
// character for.
struct Contradiction {
  std::string shown;   // the word as the line is read
  std::string asUtf8;  // the same word read as UTF-8; empty for a byte without character
  unsigned char byte = 0;  // the byte without character, when that is what was found
  bool found() const { return !shown.empty() || byte != 0; }
};
// `bytes` is the line as the file has it, `encoding` the file's.
Contradiction FindContradiction(std::string_view bytes, TextEncoding encoding);

}  // namespace sorvex::clair
