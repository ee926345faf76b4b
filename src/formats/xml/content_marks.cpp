#include "formats/xml/content_marks.h"

#include "core/text.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

namespace {

enum Family : unsigned { Xaf2 = 1, Xaf34 = 2, Xaa = 4 };

// An element (by its parent) that belongs to the formats of `owners` only.
struct Mark {
  std::string_view parent, child;
  unsigned owners;
};

constexpr Mark kMarks[] = {
    {"auditfile", "company", Xaf34 | Xaa},
    {"auditfile", "generalLedger", Xaf2},
    {"auditfile", "customersSuppliers", Xaf2},
    {"auditfile", "customerSuppliers", Xaf2},
    {"auditfile", "transactions", Xaf2},
    // A point-of-sale file may hold a transactions section (it is passed
    // over), so it only counts against one without point-of-sale parts.
    {"company", "transactions", Xaf34},
    {"company", "location", Xaa},
    {"company", "employees", Xaa},
    {"company", "articles", Xaa},
};

// The family a format code reads; 0 for the formats these marks say nothing of.
unsigned familyOf(std::string_view adfType) {
  if (adfType == "20") return Xaf2;
  if (adfType == "30" || adfType == "40") return Xaf34;
  if (EqualsNoCase(adfType, "XAA")) return Xaa;
  return 0;
}

// The formats a mark's owners stand for, as the message names them.
std::string_view ownersName(unsigned owners) {
  if (owners == Xaf2) return "een XAF 2.0-auditfile";
  if (owners == Xaf34) return "een financiële auditfile (XAF 3.x of 4.0)";
  if (owners == Xaa) return "een auditfile afrekensystemen (XAA)";
  return "een XAF 3.x-, XAF 4.0- of XAA-auditfile";
}

// The parts that make a file one of its own family.
std::string_view ownParts(unsigned family) {
  if (family == Xaf2) return "<generalLedger>, <customersSuppliers> of <transactions> in <auditfile>";
  if (family == Xaf34) return "<company> in <auditfile>";
  return "<location>, <employees> of <articles> in <company>";
}

}  // namespace

ContentMarks::ContentMarks(std::string_view adfType) : adfType_(adfType), family_(familyOf(adfType)) {}

std::string FormatName(std::string_view adfType) {
  if (adfType == "20") return "XAF 2.0-auditfile";
  if (adfType == "30") return "XAF 3-auditfile";
  if (adfType == "40") return "XAF 4.0-auditfile";
  if (EqualsNoCase(adfType, "XAA")) return "auditfile afrekensystemen (XAA)";
  return "auditfile (" + std::string(adfType) + ")";
}

void ContentMarks::start(std::string_view name, const char** attributes, int depth) {
  if (family_ == 0 || depth < 1 || depth > static_cast<int>(path_.size())) return;
  const std::string_view local = LocalName(name);
  path_[static_cast<std::size_t>(depth - 1)].assign(local);
  if (depth == 1) {
    const auto colon = name.find(':');
    const std::string wanted =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    if (const char* ns = AttributeValue(attributes, wanted)) rootNs_ = ns;
    return;
  }
  const std::string& parent = path_[static_cast<std::size_t>(depth - 2)];
  for (const Mark& m : kMarks) {
    if (m.parent != parent || m.child != local) continue;
    if (m.owners & family_) {
      // A point-of-sale file shares its company with the financial ones.
      if (family_ != Xaa || m.owners == Xaa) own_ = true;
    } else if (foreign_.empty()) {
      foreign_ = "<" + std::string(local) + "> in <" + parent + ">";
      foreignOwner_ = ownersName(m.owners);
    }
  }
}

void ContentMarks::end(int depth) {
  if (depth != 1 || own_ || foreign_.empty()) return;
  const std::string expected = FormatName(adfType_);
  const std::string by = rootNs_.empty() ? "zonder namespace" : "met de namespace \"" + rootNs_ + "\"";
  throw UnreadableContent("Het bestand is herkend als " + expected + " (" + by + "), maar bevat geen " +
                          std::string(ownParts(family_)) + "; wel " + foreign_ + ", dat hoort bij " +
                          std::string(foreignOwner_) + ". Namespace en inhoud spreken elkaar tegen: verwacht werd "
                          "de inhoud van een " + expected + ", gevonden is de inhoud van " +
                          std::string(foreignOwner_) + ".");
}

}  // namespace sorvex::xmlimport
