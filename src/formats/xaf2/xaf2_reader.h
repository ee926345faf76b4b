#pragma once
// Reader of XAF 2.0 files (class XMLxaf2): a phase number follows the
// element tree, the text of the field element being read is collected, one
// record per kind of row is filled and each row is inserted when its
// element ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf2/xaf2_tags.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf2 {

using xmlimport::FileState;
using xmlimport::Record;
using xmlimport::RowInserter;

class XMLxaf2 : public xmlimport::XmlAuditReader {
 public:
  XMLxaf2(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

  int iXMLfase = 0;

 private:
  void recordTag(Tag t);
  void field(Tag t);
  void headerField(Tag t, std::string_view text, std::string_view collected);
  void relationField(Tag t, std::string_view text, std::string_view collected);
  void addressField(Tag t, std::string_view text);
  void journalField(Tag t, std::string_view text, std::string_view collected);
  void transactionField(Tag t, std::string_view text, std::string_view collected);
  void lineField(Tag t, std::string_view text);
  void close(Tag t);
  void endJournal();
  void endLine();
  void companyAndYear(Record& row, int companyCol, int yearCol) const;

  xmlimport::FinancialInserters& rows_;
  Record DBrecHeader, DBrecAdress, DBrecLedger, DBrecCS, DBrecJRNL, DBrecTRAN, DBrecLINE, DBrecOther;
  // VAT details of the line being read: stored with the line, once its
  // amount and side are known.
  std::vector<Record> lineVat_;
  enum class AmountFrom { None, Debit, Credit };
  AmountFrom amountFrom_ = AmountFrom::None;
  bool debitWritten_ = false;  // the line also carries a debitAmount

  Tag sXMLtag = Tag::None;
  std::string sStore1, sStore2, sStore3, sStore4, sStore5, sStore7;
  std::string sCompanyID, sJaar;
  bool laterPartOfSet_ = false;
  bool skipRelations_ = false;

  std::string rootName_;
  bool rootRead_ = false;
  bool headerRead_ = false;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf2Reader(FileState& file);

}  // namespace sorvex::xaf2
