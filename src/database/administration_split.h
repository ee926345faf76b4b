#pragma once
// Payroll, point-of-sale and trip databases written before their rows kept
// the number of their administration: each file read added its rows after
// those of the files before it, and the identity table recorded where its
// header and its lines begin and end. From that, and from what every file
// holds of its own (the employees, periods and wage components its lines
// name; a key that one file holds once), the rows of each table are given
// back to their administration where the order of the rows leaves exactly
// one way to do so. A master row no line uses may still be left between two
// administrations: it goes to the earlier and the database says so. Where
// the lines themselves cannot be placed, every row keeps the one number and
// the database says its figures cannot be trusted.
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "database/table_sets.h"

namespace sorvex::database {

struct SplitOutcome {
  std::int64_t administrations = 0;  // as the database records them (at least 1)
  bool apart = true;                 // every row carries its own administration's number
  // Tables whose rows could not be told apart and stay of the first; "*":
  // none could, every row stays of the first.
  std::vector<std::string> unsure;
  // Tables whose rows were given back but for some that no line uses and
  // whose place left the choice between two administrations: those went to
  // the earlier. No figure depends on them.
  std::vector<std::string> doubtful;
};

// Numbers the rows of every table of the set (which has the column
// administratie, every row 1) by the administration they were read into.
// Runs inside the caller's transaction. Changes nothing unless the headers,
// the lines and what they join on could be told apart; the details that
// could not stay of the first.
SplitOutcome NumberOldAdministrations(db::Connection& conn, TableSetKind kind);

// A database that an earlier upgrade gave the column administratie with
// every row of the first, though its identity table records several
// administrations and no number for any: its rows are to be numbered again.
bool NumberedAsOne(db::Connection& conn, TableSetKind kind);

// The key in Generiek under which a database remembers that its rows could
// not be told apart, and what the user is told while it does.
inline constexpr const char* kMixedAdministrationsKey = "AdministratiesNietGescheiden";
// `tables`: as stored under the key, the tables named in SplitOutcome::unsure.
std::string MixedAdministrationsNotice(std::string_view tables);
// Whether the stored tables say that no table could be told apart.
bool InseparableMark(std::string_view tables);
// The key under which the tables of SplitOutcome::doubtful are remembered,
// and what the user is told of them.
inline constexpr const char* kDoubtfulRowsKey = "RijenZonderRegelsOnzeker";
std::string DoubtfulRowsNotice(std::string_view tables);

}  // namespace sorvex::database
