#pragma once
// The cause of a failed file operation in Dutch, for the user: the system's
// own text is English.
#include <string>
#include <system_error>

namespace sorvex {

std::string FileErrorText(const std::error_code& ec);

}  // namespace sorvex
