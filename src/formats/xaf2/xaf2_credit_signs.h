#pragma once
// How an XAF 2.0 file signs its credit column: each line votes, and the
// votes of the whole file decide one sign rule for all its lines.
#include <string_view>

namespace sorvex::xaf2 {

// What one line shows of the file's convention: a credit below zero beside
// a debit column, as the Banana software writes every credit, shows the
// convention of negative credits; a credit above zero shows the ordinary
// one. A zero credit, a line without one and a credit with a minus in a
// line of one column (either convention can mean it) show nothing.
enum class CreditSignVote { None, Ordinary, Negative };
CreditSignVote VoteOfLine(bool debitWritten, std::string_view creditText);

}  // namespace sorvex::xaf2
