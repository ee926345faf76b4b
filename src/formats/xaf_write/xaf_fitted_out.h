#pragma once
// Elements written with their value fitted to a schema's limits: names and
// descriptions longer than allowed are cut; codes and references are never
// cut (a shorter one could name another account or relation) but written as
// stored; a value outside the version's list of an optional element is left
// out. Each case is noted for the report.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

struct LengthLimit {
  std::string_view tag;
  std::size_t max;
  bool text;  // false: a code or reference, never cut
};

// The limits of each version, in characters.
std::span<const LengthLimit> Xaf20Limits();
std::span<const LengthLimit> Xaf31Limits();
std::span<const LengthLimit> Xaf32Limits();

class FittedOut {
 public:
  FittedOut(WriteContext& ctx, std::span<const LengthLimit> limits, std::string_view version)
      : ctx_(ctx), limits_(limits), version_(version) {}
  void Element(std::int64_t depth, std::string_view tag, std::string_view value) {
    ctx_.out.Element(depth, tag, fit(tag, value));
  }
  void Optional(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (!value.empty() && listed(tag, value)) Element(depth, tag, value);
  }
  // A text element with a limit of its own place (the same tag can have
  // another limit elsewhere).
  void TextWithin(std::int64_t depth, std::string_view tag, std::string_view value, std::size_t max) {
    ctx_.out.Element(depth, tag, cutText(tag, value, max));
  }
  void ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (value.empty())
      ctx_.out.ElementOrEmptyTag(depth, tag, value);
    else
      Element(depth, tag, value);
  }

 private:
  std::string_view fit(std::string_view tag, std::string_view value);
  std::string_view cutText(std::string_view tag, std::string_view value, std::size_t max);
  // Whether an optional coded value is in the version's list.
  bool listed(std::string_view tag, std::string_view value);
  WriteContext& ctx_;
  std::span<const LengthLimit> limits_;
  std::string_view version_;
  std::string cut_;
};

// The fitted elements of the XAF 3 version being written.
inline FittedOut Xaf3Fitted(WriteContext& ctx) {
  return FittedOut(ctx, ctx.xaf31 ? Xaf31Limits() : Xaf32Limits(), ctx.xaf31 ? "3.1" : "3.2");
}

}  // namespace sorvex::xafwrite
