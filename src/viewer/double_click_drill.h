#pragma once
// The drill-down on a double-clicked cell of the result list: a fixed table
// of rules per main kind ("FIN", "SAL", "POS", "RIT") picks the opener by
// the clicked column's head and, for some reports, by the first column's
// head, the viewer's report name or the column's position. Every rule whose
// condition holds runs, in the order of the table.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

// The value of a stored cell that a drill-down passes on: the stored text
// (numbers with a decimal point, never the formatted screen text); a
// per-cell typed cell without its type letter.
std::string DrillValue(std::int64_t type, std::string_view stored);

// What the rules read of the clicked viewer and cell.
struct DoubleClick {
  std::string mainKind;
  std::string title;      // the viewer's report name
  std::string keptValue;  // sVALUE as it was when the viewer opened
  std::shared_ptr<Dataset> source;  // the result this one was derived from
  bool hasSource = false;
  std::int64_t mappingLevel = 0;  // of the mapping overview shown; 0 when unknown
  std::vector<std::string> heads;  // of the list's columns
  std::int64_t column = 0;         // from 0
  // The drill value of the clicked row's cell in a column (from 0); "" for
  // a column the list does not have.
  std::function<std::string(std::int64_t column)> cell;
};

// The actions the rules call; by default the openers of the module, the
// browser and the VAT-number check window. Tests record.
class DrillActions {
 public:
  virtual ~DrillActions() = default;
  virtual void ShowLedger(const std::string& accID, const std::string& mode, const std::string& part);
  virtual void ShowRelation(const std::string& custSupID);
  virtual void ShowTransaction(const std::string& trnr);
  virtual void ShowDocRef(const std::string& docRef);
  virtual void ShowGetalfreqentie(std::int64_t digit, bool fromList);
  virtual void ShowAMNT(const std::string& amount);
  virtual void ShowRELATIONmutation(const std::string& custSupID);
  virtual void ShowRELATIONsubadmin(const std::string& custSupID);
  virtual void Showweekdaytransactions(const std::string& day, const std::string& dateColumn);
  virtual void ShowJournal(const std::string& jrnID);
  virtual void ShowURLnow(const std::string& address);
  virtual void ShowBankAccNr(const std::string& bankAccNr);
  virtual void ShowXASdetails(const std::string& value, const std::string& mode, const std::string& extra);
  virtual void ShowRGStransactions(const std::string& code);
  virtual void ShowKentekenDetails(const std::string& plate);
  virtual void ShowZoekterm(const std::string& term);
  virtual void ShowXAAdetails(const std::string& value, const std::string& column);
  virtual void ShowFeestdagTransactions(const std::string& date, const std::string& dateColumn,
                                        const std::string& holiday);
  virtual void ShowMAPPING(const std::string& code, std::int64_t level);
  virtual void ShowGENTransactionDTL(const std::string& kind, const std::string& value);
  // The VAT-number check on the number put in sSHARE.
  virtual void ShowVatCheck();
};

// Runs the rules of the loaded kind on the click. The rules themselves set
// sSHARE (the VAT number, the subledger choice) and DsInput (the source of a
// number-frequency list); an error of an action ends the rules and is
// passed on.
void DrillDown(const DoubleClick& click, DrillActions& actions);

}  // namespace sorvex::viewer
