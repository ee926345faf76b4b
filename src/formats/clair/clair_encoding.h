#pragma once
// The character set of a flat audit file, decided once from all its bytes.
// The format writes UTF-8, but files of older (DOS and Windows) software are
// in a single-byte code page; a file never switches between them per line.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"

namespace sorvex::clair {

// The code pages a flat file's text may be in, in the order a tie goes.
inline constexpr std::array<TextEncoding, 3> kCodePages = {TextEncoding::Windows1252, TextEncoding::Cp850,
                                                          TextEncoding::Cp437};

// A word whose bytes two code pages read differently.
struct DoubtfulWord {
  std::int64_t line = 0;
  std::string chosen;  // as read
  std::string other;   // as the runner-up would read it
};

struct EncodingChoice {
  // The file's encoding: UTF-8 when more of its lines with bytes above 127
  // are UTF-8 than are not.
  TextEncoding encoding = TextEncoding::UTF8;
  // The code page of the lines that are no UTF-8.
  TextEncoding codePage = TextEncoding::Windows1252;
  // Bytes above 127 in the file; those in lines that are no UTF-8; the
  // first such line.
  std::int64_t highBytes = 0;
  std::int64_t codePageBytes = 0;
  std::int64_t firstLine = 0;
  // Lines with bytes above 127 that are UTF-8, and those that are not.
  std::int64_t utf8Lines = 0;
  std::int64_t codePageLines = 0;
  // Points of each code page of kCodePages (see EncodingEvidence).
  std::array<std::int64_t, kCodePages.size()> points{};
  // Code pages 850 and 437 give every byte above 127 of the file the same
  // character, so the file's text does not tell them apart.
  bool dosPagesAlike = false;
  // No code page earns points: its bytes above 127 read as letters in none.
  bool noneFits = false;
  // The code page that came second where its points came close, and the
  // words it reads otherwise (the first of each byte that differs).
  bool close = false;
  TextEncoding runnerUp = TextEncoding::Windows1252;
  std::vector<DoubtfulWord> doubtful;
};

// The name of a code page as the report gives it ("DOS-codetabel 850").
std::string CodePageName(TextEncoding page);
// The code page of the file's lines that are no UTF-8 as the report names
// it, saying where 850 and 437 read them alike.
std::string EncodingName(const EncodingChoice& choice);
// The file's encoding in a few words ("UTF-8", "DOS-codetabel 437 of 850").
std::string ShortEncodingName(const EncodingChoice& choice);

// Collects the evidence line by line. A file without a line that is no
// UTF-8 is UTF-8. The bytes above 127 of the other lines earn points under
// each code page for what that page makes of them in their place:
//   - a letter (the accented letters of Latin-1, æ, ø, œ): 3 when its case
//     fits its word (a small letter in a word and not followed by a
//     capital; a capital that starts a word or stands in a word of
//     capitals); 2 for a capital standing alone and for è ì ò ù starting a
//     word; 1 for an accented vowel between two vowels ("Straáe") and for
//     Icelandic letters; 0 for a small letter before a capital; against it
//     (-2) a capital after a small letter, a letter between digits or the
//     same letter repeated (a line of box drawing read as "ÄÄÄ");
//   - ß: 4 after a vowel, -2 after a consonant or starting a word;
//   - a mark in its place, 4: ’ after a letter or in ’t, ’s, ’n; – and —
//     between words or digits (3 between letters); “ „ ‘ before a word, ”
//     after one; … after a word; • before one; a no-break space between
//     digits (3 between words, 2 inside one); × ÷ between numbers; ½ ¼ ¾
//     after a digit or apart; ‰ ™ after a number or word; « before a word
//     and » after one; ² ³ after a digit or m (3 after another letter); 3
//     for ° after a number or before C or F, º ª after a digit or N, ± and §
//     before a number, © beside a number or word and ® after a word;
//   - box drawing among box drawing, spaces and separators (- = | + _ :): 4;
//     with one such neighbour 1; between letters or digits -2; shading 0;
//   - a currency sign beside a number: 3; the euro apart from one: 2;
//   - any other sign inside a word: -2; elsewhere 0; another letter 1;
//   - a control character or a byte the code page has no character for: -4.
// The code page with the most points reads those lines; a tie goes to the
// first of kCodePages. Where the runner-up comes within 4 points, the words
// it reads otherwise are kept for the report. The file is UTF-8 when more of
// its lines with bytes above 127 are UTF-8 than are not.
class EncodingEvidence {
 public:
  // One line of the file, without its line end.
  void line(std::string_view bytes, std::int64_t lineNo);
  EncodingChoice decide() const;

 private:
  std::int64_t highBytes_ = 0;
  std::int64_t codePageBytes_ = 0;
  std::int64_t firstLine_ = 0;
  std::int64_t utf8Lines_ = 0;
  std::int64_t codePageLines_ = 0;
  std::array<std::int64_t, kCodePages.size()> points_{};
  std::bitset<128> seen_;
  // The first word holding each byte above 127, and its line.
  std::array<std::string, 128> words_;
  std::array<std::int64_t, 128> wordLines_{};
};

// The encoding a line is cut into fields in: UTF-8 for a line that is UTF-8
// where the file is, or where its characters outside ASCII are all Western
// European ones; otherwise the file's code page.
TextEncoding LineEncoding(std::string_view bytes, const EncodingChoice& file);

// `bytes` read in `page` as UTF-8 text.
std::string ReadInCodePage(std::string_view bytes, TextEncoding page);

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
