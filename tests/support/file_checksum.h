#pragma once
// A checksum of a file's bytes (64-bit FNV-1a and the size), so that tests
// can say a file is byte-for-byte unchanged without printing its content.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sorvex::test {

inline std::string FileChecksum(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "<missing>";
  std::uint64_t h = 1469598103934665603ull;
  std::uint64_t size = 0;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it, ++size) {
    h ^= static_cast<unsigned char>(*it);
    h *= 1099511628211ull;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%016llx/%llu", static_cast<unsigned long long>(h),
                static_cast<unsigned long long>(size));
  return text;
}

}  // namespace sorvex::test
