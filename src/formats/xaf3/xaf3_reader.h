#pragma once
// Reader of XAF 3.1 and 3.2 files (class XMLxaf3). It keeps its place in the
// file's element tree as a phase number, collects the text of the field
// element being read, fills one record per kind of row and inserts each row
// when its element ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf3/xaf3_tags.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf3 {

using xmlimport::FileState;
using xmlimport::Record;
using xmlimport::RowInserter;

class XMLxaf3 : public xmlimport::XmlAuditReader {
 public:
  XMLxaf3(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

  // The phase of the element tree (0 outside the root element).
  int iXMLfase = 0;

 private:
  // Start of an element, by phase.
  void startInCompany(Tag t);
  void startInMasterList(Tag t);
  void startInRelation(Tag t);
  void startInOpeningBalance(Tag t);
  void startInTransactions(Tag t);
  void startInJournal(Tag t);
  void startInTransaction(Tag t);
  void startInLine(Tag t);
  void startInSubledger(Tag t);
  void startInSubledgerLine(Tag t);

  // End of a field element (the tag recorded at its start), by phase.
  void headerField(Tag t, std::string_view text);
  void companyField(Tag t, std::string_view text);
  void addressField(Tag t, std::string_view text, bool normaliseCountry);
  void relationField(Tag t, std::string_view text);
  void relationPartField(Tag t, std::string_view text);
  void masterItemField(Tag t, std::string_view text);
  void changeField(Tag t, std::string_view text);
  void openingBalanceField(Tag t, std::string_view text);
  void openingLineField(Tag t, std::string_view text);
  void journalField(Tag t, std::string_view text);
  void transactionField(Tag t, std::string_view text);
  void lineField(Tag t, std::string_view text);
  void lineDetailField(Tag t, std::string_view text);
  void subledgerField(Tag t, std::string_view text);
  void subledgerLineField(Tag t, std::string_view text, bool inDetail);
  void openingSubledgerField(Tag t, std::string_view text);

  // End of a container element, by phase.
  void endContainer(Tag t);
  void endLineDetail(Tag t, int linePhase);

  void recordTag(Tag t);
  void ensureHeader();
  void setCompanyIdent(std::string_view text);
  void beginOpeningBalance();
  void newOpeningSubledgerLine();
  void progressRow();
  std::string periodNumber(std::string_view text) const;
  void setCompanyAndYear(Record& row, int companyCol, int yearCol) const;

  xmlimport::FinancialInserters& rows_;

  // Record buffers (a buffer exists from the start of its first element).
  Record DBrecHeader, DBrecAdress, DBrecLedger, DBrecCS, DBrecJRNL, DBrecTRAN, DBrecLINE, DBrecBANKacc,
      DBrecLogboek, DBrecOther;
  // The rows that the Parts keep in the same buffers as the ones above but
  // that go to other tables: subledger head and line, basics, VAT codes,
  // periods and the VAT details of a line.
  Record DBrecSubadm, DBrecSbLine, DBrecBasic, DBrecVATcode, DBrecPeriod;
  bool hasHeader_ = false, hasAdress_ = false, hasLedger_ = false, hasCS_ = false, hasJRNL_ = false,
       hasTRAN_ = false, hasLINE_ = false, hasBANKacc_ = false, hasLogboek_ = false, hasOther_ = false,
       hasSubadm_ = false, hasSbLine_ = false, hasMasterItem_ = false;
  Tag masterItem_ = Tag::None;  // the basic, vatCode or period being read

  Tag sXMLtag = Tag::None;  // the field element whose text is collected
  std::vector<Tag> openTags_;  // tags of the elements open at this point
  std::string sHulp;
  std::string sStore1, sStore2, sStore3, sStore4, sStore5, sStore6, sStore7;
  std::string sbLineNr_;  // nr of the subledger line, for its VAT rows
  // The type of the subledger being read. A store of its own: the opening
  // balance keeps its date in sStore1 while its subledgers are read.
  std::string sbType_;
  std::string sCompanyID, sJaar, sStartDataADF;
  bool laterPartOfSet_ = false;  // a later file of a set read as one administration

  // What the file turned out to hold, for MissingParts.
  std::string rootName_;     // the first element's name as written
  bool rootRead_ = false;    // it was the auditfile element
  bool headerRead_ = false;  // a header in it
  bool companyRead_ = false; // a company in it
};

// The factory the import loop uses for the format code "30".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf3Reader(FileState& file);

}  // namespace sorvex::xaf3
