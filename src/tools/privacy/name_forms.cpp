#include "tools/privacy/name_forms.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace sorvex::tools {

namespace {

constexpr std::size_t kLongest = 240;  // as the check cuts a joined name

struct Token {
  std::string letters;     // folded, as the check compares them
  bool ampersandBefore = false;
  bool hyphenBefore = false;  // joined to the word before without a blank ("Linden-Smit")
  bool commaBefore = false;
  bool capital = false;       // first letter written as a capital
  bool dotAfter = false;      // "P." of "P.J.", "Stg."
};
using Tokens = std::vector<Token>;

bool In(const std::unordered_set<std::string_view>& set, const std::string& word) { return set.count(word) > 0; }

// Legal forms as their words join ("B.V." is "b" and "v").
bool IsLegalForm(const std::string& joined) {
  static const std::unordered_set<std::string_view> forms = {
      "bv", "nv", "vof", "cv", "ltd", "gmbh", "bvba", "sa", "sarl", "inc", "llc", "ua", "ba", "zn", "zonen", "co", "cie"};
  return In(forms, joined);
}

// What an organisation is, before its name or after it ("Maatschap De Wit",
// "Stg. 't Anker", "Van der Linden-Smit Holding"). "Coöperatie" is folded
// to "cooperatie".
bool IsOrganisationForm(const std::string& word) {
  static const std::unordered_set<std::string_view> forms = {
      "maatschap", "mts", "stichting", "stg", "vereniging", "ver", "cooperatie", "coop", "holding", "firma", "fa",
      "vof", "bv", "nv", "cv", "praktijk", "groep", "beheer"};
  return In(forms, word);
}

// A kind of business before its name ("Café 't Hoekje", "Bakkerij Ons
// Genoegen").
bool IsKindOfBusiness(const std::string& word) {
  static const std::unordered_set<std::string_view> kinds = {
      "cafe", "eetcafe", "grandcafe", "restaurant", "hotel", "bistro", "brasserie", "bakkerij", "banketbakkerij",
      "slagerij", "kapsalon", "garage", "autobedrijf", "bouwbedrijf", "aannemersbedrijf", "installatiebedrijf",
      "schildersbedrijf", "timmerbedrijf", "loonbedrijf", "hoveniersbedrijf", "transportbedrijf", "drukkerij",
      "apotheek", "huisartsenpraktijk", "tandartspraktijk", "fysiotherapie", "cafetaria", "snackbar", "pizzeria",
      "lunchroom", "bloemisterij", "boekhandel", "modehuis", "juwelier", "makelaardij", "accountantskantoor",
      "administratiekantoor", "adviesbureau", "kinderopvang", "camping", "manege", "kwekerij", "visserij",
      "melkveebedrijf", "boerderij", "winkel", "salon", "atelier", "studio"};
  return In(kinds, word);
}

// Words before a surname ("de", "van der", "'t", "in 't").
bool IsPrefixWord(const std::string& word) {
  static const std::unordered_set<std::string_view> words = {
      "van", "de", "der", "den", "het", "t", "ter", "ten", "te", "in", "op", "aan", "uit", "bij", "onder", "voor",
      "d", "l", "la", "le", "du", "des", "von", "vom", "zu", "zum", "da", "dos", "das", "di", "del", "della", "el",
      "al", "s"};
  return In(words, word);
}
// A prefix that may open a surname ("het" and "in" only follow another).
bool OpensPrefix(const std::string& word) {
  static const std::unordered_set<std::string_view> words = {
      "van", "de", "der", "den", "t", "ter", "ten", "te", "op", "uit", "d", "l", "la", "le", "du", "von", "vom",
      "da", "dos", "di", "del", "della", "el", "al", "s", "in"};
  return In(words, word);
}

bool IsTitle(const std::string& word) {
  static const std::unordered_set<std::string_view> titles = {"dr", "drs", "mr", "ir", "ing", "prof", "ds",
                                                              "mgr", "bc", "ll", "lic", "pastoor"};
  return In(titles, word);
}

// Forms of address, as their words join.
const std::vector<std::vector<std::string>>& Addresses() {
  static const std::vector<std::vector<std::string>> forms = {
      {"de", "heer"}, {"heer"}, {"dhr"}, {"hr"}, {"mevrouw"}, {"mevr"}, {"mw"}, {"fam"}, {"familie"}};
  return forms;
}

// Words a contact field holds beside or instead of a person.
bool IsRoleWord(const std::string& word) {
  static const std::unordered_set<std::string_view> words = {
      "afdeling", "inkoop", "verkoop", "administratie", "boekhouding", "crediteuren", "debiteuren", "financien",
      "receptie", "directie", "secretariaat", "planning", "magazijn", "expeditie", "klantenservice", "facturatie",
      "contactpersoon", "tav", "team", "algemeen", "info", "kantoor", "balie", "kassa", "personeelszaken",
      "anoniem"};
  return In(words, word);
}

NameKey KeyOf(const std::vector<std::string>& words) {
  NameKey key;
  for (const std::string& w : words) key.joined += w;
  key.words = words.size();
  bool letter = false;
  std::size_t points = 0;
  for (unsigned char ch : key.joined) {
    if ((ch & 0xC0) != 0x80) ++points;
    if (!(ch >= '0' && ch <= '9')) letter = true;
  }
  if (points < 3 || !letter) return {};
  if (key.joined.size() > kLongest) key.joined.erase(kLongest);
  return key;
}

Tokens TokensOf(const std::string& decoded) {
  NameWords parsed;
  WordsOf(decoded, parsed);
  Tokens tokens;
  for (std::size_t i = 0; i < parsed.list.size(); ++i) {
    const auto& w = parsed.list[i];
    const std::size_t from = i == 0 ? 0 : parsed.list[i - 1].end;
    const std::string between = decoded.substr(from, w.begin - from);
    Token t;
    t.letters = parsed.letters.substr(w.at, w.size);
    t.ampersandBefore = i > 0 && between.find('&') != std::string::npos;
    t.commaBefore = i > 0 && between.find(',') != std::string::npos;
    t.hyphenBefore = i > 0 && !between.empty() && between.find_first_not_of("-\xE2\x80\x90") == std::string::npos;
    t.capital = w.capital;
    t.dotAfter = w.end < decoded.size() && decoded[w.end] == '.';
    tokens.push_back(std::move(t));
  }
  return tokens;
}

std::vector<std::string> Letters(const Tokens& t, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < to && i < t.size(); ++i) out.push_back(t[i].letters);
  return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The name's forms with its connectors written both ways: "&" or "en",
// "Zn" or "Zonen"; "&" is no word, so "De Vries en Zn" joins as
// "devriesenzn", the way an address writes it.
std::vector<std::vector<std::string>> ConnectorForms(const Tokens& base) {
  std::vector<std::vector<std::string>> forms{{}};
  for (std::size_t i = 0; i < base.size(); ++i) {
    const Token& t = base[i];
    std::vector<std::vector<std::string>> ways;
    if (t.ampersandBefore) {
      ways = {{t.letters}, {"en", t.letters}};
    } else if (t.letters == "en" && i > 0 && i + 1 < base.size()) {
      ways = {{t.letters}, {}};
    } else {
      ways = {{t.letters}};
    }
    std::vector<std::vector<std::string>> next;
    for (const auto& f : forms)
      for (const auto& way : ways) {
        if (!way.empty() && (way.back() == "zn" || way.back() == "zonen")) {
          auto other = way;
          other.back() = way.back() == "zn" ? "zonen" : "zn";
          next.push_back(Concat(f, other));
        }
        next.push_back(Concat(f, way));
      }
    forms = std::move(next);
    if (forms.size() > 64) forms.resize(64);  // a name of many connectors: its first forms
  }
  return forms;
}

bool IsInitial(const Token& t) {
  if (t.letters.size() == 1) {
    const char c = t.letters[0];
    if (c < 'a' || c > 'z') return false;
    // "'t" is the article, "T." and "P" are initials.
    if (c == 't' && !t.dotAfter && !t.capital) return false;
    return t.capital || t.dotAfter;
  }
  static const std::unordered_set<std::string_view> digraphs = {"ij", "th", "ch", "chr", "ph", "joh", "wm", "fr"};
  return t.dotAfter && t.capital && In(digraphs, t.letters);
}

struct Person {
  std::vector<std::string> given, initials, prefix, surname;
};

// The person a name holds: [form of address] [titles] [initials | given
// names] [prefix] surname. Without a person's sign (a form of address, a
// title, initials, the contact field) a name is a person's only where it
// opens with a prefix ("De Groot Bouw", "Van der Linden-Smit").
bool PersonIn(Tokens t, bool person, Person& out) {
  // "Jansen, Piet" and "Wit, P.J. de" are "Piet Jansen" and "P.J. de Wit".
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i].commaBefore) {
      Tokens turned(t.begin() + static_cast<std::ptrdiff_t>(i), t.end());
      bool signs = person;
      for (const Token& k : turned) signs = signs || IsInitial(k);
      if (!signs) break;
      turned.front().commaBefore = false;
      turned.insert(turned.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
      t = std::move(turned);
      break;
    }
  std::size_t i = 0;
  bool sign = person;
  for (const auto& a : Addresses())
    if (i + a.size() < t.size() && Letters(t, i, i + a.size()) == a) {
      i += a.size();
      sign = true;
      break;
    }
  while (i + 1 < t.size() && IsTitle(t[i].letters)) ++i, sign = true;
  while (i + 1 < t.size() && IsInitial(t[i])) out.initials.push_back(t[i++].letters.substr(0, 1)), sign = true;
  const std::size_t start = i;
  // The prefix: the first run of prefix words followed by a capital.
  std::size_t p = t.size(), s = t.size();
  for (std::size_t k = start; k < t.size(); ++k) {
    if (!OpensPrefix(t[k].letters) || t[k].hyphenBefore) continue;
    std::size_t e = k;
    while (e < t.size() && IsPrefixWord(t[e].letters) && !t[e].hyphenBefore) ++e;
    if (e < t.size() && t[e].capital && !IsPrefixWord(t[e].letters)) {
      p = k;
      s = e;
      break;
    }
    if (e >= t.size()) break;
  }
  if (s == t.size()) {
    // No prefix: the surname is the last word (and those joined to it by
    // a hyphen), for a sign of a person only.
    if (!sign || t.size() <= start) return false;
    s = t.size() - 1;
    while (s > start && t[s].hyphenBefore) --s;
    p = s;
  } else if (!sign && p != 0) {
    // A name holding "van" inside ("Vrienden van het Museum") is none.
    return false;
  }
  for (std::size_t k = start; k < p; ++k) {
    if (IsInitial(t[k]) && out.given.empty()) {
      out.initials.push_back(t[k].letters.substr(0, 1));
      continue;
    }
    out.given.push_back(t[k].letters);
  }
  out.prefix = Letters(t, p, s);
  out.surname.push_back(t[s].letters);
  for (std::size_t k = s + 1; k < t.size() && t[k].hyphenBefore; ++k) out.surname.push_back(t[k].letters);
  if (!t[s].capital) return false;
  bool role = true;
  for (const auto& w : Concat(out.given, out.surname)) role = role && IsRoleWord(w);
  if (role) return false;
  for (const auto& w : out.surname)
    if (w.size() < 2 || !std::all_of(w.begin(), w.end(), [](char c) { return !(c >= '0' && c <= '9'); })) return false;
  return true;
}

}  // namespace

