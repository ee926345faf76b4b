#pragma once
// Whose data an audit file holds and over which period, taken from its own
// header before anything is read: the company's identifier and name (the
// employer's tax number and name for payroll), the fiscal year or period,
// and the software that made it. Values are as the file writes them,
// trimmed; a value the file does not give stays empty.
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::xmlimport {

struct FileIdentity {
  std::string companyId;
  std::string companyName;
  std::string period;    // fiscal year, or the reporting period
  std::string software;  // name and version
  // The first and last day of the period where the file gives it as dates
  // or moments (a moment with a time zone as its day in the Netherlands).
  std::string firstDay, lastDay;
};

// `mainType`: the kind of data (FIN, SAL, POS, RIT) that decides where the
// identity stands. A file that cannot be parsed gives what was found before
// the fault.
FileIdentity ReadFileIdentity(const std::filesystem::path& file, std::string_view mainType);

}  // namespace sorvex::xmlimport
