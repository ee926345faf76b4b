#pragma once
// The externally supplied trial balance of one company and fiscal year: its
// rows with the sums of both years, the row edits, the bulk corrections, new
// rows, the mapping of accounts, and the codes of a mapping group read level
// by level. Every change drops the report cache.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_notifier.h"

namespace sorvex::editors {

struct TrialBalanceRow {
  std::string accID, accDesc, mapping;
  double current = 0, previous = 0;  // NULL and empty read as 0
};

struct TrialBalanceView {
  std::vector<TrialBalanceRow> rows;  // by account number as text
  double sumCurrent = 0, sumPrevious = 0;
};

TrialBalanceView LoadTrialBalance(const std::filesystem::path& data, const std::string& companyIdent,
                                  const std::string& fiscalYear);

// "12,50", "-0,50": two decimals, no grouping, a decimal comma.
std::string TrialBalanceCell(double amount);
// The same with a decimal point, for the sums.
std::string TrialBalanceSum(double amount);
// A year whose sum lies within one cent of zero.
bool Balanced(double sum);

// Which text of a row a double-click changes.
enum class TrialBalanceField { AccID, AccDesc, Mapping };

// Stores the new text of one row; a new account number that the company and
// year already have is refused ("Nieuwe accID mag nog niet voorkomen!").
// False when nothing was stored; the user has been told why.
bool UpdateTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                           const std::string& fiscalYear, const std::string& accID, TrialBalanceField field,
                           const std::string& value, UserNotifier& user);

bool DeleteTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                           const std::string& fiscalYear, const std::string& accID, UserNotifier& user);

// Pads shorter account numbers with leading zeros to `length` characters.
bool PadTrialBalanceAccounts(const std::filesystem::path& data, const std::string& companyIdent,
                             const std::string& fiscalYear, std::int64_t length, UserNotifier& user);

// Both amounts times 1000, after the question.
bool MultiplyTrialBalanceAmounts(const std::filesystem::path& data, const std::string& companyIdent,
                                 const std::string& fiscalYear, UserNotifier& user);

// A new row from the texts of the new-row dialog, trimmed; the amounts go
// through the one amount reading. False (with the reason told) when nothing
// was added.
bool AddTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                        const std::string& fiscalYear, const std::string& accID, const std::string& accDesc,
                        const std::string& mapping, const std::string& current, const std::string& previous,
                        UserNotifier& user);

// The mapping of one account; the database's message when it was refused.
std::optional<std::string> SetTrialBalanceMapping(const std::filesystem::path& data, const std::string& companyIdent,
                                                  const std::string& fiscalYear, const std::string& accID,
                                                  const std::string& mapping);

// ---- the mapping groups of the settings database ----

struct MappingCode {
  std::string code, description;  // trimmed
  std::int64_t level = 0;
};

// The group names in text order; the user is told when they cannot be read.
std::optional<std::vector<std::string>> LoadMappingGroups(UserNotifier& user);
// The codes of a group at `level` that are direct children of `parent`
// ("" with level 1: the first level).
std::vector<MappingCode> LoadMappingChildren(const std::string& group, const std::string& parent, std::int64_t level,
                                             UserNotifier& user);
bool IsDirectChild(std::string_view parent, std::string_view code, std::int64_t level);

}  // namespace sorvex::editors
