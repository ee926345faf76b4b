#pragma once
// When the key a privacy check needs is not at hand because the settings
// database cannot be read (its key file lost or from another installation),
// and, while that lasts, what an earlier run remembered for the check was
// made under a key that is not here. (With another settings database that
// can be read, the earlier checks hold, and the tools say they cannot be
// read here, until the database they were made under is back.) The tool says so and what the user can do, and on the user's word
// starts a new key (a key file of the checks' own beside the settings key)
// and lets the earlier checks lapse. The settings themselves stay as they
// are and are read again once their key file is back.
#include <filesystem>
#include <string>

#include "core/user_notifier.h"

namespace sorvex::tools {

enum class PrivacyCheck { Names, CitizenNumbers };
enum class CheckKeyNeed { Ready, SettingsUnreadable, EarlierUnreadable };

CheckKeyNeed CheckKeyNeedOf(const std::filesystem::path& data, PrivacyCheck check);

// The question for a need, naming the tool, what happened and what the
// user can do; empty when Ready.
std::string CheckKeyQuestion(CheckKeyNeed need, PrivacyCheck check);

// Asks when a key is needed; on yes starts the new key and drops the
// earlier checks that cannot be read. True: the tool may run.
bool MakeCheckKeyReady(const std::filesystem::path& data, PrivacyCheck check, UserNotifier& user);

}  // namespace sorvex::tools
