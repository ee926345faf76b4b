#include "tools/privacy/citizen_numbers.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <system_error>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/privacy/citizen_number_check.h"
#include "core/text.h"
#include "tools/parked_databases.h"

namespace sorvex::tools {

namespace {

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> numberColumns;  // SofiNr or bsn, any letter case
  std::vector<bool> isKey;                 // per column: Persnr or driverID, any letter case
};

std::vector<Table> Tables(db::Connection& c) {
  std::vector<Table> tables;
  auto list = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (list.step()) tables.push_back({list.getText(0), {}, {}, {}});
  for (Table& t : tables) {
    auto info = c.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, t.name);
    while (info.step()) {
      t.columns.push_back(info.getText(0));
      const std::string lower = ToLowerUtf8(t.columns.back());
      if (lower == "sofinr" || lower == "bsn") t.numberColumns.push_back(t.columns.back());
      t.isKey.push_back(lower == "persnr" || lower == "driverid");
    }
  }
  return tables;
}

// The zero of every block of ten decimal digits, in every script (Arabic-
// Indic, Devanagari, full-width, ...): a digit's value is its distance from
// the zero of its block.
constexpr char32_t kZeros[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,
    0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,
    0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0,
    0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0};

// The length in bytes of the decimal digit at `at` (0 when there is none),
// with its value as an ASCII digit in `value`.
std::size_t DigitAt(std::string_view text, std::size_t at, char* value = nullptr) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) {
    if (b < '0' || b > '9') return 0;
    if (value) *value = static_cast<char>(b);
    return 1;
  }
  const std::size_t size = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (size == 0 || at + size > text.size()) return 0;
  char32_t cp = b & (size == 2 ? 0x1Fu : size == 3 ? 0x0Fu : 0x07u);
  for (std::size_t i = 1; i < size; ++i) {
    const auto c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  const char32_t* zero = std::upper_bound(std::begin(kZeros), std::end(kZeros), cp);
  if (zero == std::begin(kZeros) || cp - *(zero - 1) > 9) return 0;
  if (value) *value = static_cast<char>('0' + (cp - *(zero - 1)));
  return size;
}

