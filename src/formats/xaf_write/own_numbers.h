#pragma once
// Transaction numbers of the writer's own, one allocator per output file:
// "*000001*", ... for the lines of a journal that have none, "*T000001*", ...
// for numbers the file cannot hold. A number made never equals one the file
// already holds where it is put, compared as a reader takes it back (the
// blanks around it dropped, in any case), nor one made before in the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/db.h"

namespace sorvex::xafwrite {

class OwnNumbers {
 public:
  enum class Form { Blank, TooLong };

  // A number the place already holds, as stored.
  void Hold(std::string_view number);
  // Another place: what it holds is given anew.
  void ReleaseHeld() { held_.clear(); }
  std::string Next(Form form);

  // The number as a reader takes it back, for the comparison.
  static std::string ReadBack(std::string_view number);

 private:
  std::unordered_set<std::string> held_;
  std::int64_t counters_[2] = {0, 0};
};

// A number as a reader of an XML file takes it back: the control characters
// XML does not allow are not written, a parser turns CR LF and CR into LF,
// and the blanks around it are dropped.
std::string ReadBackFromXml(std::string_view number);

// OwnNumbers per journal of an XML writer: what a journal holds is looked
// up only when it first needs a number, so a file that needs none costs
// nothing. Held is every number of the journal id, over all companies and
// years (a journal id may occur twice in a file).
class JournalNumbers {
 public:
  explicit JournalNumbers(db::Connection& conn);
  // The lines of another journal follow.
  void Journal(const std::optional<std::string>& jrnID);
  std::string Next(OwnNumbers::Form form);

 private:
  db::Statement held_;
  std::optional<std::string> jrnID_;
  bool loaded_ = false;
  OwnNumbers numbers_;
};

}  // namespace sorvex::xafwrite
