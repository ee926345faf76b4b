#include "tools/privacy/citizen_number_check.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/encoding.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "tools/privacy/check_keys.h"
#include "manualimport/sheet_cells.h"
#include "manualimport/xls_sheet.h"

namespace sorvex::tools {

namespace {

// Fewer digits than this would be found in any text.
constexpr std::size_t kFewestDigits = 6;
// Most bytes without a digit between two digits of one number: in a cell,
// room for words and several wide spaces; in the raw file, only for the
// separators a text can hold, since other bytes there are no text.
constexpr std::size_t kCellGap = 16;
constexpr std::size_t kFileGap = 4;
// Between two cells of a row, as if the columns stood side by side.
constexpr char kCellBorder = '\x1f';

// Every character with a digit value: the decimal digits of every script
// (blocks of ten from their zero) and the digits that only look like one
// (superscripts, circled and parenthesised digits, ...). Wider than what the
// removal replaces, so a form it leaves is still seen.
struct DigitRange {
  char32_t first, last;
  int value;  // of `first`
};
constexpr char32_t kDecimalZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,   0xCE6,
    0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,
    0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0,
    0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0};
constexpr DigitRange kOtherDigits[] = {
    {0xB2, 0xB3, 2},       {0xB9, 0xB9, 1},       {0x1369, 0x1371, 1},   {0x19DA, 0x19DA, 1},
    {0x2070, 0x2070, 0},   {0x2074, 0x2079, 4},   {0x2080, 0x2089, 0},   {0x2460, 0x2468, 1},
    {0x2474, 0x247C, 1},   {0x2488, 0x2490, 1},   {0x24EA, 0x24EA, 0},   {0x24F5, 0x24FD, 1},
    {0x24FF, 0x24FF, 0},   {0x2776, 0x277E, 1},   {0x2780, 0x2788, 1},   {0x278A, 0x2792, 1},
    {0x10A40, 0x10A43, 1}, {0x10E60, 0x10E68, 1}, {0x11052, 0x1105A, 1}, {0x1F100, 0x1F10A, 0}};

// The digit value of a code point, or -1.
int DigitValue(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9' ? static_cast<int>(cp - '0') : -1;
  const auto zero = std::upper_bound(std::begin(kDecimalZeros), std::end(kDecimalZeros), cp);
  if (zero != std::begin(kDecimalZeros) && cp - *(zero - 1) < 10) return static_cast<int>(cp - *(zero - 1));
  for (const DigitRange& r : kOtherDigits)
    if (cp >= r.first && cp <= r.last) return r.value + static_cast<int>(cp - r.first);
  return -1;
}

// The digit at `at` of UTF-8 bytes: its value (-1 when none) and its length
// in bytes (1 for a byte that starts no valid character).
struct Char {
  int digit;
  std::size_t size;
};

Char CharAt(std::string_view s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return {b >= '0' && b <= '9' ? b - '0' : -1, 1};
  std::size_t size = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (size == 0 || at + size > s.size()) return {-1, 1};
  char32_t cp = b & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < size; ++i) {
    const auto c = static_cast<unsigned char>(s[at + i]);
    if ((c & 0xC0) != 0x80) return {-1, 1};
    cp = cp << 6 | (c & 0x3F);
  }
  return {DigitValue(cp), size};
}

// Whether the character that ends right before `at` is a digit.
bool DigitBefore(std::string_view s, std::size_t at) {
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    const auto b = static_cast<unsigned char>(s[at - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: further back
    const Char ch = CharAt(s, at - back);
    return ch.size == back && ch.digit >= 0;
  }
  return false;
}

// A nine-digit number is found again from its salted hash in minutes, so the
// hashes are keyed with a secret kept in the encrypted settings database, not
// beside them. Its tag travels with the salt: hashes made under another key
// cannot be checked and must not pass as "none found".
constexpr const char* kWho = "BSN controle";

CheckKey ProgramCheckKey() { return SettingsCheckKey("BSNcontroleSleutel", kWho); }

constexpr const char* kOtherKey =
    "De onthouden BSN nummers zijn vastgelegd met de sleutel van een andere instellingendatabase en kunnen hier "
    "niet worden gecontroleerd. Lees het bestand opnieuw in en verwijder de BSN nummers dan opnieuw.";

// The key a salt was made under, or none when the settings were not at hand
// then (the salt alone).
const CheckKey* KeyOf(const std::string& salt) {
  const std::size_t dot = salt.find('.');
  if (dot == std::string::npos) return nullptr;
  thread_local CheckKey current;
  current = CheckKeyWithTag("BSNcontroleSleutel", kWho, salt.substr(dot + 1));
  if (current.key.empty()) throw std::runtime_error(kOtherKey);
  return &current;
}

std::string Hash(const std::string& salt, const std::string& digits) {
  const std::string input = salt + digits;
  if (const CheckKey* key = KeyOf(salt)) return KeyedLetters(key->key, input, kWho);
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), md.data(), &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("BSN controle: hashfunctie niet beschikbaar");
  return HalfByteLetters(std::string_view(reinterpret_cast<const char*>(md.data()), 16));
}

