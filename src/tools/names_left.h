#pragma once
// Whether any written form of a set of names is still in the working
// database after anonymising. Looks on its own, with a broader net than the
// replacement (Unicode letter case, composed or decomposed accents, URL and
// Windows-path forms, any accented letter where the name has one), in every
// cell and in the file's bytes.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace sorvex::tools {

class NameNet {
 public:
  // Names of fewer than three characters are left out, and so are names the
  // net finds in `reserved`: the texts the program writes itself (the
  // placeholders) and the database's own table and column names.
  NameNet(const std::vector<std::string>& names, std::string_view reserved);
  ~NameNet();
  NameNet(const NameNet&) = delete;
  NameNet& operator=(const NameNet&) = delete;

  // Nothing to look for (no name is left after the rules above).
  bool empty() const { return codes_.empty() && !failed_; }
  // A pattern could not be built: nothing found must not count as clean.
  bool failed() const { return failed_; }
  // The names that passed the rules above, in the order given.
  const std::vector<std::string>& names() const { return names_; }
  // The byte offset of the first form at or after `from`, or npos.
  std::size_t Find(std::string_view text, std::size_t from = 0) const;

  // The pattern one name becomes (for the tests).
  static std::string PatternOf(std::string_view name);

 private:
  struct Code;
  void Build(const std::vector<std::string>& patterns, std::size_t from, std::size_t to);
  std::vector<std::unique_ptr<Code>> codes_;  // the names in as few patterns as PCRE2 takes
  std::vector<std::string> names_;
  bool failed_ = false;
};

// The places (Dutch, "tabel T, kolom K, rij N") where the net finds a form,
// at most `most`. A table that cannot be read counts as a place.
std::vector<std::string> NamesLeftInTables(db::Connection& c, const NameNet& net, std::size_t most = 20);

// The same in the bytes of the file and of its journal or write-ahead log
// when present ("bestand data.sqlite, byte N").
std::vector<std::string> NamesLeftInFile(const std::filesystem::path& file, const NameNet& net, std::size_t most = 20);

}  // namespace sorvex::tools
