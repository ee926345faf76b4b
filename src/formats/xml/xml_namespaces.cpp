/*
 * Keeps a stack of xmlns declarations tagged with element depth, and resolves prefixes against it
 * from the innermost outwards. OwnElements enters an element's declarations before resolving its
 * name; the audit root's namespace then becomes the wanted one, and later elements are judged
 * against it. EnvelopeNamespaces works apart from that stack, on its own copy of one start tag's
 * declarations.
 */
#include "formats/xml/xml_namespaces.h"

#include "core/text.h"

namespace sorvex::xmlimport {

namespace {
constexpr std::string_view kXmlns = "xmlns";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
}  // namespace

NameSpace NamespaceScopes::classify(std::string_view uri, bool isDefault) const {
  // xmlns="" takes the default namespace away; xmlns:p="" is not allowed, so
  // the prefix stays undeclared.
  if (uri.empty()) return isDefault ? NameSpace::None : NameSpace::Unbound;
  return wantedSet_ && uri == wanted_ ? NameSpace::Wanted : NameSpace::Other;
}

void NamespaceScopes::setWanted(std::string_view uri) {
  wanted_.assign(uri);
  wantedSet_ = true;
  // The root's declarations are entered before its namespace is known to be the wanted one, so
  // they stand as Other until classified again here.
  for (Binding& b : bindings_) b.ns = classify(b.uri, b.prefix.empty());
}

std::string_view NamespaceScopes::intern(std::string_view uri) {
  if (uri == lastUri_) return lastUri_;
  if (const auto it = uriIndex_.find(uri); it != uriIndex_.end()) return lastUri_ = uris_[it->second];
  const std::string_view kept = uris_.emplace_back(uri);
  // The key must view the kept copy, not the caller's text, which need not outlast the call.
  uriIndex_.emplace(kept, uris_.size() - 1);
  return lastUri_ = kept;
}

void NamespaceScopes::refreshDefault() {
  default_ = -1;
  // Backwards, so the innermost default wins. An xmlns="" counts too: its binding hides an outer
  // default and yields None.
  for (std::size_t i = bindings_.size(); i > 0; --i)
    if (bindings_[i - 1].prefix.empty()) {
      default_ = static_cast<int>(i - 1);
      return;
    }
}

void NamespaceScopes::declare(const char** attributes) {
  bool changedDefault = false;
  for (const char** a = attributes; a[0] && a[1]; a += 2) {
    const std::string_view name = a[0];
    if (name.substr(0, kXmlns.size()) != kXmlns) continue;
    if (name.size() == kXmlns.size()) {
      const std::string_view uri = intern(a[1]);
      bindings_.push_back({std::string(), uri, classify(uri, true), depth_});
      changedDefault = true;
    } else if (name[kXmlns.size()] == ':' && name.size() > kXmlns.size() + 1) {
      const std::string_view uri = intern(a[1]);
      // "xmlns:x" is stored as prefix "x".
      bindings_.push_back({std::string(name.substr(kXmlns.size() + 1)), uri, classify(uri, false), depth_});
    }
  }
  if (changedDefault) refreshDefault();
}

void NamespaceScopes::undeclare() {
  bool changedDefault = false;
  // Runs before leave lowers depth_. Inner elements have already dropped theirs, so this element's
  // bindings are together at the back.
  while (!bindings_.empty() && bindings_.back().depth == depth_) {
    changedDefault |= bindings_.back().prefix.empty();
    bindings_.pop_back();
  }
  if (changedDefault) refreshDefault();
}

QualifiedName NamespaceScopes::resolvePrefixed(std::string_view name) const {
  const auto colon = name.find(':');
  const std::string_view prefix = name.substr(0, colon);
  const std::string_view local = name.substr(colon + 1);
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (!it->prefix.empty() && it->prefix == prefix) return {it->ns, local, it->uri};
  // "xml" is bound by definition, to a namespace no audit format uses.
  if (prefix == "xml") return {NameSpace::Other, local, kXmlNamespace};
  return {NameSpace::Unbound, local, {}};
}

OwnElements::Verdict OwnElements::startBeforeRoot(const QualifiedName& q, int depth) {
  if (depth == 1 && EqualsNoCase(q.local, "auditfileEnvelope")) {
    rootDepth_ = 2;
    return Verdict::Read;
  }
  // Depth 1 without an envelope, 2 within one. The namespace in q was classified before setWanted,
  // so the root is read without testing it.
  if (depth == rootDepth_) {
    // The audit root's namespace is the file's own; without one, the
    // format's names stand in none.
    rootSeen_ = rootOpen_ = true;
    scopes_.setWanted(q.uri);
  }
  return Verdict::Read;
}

void EnvelopeNamespaces::take(const char** attributes) {
  // Copies replace those of an earlier envelope, as expat's attribute list lasts only during its
  // callback.
  declared_.clear();
  for (const char** a = attributes; a && a[0] && a[1]; a += 2)
    if (const std::string_view name = a[0]; name == kXmlns || name.substr(0, kXmlns.size() + 1) == "xmlns:")
      declared_.emplace_back(a[0], a[1]);
}

const char* EnvelopeNamespaces::of(std::string_view name, const char** attributes) const {
  const auto colon = name.find(':');
  // "x:auditfile" looks for "xmlns:x", "auditfile" for "xmlns".
  const std::string wanted = colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (const char** a = attributes; a && a[0] && a[1]; a += 2)
    if (wanted == a[0]) return a[1];
  // A result from here points into declared_ and ends with the next take or clear.
  for (const auto& [attribute, uri] : declared_)
    if (attribute == wanted) return uri.c_str();
  return nullptr;
}

}  // namespace sorvex::xmlimport