std::string NewSalt() {
  const CheckKey key = ProgramCheckKey();
  return RandomLetters(16, kWho) + (key.tag.empty() ? "" : "." + key.tag);
}

// Hashes that are stored are keyed, always: under the salt alone, which
// stands beside them, every nine-digit number is tried in minutes.
std::string NewStoredSalt() {
  const CheckKey key = ProgramCheckKey();
  if (key.tag.empty())
    throw std::runtime_error(
        "De BSN nummers worden niet verwijderd zonder de instellingen: de controle daarna onthoudt de verwijderde "
        "nummers alleen onleesbaar gemaakt met een sleutel uit de instellingen, en die zijn nu niet beschikbaar.");
  return RandomLetters(16, kWho) + "." + key.tag;
}

// The ASCII digits of a value whose digits may be of any script.
std::string AsciiDigits(std::string_view value) {
  std::string digits;
  for (std::size_t i = 0; i < value.size();) {
    const Char ch = CharAt(value, i);
    if (ch.digit >= 0) digits += static_cast<char>('0' + ch.digit);
    i += ch.size;
  }
  return digits;
}

// A cell may hold more than one number ("999990007 / 123456782"): besides
// all its digits together, each run of 7 to 9 digits in it, and each join of
// neighbouring runs that makes 9 digits, is a number of its own.
std::vector<std::string> NumbersInOneCell(std::string_view value) {
  std::vector<std::string> runs;
  std::string run;
  for (std::size_t i = 0; i < value.size();) {
    const Char ch = CharAt(value, i);
    if (ch.digit >= 0) {
      run += static_cast<char>('0' + ch.digit);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
    i += ch.size;
  }
  if (!run.empty()) runs.push_back(std::move(run));
  std::vector<std::string> numbers;
  for (std::size_t from = 0; from < runs.size(); ++from) {
    if (runs[from].size() >= 7 && runs[from].size() <= 9) numbers.push_back(runs[from]);
    std::string joined = runs[from];
    for (std::size_t to = from + 1; to < runs.size() && joined.size() < 9; ++to) {
      joined += runs[to];
      if (joined.size() == 9) numbers.push_back(joined);
    }
  }
  return numbers;
}

// The form a number is remembered in: 8 digits (or 7) as the 9 with the
// leading zeros a number column drops.
std::string Canonical(std::string digits) {
  if (digits.size() == 7 || digits.size() == 8) digits.insert(0, 9 - digits.size(), '0');
  return digits;
}

std::string Lower(const std::string& name) {
  std::string lower;
  for (char ch : name) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower;
}

bool NumberColumn(const std::string& name) {
  const std::string lower = Lower(name);
  return lower == "sofinr" || lower == "bsn";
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
  while (tables.step()) {
    std::string name = tables.getText(0);
    if (name != kRememberedCitizenNumbers) out.push_back({std::move(name), {}});
  }
  for (auto& [table, columns] : out) {
    auto info = c.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, table);
    while (info.step()) columns.push_back(info.getText(0));
  }
  return out;
}

struct Hit {
  std::size_t begin, end;  // first digit, the byte after the last
  std::string hash;
};

// Every number of the set whose first digit lies in [from, to): digits of
// any script with at most `gap` bytes between two of them, the first with
// no digit right before it and the last with none right after it. The
// bytes after `to` must reach past any number that starts before it.
std::vector<Hit> FindNumbers(std::string_view s, const CitizenNumberSet& numbers, std::size_t gap,
                             std::size_t from = 0, std::size_t to = std::string_view::npos) {
  std::vector<Hit> hits;
  if (numbers.empty()) return hits;
  to = std::min(to, s.size());
  std::string digits;
  for (std::size_t start = from; start < to;) {
    const Char first = CharAt(s, start);
    if (first.digit < 0 || DigitBefore(s, start)) {
      start += first.size;
      continue;
    }
    digits.clear();
    std::size_t at = start;
    Char ch = first;
    std::size_t found = 0;
    for (;;) {
      digits += static_cast<char>('0' + ch.digit);
      const std::size_t after = at + ch.size;
      const bool ends = after >= s.size() || CharAt(s, after).digit < 0;
      if (ends && numbers.Length(digits.size())) {
        if (std::string hash = numbers.Match(digits); !hash.empty()) {
          hits.push_back({start, after, std::move(hash)});
          found = after;
          break;
        }
      }
      if (digits.size() >= numbers.Longest()) break;
      // The next digit, past at most `gap` bytes that are none; from one
      // cell into the next only as close as the bytes of a record hold them.
      std::size_t next = after;
      bool border = false;
      while (next < s.size() && next - after <= gap) {
        ch = CharAt(s, next);
        if (ch.digit >= 0) break;
        border = border || s[next] == kCellBorder;
        next += ch.size;
      }
      if (next >= s.size() || next - after > (border ? kFileGap + 1 : gap) || ch.digit < 0) break;
      at = next;
    }
    start = found ? found : start + first.size;
  }
  return hits;
}

