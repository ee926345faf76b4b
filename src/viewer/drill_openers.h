#pragma once
// The drill-down openers: each turns a clicked value into the inputs of one
// analysis on the working database, puts the result in Dshare with a title
// in sWindowName and an instruction in sInstruct, and opens a new result
// viewer on it (drill_windows.h). Each returns when that viewer has closed.
// Modes, kinds and column names are compared without regard to case.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/adf_analyse.h"
#include "core/dataset.h"

namespace sorvex::viewer {

// Makes the analysis object of one opener call (tests record with their own).
using AnalyseFactory = std::function<std::unique_ptr<ADFanalyse>()>;
// An empty function puts the plain analysis service back.
void SetAnalyseFactory(AnalyseFactory factory);
// The factory installed now (empty when the plain one is in use).
AnalyseFactory CurrentAnalyseFactory();

// The amounts of a shown list that begin with a digit, counted: heads "amnt"
// (text) and "LinesCount" (whole number), the most frequent first, equal
// counts in the reverse order of their first appearance.
Dataset NumberFrequency(const Dataset& source, std::int64_t digit);

// The value that goes into the `amnt` input: with a decimal comma, points
// dropped and the comma made a point ("1.234,56" -> "1234.56"); else unchanged.
std::string AmountInput(const std::string& amount);

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

// Ledger card. Mode "P": restricted to the period `part`; "D": to the journal
// `part`; "M": to the fiscal year `part`; "E": `accID` holds several
// accounts joined by "|"; any other mode: the whole card.
void ShowLedger(const std::string& accID, const std::string& mode, const std::string& part);
void ShowRelation(const std::string& custSupID);
// The entry's lines (financial data) or the receipt's lines (point of sale).
void ShowTransaction(const std::string& trnr);
void ShowDocRef(const std::string& docRef);
void ShowAMNT(const std::string& amount);
void ShowRELATIONmutation(const std::string& custSupID);
void ShowJournal(const std::string& jrnID);
void ShowBankAccNr(const std::string& bankAccNr);
// The subledger lines of a relation; the subledger choice is read from sSHARE.
void ShowRELATIONsubadmin(const std::string& custSupID);
// Lines of the accounts whose RGS code begins with the code; "[Leeg]" for
// the accounts without one.
void ShowRGStransactions(const std::string& code);
void ShowZoekterm(const std::string& term);
// Lines whose date in the date column ("trDt" or "effDate") is the holiday.
void ShowFeestdagTransactions(const std::string& date, const std::string& dateColumn, const std::string& holiday);
// Lines of the accounts whose mapping code, cut at the level of the overview
// it comes from, is the code; level 0 when unknown: then the code's own
// depth counts.
void ShowMAPPING(const std::string& code, std::int64_t level = 0);
// Kind "RISKSC": lines with a risk score; "RISKFL": lines with a risk flag set.
void ShowGENTransactionDTL(const std::string& kind, const std::string& value);

// Amounts that begin with the digit, from the working database or (fromList)
// from the list in DsInput.
void ShowGetalfreqentie(std::int64_t digit, bool fromList);

// Lines whose date in the date column falls on the weekday ("0" Sunday to
// "6" Saturday).
void Showweekdaytransactions(const std::string& day, const std::string& dateColumn);

// Payroll details by mode: "W" (a pay-ledger column `value` for the employee
// `extra`), "LC" (a wage component), "NP" (a pay period), "NW" (an employee's
// net pay), "WKNRD" (the employee card).
void ShowXASdetails(const std::string& value, const std::string& mode, const std::string& extra);
// Point-of-sale lines of an employee, hour, register, article group or
// article, chosen by the column name.
void ShowXAAdetails(const std::string& value, const std::string& column);
// The registration data of a vehicle.
void ShowKentekenDetails(const std::string& plate);
// Opens the viewer on a vehicle's registration table fetched elsewhere
// (the windows fetch it off their thread).
void ShowKentekenTable(const std::string& plate, Dataset table);

}  // namespace DeclaratiesADF
