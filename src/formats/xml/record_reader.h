#pragma once
// What the payroll, point-of-sale and trip readers share: the element that
// started last is the pending field, whose text fills its column in the
// open record when it ends; a record is inserted whole when its own element
// ends. The reader keeps its place in the tree as a phase number and
// declares its record kinds and their fields as data (record_fields.h);
// opening, filling, stamping and storing them is done here.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml/name_table.h"
#include "formats/xml/record_fields.h"
#include "formats/xml/record_table.h"
#include "formats/xml/repeated_elements.h"
#include "formats/xml/xml_namespaces.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

class RecordReader : public XmlAuditReader {
 public:
  // The phase of the element tree (0 outside the root element).
  int iXMLfase = 0;

  // Inside a record every element is pended as a field (the one that opens
  // a record only when its kind says so); the root and lists pend none.
  void StartElement(std::string_view name, const char** attributes) override;
  // The pending field fills the open record, and the record or list ends
  // when its element does.
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && !sXMLtag.empty(); }

 protected:
  // The tag of an element name, 0 for names the reader does not follow.
  using TagLookup = int (*)(std::string_view name);
  // The repeats are those of the whole read: the parts of a set are one.
  explicit RecordReader(FileState& file) : XmlAuditReader(file), repeats_(file.run.shared<RepeatedElements>()) {}

  // Makes the element the pending field and starts its text afresh.
  void pend(std::string_view name) {
    sDataIN.clear();
    sXMLtag.assign(LocalName(name));
  }
  // Takes the pending field at the end of an element: its name (empty when
  // none was pending) with the text made ready for use.
  std::string takePending();
  // Keeps the root's namespace (the xmlns of the root or of its prefix, or
  // the envelope's).
  void readRoot(std::string_view name, const char** attributes);
  // Counts the element depth and remembers the first element's name.
  void enter(std::string_view name) {
    if (depth_++ == 0 && rootName_.empty()) rootName_ = name;
  }
  void leave() {
    if (depth_ > 0) --depth_;
  }
  // Elements open around the event being handled (the ending one no longer
  // counts).
  int depth() const { return depth_; }

  // Sets `column` of `row` (none when negative) to the text; number columns
  // go through the amount reading. False when there is no column.
  bool setField(Record& row, const RecordTable& table, int column, std::string_view field, std::string_view text);
  // Hands the row on to be stored; false when it is left out as a row of a
  // repeated element that an earlier copy holds (or held until its key is
  // known).
  bool store(RecordTable& table, const Record& row) {
    repeats_.labelRowsWith(this, &LabelOf);
    if (!repeats_.admit(table, row, repeats_.isOpen() ? groupOf(table, row) : std::string())) return false;
    insert(table.rows, row);
    inserted(table, row);
    return true;
  }
  // An element whose copies under one key count once (RepeatedElements):
  // opened, keyed once its key is known (rows before it are held), closed
  // with its own values before its own row is stored.
  void openRepeatable() { repeats_.open(fileName()); }
  // The name of the file being read, as the notes name it.
  std::string fileName() const { return file_.fFileInfo.filename().string(); }
  void keyRepeatable(std::string_view key);
  void closeRepeatable(std::string_view ownValues);
  bool repeatableKeyed() const { return repeats_.isOpen() && repeats_.keyKnown(); }
  bool inRepeat() const { return repeats_.isOpen() && repeats_.repeated(); }
  const RepeatedElements& repeatedElements() const { return repeats_; }
  // Every record of `row` as one text, to compare two copies of an element.
  static std::string ValuesOf(const Record& row);
  // Tells the job window which section is read; optionally counts from 0.
  static void section(const char* status, bool resetCount);
  // One more row of the section counted.
  static void countRow();
  // The message for a file whose root element was never met (empty once it was).
  std::string MissingRoot(std::string_view format, std::string_view roots) const;

  // The reader's element names, root elements and record kinds; `rows[i]`
  // is the table that row i of the kinds goes to.
  void declareKinds(TagLookup lookup, std::array<int, 2> roots, std::span<const RecordKind> kinds,
                    std::span<RecordTable* const> rows);
  void declareKinds(TagLookup lookup, std::array<int, 2> roots, std::span<const RecordKind> kinds,
                    std::vector<RecordTable>& rows);
  // Opens the kind that `tag` opens in the current phase; null when none does.
  const RecordKind* openKind(int tag);
  // The kind open in the current phase, or null.
  const RecordKind* openKind() const {
    const auto p = static_cast<std::size_t>(iXMLfase);
    return p < kindOfPhase_.size() && kindOfPhase_[p] >= 0 ? &kinds_[static_cast<std::size_t>(kindOfPhase_[p])]
                                                           : nullptr;
  }
  // Fills the open record from the pending field with the text read, by its
  // field table; the field it filled (column -1 when none).
  Field fillPending();
  // Ends the open kind when `tag` ends it: back to its parent phase, and its
  // row stamped and stored. False when it does not end here.
  bool closeKind(int tag);
  Record& row(int r) { return slots_[static_cast<std::size_t>(r)].record; }
  const Record& row(int r) const { return slots_[static_cast<std::size_t>(r)].record; }
  RecordTable& table(int r) { return *slots_[static_cast<std::size_t>(r)].table; }
  const RecordTable& table(int r) const { return *slots_[static_cast<std::size_t>(r)].table; }
  // Sets `column` of row `r` from a field's text as its table takes it.
  bool fillColumn(int r, int column, std::string_view field, std::string_view text) {
    return setField(row(r), table(r), column, field, text);
  }

  // Values carried into later rows; one not known leaves its column out.
  void carry(int value, std::string_view text) {
    carried_[static_cast<std::size_t>(value)].assign(text);
    known_ |= 1u << value;
  }
  void forget(int value) {
    carried_[static_cast<std::size_t>(value)].clear();
    known_ &= ~(1u << value);
  }
  bool known(int value) const { return (known_ >> value) & 1u; }
  const std::string& carried(int value) const { return carried_[static_cast<std::size_t>(value)]; }
  // Puts the carried values of the list (up to one with value -1) in the row.
  void stamp(Record& row, std::span<const Stamp> stamps) const;

  // Passes over the element that starts and everything inside it.
  void skipBlock() {
    skipDepth_ = depth_;
    sXMLtag.clear();
  }

  // The reader's own rules. `starting` sees an element start before any
  // kind opens (true: the reader took it, nothing else happens); `skipped`
  // sees each element start inside a block passed over and `passedOver`
  // the end of that block. `opening` runs when a kind opens (its row
  // cleared, before the carried values go in); `filled` after a field of
  // the open record took its text, for a field without a column, one that
  // sets a carried value or is the reader's own, and every field of a kind
  // marked `hooked`; `closing` when a kind ends, before its row is stored
  // (false: not stored); `closed` after. `ending` sees an element end that
  // ends no kind, `rootEnded` the end of the root.
  virtual bool starting(int /*tag*/) { return false; }
  virtual void skipped(std::string_view /*name*/) {}
  virtual void passedOver() {}
  virtual void ending(int /*tag*/) {}
  virtual void rootEnded() {}
  virtual void opening(const RecordKind& /*kind*/, int /*tag*/) {}
  virtual void filled(const RecordKind& /*kind*/, const Field& /*field*/, std::string_view /*pending*/,
                      std::string_view /*text*/) {}
  virtual bool closing(const RecordKind& /*kind*/) { return true; }
  virtual void closed(const RecordKind& /*kind*/) {}
  // Every row handed on to be stored, after it was.
  virtual void inserted(const RecordTable& /*table*/, const Record& /*row*/) {}
  // The group of a row inside a repeatable element (RepeatedElements): its
  // pay period, its transaction; empty for what every copy repeats.
  virtual std::string groupOf(const RecordTable& /*table*/, const Record& /*row*/) const { return {}; }
  // How the report names such a row where it counts beside an earlier
  // copy's group (the period and the wage component); empty: not named.
  virtual std::string rowLabel(const RecordTable& /*table*/, const Record& /*row*/) const { return {}; }
  static std::string LabelOf(const void* reader, const RecordTable& table, const Record& row) {
    return static_cast<const RecordReader*>(reader)->rowLabel(table, row);
  }

  std::string sXMLtag;  // the pending field, as written; empty once taken
  std::string sHulp;    // the root's namespace
  bool rootRead_ = false;

 private:
  struct Slot {
    Record record;
    RecordTable* table = nullptr;
  };

  bool isRoot(int tag) const { return tag != 0 && (tag == roots_[0] || tag == roots_[1]); }

  int depth_ = 0;
  RepeatedElements& repeats_;
  EnvelopeNamespaces envelope_;  // the declarations of the element around the root
  int skipDepth_ = 0;  // depth of the block passed over, 0 when none
  std::string rootName_;
  TagLookup lookup_ = nullptr;
  std::array<int, 2> roots_{};
  std::span<const RecordKind> kinds_;
  std::vector<Slot> slots_;
  std::vector<int> kindOfPhase_;  // by phase: the index of the kind opened into it, -1 for none
  std::vector<int> openedAt_;     // by phase: the depth of the element that opened it
  std::vector<int> opensIn_;      // by phase p: byParent_[opensIn_[p] .. opensIn_[p + 1]) open in it
  std::vector<int> byParent_;     // the kinds' indexes, ordered by the phase they open in
  std::array<std::string, 8> carried_;
  unsigned known_ = 0;
};

}  // namespace sorvex::xmlimport
