#pragma once
// What an XML audit file holds apart from its header: two files whose
// fingerprints agree hold the same records, whatever their creation date,
// software or header totals say. Element names (without prefix), attribute
// values and text (white space collapsed) outside the header count; the
// records of the bulk (transactions) are also fingerprinted on their own, so
// that a copy with other master data but the same bookings is known too.
#include <cstdint>
#include <filesystem>

namespace sorvex::xmlimport {

struct ContentFingerprint {
  bool whole = false;           // the file was parsed to its end; else nothing may be concluded
  std::uint64_t content = 0;    // everything outside the header
  std::uint64_t bulk = 0;       // the bulk records only
  std::int64_t bulkElements = 0;  // 0: the file has no bulk records
};

// Stops early (not whole) when the job is asked to stop.
ContentFingerprint FingerprintContent(const std::filesystem::path& file);

}  // namespace sorvex::xmlimport
