#pragma once
// How an XAF 2.0 file signs its credit column, found before its lines are
// read, so that one sign rule holds for the whole file.
#include <filesystem>
#include <string_view>

namespace sorvex::xaf2 {

// What one line shows of the file's convention: a credit below zero beside
// a debit column, as the Banana software writes every credit, shows the
// convention of negative credits; a credit above zero shows the ordinary
// one. A zero credit, a line without one and a credit with a minus in a
// line of one column (either convention can mean it) show nothing.
enum class CreditSignVote { None, Ordinary, Negative };
CreditSignVote VoteOfLine(bool debitWritten, std::string_view creditText);

// True when more lines of the file show the convention of negative credits
// than the ordinary one; a tie keeps the ordinary rule. Element names are
// compared as the reader compares them. False for a file that cannot be
// read: the reading itself then says why.
bool CreditsWrittenNegative(const std::filesystem::path& file);

}  // namespace sorvex::xaf2
