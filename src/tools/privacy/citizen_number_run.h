#pragma once
// "BSN nummers verwijderen" as a whole: asked first, the numbers
// remembered by the check and removed in one transaction, the file
// rewritten, then the check; "Succesvol" only when it finds none. The menu
// command only calls in here.
#include <filesystem>
#include <string>

#include "core/user_notifier.h"

namespace sorvex::tools {

// Kept: removed, except in fields the user said hold no citizen service
// number; no success is claimed.
enum class CitizenRunEnd { NoDatabase, Declined, Done, Failed, Kept };

CitizenRunEnd RunCitizenNumberRemoval(const std::filesystem::path& data, UserNotifier& user,
                                      const std::string& question, const std::string& success);

}  // namespace sorvex::tools
