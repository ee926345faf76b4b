#pragma once
// Reader of payroll audit files (XAS, class XMLxas). It follows the element
// tree as a phase number, takes the text of each leaf element under the
// name of the element that started last, and inserts one row per record
// (header, employer, wage component, employee and the groups inside it)
// when the record's element ends. Employee and period keys are stamped on
// every row below them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/payroll/payroll_rows.h"
#include "formats/xml/record_reader.h"

namespace sorvex::payroll {

using xmlimport::FileState;

class XMLxas : public xmlimport::RecordReader {
 public:
  XMLxas(FileState& file, PayrollInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

 private:
  void startTopLevel(int tag);
  void startInEmployer(int tag);
  void startInEmployee(int tag);
  void startInIncomeRelation(int tag);
  void startInPayPeriod(int tag);
  // The field of the ending element, by phase.
  void field(std::string_view pending, std::string_view text);
  void endRecord(int tag);

  void stampEmployee(Record& row, int sofiCol, int persCol) const;
  void stampRelation(Record& row, int sofiCol, int persCol, int inkCol) const;
  void stampPeriod(Record& row, int sofiCol, int persCol, int prdCol, int inkCol) const;
  // Rows inside a pay period wait for the period's number when it has not
  // been read yet, so that they never carry another period's number.
  void storePeriodRow(RecordTable& table, Record& row, int prdCol);
  void flushPeriodRows();

  PayrollInserters& rows_;

  Record DBrecHeader, DBrecINHPL, DBrecLevy, DBrecLncmp, DBrecWgf, DBrecBasic, DBrecWRKNR, DBrecLegbew,
      DBrecAdress, DBrecVast, DBrecAuto, DBrecSector, DBrecTijdvak, DBrecUren, DBrecVariabel, DBrecWknrLncmp,
      DBrecGrPrln;

  std::string sStore1, sStore2, sStore3;  // SofiNr and Persnr of the employee, Prdnr of the pay period
  std::int64_t iVastnr = 0;               // ordinal of the fixed income relation in its employee
  bool periodNumberRead_ = false;         // the open pay period gave its Prdnr
  bool employerRead_ = false;             // the file holds its BrAlg or Inhpl
  // The employees stored from this file, by Persnr, with their values.
  std::unordered_map<std::string, std::string> employees_;
  void storeEmployee();
  struct WaitingRow {
    RecordTable* table;
    Record row;
    int prdCol;
  };
  std::vector<WaitingRow> waiting_;
  std::string software_, softwareVersion_;
};

// The factory the import loop uses for the format code "XAS".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXasReader(FileState& file);

// A date of exactly eight characters gets separators after the fourth and
// sixth ("20230105" gives "2023-01-05"); any other text stays as it is.
std::string BirthDate(std::string_view text);

}  // namespace sorvex::payroll
