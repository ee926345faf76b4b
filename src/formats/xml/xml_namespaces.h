#pragma once
// Namespace declarations in force while a reader walks a document that expat
// parses without namespace processing: the reader sees names as written
// ("x:transaction") and the xmlns attributes as plain attributes. This tells
// which namespace a name's prefix stands for, so that readers match elements
// by namespace and local name, whatever prefix a file chooses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::xmlimport {

enum class NameSpace : std::uint8_t {
  None,     // no namespace: no prefix and no default namespace declared
  Wanted,   // the namespace the reader reads
  Other,    // another namespace (an extension, or another format)
  Unbound,  // a prefix that no xmlns attribute declares
};

struct QualifiedName {
  NameSpace ns = NameSpace::None;
  std::string_view local;
};

class NamespaceScopes {
 public:
  using UriTest = bool (*)(std::string_view uri);
  explicit NamespaceScopes(UriTest wanted) : wanted_(wanted) {}

  // At every element start, before resolving its name: takes the element's
  // declarations (expat's null-terminated name/value list).
  void enter(const char** attributes);
  // At every element end, after its name was used.
  void leave();
  // The namespace and local name of an element name as written.
  QualifiedName resolve(std::string_view name) const;

 private:
  struct Binding {
    std::string prefix;  // empty: the default namespace
    NameSpace ns;
    std::uint32_t depth;  // the element that declared it
  };
  NameSpace classify(std::string_view uri, bool isDefault) const;
  void refreshDefault();

  UriTest wanted_;
  std::vector<Binding> bindings_;
  std::uint32_t depth_ = 0;
  NameSpace default_ = NameSpace::None;
};

}  // namespace sorvex::xmlimport