// The length in bytes of the character at `at` when it may stand between the
// digit groups of a number (123.456.782, 123 456 782, 1234-56-782,
// 123/456/782, with tabs or non-breaking spaces); 0 otherwise.
std::size_t SeparatorAt(std::string_view text, std::size_t at) {
  const auto ch = static_cast<unsigned char>(text[at]);
  if (ch == '.' || ch == '-' || ch == '/' || ch == ' ' || (ch >= '\t' && ch <= '\r')) return 1;
  const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  if (ch == 0xC2 && byte(1) == 0xA0) return 2;  // no-break space
  if (ch == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // ogham space mark
  if (ch == 0xE2 && byte(1) == 0x80) {
    const unsigned c = byte(2);
    // En quad to hair space, zero width space, hyphen to horizontal bar,
    // narrow no-break space.
    if ((c >= 0x80 && c <= 0x8B) || (c >= 0x90 && c <= 0x95) || c == 0xAF) return 3;
  }
  if (ch == 0xE2 && byte(1) == 0x81 && (byte(2) == 0x9F || byte(2) == 0xA0)) return 3;  // math space, word joiner
  if (ch == 0xE2 && byte(1) == 0x88 && (byte(2) == 0x92 || byte(2) == 0x95)) return 3;  // minus, division slash
  if (ch == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // ideographic space
  if (ch == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return 3;  // zero width no-break space
  return 0;
}

// The end of the run of separators that starts at `at` (== at when none).
std::size_t SeparatorsEnd(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const std::size_t n = SeparatorAt(text, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

// Short values (a "0" or "1" in a test file) would wipe unrelated text:
// they are never matched.
constexpr std::size_t kShortest = 6;
// A number is matched at most this long (a BSN has 9 digits).
constexpr std::size_t kLongest = 12;

// The digits of a value written as groups of digits with separators between
// them (and around them), as ASCII digits; empty when the value is anything
// else.
std::string DigitsOnly(std::string_view value) {
  std::string digits;
  for (std::size_t i = 0; i < value.size();) {
    char d = 0;
    if (const std::size_t n = DigitAt(value, i, &d)) {
      digits += d;
      i += n;
    } else if (const std::size_t end = SeparatorsEnd(value, i); end > i) {
      i = end;
    } else {
      return {};
    }
  }
  return digits;
}

// The numbers of a number cell that holds more than one
// ("999990007 / 123456782"): each run of 7 to 9 digits, and each join of
// neighbouring runs that makes 9, as 9 digits.
std::vector<std::string> PartsOfACell(std::string_view value) {
  std::vector<std::string> runs(1);
  for (std::size_t i = 0; i < value.size();) {
    char d = 0;
    if (const std::size_t n = DigitAt(value, i, &d)) {
      runs.back() += d;
      i += n;
      continue;
    }
    if (!runs.back().empty()) runs.emplace_back();
    ++i;
  }
  std::vector<std::string> parts;
  for (std::size_t from = 0; from < runs.size(); ++from) {
    if (runs[from].size() >= 7 && runs[from].size() <= 9)
      parts.push_back(std::string(9 - runs[from].size(), '0') + runs[from]);
    std::string joined = runs[from];
    for (std::size_t to = from + 1; to < runs.size() && joined.size() < 9; ++to) {
      joined += runs[to];
      if (joined.size() == 9) parts.push_back(joined);
    }
  }
  return parts;
}

// Every written form of the known numbers, each pointing at the number it
// stands for: the number itself and, for a BSN, its other length (a leading
// zero dropped from 9 digits or added to 8).
using Forms = std::map<std::string, std::string>;

Forms WrittenForms(const std::set<std::string>& numbers) {
  Forms forms;
  for (const std::string& n : numbers) forms.emplace(n, n);
  for (const std::string& n : numbers) {
    if (n.size() == 9 && n.front() == '0') forms.emplace(n.substr(1), n);
    if (n.size() == 9 && n.compare(0, 2, "00") == 0) forms.emplace(n.substr(2), n);
    if (n.size() == 8) forms.emplace("0" + n, n);
  }
  return forms;
}

struct Found {
  std::string number;  // the number it stands for
  std::size_t begin, end;
};

// Every written form of a known number in the text: a run of digit groups
// joined by separators whose consecutive groups spell the number. A match
// never starts or ends inside a group, so longer numbers keep their digits.
std::vector<Found> FindNumbers(std::string_view text, const Forms& forms) {
  std::vector<Found> found;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!DigitAt(text, i)) {
      ++i;
      continue;
    }
    // The groups of this run: [begin, end) of each, and its digits.
    struct Group {
      std::size_t begin, end;
      std::string digits;
    };
    std::vector<Group> groups;
    std::size_t at = i;
    for (;;) {
      Group g{at, at, {}};
      char d = 0;
      while (g.end < text.size()) {
        const std::size_t n = DigitAt(text, g.end, &d);
        if (!n) break;
        g.digits += d;
        g.end += n;
      }
      const std::size_t end = g.end;
      groups.push_back(std::move(g));
      const std::size_t next = SeparatorsEnd(text, end);
      if (next > end && next < text.size() && DigitAt(text, next)) {
        at = next;
      } else {
        i = end;
        break;
      }
    }
    for (std::size_t g = 0; g < groups.size();) {
      std::string digits;
      std::size_t matchedTo = 0;
      for (std::size_t h = g; h < groups.size() && digits.size() <= kLongest; ++h) {
        digits.append(groups[h].digits);
        if (digits.size() < kShortest) continue;
        if (const auto form = forms.find(digits); form != forms.end()) {
          found.push_back({form->second, groups[g].begin, groups[h].end});
          matchedTo = h + 1;
          break;
        }
      }
      g = matchedTo ? matchedTo : g + 1;
    }
  }
  return found;
}

// The cell without the numbers it holds; nullopt when it holds none. A
// cell that is one number becomes NULL (an empty optional inside); a
// personnel number that is one becomes its substitute, so the rows of that
// employee stay linked.
std::optional<std::optional<std::string>> Cleaned(const std::string& cell, bool isKey, const Forms& forms,
                                                  const std::map<std::string, std::string>& substitutes) {
  std::string whole(TrimView(cell));
  if (!forms.count(whole)) whole = DigitsOnly(cell);
  if (whole.size() >= kShortest) {
    if (const auto form = forms.find(whole); form != forms.end()) {
      if (isKey) {
        if (const auto sub = substitutes.find(form->second); sub != substitutes.end())
          return std::optional<std::string>(sub->second);
      }
      return std::optional<std::string>();
    }
  }
  const std::vector<Found> found = FindNumbers(cell, forms);
  if (found.empty()) return std::nullopt;
  std::string out;
  std::size_t from = 0;
  for (const Found& f : found) {
    out.append(cell, from, f.begin - from);
    from = f.end;
  }
  out.append(cell, from, std::string::npos);
  return std::optional<std::string>(out);
}

// Calls found(table, column, rowid, cleaned) for every cell holding a number.
template <typename F>
void ForEachHit(db::Connection& c, const std::vector<Table>& tables, const Forms& forms,
                const std::map<std::string, std::string>& substitutes, F&& found) {
  for (const Table& t : tables) {
    std::string cols;
    for (const auto& col : t.columns) cols += ", " + db::quoteIdent(col);
    auto rows = c.prepare("SELECT rowid" + cols + " FROM " + db::quoteIdent(t.name));
    while (rows.step()) {
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        if (rows.isNull(at)) continue;
        if (const auto cleaned = Cleaned(rows.getText(at), t.isKey[i], forms, substitutes))
          found(t, t.columns[i], rows.getInt(0), *cleaned);
      }
    }
  }
}

// A stable stand-in per number for personnel numbers that equal it: the
// same number gets the same text in every table, and no existing personnel
// number is taken.
std::map<std::string, std::string> Substitutes(db::Connection& c, const std::vector<Table>& tables,
                                               const std::set<std::string>& numbers) {
  std::set<std::string> taken;
  for (const Table& t : tables)
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      if (!t.isKey[i]) continue;
      auto st = c.prepare("SELECT DISTINCT trim(" + db::quoteIdent(t.columns[i]) + ") FROM " + db::quoteIdent(t.name) +
                          " WHERE " + db::quoteIdent(t.columns[i]) + " IS NOT NULL");
      while (st.step()) taken.insert(st.getText(0));
    }
  std::map<std::string, std::string> out;
  int next = 1;
  for (const std::string& n : numbers) {
    std::string sub;
    do sub = "vervangen-" + std::to_string(next++);
    while (taken.count(sub));
    out.emplace(n, sub);
  }
  return out;
}

// The SofiNr cells that are not empty.
std::int64_t FilledNumberCells(db::Connection& c, const std::vector<Table>& tables) {
  std::int64_t filled = 0;
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns)
      filled += c.queryInt("SELECT COUNT(*) FROM " + db::quoteIdent(t.name) + " WHERE trim(" + db::quoteIdent(col) +
                           ") <> ''");
  return filled;
}

}  // namespace

