#pragma once
// Which trial balance an import replaces: company, fiscal year and mapping
// group, kept as three values since any of them may hold any character.
#include <string>

namespace sorvex {

struct TrialBalanceKey {
  std::string company;
  std::string year;
  std::string group;
};

}  // namespace sorvex
