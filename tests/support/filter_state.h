#pragma once
// Puts the remembered filter definition of the module state back to its
// start-up values, so tests do not hand their filters to each other.
#include "core/module_state.h"

namespace sorvex::test {

inline void ResetFilterState() {
  namespace F = DECLenFUNCTIES;
  F::filterTABLElistindex = 0;
  F::filterVELD.clear();
  F::filterOPERATOR.clear();
  F::filterWAARDE.clear();
  F::filterveldenAAN.clear();
  F::filterDRAAIproperties.clear();
  F::filterDRAAIaan = false;
  F::filterBamt2saldo = F::filterBaccIDdetails = false;
  F::filterDRAAIcolField = F::filterDRAAIrowField = F::filterDRAAIvalueField = F::filterDRAAIbewerkingField = "";
  F::iTaskprogressBar = 0;
}

}  // namespace sorvex::test
