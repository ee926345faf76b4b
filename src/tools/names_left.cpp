/*
 * Checks whether written forms of given names are still present in a database's cells or in the
 * raw bytes of its files. Each name becomes a regular expression that accepts other letter cases,
 * accents, separators and URL encoding. The NameNet constructor drops short and reserved names and
 * compiles the rest into as few patterns as possible. Find gives the earliest hit, and the two
 * NamesLeft functions run it over cells and over file chunks, returning readable places. A net has
 * to be checked with failed() before its silence means anything, since a pattern that did not
 * compile finds nothing.
 */
#include "tools/names_left.h"

// Has to stand before the include: pcre2.h maps its generic names to the 8-bit functions by this
// value, which suits UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace sorvex::tools {

namespace {

// Blobs and raw database pages are not valid UTF-8. Without PCRE2_MATCH_INVALID_UTF the match
// would end in an error there instead of searching on. UCP lets \s and \p follow Unicode beyond
// ASCII.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF;

// The code points of a name; a byte that is no part of valid UTF-8 stands
// for itself as U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
    if (b >= 0x80 && b < 0xC2) extra = -1;
    if (b > 0xF4) extra = -1;
    // Keeps only the payload bits of the lead byte; the loop adds six per following byte. For C3
    // A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // One byte only, so a valid character right after a broken lead byte is still read.
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(extra) + 1;
    }
  }
  return out;
}

bool IsSpaceLike(char32_t c) {
  return c == ' ' || c == '+' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsCombiningMark(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string Hex(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", value);
  return buf;
}

// Written as a hex escape so that no character of a name acts as regex syntax: a dot becomes
// \x{2E}.
std::string Literal(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  return buf;
}

// Any letter written %-encoded (one to four bytes), with its accents
// %-encoded after it, or a plain letter followed by encoded accents.
constexpr const char* kEncodedLetter =
    "%[C-F][0-9A-F](?:%[89AB][0-9A-F]){1,3}(?:%C[CD]%[89AB][0-9A-F])*|[A-Za-z](?:%C[CD]%[89AB][0-9A-F])+";

// Owns one compiled pattern, hence no copying. The code is null when compilation failed, and Finds
// needs it non-null.
struct Compiled {
  pcre2_code* code = nullptr;
  explicit Compiled(const std::string& pattern) {
    int err = 0;
    PCRE2_SIZE at = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions, &err, &at,
                         nullptr);
  }
  ~Compiled() {
    if (code) pcre2_code_free(code);
  }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  bool Finds(std::string_view text) const {
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc > 0;
  }
};

// Whether `outer` holds `inner` at a place where no accent of the letter
// before or after is cut off.
bool Covers(std::string_view outer, std::string_view inner) {
  // CC xx and CD 80 to CD AF are the UTF-8 bytes of U+0300 to U+036F. "Cafe" does not cover "Cafe"
  // plus U+0301: its pattern wants a bare e, so the accented name needs a pattern of its own.
  const auto mark = [](std::string_view s, std::size_t at) {
    return at + 1 < s.size() && ((s[at] == '\xCC') || (s[at] == '\xCD' && static_cast<unsigned char>(s[at + 1]) <= 0xAF));
  };
  if (inner.empty() || mark(inner, 0)) return false;
  for (std::size_t at = outer.find(inner); at != std::string_view::npos; at = outer.find(inner, at + 1))
    if (!mark(outer, at + inner.size())) return true;
  return false;
}

}  // namespace

// The match block is reused by each Find on this pattern, so two threads cannot search one net at
// the same time.
struct NameNet::Code {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  ~Code() {
    if (match) pcre2_match_data_free(match);
    if (code) pcre2_code_free(code);
  }
};

