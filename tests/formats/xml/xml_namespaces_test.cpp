// Which namespace an element name stands for, by the declarations in force.
#include "formats/xml/xml_namespaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex::xmlimport {
namespace {

bool wanted(std::string_view uri) { return uri == "urn:gewenst"; }

struct Step {
  const char* element;                   // the start tag's name; nullptr: the end of the last open element
  std::vector<const char*> attributes;  // name, value, ...
  NameSpace expected;
  const char* local;
};

TEST(NamespaceScopesTest, NamesResolveByTheDeclarationsInForce) {
  const Step steps[] = {
      {"a", {}, NameSpace::None, "a"},
      {"x:b", {"xmlns:x", "urn:gewenst"}, NameSpace::Wanted, "b"},
      {"c", {"xmlns", "urn:gewenst"}, NameSpace::Wanted, "c"},
      {"x:d", {"xmlns:x", "urn:ander"}, NameSpace::Other, "d"},  // the prefix bound again, inside
      {nullptr, {}, NameSpace::None, nullptr},
      {"x:e", {"id", "1"}, NameSpace::Wanted, "e"},  // back to the outer binding
      {nullptr, {}, NameSpace::None, nullptr},
      {"f", {"xmlns", ""}, NameSpace::None, "f"},  // default namespace taken away
      {nullptr, {}, NameSpace::None, nullptr},
      {"g", {}, NameSpace::Wanted, "g"},
      {"y:h", {}, NameSpace::Unbound, "h"},
      {"y:i", {"xmlns:y", ""}, NameSpace::Unbound, "i"},
      {"xml:j", {}, NameSpace::Other, "j"},
  };
  NamespaceScopes scopes(wanted);
  int i = 0;
  for (const Step& s : steps) {
    ++i;
    if (!s.element) {
      scopes.leave();
      continue;
    }
    std::vector<const char*> attrs = s.attributes;
    attrs.push_back(nullptr);
    scopes.enter(attrs.data());
    const QualifiedName q = scopes.resolve(s.element);
    EXPECT_EQ(q.ns, s.expected) << "step " << i << ": " << s.element;
    EXPECT_EQ(q.local, s.local) << "step " << i;
    if (s.expected == NameSpace::Unbound || std::string(s.element) == "xml:j") scopes.leave();
  }
}

}  // namespace
}  // namespace sorvex::xmlimport
