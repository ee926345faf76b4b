#pragma once
// The maximum lengths of the XAF 2.0 schema (in characters). Names and
// descriptions longer than allowed are cut; codes and references are never
// cut (a shorter one could name another account or relation) but written as
// stored. Each case is noted for the report.
#include <string>
#include <string_view>

#include "formats/xaf3/xaf3_write_context.h"

namespace sorvex::xaf2 {

class FittedOut {
 public:
  explicit FittedOut(xaf3::WriteContext& ctx) : ctx_(ctx) {}
  void Element(std::int64_t depth, std::string_view tag, std::string_view value) {
    ctx_.out.Element(depth, tag, fit(tag, value));
  }
  void Optional(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (!value.empty()) Element(depth, tag, value);
  }
  void ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (value.empty())
      ctx_.out.ElementOrEmptyTag(depth, tag, value);
    else
      Element(depth, tag, value);
  }

 private:
  std::string_view fit(std::string_view tag, std::string_view value);
  xaf3::WriteContext& ctx_;
  std::string cut_;
};

}  // namespace sorvex::xaf2
