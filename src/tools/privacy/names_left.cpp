#include "tools/privacy/names_left.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "core/encoding.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "tools/privacy/check_keys.h"
#include "tools/privacy/name_folding.h"
#include "tools/privacy/name_forms.h"

namespace sorvex::tools {

namespace {

// Longest joined name looked for, in bytes: longer names are cut here.
constexpr std::size_t kLongestName = 240;


bool IsMark(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Written inside a word ("'t", "Jansen's"), in any of its forms: dropped.
bool IsApostrophe(char32_t c) {
  return c == '\'' || c == '`' || c == 0xB4 || c == 0x2018 || c == 0x2019 || c == 0x201B || c == 0x2032 ||
         c == 0x2035 || c == 0x02B9 || c == 0x02BB || c == 0x02BC || c == 0x02BD || c == 0xFF07;
}

// Invisible inside a word (a soft hyphen, a zero-width space or joiner):
// "Bak\u00ADker" reads as "Bakker".
bool IsInvisible(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

// What stands between words: punctuation, spaces, symbols, signs.
bool IsSeparator(char32_t c) {
  if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  if (c <= 0xBF) return c != 0xAA && c != 0xB5 && c != 0xBA;
  return c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF) ||
         (c >= 0x2100 && c <= 0x214F && c != 0x212A && c != 0x212B) || (c >= 0x2190 && c <= 0x2BFF) ||
         (c >= 0x3000 && c <= 0x3003) || (c >= 0x3008 && c <= 0x301F) || (c >= 0xFE30 && c <= 0xFE6F) ||
         (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65) || c == 0xFFFD || c == 0xFEFF;
}

// Whether a word's first letter, as written, is a capital: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals are enough to tell a name
// from a common noun.
bool StartsWithCapital(std::string_view bytes) {
  if (bytes.empty()) return false;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) return b0 >= 'A' && b0 <= 'Z';
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0 && bytes.size() >= 2) cp = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(bytes[1]) & 0x3F);
  else if ((b0 & 0xF0) == 0xE0 && bytes.size() >= 3)
    cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(bytes[1]) & 0x3F) << 6) |
         (static_cast<unsigned char>(bytes[2]) & 0x3F);
  if (cp >= 0xC0 && cp <= 0xDE) return cp != 0xD7;
  if (cp >= 0x100 && cp <= 0x137) return cp % 2 == 0;
  if (cp >= 0x139 && cp <= 0x148) return cp % 2 == 1;
  if (cp >= 0x14A && cp <= 0x177) return cp % 2 == 0;
  if (cp >= 0x178 && cp <= 0x17E) return cp == 0x178 || cp % 2 == 1;
  if (cp >= 0xFF21 && cp <= 0xFF3A) return true;
  return (cp >= 0x391 && cp <= 0x3A9) || (cp >= 0x410 && cp <= 0x42F);
}

// Letters that carry no separate accent but are read as a plain one.
void AppendLetter(std::string& word, char32_t c) {
  if (c >= 0xFF10 && c <= 0xFF5A) {  // full-width digits and letters
    c -= 0xFEE0;
    if (c >= 'A' && c <= 'Z') c += 32;
  }
  switch (c) {
    case 0xF8: word += 'o'; return;         // ø
    case 0xE6: word += "ae"; return;        // æ
    case 0x153: word += "oe"; return;       // œ
    case 0x142: case 0x140: word += 'l'; return;  // ł, ŀ
    case 0x111: case 0xF0: word += 'd'; return;   // đ, ð
    case 0xFE: word += "th"; return;        // þ
    case 0x127: word += 'h'; return;        // ħ
    case 0x131: word += 'i'; return;        // ı
    case 0x212A: word += 'k'; return;       // Kelvin sign
    default: AppendUtf8(word, c);
  }
}

// A name is found again from its hash by trying a list of company names, so
// the hashes are keyed with a secret of the encrypted settings database. Its
// tag travels with the salt: hashes made under another key cannot be
// checked and must not pass for "nothing found".
constexpr const char* kWho = "Naamcontrole";

CheckKey CurrentKey() { return SettingsCheckKey("Naamcontrolesleutel", kWho); }

constexpr const char* kOtherKey =
    "De namen van de klant van een eerdere keer anonimiseren zijn vastgelegd met de sleutel van een andere "
    "instellingendatabase en kunnen hier niet worden gecontroleerd.";

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) {
    out += ch;
    if (ch == '"') out += '"';
  }
  return out + "\"";
}

