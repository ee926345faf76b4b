#pragma once
// An element that one file holds more than once under the same key (an
// employee by its number, a cash register by its location and id). The
// analyses join on that key, so every copy of its rows would count again:
// the rows inside a repeat that equal rows of an earlier copy are left out,
// the others are stored (they are the file's too). Every key that came more
// than once is named with its count at the end of the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/xml/row_inserter.h"

namespace sorvex::xmlimport {

struct RecordTable;

class RepeatedElements {
 public:
  // One key that came more than once, as the report names it.
  struct Repeat {
    std::string key;
    std::int64_t count = 0;         // copies in the file
    std::int64_t leftOut = 0;       // rows of later copies equal to rows of an earlier one
    std::int64_t storedExtra = 0;   // rows of later copies stored, as they differ
    bool otherValues = false;       // a later copy's own values differ from the first's
  };

  // The element opens; its key is not known yet, so its rows are held.
  void open();
  bool isOpen() const { return open_; }
  bool keyKnown() const { return keyed_; }
  // The key of the open element (empty: it has none, and is never a repeat).
  // True when an earlier copy had the same key.
  bool key(std::string_view key);
  // Whether the open element is a later copy of its key.
  bool repeated() const { return current_ != nullptr && current_->copies > 1; }
  // A row inside the open element. With its key known: true when the row is
  // to be stored now. Before: the row is held, and false.
  bool admit(RecordTable& table, const Record& row);
  // The rows held until the key was known, each with its verdict applied:
  // the ones to store. Emptied by the call.
  std::vector<std::pair<RecordTable*, Record>> takeHeld();
  // The element ends; `ownValues` are its own fields as one text, compared
  // between copies.
  void close(std::string_view ownValues);

  // The keys that came more than once, in the order first met.
  std::vector<Repeat> repeats() const;

 private:
  struct Seen {
    std::int64_t copies = 0;
    std::vector<std::uint64_t> rows;  // hashes of the rows of every copy
    std::string ownValues;            // of the first copy
    std::int64_t leftOut = 0, storedExtra = 0;
    bool otherValues = false;
    std::int64_t order = 0;
  };
  std::uint64_t hashOf(const RecordTable& table, const Record& row);
  bool decide(std::uint64_t hash);

  std::unordered_map<std::string, Seen> seen_;
  std::int64_t order_ = 0;
  bool open_ = false, keyed_ = false;
  Seen* current_ = nullptr;  // the open element's key; null without one
  // For a later copy: the rows of the earlier ones, by hash, with how many
  // are still to be matched; and the hashes this copy adds.
  std::unordered_map<std::uint64_t, std::int64_t> earlier_;
  std::vector<std::uint64_t> added_;
  std::vector<std::pair<RecordTable*, Record>> held_;
  std::string scratch_;
};

}  // namespace sorvex::xmlimport
