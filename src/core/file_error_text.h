#pragma once
// The system's error numbers in Dutch: the texts of the C library are
// English and never reach the user.
#include <string>
#include <system_error>

namespace sorvex {

// A short Dutch cause without a capital or full stop, to follow a colon
// ("... mislukt: de schijf is vol"). An unknown number gets a generic text
// with the number.
std::string FileErrorText(int errorNumber);

// The same for an error code of <filesystem>; a code of another category
// than the system's gets the generic text.
std::string FileErrorText(const std::error_code& ec);

}  // namespace sorvex
