#pragma once
// Finding a name in a text whatever way it was written down: in any letter
// case (Unicode, not only ASCII), composed or decomposed accents, as part of
// a URL (%XX, '+' for a space) or a Windows path (backslashes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Replaces every written form of a set of names. Not thread-safe (one
// scratch buffer).
class NameReplacer {
 public:
  // Names shorter than three folded code points are left out, and so are
  // names the placeholder itself contains.
  NameReplacer(const std::vector<std::string>& names, std::string placeholder);
  bool empty() const { return names_.empty(); }
  // The text with each occurrence replaced by the placeholder (the longest
  // name wins where several start at one place), or nothing when the text
  // holds none.
  std::optional<std::string> Replace(std::string_view text);

 private:
  std::optional<std::string> ReplaceOnce(std::string_view text);
  std::vector<std::u32string> names_;  // folded, longest first
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byStart_;  // first three code points -> names
  std::vector<bool> pairs_;  // a hash of the first two code points of some name: most places start none
  std::string placeholder_;
  std::vector<FoldedChar> view_;
};

}  // namespace sorvex::tools
