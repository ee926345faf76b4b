#pragma once
// The calendar day of a period boundary as an audit file writes it: a date
// ("2018-01-01"), a date with a time zone, or a date and time with or without
// a zone. A moment with a zone is taken as the day it is in the Netherlands
// (CET, or CEST in summer), so the same moment written with "+01:00" or in
// UTC gives the same day.
#include <string>
#include <string_view>

namespace sorvex {

// "yyyy-mm-dd", or "" when the text is no such value.
std::string PeriodDay(std::string_view text);

}  // namespace sorvex
