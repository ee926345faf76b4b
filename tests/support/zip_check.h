#pragma once
// In-process check of a written zip archive (as `unzip -t` would do it, without needing the tool).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvex::test {

// "" when the archive opens with a consistent central directory and every entry reads back whole, with as
// many bytes as its header says and a CRC-32 (computed here) equal to the stored one; otherwise what failed.
std::string ZipIntegrityErrors(const std::filesystem::path& archive);

// Every entry of a package (XLSX, ODS, GDPdU) as one text, each followed by
// a line break, in the order of its directory; nothing when the file does
// not open as a zip archive.
std::optional<std::string> ZipEntriesText(const std::filesystem::path& archive);

}  // namespace sorvex::test
