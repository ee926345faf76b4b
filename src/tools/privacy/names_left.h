#pragma once
// Whether the client's name can still be read in the working database after
// anonymising. The check shares nothing with the run: it keeps the names to
// look for in a table of its own (as keyed hashes, so the table names no
// client), splits every text of every table into words as a reader would
// (case and accents folded, apostrophes dropped, %XX, '+' and character
// references decoded), and compares every run of consecutive words joined
// without what stood between them: "Yilmaz-Bouw", "YilmazBouw" and
// "YILMAZ  BOUW" are the name "Yilmaz Bouw", "Bakkerij" is not "Bakker";
// a possessive ending is read off the name ("Mode's", "Mode’s" and
// "Mode-s" hold "Mode", so does "Modes" with its capital, not "modes").
// A name is remembered in the forms Dutch writes it: its legal form
// written otherwise ("&" or "en", "Zn." or "Zonen") or dropped, and
// without a leading word for the kind of business ("Café").
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db.h"

namespace sorvex::tools {

// The table that keeps the hashes of the names to look for.
inline constexpr const char* kRememberedNames = "Naamcontrole";
// Its column that marks a part of a name, looked for only as a name is written.
inline constexpr const char* kCapitalColumn = "hoofdletter";

// The words of a text: their folded letters side by side in `letters`, so
// that a run of consecutive words joined is one piece of it, and where each
// stands in the text the words were taken from (bytes [begin, end)).
struct NameWords {
  struct Word {
    std::uint32_t at, size;
    std::size_t begin, end;
    bool letter;  // holds more than digits
    // A genitive: ends in an apostrophe and "s" ("Mode's", "Bakker’s"),
    // or begins with a capital and ends in "s" ("Otto Modes",
    // "Jansen-Bakkers", "Jansens'"): read both with the "s" and without it.
    bool possessive = false;
    bool capital = false;  // its first letter written as a capital
  };
  std::string letters;
  std::vector<Word> list;
  bool lowerCase = false;  // the text holds a small letter: not written in capitals throughout
};

// The text with its character references (&amp;, &#49;, &#x31;) decoded;
// the words' places refer to this text.
std::string WithReferencesDecoded(std::string_view text);
void WordsOf(std::string_view decoded, NameWords& out);

// A name as the check compares it: its words joined and how many there
// are; empty when the name is too short to look for (fewer than three
// letters) or holds no letter.
struct NameKey {
  std::string joined;
  std::size_t words = 0;
};
NameKey KeyOfName(std::string_view name);

// A name to look for; `person` where the text names a person whatever its
// words (a contact field), so that its parts are looked for too.
struct SomeonesName {
  std::string text;
  bool person = false;
  bool operator==(const SomeonesName&) const = default;
};

class NameSet {
 public:
  NameSet() = default;
  // The names in memory, unhashed: for telling whether a text holds one.
  static NameSet Plain(const std::vector<SomeonesName>& names);
  // The names remembered in the database (none when it has no table).
  // Throws when they were remembered under another settings database.
  static NameSet Remembered(db::Connection& c);
  // Adds the names to the database's table, inside the caller's
  // transaction; names remembered before stay.
  static void Remember(db::Connection& c, const std::vector<std::string>& names);
  static void RememberNames(db::Connection& c, const std::vector<SomeonesName>& names);

  bool empty() const { return hashes_.empty(); }
  std::size_t size() const { return hashes_.size(); }

  struct Found {
    std::size_t begin, end;  // bytes of the decoded text
    std::string hash;
    std::size_t firstWord = 0, words = 0;  // the run of `NameWords::list`
    // A part of a name (a surname without its prefix) where it is not
    // written as a name: at the start of a sentence ("Groot onderhoud"), in
    // a text in capitals throughout. No place, but the words are a cell's.
    bool weak = false;
  };
  // The places where a name stands as whole words, the longest run at
  // each; with `every` each name at each word, also those inside a longer
  // one ("De Vries" in "De Vries & Zn").
  std::vector<Found> Find(const NameWords& words, bool every = false) const;

 private:
  std::string salt_;
  bool plain_ = false;  // the joined words are their own key
  struct Entry {
    std::size_t words = 0;  // of the name
    bool capital = false;   // only where written with a capital
  };
  std::unordered_map<std::string, Entry> hashes_;  // hash -> the name
  std::vector<bool> lengths_;                            // by bytes of a joined name
  std::size_t mostWords_ = 0;
  std::size_t longest_ = 0;
  // Joined words already hashed: texts repeat in every row.
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
  };
  mutable std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> seen_;
  // The digest with the key and salt taken in, copied for each text hashed.
  struct Digest;
  mutable std::shared_ptr<Digest> digest_;
  std::string HashOf(std::string_view joined) const;
};

struct NamesLeft {
  struct Place {
    std::string table, column;
    std::int64_t row = 0;  // rowid, or the row's position in a table without one
    std::string masked;    // the text around the name, the name's letters but its first masked
    bool operator==(const Place&) const = default;
  };
  std::vector<Place> places;   // the first few
  std::size_t placeCount = 0;  // all of them
  // Files whose bytes hold a name that no cell holds (freed space, a
  // journal), one line each; and what could not be searched.
  std::vector<std::string> problems;
  std::size_t outsideCount = 0;  // names in the files' bytes that no cell holds
  bool empty() const { return placeCount == 0 && problems.empty(); }
};

// Every text of every table of the closed database `data` (and the bytes of
// it, its journal and its write-ahead log) for the remembered names.
NamesLeft NamesLeftIn(const std::filesystem::path& data);

// How many names earlier runs remembered in `data` (0 when it cannot be read).
std::size_t RememberedNameCount(const std::filesystem::path& data);

// "tabel T, kolom K, rij N: tekst", one a line.
std::string NamesLeftText(const NamesLeft& left);

}  // namespace sorvex::tools
