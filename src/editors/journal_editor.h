#pragma once
// The journals of one company and fiscal year: the choices offered, the
// list, a new description, and the deletion of a journal with all of its
// transactions and lines. Every call opens its own connection to the
// working database and closes it before it returns.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_notifier.h"
#include "editors/company_year_choices.h"

namespace sorvex::editors {

struct JournalRow {
  std::string jrnID, desc, jrnTp;  // a missing value is empty text
  bool operator==(const JournalRow&) const = default;
};

// The companies and years of the journals, each in ascending text order.
using JournalChoices = CompanyYearChoices;
JournalChoices LoadJournalChoices(const std::filesystem::path& data);

// The journals of the company and year, in the order the database keeps
// them; empty when the database or the table cannot be read.
std::vector<JournalRow> LoadJournals(const std::filesystem::path& data, const std::string& companyIdent,
                                     const std::string& fiscalYear);

// Stores the description for the journal of the company and year, exactly as
// passed, and drops the report cache; the database's message on failure.
std::optional<std::string> UpdateJournalName(const std::filesystem::path& data, const std::string& jrnID,
                                             const std::string& companyIdent, const std::string& fiscalYear,
                                             const std::string& desc);

// The name of a journal type letter (any case) for the type cell's tooltip;
// empty for a letter outside the list.
std::string_view JournalTypeName(std::string_view cell);

struct JournalRecordCounts {
  std::int64_t dagboek = 0, transacties = 0, transactieregels = 0;
};

// The explanation under "Bevestiging verwijderen", lines joined by CR LF.
std::string DeleteJournalExplanation(const std::string& jrnID, const std::string& fiscalYear,
                                     const std::string& companyIdent, const JournalRecordCounts& counts);

// The same for several journals deleted at once: one question.
std::string DeleteJournalsExplanation(const std::vector<std::string>& jrnIDs, const std::string& fiscalYear,
                                      const std::string& companyIdent, const JournalRecordCounts& counts);

// Asks with the explanation text; true only for "Verwijderen".
using ConfirmDeletion = std::function<bool(const std::string& explanation)>;

// Counts what belongs to the journal, asks, then deletes its lines,
// transactions and journal row in one transaction, says so, drops the report
// cache. True only when the journal was deleted; every failure is told to the
// user and leaves the three tables as they were.
bool DeleteJournalWithTransactions(const std::filesystem::path& data, const std::string& jrnID,
                                   const std::string& fiscalYear, const std::string& companyIdent,
                                   UserNotifier& user, const ConfirmDeletion& confirm);

// Several journals of one company and year: counted together, asked once,
// deleted in one transaction (all or none).
bool DeleteJournalsWithTransactions(const std::filesystem::path& data, std::vector<std::string> jrnIDs,
                                    const std::string& fiscalYear, const std::string& companyIdent,
                                    UserNotifier& user, const ConfirmDeletion& confirm);

}  // namespace sorvex::editors