// What stands around [begin, end) of the bytes, as readable text, with
// every digit masked: a neighbouring number, whole or cut off at the edge,
// may be one of the numbers too.
std::string Surroundings(std::string_view s, std::size_t begin, std::size_t end) {
  constexpr std::size_t kAround = 24;
  std::size_t from = begin > kAround ? begin - kAround : 0;
  const std::size_t to = std::min(s.size(), end + kAround);
  while (from < begin && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
  std::string out = from > 0 ? "…" : "";
  bool blank = false;
  for (std::size_t i = from; i < to;) {
    const Char ch = CharAt(s, i);
    const auto b = static_cast<unsigned char>(s[i]);
    if (ch.digit >= 0) {
      if (i + ch.size > to) break;
      out += '*';
    } else if (ch.size > 1 || (b >= 0x20 && b < 0x7F)) {
      if (i + ch.size > to) break;
      out.append(s.substr(i, ch.size));
    } else {
      // Bytes that are no text (record headers, control bytes) show as one
      // space.
      if (!blank) out += ' ';
      blank = true;
      i += ch.size;
      continue;
    }
    blank = false;
    i += ch.size;
  }
  if (to < s.size()) out += "…";
  return out;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " en " : ", ") + names[i];
  return out;
}

}  // namespace

CitizenNumberSet::CitizenNumberSet(const std::set<std::string>& numbers) {
  const std::string salt = NewSalt();
  for (const std::string& n : numbers) {
    const std::string digits = Canonical(AsciiDigits(n));
    if (digits.size() >= kFewestDigits) Add(salt, Hash(salt, digits), digits.size());
  }
}

CitizenNumberSet CitizenNumberSet::Remembered(db::Connection& c) {
  CitizenNumberSet set;
  if (!c.tableExists(kRememberedCitizenNumbers)) return set;
  auto st = c.prepare(std::string("SELECT zout, kenmerk, cijfers FROM ") + Quoted(kRememberedCitizenNumbers));
  while (st.step()) set.Add(st.getText(0), st.getText(1), static_cast<std::size_t>(st.getInt(2)));
  // Numbers that cannot be checked here refuse the run, also when no digit
  // is left to compare them with.
  for (const Group& g : set.groups_) KeyOf(g.salt);
  return set;
}

void CitizenNumberSet::Add(const std::string& salt, const std::string& hash, std::size_t digits) {
  auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.salt == salt; });
  if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{salt, {}});
  group->hashes.insert(hash);
  if (digits < 64) lengths_ |= std::uint64_t{1} << digits;
  // A 9-digit number is also written without its leading zeros.
  if (digits == 9) lengths_ |= std::uint64_t{1} << 8 | std::uint64_t{1} << 7;
  longest_ = std::max(longest_, digits);
}

std::string CitizenNumberSet::Match(const std::string& digits) const {
  if (const auto known = seen_.find(digits); known != seen_.end()) return known->second;
  if (seen_.size() >= (1u << 20)) seen_.clear();
  const std::string canonical = Canonical(digits);
  std::string match;
  for (const Group& g : groups_) {
    std::string hash = Hash(g.salt, canonical);
    if (g.hashes.count(hash)) {
      match = g.salt + hash;
      break;
    }
  }
  seen_.emplace(digits, match);
  return match;
}

std::set<std::string> KnownCitizenNumbers(db::Connection& c) {
  std::set<std::string> numbers;
  for (const auto& [table, columns] : TablesAndColumns(c))
    for (const std::string& column : columns) {
      if (!NumberColumn(column)) continue;
      auto st = c.prepare("SELECT DISTINCT CAST(" + Quoted(column) + " AS TEXT) FROM " + Quoted(table) + " WHERE " +
                          Quoted(column) + " IS NOT NULL");
      while (st.step()) {
        const std::string_view value = st.getTextView(0);
        std::string digits = AsciiDigits(value);
        if (digits.size() > 9)
          for (std::string& part : NumbersInOneCell(value)) numbers.insert(std::move(part));
        if (!digits.empty()) numbers.insert(std::move(digits));
      }
    }
  return numbers;
}

void RememberCitizenNumbers(db::Connection& c) {
  const std::set<std::string> numbers = KnownCitizenNumbers(c);
  const bool exists = c.tableExists(kRememberedCitizenNumbers);
  if (numbers.empty() && !exists) return;
  const std::string table = Quoted(kRememberedCitizenNumbers);
  if (!exists) c.exec("CREATE TABLE " + table + " (zout TEXT NOT NULL, kenmerk TEXT NOT NULL, cijfers INTEGER NOT NULL)");
  // One salt per database: every candidate is hashed once per salt. A salt
  // of an older version without a key takes no new numbers.
  std::string salt =
      c.queryText("SELECT zout FROM " + table + " WHERE instr(zout, '.') > 0 LIMIT 1").value_or("");
  if (salt.empty())
    salt = NewStoredSalt();
  else
    KeyOf(salt);
  auto seen = c.prepare("SELECT 1 FROM " + table + " WHERE zout = ? AND kenmerk = ?");
  auto add = c.prepare("INSERT INTO " + table + " (zout, kenmerk, cijfers) VALUES (?, ?, ?)");
  for (const std::string& n : numbers) {
    const std::string digits = Canonical(n);
    if (digits.size() < kFewestDigits) continue;
    const std::string hash = Hash(salt, digits);
    seen.bindAll(salt, hash);
    const bool known = seen.step();
    seen.reset();
    if (known) continue;
    add.bindAll(salt, hash, static_cast<std::int64_t>(digits.size()));
    add.run();
  }
}

