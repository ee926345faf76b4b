#pragma once
// Explanations of payroll codes (XASuitleg.sqlite) and descriptions of RGS
// reference codes (the RGS reference database of the version in use), both
// read from the resources folder. Pure lookups: every call opens its file
// read-only and closes it before it returns.
#include <string>
#include <string_view>

#include "core/payroll_explanations.h"

namespace DeclaratiesADF {

// The short description of the deepest level-3, else level-2, reference
// code with which the code begins (letter case of ASCII letters ignored);
// "[Geen omschrijving gevonden voor: " + code + "]" when none does. Failures
// are answered as text: "Fout: kan RGS-database niet openen" or
// "Databasefout: " + the database's message.
std::string sRGSomschrijvingLoader(std::string_view code);

}  // namespace DeclaratiesADF
