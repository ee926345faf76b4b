#include "manualimport/csv_lines.h"

#include <cstring>

#include "core/encoding.h"
#include "database/format_recognition.h"

namespace sorvex::manualimport {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t' || c == '|'; }

// Splits with the quote at `plainQuote` taken as text. Returns where the
// quote that is still open at the line end stands, or kNone.
std::size_t SplitWith(std::string_view line, std::size_t plainQuote, std::vector<std::string>& fields,
                      char& separator) {
  fields.clear();
  std::string field;
  separator = '\0';
  bool quoted = false;
  std::size_t openedAt = kNone;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && i != plainQuote) {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
        openedAt = i;
      }
    } else if (!quoted && IsSeparator(c) && (separator == '\0' || separator == c)) {
      separator = c;
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
  return quoted ? openedAt : kNone;
}

std::vector<std::string> SplitLine(std::string_view line, char& separator) {
  std::vector<std::string> fields;
  // After the quote left open no other quote follows, so one more split
  // with that quote as text closes every group.
  if (const std::size_t open = SplitWith(line, kNone, fields, separator); open != kNone)
    SplitWith(line, open, fields, separator);
  return fields;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number with a decimal comma and nothing else: "1.234,56", "-7,5".
bool IsCommaNumber(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const std::size_t comma = t.find(',');
  if (comma == kNone || comma == 0 || comma + 1 == t.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != comma && !IsDigit(t[i]) && !(t[i] == '.' && i < comma && i > 0)) return false;
  return IsDigit(t[comma - 1]);
}

template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t at = 0;
  std::int64_t number = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == kNone) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size()) at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    if (!f(line, ++number, at)) return;
  }
}

// A file of one column of amounts with a decimal comma ("Bedrag",
// "1.234,56", "7,50"): no line has another separator or a quote, and every
// line with a comma is one such amount. Its commas split nothing.
bool IsOneCommaColumn(std::string_view text) {
  bool anyComma = false, one = true;
  ForEachLine(text, [&](std::string_view line, std::int64_t, std::size_t) {
    if (line.find_first_of(";\t|\"") != kNone) return one = false;
    if (line.find(',') == kNone) return true;
    anyComma = true;
    return one = IsCommaNumber(line);
  });
  return one && anyComma;
}

}  // namespace

std::vector<std::string> SplitCsvLine(std::string_view line) {
  char separator = '\0';
  return SplitLine(line, separator);
}

CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress) {
  CsvText out;
  const bool oneColumn = IsOneCommaColumn(text);
  ForEachLine(text, [&](std::string_view line, std::int64_t number, std::size_t at) {
    if (line.empty()) return true;
    char separator = '\0';
    std::vector<std::string> fields = oneColumn ? std::vector<std::string>{std::string(line)} : SplitLine(line, separator);
    if (fields.size() > kMaxCsvFields) {
      out.problem = "regel " + std::to_string(number) + " heeft meer dan " + std::to_string(kMaxCsvFields) + " velden";
      return false;
    }
    if (out.separator == '\0') out.separator = separator;
    out.records.push_back(std::move(fields));
    out.lines.push_back(number);
    if (progress && out.records.size() % 4096 == 0 && !progress(at)) {
      out.problem = "het lezen is afgebroken";
      return false;
    }
    return true;
  });
  return out;
}

bool LooksLikeUtf16Text(std::string_view b) {
  if (database::LooksLikeUtf16(b)) return true;
  // Without a mark: ASCII letters with a zero byte beside each.
  if (b.size() < 4) return false;
  const bool little = b[0] != '\0' && b[1] == '\0' && b[2] != '\0' && b[3] == '\0';
  const bool big = b[0] == '\0' && b[1] != '\0' && b[2] == '\0' && b[3] != '\0';
  return little || big;
}

std::string CsvBytesToUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  if (auto text = ToUtf8(bytes, TextEncoding::Windows1252)) return *text;
  return ToUtf8(bytes, TextEncoding::Latin1).value_or(std::string());
}

}  // namespace sorvex::manualimport