void ForgetCitizenNumbers(db::Connection& c) {
  c.exec(std::string("DROP TABLE IF EXISTS ") + Quoted(kRememberedCitizenNumbers));
}

bool CitizenNumbersLeft::UserMayKeep() const {
  bool any = !places.empty();
  for (const Place& p : places)
    if (p.numberColumn) return false;
  for (const File& f : files) {
    if (!f.outside.empty() || !f.cells.empty() || !f.notSearched.empty()) return false;
    for (const Place& p : f.places)
      if (p.numberColumn) return false;
    any = any || !f.places.empty();
  }
  return any;
}

std::vector<CitizenNumbersLeft::Place> CitizenNumbersInTables(db::Connection& c, const CitizenNumberSet& numbers,
                                                              CellHits* found,
                                                              bool everyNumberCell) {
  using Place = CitizenNumbersLeft::Place;
  std::vector<Place> out;
  std::map<std::pair<std::string, std::vector<std::string>>, std::size_t> index;
  const auto note = [&](const std::string& table, std::vector<std::string> columns, std::int64_t row, bool number) {
    auto key = std::make_pair(table, columns);
    auto at = index.find(key);
    if (at == index.end()) {
      at = index.emplace(std::move(key), out.size()).first;
      out.push_back({table, std::move(columns), {}, number});
    }
    auto& rows = out[at->second].rows;
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  };
  for (const auto& [table, columns] : TablesAndColumns(c)) {
    if (columns.empty()) continue;
    std::string select;
    for (const std::string& column : columns) select += ", " + Quoted(column);
    // A table without rowid is named by the row's position.
    db::Statement rows;
    bool rowid = true;
    try {
      rows = c.prepare("SELECT rowid" + select + " FROM " + Quoted(table));
    } catch (const std::exception&) {
      rows = c.prepare("SELECT 0" + select + " FROM " + Quoted(table));
      rowid = false;
    }
    std::string joined;
    std::vector<std::pair<std::size_t, std::size_t>> cells;  // column, offset in `joined`
    // The row as its record stands in the file: the texts side by side in
    // column order, a number stored as such no digits. What the file's bytes
    // show of the row's numbers is what this shows.
    std::string record;
    for (std::int64_t position = 1; rows.step(); ++position) {
      const std::int64_t row = rowid ? rows.getInt(0) : position;
      joined.clear();
      cells.clear();
      record.clear();
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const int type = rows.columnType(at);
        if (type == SQLITE_NULL) continue;
        const std::string_view text = rows.getTextView(at);
        if (found) {
          if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            record.append(text);
          else
            record += '\x01';
        }
        if (everyNumberCell && NumberColumn(columns[i])) {
          if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) note(table, {columns[i]}, row, true);
          continue;
        }
        if (!joined.empty()) joined += kCellBorder;
        cells.emplace_back(i, joined.size());
        joined.append(text);
      }
      for (Hit& h : FindNumbers(joined, numbers, kCellGap)) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < cells.size(); ++k) {
          const std::size_t begin = cells[k].second;
          const std::size_t end = k + 1 < cells.size() ? cells[k + 1].second - 1 : joined.size();
          if (begin < h.end && h.begin < end) names.push_back(columns[cells[k].first]);
        }
        // In a copy a citizen-number column is searched like any other; a
        // hit there is a number, never a field to keep.
        const bool number = std::any_of(names.begin(), names.end(), NumberColumn);
        note(table, std::move(names), row, number);
      }
      if (found)
        for (const Hit& h : FindNumbers(record, numbers, kFileGap)) ++(*found)[h.hash];
    }
  }
  return out;
}

