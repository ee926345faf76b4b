#pragma once
// Process-wide state through which windows, jobs and worker threads hand
// values to each other. Values that a worker writes while a timer reads them
// are atomics or Guarded; the rest belong to the user-interface thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "core/guarded.h"

namespace DeclaratiesADF {

using sorvex::Guarded;
using Path = std::filesystem::path;
using DatasetPtr = std::shared_ptr<Dataset>;

// Job descriptor.
inline Guarded<std::string> sADFactie;
inline Guarded<std::string> sADFtype;
inline Guarded<std::string> sADFmainType{std::string("FIN")};
inline Guarded<std::vector<Path>> fADFfile;
inline Guarded<Path> fADFdb;
inline std::atomic<std::int64_t> iADFfileCount{0};
inline std::atomic<std::int64_t> iADFfileCurrent{0};
inline std::atomic<std::int64_t> iImportFileCount{0};
inline std::atomic<bool> bOPTIONmultiple{false};
inline std::atomic<bool> bMultipleOpgedeeld{true};
inline std::atomic<bool> bOPTIONaddrelationType{false};
inline Guarded<std::string> sADFsoftware;

// Job progress: written by the job's worker, read by the polling timer.
inline Guarded<std::string> sADFstatus;
inline std::atomic<std::int64_t> iADFcurrent{0};
inline std::atomic<std::int64_t> iADFtotal{0};
inline std::atomic<bool> bADFklaar{false};  // set (release) after the values it announces
inline std::atomic<std::int64_t> iADFSCRxtop{0};
inline std::atomic<std::int64_t> iADFSCRytop{0};
inline std::atomic<std::int64_t> iADFSCRwidth{0};
inline std::atomic<std::int64_t> iADFSCRheight{0};

// Options taken from settings.
inline std::atomic<bool> bCheckRelaties{true};
inline std::atomic<bool> bDeleteSpecial{false};
inline std::atomic<bool> bOBonlyFirstxaf{false};
inline std::atomic<bool> bUniekeCompanyID{false};
inline std::atomic<std::int64_t> iUniekeCompID{0};
// Set by the job for the file it reads when an earlier file of the same
// read gives the same company identifier for another company: its rows get
// a code of the program's own, so the two stay apart.
inline std::atomic<bool> bOwnIdentTaken{false};
inline std::atomic<bool> bPeriode{true};
inline std::atomic<bool> bODS{false};
inline std::atomic<std::int64_t> ISplitSET{1000000};

// Reader scratch state (used by the job's worker thread only).
inline std::int64_t iXMLfase = 0;
inline std::string sXMLtag;
inline bool bEndTag = false;
inline std::vector<std::string> sDROP;
inline std::vector<std::int64_t> iDROP;
inline std::vector<std::string> sDGrootboeknr;
inline std::vector<std::string> sDDagboeknr;
inline std::vector<std::string> sDVATcode;

// Window hand-over slots.
inline Guarded<DatasetPtr> Dshare;
inline Guarded<DatasetPtr> DsInput;
inline std::string sInstruct;
inline std::string sWindowName;
inline Guarded<std::string> sExtraInfo;
inline Guarded<std::string> sSHARE;
inline Guarded<std::string> sVALUE;
inline std::string sVALUETP;
inline std::string sHuidig;
// The administration (companyIdent) of the row the account picker answered
// with: one account number may name other accounts in other administrations.
inline std::string sHuidigCompany;
inline std::string sWHERE;
// The administration (company and year columns) of the row a payroll or
// point-of-sale drill-down starts from; the opener takes it and leaves it
// empty, so that the lines it opens are that administration's only.
inline Guarded<std::string> sDrillCompany;
inline Guarded<std::string> sDrillYear;
// What else names the row's own lines, taken and left empty alike: a
// till's code is its own only within its location, a transaction's number
// only within its till and day; an account's lines in a row of one company,
// year or period are that company's, year's or period's, an entry's those
// of its company, year and journal. Unset: the row has no such column.
struct DrillPlace {
  std::optional<std::string> location, till, day;
  std::optional<std::string> company, year, period, journal;
};
inline Guarded<DrillPlace> sDrillPlace;
inline Guarded<Path> Fshare;
// The notes of the result saved through Dshare and Fshare, as its window
// showed them (one per line).
inline Guarded<std::string> sNotesShare;
// The level of the mapping overview just computed: the viewer that shows it
// takes it (and leaves 0) so that its drill-down cuts codes the same way.
inline std::atomic<std::int64_t> iShareMappingLevel{0};
inline bool bTrendLineOn = false;

// A text of the main filter: one for the process, read and written whole
// under its lock, unless the thread at hand has narrowed the filter for
// itself (ThreadFilterScope below).
class FilterText {
 public:
  std::string get() const;
  void set(std::string v);
  FilterText& operator=(std::string v) {
    set(std::move(v));
    return *this;
  }
  operator std::string() const { return get(); }

