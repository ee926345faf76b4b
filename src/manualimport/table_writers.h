#pragma once
// The writers of the manual import: journal lines (with the accounts,
// journals and relations they name), a chart of accounts, a relation table
// and a trial balance, each from the row table and the roles the user gave
// its columns. Column names come only from the fixed role lists of each
// table, never from the file. A writer runs in one transaction: an amount or
// date that cannot be read, an amount that is missing (an empty cell is never
// taken for 0), a formula cell without a stored value, a failed statement or
// a cancel leaves the database as it was, and the outcome names the cells at
// fault.
#include <filesystem>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "core/trial_balance_key.h"
#include "database/task_control.h"
#include "manualimport/line_table.h"

namespace sorvex::manualimport {

struct WriteInput {
  const Dataset& table;                    // "X" and the data columns
  const std::vector<std::string>& roles;   // role of column c (0: the mark)
  std::string company;                     // companyIdent of every row
  std::string year;                        // fiscalYear of every row
  const RowSources* sources = nullptr;     // file and line of each row, for messages
  std::int64_t shownRows = -1;             // rows the mapping window shows (-1: all), for messages
};

// Outcomes: Completed with count = rows stored (journal lines; for the
// tables the rows that were not there yet); Failed with a Dutch
// message; NotOpened when the database cannot be opened; Cancelled.
database::TaskOutcome SchrijfTransactieData(const std::filesystem::path& database, const WriteInput& in,
                                            database::TaskControl& control);
database::TaskOutcome SchrijfGrootboekTabel(const std::filesystem::path& database, const WriteInput& in);
database::TaskOutcome SchrijfRelatietabel(const std::filesystem::path& database, const WriteInput& in);
// Replaces the trial balance of the key's company and year. Refused, with nothing deleted,
// when no column is the account.
database::TaskOutcome SchrijfKolommenbalansTabel(const std::filesystem::path& database, const Dataset& table,
                                                 const std::vector<std::string>& roles, const TrialBalanceKey& key,
                                                 const RowSources* sources = nullptr, std::int64_t shownRows = -1);

// The message for a database that cannot be opened.
std::string ConnectionFailedMessage(const std::filesystem::path& database);

}  // namespace sorvex::manualimport