struct Entity {
  const char* name;
  char32_t cp;
};
constexpr Entity kEntities[] = {{"amp", '&'},   {"lt", '<'},     {"gt", '>'},     {"quot", '"'},
                                {"apos", '\''}, {"nbsp", 0xA0},  {"rsquo", 0x2019}, {"lsquo", 0x2018},
                                {"ndash", 0x2013}, {"mdash", 0x2014}};

char32_t NamedEntity(std::string_view name) {
  for (const Entity& e : kEntities)
    if (name == e.name) return e.cp;
  // The accented letters by their usual names: the accent is folded away.
  static constexpr std::string_view kAccents[] = {"acute", "grave", "uml", "circ", "tilde", "cedil", "ring"};
  for (std::string_view accent : kAccents)
    if (name.size() == accent.size() + 1 && name.substr(1) == accent &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
      return static_cast<char32_t>(name[0]);
  if (name == "szlig") return 0xDF;
  return 0;
}

}  // namespace

std::string WithReferencesDecoded(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const std::size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      bool ok = !digits.empty();
      std::uint32_t value = 0;
      for (char ch : digits) {
        int d = ch >= '0' && ch <= '9' ? ch - '0' : -1;
        if (hex && d < 0) d = ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0 || value > 0x10FFFF) {
          ok = false;
          break;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) cp = value;
    } else {
      cp = NamedEntity(body);
    }
    if (cp == 0) {
      out += text[i++];
      continue;
    }
    AppendUtf8(out, cp);
    i = semi + 1;
  }
  return out;
}