FileHits CitizenNumbersInFile(const std::filesystem::path& file, const CitizenNumberSet& numbers,
                              const CellHits& inCells) {
  FileHits out;
  std::ifstream in(file, std::ios::binary);
  if (!in || numbers.empty()) return out;
  // Every hit's number and the surroundings of the first few of each
  // number: which of a number's hits the cells explain cannot be told apart,
  // so all of them count once it has more than its cells.
  constexpr std::size_t kAroundKept = 20;
  std::unordered_map<std::string, std::uint32_t> ids;
  std::vector<std::int64_t> perNumber;  // hits by id
  std::vector<std::pair<std::uint32_t, std::string>> around;
  std::vector<std::uint32_t> order;  // the id of every hit, in file order
  // Bytes a number may take from its first digit, with what must follow
  // it and the surroundings shown: a window ends this far past the last
  // start it looks at, and the next one keeps what comes before it.
  constexpr std::size_t kReach = 512;
  constexpr std::size_t kKeep = 64;
  std::string window;
  std::size_t from = 0;
  std::vector<char> chunk(1 << 20);
  for (bool last = false; !last;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    last = got < chunk.size();
    window.append(chunk.data(), got);
    const std::size_t to = last ? window.size() : window.size() > kReach ? window.size() - kReach : 0;
    std::size_t next = std::max(from, to);
    for (const Hit& h : FindNumbers(window, numbers, kFileGap, from, to)) {
      ++out.hits;
      const auto id = ids.emplace(h.hash, static_cast<std::uint32_t>(ids.size())).first->second;
      if (id == perNumber.size()) perNumber.push_back(0);
      if (static_cast<std::size_t>(perNumber[id]++) < kAroundKept)
        around.emplace_back(id, Surroundings(window, h.begin, h.end));
      order.push_back(id);
      next = std::max(next, h.end);
    }
    const std::size_t drop = next > kKeep ? next - kKeep : 0;
    window.erase(0, drop);
    from = next - drop;
  }
  std::vector<bool> outside(perNumber.size());
  for (const auto& [hash, id] : ids) {
    const auto cells = inCells.find(hash);
    outside[id] = cells == inCells.end() || perNumber[id] > cells->second;
  }
  for (const std::uint32_t id : order) out.outsideHits += outside[id] ? 1 : 0;
  for (auto& [id, text] : around)
    if (outside[id] && out.outside.size() < kAroundKept) out.outside.push_back(std::move(text));
  return out;
}

std::int64_t CitizenNumbersInFile(const std::filesystem::path& file, const std::set<std::string>& numbers) {
  return CitizenNumbersInFile(file, CitizenNumberSet(numbers)).hits;
}

namespace {

// The statements of the schema (views, triggers, indexes) are in no cell,
// and the byte scan sees a number there only with narrow separators: read
// as text they are searched as widely as a cell. What the byte scan cannot
// see counts as hits outside the cells.
FileHits WideInStatements(db::Connection& c, const CitizenNumberSet& numbers) {
  constexpr std::size_t kAroundKept = 20;
  FileHits out;
  if (numbers.empty()) return out;
  auto st = c.prepare("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
  while (st.step()) {
    const std::string_view sql = st.getTextView(0);
    std::set<std::size_t> narrow;
    for (const Hit& h : FindNumbers(sql, numbers, kFileGap)) narrow.insert(h.begin);
    for (const Hit& h : FindNumbers(sql, numbers, kCellGap)) {
      if (narrow.count(h.begin)) continue;
      ++out.hits;
      ++out.outsideHits;
      if (out.outside.size() < kAroundKept) out.outside.push_back(Surroundings(sql, h.begin, h.end));
    }
  }
  return out;
}

}  // namespace

namespace {

constexpr std::size_t kSurroundingsKept = 20;

// Every hit of the numbers in a text held whole; no cell explains any.
FileHits HitsInText(std::string_view text, const CitizenNumberSet& numbers, std::size_t gap,
                    const std::string& where = {}) {
  FileHits out;
  for (const Hit& h : FindNumbers(text, numbers, gap)) {
    ++out.hits;
    ++out.outsideHits;
    if (out.outside.size() < kSurroundingsKept) out.outside.push_back(where + Surroundings(text, h.begin, h.end));
  }
  return out;
}


// Markup as a reader sees it: character references decoded (&#49;,
// &#x31;, &nbsp;) and tags between the digits dropped ("1<b>2</b>3").
std::string AsRead(std::string_view markup) {
  std::string out;
  out.reserve(markup.size());
  for (std::size_t i = 0; i < markup.size();) {
    const char ch = markup[i];
    if (ch == '<') {
      const std::size_t close = markup.find('>', i + 1);
      if (close != std::string_view::npos && close - i < 512) {
        i = close + 1;
        continue;
      }
    }
    if (ch == '&' && i + 2 < markup.size() && markup[i + 1] == '#') {
      // A browser reads a numeric reference without its semicolon too
      // ("&#49&#50").
      const bool hex = markup[i + 2] == 'x' || markup[i + 2] == 'X';
      std::size_t at = i + (hex ? 3 : 2);
      const std::size_t from = at;
      std::uint32_t cp = 0;
      for (; at < markup.size() && at - from < 12; ++at) {
        const char d = markup[at];
        int v = d >= '0' && d <= '9' ? d - '0' : -1;
        if (hex && v < 0) v = d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (v < 0) break;
        cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v), 0x110000);
      }
      if (at > from && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        AppendUtf8(out, cp);
        i = at < markup.size() && markup[at] == ';' ? at + 1 : at;
        continue;
      }
    }
    if (ch == '&') {
      const std::size_t semi = markup.find(';', i + 1);
      if (semi != std::string_view::npos && semi - i <= 10) {
        const std::string_view body = markup.substr(i + 1, semi - i - 1);
        std::uint32_t cp = 0;
        bool ok = false;
        if (body == "nbsp") {
          cp = 0xA0, ok = true;
        } else if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") {
          cp = ' ', ok = true;
        }
        if (ok) {
          AppendUtf8(out, cp);
          i = semi + 1;
          continue;
        }
      }
    }
    out += ch;
    ++i;
  }
  return out;
}

