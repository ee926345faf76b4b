#include "app/citizen_number_check.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

namespace sorvex::app {

namespace {

// Fewer digits than this would be found in any text.
constexpr std::size_t kFewestDigits = 6;
// Most bytes without a digit between two digits of one number: in a cell,
// room for words and several wide spaces; in the raw file, only for the
// separators a text can hold, since other bytes there are no text.
constexpr std::size_t kCellGap = 16;
constexpr std::size_t kFileGap = 4;

bool Digit(unsigned char b) { return b >= '0' && b <= '9'; }

// The digit strings to look for, with the other length of a BSN (a leading
// zero dropped or added) beside each.
class Needles {
 public:
  explicit Needles(const std::set<std::string>& numbers) {
    for (const std::string& n : numbers) {
      std::string digits;
      for (unsigned char b : n)
        if (Digit(b)) digits += static_cast<char>(b);
      if (digits.size() < kFewestDigits) continue;
      Add(digits);
      if (digits.size() == 9 && digits.front() == '0') Add(digits.substr(1));
      if (digits.size() == 8) Add("0" + digits);
    }
  }
  bool empty() const { return set_.empty(); }

  static constexpr std::size_t kNone = std::string_view::npos;
  static constexpr std::size_t kMore = std::string_view::npos - 1;

  // The end of the first number found from `from` on (the byte after its
  // last digit), or kNone. A number starts at a digit without a digit before
  // it and ends at a digit without a digit right after it. When `complete`
  // is false the bytes go on after these: kMore when a number could run on
  // past them, with `resume` at the digit it starts at.
  std::size_t Find(std::string_view bytes, std::size_t from, std::size_t gap, bool complete = true,
                   std::size_t* resume = nullptr) const {
    const std::size_t size = bytes.size();
    const auto more = [&](std::size_t start) {
      if (resume) *resume = start;
      return kMore;
    };
    std::string digits;
    for (std::size_t start = from; start < size; ++start) {
      if (!Digit(bytes[start]) || (start > 0 && Digit(bytes[start - 1]))) continue;
      digits.clear();
      for (std::size_t at = start;;) {
        digits += bytes[at];
        if (at + 1 >= size && !complete) return more(start);
        const bool ends = at + 1 >= size || !Digit(bytes[at + 1]);
        if (digits.size() >= shortest_ && ends && set_.count(digits)) return at + 1;
        if (digits.size() >= longest_) break;
        // The next digit, past at most `gap` bytes that are none.
        std::size_t next = at + 1;
        while (next < size && next - at - 1 <= gap && !Digit(bytes[next])) ++next;
        if (next - at - 1 > gap) break;
        if (next >= size) {
          if (!complete) return more(start);
          break;
        }
        at = next;
      }
    }
    return kNone;
  }

 private:
  void Add(const std::string& digits) {
    set_.insert(digits);
    shortest_ = std::min(shortest_, digits.size());
    longest_ = std::max(longest_, digits.size());
  }
  std::unordered_set<std::string> set_;
  std::size_t shortest_ = SIZE_MAX, longest_ = 0;
};

bool SofiNrColumn(const std::string& name) {
  std::string lower;
  for (char ch : name) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower == "sofinr";
}

// Identifier quoting of its own: table names come from the file.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) {
    out += ch;
    if (ch == '"') out += '"';
  }
  return out + "\"";
}

std::vector<std::pair<std::string, std::vector<std::string>>> TablesAndColumns(db::Connection& c) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  auto tables = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (tables.step()) out.push_back({tables.getText(0), {}});
  for (auto& [table, columns] : out) {
    auto info = c.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, table);
    while (info.step()) columns.push_back(info.getText(0));
  }
  return out;
}

}  // namespace

