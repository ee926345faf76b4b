#pragma once
// An element that one read holds more than once under the same key (an
// employee by its number, a cash register by its location and id, a trip by
// its id), in one file or in several parts of a split set. The analyses
// join on that key, so every copy of its rows would count again: the rows
// inside a repeat that equal rows of an earlier copy are left out, the
// others are stored (they are the file's too). A row may name the group it
// belongs to (its pay period, its transaction): a row left out of a group
// is a repeat of what an earlier copy holds, a stored row of a group that an
// earlier copy held is one with other values. Each key that came more than
// once is kept with its counts and files, for the reader to name.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db.h"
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
    std::vector<std::string> files;  // the files that hold a copy, in the order read
    bool inOneFile = false;          // one file holds more than one copy
    std::int64_t repeatedInGroups = 0;  // rows of a group left out as an earlier copy holds them
    std::int64_t otherInGroups = 0;     // rows stored in a group that an earlier copy held
    std::vector<std::string> inGroupRows;  // those rows as the reader names them (period, component)
  };

  RepeatedElements() = default;
  // One per run of a read (RunState::shared): the parts of a set are one.
  explicit RepeatedElements(db::Connection&) {}

  // The element opens in `file`; its key is not known yet, so its rows are
  // held.
  void open(std::string_view file = {});
  bool isOpen() const { return open_; }
  bool keyKnown() const { return keyed_; }
  // The key of the open element (empty: it has none, and is never a repeat).
  // True when an earlier copy had the same key.
  bool key(std::string_view key);
  // Whether the open element is a later copy of its key.
  bool repeated() const { return current_ != nullptr && current_->copies > 1; }
  // A row inside the open element. With its key known: true when the row is
  // to be stored now. Before: the row is held, and false.
  bool admit(RecordTable& table, const Record& row, std::string_view group = {});
  // How the reader names a row stored in a group that an earlier copy held
  // (its period and wage component), asked only for such a row; the reader
  // reading now.
  using RowLabel = std::string (*)(const void* reader, const RecordTable& table, const Record& row);
  void labelRowsWith(const void* reader, RowLabel label) {
    labelReader_ = reader;
    label_ = label;
  }
  // The rows held until the key was known, each with its verdict applied:
  // the ones to store. Emptied by the call.
  std::vector<std::pair<RecordTable*, Record>> takeHeld();
  // The element ends; `ownValues` are its own fields as one text, compared
  // between copies.
  void close(std::string_view ownValues);

  // The keys that came more than once, in the order first met.
  std::vector<Repeat> repeats() const;

  // How a reader names its repeats (RepeatedElements::name).
  struct Words {
    std::string_view inOneFile;  // heading: one file holds the element more than once
    std::string_view inParts;    // heading: more than one part of the set holds it
    std::string_view element;    // "werknemer met"
    std::string_view row, rows, otherRow, otherRows;
    std::string_view inGroup;    // ", waarvan ... in een periode die een eerder deel ook bevat"
    std::string_view ownDiffers;
    bool partsAlways = false;    // a copy in another part is a repeat in itself (a trip)
  };
  // Names every repeat once, when the read has ended: one that one file
  // holds more than once always; one that several parts hold where they
  // share rows of a group or differ in it, or in the element's own values.
  void name(ImportNotes& notes, const Words& words) const;

 private:
  struct Seen {
    std::int64_t copies = 0;
    std::vector<std::uint64_t> rows;  // hashes of the rows of every copy
    std::string ownValues;            // of the first copy
    std::int64_t leftOut = 0, storedExtra = 0;
    bool otherValues = false;
    std::int64_t order = 0;
    std::vector<std::string> files;
    bool inOneFile = false;
    std::unordered_set<std::string> groups;  // of the rows of the copies closed
    std::int64_t repeatedInGroups = 0, otherInGroups = 0;
    std::vector<std::string> inGroupRows;
  };
  std::uint64_t hashOf(const RecordTable& table, const Record& row);
  bool decide(std::uint64_t hash, std::string_view group, const RecordTable& table, const Record& row);

  std::unordered_map<std::string, Seen> seen_;
  std::int64_t order_ = 0;
  bool open_ = false, keyed_ = false;
  Seen* current_ = nullptr;  // the open element's key; null without one
  // For a later copy: the rows of the earlier ones, by hash, with how many
  // are still to be matched; and the hashes this copy adds.
  std::unordered_map<std::uint64_t, std::int64_t> earlier_;
  std::vector<std::uint64_t> added_;
  std::vector<std::string> addedGroups_;  // of the open copy's stored rows
  std::string file_;                      // of the open element
  struct Held {
    RecordTable* table;
    Record row;
    std::string group;
  };
  std::vector<Held> held_;
  std::string scratch_;
  const void* labelReader_ = nullptr;
  RowLabel label_ = nullptr;
};

}  // namespace sorvex::xmlimport
