#pragma once
// Tells an input file's format from its first bytes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::database {

inline constexpr std::size_t kRecognitionSampleSize = 5000;

struct Recognition {
  std::string code;      // format code, "00" when not recognised
  std::string mainType;  // "FIN", "SAL", "POS" or "RIT"; empty with "00"
};

// The mark of XAF 4.0. A file that holds it in its first bytes is taken for
// XAF 4.0, and the reader takes any namespace that holds it for XAF 4.0's,
// so that every file recognised as XAF 4.0 is also read as one (the
// published namespace ends in it; files also write it with a "/" after it).
inline constexpr std::string_view kXaf4Mark = "structures/XmlauditfileXAF_4.0";
bool HoldsXaf4Mark(std::string_view text);

// Markers are compared as single bytes, ignoring the case of ASCII letters.
Recognition RecogniseSample(std::string_view sample);
// Reads at most the sample size; a missing or unreadable file gives "00".
Recognition RecogniseFile(const std::filesystem::path& file);

// UTF-16 files are not read (their markers are never found, since they are
// compared as single bytes). A file that begins with a UTF-16 byte-order mark,
// or with "<" and "?" each beside a zero byte, is told apart from a file of
// an unknown kind so that the user learns how to convert it.
bool LooksLikeUtf16(std::string_view sample);
bool IsUtf16File(const std::filesystem::path& file);
inline constexpr std::string_view kUtf16NotRead =
    "Dit bestand is opgeslagen als UTF-16; Sorvex leest geen UTF-16-bestanden. "
    "Zet het bestand eerst om naar UTF-8, bijvoorbeeld met \"iconv -f UTF-16 -t UTF-8 invoer.xaf > uitvoer.xaf\" "
    "of door het in een teksteditor op te slaan als UTF-8, verander in de eerste regel encoding=\"UTF-16\" in "
    "encoding=\"UTF-8\" en lees het daarna opnieuw in.";

}  // namespace sorvex::database
