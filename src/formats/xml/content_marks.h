#pragma once
// Elements near the top of an audit file that tell the XAF families apart.
// A file recognised by its namespace (or its version mark) as one format
// that holds another format's parts and none of its own is refused:
// namespace and content disagree, and reading it as the recognised format
// would keep the few parts the formats share and drop the rest without a
// word.
#include <array>
#include <string>
#include <string_view>

namespace sorvex::xmlimport {

class ContentMarks {
 public:
  explicit ContentMarks(std::string_view adfType);
  // Every element start and end, with the number of elements open once it
  // has opened, or before it closes (the root is 1). At the root's end,
  // throws UnreadableContent naming what was expected and what was found
  // when the file held another format's parts and none of its own.
  void start(std::string_view name, const char** attributes, int depth);
  void end(int depth);

 private:
  std::string adfType_;
  unsigned family_ = 0;
  std::string rootNs_;                 // the root's namespace, as declared on it
  std::array<std::string, 4> path_{};  // local names of the open elements near the top
  bool own_ = false;                   // an element of the recognised format's own was met
  std::string foreign_;                // the first element of another format: "<child> in <parent>"
  std::string_view foreignOwner_;      // and the format it belongs to
};

// "XAF 2.0-auditfile", "auditfile afrekensystemen (XAA)", ... by format code.
std::string FormatName(std::string_view adfType);

}  // namespace sorvex::xmlimport
