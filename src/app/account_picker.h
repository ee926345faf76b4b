#pragma once
// The ledger-account picker without its window: the list it shows, the
// filter typed into its first row, the answers it leaves in sHuidig, and the
// procedure of the commands that ask for an account through it.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/like_filter.h"

namespace sorvex::app {

// The answer of a cancelled picker.
inline constexpr const char* kPickerCancelled = "**ANUL**";

struct AccountRow {
  std::string accID;
  std::string accDesc;
  std::string accTp;
  std::string companyIdent;
  bool operator==(const AccountRow&) const = default;
};

// The condition of the filter row over accID, accDesc and accTp: "" or
// "WHERE ...".
using AccountFilter = LikeFilter;
AccountFilter BuildAccountFilter(const std::array<std::string, 3>& cells);

// Every account of the main filter's administrations that passes the
// filter, in the table's own order. Nothing when the database cannot be opened; an empty
// list when the query fails (no ledger table, say).
std::optional<std::vector<AccountRow>> LoadAccounts(const std::filesystem::path& dataFile,
                                                    const AccountFilter& filter);

// The OK button: the first cell of the first selected row, or "" when none
// is selected, with that row's administration. The cancel button:
// kPickerCancelled.
void AnswerPicked(const std::optional<std::string>& firstSelectedCell, const std::string& company = {});
void AnswerCancelled();

// Empties sHuidig, shows the picker (modal, returns when it has closed) and
// gives the chosen account; nothing for an empty or cancelled answer.
std::optional<std::string> PickAccount(const std::function<void()>& showPicker);
// The administration of the account PickAccount gave last; empty when the
// answer named none.
std::string PickedCompany();

}  // namespace sorvex::app