std::string NameNet::PatternOf(std::string_view name) {
  const std::vector<char32_t> cps = CodePoints(name);
  std::string out;
  for (std::size_t i = 0; i < cps.size();) {
    const char32_t c = cps[i];
    if (IsSpaceLike(c)) {
      while (i < cps.size() && IsSpaceLike(cps[i])) ++i;
      // A whole run in the name becomes one group that accepts a run of any length: "Jan  Smit"
      // also finds "Jan+Smit" and "Jan%20Smit".
      out += "(?:[\\s+]|%20|%2B|%09|%0A|%0D|%C2%A0)+";
      continue;
    }
    if (c == '\\') {
      while (i < cps.size() && cps[i] == '\\') ++i;
      // Text may hold a path with its backslashes doubled, so any number of them counts as one
      // separator.
      out += "(?:/|%2F|(?:\\\\|%5C)+)";
      continue;
    }
    if (c == '/') {
      ++i;
      out += "(?:/|%2F|(?:\\\\|%5C)+)";
      continue;
    }
    // A letter with the accents that follow it.
    std::size_t next = i + 1;
    while (next < cps.size() && IsCombiningMark(cps[next])) ++next;
    const bool accented = next > i + 1;
    i = next;
    if (c < 0x80 && !accented) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      out += "(?:" + Literal(c) + "|%" + Hex(static_cast<unsigned>(c));
      // Caseless matching covers the hex digits, not the letter they encode. K is 4B, and 4B ^ 20
      // = 6B is k, so both codes are listed.
      if (letter) out += "|%" + Hex(static_cast<unsigned>(c) ^ 0x20u);
      out += ")";
      continue;
    }
    // Any accented spelling of the letter passes: composed in any case,
    // decomposed, encoded.
    out += "(?:";
    // The composed form of a plain letter with accents is not worked out here; any non-ASCII
    // character is accepted, so the check finds too much rather than too little.
    out += c < 0x80 ? std::string("[^\\x00-\\x7F]") : Literal(c);
    out += "\\p{M}*|\\p{L}\\p{M}+|";
    out += kEncodedLetter;
    // The matcher folds case one code point to one, so the two-letter spelling needs its own
    // alternative.
    if (c == 0xDF || c == 0x1E9E) out += "|ss";
    out += ")";
  }
  return out;
}

NameNet::NameNet(const std::vector<std::string>& names, std::string_view reserved) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (CodePoints(name).size() < 3) continue;
    const Compiled one(PatternOf(name));
    // A name whose pattern does not compile stays a name (so that a net
    // made from names() fails too).
    if (!one.code || !one.Finds(reserved)) kept.push_back(name);
  }
  // Taken before the reduction below: names() must still give the longer names, which the
  // replacement needs to replace a whole path at once.
  names_ = kept;
  // A name inside another covers it: every form of the longer one holds a
  // form of the shorter, so only the shortest are looked for.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  std::vector<std::string> shortest;
  std::vector<std::string> patterns;
  for (const std::string& name : kept) {
    // With "Klant" kept, "/data/Klant/2024" needs no pattern. Duplicates go the same way, since a
    // name covers itself.
    if (std::any_of(shortest.begin(), shortest.end(), [&](const std::string& inner) { return Covers(name, inner); }))
      continue;
    shortest.push_back(name);
    patterns.push_back(PatternOf(name));
  }
  // An empty alternation would match at every position.
  if (!patterns.empty()) Build(patterns, 0, patterns.size());
}

// All patterns in one alternation when it compiles; when it is too large,
// each half on its own.
void NameNet::Build(const std::vector<std::string>& patterns, std::size_t from, std::size_t to) {
  std::string all;
  for (std::size_t i = from; i < to; ++i) all += (all.empty() ? "(?:" : "|(?:") + patterns[i] + ")";
  int err = 0;
  PCRE2_SIZE at = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(all.data()), all.size(), kCompileOptions, &err, &at, nullptr);
  if (!code) {
    // Halving ends at a single pattern: five split into [0, 2) and [2, 5), and so on. One that
    // fails alone marks the whole net as failed, and Anonymise then rolls back.
    if (to - from == 1) {
      failed_ = true;
      return;
    }
    const std::size_t mid = from + (to - from) / 2;
    Build(patterns, from, mid);
    Build(patterns, mid, to);
    return;
  }
  auto built = std::make_unique<Code>();
  built->code = code;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // slower without, not wrong
  built->match = pcre2_match_data_create_from_pattern(code, nullptr);
  codes_.push_back(std::move(built));
}

// Defined here because Code must be a complete type where its owners in codes_ are destroyed.
NameNet::~NameNet() = default;

std::size_t NameNet::Find(std::string_view text, std::size_t from) const {
  std::size_t first = std::string_view::npos;
  if (from > text.size()) return first;
  for (const auto& code : codes_) {
    const int rc = pcre2_match(code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                               code->match, nullptr);
    // Each code reports its own first hit; the lowest start wins, so a caller going on from there
    // skips none.
    if (rc > 0) first = std::min<std::size_t>(first, pcre2_get_ovector_pointer(code->match)[0]);
  }
  return first;
}

