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
  for (Binding& b : bindings_) b.ns = classify(b.uri, b.prefix.empty());
}

void NamespaceScopes::refreshDefault() {
  default_ = -1;
  for (std::size_t i = bindings_.size(); i > 0; --i)
    if (bindings_[i - 1].prefix.empty()) {
      default_ = static_cast<int>(i - 1);
      return;
    }
}

void NamespaceScopes::enter(const char** attributes) {
  ++depth_;
  if (!attributes) return;
  bool changedDefault = false;
  for (const char** a = attributes; a[0] && a[1]; a += 2) {
    const std::string_view name = a[0];
    if (name.substr(0, kXmlns.size()) != kXmlns) continue;
    if (name.size() == kXmlns.size()) {
      bindings_.push_back({std::string(), a[1], classify(a[1], true), depth_});
      changedDefault = true;
    } else if (name[kXmlns.size()] == ':' && name.size() > kXmlns.size() + 1) {
      bindings_.push_back({std::string(name.substr(kXmlns.size() + 1)), a[1], classify(a[1], false), depth_});
    }
  }
  if (changedDefault) refreshDefault();
}

void NamespaceScopes::leave() {
  bool changedDefault = false;
  while (!bindings_.empty() && bindings_.back().depth == depth_) {
    changedDefault |= bindings_.back().prefix.empty();
    bindings_.pop_back();
  }
  if (changedDefault) refreshDefault();
  if (depth_ > 0) --depth_;
}

QualifiedName NamespaceScopes::resolve(std::string_view name) const {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) {
    if (default_ < 0) return {NameSpace::None, name, {}};
    const Binding& b = bindings_[static_cast<std::size_t>(default_)];
    return {b.ns, name, b.uri};
  }
  const std::string_view prefix = name.substr(0, colon);
  const std::string_view local = name.substr(colon + 1);
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (!it->prefix.empty() && it->prefix == prefix) return {it->ns, local, it->uri};
  // "xml" is bound by definition, to a namespace no audit format uses.
  if (prefix == "xml") return {NameSpace::Other, local, kXmlNamespace};
  return {NameSpace::Unbound, local, {}};
}

OwnElements::Verdict OwnElements::start(std::string_view name, const char** attributes, int depth,
                                        std::string_view& uri) {
  if (skipDepth_ != 0) return Verdict::Inside;
  scopes_.enter(attributes);
  const QualifiedName q = scopes_.resolve(name);
  if (q.ns == NameSpace::Unbound) {
    scopes_.leave();
    return Verdict::Unbound;
  }
  if (!rootSeen_) {
    if (depth == 1 && EqualsNoCase(q.local, "auditfileEnvelope")) {
      rootDepth_ = 2;
      return Verdict::Read;
    }
    if (depth == rootDepth_) {
      // The audit root's namespace is the file's own; without one, the
      // format's names stand in none.
      rootSeen_ = rootOpen_ = true;
      scopes_.setWanted(q.uri);
    }
    return Verdict::Read;
  }
  // Names in no namespace inside a root that has one are read as the
  // format's: files leave the namespace off, never put an extension there.
  if (!rootOpen_ || depth <= rootDepth_ || q.ns != NameSpace::Other) return Verdict::Read;
  uri = q.uri;
  scopes_.leave();
  skipDepth_ = depth;
  return Verdict::Foreign;
}

bool OwnElements::end(int depth) {
  if (skipDepth_ != 0) {
    if (depth == skipDepth_) skipDepth_ = 0;
    return false;
  }
  scopes_.leave();
  if (rootOpen_ && depth == rootDepth_) rootOpen_ = false;
  return true;
}

}  // namespace sorvex::xmlimport
