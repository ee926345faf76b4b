#include "formats/xml/content_marks.h"

#include "core/text.h"
#include "database/format_registry.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

namespace {

namespace rc = database::readcode;

enum Family : unsigned { Xaf2 = 1, Xaf3 = 2, Xaa = 4, Xar = 8, Xas = 16, Saft = 32, Fec = 64, Xaf4 = 128 };
constexpr unsigned Xaf34 = Xaf3 | Xaf4;

// An element (by its parent) that belongs to the formats of `owners` only.
// For the formats of `frame` it is a part they share with others: it tells
// the file holds their content, but not which of them.
struct Mark {
  std::string_view parent, child;
  unsigned owners;
  unsigned frame = 0;
};

// Names match without regard to case, as the readers match them.
constexpr Mark kMarks[] = {
    // The company frame is shared by XAF 3.x, 4.0 and the point-of-sale
    // files; the versions tell apart by the parts only one of them has.
    {"auditfile", "company", Xaf34 | Xaa, Xaf34 | Xaa},
    {"company", "companyIdent", Xaf3 | Xaa, Xaf3 | Xaa},
    {"company", "postalAddress", Xaf3 | Xaa, Xaf3 | Xaa},
    {"generalLedger", "basics", Xaf3 | Xaa, Xaf3 | Xaa},
    {"generalLedger", "taxonomies", Xaf3},
    {"openingBalance", "opBalDate", Xaf3},
    {"openingBalance", "obSubledgers", Xaf3},
    {"transactions", "subledgers", Xaf3},
    {"company", "Commercenr", Xaf4},
    {"header", "RGSVersion", Xaf4},
    {"auditfile", "generalLedger", Xaf2},
    {"auditfile", "customersSuppliers", Xaf2},
    {"auditfile", "customerSuppliers", Xaf2},
    {"auditfile", "transactions", Xaf2},
    // A point-of-sale file may hold a transactions section (it is passed
    // over), so it only counts against one without point-of-sale parts.
    {"company", "transactions", Xaf34, Xaf34},
    {"company", "location", Xaa},
    {"company", "employees", Xaa},
    {"company", "articles", Xaa},
    {"auditfile", "ITServiceProvider", Xar},
    {"auditfile", "employer", Xar},
    {"auditfile", "drivers", Xar},
    {"auditfile", "vehicles", Xar},
    {"auditfile", "vehicleSystems", Xar},
    {"auditfile", "vehicleUses", Xar},
    {"auditfile", "usePeriods", Xar},
    {"auditfile", "vehicleAndVehicleSystems", Xar},
    {"auditfile", "trips", Xar},
    {"auditfile", "pois", Xar},
    {"auditfile", "events", Xar},
    {"auditfile", "BrAlg", Xas},
    {"auditfile", "Inhpl", Xas},
    {"auditfile", "Wrknmr", Xas},
    {"Message", "BrAlg", Xas},
    {"Message", "Inhpl", Xas},
    {"Message", "Wrknmr", Xas},
    {"AuditFile", "MasterFiles", Saft},
    {"AuditFile", "GeneralLedgerEntries", Saft},
    {"AuditFile", "SourceDocuments", Saft},
    {"comptabilite", "exercice", Fec},
};

// The family a format code reads; 0 for the formats these marks say nothing of.
unsigned familyOf(std::string_view adfType) {
  if (adfType == rc::kXAF2) return Xaf2;
  if (adfType == rc::kXAF3) return Xaf3;
  if (adfType == rc::kXAF4) return Xaf4;
  if (EqualsNoCase(adfType, rc::kXAA)) return Xaa;
  if (EqualsNoCase(adfType, rc::kXAR)) return Xar;
  if (EqualsNoCase(adfType, rc::kXAS)) return Xas;
  if (EqualsNoCase(adfType, rc::kSAFT)) return Saft;
  if (EqualsNoCase(adfType, rc::kFECxml)) return Fec;
  return 0;
}

// Whether `local` is the root element a family's reader reads.
bool isRootOf(unsigned family, std::string_view local) {
  if (family == Fec) return EqualsNoCase(local, "comptabilite");
  if (family == Xas && EqualsNoCase(local, "Message")) return true;
  return EqualsNoCase(local, "auditfile");
}

// The header of a file says what it is, not what it holds. The payroll and
// FEC files have none: their general block is a record of their own.
constexpr unsigned kWithHeader = Xaf2 | Xaf3 | Xaf4 | Xaa | Xar | Saft;

// The formats a mark's owners stand for, as the message names them.
std::string_view ownersName(unsigned owners) {
  switch (owners) {
    case Xaf2: return "een XAF 2.0-auditfile";
    case Xaf34: return "een financiële auditfile (XAF 3.x of 4.0)";
    case Xaf3: return "een XAF 3.x-auditfile";
    case Xaf4: return "een XAF 4.0-auditfile";
    case Xaf3 | Xaa: return "een XAF 3.x- of XAA-auditfile";
    case Xaa: return "een auditfile afrekensystemen (XAA)";
    case Xar: return "een auditfile rittenregistratie (XAR)";
    case Xas: return "een auditfile salaris (XAS)";
    case Saft: return "een SAF-T-auditfile";
    case Fec: return "een FEC-bestand";
    default: return "een XAF 3.x-, XAF 4.0- of XAA-auditfile";
  }
}

// The parts that make a file one of its own family; `framed` when the file
// holds the frame its family shares with others.
std::string ownParts(unsigned family, std::string_view root, bool framed) {
  switch (family) {
    case Xaf2: return "<generalLedger>, <customersSuppliers> of <transactions> in <auditfile>";
    case Xaf3:
      return framed ? "onderdeel dat alleen een XAF 3.x-auditfile heeft (zoals <opBalDate> in <openingBalance> of "
                      "<subledgers> in <transactions>)"
                    : "<company> in <auditfile>";
    case Xaf4:
      return framed ? "onderdeel dat alleen een XAF 4.0-auditfile heeft (zoals <Commercenr> in <company> of "
                      "<RGSVersion> in <header>)"
                    : "<company> in <auditfile>";
    case Xaa: return "<location>, <employees> of <articles> in <company>";
    case Xar: return "<employer>, <drivers>, <vehicles> of <trips> in <auditfile>";
    case Xas: return "<BrAlg>, <Inhpl> of <Wrknmr> in <" + std::string(root) + ">";
    case Saft: return "<MasterFiles>, <GeneralLedgerEntries> of <SourceDocuments> in <AuditFile>";
    default: return "<exercice> in <comptabilite>";
  }
}

std::string declaredNamespace(std::string_view name, const char** attributes) {
  const char* ns = DeclaredNamespace(name, attributes);
  return ns ? ns : "";
}

}  // namespace

