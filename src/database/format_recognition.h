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

// Markers are compared as single bytes, ignoring the case of ASCII letters.
Recognition RecogniseSample(std::string_view sample);
// Reads at most the sample size; a missing or unreadable file gives "00".
Recognition RecogniseFile(const std::filesystem::path& file);

}  // namespace sorvex::database
