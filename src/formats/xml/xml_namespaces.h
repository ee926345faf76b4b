#pragma once
// Namespace declarations in force while the import walks a document that
// expat parses without namespace processing (the segments parsed on other
// threads cannot know the declarations of the elements around them): names
// arrive as written ("x:transaction") and the xmlns attributes as plain
// attributes. This tells which namespace a name's prefix stands for, so that
// elements are matched by namespace and local name, whatever prefix a file
// chooses.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
  // Wanted, Other: the namespace. Kept by the scopes for as long as they
  // live, so a caller may hold it after the element that declared it ended.
  std::string_view uri;
};

class NamespaceScopes {
 public:
  // The namespace that is read (Wanted); until it is set, every namespace is Other.
  void setWanted(std::string_view uri);

  // At every element start, before resolving its name: takes the element's
  // declarations (expat's null-terminated name/value list). Inline, as are
  // leave and resolve: they run for every element of a file, and nearly all
  // have no attributes and no prefix.
  void enter(const char** attributes) {
    ++depth_;
    if (attributes && attributes[0]) declare(attributes);
  }
  // At every element end, after its name was used.
  void leave() {
    if (!bindings_.empty() && bindings_.back().depth == depth_) undeclare();
    if (depth_ > 0) --depth_;
  }
  // The namespace and local name of an element name as written.
  QualifiedName resolve(std::string_view name) const {
    for (const char c : name)
      if (c == ':') return resolvePrefixed(name);
    if (default_ < 0) return {NameSpace::None, name, {}};
    const Binding& b = bindings_[static_cast<std::size_t>(default_)];
    return {b.ns, name, b.uri};
  }

 private:
  void declare(const char** attributes);
  void undeclare();
  QualifiedName resolvePrefixed(std::string_view name) const;
  struct Binding {
    std::string prefix;  // empty: the default namespace
    std::string_view uri;  // interned
    NameSpace ns;
    std::uint32_t depth;  // the element that declared it
  };
  NameSpace classify(std::string_view uri, bool isDefault) const;
  void refreshDefault();
  // The lasting copy of a namespace: a vendor declaring its namespace on
  // each of its elements gives one copy, and no allocation per element.
  std::string_view intern(std::string_view uri);

  // Never moved once added (a deque keeps its elements in place).
  std::deque<std::string> uris_;
  std::unordered_map<std::string_view, std::size_t> uriIndex_;
  std::string_view lastUri_;  // the one interned last: most files repeat one

  std::string wanted_;
  bool wantedSet_ = false;
  std::vector<Binding> bindings_;
  std::uint32_t depth_ = 0;
  int default_ = -1;  // the binding of the default namespace in force, -1 for none
};

// Which elements of a file the reader gets: those of the audit root's own
// namespace (or of none), wherever they stand in it. An element of another
// namespace inside the audit root is passed over with all it holds: it is no
// field and no record, and it never replaces a value. The audit root is the
// first element, or the first inside an envelope (auditfileEnvelope); what
// stands outside it (the envelope, a signature after it) is handed over as
// it is.
class OwnElements {
 public:
  enum class Verdict : std::uint8_t {
    Read,     // hand the element to the reader
    Foreign,  // the outermost element of another namespace: passed over with its content
    Inside,   // inside an element passed over
    Unbound,  // its prefix is declared nowhere
  };
  // Every element start, with the number of elements open once it has opened.
  // For Foreign, `uri` is its namespace, valid for as long as this object.
  Verdict start(std::string_view name, const char** attributes, int depth, std::string_view& uri) {
    if (skipDepth_ != 0) return Verdict::Inside;
    scopes_.enter(attributes);
    const QualifiedName q = scopes_.resolve(name);
    if (q.ns == NameSpace::Unbound) {
      scopes_.leave();
      return Verdict::Unbound;
    }
    if (!rootSeen_) return startBeforeRoot(q, depth);
    // Names in no namespace inside a root that has one are read as the
    // format's: files leave the namespace off, never put an extension there.
    if (!rootOpen_ || depth <= rootDepth_ || q.ns != NameSpace::Other) return Verdict::Read;
    uri = q.uri;
    scopes_.leave();
    skipDepth_ = depth;
    return Verdict::Foreign;
  }
  // Every element end, with the number of elements open before it closes:
  // false when the element was passed over.
  bool end(int depth) {
    if (skipDepth_ != 0) {
      if (depth == skipDepth_) skipDepth_ = 0;
      return false;
    }
    scopes_.leave();
    if (rootOpen_ && depth == rootDepth_) rootOpen_ = false;
    return true;
  }
  bool passingOver() const { return skipDepth_ != 0; }

 private:
  Verdict startBeforeRoot(const QualifiedName& q, int depth);
  NamespaceScopes scopes_;
  int rootDepth_ = 1;      // 2 inside an envelope
  bool rootOpen_ = false;  // inside the audit root
  bool rootSeen_ = false;
  int skipDepth_ = 0;      // the depth of the element passed over, 0 when none
};

// The namespace declarations of an envelope, which hold for the audit file
// inside it as for any element below them: the root's namespace is its own
// declaration, else the envelope's of the same prefix (or default).
class EnvelopeNamespaces {
 public:
  // Keeps the xmlns attributes of the envelope's start tag.
  void take(const char** attributes);
  // The namespace of the element `name` with `attributes` directly inside
  // the envelope; nullptr when neither declares one.
  const char* of(std::string_view name, const char** attributes) const;
  void clear() { declared_.clear(); }

 private:
  std::vector<std::pair<std::string, std::string>> declared_;
};

}  // namespace sorvex::xmlimport
