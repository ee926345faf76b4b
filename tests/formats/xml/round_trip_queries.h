#pragma once
// Queries of the round-trip tests, which compare the tables of the first
// import with those of reading the written file.
#include <initializer_list>
#include <string>

namespace sorvex::test {

// The columns as a select list, NULL and empty alike: an element the file
// leaves out and one it writes empty mean the same.
inline std::string NullAsEmptyColumns(std::initializer_list<const char*> names) {
  std::string out;
  for (const char* n : names) out += std::string(out.empty() ? "" : ", ") + "ifnull(" + n + ", '')";
  return out;
}

// Line count and the debit and credit totals to the cent.
inline constexpr const char* kLineTotalsQuery =
    "SELECT count(*), printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
    "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels";

}  // namespace sorvex::test
