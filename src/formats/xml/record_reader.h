#pragma once
// What the payroll, point-of-sale and trip readers share: the element that
// started last is the pending field, whose text fills the column of the
// same name in the open record when it ends; a record is inserted whole
// when its own element ends. The reader keeps its place in the tree as a
// phase number.
#include <string>
#include <string_view>

#include "formats/xml/name_table.h"
#include "formats/xml/record_table.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

class RecordReader : public XmlAuditReader {
 public:
  // The phase of the element tree (0 outside the root element).
  int iXMLfase = 0;

 protected:
  explicit RecordReader(FileState& file) : XmlAuditReader(file) {}

  // Makes the element the pending field and starts its text afresh.
  void pend(std::string_view name) {
    sDataIN.clear();
    sXMLtag.assign(LocalName(name));
  }
  // Takes the pending field at the end of an element: its name (empty when
  // none was pending) with the text made ready for use.
  std::string takePending();
  // Keeps the root's namespace (the xmlns of the root or of its prefix).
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
  void store(RecordTable& table, const Record& row) { insert(table.rows, row); }
  // Tells the job window which section is read; optionally counts from 0.
  static void section(const char* status, bool resetCount);
  // One more row of the section counted.
  static void countRow();
  // The message for a file whose root element was never met (empty once it was).
  std::string MissingRoot(std::string_view format, std::string_view roots) const;

  std::string sXMLtag;  // the pending field, as written; empty once taken
  std::string sHulp;    // the root's namespace
  bool rootRead_ = false;

 private:
  int depth_ = 0;
  std::string rootName_;
};

}  // namespace sorvex::xmlimport