// A text with a UTF-16 byte order mark as UTF-8, so that its character
// references can be read; other bytes as they are.
std::string AsUtf8(std::string bytes) {
  if (bytes.size() < 2) return bytes;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
  if (!little && !big) return bytes;
  std::string out;
  const auto unit = [&](std::size_t at) -> std::uint32_t {
    const auto lo = static_cast<unsigned char>(bytes[at + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[at + (little ? 1 : 0)]);
    return static_cast<std::uint32_t>(hi) << 8 | lo;
  };
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

bool LooksLikeMarkup(std::string_view bytes) {
  return bytes.find("&#") != std::string_view::npos || bytes.find('<') != std::string_view::npos;
}

// The bytes and, where it is markup, the text as read: whichever shows
// more.
FileHits HitsInContent(std::string_view bytes, const CitizenNumberSet& numbers, const std::string& where = {}) {
  FileHits raw = HitsInText(bytes, numbers, kFileGap, where);
  if (LooksLikeMarkup(bytes)) {
    FileHits read = HitsInText(AsRead(bytes), numbers, kCellGap, where);
    if (read.hits > raw.hits) return read;
  }
  return raw;
}

std::string StartOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  return std::string(head, static_cast<std::size_t>(in.gcount()));
}

// A form of compression or a document whose text is compressed inside,
// that the check does not unpack: named, never taken for "none found".
const char* PackedKind(std::string_view head) {
  const auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\x1F\x8B")) return "gzip";
  if (starts("BZh")) return "bzip2";
  if (starts(std::string_view("\xFD" "7zXZ\0", 6))) return "xz";
  if (starts("7z\xBC\xAF\x27\x1C")) return "7-Zip";
  if (starts("Rar!")) return "RAR";
  if (starts("\x28\xB5\x2F\xFD")) return "zstd";
  if (starts("\x04\x22\x4D\x18")) return "lz4";
  if (starts("%PDF")) return "PDF, met gecomprimeerde tekst";
  return nullptr;
}

bool IsZip(std::string_view head) { return head.substr(0, 4) == "PK\x03\x04" || head.substr(0, 4) == "PK\x05\x06"; }
bool IsCompound(std::string_view head) { return head.substr(0, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"; }

// Every part of a ZIP package (XLSX, ODS, DOCX, ZIP) unpacked and searched.
struct ZipSearch {
  FileHits hits;
  std::string notSearched;
};

ZipSearch SearchZip(const std::filesystem::path& file, const CitizenNumberSet& numbers) {
  constexpr std::uint64_t kMostUnpacked = std::uint64_t{1} << 30;
  ZipSearch out;
  const auto skip = [&](const std::string& why) {
    if (out.notSearched.empty()) out.notSearched = why;
  };
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) {
    out.notSearched = "het ZIP-bestand kon niet worden geopend";
    return out;
  }
  std::uint64_t unpacked = 0;
  const zip_int64_t entries = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      skip("een deel kon niet worden gelezen");
      continue;
    }
    const std::string name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "?";
    if (!name.empty() && name.back() == '/') continue;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      skip("deel " + name + " is versleuteld");
      continue;
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      skip("deel " + name + " kon niet worden uitgepakt");
      continue;
    }
    std::string data;
    char buffer[1 << 16];
    bool tooLarge = false;
    for (zip_int64_t got; (got = zip_fread(f, buffer, sizeof buffer)) > 0;) {
      unpacked += static_cast<std::uint64_t>(got);
      if (unpacked > kMostUnpacked) {
        tooLarge = true;
        break;
      }
      data.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    if (tooLarge) {
      skip("uitgepakt groter dan 1 GB");
      break;
    }
    const std::string head = data.substr(0, 16);
    if (IsZip(head) || PackedKind(head)) {
      skip("deel " + name + " is zelf gecomprimeerd");
      continue;
    }
    FileHits part = HitsInContent(data, numbers, "deel " + name + ": ");
    out.hits.hits += part.hits;
    out.hits.outsideHits += part.outsideHits;
    for (std::string& text : part.outside)
      if (out.hits.outside.size() < kSurroundingsKept) out.hits.outside.push_back(std::move(text));
  }
  zip_close(z);
  return out;
}

// The cells of every worksheet of an Excel 97-2003 workbook, by name; the
// workbook's failure to read as such when it is one but cannot be read.
struct WorkbookSearch {
  bool workbook = false;
  std::vector<std::string> cells;
  std::int64_t hits = 0;
  std::string notSearched;
};