std::set<std::string> KnownCitizenNumbers(db::Connection& c) {
  std::set<std::string> numbers;
  for (const auto& [table, columns] : TablesAndColumns(c))
    for (const std::string& column : columns) {
      if (!SofiNrColumn(column)) continue;
      auto st = c.prepare("SELECT DISTINCT CAST(" + Quoted(column) + " AS TEXT) FROM " + Quoted(table) + " WHERE " +
                          Quoted(column) + " IS NOT NULL");
      while (st.step()) {
        std::string digits;
        for (unsigned char b : st.getTextView(0))
          if (Digit(b)) digits += static_cast<char>(b);
        if (!digits.empty()) numbers.insert(digits);
      }
    }
  return numbers;
}

std::vector<CitizenNumbersLeft::Column> CitizenNumbersInTables(db::Connection& c, const std::set<std::string>& numbers) {
  const Needles needles(numbers);
  std::vector<CitizenNumbersLeft::Column> out;
  for (const auto& [table, columns] : TablesAndColumns(c)) {
    if (columns.empty()) continue;
    std::string select;
    for (const std::string& column : columns) select += (select.empty() ? "" : ", ") + Quoted(column);
    std::vector<std::int64_t> cells(columns.size(), 0);
    auto rows = c.prepare("SELECT " + select + " FROM " + Quoted(table));
    while (rows.step())
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int at = static_cast<int>(i);
        if (rows.isNull(at)) continue;
        const std::string_view text = rows.getTextView(at);
        if (SofiNrColumn(columns[i])) {
          if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) ++cells[i];
        } else if (!needles.empty() && needles.Find(text, 0, kCellGap) != std::string_view::npos) {
          ++cells[i];
        }
      }
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (cells[i] > 0) out.push_back({table, columns[i], cells[i]});
  }
  return out;
}

std::int64_t CitizenNumbersInFile(const std::filesystem::path& file, const std::set<std::string>& numbers) {
  const Needles needles(numbers);
  std::ifstream in(file, std::ios::binary);
  if (!in || needles.empty()) return 0;
  std::int64_t hits = 0;
  // The bytes not yet looked at, after one byte of what came before (so a
  // digit right before a number is still seen).
  std::string window;
  std::size_t from = 0;
  std::vector<char> chunk(1 << 20);
  for (bool last = false; !last;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    last = got < chunk.size();
    window.append(chunk.data(), got);
    std::size_t resume = window.size();
    for (;;) {
      const std::size_t end = needles.Find(window, from, kFileGap, last, &resume);
      if (end == Needles::kNone) {
        resume = window.size();
        break;
      }
      if (end == Needles::kMore) break;
      ++hits;
      from = end;
    }
    const std::size_t drop = resume > 0 ? resume - 1 : 0;
    window.erase(0, drop);
    from = resume - drop;
  }
  return hits;
}

CitizenNumbersLeft CitizenNumbersLeftIn(const std::filesystem::path& data, const std::set<std::string>& numbers) {
  CitizenNumbersLeft left;
  {
    db::Connection c(data, db::OpenMode::ReadOnly);
    left.columns = CitizenNumbersInTables(c, numbers);
  }
  for (const char* suffix : {"", "-wal", "-journal"}) {
    std::filesystem::path file = data;
    file += suffix;
    if (const std::int64_t hits = CitizenNumbersInFile(file, numbers); hits > 0)
      left.files.push_back({file.filename().string(), hits});
  }
  return left;
}

std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers) {
  std::int64_t cells = 0;
  for (const auto& column : CitizenNumbersInTables(c, numbers)) cells += column.cells;
  return cells;
}

std::string CitizenNumbersLeftText(const CitizenNumbersLeft& left) {
  std::string text = "Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:";
  for (const auto& column : left.columns)
    text += "\ntabel " + column.table + ", kolom " + column.column + ": " + std::to_string(column.cells) +
            (column.cells == 1 ? " veld" : " velden");
  for (const auto& file : left.files)
    text += "\nbestand " + file.name + ": " + std::to_string(file.hits) + " keer";
  return text;
}

}  // namespace sorvex::app