ContentMarks::ContentMarks(std::string_view adfType) : adfType_(adfType), family_(familyOf(adfType)) {}

std::string FormatName(std::string_view adfType) {
  if (adfType == rc::kXAF2) return "XAF 2.0-auditfile";
  if (adfType == rc::kXAF3) return "XAF 3-auditfile";
  if (adfType == rc::kXAF4) return "XAF 4.0-auditfile";
  if (EqualsNoCase(adfType, rc::kXAA)) return "auditfile afrekensystemen (XAA)";
  if (EqualsNoCase(adfType, rc::kXAR)) return "auditfile rittenregistratie (XAR)";
  if (EqualsNoCase(adfType, rc::kXAS)) return "auditfile salaris (XAS)";
  if (EqualsNoCase(adfType, rc::kSAFT)) return "SAF-T-auditfile";
  if (EqualsNoCase(adfType, rc::kFECxml)) return "FEC-bestand";
  return "auditfile (" + std::string(adfType) + ")";
}

void ContentMarks::start(std::string_view name, const char** attributes, int depth) {
  // Once the format's own part is met nothing can be refused: the rest of
  // the file (every transaction of some formats stands this high) costs nothing.
  if (own_ || family_ == 0 || depth < 1 || depth > static_cast<int>(path_.size())) return;
  const std::string_view local = LocalName(name);
  path_[static_cast<std::size_t>(depth - 1)].assign(local);
  if (depth == 1) {
    rootNs_ = declaredNamespace(name, attributes);
    // An envelope holds the audit file as its first element.
    if (EqualsNoCase(local, "auditfileEnvelope")) {
      rootDepth_ = 2;
      envelope_.take(attributes);
      return;
    }
  }
  if (depth == rootDepth_) {
    if (rootSeen_) return;  // what follows the audit file in its envelope (a signature)
    rootSeen_ = inRoot_ = true;
    formatRoot_ = isRootOf(family_, local);
    if (depth == 2) {
      const char* ns = envelope_.of(name, attributes);
      rootNs_ = ns ? ns : "";
    }
    return;
  }
  if (!inRoot_ || depth < rootDepth_) return;
  const std::string& parent = path_[static_cast<std::size_t>(depth - 2)];
  const bool underRoot = depth == rootDepth_ + 1;
  if (underRoot && EqualsNoCase(local, "header")) {
    header_ = true;
    return;
  }
  bool marked = false;
  for (const Mark& m : kMarks) {
    if (!EqualsNoCase(m.parent, parent) || !EqualsNoCase(m.child, local)) continue;
    marked = true;
    if (m.frame & family_) {
      known_ = true;
    } else if (m.owners & family_) {
      own_ = true;
    } else if (foreign_.empty()) {
      foreign_ = "<" + std::string(local) + "> in <" + parent + ">";
      foreignOwner_ = ownersName(m.owners);
    }
  }
  if (underRoot && !marked && unknown_.empty()) unknown_ = "<" + std::string(local) + "> in <" + parent + ">";
}

void ContentMarks::end(int depth) {
  if (!inRoot_ || depth != rootDepth_) return;
  inRoot_ = false;
  if (!formatRoot_ || own_) return;
  const std::string expected = FormatName(adfType_);
  const std::string by = rootNs_.empty() ? "zonder namespace" : "met de namespace \"" + rootNs_ + "\"";
  const std::string lacks = "Het bestand is herkend als " + expected + " (" + by + "), maar bevat geen " +
                            ownParts(family_, path_[static_cast<std::size_t>(rootDepth_ - 1)], known_);
  if (!foreign_.empty())
    throw UnreadableContent(lacks + "; wel " + foreign_ + ", dat hoort bij " + std::string(foreignOwner_) +
                            ". Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een " +
                            expected + ", gevonden is de inhoud van " + std::string(foreignOwner_) + ".");
  // A part shared with other formats tells nothing is wrong; a file without
  // its header is refused by its reader for that.
  if (!known_ && !unknown_.empty() && (header_ || !(family_ & kWithHeader)))
    throw UnreadableContent(lacks + "; wel " + unknown_ + ", dat daar in geen bekend auditfileformaat hoort. " +
                            "Verwacht werd de inhoud van een " + expected + ", gevonden is inhoud van een "
                            "onbekend formaat.");
}

}  // namespace sorvex::xmlimport
