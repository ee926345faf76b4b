#pragma once
// One start of the main window in a test: the data home and the settings
// key are set in the environment now; when the scope ends the environment
// and the module state that a start fills go back to a fresh process's.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/settings_store.h"

namespace sorvex::test {

class StartScope {
 public:
  StartScope(const std::filesystem::path& dataHome, const std::string& settingsKey) {
    for (const char* v : {"XDG_DATA_HOME", "SORVEX_SETTINGS_KEY"}) {
      const char* old = std::getenv(v);
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::setenv("SORVEX_SETTINGS_KEY", settingsKey.c_str(), 1);
  }
  ~StartScope() {
    namespace ADF = DeclaratiesADF;
    namespace DF = DECLenFUNCTIES;
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    DF::fappDATA.clear();
    DF::DBfolderALG.clear();
    DF::sALGkey.clear();
    DF::bSettingsUnavailable = false;
    DF::bOpenAppWithFile = false;
    DF::fOpenAppdirect.clear();
    ADF::sRGSversie.clear();
    ADF::sADFmainType = std::string("FIN");
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
    ADF::bDeleteSpecial = false;
    ADF::bCheckRelaties = true;
    ADF::bUniekeCompanyID = false;
    ADF::bPeriode = true;
    ADF::bOBonlyFirstxaf = false;
    ADF::bODS = false;
    ADF::ISplitSET = 1000000;
    DF::bComprimeren = true;
    DF::bSortADFfiles = false;
    DF::sUpdate = std::string();
    ISOloader::sLANDISOCODE.clear();
    ISOloader::sLANDISONAME.clear();
    ISOloader::sCURISOCODE.clear();
    ISOloader::sCURISONAME.clear();
  }
  StartScope(const StartScope&) = delete;
  StartScope& operator=(const StartScope&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace sorvex::test
