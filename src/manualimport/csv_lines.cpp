#include "manualimport/csv_lines.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/encoding.h"
#include "database/format_recognition.h"
#include "manualimport/sheet_cells.h"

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

namespace {

// The records of a text that may arrive in pieces: Take consumes the
// records that stand whole in `text` from `at` and gives where the first
// one not yet whole begins. Before the last piece a record that runs to the
// end of the text is not whole: its quote may close, or its line end go on
// (CR LF), in the next piece.
class RecordSplitter {
 public:
  explicit RecordSplitter(bool oneColumn) : oneColumn_(oneColumn) {}

  template <typename OnRecord>
  std::size_t Take(std::string_view text, std::size_t at, bool last, OnRecord&& onRecord) {
    while (at < text.size() && problem.empty()) {
      if (IsLineEnd(text[at])) {
        if (!last && text[at] == '\r' && at + 1 == text.size()) break;
        at = PastLineEnd(text, at);
        ++number_;
        continue;
      }
      Record r;
      if (oneColumn_) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == kNone) end = text.size();
        r.fields = {std::string(text.substr(at, end - at))};
        r.next = end < text.size() ? PastLineEnd(text, end) : end;
      } else {
        r = ReadRecord(text, at);
      }
      if (!last && (r.openedAt != kNone || r.next >= text.size())) {
        pendingOpen_ = r.openedAt != kNone;
        break;
      }
      if (r.openedAt != kNone) {
        problem = "regel " + std::to_string(number_) +
                  ": het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten";
        break;
      }
      if (r.fields.size() > kMaxCsvFields) {
        problem = "regel " + std::to_string(number_) + " heeft meer dan " + std::to_string(kMaxCsvFields) + " velden";
        break;
      }
      if (separator == '\0') separator = r.separator;
      const std::int64_t line = number_;
      number_ += 1 + r.lineEnds;
      at = r.next;
      if (!onRecord(std::move(r.fields), line, at)) break;
    }
    return at;
  }

  // Why a record still open after `bytes` is refused.
  std::string TooLong(std::uint64_t bytes) const {
    if (pendingOpen_)
      return "regel " + std::to_string(number_) + ": het aanhalingsteken dat daar een veld opent, wordt binnen " +
             SizeText(bytes) + " niet gesloten";
    return "regel " + std::to_string(number_) + " is langer dan " + SizeText(bytes);
  }

  char separator = '\0';
  std::string problem;

 private:
  bool oneColumn_;
  bool pendingOpen_ = false;
  std::int64_t number_ = 1;
};

// The five bytes windows-1252 leaves open.
bool HasUnassigned1252(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return true;
  }
  return false;
}

// Where the UTF-8 sequence that a piece ends inside begins; the size when
// it ends with a whole one.
std::size_t WholeUtf8Prefix(std::string_view s) {
  for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[s.size() - k]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > k ? s.size() - k : s.size();
  }
  return s.size();
}

}  // namespace

CsvText SplitCsvText(std::string_view text, const std::function<bool(std::size_t)>& progress) {
  CsvText out;
  RecordSplitter split(IsOneCommaColumn(text));
  split.Take(text, 0, true, [&](std::vector<std::string>&& fields, std::int64_t line, std::size_t at) {
    out.records.push_back(std::move(fields));
    out.lines.push_back(line);
    if (progress && out.records.size() % 4096 == 0 && !progress(at)) {
      split.problem = "het lezen is afgebroken";
      return false;
    }
    return true;
  });
  out.separator = split.separator;
  out.problem = std::move(split.problem);
  return out;
}