std::set<std::string> RemoveCitizenNumbers(db::Connection& c) {
  const std::vector<Table> tables = Tables(c);
  std::set<std::string> numbers;
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns) {
      auto st = c.prepare("SELECT DISTINCT trim(" + db::quoteIdent(col) + ") FROM " + db::quoteIdent(t.name) + " WHERE " +
                          db::quoteIdent(col) + " IS NOT NULL");
      while (st.step()) {
        std::string n = st.getText(0);
        if (n.empty()) continue;
        // Kept as its digits when written in groups (123.456.782), so every
        // written form elsewhere is found by the same digits; a BSN of 8
        // digits (or 7, two leading zeros dropped) as the 9 it stands for, so
        // every form is one number.
        std::string digits = DigitsOnly(n);
        if (digits.empty() || digits.size() > 9)
          for (std::string& part : PartsOfACell(n)) numbers.insert(std::move(part));
        if (!digits.empty()) n = std::move(digits);
        if ((n.size() == 7 || n.size() == 8) && DigitsOnly(n) == n) n.insert(0, 9 - n.size(), '0');
        numbers.insert(std::move(n));
      }
    }
  const std::map<std::string, std::string> substitutes = Substitutes(c, tables, numbers);
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns)
      c.exec("UPDATE " + db::quoteIdent(t.name) + " SET " + db::quoteIdent(col) + " = NULL");
  if (numbers.empty()) return numbers;
  struct Change {
    const Table* table;
    std::string column;
    std::int64_t rowid;
    std::optional<std::string> value;
  };
  std::vector<Change> changes;
  ForEachHit(c, tables, WrittenForms(numbers), substitutes,
             [&](const Table& t, const std::string& col, std::int64_t rowid, const std::optional<std::string>& v) {
               changes.push_back({&t, col, rowid, v});
             });
  for (const Change& ch : changes) {
    auto st = c.prepare("UPDATE " + db::quoteIdent(ch.table->name) + " SET " + db::quoteIdent(ch.column) +
                        " = ? WHERE rowid = ?");
    if (ch.value) st.bind(1, *ch.value);
    else st.bind(1, db::Null{});
    st.bind(2, ch.rowid);
    st.run();
  }
  return numbers;
}

std::vector<std::string> ParkedCopiesWithCitizenNumbers(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  // The copies the settings know, by name, and every other copy file of the
  // folder by its code: settings made anew know none of the old ones.
  std::vector<tools::ParkedCopy> copies;
  if (const auto parked = tools::ListParked(tools::BuildSwapFilter({}))) copies = *parked;
  std::vector<std::string> unknown;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".swap") continue;
    const std::string code = path.stem().string();
    if (std::none_of(copies.begin(), copies.end(), [&](const tools::ParkedCopy& c) { return c.Code == code; }))
      unknown.push_back(code);
  }
  std::sort(unknown.begin(), unknown.end());
  for (std::string& code : unknown) copies.push_back({std::move(code), {}, {}, {}, {}});
  for (const tools::ParkedCopy& copy : copies) {
    const auto file = tools::ParkedFile(folder, copy.Code);
    if (!file || !std::filesystem::is_regular_file(*file, ec)) continue;
    try {
      db::Connection c(*file, db::OpenMode::ReadOnly);
      // A copy parked after a refused run keeps the numbers still to be
      // checked: it may hold them in forms the columns no longer show.
      if (FilledNumberCells(c, Tables(c)) > 0 || c.tableExists(kRememberedCitizenNumbers))
        out.push_back(copy.Naam.empty() ? copy.Code : copy.Code + " (" + copy.Naam + ")");
    } catch (const std::exception&) {
      // A copy that cannot be read is not a database of ours to judge.
    }
  }
  return out;
}

}  // namespace sorvex::tools