void WordsOf(std::string_view decoded, NameWords& out) {
  out.letters.clear();
  out.list.clear();
  out.lowerCase = std::any_of(decoded.begin(), decoded.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  bool open = false;
  // Letters and digits side by side are two words: "Bakker2024" is
  // "Bakker 2024", as a client's folder is read.
  bool openDigit = false;
  // Where in `letters` the last apostrophe inside the open word stood.
  std::size_t apostrophe = std::string::npos;
  const auto start = [&](std::size_t begin, std::size_t end) {
    out.list.push_back({static_cast<std::uint32_t>(out.letters.size()), 0, begin, end, false});
    out.list.back().capital = StartsWithCapital(decoded.substr(begin, end - begin));
    open = true;
    apostrophe = std::string::npos;
  };
  const auto close = [&] {
    if (!open) return;
    NameWords::Word& w = out.list.back();
    w.size = static_cast<std::uint32_t>(out.letters.size() - w.at);
    for (std::size_t i = w.at; i < out.letters.size() && !w.letter; ++i)
      w.letter = !(out.letters[i] >= '0' && out.letters[i] <= '9');
    // "Mode's", "Bakker’s": the possessive of any word. Without the
    // apostrophe ("Otto Modes", "Jansen-Bakkers", "Jansens'") only with a
    // capital, as a name is written: "bakkers" is the common noun.
    const bool apostropheS = apostrophe != std::string::npos && apostrophe > w.at &&
                             apostrophe + 1 == out.letters.size() && out.letters[apostrophe] == 's';
    w.possessive = apostropheS || (w.capital && w.letter && w.size >= 2 && out.letters.back() == 's');
    open = false;
  };
  thread_local std::vector<FoldedChar> folded;
  // Plain ASCII letters and digits are read here; a piece that holds other
  // bytes or %XX is folded whole (up to the next plain separator).
  const auto plainSeparator = [](unsigned char b) {
    return b < 0x80 && !((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) && b != '%' &&
           b != '\'' && b != '`' && b != '&';
  };
  for (std::size_t i = 0; i < decoded.size();) {
    const auto b = static_cast<unsigned char>(decoded[i]);
    if (b >= 0x80 || b == '%') {
      std::size_t end = i;
      while (end < decoded.size() && !plainSeparator(static_cast<unsigned char>(decoded[end]))) ++end;
      FoldForMatching(decoded.substr(i, end - i), folded);
      for (const FoldedChar& f : folded) {
        const char32_t c = f.ch;
        const std::size_t fb = i + f.begin, fe = i + f.end;
        if (IsMark(c) || IsApostrophe(c) || IsInvisible(c)) {
          if (open) out.list.back().end = std::max(out.list.back().end, fe);
          if (open && IsApostrophe(c)) apostrophe = out.letters.size();
          continue;
        }
        if (IsSeparator(c)) {
          close();
          continue;
        }
        const bool digit = (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
        if (open && digit != openDigit) close();
        if (!open) start(fb, fe);
        openDigit = digit;
        AppendLetter(out.letters, c);
        out.list.back().end = std::max(out.list.back().end, fe);
      }
      i = end;
      continue;
    }
    char ch = static_cast<char>(b);
    if (ch == '\'' || ch == '`') {
      if (open) out.list.back().end = i + 1, apostrophe = out.letters.size();
      ++i;
      continue;
    }
    if (plainSeparator(b) || ch == '&') {
      close();
      ++i;
      continue;
    }
    const bool digit = ch >= '0' && ch <= '9';
    if (open && digit != openDigit) close();
    if (!open) start(i, i + 1);
    openDigit = digit;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    out.letters += ch;
    out.list.back().end = i + 1;
    ++i;
  }
  close();
}

NameKey KeyOfName(std::string_view name) {
  NameKey key;
  bool letter = false;
  std::size_t points = 0;
  NameWords words;
  WordsOf(WithReferencesDecoded(name), words);
  key.joined = words.letters;
  key.words = words.list.size();
  for (unsigned char ch : key.joined) {
    if ((ch & 0xC0) != 0x80) ++points;
    if (!(ch >= '0' && ch <= '9')) letter = true;
  }
  if (points < 3 || !letter) return {};
  if (key.joined.size() > kLongestName) key.joined.resize(kLongestName);
  return key;
}

struct NameSet::Digest {
  EVP_MD_CTX* prefix = EVP_MD_CTX_new();
  EVP_MD_CTX* work = EVP_MD_CTX_new();
  ~Digest() {
    EVP_MD_CTX_free(prefix);
    EVP_MD_CTX_free(work);
  }
};

// SHA-256 over the secret, the salt and the words: the secret first, so
// that no list of names can be tried without it.
std::string NameSet::HashOf(std::string_view joined) const {
  if (plain_) return std::string(joined);
  if (!digest_) {
    std::string start;
    const std::size_t dot = salt_.find('.');
    if (dot != std::string::npos) {
      const CheckKey key = CheckKeyWithTag("Naamcontrolesleutel", kWho, salt_.substr(dot + 1));
      if (key.key.empty()) throw std::runtime_error(kOtherKey);
      start = key.key + '\0';
    }
    start += salt_;
    auto digest = std::make_shared<Digest>();
    if (!digest->prefix || !digest->work || EVP_DigestInit_ex(digest->prefix, EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(digest->prefix, start.data(), start.size()) != 1)
      throw std::runtime_error("Naamcontrole: hashfunctie niet beschikbaar");
    digest_ = std::move(digest);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int size = 0;
  if (EVP_MD_CTX_copy_ex(digest_->work, digest_->prefix) != 1 ||
      EVP_DigestUpdate(digest_->work, joined.data(), joined.size()) != 1 ||
      EVP_DigestFinal_ex(digest_->work, md.data(), &size) != 1)
    throw std::runtime_error("Naamcontrole: hashfunctie niet beschikbaar");
  return HalfByteLetters(std::string_view(reinterpret_cast<const char*>(md.data()), 16));
}

NameSet NameSet::Remembered(db::Connection& c) {
  NameSet set;
  if (!c.tableExists(kRememberedNames)) return set;
  set.lengths_.assign(kLongestName + 1, false);
  // Tables of earlier versions know no parts of names.
  const bool parts = c.columnExists(kRememberedNames, kCapitalColumn);
  auto st = c.prepare(std::string("SELECT zout, kenmerk, woorden, lengte, ") + (parts ? kCapitalColumn : "0") +
                      " FROM " + Quoted(kRememberedNames));
  while (st.step()) {
    set.salt_ = st.getText(0);
    const auto words = static_cast<std::size_t>(st.getInt(2));
    const auto length = static_cast<std::size_t>(st.getInt(3));
    set.hashes_[st.getText(1)] = {words, st.getInt(4) != 0};
    set.mostWords_ = std::max(set.mostWords_, words);
    if (length <= kLongestName) set.lengths_[length] = true;
    set.longest_ = std::max(set.longest_, length);
  }
  if (!set.empty()) set.HashOf("");  // refuses another settings database before anything is read
  return set;
}

void NameSet::Remember(db::Connection& c, const std::vector<std::string>& names) {
  std::vector<SomeonesName> all;
  for (const std::string& n : names) all.push_back({n, false});
  RememberNames(c, all);
}

void NameSet::RememberNames(db::Connection& c, const std::vector<SomeonesName>& names) {
  const std::string table = Quoted(kRememberedNames);
  if (!c.tableExists(kRememberedNames))
    c.exec("CREATE TABLE " + table +
           " (zout TEXT NOT NULL, kenmerk TEXT NOT NULL, woorden INTEGER NOT NULL, lengte INTEGER NOT NULL, " +
           kCapitalColumn + " INTEGER NOT NULL DEFAULT 0)");
  else if (!c.columnExists(kRememberedNames, kCapitalColumn))
    c.exec("ALTER TABLE " + table + " ADD COLUMN " + kCapitalColumn + " INTEGER NOT NULL DEFAULT 0");
  NameSet set;
  // One salt per database: every run of words is hashed once.
  set.salt_ = c.queryText("SELECT zout FROM " + table + " LIMIT 1").value_or("");
  if (set.salt_.empty()) {
    // Stored hashes are keyed, always: under the salt alone, which stands
    // beside them, a list of names is tried in moments.
    const CheckKey key = CurrentKey();
    if (key.tag.empty())
      throw std::runtime_error(
          "De namen van de klant worden niet geanonimiseerd zonder de instellingen: de controle daarna onthoudt de "
          "vervangen namen alleen onleesbaar gemaakt met een sleutel uit de instellingen, en die zijn nu niet "
          "beschikbaar.");
    set.salt_ = RandomLetters(16, kWho) + "." + key.tag;
  }
  auto seen = c.prepare("SELECT woorden FROM " + table + " WHERE kenmerk = ?");
  // One spelling joins as another of more words ("JansenBakker",
  // "Jansen-Bakker"): a run of as many words as the most is looked for; a
  // name that counts as written in any case is no longer only a part.
  auto more = c.prepare("UPDATE " + table + " SET woorden = max(woorden, ?1), " + kCapitalColumn + " = min(" +
                        kCapitalColumn + ", ?2) WHERE kenmerk = ?3");
  auto add = c.prepare("INSERT INTO " + table + " (zout, kenmerk, woorden, lengte, " + kCapitalColumn +
                       ") VALUES (?, ?, ?, ?, ?)");
  for (const SomeonesName& name : names) {
    for (const NameForm& form : FormsOfName(name.text, name.person)) {
      const NameKey& key = form.key;
      const std::string hash = set.HashOf(key.joined);
      seen.bindAll(hash);
      const bool known = seen.step();
      seen.reset();
      const auto words = static_cast<std::int64_t>(key.words);
      const std::int64_t capital = form.capital ? 1 : 0;
      if (known) {
        more.bindAll(words, capital, hash);
        more.run();
        continue;
      }
      add.bindAll(set.salt_, hash, words, static_cast<std::int64_t>(key.joined.size()), capital);
      add.run();
    }
  }
}

NameSet NameSet::Plain(const std::vector<SomeonesName>& names) {
  NameSet set;
  set.plain_ = true;
  set.lengths_.assign(kLongestName + 1, false);
  for (const SomeonesName& name : names)
    for (const NameForm& form : FormsOfName(name.text, name.person)) {
      auto [it, fresh] = set.hashes_.try_emplace(form.key.joined, Entry{form.key.words, form.capital});
      if (!fresh) {
        it->second.words = std::max(it->second.words, form.key.words);
        it->second.capital = it->second.capital && form.capital;
      }
      set.mostWords_ = std::max(set.mostWords_, form.key.words);
      set.lengths_[form.key.joined.size()] = true;
      set.longest_ = std::max(set.longest_, form.key.joined.size());
    }
  return set;
}

std::vector<NameSet::Found> NameSet::Find(const NameWords& words, bool every) const {
  std::vector<Found> found;
  if (hashes_.empty()) return found;
  const auto& list = words.list;
  // A part of a name counts with its capital, and not where the capital
  // is the sentence's or the text is in capitals throughout.
  const auto asWritten = [&](std::size_t i, std::size_t n) {
    if (!list[i].capital || !words.lowerCase) return false;
    const bool opens = i == 0;
    if (opens && i + n < list.size() && list[i + n].letter && !list[i + n].capital) return false;
    return true;
  };
  for (std::size_t i = 0; i < list.size();) {
    bool letter = false;
    std::size_t matched = 0;
    std::string hash;
    bool weak = false;
    for (std::size_t n = 1; n <= mostWords_ && i + n <= list.size(); ++n) {
      const auto& last = list[i + n - 1];
      const std::size_t whole = last.at + last.size - list[i].at;
      if (whole > longest_ + 1) break;
      letter = letter || last.letter;
      if (!letter) continue;
      // The run as written, and without its possessive "s".
      for (const std::size_t length : {whole, last.possessive ? whole - 1 : std::size_t{0}}) {
        if (length == 0 || length > longest_ || !lengths_[length]) continue;
        const std::string_view joined = std::string_view(words.letters).substr(list[i].at, length);
        // Remembered while there is room: the texts of cells repeat, the
        // runs of words in a file's bytes mostly do not.
        std::string fresh;
        const std::string* hashed;
        if (const auto memo = seen_.find(joined); memo != seen_.end()) {
          hashed = &memo->second;
        } else if (seen_.size() < (1u << 18)) {
          hashed = &seen_.emplace(std::string(joined), HashOf(joined)).first->second;
        } else {
          fresh = HashOf(joined);
          hashed = &fresh;
        }
        const auto it = hashes_.find(*hashed);
        // A name is a run of at most as many words as it has itself; the
        // longest run found is the place ("Jansen & Zn", not "Jansen"),
        // one written as a name before one that is not.
        if (it == hashes_.end() || n > it->second.words) continue;
        const bool counts = !it->second.capital || asWritten(i, n);
        if (counts || matched == 0 || weak) {
          matched = n;
          hash = it->first;
          weak = !counts;
        }
        if (every) found.push_back({list[i].begin, last.end, hash, i, n, !counts});
        break;
      }
    }
    if (matched == 0 || every) {
      ++i;
      continue;
    }
    found.push_back({list[i].begin, list[i + matched - 1].end, std::move(hash), i, matched, weak});
    i += weak ? 1 : matched;
  }
  return found;
}

namespace {

// The text around [begin, end), its letters there masked but the first.
std::string Masked(std::string_view text, std::size_t begin, std::size_t end) {
  constexpr std::size_t kAround = 30;
  const auto start = [&](std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t from = start(begin > kAround ? begin - kAround : 0);
  std::size_t to = std::min(text.size(), end + kAround);
  while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
  std::string out = from > 0 ? "…" : "";
  bool first = true;
  for (std::size_t i = from; i < to;) {
    std::size_t n = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    n = std::min(n, to - i);
    const bool letter = n > 1 || std::isalnum(b);
    if (i >= begin && i < end && letter) {
      if (first) out.append(text.substr(i, n));
      else out += '*';
      first = false;
    } else if (b < 0x20) {
      out += ' ';
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  if (to < text.size()) out += "…";
  return out;
}

constexpr std::size_t kPlacesKept = 50;

// The header's name of the package that wrote the file: a client's folder
// named like the package ("Banana" beside "Banana Accounting") finds it
// there, and it names no client.
bool NamesTheSoftware(const std::string& table, const std::string& column) {
  const auto is = [](const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  return (is(table, "Algemeen") && is(column, "softwareDesc")) || (is(table, "Inhoudingsplichtige") && is(column, "NmAppl"));
}

// Codes the administration identifies its parts by (journals, transactions,
// accounts, relations): never changed, so never a place; a package that
// names its cash journal "KAS" names no relation "Kas" there.
bool HoldsCodes(const std::string& table, const std::string& column) {
  static const std::unordered_set<std::string> codes = {
      "jrnid", "nr", "trnr", "trlinenr", "accid", "offsetaccid", "vattopayaccid", "vattoclaimaccid", "custsupid",
      "custsupgrpid", "companyident", "fiscalyear", "periodnumber", "vatid", "basicid", "leadcode", "ownident",
      "companykey"};
  if (table == "sqlite_master") return false;
  std::string lower;
  for (char ch : column) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return codes.count(lower) > 0;
}

// The program's own placeholder of a description or a name: its word and
// the row's own number ("Transactienr KAS.2016.001" of transaction
// KAS.2016.001, "Grootboek 1000" of account 1000).
struct RowCode {
  std::string_view column, value;
};
bool IsOwnPlaceholder(std::string_view text, const std::vector<RowCode>& rowCodes) {
  // The fixed values the program writes for a relation's contact data.
  for (std::string_view fixed : {"anoniem@voorbeeld.invalid", "www.voorbeeld.invalid"})
    if (text == fixed) return true;
  static constexpr std::pair<std::string_view, std::string_view> kOwn[] = {
      {"Transactienr ", "nr"}, {"Transactienr ", "trnr"}, {"Grootboek ", "accid"}, {"Relatie ", "custsupid"}};
  for (const auto& [word, column] : kOwn) {
    if (text.substr(0, word.size()) != word) continue;
    for (const RowCode& own : rowCodes)
      if (own.column == column && own.value == text.substr(word.size())) return true;
  }
  return false;
}

void SearchTables(db::Connection& c, const NameSet& names, NamesLeft& left,
                  std::unordered_set<std::string>& inCells) {
  std::vector<std::string> tables{"sqlite_master"};
  for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); st.step();) {
    std::string name = st.getText(0);
    if (name != kRememberedNames) tables.push_back(std::move(name));
  }
  for (const std::string& table : tables) {
    try {
      std::vector<std::string> columns;
      // Generated columns hold text too.
      auto info = c.prepare("SELECT name FROM pragma_table_xinfo(?) WHERE hidden != 1 ORDER BY cid");
      info.bind(1, table);
      while (info.step()) columns.push_back(info.getText(0));
      if (columns.empty()) continue;
      std::vector<bool> software, codes;
      for (const auto& col : columns) {
        software.push_back(NamesTheSoftware(table, col));
        codes.push_back(HoldsCodes(table, col));
      }
      std::string select;
      for (const auto& col : columns) select += ", " + Quoted(col);
      db::Statement rows;
      bool rowid = true;
      try {
        rows = c.prepare("SELECT rowid" + select + " FROM " + Quoted(table));
      } catch (const db::Error&) {
        rows = c.prepare("SELECT 0" + select + " FROM " + Quoted(table));
        rowid = false;
      }
      NameWords words;
      std::unordered_set<std::string> splits;
      std::vector<std::string> lowerColumns;
      for (const auto& col : columns) {
        std::string lower;
        for (char ch : col) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lowerColumns.push_back(std::move(lower));
      }
      std::vector<RowCode> rowCodes;
      const bool schema = table == "sqlite_master";
      for (std::int64_t position = 1; rows.step(); ++position) {
        rowCodes.clear();
        bool rowCodesRead = false;
        // The program's own indexes, tables and triggers ("svx_line_sums_exact_insert").
        bool own = false;
        for (std::size_t k = 0; schema && k < columns.size(); ++k)
          if ((lowerColumns[k] == "name" || lowerColumns[k] == "tbl_name") &&
              rows.columnType(static_cast<int>(k) + 1) == SQLITE_TEXT &&
              rows.getTextView(static_cast<int>(k) + 1).substr(0, 4) == "svx_")
            own = true;
        for (std::size_t k = 0; k < columns.size(); ++k) {
          const int col = static_cast<int>(k) + 1;
          const int type = rows.columnType(col);
          if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
          const std::string_view raw = rows.getTextView(col);
          std::string decodedCopy;
          std::string_view decoded = raw;
          if (raw.find('&') != std::string_view::npos) decoded = decodedCopy = WithReferencesDecoded(raw);
          WordsOf(decoded, words);
          const auto found = names.Find(words);
          if (found.empty()) continue;
          // Every name the cell holds, also one inside a longer one ("De
          // Vries" in "De Vries & Zn"): the same words in the file's bytes
          // are this cell's, not text outside the fields. Looked up once
          // per way a name's words were split.
          for (const auto& f : found) {
            inCells.insert(f.hash);
            if (f.words < 2) continue;
            std::string split;
            for (std::size_t w = f.firstWord; w < f.firstWord + f.words; ++w)
              split.append(words.letters, words.list[w].at, words.list[w].size).push_back('|');
            if (!splits.insert(std::move(split)).second) continue;
            NameWords inside;
            inside.lowerCase = words.lowerCase;
            for (std::size_t w = f.firstWord; w < f.firstWord + f.words; ++w) {
              NameWords::Word word = words.list[w];
              word.at = static_cast<std::uint32_t>(inside.letters.size());
              inside.letters.append(words.letters, words.list[w].at, words.list[w].size);
              inside.list.push_back(word);
            }
            for (const auto& g : names.Find(inside, true)) inCells.insert(g.hash);
          }
          if (own || software[k] || codes[k]) continue;
          // The row's codes, read only for a cell that holds a name.
          if (!rowCodesRead) {
            for (std::size_t j = 0; j < columns.size(); ++j)
              if (codes[j] && rows.columnType(static_cast<int>(j) + 1) == SQLITE_TEXT)
                rowCodes.push_back({lowerColumns[j], rows.getTextView(static_cast<int>(j) + 1)});
            rowCodesRead = true;
          }
          if (IsOwnPlaceholder(raw, rowCodes)) continue;
          // Every place counts: a description naming the client twice is
          // two to mend.
          for (const auto& f : found)
            if (!f.weak && left.placeCount++ < kPlacesKept)
              left.places.push_back({table, columns[k], rowid ? rows.getInt(0) : position,
                                     Masked(decoded, f.begin, f.end)});
        }
      }
    } catch (const db::Error& e) {
      left.problems.push_back("tabel " + table + " kon niet worden doorzocht (" + e.what() + ")");
    }
  }
}

// Names in the bytes that no cell holds: freed space, an index of a dropped
// table, a journal left behind.
void SearchFile(const std::filesystem::path& file, const NameSet& names,
                const std::unordered_set<std::string>& inCells, NamesLeft& left) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  const std::string shown = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    left.problems.push_back("bestand " + shown + " kon niet worden gelezen");
    return;
  }
  constexpr std::size_t kChunk = 1u << 20;
  constexpr std::size_t kOverlap = 4096;  // longer than any written name
  std::string window;
  std::int64_t outside = 0;
  NameWords words;
  for (bool last = false; !last;) {
    const std::size_t had = window.size();
    window.resize(had + kChunk);
    in.read(window.data() + had, static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in.gcount());
    window.resize(had + got);
    last = got < kChunk;
    // Cut after a byte that is no text (a record's header, a page's), so no
    // word or reference is cut in two.
    std::size_t to = window.size();
    if (!last) {
      const std::size_t latest = window.size() - std::min(window.size(), kOverlap);
      to = latest;
      while (to > 0) {
        const auto b = static_cast<unsigned char>(window[to - 1]);
        if (b < 0x09 || (b >= 0x0E && b < 0x20)) break;
        --to;
      }
      if (to == 0) to = latest;
    }
    const std::string decoded = WithReferencesDecoded(std::string_view(window).substr(0, to));
    WordsOf(decoded, words);
    for (const auto& f : names.Find(words))
      if (!f.weak && !inCells.count(f.hash)) ++outside;
    window.erase(0, to);
  }
  if (in.bad()) left.problems.push_back("bestand " + shown + " kon niet helemaal worden gelezen");
  left.outsideCount += static_cast<std::size_t>(outside);
  if (outside > 0)
    left.problems.push_back("bestand " + shown + ": de naam staat nog " + std::to_string(outside) +
                            " keer in het bestand buiten de velden");
}

}  // namespace

NamesLeft NamesLeftIn(const std::filesystem::path& data) {
  NamesLeft left;
  NameSet names;
  std::unordered_set<std::string> inCells;
  {
    db::Connection c(data, db::OpenMode::ReadOnly);
    names = NameSet::Remembered(c);
    if (names.empty()) return left;
    SearchTables(c, names, left, inCells);
  }
  for (const char* suffix : {"", "-journal", "-wal"}) {
    std::filesystem::path file = data;
    file += suffix;
    SearchFile(file, names, inCells, left);
  }
  return left;
}

std::size_t RememberedNameCount(const std::filesystem::path& data) {
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    if (!c.tableExists(kRememberedNames)) return 0;
    return static_cast<std::size_t>(c.queryInt("SELECT count(*) FROM " + Quoted(kRememberedNames)));
  } catch (const std::exception&) {
    return 0;
  }
}

std::string NamesLeftText(const NamesLeft& left) {
  std::string out;
  for (const auto& p : left.places)
    out += "\ntabel " + p.table + ", kolom " + p.column + ", rij " + std::to_string(p.row) + ": " + p.masked;
  if (left.placeCount > left.places.size())
    out += "\nen nog " + std::to_string(left.placeCount - left.places.size()) + " plaatsen";
  for (const auto& p : left.problems) out += "\n" + p;
  return out.empty() ? out : out.substr(1);
}

}  // namespace sorvex::tools
