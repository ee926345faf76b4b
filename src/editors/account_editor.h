#pragma once
// The ledger accounts of one company and fiscal year: loaded into balance
// and result accounts, their types written back, an account renamed or
// renumbered. Every call opens its own connection to the working database;
// every change drops the report cache.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/user_notifier.h"
#include "editors/company_year_choices.h"

namespace sorvex::editors {

struct LedgerAccountRow {
  std::string accID, accDesc, accTp;  // a missing value is empty text
  bool operator==(const LedgerAccountRow&) const = default;
};

struct LedgerAccountLists {
  std::vector<LedgerAccountRow> balance, result;
};

CompanyYearChoices LoadAccountChoices(const std::filesystem::path& data);

// "P" (any case) goes to the result accounts, everything else to the balance
// accounts; `untypedOnly` keeps only the accounts without type "B" or "P".
LedgerAccountLists LoadLedgerAccounts(const std::filesystem::path& data, const std::string& companyIdent,
                                      const std::string& fiscalYear, bool untypedOnly);

// "B" for every balance account and "P" for every result account, in one
// transaction; the database's message when it was refused (nothing written).
std::optional<std::string> WriteAccountTypes(const std::filesystem::path& data, const std::string& companyIdent,
                                             const std::string& fiscalYear, const std::vector<std::string>& balance,
                                             const std::vector<std::string>& result);

std::optional<std::string> UpdateAccountName(const std::filesystem::path& data, const std::string& accID,
                                             const std::string& companyIdent, const std::string& fiscalYear,
                                             const std::string& accDesc);

enum class RenumberOutcome { Renumbered, Unchanged, Exists, Failed };

// Gives the account the new number in the ledger, the journals' offset
// accounts and the transaction lines of its company and year, in one
// transaction. A number another account already has is refused, so two
// accounts are never merged. Tells the user the outcome.
RenumberOutcome RenumberAccount(const std::filesystem::path& data, const std::string& oldID, const std::string& newID,
                                const std::string& companyIdent, const std::string& fiscalYear, UserNotifier& user);

}  // namespace sorvex::editors
