#pragma once
// The two repairs of the "Aanpassen" menu that call a maintenance operation
// of the working database instead of running statements of their own: the
// removal of accounts whose lines add up to nothing, and the country names
// of addresses turned into two-letter codes.
#include <filesystem>
#include <functional>
#include <string>

#include "app/data_corrections.h"
#include "core/user_notifier.h"

namespace sorvex::app {

inline constexpr const char* kZeroAccountsRequest =
    "Verwijderen overbodige grootboekrekeningnummers|Alles|Alleen beginbalans";

// Asks, lets the two-option dialog choose all lines or only the opening
// balance, removes the accounts in one transaction and says so; a failure
// changes nothing and is told, never reported as success.
CorrectionOutcome RunDeleteZeroAccounts(const std::filesystem::path& data, UserNotifier& user,
                                        const std::function<std::string(const std::string& request)>& twoOption);

inline constexpr const char* kCountryCodesQuestion =
    "Hiermee worden landnamen in de adressen vervangen door ISO2 landcodes. Dit kan niet ongedaan gemaakt worden. "
    "Weet u zeker dat u wilt doorgaan?";

// Asks first, converts and tells the number of addresses changed; a
// missing reference or a database failure changes nothing and is told.
CorrectionOutcome RunCountryCodes(const std::filesystem::path& data, const std::filesystem::path& aliasFile,
                                  UserNotifier& user);

}  // namespace sorvex::app
