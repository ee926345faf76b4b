#pragma once
// Elements near the top of an audit file that tell the formats apart. A file
// recognised by its namespace (or its version mark) as one format that holds
// another format's parts and none of its own is refused: namespace and
// content disagree, and reading it as the recognised format would keep the
// few parts the formats share and drop the rest without a word. So is one
// whose root holds, beside its header, only elements no format has there:
// reading it would give an empty administration.
#include <array>
#include <string>
#include <string_view>

#include "formats/xml/xml_namespaces.h"

namespace sorvex::xmlimport {

class ContentMarks {
 public:
  explicit ContentMarks(std::string_view adfType);
  // Every element start and end, with the number of elements open once it
  // has opened, or before it closes (the root is 1). At the audit root's end,
  // throws UnreadableContent naming what was expected and what was found
  // when the file held none of the recognised format's own parts, but
  // another format's or unknown ones.
  void start(std::string_view name, const char** attributes, int depth);
  void end(int depth);

 private:
  std::string adfType_;
  unsigned family_ = 0;
  int rootDepth_ = 1;                  // 2 inside an envelope
  bool inRoot_ = false;                // inside the audit root
  bool rootSeen_ = false;
  bool formatRoot_ = false;            // the audit root is the format's own root element
  std::string rootNs_;                 // the audit root's namespace, as declared on it (or its envelope)
  EnvelopeNamespaces envelope_;        // the envelope's declarations
  std::array<std::string, 4> path_{};  // local names of the open elements near the top
  bool own_ = false;                   // an element of the recognised format's own was met
  bool known_ = false;                 // a frame the format shares with others was met
  bool header_ = false;                // the root holds a header
  std::string foreign_;                // the first element of another format: "<child> in <parent>"
  std::string_view foreignOwner_;      // and the format it belongs to
  std::string unknown_;                // the first element under the root that no format has there
};

// "XAF 2.0-auditfile", "auditfile afrekensystemen (XAA)", ... by format code.
std::string FormatName(std::string_view adfType);

}  // namespace sorvex::xmlimport
