#pragma once
// Reader of SAF-T files (class XMLsaft), OECD and national variants, with or
// without namespace prefixes: a phase number follows the element tree, the
// text of the field element being read is collected, one record per kind of
// row is filled and each row is inserted when its element ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/saft/saft_tags.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::saft {

using xmlimport::FileState;
using xmlimport::Record;
using xmlimport::RowInserter;

class XMLsaft : public xmlimport::XmlAuditReader {
 public:
  XMLsaft(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

  int iXMLfase = 0;

 private:
  void recordTag(Tag t);
  void field(Tag t, std::string_view text);
  void headerField(Tag t, std::string_view text);
  void masterField(Tag t, std::string_view text);
  void partField(Tag t, std::string_view text);
  void lineField(Tag t, std::string_view text);
  void close(Tag t);
  void endRelation();
  void selectionDates();
  void endLine();
  void companyAndYear(Record& row, int companyCol, int yearCol) const;

  xmlimport::FinancialInserters& rows_;
  Record DBrecHeader, DBrecAdress, DBrecLedger, DBrecCS, DBrecBANKacc, DBrecJRNL, DBrecTRAN, DBrecLINE,
      DBrecOther, DBrecVATcode;
  enum class Open { None, Account, Relation };
  Open master_ = Open::None;  // what phase 5 is reading
  bool partIsBank_ = false;   // phase 6 reads a bank account (else an address)
  bool taxOpen_ = false;      // phase 16 reads tax information (else a currency block)
  // Addresses and bank accounts of the relation read before its id: stored
  // under the id once the relation ends.
  std::vector<Record> heldAddresses_, heldBanks_;
  // Tax details of the line being read: stored with the line, once its side
  // is known.
  std::vector<Record> lineTax_;

  Tag sXMLtag = Tag::None;
  std::string sHulp;
  std::string sStore1, sStore2, sStore3, sStore4, sStore5, sStore6, sStore7;
  std::string sCompanyID, sJaar;
  std::string standardAccount_;
  // The selection by periods of the header: start month and year, end month
  // and year.
  std::string periodStart_, periodEnd_, periodEndYear_;  // StandardAccountID of the account being read

  std::string rootName_;
  bool rootRead_ = false;
  bool headerRead_ = false;
  bool companyIdRead_ = false;  // the header gave a CompanyID
  // The company's addresses in the header, stored when the header ends.
  std::vector<Record> heldHeaderAddresses_;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeSaftReader(FileState& file);

}  // namespace sorvex::saft
