#pragma once
// Puts a database copy (".ADB", made by the database export) in place of
// the working database. The chosen file is checked first (an SQLite file,
// undamaged, holding the tables of an administration), the user confirms
// before loaded data is replaced, and the copy is written under a temporary
// name beside the working database and renamed, so a failure leaves the
// loaded administration as it was.
#include <filesystem>

#include "core/user_notifier.h"

namespace sorvex::app {

enum class CopyImportOutcome { Imported, SameFile, NotADatabase, Damaged, NotAnAdministration, Declined, Failed };

CopyImportOutcome ImportDatabaseCopy(const std::filesystem::path& chosen, const std::filesystem::path& dataFolder,
                                     UserNotifier& user);

}  // namespace sorvex::app
