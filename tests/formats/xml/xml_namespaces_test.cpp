// Which namespace an element name stands for, by the declarations in force.
#include "formats/xml/xml_namespaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex::xmlimport {
namespace {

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
  NamespaceScopes scopes;
  scopes.setWanted("urn:gewenst");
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

TEST(NamespaceScopesTest, TheWantedNamespaceMayComeAfterItsDeclaration) {
  NamespaceScopes scopes;
  const char* root[] = {"xmlns", "urn:eigen", "xmlns:v", "urn:ander", nullptr};
  scopes.enter(root);
  EXPECT_EQ(scopes.resolve("a").ns, NameSpace::Other);
  scopes.setWanted("urn:eigen");
  EXPECT_EQ(scopes.resolve("a").ns, NameSpace::Wanted);
  EXPECT_EQ(scopes.resolve("a").uri, "urn:eigen");
  EXPECT_EQ(scopes.resolve("v:a").ns, NameSpace::Other);
  EXPECT_EQ(scopes.resolve("v:a").uri, "urn:ander");
}

// Which elements of a file reach the reader: the audit root's namespace is
// the file's own, wherever it is declared and whatever prefix it has.
TEST(OwnElementsTest, OnlyTheRootsNamespaceIsRead) {
  using V = OwnElements::Verdict;
  struct Step {
    const char* element;  // nullptr: the end of the last open element
    std::vector<const char*> attributes;
    V expected;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"default namespace",
       {{"auditfile", {"xmlns", "urn:eigen", "xmlns:v", "urn:ander"}, V::Read},
        {"header", {}, V::Read},
        {"v:amnt", {}, V::Foreign},
        {"amnt", {}, V::Inside},
        {nullptr, {}, V::Read},
        {nullptr, {}, V::Read},
        {"e:amnt", {"xmlns:e", "urn:eigen"}, V::Read},
        {nullptr, {}, V::Read},
        {"amnt", {"xmlns", "urn:ander"}, V::Foreign},
        {nullptr, {}, V::Read},
        {"amnt", {"xmlns", ""}, V::Read},  // no namespace: files leave it off
        {nullptr, {}, V::Read},
        {"x:amnt", {}, V::Unbound}}},
      {"prefixed root",
       {{"n1:AuditFile", {"xmlns:n1", "urn:eigen", "xmlns", "urn:ander"}, V::Read},
        {"Header", {}, V::Foreign},
        {nullptr, {}, V::Read},
        {"n1:Header", {}, V::Read},
        {"xml:lang", {}, V::Foreign}}},
      {"no namespace",
       {{"auditfile", {}, V::Read},
        {"header", {}, V::Read},
        {"q:header", {"xmlns:q", "urn:ander"}, V::Foreign}}},
      {"envelope",
       {{"env:auditfileEnvelope", {"xmlns:env", "urn:envelop"}, V::Read},
        {"auditfile", {"xmlns", "urn:eigen"}, V::Read},
        {"env:x", {}, V::Foreign},
        {nullptr, {}, V::Read},
        {"header", {}, V::Read},
        {nullptr, {}, V::Read},
        {nullptr, {}, V::Read},
        {"sig:Signature", {"xmlns:sig", "urn:handtekening"}, V::Read}}},
  };
  for (const auto& c : cases) {
    OwnElements own;
    int depth = 0, i = 0;
    for (const Step& s : c.steps) {
      ++i;
      if (!s.element) {
        own.end(depth--);
        continue;
      }
      std::vector<const char*> attrs = s.attributes;
      attrs.push_back(nullptr);
      std::string_view uri;
      EXPECT_EQ(own.start(s.element, attrs.data(), ++depth, uri), s.expected) << c.name << ", step " << i;
      if (s.expected == V::Foreign) EXPECT_FALSE(uri.empty()) << c.name << ", step " << i;
    }
  }
}

// The namespace handed out for an element passed over stays readable after
// the element (and the declaration it carried) ended, while others are
// declared and dropped around it.
TEST(OwnElementsTest, AForeignNamespaceOutlivesItsDeclaration) {
  using V = OwnElements::Verdict;
  OwnElements own;
  const char* root[] = {"xmlns", "urn:eigen", nullptr};
  std::string_view unused;
  ASSERT_EQ(own.start("auditfile", root, 1, unused), V::Read);
  std::vector<std::string> expected;
  std::vector<std::string_view> kept;
  for (const std::size_t length : {8u, 16u, 64u, 200u}) {
    for (const char* prefix : {"v", "w"}) {
      std::string uri = "urn:" + std::string(prefix) + ":";
      uri.resize(length, static_cast<char>('a' + length % 26));
      const std::string name = std::string(prefix) + ":ext", decl = std::string("xmlns:") + prefix;
      const char* attrs[] = {decl.c_str(), uri.c_str(), nullptr};
      std::string_view got;
      ASSERT_EQ(own.start(name, attrs, 2, got), V::Foreign) << uri;
      EXPECT_FALSE(own.end(2));
      // An element of the file's own between, declaring and dropping a namespace.
      const std::string other = uri + ":ander";
      const char* between[] = {"xmlns:x", other.c_str(), nullptr};
      ASSERT_EQ(own.start("header", between, 2, unused), V::Read);
      EXPECT_TRUE(own.end(2));
      expected.push_back(uri);
      kept.push_back(got);
      uri.assign(uri.size(), '#');  // the file's own text changes
    }
  }
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(std::string(kept[i]), expected[i]) << i;
}

}  // namespace
}  // namespace sorvex::xmlimport
