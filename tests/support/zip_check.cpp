/*
 * Checks zip archives in process through libzip. One function reads back each entry and compares
 * its length and checksum with the header, noting every problem and going on to the next entry.
 * The other joins the contents of all readable entries into one text that a test can search.
 */
#include "support/zip_check.h"

#include <zip.h>

#include <array>
#include <cstdint>
#include <memory>

namespace sorvex::test {

namespace {

// Own CRC-32 (the zip polynomial), so the check does not rest on the library's verification alone.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t n) {
  // Built once, on the first call. Each table entry is one byte value taken through eight shifts,
  // lowest bit first, which is why the polynomial is in its reflected form.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The inversions at start and end cancel out between calls, so the result for one block can be
  // passed in with the next, starting from 0.
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

std::string ZipIntegrityErrors(const std::filesystem::path& archive) {
  int err = 0;
  // Closing through zip_discard drops the handle without writing anything, on every way out of the
  // function.
  std::unique_ptr<zip_t, decltype(&zip_discard)> z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err),
                                                    &zip_discard);
  if (!z) {
    // There is no archive handle to ask for a message, so the text is made from the error code.
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    std::string text = "not opened: " + std::string(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
  }
  std::string errors;
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count <= 0) return "no entries";
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), i, 0, &st) != 0) {
      errors += "entry " + std::to_string(i) + ": no header\n";
      continue;
    }
    const std::string name = st.name ? st.name : "?";
    // Declared inside the loop, so each entry is closed before the next opens and before the
    // archive itself.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z.get(), i, 0), &zip_fclose);
    if (!f) {
      errors += name + ": not opened: " + zip_strerror(z.get()) + "\n";
      continue;
    }
    std::uint32_t crc = 0;
    zip_uint64_t size = 0;
    unsigned char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(f.get(), buffer, sizeof buffer)) > 0) {
      crc = Crc32(crc, buffer, static_cast<std::size_t>(n));
      size += static_cast<zip_uint64_t>(n);
    }
    // The loop ends on 0 at the end of the data and on a negative number after a failure.
    if (n < 0) errors += name + ": read failed: " + zip_file_strerror(f.get()) + "\n";
    if ((st.valid & ZIP_STAT_SIZE) && size != st.size)
      errors += name + ": " + std::to_string(size) + " bytes read, header says " + std::to_string(st.size) + "\n";
    // A header without a CRC counts as an error, whereas a missing size only skips the comparison
    // above.
    if (!(st.valid & ZIP_STAT_CRC) || crc != st.crc) errors += name + ": CRC-32 does not match\n";
  }
  return errors;
}

std::optional<std::string> ZipEntriesText(const std::filesystem::path& archive) {
  int err = 0;
  zip_t* z = zip_open(archive.string().c_str(), ZIP_RDONLY, &err);
  if (!z) return std::nullopt;
  std::string all;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) continue;
    std::string data(st.size, '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    all += data + "\n";
  }
  zip_close(z);
  return all;
}

}  // namespace sorvex::test
