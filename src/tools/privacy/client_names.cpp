/*
 * Works out which names in a bookkeeping database can tell whose books they are: the client's,
 * from header fields and the source file's path, and those of relations and of ledger accounts
 * named after them. Path and name text is cut into lower-case tokens, and word lists decide
 * whether what is left names someone. ClientNames gathers header names before path names and then
 * drops placeholders and repeats, so the first source of a name is the one reported. The relation
 * and ledger functions filter through AddName instead. The database is only read.
 */
#include "tools/privacy/client_names.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <set>

#include "core/text.h"
#include "tools/privacy/name_forms.h"
#include "tools/privacy/names_left.h"

namespace sorvex::tools {

namespace {

// Gives -1 for a character that is no hex digit, which is how UrlDecoded tells an escape from a
// stray percent sign.
int Hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A folder name as it was meant: %XX and '+' as a URL writes them.
std::string UrlDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the percent sign; "%20" at the very end still fits, as
    // i + 2 is then the last index. In "50%" or "%zz" the sign stays as plain text.
    if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      // Escapes are decoded byte by byte, so a UTF-8 letter takes several: "%C3%A9" gives the two
      // bytes of "é".
      out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// Lower-case words, a run of letters apart from a run of digits ("FY2024"
// is "fy" and "2024"); bytes beyond ASCII belong to the word they stand in.
std::vector<std::string> Tokens(std::string_view text) {
  // Decoding comes before the split: otherwise "Bakker%20Brood" would give "bakker", "20" and
  // "brood" instead of two words.
  const std::string lower = ToLowerUtf8(UrlDecoded(text));
  std::vector<std::string> out;
  int last = 0;  // 0 none, 1 letters, 2 digits
  for (const char ch : lower) {
    const auto b = static_cast<unsigned char>(ch);
    const int kind = (b >= '0' && b <= '9') ? 2 : ((b >= 'a' && b <= 'z') || b >= 0x80) ? 1 : 0;
    if (kind == 0) {
      // Forgetting the kind at a separator makes the next character open a new token even when it
      // is of the same kind: "bakker-brood" is two tokens.
      last = 0;
      continue;
    }
    // last starts at 0 and a kept character is of kind 1 or 2, so the first one opens a token and
    // out.back() has an entry to add to.
    if (kind != last) out.emplace_back();
    out.back() += ch;
    last = kind;
  }
  return out;
}

// True for 1900 to 2099 written as exactly four digits. Tokens keeps a run of digits whole, so the
// "20241231" of a file date is no year.
bool IsYear(const std::string& token) {
  return token.size() == 4 && (token.compare(0, 2, "19") == 0 || token.compare(0, 2, "20") == 0) &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Words an audit firm's folders and exported files are named with; none of
// them names a client.
const std::set<std::string>& CommonWords() {
  // Entries are compared with tokens, so they must be lower case and letters only: "Q1" is
  // recognised through "q", with the digits accepted separately by the callers, while an entry
  // like "fy2024" could never match.
  static const std::set<std::string> words = {
      "export", "exports", "import", "auditfile", "auditfiles", "auditbestand", "audit", "xaf", "adf", "saft", "saf",
      "fec", "xas", "xaa", "xar", "csv", "xml", "xlsx", "xls", "txt", "zip", "omzet", "boekhouding", "def",
      "definitief", "definitieve", "concept", "grootboek", "grootboeken", "jaarrekening", "jaarwerk", "jaarstukken",
      "jaarafsluiting", "afsluiting", "jaar", "boekjaar", "fy", "fiscal", "year", "q", "kw", "kwartaal", "periode",
      "per", "maand", "hj", "h", "halfjaar", "tm", "t", "m", "van", "tot", "to", "backup", "kopie", "copy", "data",
      "bestand", "bestanden", "file", "files", "administratie", "administraties", "financieel", "financiele",
      "financial", "mutaties", "transacties", "journaal", "dagboek", "dagboeken", "balans", "proefbalans",
      "kolommenbalans", "saldibalans", "nl", "en", "eng", "versie", "version", "v", "final", "test", "nieuw",
      "nieuwe", "oud", "oude", "new", "old", "ledger", "general", "gl", "trial", "balance", "upload", "uploads",
      "download", "downloads", "documents", "documenten", "mijn", "my", "desktop", "bureaublad", "home", "users",
      "gebruikers", "user", "tmp", "temp", "klanten", "clients", "client", "dossiers", "dossier", "kantoor", "werk",
      "work", "map", "mappen", "folder", "srv", "mnt", "media", "share", "c", "d", "e", "controle", "accountant",
      "accountants", "samenstel", "samenstelling", "werkmap", "werkmappen", "aangifte", "btw", "loon", "salaris",
      "salarisadministratie", "payroll", "lonen", "deel", "part", "nr", "januari", "februari", "maart", "april",
      "mei", "juni", "juli", "augustus", "september", "oktober", "november", "december", "jan", "feb", "mrt", "apr",
      "jun", "jul", "aug", "sep", "okt", "nov", "dec", "stukken", "overig", "overige", "diversen", "archief",
      "archive", "input", "output", "uit", "in", "bron", "source"};
  return words;
}

// The program's own placeholders: a name that is one of them would be found
// in every anonymised table.
bool IsPlaceholder(std::string_view name) {
  static const std::set<std::string> own = {"anoniem", "anoniemstraat", "anoniemstad", "relatie", "transactienr",
                                            "grootboek", "voorbeeld", "invalid"};
  // Numbers beside a placeholder word are accepted, so "Relatie 104" is a placeholder and "Relatie
  // Jansen" is not. A name of digits alone counts as one too; a name without tokens, such as "--",
  // does not.
  const std::vector<std::string> tokens = Tokens(name);
  return !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), [](const std::string& t) {
    return own.count(t) || std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

// Two letters name nobody: they would be found in any text.
bool LongEnough(std::string_view name) {
  // Counts the bytes of the tokens, digits included, without blanks and punctuation: "A.B." has 2
  // and is refused, "Kas" has 3 and passes. A letter beyond ASCII counts for more than one.
  std::size_t letters = 0;
  for (const std::string& t : Tokens(name)) letters += t.size();
  return letters >= 3;
}

std::string Trimmed(std::string_view text) { return std::string(TrimView(text)); }

// "Jansen Makelaars B.V." is written as "Jansen Makelaars" as often, "De
// Vries & Zn." as "De Vries".
std::string WithoutLegalForm(std::string name) {
  static const std::set<std::string> forms = {"bv", "nv", "vof", "cv", "ltd", "gmbh", "bvba", "sa", "sarl",
                                              "inc", "llc", "ua", "ba", "zn", "zonen", "co", "cie"};
  // Cuts one word from the end per round until the last word is no legal form. "De Vries & Zn."
  // loses its dot, then "Zn", then the "&" because cut is now set, and stops at "Vries".
  for (bool cut = false;;) {
    while (!name.empty() && (name.back() == ' ' || name.back() == ',' || name.back() == '.')) name.pop_back();
    const std::size_t blank = name.find_last_of(' ');
    // A single word is returned as it is, so a company called "Co" keeps its name. A name of
    // nothing but dots or commas comes back empty, which callers must expect.
    if (blank == std::string::npos) return name;
    std::string last;
    for (char ch : name.substr(blank + 1))
      if (ch != '.') last += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    // The "&" or "en" before a legal form goes with it.
    if (!forms.count(last) && !(cut && (last == "&" || last == "en"))) return name;
    cut = true;
    name.resize(blank);
  }
}

}  // namespace

// The part of a file's stem that names someone: common words and numbers
// around it dropped ("Auditfile Bakker 2024" is "Bakker",
// "export_Bakker_Brood_2024-12-31" is "Bakker_Brood"); empty when nothing is
// left.
std::string NameInStem(const std::string& raw, const std::set<std::string>& alsoCommon) {
  // The positions in the pieces refer to this decoded text and the result is cut from it, so
  // capitals and the characters between the words survive.
  const std::string stem = UrlDecoded(raw);
  struct Piece {
    std::size_t begin, end;
    bool significant;
  };
  std::vector<Piece> pieces;
  int last = 0;  // 0 none, 1 letters, 2 digits
  for (std::size_t i = 0; i < stem.size(); ++i) {
    const auto b = static_cast<unsigned char>(stem[i]);
    // An apostrophe belongs to the word it follows and leaves last unchanged, so the letters after
    // it continue the same piece: "d'Or" is one piece, not two.
    const bool apostrophe = b == '\'' || b == '`';
    const int kind = (b >= '0' && b <= '9') ? 2 : ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0x80) ? 1
                                                                                                           : 0;
    if (kind == 0 && !apostrophe) {
      last = 0;
      continue;
    }
    // An apostrophe with no word right before it is skipped; pieces may still be empty here, and
    // pieces.back() below needs an entry.
    if (apostrophe && last == 0) continue;
    if (!apostrophe && kind != last) pieces.push_back({i, i, false});
    pieces.back().end = i + 1;
    if (!apostrophe) last = kind;
  }
  for (Piece& p : pieces) {
    const std::string piece = stem.substr(p.begin, p.end - p.begin);
    // Digits are common wording, so dates and version numbers do not count as significant.
    // alsoCommon holds lower-case words, hence the lowering of the piece.
    p.significant = !IsCommonWording(piece) && !alsoCommon.count(ToLowerUtf8(piece));
  }
  // Common words are dropped at the two ends but kept between significant pieces:
  // "export_Bakker_en_Brood_2024" gives "Bakker_en_Brood".
  const auto first = std::find_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.significant; });
  if (first == pieces.end()) return {};
  const auto lastOne = std::find_if(pieces.rbegin(), pieces.rend(), [](const Piece& p) { return p.significant; });
  return stem.substr(first->begin, lastOne->end - first->begin);
}

