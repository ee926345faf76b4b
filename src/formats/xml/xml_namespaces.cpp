#include "formats/xml/xml_namespaces.h"

namespace sorvex::xmlimport {

namespace {
constexpr std::string_view kXmlns = "xmlns";
}

NameSpace NamespaceScopes::classify(std::string_view uri, bool isDefault) const {
  // xmlns="" takes the default namespace away; xmlns:p="" is not allowed, so
  // the prefix stays undeclared.
  if (uri.empty()) return isDefault ? NameSpace::None : NameSpace::Unbound;
  return wanted_(uri) ? NameSpace::Wanted : NameSpace::Other;
}

void NamespaceScopes::refreshDefault() {
  default_ = NameSpace::None;
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (it->prefix.empty()) {
      default_ = it->ns;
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
      bindings_.push_back({std::string(), classify(a[1], true), depth_});
      changedDefault = true;
    } else if (name[kXmlns.size()] == ':' && name.size() > kXmlns.size() + 1) {
      bindings_.push_back({std::string(name.substr(kXmlns.size() + 1)), classify(a[1], false), depth_});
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
  if (colon == std::string_view::npos) return {default_, name};
  const std::string_view prefix = name.substr(0, colon);
  const std::string_view local = name.substr(colon + 1);
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (!it->prefix.empty() && it->prefix == prefix) return {it->ns, local};
  // "xml" is bound by definition, to a namespace no audit format uses.
  return {prefix == "xml" ? NameSpace::Other : NameSpace::Unbound, local};
}

}  // namespace sorvex::xmlimport
