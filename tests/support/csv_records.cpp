/*
 * Splits CSV text into records in one pass over the characters, with one flag telling whether a
 * comma or line end counts as data.
 */
#include "support/csv_records.h"

#include <gtest/gtest.h>

namespace sorvex::test {

std::vector<CsvRecord> ParseCsv(const std::string& t) {
  std::vector<CsvRecord> out;
  CsvRecord rec;
  std::string f;
  bool quoted = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (quoted) {
      // Looks one character ahead, so "a""b" gives a"b instead of ending the field at the second
      // quote.
      if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
        f += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        f += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rec.push_back(f);
      f.clear();
    } else if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      rec.push_back(f);
      out.push_back(rec);
      rec.clear();
      f.clear();
      ++i;
    } else {
      // A lone CR or LF outside quotes also lands here as data.
      f += c;
    }
  }
  EXPECT_TRUE(f.empty() && rec.empty()) << "text after the last CR LF";
  return out;
}

}  // namespace sorvex::test