bool NamesAPerson(std::string_view text) {
  const Tokens t = TokensOf(WithReferencesDecoded(text));
  Person who;
  if (!PersonIn(t, false, who)) return false;
  if (!who.initials.empty()) return true;
  // A form of address or a title opens the text.
  if (t.empty()) return false;
  for (const auto& a : Addresses())
    if (a.size() < t.size() && Letters(t, 0, a.size()) == a) return true;
  return IsTitle(t[0].letters);
}

std::vector<NameForm> FormsOfName(std::string_view name, bool person) {
  const std::string decoded = WithReferencesDecoded(name);
  const Tokens tokens = TokensOf(decoded);
  struct Base {
    Tokens words;
    bool capitalIfOne;  // a single word left of a longer name
  };
  std::vector<Base> bases{{tokens, person}};
  // Without the legal form at the end, and an "en" or "&" before it.
  Tokens bare = tokens;
  bool organisation = false;
  for (bool cut = true; cut && bare.size() > 1;) {
    cut = false;
    std::string joined;
    for (std::size_t k = 1; k <= 3 && k < bare.size(); ++k) {
      joined = bare[bare.size() - k].letters + joined;
      if (!IsLegalForm(joined)) continue;
      bare.resize(bare.size() - k);
      if (bare.size() > 1 && bare.back().letters == "en") bare.pop_back();
      cut = true;
      break;
    }
    if (!cut && bare.size() > 1 && IsOrganisationForm(bare.back().letters) && !bare.back().hyphenBefore) {
      bare.pop_back();
      cut = organisation = true;
    }
  }
  if (bare.size() != tokens.size()) bases.push_back({bare, person || organisation});
  // Without an organisational form or a kind of business before the name.
  for (std::size_t b = 0, n = bases.size(); b < n; ++b) {
    Tokens front = bases[b].words;
    std::size_t drop = 0;
    while (drop + 1 < front.size() && (IsOrganisationForm(front[drop].letters) || IsKindOfBusiness(front[drop].letters)))
      ++drop;
    if (drop > 0) bases.push_back({Tokens(front.begin() + static_cast<std::ptrdiff_t>(drop), front.end()), true});
  }
  std::vector<NameForm> out;
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::vector<std::string>& words, bool capital) {
    NameKey key = KeyOf(words);
    if (key.joined.empty()) return;
    const std::string id = key.joined + "/" + std::to_string(key.words);
    for (NameForm& f : out)
      if (!capital && f.capital && f.key.joined == key.joined && f.key.words == key.words) f.capital = false;
    if (seen.insert(id).second) out.push_back({std::move(key), capital});
  };
  for (const Base& base : bases)
    for (const auto& f : ConnectorForms(base.words)) add(f, base.capitalIfOne && f.size() == 1);
  for (const Base& base : bases) {
    Person who;
    if (!PersonIn(base.words, person, who)) continue;
    const auto& x = who.prefix;
    const auto& s = who.surname;
    const std::vector<std::string> xs = Concat(x, s);
    if (!x.empty()) {
      add(xs, false);
      if (s.size() > 1) add(Concat(x, {s.front()}), false);
    }
    if (!who.initials.empty()) {
      add(Concat(who.initials, xs), false);
      add(Concat({who.initials.front()}, xs), false);
    }
    if (!who.given.empty()) {
      add(Concat(who.given, xs), false);
      add(Concat({who.given.front()}, xs), false);
      if (static_cast<unsigned char>(who.given.front()[0]) < 0x80)
        add(Concat({who.given.front().substr(0, 1)}, xs), false);
    }
    for (const auto& a : Addresses()) add(Concat(a, xs), false);
    // The surname alone, as a name is written; not the word after an
    // article alone ("'t Anker", "Café 't Hoekje": a business's name).
    const bool article = x.size() == 1 && (x[0] == "t" || x[0] == "het");
    if (!article || person || !who.initials.empty()) add(s, true);
  }
  return out;
}

}  // namespace sorvex::tools
