#pragma once
// Rules the XML readers share for the rows of a file: the company ident of
// the header, and how a line's signed amount and its VAT amounts become
// amounts without sign with their side. One place, so a fix lands in every
// format at once.
#include <string>
#include <string_view>

#include "formats/xml/row_inserter.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

// The company ident of a file's header text: the text trimmed, or the next
// generated ident ("0001", "0002", ...) when the run asks for generated
// idents, or the engine's ident for a blank one.
std::string CompanyIdentRule(std::string_view text, const ImportOptions& options);

// The ledger kind of an account type text: the normaliser's "B", "P" or
// "M", or those of the English kinds some software writes ("Assets",
// "Expenses", ...); otherwise the text as the normaliser leaves it.
std::string LedgerKind(std::string_view text);
// True for the ledger kinds the tables mean ("B", "P", "M").
bool IsLedgerKind(std::string_view kind);

// True when a stored amount text is below zero ("-12.50"; "-0.00" is not).
bool IsNegativeAmount(std::string_view amount);

// True when a stored amount text is zero ("0.00", "-0", "").
bool IsZeroAmount(std::string_view amount);

// Drops the leading minus of an amount text in place; true when there was one.
bool DropMinus(std::string& amount);

// The side of a signed amount that stands in a column of side `side`
// ("D" or "C"): a minus turns it around.
std::string_view SideOf(std::string_view side, bool negative);

// Puts a line's signed amount right: the amount loses its minus and the
// side turns around. Returns whether the amount was negative.
bool MoveSignToSide(Record& line, int amntCol, int amntTpCol);

// The same for XAF 3 and 4 lines, where any leading minus turns the side
// around, that of a zero too. Returns whether there was one.
bool MinusTurnsSide(Record& line, int amntCol, int amntTpCol);

// A line that gives no side (its amntTp absent or blank) but an amount takes
// the side from the amount's sign: "D" here, turned to "C" by the minus rule
// after it. True when it did, so the reader names the line under this heading.
bool SideFromSign(Record& line, int amntCol, int amntTpCol);
inline constexpr std::string_view kSideFromSign =
    "Regels zonder zijde (amntTp) met een bedrag: de zijde is genomen uit het teken van het bedrag, zonder minteken "
    "debet (D), met minteken credit (C).";

// A VAT amount that stood in the same column as its line's amount: stored
// without sign, on the line's final side when both have the same sign (or
// the VAT amount is zero) and on the other side when they differ. `lineWasNegative` is the line's amount
// sign before MoveSignToSide; `finalSide` the line's side after it.
void SetVatSide(Record& vat, int vatAmntCol, int vatAmntTpCol, bool lineWasNegative, std::string_view finalSide);

// The signed difference of two stored amount texts ("5.00" less "-3.005":
// "8.005"), exact in their decimals: a line that holds an amount in both
// its debit and its credit column books their difference.
std::string AmountDifference(std::string_view debit, std::string_view credit);

}  // namespace sorvex::xmlimport