WorkbookSearch SearchWorkbook(const std::filesystem::path& file, const CitizenNumberSet& numbers) {
  WorkbookSearch out;
  std::vector<manualimport::SheetCells> sheets;
  const std::string why = manualimport::ReadXlsWorksheets(file, sheets);
  if (!why.empty()) {
    // A compound file without a workbook (a Word or Outlook file): its
    // bytes alone, as they hold their texts plainly.
    if (why != "geen leesbaar Excel 97-2003 werkboek") {
      out.workbook = true;
      out.notSearched = "werkboek: " + why;
    }
    return out;
  }
  out.workbook = true;
  for (const auto& sheet : sheets)
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      const std::string_view text = sheet.texts[i];
      const auto found = FindNumbers(text, numbers, kCellGap);
      if (found.empty()) continue;
      out.hits += static_cast<std::int64_t>(found.size());
      out.cells.push_back("werkblad " + sheet.sheetName + ", cel " +
                          manualimport::CellName(sheet.places[i].row, sheet.places[i].col));
    }
  return out;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

}  // namespace

CitizenNumbersLeft CitizenNumbersLeftIn(const std::filesystem::path& data) {
  CitizenNumbersLeft left;
  CitizenNumberSet numbers;
  CellHits inCells;
  FileHits statements;
  {
    db::Connection c(data, db::OpenMode::ReadOnly);
    numbers = CitizenNumberSet::Remembered(c);
    left.places = CitizenNumbersInTables(c, numbers, &inCells);
    statements = WideInStatements(c, numbers);
  }
  std::set<std::filesystem::path> own;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    std::filesystem::path file = data;
    file += suffix;
    own.insert(file.filename());
    FileHits hits = CitizenNumbersInFile(file, numbers, inCells);
    if (*suffix == '\0' && statements.hits > 0) {
      hits.hits += statements.hits;
      hits.outsideHits += statements.outsideHits;
      for (std::string& text : statements.outside) hits.outside.push_back(std::move(text));
    }
    if (hits.hits > 0) {
      CitizenNumbersLeft::File found;
      found.name = file.filename().string();
      found.hits = hits.hits;
      found.outside = std::move(hits.outside);
      found.outsideHits = hits.outsideHits;
      left.files.push_back(std::move(found));
    }
  }
  if (numbers.empty()) return left;
  // Parked copies, database copies and anything else kept in the data
  // folder: the numbers must not stay readable there either. Sorted, so a
  // refusal names them alike on every run.
  std::vector<std::filesystem::path> beside;
  std::error_code ec;
  const std::filesystem::path folder = data.parent_path().empty() ? std::filesystem::path(".") : data.parent_path();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && !own.count(it->path().filename())) beside.push_back(it->path());
  }
  if (ec) throw std::runtime_error("BSN controle: de gegevensmap kon niet worden gelezen (" + ec.message() + ")");
  std::sort(beside.begin(), beside.end());
  for (const auto& file : beside) {
    std::ifstream probe(file, std::ios::binary);
    if (!probe) throw std::runtime_error("BSN controle: het bestand " + file.filename().string() +
                                         " in de gegevensmap kon niet worden gelezen");
    probe.close();
    CitizenNumbersLeft::File found;
    found.name = file.filename().string();
    found.besideData = true;
    found.kind = CitizenNumbersLeft::File::Kind::Other;
    const std::string head = StartOf(file);
    // A copy of a database is searched cell by cell too: in its bytes a
    // number runs into the digits of the next column. The settings database
    // is opened with its key.
    CellHits inItsCells;
    const bool settings = SameFile(file, DECLenFUNCTIES::DBfolderALG);
    try {
      db::Connection c = settings ? DECLenFUNCTIES::OpenSettingsDatabase() : db::Connection(file, db::OpenMode::ReadOnly);
      found.places = CitizenNumbersInTables(c, numbers, &inItsCells, false);
      if (!settings)
        found.kind = c.tableExists("werknemer") ? CitizenNumbersLeft::File::Kind::PayrollCopy
                                                 : CitizenNumbersLeft::File::Kind::OtherCopy;
    } catch (const db::Error&) {
      // No database (a log, a lock file, an encrypted one): its content.
      found.places.clear();
      inItsCells.clear();
      if (settings) found.notSearched = "de instellingendatabase kon niet worden geopend";
    }
    FileHits hits;
    if (const char* packed = PackedKind(head)) {
      found.notSearched = std::string("gecomprimeerd (") + packed + ")";
    } else if (IsZip(head)) {
      ZipSearch zipped = SearchZip(file, numbers);
      hits = std::move(zipped.hits);
      found.notSearched = zipped.notSearched;
    } else {
      hits = CitizenNumbersInFile(file, numbers, inItsCells);
      if (IsCompound(head)) {
        WorkbookSearch book = SearchWorkbook(file, numbers);
        if (book.workbook) found.kind = CitizenNumbersLeft::File::Kind::Workbook;
        found.cells = std::move(book.cells);
        found.notSearched = std::move(book.notSearched);
      } else if (found.kind == CitizenNumbersLeft::File::Kind::Other) {
        // Markup (HTML, XML) with its character references read: held
        // whole to be read so.
        constexpr std::uint64_t kMostHeld = std::uint64_t{256} << 20;
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        std::ifstream in(file, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(ec ? 0 : std::min<std::uint64_t>(size, kMostHeld)), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes = AsUtf8(std::move(bytes));
        if (LooksLikeMarkup(bytes)) {
          if (size > kMostHeld) {
            found.notSearched = "opmaak groter dan 256 MB, alleen als bytes doorzocht";
          } else {
            FileHits read = HitsInText(AsRead(bytes), numbers, kCellGap);
            if (read.hits > hits.hits) hits = std::move(read);
          }
        }
      }
    }
    found.hits = hits.hits;
    found.outside = std::move(hits.outside);
    found.outsideHits = hits.outsideHits;
    if (found.hits > 0 || !found.places.empty() || !found.cells.empty() || !found.notSearched.empty())
      left.files.push_back(std::move(found));
  }
  return left;
}

