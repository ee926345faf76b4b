#include "manualimport/csv_lines.h"

#include <algorithm>
#include <cstring>

#include "core/encoding.h"
#include "database/format_recognition.h"

namespace sorvex::manualimport {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t' || c == '|'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where a line end starting at `at` ends (CR LF counts as one).
std::size_t PastLineEnd(std::string_view text, std::size_t at) {
  return (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? at + 2 : at + 1;
}

// One record read from `at`: its fields and where the next one starts.
struct Record {
  std::vector<std::string> fields;
  char separator = '\0';
  std::size_t next = 0;
  std::int64_t lineEnds = 0;    // line ends inside quoted fields
  std::size_t openedAt = kNone;  // a quote opened at a field's start and never closed
};

// A quote at the start of a field opens a quoted field that runs up to its
// closing quote, over separators and line ends (a spreadsheet writes an
// Alt+Enter text that way); a doubled quote in it is one quote. A quote
// further on in a field groups text up to the next quote on the same line;
// left open at the line end it is a plain character (an inch mark), which
// is what `plainQuotes` marks on the next try.
Record ReadRecordWith(std::string_view text, std::size_t at, const std::vector<std::size_t>& plainQuotes,
                      std::size_t& openMidField) {
  Record r;
  std::string field;
  bool fieldStarted = false;  // anything, a quote included, seen in the field
  bool quoted = false, spanning = false;
  std::size_t quoteAt = kNone;
  openMidField = kNone;
  std::size_t i = at;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && std::find(plainQuotes.begin(), plainQuotes.end(), i) == plainQuotes.end()) {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (quoted) {
        quoted = spanning = false;
      } else {
        quoted = true;
        spanning = !fieldStarted;
        quoteAt = i;
      }
      fieldStarted = true;
    } else if (IsLineEnd(c)) {
      if (quoted && spanning) {
        const std::size_t past = PastLineEnd(text, i);
        field.append(text.substr(i, past - i));
        ++r.lineEnds;
        i = past - 1;
        continue;
      }
      if (quoted) {
        openMidField = quoteAt;
        return r;
      }
      break;
    } else if (!quoted && IsSeparator(c) && (r.separator == '\0' || r.separator == c)) {
      r.separator = c;
      r.fields.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (quoted && !spanning) {
    openMidField = quoteAt;
    return r;
  }
  if (quoted) r.openedAt = quoteAt;
  r.fields.push_back(std::move(field));
  r.next = i < text.size() ? PastLineEnd(text, i) : text.size();
  return r;
}

Record ReadRecord(std::string_view text, std::size_t at) {
  std::vector<std::size_t> plain;
  std::size_t open = kNone;
  for (;;) {
    Record r = ReadRecordWith(text, at, plain, open);
    if (open == kNone) return r;
    // After the quote left open no quote follows on its line, so each try
    // settles one more line.
    plain.push_back(open);
  }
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

std::vector<std::string> SplitCsvLine(std::string_view line) { return ReadRecord(line, 0).fields; }

CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress) {
  CsvText out;
  const bool oneColumn = IsOneCommaColumn(text);
  std::size_t at = 0;
  std::int64_t number = 1;
  while (at < text.size()) {
    if (IsLineEnd(text[at])) {
      at = PastLineEnd(text, at);
      ++number;
      continue;
    }
    Record r;
    if (oneColumn) {
      std::size_t end = text.find_first_of("\r\n", at);
      if (end == kNone) end = text.size();
      r.fields = {std::string(text.substr(at, end - at))};
      r.next = end < text.size() ? PastLineEnd(text, end) : end;
    } else {
      r = ReadRecord(text, at);
    }
    if (r.openedAt != kNone) {
      out.problem = "regel " + std::to_string(number) +
                    ": het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten";
      return out;
    }
    if (r.fields.size() > kMaxCsvFields) {
      out.problem = "regel " + std::to_string(number) + " heeft meer dan " + std::to_string(kMaxCsvFields) + " velden";
      return out;
    }
    if (out.separator == '\0') out.separator = r.separator;
    out.records.push_back(std::move(r.fields));
    out.lines.push_back(number);
    number += 1 + r.lineEnds;
    at = r.next;
    if (progress && out.records.size() % 4096 == 0 && !progress(at)) {
      out.problem = "het lezen is afgebroken";
      return out;
    }
  }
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
