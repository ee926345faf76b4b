#pragma once
// Reader of XAF 4.0 files (class XMLxaf4). Like the XAF 3 reader it keeps its
// place in the element tree as a phase number; the fields of each phase are
// a table (xaf4_fields.cpp) that the financial field core applies. The
// import hands over only the elements of the root's namespace, so a file
// with a prefix on every name reads as the same file without.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf4/xaf4_tags.h"
#include "formats/xml/financial_fields.h"

namespace sorvex::xaf4 {

using xmlimport::FileState;
using xmlimport::Record;

// Phases of the element tree (the numbers of the XAF 3 reader; the XAF 3
// phases of change logs and subledgers have no place here).
enum Phase : int {
  kOutside = 0,          // before or after the root element
  kAuditfile = 1,        // in auditfile
  kHeader = 2,           // in header
  kCompany = 3,          // in company, between its parts
  kCompanyAddress = 4,   // in the company's streetAddress
  kMasterList = 5,       // in customersSuppliers, generalLedger, vatCodes or periods
  kRelation = 6,         // in a customerSupplier
  kRelationAddress = 7,  // in a relation's streetAddress
  kMasterItem = 8,       // in a ledgerAccount, vatCode or period
  kOpeningBalance = 10,  // in openingBalance
  kObLine = 11,          // in an obLine
  kTransactions = 12,    // in transactions
  kJournal = 13,         // in a journal
  kTransaction = 14,     // in a transaction
  kLine = 15,            // in a trLine
  kLineDetail = 16,      // in a line's currency or vat
};

class XMLxaf4 : public xmlimport::FinancialReader {
 public:
  XMLxaf4(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && sXMLtag != Tag::None && sXMLtag != Tag::Unknown; }
  std::string MissingParts() const override;
  std::string_view SegmentElement() const override { return "transaction"; }

  // The field map of each phase (none where a phase has no fields).
  using PhaseMaps = std::array<const xmlimport::FieldMap*, kLineDetail + 1>;
  // The company's identifier from its chamber of commerce number.
  static constexpr std::uint8_t kCompanyIdentHook = 1;

 private:
  static const PhaseMaps& phaseMaps();
  void fieldHook(std::uint8_t hook, std::string_view value, std::string_view asRead) override;

  void recordTag(Tag t) { pend(sXMLtag, t); }
  void passOver();

  // Start of an element, by phase.
  void startInAuditfile(Tag t);
  void startInCompany(Tag t);
  void startInMasterList(Tag t);
  void startInRelation(Tag t);
  void startInTransactions(Tag t, std::string_view name);
  void startInJournal(Tag t, std::string_view name);
  // An element of the transactions or a journal that is no transaction.
  void outsideTransaction(Tag t, std::string_view name);
  void startInTransaction(Tag t, std::string_view name);
  void startInLine(Tag t);

  // End of a container element, by phase.
  void endContainer(Tag t);
  void endLine();

  void ensureHeader();
  void startAddress(std::string_view owner, int phase);

  const PhaseMaps& maps_;
  std::vector<Tag> openTags_;  // the elements open at this point, innermost last
  // While a section is passed over: the depth of its element (0: none).
  std::size_t passOverDepth_ = 0;

  bool hasHeader_ = false;  // DBrecHeader was started in this file
  bool hasVat_ = false;     // DBrecOther holds a line's vat not yet written
  Tag masterItem_ = Tag::None;  // the ledgerAccount, vatCode or period being read

  Tag sXMLtag = Tag::None;  // the field element whose text is collected

  // What the file turned out to hold, for MissingParts.
  std::string rootName_;     // the first element's name as written
  std::string rootUri_;      // the namespace it declared for itself
  bool rootInXaf4_ = true;   // that namespace is XAF 4.0's, or none
  bool rootRead_ = false;    // it was XAF 4.0's auditfile
  bool headerRead_ = false;  // a header in it
  bool companyRead_ = false; // a company in it
};

// The factory the import loop uses for the format code "40".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf4Reader(FileState& file);

}  // namespace sorvex::xaf4
