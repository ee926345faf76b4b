#pragma once
// Reader of XAF 4.0 files (class XMLxaf4). Like the XAF 3 reader it keeps its
// place in the element tree as a phase number, collects the text of the field
// element being read, fills one record per kind of row and inserts each row
// when its element ends. Elements are matched by namespace and local name:
// a file with a prefix on every name reads as the same file without.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf4/xaf4_tags.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/xml_namespaces.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf4 {

using xmlimport::FileState;
using xmlimport::Record;
using xmlimport::RowInserter;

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

class XMLxaf4 : public xmlimport::XmlAuditReader {
 public:
  XMLxaf4(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

  int iXMLfase = kOutside;

 private:
  Tag tagOf(std::string_view name) const;
  void recordTag(Tag t);
  void progressRow();
  std::string periodNumber(std::string_view text) const;
  void setCompanyAndYear(Record& row, int companyCol, int yearCol) const;
  void passOver();

  // Start of an element, by phase.
  void startInAuditfile(Tag t);
  void startInCompany(Tag t);
  void startInMasterList(Tag t);
  void startInRelation(Tag t);
  void startInOpeningBalance(Tag t);
  void startInTransactions(Tag t);
  void startInJournal(Tag t);
  void startInTransaction(Tag t);
  void startInLine(Tag t);

  // End of a field element (the tag recorded at its start), by phase.
  void headerField(Tag t, std::string_view text);
  void companyField(Tag t, std::string_view text);
  void addressField(Tag t, std::string_view text, bool normaliseCountry);
  void relationField(Tag t, std::string_view text);
  void masterItemField(Tag t, std::string_view text);
  void openingBalanceField(Tag t, std::string_view text);
  void openingLineField(Tag t, std::string_view text);
  void journalField(Tag t, std::string_view text);
  void transactionField(Tag t, std::string_view text);
  void lineField(Tag t, std::string_view text);
  void lineDetailField(Tag t, std::string_view text);

  // End of a container element, by phase.
  void endContainer(Tag t);
  void endOpeningBalance();
  void endOpeningLine();
  void endJournal();
  void endTransaction();
  void endLine();

  void ensureHeader();
  void setCompanyIdent(std::string_view text);
  void beginOpeningBalance();

  xmlimport::FinancialInserters& rows_;
  xmlimport::NamespaceScopes scopes_;
  std::vector<Tag> openTags_;  // the elements open at this point, innermost last
  // While a section is passed over: the depth of its element (0: none).
  std::size_t passOverDepth_ = 0;

  Record DBrecHeader, DBrecAdress, DBrecCS, DBrecLedger, DBrecVATcode, DBrecPeriod, DBrecOther, DBrecJRNL,
      DBrecTRAN, DBrecLINE;
  bool hasHeader_ = false;  // DBrecHeader was started in this file
  bool hasVat_ = false;     // DBrecOther holds a line's vat not yet written
  Tag masterItem_ = Tag::None;  // the ledgerAccount, vatCode or period being read

  Tag sXMLtag = Tag::None;  // the field element whose text is collected
  std::string sHulp;        // current ledger account, then current journal id
  std::string sStore1, sStore2, sStore3, sStore4, sStore5, sStore6, sStore7;
  std::string sCompanyID, sJaar, sStartDataADF;
  bool laterPartOfSet_ = false;  // a later file of a set read as one administration

  // What the file turned out to hold, for MissingParts.
  std::string rootName_;     // the first element's name as written
  std::string rootUri_;      // the namespace it declared for itself
  bool rootRead_ = false;    // it was XAF 4.0's auditfile
  bool headerRead_ = false;  // a header in it
  bool companyRead_ = false; // a company in it
};

// The factory the import loop uses for the format code "40".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf4Reader(FileState& file);

}  // namespace sorvex::xaf4