 private:
  Guarded<std::string> value_;
};

// Main entity and year filter: every analysis reads it, also on a worker.
inline FilterText sFILTERentity;
inline FilterText sFILTERyear;
inline FilterText sMainFilter;
inline FilterText sMAINFilterAND;

// For its lifetime the calling thread alone sees these two conditions (and
// the texts FilterUPDATE makes of them); every other thread keeps the
// user's filter. A worker that runs reports one administration at a time
// narrows it so, without the windows ever seeing a filter not chosen.
class ThreadFilterScope {
 public:
  ThreadFilterScope(std::string entity, std::string year);
  ~ThreadFilterScope();
  ThreadFilterScope(const ThreadFilterScope&) = delete;
  ThreadFilterScope& operator=(const ThreadFilterScope&) = delete;
};

// Program identity and folders set at start-up.
inline std::string sRGSversie;
inline Path fSWAPfolder;
inline std::string sADFcompID;
inline std::string sADFyear;

// Rebuilds sMainFilter and sMAINFilterAND from sFILTERentity and sFILTERyear.
void FilterUPDATE();

// Builds "column IN ('a' , 'b')" from chosen values: the one place where
// values become SQL literal text.
std::string BuildInCondition(const std::string& column, const std::vector<std::string>& values);

}  // namespace DeclaratiesADF

namespace DECLenFUNCTIES {

using sorvex::Guarded;
using Path = std::filesystem::path;

// Main filter options: "flag|companyIdent|companyName" and "flag|fiscalYear".
inline std::vector<std::string> sFILTERoptionsENTITY;
inline std::vector<std::string> sFILTERoptionsYEAR;

// State of the filter and pivot dialog.
inline std::vector<std::string> filterVELD;
inline std::vector<std::string> filterOPERATOR;
inline std::vector<std::string> filterWAARDE;
inline std::vector<std::string> filterveldenAAN;
inline std::int64_t filterTABLElistindex = 0;
inline bool filterBamt2saldo = false;
inline bool filterBaccIDdetails = false;
inline bool filterDRAAIaan = false;
inline std::string filterDRAAIrowField;
inline std::string filterDRAAIcolField;
inline std::string filterDRAAIvalueField;
inline std::string filterDRAAIbewerkingField;
inline std::vector<std::int64_t> filterDRAAIproperties;

// Folders, program identity, update notice and start file.
inline Path fappDATA;
inline Path DBfolderALG;
inline std::string sALGkey;
inline std::string sProgname;
inline std::string sProgvers;
inline Guarded<std::string> sUpdate;
inline std::atomic<bool> bUpdate{false};
inline std::atomic<bool> bUpdateklaar{false};  // set (release) after sUpdate and bUpdate
inline bool bOpenAppWithFile = false;
inline Path fOpenAppdirect;

// Options.
inline std::atomic<bool> bComprimeren{true};
inline std::atomic<bool> bSortADFfiles{false};

// Task window.
inline std::atomic<std::int64_t> iTaskprogressBar{0};
inline std::vector<std::string> sLeesregel;

}  // namespace DECLenFUNCTIES
