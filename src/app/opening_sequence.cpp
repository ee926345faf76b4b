/*
 * Derives main-window state from settings and fills the lists behind it. The radio lookup and the
 * check marks return values without changing module state, and the marks read the flags at the
 * moment of the call, so the settings must be loaded first. The two list steps turn a
 * std::exception into a message, so their caller never sees the failure.
 */
#include "app/opening_sequence.h"

#include <exception>

#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/search_term_groups.h"
#include "core/standard_mapping.h"
#include "core/text.h"
#include "jobs/job_codes.h"

namespace sorvex::app {

const std::vector<std::string>& ExportRadioNames() {
  static const std::vector<std::string> names{"RB1adf",  "RBxaf2", "RBxaf31", "RBxaf32",
                                              "RBxaf40", "RBods",  "RBcsv",   "RBdatabase"};
  return names;
}

std::string RadioForExportCode(std::string_view code) {
  if (code.empty()) return {};
  // Case is ignored, and the first radio in list order wins if two give the same code.
  for (const auto& radio : ExportRadioNames())
    if (EqualsNoCase(jobs::ExportCodeForRadio(radio), code)) return radio;
  return {};
}

std::vector<MenuCheck> SettingsCheckMarks(bool csvSplit) {
  namespace ADF = DeclaratiesADF;
  namespace DF = DECLenFUNCTIES;
  // The first item's caption says the opposite of its flag.
  std::vector<MenuCheck> out{
      {"MIcheckRelaties", !ADF::bCheckRelaties.load()},
      {"MuniekeCompanyID", ADF::bUniekeCompanyID.load()},
      {"MperiodeNummer", ADF::bPeriode.load()},
      {"MIopeninbalanceADF", ADF::bOBonlyFirstxaf.load()},
      {ADF::bODS.load() ? "MIods" : "MIxlsx", true},
      {"MIDBcomprimeren", DF::bComprimeren.load()},
      {"MIbijMultipleSortFiles", DF::bSortADFfiles.load()},
      {"MICSVbestandSplitsen", csvSplit},
  };
  return out;
}

void LoadReferenceLists(UserNotifier& notifier) {
  try {
    // One try covers both: a throw from the country list skips the currency list.
    ISOloader::OpenISOcountryList();
    ISOloader::OpenISOcurrencyList();
  } catch (const std::exception& e) {
    notifier.Message(std::string("Fout bij het laden van de landen- en valutalijsten: ") + e.what());
  }
}

void SyncBuiltInLists(UserNotifier& notifier) {
  try {
    // A throw here also skips the mapping import.
    DECLenFUNCTIES::SyncZoekgroepen();
    DECLenFUNCTIES::ImportCasewareWPMappingIfNeeded();
  } catch (const std::exception& e) {
    notifier.Message(e.what());
  }
}

}  // namespace sorvex::app