std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers) {
  std::int64_t cells = 0;
  for (const auto& place : CitizenNumbersInTables(c, CitizenNumberSet(numbers)))
    cells += static_cast<std::int64_t>(place.rows.size());
  return cells;
}

namespace {

std::string PlacesText(const std::vector<CitizenNumbersLeft::Place>& places, const std::string& in) {
  // A long list stops here: the dialog must stay readable.
  constexpr std::size_t kRowsShown = 200;
  std::string text;
  for (const auto& place : places) {
    const std::size_t n = place.rows.size();
    text += "\n" + in + "tabel " + place.table + (place.columns.size() == 1 ? ", kolom " : ", kolommen ") +
            Join(place.columns) + ": " + std::to_string(n) + (n == 1 ? " veld" : " velden") + " (rij ";
    for (std::size_t i = 0; i < n && i < kRowsShown; ++i) text += (i ? ", " : "") + std::to_string(place.rows[i]);
    if (n > kRowsShown) text += " en nog " + std::to_string(n - kRowsShown);
    text += ")";
  }
  return text;
}

}  // namespace

std::string CitizenNumberPlacesText(const CitizenNumbersLeft& left) {
  std::string text = PlacesText(left.places, "");
  for (const auto& file : left.files) text += PlacesText(file.places, "bestand " + file.name + ", ");
  return text;
}

namespace {

// What the user can do about a file beside the working database: the
// removal changes none of them, and works on payroll data only.
std::string Advice(const CitizenNumbersLeft::File& file) {
  using Kind = CitizenNumbersLeft::File::Kind;
  const std::string name = "bestand " + file.name;
  if (!file.notSearched.empty() && file.hits == 0 && file.places.empty() && file.cells.empty())
    return name + " kon niet (helemaal) worden doorzocht: verwijder het uit de gegevensmap of pak het uit en "
                  "controleer het zelf.";
  switch (file.kind) {
    case Kind::PayrollCopy:
      return name + " is een kopie van loongegevens: zet de kopie terug (Swap database) en verwijder daar de BSN "
                    "nummers, of verwijder de kopie.";
    case Kind::OtherCopy:
      return name + " is een kopie van een andere soort gegevens, waarin BSN nummers niet verwijderd kunnen worden: "
                    "verwijder de kopie of vervang haar door een kopie zonder BSN nummers.";
    case Kind::Workbook:
    case Kind::Other:
      return name + " wordt niet gewijzigd: haal de BSN nummers eruit of verwijder het bestand uit de gegevensmap.";
    case Kind::Own:
      break;
  }
  return {};
}

}  // namespace

std::string CitizenNumbersLeftText(const CitizenNumbersLeft& left) {
  constexpr std::size_t kShown = 20;
  std::string text = "Niet alle BSN nummers konden worden verwijderd. Nog gevonden in:" + PlacesText(left.places, "");
  std::string advice;
  for (const auto& file : left.files) {
    text += PlacesText(file.places, "bestand " + file.name + ", ");
    for (std::size_t i = 0; i < file.cells.size() && i < kShown; ++i)
      text += "\nbestand " + file.name + ", " + file.cells[i];
    if (file.cells.size() > kShown)
      text += "\nbestand " + file.name + ": nog " + std::to_string(file.cells.size() - kShown) + " cellen";
    if (file.hits > 0) text += "\nbestand " + file.name + ": " + std::to_string(file.hits) + " keer";
    for (std::size_t i = 0; i < file.outside.size() && i < kShown; ++i)
      text += "\nbestand " + file.name + ", niet in een veld: \"" + file.outside[i] + "\"";
    const std::int64_t shown = static_cast<std::int64_t>(std::min(file.outside.size(), kShown));
    if (file.outsideHits > shown)
      text += "\nbestand " + file.name + ", niet in een veld: nog " + std::to_string(file.outsideHits - shown) +
              " keer";
    if (!file.notSearched.empty()) text += "\nbestand " + file.name + ": niet doorzocht (" + file.notSearched + ")";
    if (file.besideData) advice += "\n- " + Advice(file);
  }
  if (!advice.empty()) advice = "\n\nDe verwijdering wijzigt geen bestanden naast de werkdatabase; wat u kunt doen:" + advice;
  return text + advice;
}

}  // namespace sorvex::tools
