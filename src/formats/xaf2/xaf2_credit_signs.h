#pragma once
// How an XAF 2.0 file signs its credit column, found before its lines are
// read, so that one sign rule holds for the whole file.
#include <filesystem>

namespace sorvex::xaf2 {

// True when the file writes its credits with a minus in the credit column,
// as the Banana software writes them: lines that write both columns, at
// least one credit below zero and none above, and no line of the credit
// column alone with a minus (which the ordinary rule reads as a debit). The
// scan stops at the first credit that settles it, so a file of ordinary
// credits costs a few lines. False for a file that cannot be read: the
// reading itself then says why.
bool CreditsWrittenNegative(const std::filesystem::path& file);

}  // namespace sorvex::xaf2
