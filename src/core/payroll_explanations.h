#pragma once
// Explanations of payroll codes, read from XASuitleg.sqlite in the resources
// folder; the payroll cards and the result viewer's tooltips both use them.
#include <string>
#include <string_view>

namespace DeclaratiesADF {

// The explanation of a payroll value: tag "nat" a nationality code, "CAOCd"
// a collective labour agreement number, any other tag the value of that
// payroll element ("**" for the element as a whole). "" when there is none
// or the lookup fails.
std::string sXASinfo(std::string_view tag, std::string_view value);

}  // namespace DeclaratiesADF