CsvFileRead ReadCsvFileRecords(const std::filesystem::path& file, const CsvRecordSink& onRecord,
                               const std::function<bool(std::uint64_t)>& progress, const CsvReadBounds& bounds) {
  const std::uint64_t recordBytes = bounds.recordBytes;
  CsvFileRead out;
  std::error_code ec;
  out.bytes = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  if (ec || !in) {
    out.problem = "het bestand kan niet worden geopend";
    return out;
  }
  std::string piece(std::max<std::size_t>(bounds.pieceBytes, 4), '\0');
  const auto readPiece = [&](std::ifstream& from) -> std::string_view {
    from.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    return std::string_view(piece.data(), static_cast<std::size_t>(from.gcount()));
  };
  const auto stopped = [&](std::uint64_t at) {
    if (progress && !progress(at)) {
      out.cancelled = true;
      return true;
    }
    return false;
  };

  // First the whole file decides its encoding and whether it is one column
  // of comma amounts; nothing of it is kept.
  bool utf8 = true, unassigned = false, oneColumn = true, anyComma = false, first = true;
  std::string carry, line;
  std::uint64_t read = 0;
  for (;;) {
    std::string_view bytes = readPiece(in);
    if (in.bad()) {
      out.problem = "het bestand kan niet worden gelezen";
      return out;
    }
    if (bytes.empty()) break;
    read += bytes.size();
    if (first) {
      first = false;
      if (LooksLikeUtf16Text(bytes)) {
        out.utf16 = true;
        return out;
      }
      if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    }
    if (utf8) {
      carry.append(bytes);
      const std::size_t whole = WholeUtf8Prefix(carry);
      utf8 = IsValidUtf8(std::string_view(carry).substr(0, whole));
      carry.erase(0, whole);
    }
    unassigned = unassigned || HasUnassigned1252(bytes);
    for (std::size_t at = 0; oneColumn && at < bytes.size();) {
      const std::size_t end = bytes.find_first_of("\r\n", at);
      line.append(bytes.substr(at, end == kNone ? kNone : end - at));
      // A line that long is no amount; the records say what is wrong.
      if (line.size() > recordBytes) oneColumn = false;
      if (end == kNone) break;
      if (line.find_first_of(";\t|\"") != kNone) oneColumn = false;
      else if (line.find(',') != kNone) anyComma = true, oneColumn = IsCommaNumber(line);
      line.clear();
      at = end + 1;
    }
    if (stopped(read / 2)) return out;
  }
  if (utf8 && !carry.empty()) utf8 = false;
  if (oneColumn && !line.empty()) {
    if (line.find_first_of(";\t|\"") != kNone) oneColumn = false;
    else if (line.find(',') != kNone) anyComma = true, oneColumn = IsCommaNumber(line);
  }
  oneColumn = oneColumn && anyComma;
  const TextEncoding encoding = utf8 ? TextEncoding::UTF8 : unassigned ? TextEncoding::Latin1 : TextEncoding::Windows1252;

  // Then the records, piece by piece: only the record not yet whole stays.
  std::ifstream again(file, std::ios::binary);
  if (!again) {
    out.problem = "het bestand kan niet worden geopend";
    return out;
  }
  RecordSplitter split(oneColumn);
  std::string text;
  std::size_t at = 0;
  read = 0;
  first = true;
  for (bool last = false; !last;) {
    std::string_view bytes = readPiece(again);
    if (again.bad()) {
      out.problem = "het bestand kan niet worden gelezen";
      return out;
    }
    read += bytes.size();
    last = bytes.empty();
    if (first && !last) {
      first = false;
      if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    }
    text.erase(0, at);
    at = 0;
    if (encoding == TextEncoding::UTF8) text.append(bytes);
    else text.append(ToUtf8(bytes, encoding).value_or(std::string()));
    at = split.Take(text, 0, last, [&](std::vector<std::string>&& fields, std::int64_t number, std::size_t) {
      out.problem = onRecord(std::move(fields), number);
      return out.problem.empty();
    });
    if (!split.problem.empty() || !out.problem.empty()) {
      if (out.problem.empty()) out.problem = split.problem;
      return out;
    }
    if (text.size() - at > recordBytes) {
      out.problem = split.TooLong(recordBytes);
      return out;
    }
    if (stopped((out.bytes + read) / 2)) return out;
  }
  out.separator = split.separator;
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
