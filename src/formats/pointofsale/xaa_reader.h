#pragma once
// Reader of point-of-sale audit files (XAA, class XMLxaa). The company holds
// its addresses, relations, master lists (ledger, basics, VAT codes,
// periods, employees, articles) and its locations with their cash
// registers, events and cash transactions; each record becomes one row when
// its element ends, stamped with the company and fiscal year of the file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pointofsale/pos_rows.h"
#include "formats/xml/record_reader.h"

namespace sorvex::pointofsale {

using xmlimport::FileState;

class XMLxaa : public xmlimport::RecordReader {
 public:
  XMLxaa(FileState& file, PosInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

 private:
  bool startInCompany(int tag);  // false: an ordinary field
  void startInList(int tag);
  void startItem(int tag, int returnPhase);
  bool startInLocation(int tag);  // false: an ordinary field
  bool startInRegister(int tag);  // false: an ordinary field
  bool startInTransaction(int tag);  // false: an ordinary field
  bool startInLine(int tag);  // false: an ordinary field
  // Passes over the element that starts and everything inside it.
  void skipBlock() { skipDepth_ = depth(); }
  void field(std::string_view pending, std::string_view text);
  void itemField(std::string_view pending, std::string_view text);
  void endElementOf(int tag);
  void endItem();
  void endRelation();
  void ensureHeader();
  void stamp(Record& row, int companyCol, int yearCol) const;
  void storeOpeningJournal();
  void reportOpeningLines() const;

  PosInserters& rows_;
  Record DBrecHeader, DBrecAdress, DBrecCS, DBrecLedger, DBrecOther, DBrecLocation, DBrecCashregister, DBrecEvent,
      DBrecTRAN, DBrecLINE, DBrecVat;
  std::vector<Record> relationAddresses_;  // stored with their relation, which gives their id
  bool hasHeader_ = false, companyRead_ = false, vatOpen_ = false;
  bool headerRead_ = false;  // the file holds its <header>
  // VAT rows of the line being read, stored when the line ends.
  std::vector<Record> lineVat_;
  int itemTag_ = 0, itemDepth_ = 0, itemReturn_ = 5;  // the open master-list item
  int listDepth_ = 0;                                  // depth of the open list element
  int skipDepth_ = 0;                                  // depth of the block passed over, 0 when none
  bool inOpening_ = false;                             // the block passed over is an opening balance
  long openingLines_ = 0;                              // its lines, which no table of the set holds
  std::string sCompanyID, sJaar, sLocation, sCashRegister;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaaReader(FileState& file);

}  // namespace sorvex::pointofsale
