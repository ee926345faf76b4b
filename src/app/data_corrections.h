#pragma once
// The corrections of the loaded administration that run fixed statements
// on the working database: a guard on the kind of data, a confirmation,
// the change in one transaction, then the success message and the dropped
// report cache. A failed change is rolled back and said so.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_notifier.h"

namespace sorvex::app {

// What the first loaded file must be for the correction to run.
enum class CorrectionGuard {
  None,
  FlatFile,   // a flat audit file (ADF)
  Xaf20,      // an XAF 2.0 file (the Epicor chart of accounts)
  Twinfield,  // a file made by Twinfield
};

struct DataCorrection {
  std::string_view item;
  CorrectionGuard guard;
  std::string_view question;
  std::vector<std::string_view> statements;
  std::string_view success;
  bool rewriteTotals = false;  // the debit and credit totals of the import summary
  std::string_view failure = "";  // what precedes the database's message; "" the usual text
  // Freed pages are overwritten, so removed personal numbers do not stay
  // readable in the file.
  bool secureDelete = false;
  // The removal of citizen service numbers (tools/privacy): every number
  // outside the statements' reach too, the file rewritten without free
  // pages, and a check for every number remembered since the first run that
  // must find none before the success message.
  bool citizenNumbers = false;
};

const std::vector<DataCorrection>& DataCorrections();
const DataCorrection* FindDataCorrection(std::string_view item);

// Kept: the change was made, except in fields the user said hold no citizen
// service number; no success is claimed.
enum class CorrectionOutcome { NoDatabase, WrongKind, Declined, Done, Failed, Kept };

// Runs the correction on the working database file.
CorrectionOutcome RunDataCorrection(const DataCorrection& correction, const std::filesystem::path& data,
                                    UserNotifier& user);

// ---- the corrections that run as a task of the task window ----

enum class TaskGuard {
  None,            // no guard, and no database opened first
  Xaf23Silent,     // XAF 2/3 data only; other data ends without a word
  Xaf23WithMessage // XAF 2/3 data only; other data is told why not
};

struct TaskCorrection {
  std::string_view item;
  TaskGuard guard;
  std::string_view question;
  std::string_view request;  // for the two-option choice; "": the period kind
  std::int64_t taskCode;
  std::string_view success;
};

const std::vector<TaskCorrection>& TaskCorrections();
const TaskCorrection* FindTaskCorrection(std::string_view item);

struct CorrectionDialogs {
  std::function<std::string(const std::string& request)> twoOption;  // "1", "2" or ""
  std::function<std::string()> periodKind;                           // "EM" ... or ""
  // Runs the task window for the code in iTaskprogressBar; true when the
  // task completed (the window tells the user otherwise).
  std::function<bool()> runTask;
};

// Guard, confirmation, the choice (left in sSHARE for the task), then the
// task; the success message and the dropped cache only when it completed.
CorrectionOutcome RunTaskCorrection(const TaskCorrection& correction, const std::filesystem::path& data,
                                    UserNotifier& user, const CorrectionDialogs& dialogs);

}  // namespace sorvex::app
