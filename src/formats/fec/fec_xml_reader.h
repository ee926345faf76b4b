#pragma once
// Reader of the French FEC file in its XML form (class XMLfecXML):
// comptabilite / exercice / journal / ecriture / ligne, one row per element
// inserted when it ends; accounts and relations are offered by every line.
#include <memory>
#include <string>
#include <string_view>

#include "formats/xml/financial_rows.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/transaction_balance.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::fec {

using xmlimport::FileState;
using xmlimport::Record;
using xmlimport::RowInserter;

class XMLfecXML : public xmlimport::XmlAuditReader {
 public:
  XMLfecXML(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && sXMLtag != Tag::None && sXMLtag != Tag::Unknown; }
  std::string MissingParts() const override;

  int iXMLfase = 0;

 private:
  enum class Tag : unsigned char {
    None, Unknown, comptabilite, exercice, journal, ecriture, ligne, DateCloture, JournalCode, JournalLib,
    EcritureNum, EcritureLib, EcritureDate, PieceRef, ValidDate, RecordID, CompteNum, CompteLib, CompteAuxNum,
    CompteAuxLib, Debit, Credit,
  };
  static Tag LookupTag(std::string_view name);
  void field(Tag t, std::string_view text);
  // DateCloture: the end date and the fiscal year of the exercice.
  void closingDate(std::string_view text);
  // The fields the format requires a value in, and their names.
  static bool Required(Tag t);
  static std::string_view tagName(Tag t);
  void noteLineAmount(std::string_view field, std::string_view text);
  void companyAndYear(Record& row, int companyCol, int yearCol) const;

  xmlimport::FinancialInserters& rows_;
  Record DBrecHeader, DBrecLedger, DBrecCS, DBrecJRNL, DBrecTRAN, DBrecLINE;
  bool hasLedger_ = false, hasCS_ = false;
  // The line's amount element and text as the file gave them, so a second
  // one that replaces it is reported (field empty: none yet).
  std::string_view lineAmountField_;
  std::string lineAmount_;
  // A Debit or Credit element met in the open line.
  bool lineHasAmountElement_ = false;
  // Debit less credit of the open entry.
  xmlimport::TransactionBalance balance_;
  Tag sXMLtag = Tag::None;
  std::string sHulp, sStore1, sStore4, sStore5, sStore7;
  std::string sCompanyID, sJaar;
  std::string rootName_;
  bool rootRead_ = false;
  bool exerciceRead_ = false;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeFecXmlReader(FileState& file);

}  // namespace sorvex::fec