const char* ClientNameSource(ClientName::From from) {
  switch (from) {
    case ClientName::From::Header: return "administratie";
    case ClientName::From::Folder: return "map";
    case ClientName::From::FileName: return "bestandsnaam";
  }
  // Reached for a value outside the enum; ClientNamesText appends the result unchecked, so it must
  // not be null.
  return "";
}

// True when the text holds nothing but common words and numbers. Text without tokens is common
// too, so a folder called "--" is not taken for a client.
bool IsCommonWording(std::string_view text) {
  const auto& common = CommonWords();
  for (const std::string& t : Tokens(text))
    if (!common.count(t) && !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
  return true;
}

// Asks for a year and otherwise only common words: "2024" and "Jaarrekening FY2023" qualify, while
// "Bakker 2024" does not and can still be found as the client's own folder.
bool NamesAYear(std::string_view folder) {
  const std::vector<std::string> tokens = Tokens(folder);
  return std::any_of(tokens.begin(), tokens.end(), IsYear) && IsCommonWording(folder);
}

// Gives at most two names, the folder's before the file's. alsoCommon is ignored for folders: it
// only removes words from the file name.
std::vector<ClientName> NamesFromPath(std::string_view path, const std::set<std::string>& alsoCommon) {
  std::string forward(path);
  // Backslashes separate folders on Windows alone; without this step a Windows path read on
  // another platform would be one long file name.
  std::replace(forward.begin(), forward.end(), '\\', '/');
  // Normalising works on the text and does not touch the disk, so the source file need not exist
  // any more.
  const std::filesystem::path split = std::filesystem::path(forward).lexically_normal();
  std::vector<std::string> folders;
  for (const auto& part : split.parent_path()) {
    const std::string name = part.string();
    if (name.empty() || name == "/" || name == "." || name == ".." || (name.size() == 2 && name[1] == ':')) continue;
    folders.push_back(name);
  }
  std::vector<ClientName> out;
  // The client's folder: the nearest above the first folder that names a
  // year (above the file without one). A folder named like a common word
  // ("Export", "Kas") counts where it stands right below a clients' folder;
  // nothing at or above a clients' or a user's home folder names the client.
  const auto rootWord = [](const std::string& f) {
    // The word must be the folder's sole token: "Klanten" is a clients' folder, "Klanten 2024" is
    // not.
    static const std::set<std::string> roots = {"klanten", "klant", "clients", "client", "dossiers", "relaties"};
    const std::vector<std::string> t = Tokens(f);
    return t.size() == 1 && roots.count(t[0]) > 0;
  };
  const auto homeWord = [](const std::string& f) {
    static const std::set<std::string> homes = {"home", "users", "gebruikers"};
    const std::vector<std::string> t = Tokens(f);
    return t.size() == 1 && homes.count(t[0]) > 0;
  };
  const auto nearestAbove = [&](std::size_t end) -> std::string {
    for (std::size_t i = end; i-- > 0;) {
      const std::string& f = folders[i];
      // The stop is tested before the name itself. In "/home/anna/2024/x.xaf" the walk reaches
      // "anna", sees "home" above it and gives up, so the user is not reported as the client.
      if (rootWord(f) || (i > 0 && homeWord(folders[i - 1]))) return {};
      if (!IsCommonWording(f) && LongEnough(f)) return f;
      // In "Klanten/Export/2024/x.xaf" the test above rejects "Export" as common wording; this one
      // accepts it because its parent is "Klanten".
      if (i > 0 && rootWord(folders[i - 1]) && LongEnough(f)) return f;
    }
    return {};
  };
  std::string folder;
  const auto year = std::find_if(folders.begin(), folders.end(), [](const std::string& f) { return NamesAYear(f); });
  // Without a year folder this equals folders.size(): the walk upwards then starts at the folder
  // that holds the file, and the two steps below the year have nothing to look at.
  const auto at = static_cast<std::size_t>(year - folders.begin());
  folder = nearestAbove(at);
  // "Klanten/2024/Bakker/": the client's folder below the year; right below
  // a year below the clients' folder, whatever its name ("Klanten/2024/Export").
  if (folder.empty() && at > 0 && at + 1 < folders.size() && rootWord(folders[at - 1]) && LongEnough(folders[at + 1]))
    folder = folders[at + 1];
  // The last resort, from the year downwards: "2024/Bakker/Export/x.xaf" has nothing above the
  // year, and "Bakker" is the first folder below it that is not common wording.
  for (std::size_t i = at + 1; folder.empty() && i < folders.size(); ++i)
    if (!IsCommonWording(folders[i]) && LongEnough(folders[i])) folder = folders[i];
  if (!folder.empty()) out.push_back({folder, ClientName::From::Folder});
  const std::string stem = NameInStem(split.stem().string(), alsoCommon);
  if (LongEnough(stem)) out.push_back({stem, ClientName::From::FileName});
  return out;
}

// Tables that are absent are skipped, so both a ledger and a payroll database can be read. The
// order of the reads matters: of equal names the first is kept, so one found in a header and in a
// path is labelled as the header's.
std::vector<ClientName> ClientNames(db::Connection& c) {
  std::vector<ClientName> found;
  const auto header = [&](const std::string& sql) {
    for (auto st = c.prepare(sql); st.step();) {
      if (st.isNull(0)) continue;
      const std::string name = Trimmed(st.getText(0));
      if (name.empty()) continue;
      // The name is added as written and, where a legal form can be cut off, in its shorter form
      // too: "Bakker B.V." also gives "Bakker".
      found.push_back({name, ClientName::From::Header});
      if (std::string bare = WithoutLegalForm(name); !bare.empty() && bare != name)
        found.push_back({std::move(bare), ClientName::From::Header});
    }
  };
  // A file is often named after the package that wrote it
  // ("banana_auditfile_v3.2"): the header's software names no client.
  std::set<std::string> software;
  // Must be complete before paths is called, as NameInStem treats these words as common: with
  // "banana" in the set, "banana_auditfile_v3.2.xaf" leaves no name at all.
  for (const char* column : {"softwareDesc", "NmAppl"}) {
    const char* table = std::string_view(column) == "NmAppl" ? "Inhoudingsplichtige" : "Algemeen";
    if (!c.tableExists(table) || !c.columnExists(table, column)) continue;
    for (auto st = c.prepare(std::string("SELECT DISTINCT ") + column + " FROM " + table); st.step();)
      if (!st.isNull(0))
        for (std::string& t : Tokens(st.getText(0))) software.insert(std::move(t));
  }
  const auto paths = [&](const std::string& sql) {
    for (auto st = c.prepare(sql); st.step();)
      if (!st.isNull(0))
        for (ClientName& n : NamesFromPath(Trimmed(st.getText(0)), software)) found.push_back(std::move(n));
  };
  if (c.tableExists("Algemeen")) {
    for (const char* column : {"companyName", "employerName"})
      if (c.columnExists("Algemeen", column))
        header(std::string("SELECT DISTINCT ") + column + " FROM Algemeen ORDER BY rowid");
  }
  // A payroll file's employer.
  if (c.tableExists("Inhoudingsplichtige") && c.columnExists("Inhoudingsplichtige", "Nm"))
    header("SELECT DISTINCT Nm FROM Inhoudingsplichtige ORDER BY rowid");
  if (c.tableExists("Administraties") && c.columnExists("Administraties", "companyName"))
    header("SELECT DISTINCT companyName FROM Administraties ORDER BY rowid");
  if (c.tableExists("Generiek"))
    paths("SELECT info FROM Generiek WHERE lower(veld) LIKE 'sourcefile%' ORDER BY rowid");
  if (c.tableExists("Algemeen") && c.columnExists("Algemeen", "sourceFileName"))
    paths("SELECT DISTINCT sourceFileName FROM Algemeen ORDER BY rowid");
  std::vector<ClientName> out;
  std::set<std::string> seen;
  for (ClientName& n : found) {
    if (IsPlaceholder(n.name)) continue;
    // One entry per name as the check reads it ("Café" and "Cafe\u0301",
    // "POST" and "Post" are one); a name too short to look for is not shown.
    const NameKey key = KeyOfName(UrlDecoded(n.name));
    if (key.joined.empty()) continue;
    // The word count is part of the key, so names that join to the same text from a different
    // number of words stay separate entries.
    if (!seen.insert(key.joined + "/" + std::to_string(key.words)).second) continue;
    // The name goes out in the spelling it was found in; the decoding above served the key alone.
    out.push_back(std::move(n));
  }
  return out;
}

namespace {

// The part of an e-mail address before the "@" where it names someone:
// "j.jansen", not "info" or "administratie".
std::vector<std::string> MailNames(const std::string& field) {
  static const std::set<std::string> roles = {
      "info", "admin", "administratie", "administration", "sales", "verkoop", "inkoop", "boekhouding", "factuur",
      "facturen", "facturatie", "factuuradres", "invoice", "invoices", "finance", "financien", "financieel",
      "contact", "mail", "email", "post", "office", "kantoor", "service", "klantenservice", "support", "noreply",
      "no", "reply", "hallo", "hello", "welkom", "receptie", "debiteuren", "crediteuren", "accounts", "accounting",
      "orders", "order", "bestellingen", "webshop", "shop", "team", "hr", "personeelszaken", "secretariaat",
      "algemeen", "vragen", "www", "nl"};
  std::vector<std::string> out;
  std::string address;
  // The added semicolon closes the last address, which would otherwise never be handled.
  for (char ch : field + ";") {
    if (ch != ';' && ch != ',' && ch != ' ') {
      address += ch;
      continue;
    }
    const std::size_t at = address.find('@');
    if (at != std::string::npos && at > 0) {
      const std::string local = address.substr(0, at);
      const std::vector<std::string> t = Tokens(local);
      // "info2" is a role through "info" and "2", while one word outside the list, as in
      // "verkoop.jansen", keeps the whole part. A part without tokens counts as a role, since
      // all_of holds for an empty list.
      const bool role = std::all_of(t.begin(), t.end(), [](const std::string& w) {
        return roles.count(w) > 0 || std::all_of(w.begin(), w.end(), [](char d) { return d >= '0' && d <= '9'; });
      });
      // "jan@" is the month as often as the man.
      if (!role && !IsCommonWording(local)) out.push_back(local);
    }
    address.clear();
  }
  return out;
}

// A relation named for what it is in the books ("Inkoop", "Contanten
// Debiteur", "Kas"): such a name is no one's.
bool NamesNobody(std::string_view name) {
  static const std::set<std::string> words = {
      "inkoop", "inkopen", "verkoop", "verkopen", "kas", "kassa", "bank", "contant", "contanten", "debiteur",
      "debiteuren", "crediteur", "crediteuren", "diversen", "divers", "algemeen", "algemene", "overig", "overige",
      "onbekend", "onbekende", "klant", "leverancier", "leveranciers", "relatie", "relaties", "memoriaal", "prive",
      "kruispost", "kruisposten", "tussenrekening", "voorbeeld", "pin", "pinbetaling", "pinbetalingen",
      "contantverkoop", "kasverkoop", "webshop", "particulier", "particulieren", "consument", "consumenten",
      "personeel", "btw", "belasting", "belastingen", "div", "deb", "cred", "info", "test", "kosten", "omzet",
      "vrije", "klanten"};
  // One word outside both lists makes it someone's name: "Kas" and "Bank 2" are nobody's, "Bank
  // Jansen" is not. Text without tokens names nobody either.
  const std::vector<std::string> tokens = Tokens(name);
  return std::all_of(tokens.begin(), tokens.end(), [](const std::string& t) {
    return words.count(t) > 0 || CommonWords().count(t) > 0 ||
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

// The name a web or e-mail address's domain gives: "dewit" of
// "https://www.dewit.nl/contact" and "info@dewit.nl", "bakkerij-ons-genoegen"
// of "shop.bakkerij-ons-genoegen.co.uk"; none for a mail provider or a site
// that hosts pages of others.
std::string DomainName(std::string_view address) {
  static const std::set<std::string> hosts = {
      "gmail", "googlemail", "hotmail", "outlook", "live", "msn", "yahoo", "icloud", "me", "mac", "ziggo", "kpnmail",
      "kpnplanet", "planet", "xs4all", "home", "hetnet", "casema", "chello", "upcmail", "quicknet", "solcon",
      "tiscali", "online", "zonnet", "telfort", "tele2", "versatel", "caiway", "zeelandnet", "hccnet", "freeler",
      "wanadoo", "orange", "t-mobile", "kabelfoon", "onsbrabantnet", "introweb", "gmx", "web", "aol", "proton",
      "protonmail", "mail", "email", "facebook", "linkedin", "instagram", "twitter", "google", "youtube", "wix",
      "wixsite", "wordpress", "blogspot", "jimdo", "jouwweb", "webnode", "strikingly", "squarespace", "voorbeeld",
      "example", "invalid"};
  std::string text = ToLowerUtf8(Trimmed(address));
  // The scheme has to go first: the cut at "/?#:" below would otherwise end the text at "https".
  if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) text = text.substr(scheme + 3);
  if (const std::size_t at = text.rfind('@'); at != std::string::npos) text = text.substr(at + 1);
  text = text.substr(0, text.find_first_of("/?#: "));
  std::vector<std::string> labels;
  // Empty labels are skipped, so "dewit.nl." gives the same labels as "dewit.nl". When no dot is
  // left, min yields the end of the text and the step past it ends the loop.
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t dot = std::min(text.find('.', from), text.size());
    if (dot > from) labels.push_back(text.substr(from, dot - from));
    from = dot + 1;
  }
  // A field without a dot, such as "geen", holds no domain. The test also leaves at least one
  // label after the top-level domain is removed.
  if (labels.size() < 2) return {};
  labels.pop_back();  // the top-level domain
  // "co.uk", "com.au": a second level of the country's own.
  static const std::set<std::string> second = {"co", "com", "net", "org", "ac", "gov"};
  // "shop.bakkerij-ons-genoegen.co.uk" has lost "uk" and loses "co" here, so the last label left
  // is the name. The size test keeps a lone label, as labels.back() needs one.
  if (labels.size() >= 2 && second.count(labels.back())) labels.pop_back();
  const std::string& name = labels.back();
  if (hosts.count(name) || name == "www" || NamesNobody(name)) return {};
  return name;
}

// The addresses of an e-mail field ("a@b.nl; c@d.nl").
std::vector<std::string> MailAddresses(const std::string& field) {
  // Splits as MailNames does but keeps the address whole, because DomainName needs the part after
  // the "@".
  std::vector<std::string> out;
  std::string address;
  for (char ch : field + ";") {
    if (ch != ';' && ch != ',' && ch != ' ') {
      address += ch;
      continue;
    }
    if (address.find('@') != std::string::npos) out.push_back(address);
    address.clear();
  }
  return out;
}

// Empty names are dropped here, so callers can pass on an empty DomainName result unchecked. The
// person flag is part of the seen key: a name may be listed once as a person and once not.
void AddName(std::vector<SomeonesName>& out, std::set<std::string>& seen, std::string name, bool person = false) {
  name = Trimmed(name);
  if (name.empty() || IsPlaceholder(name) || NamesNobody(name) || KeyOfName(name).joined.empty()) return;
  if (seen.insert(name + (person ? "\n1" : "\n0")).second) out.push_back({std::move(name), person});
}

// Leaves out the NamesNobody test, as SubledgerAccountNames has by then established that the
// description names the relation or a person.
void AddName(std::vector<std::string>& out, std::set<std::string>& seen, std::string name) {
  name = Trimmed(name);
  if (name.empty() || IsPlaceholder(name) || KeyOfName(name).joined.empty()) return;
  if (seen.insert(name).second) out.push_back(std::move(name));
}

}  // namespace

std::vector<SomeonesName> RelationNames(db::Connection& c) {
  std::vector<SomeonesName> out;
  if (!c.tableExists("Relaties") || !c.columnExists("Relaties", "custSupID")) return out;
  std::set<std::string> seen;
  if (c.columnExists("Relaties", "custSupName"))
    for (auto st = c.prepare("SELECT custSupName, custSupID FROM Relaties ORDER BY rowid"); st.step();) {
      if (st.isNull(0)) continue;
      const std::string name = Trimmed(st.getText(0));
      // A name built from the row's own number is a placeholder. With number K12, "Relatie K12"
      // gets past IsPlaceholder, as "k" is none of its words, and is caught here.
      if (!st.isNull(1) && name == "Relatie " + st.getText(1)) continue;
      AddName(out, seen, name);
    }
  // The contact persons, often the only name a relation has: looked for by
  // the parts of their names too.
  if (c.columnExists("Relaties", "contact"))
    for (auto st = c.prepare("SELECT contact FROM Relaties ORDER BY rowid"); st.step();)
      if (!st.isNull(0)) AddName(out, seen, st.getText(0), true);
  if (c.columnExists("Relaties", "eMail"))
    for (auto st = c.prepare("SELECT eMail FROM Relaties ORDER BY rowid"); st.step();)
      if (!st.isNull(0)) {
        for (std::string& n : MailNames(st.getText(0))) AddName(out, seen, std::move(n));
        for (const std::string& address : MailAddresses(st.getText(0))) AddName(out, seen, DomainName(address));
      }
  if (c.columnExists("Relaties", "website"))
    for (auto st = c.prepare("SELECT website FROM Relaties ORDER BY rowid"); st.step();)
      if (!st.isNull(0)) AddName(out, seen, DomainName(st.getText(0)));
  return out;
}

// Looks at ledger accounts whose number is also a relation's number. The join returns an account
// once per matching relation, and the seen set folds the repeats.
std::vector<std::string> SubledgerAccountNames(db::Connection& c) {
  std::vector<std::string> out;
  if (!c.tableExists("Grootboek") || !c.tableExists("Relaties") || !c.columnExists("Grootboek", "accDesc") ||
      !c.columnExists("Grootboek", "accID") || !c.columnExists("Relaties", "custSupID"))
    return out;
  // With all four columns present the join stays within one company and year, so account 1300 of
  // one is not matched with relation 1300 of another. In SQLite, IS also matches NULL with NULL.
  const bool scoped = c.columnExists("Grootboek", "companyIdent") && c.columnExists("Grootboek", "fiscalYear") &&
                      c.columnExists("Relaties", "companyIdent") && c.columnExists("Relaties", "fiscalYear");
  // A missing column is selected as NULL, so columns 2 and 3 of the result keep their meaning
  // whatever the table holds.
  const auto column = [&](const char* name) {
    return std::string(c.columnExists("Relaties", name) ? std::string("r.") + name : "NULL");
  };
  std::set<std::string> seen;
  // Packages that number relations and ledger accounts in one range give
  // the cash and bank accounts a relation's number: an account counts only
  // where its description names that relation or a person.
  for (auto st = c.prepare("SELECT g.accDesc, g.accID, " + column("custSupName") + ", " + column("contact") +
                           " FROM Grootboek g JOIN Relaties r ON r.custSupID = g.accID" +
                           (scoped ? " AND r.companyIdent IS g.companyIdent AND r.fiscalYear IS g.fiscalYear" : "") +
                           " ORDER BY g.rowid");
       st.step();) {
    if (st.isNull(0)) continue;
    const std::string name = Trimmed(st.getText(0));
    if (name.empty() || (!st.isNull(1) && name == "Grootboek " + st.getText(1))) continue;
    // What the description is compared with: the relation's name, unless it is the placeholder
    // made from its number, and its contact, marked as a person.
    std::vector<SomeonesName> relation;
    if (!st.isNull(2) && !(!st.isNull(1) && Trimmed(st.getText(2)) == "Relatie " + st.getText(1)))
      relation.push_back({st.getText(2), false});
    if (!st.isNull(3)) relation.push_back({st.getText(3), true});
    NameWords words;
    WordsOf(WithReferencesDecoded(name), words);
    // A person's name in the description is enough, and so is a match with this relation that is
    // not marked weak; weak matches alone do not keep the account.
    bool names = NamesAPerson(name);
    for (const auto& f : NameSet::Plain(relation).Find(words)) names = names || !f.weak;
    if (!names) continue;
    // AddName takes its own copy, so name is still whole for the second call. Where no legal form
    // is cut off, the seen set drops the repeat.
    AddName(out, seen, name);
    AddName(out, seen, WithoutLegalForm(name));
  }
  return out;
}

// A file that cannot be opened or read gives an empty list instead of an exception, so an empty
// result does not prove that the file names no client.
std::vector<ClientName> ClientNamesOf(const std::string& dataFile) {
  try {
    db::Connection c(dataFile, db::OpenMode::ReadOnly);
    return ClientNames(c);
  } catch (const std::exception&) {
    return {};
  }
}

// Keeps the order of the list: a folder "Bakker" and a header "Jansen" read as “Bakker” (map),
// “Jansen” (administratie). An empty list gives an empty text.
std::string ClientNamesText(const std::vector<ClientName>& names) {
  std::string out;
  for (const ClientName& n : names)
    out += (out.empty() ? "" : ", ") + ("\u201C" + n.name + "\u201D (") + ClientNameSource(n.from) + ")";
  return out;
}

}  // namespace sorvex::tools
