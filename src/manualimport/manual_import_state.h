#pragma once
// The values through which the wizard, the line readers, the column mapping
// window and the writers of a manual import hand their work to each other.
// The readers and the journal-line writer run on the task window's worker
// while the user-interface thread waits in that modal window; the row table
// is Guarded all the same, since both threads touch it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "core/guarded.h"
#include "core/trial_balance_key.h"
#include "manualimport/line_table.h"

namespace ModuleManualImport {

using Path = std::filesystem::path;

// Kind of the current pass: "GRB", "REL", "MUT" or "KOB".
inline std::string sIMPtype;

// The row table of the current pass: "X" (the leave-out mark) and DATA001...
inline sorvex::Guarded<std::shared_ptr<Dataset>> DSdata{std::make_shared<Dataset>()};

// The file and line of each row of DSdata, for messages.
inline sorvex::Guarded<std::shared_ptr<const sorvex::manualimport::RowSources>> DSsources{
    std::make_shared<const sorvex::manualimport::RowSources>()};

// The role of each column of the row table (entry 0: the leave-out mark).
// Grows with the table, so a file of more than 100 columns keeps its roles.
inline std::vector<std::string> sHEAD;

inline std::vector<Path> fManualFiles;
inline std::vector<Path> fMutationFilelocation;
inline std::optional<Path> fLedgerFilelocation;
inline std::optional<Path> fCustSuplFilelocation;
inline bool bMANSkipFirstRow = true;

// Most rows the mapping window shows.
inline std::int64_t iManualImpMaxRow = 1000;

// Company, year and mapping group of a trial-balance pass.
inline sorvex::TrialBalanceKey sSHAREkoba;

// The company data typed on the wizard's first page.
inline std::string sMICompanyName;
inline std::string sMICompanyID;
inline std::string sMICompanyKvK;
inline std::string sMIFiscalYear;
inline std::string sMIStartDate;
inline std::string sMIEndDate;
inline std::string sMICurrency;
inline std::string sMIfiscalID;
inline std::string sMIstreetname;
inline std::string sMIpc;
inline std::string sMIcity;
inline std::string sMIcountry;
inline std::string sMIsoftware;

}  // namespace ModuleManualImport

namespace ModuleManualImport {

// The database the writers of the current run write to: the new working
// database beside data.sqlite during a run, data.sqlite for a trial balance.
inline Path fTargetDatabase;

// Rows the writers stored in the current run.
inline std::int64_t iRowsWritten = 0;

// Set when the writer of the current pass finished; a mapping window that
// closes without it ends the run.
inline bool bPassWritten = false;

}  // namespace ModuleManualImport
