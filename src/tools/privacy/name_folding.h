#pragma once
// A text as it is compared when looking for a name, whatever way it was
// written down: in any letter case (Unicode, not only ASCII), composed or
// decomposed accents, as part of a URL (%XX, '+' for a space) or a Windows
// path (backslashes).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::tools {

// One code point of a folded text and the bytes [begin, end) of the
// original text it stands for.
struct FoldedChar {
  char32_t ch;
  std::uint32_t begin;
  std::uint32_t end;
};

// The text as it is compared: %XX decoded, '+' and every run of white
// space one space, every run of backslashes one '/', letters case-folded
// and decomposed, accents in canonical order. Invalid UTF-8 bytes become
// U+FFFD.
void FoldForMatching(std::string_view text, std::vector<FoldedChar>& out);
std::u32string FoldedCodePoints(std::string_view text);

}  // namespace sorvex::tools