std::vector<std::string> NamesLeftInTables(db::Connection& c, const NameNet& net, std::size_t most) {
  std::vector<std::string> places;
  if (net.empty()) return places;
  // The schema table does not list itself, yet its CREATE texts can hold a name too.
  std::vector<std::string> tables{"sqlite_master"};
  for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table'"); st.step();)
    tables.push_back(st.getText(0));
  for (const std::string& table : tables) {
    if (places.size() >= most) break;
    try {
      std::vector<std::string> columns;
      auto info = c.prepare("SELECT name FROM pragma_table_info(?1)");
      info.bind(1, table);
      while (info.step()) columns.push_back(info.getText(0));
      if (columns.empty()) continue;
      std::string list;
      for (const auto& col : columns) list += ", " + db::quoteIdent(col);
      db::Statement rows;
      try {
        rows = c.prepare("SELECT rowid" + list + " FROM " + db::quoteIdent(table));
      } catch (const db::Error&) {
        // NULL keeps column 0 filled, so cell k stays at k + 1 in both queries; the row is then
        // reported by its count.
        rows = c.prepare("SELECT NULL" + list + " FROM " + db::quoteIdent(table));  // a table without rowid
      }
      std::int64_t ordinal = 0;
      while (rows.step() && places.size() < most) {
        ++ordinal;
        for (std::size_t k = 0; k < columns.size(); ++k) {
          const int col = static_cast<int>(k) + 1;
          const int type = rows.columnType(col);
          if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
          if (net.Find(rows.getTextView(col)) == std::string_view::npos) continue;
          const std::int64_t row = rows.isNull(0) ? ordinal : rows.getInt(0);
          places.push_back("tabel " + table + ", kolom " + columns[k] + ", rij " + std::to_string(row));
          if (places.size() >= most) break;
        }
      }
    } catch (const db::Error& e) {
      // Counts as a place found, so the caller does not take an unsearched table for one without
      // names.
      places.push_back("tabel " + table + " kon niet worden doorzocht (" + e.what() + ")");
    }
  }
  return places;
}

std::vector<std::string> NamesLeftInFile(const std::filesystem::path& file, const NameNet& net, std::size_t most) {
  std::vector<std::string> places;
  if (net.empty()) return places;
  constexpr std::size_t kChunk = 8u << 20;
  constexpr std::size_t kOverlap = 64u << 10;  // longer than any written form of a name
  // SQLite keeps its rollback journal and write-ahead log beside the database under these
  // suffixes, and both can hold page contents.
  for (const std::string suffix : {"", "-journal", "-wal"}) {
    std::filesystem::path path = file;
    path += suffix;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    const std::string shown = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      places.push_back("bestand " + shown + " kon niet worden gelezen");
      continue;
    }
    std::string buffer;
    std::uint64_t bufferStart = 0;  // file offset of buffer[0]
    std::uint64_t reported = 0;     // offsets below this are reported already
    for (;;) {
      // The tail of the last buffer is searched again with the next chunk, so a name across the
      // border is seen whole. After the first 8388608 bytes, 65536 are kept and bufferStart
      // becomes 8323072.
      const std::size_t keep = std::min(buffer.size(), kOverlap);
      bufferStart += buffer.size() - keep;
      buffer.erase(0, buffer.size() - keep);
      const std::size_t had = buffer.size();
      buffer.resize(had + kChunk);
      in.read(buffer.data() + had, static_cast<std::streamsize>(kChunk));
      const auto got = static_cast<std::size_t>(in.gcount());
      buffer.resize(had + got);
      if (got == 0) break;  // the overlap was searched with the chunk before
      for (std::size_t at = net.Find(buffer); at != std::string_view::npos; at = net.Find(buffer, at + 1)) {
        const std::uint64_t offset = bufferStart + at;
        // A hit lying in the overlap turns up in both rounds; its file offset shows that it was
        // reported.
        if (offset < reported) continue;
        places.push_back("bestand " + shown + ", byte " + std::to_string(offset));
        reported = offset + 1;
        if (places.size() >= most) return places;
      }
      if (got < kChunk) break;
    }
    // Reaching the end sets only eof and fail; bad means a real read error, and the rest went
    // unsearched.
    if (in.bad()) places.push_back("bestand " + shown + " kon niet helemaal worden gelezen");
  }
  return places;
}

}  // namespace sorvex::tools
