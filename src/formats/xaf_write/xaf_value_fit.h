#pragma once
// The one place where the XAF writers fit a value to the schema of the file
// they write. Every element value passes here (the line writer calls it), is
// checked against the schema's facts for that element, and is changed by one
// rule per kind of value:
//  - a name or description that is too long is cut to the allowed length;
//  - any other value the schema rejects (a code outside its list, a number
//    out of range, a text of the wrong form or length) is left out when the
//    element is optional, and written unchanged when the schema requires the
//    element and no sound value exists (the file then breaks the schema);
//  - characters XML does not allow are dropped by the line writer.
// Each change is counted per kind and named in the write report.
#include <optional>
#include <string>
#include <string_view>

#include "formats/xaf_write/xaf_fit_notes.h"
#include "formats/xaf_write/xaf_schema_facts.h"
#include "formats/xml/xml_line_writer.h"

namespace sorvex::xafwrite {

class SchemaValueFit : public xmlwrite::ElementFit {
 public:
  SchemaValueFit(XafSchema schema, FitNotes& notes) : schema_(schema), notes_(notes) {}

  // The position of the element's facts in the schema's table, kNoKind when
  // the schema constrains it not.
  int Resolve(std::string_view parent, std::string_view tag) const override;
  std::optional<std::string_view> Fit(int kind, std::string_view parent, std::string_view tag,
                                      std::string_view value) override;
  // Whether the schema takes `value` for `tag` under `parent` as it is.
  bool Fits(std::string_view parent, std::string_view tag, std::string_view value) const {
    return Fits(Resolve(parent, tag), value);
  }
  // The same for an element resolved before.
  bool Fits(int kind, std::string_view value) const;
  XafSchema Schema() const { return schema_; }
  // The tail of a note of a value the file holds against the schema.
  std::string AgainstSchema() const;

 private:
  XafSchema schema_;
  FitNotes& notes_;
  std::string cut_;
};

// What is wrong with `value` by the facts, "" when nothing is.
std::string ValueProblem(const ElementFacts& facts, std::string_view value);
// Whether an element holds a name or description (cut when too long) rather
// than a code, number or reference (never cut: a shorter one could name
// another account or relation).
bool IsDescriptiveText(std::string_view tag);

}  // namespace sorvex::xafwrite
