#pragma once
// The corrections of the loaded administration that run fixed statements
// on the working database: a guard on the kind of data, a confirmation,
// the change in one transaction, then the success message and the dropped
// report cache. A failed change is rolled back and said so.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/user_notifier.h"

namespace sorvex::app {

enum class CorrectionGuard { None, FlatFile };

struct DataCorrection {
  std::string_view item;
  CorrectionGuard guard;
  std::string_view question;
  std::vector<std::string_view> statements;
  std::string_view success;
  bool rewriteTotals;  // the debit and credit totals of the import summary
};

const std::vector<DataCorrection>& DataCorrections();
const DataCorrection* FindDataCorrection(std::string_view item);

enum class CorrectionOutcome { NoDatabase, WrongKind, Declined, Done, Failed };

// Runs the correction on the working database file.
CorrectionOutcome RunDataCorrection(const DataCorrection& correction, const std::filesystem::path& data,
                                    UserNotifier& user);

}  // namespace sorvex::app
