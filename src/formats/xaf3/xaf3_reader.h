#pragma once
// Reader of XAF 3.1 and 3.2 files (class XMLxaf3). It keeps its place in the
// file's element tree as a phase number; the fields of each phase are a
// table (xaf3_fields.cpp) that the financial field core applies.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf3/xaf3_tags.h"
#include "formats/xml/financial_fields.h"

namespace sorvex::xaf3 {

using xmlimport::FileState;
using xmlimport::Record;

class XMLxaf3 : public xmlimport::FinancialReader {
 public:
  XMLxaf3(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && sXMLtag != Tag::None && sXMLtag != Tag::Unknown; }
  std::string MissingParts() const override;
  std::string_view SegmentElement() const override { return "transaction"; }

  // The field map of each phase (none where a phase has no fields).
  using PhaseMaps = std::array<const xmlimport::FieldMap*, 21>;

 private:
  static const PhaseMaps& phaseMaps();

  // Start of an element, by phase.
  void startInCompany(Tag t);
  void startInMasterList(Tag t);
  void startInRelation(Tag t);
  void startInOpeningBalance(Tag t, std::string_view name);
  void startInTransactions(Tag t, std::string_view name);
  void startInJournal(Tag t, std::string_view name);
  // An element of the transactions or a journal that is no transaction.
  void outsideTransaction(Tag t, std::string_view name);
  void startInTransaction(Tag t, std::string_view name);
  void startInLine(Tag t);
  void startInSubledger(Tag t);
  void startInSubledgerLine(Tag t);

  // End of a container element, by phase.
  void endContainer(Tag t);
  void endLineDetail(Tag t, int linePhase);
  void endLine();

  void recordTag(Tag t) { pend(sXMLtag, t); }
  void ensureHeader();
  void newOpeningSubledgerLine();
  void startAddress(Tag t, std::string_view owner, int phase);

  const PhaseMaps& maps_;
  bool hasHeader_ = false, hasJRNL_ = false, hasTRAN_ = false, hasLINE_ = false, hasLedger_ = false,
       hasOther_ = false, hasSubadm_ = false, hasSbLine_ = false, hasMasterItem_ = false;

  Tag sXMLtag = Tag::None;     // the field element whose text is collected
  std::vector<Tag> openTags_;  // tags of the elements open at this point
  std::string sHulp;           // the root's namespace

  // What the file turned out to hold, for MissingParts.
  std::string rootName_;     // the first element's name as written
  bool rootRead_ = false;    // it was the auditfile element
  bool headerRead_ = false;  // a header in it
  bool companyRead_ = false; // a company in it
};

// The factory the import loop uses for the format code "30".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf3Reader(FileState& file);

}  // namespace sorvex::xaf3
