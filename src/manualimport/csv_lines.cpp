#include "manualimport/csv_lines.h"

#include <cstring>

#include "core/encoding.h"

namespace sorvex::manualimport {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t' || c == '|'; }

}  // namespace

char FindCsvSeparator(std::string_view text) {
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && IsSeparator(c)) return c;
  }
  return '\0';
}

CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress) {
  CsvText out;
  out.separator = FindCsvSeparator(text);
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  bool lineEmpty = true;  // no character since the line began
  std::int64_t line = 1, recordLine = 1;
  const auto endRecord = [&] {
    if (!lineEmpty) {
      fields.push_back(std::move(field));
      out.records.push_back(std::move(fields));
    }
    fields.clear();
    field.clear();
    lineEmpty = true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (lineEmpty) recordLine = line;
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      endRecord();
      if (progress && out.records.size() % 4096 == 0 && !progress(i)) {
        out.problem = "het lezen is afgebroken";
        return out;
      }
      continue;
    }
    lineEmpty = false;
    if (c == '"') {
      quoted = true;
    } else if (c == out.separator && c != '\0') {
      fields.push_back(std::move(field));
      field.clear();
      if (fields.size() >= kMaxCsvFields) {
        out.problem = "regel " + std::to_string(recordLine) + " heeft meer dan " + std::to_string(kMaxCsvFields) +
                      " velden";
        return out;
      }
    } else {
      field += c;
    }
  }
  if (quoted) {
    out.problem = "het aanhalingsteken op regel " + std::to_string(recordLine) + " wordt niet gesloten";
    return out;
  }
  endRecord();
  return out;
}

std::string CsvBytesToUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  if (auto text = ToUtf8(bytes, TextEncoding::Windows1252)) return *text;
  return ToUtf8(bytes, TextEncoding::Latin1).value_or(std::string());
}

}  // namespace sorvex::manualimport
