#pragma once
// The state and work of the RGS code editor without its window: the ledger
// accounts of one company and year with their RGS codes, the reference chart
// of the chosen version, assignments, storing and mask files. The window
// only shows this state and hands the user's actions to it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::editors {

// Columns of the account table.
enum GrbColumn : std::int64_t { kGrbNr = 1, kGrbName = 2, kGrbType = 3, kGrbCode = 4, kGrbDescription = 5 };
// Columns of the reference list.
enum RgsColumn : std::int64_t { kRgsCode = 1, kRgsLevel = 2, kRgsShown = 3, kRgsDescription = 4 };

// The entries of the version choice, "RGS 1.0" to "RGS 3.7".
const std::vector<std::string>& RgsVersionEntries();
// The version code of an entry: its last three characters without the
// point ("RGS 3.7" gives "37").
std::string RgsVersionCode(std::string_view entry);

class RgsEditor {
 public:
  // The working database and the folder of the reference databases.
  RgsEditor(std::filesystem::path workingDatabase, std::filesystem::path resources);

  // Fills the company and year choices from the ledger, selects the first
  // of each and version "RGS 3.7", loads the accounts and the chart.
  void Open();
  const std::vector<std::string>& Companies() const { return companies_; }
  const std::vector<std::string>& Years() const { return years_; }

  // The accounts of the selected company and year, in stored order.
  void LoadGrootboek();
  // Reads the chart of the selected version and looks up the description
  // of every assigned code (by the whole code). A chart that cannot be read
  // leaves the chart and descriptions as they were.
  void Checkreedsgemapt();
  void Refresh() { Checkreedsgemapt(); }

  // Rows of the account table the list shows: all, or only those without a
  // code when "Niet gemapt" is chosen.
  std::vector<std::int64_t> ShownAccounts() const;
  void SetShowAll(bool all) { btoonAlles = all; }

  // Rows of the reference list placed when the tree is built (levels 1 and
  // 2), and the direct children of a row (levels up to 4 are shown).
  std::vector<std::int64_t> TreeTop() const;
  std::vector<std::int64_t> Children(std::int64_t rgsRow) const;
  static constexpr int kDeepestShownLevel = 4;

  // Gives the accounts (rows of the account table) the code of a row of the
  // reference list; rows outside the tables are refused and nothing changes.
  bool Assign(const std::vector<std::int64_t>& accountRows, std::int64_t rgsRow);

  // Writes the codes of every loaded account and the version text in one
  // transaction. nullopt on success (the changes flag is cleared and the
  // result cache dropped); otherwise the message for the user, with nothing
  // written and the flag kept.
  std::optional<std::string> UpdateRGSADF();

  // Switching the selection; the caller asks about unsaved changes first.
  void SelectCompany(std::int64_t position);
  void SelectYear(std::int64_t position);
  // A version whose reference is not shipped is refused (false): nothing
  // changes, so codes are never stored under a version they do not come from.
  bool SelectVersion(std::int64_t position);
  // Whether the reference of the version at that position is in the
  // resources folder; the shipped entries as a list; the message for a
  // version that is not.
  bool VersionShipped(std::int64_t position) const;
  std::string ShippedVersionsText() const;
  std::string NotShippedMessage(std::int64_t position) const;

  // Mask files: one line per coded account, number "|" code, CR LF.
  // SaveMask answers false when the file cannot be written (nothing is left
  // half written) or a value could not be read back as written. ApplyMask
  // splits each line at its last "|" (account numbers may hold one, codes
  // never do) and applies it to every account of that number (case
  // ignored); lines without one are counted in `unread` by number. It
  // answers false when the file cannot be read. Applied codes count as
  // unsaved changes.
  bool SaveMask(const std::filesystem::path& file) const;
  bool ApplyMask(const std::filesystem::path& file, std::vector<std::int64_t>* unread = nullptr);

  Dataset grbDataset;
  Dataset rgsDataset;
  bool btoonAlles = true;
  bool bChanged = false;
  std::string sSELcompanyID, sSELyear;
  std::int64_t iSELcompanyID = -1, iSELyear = -1, iSELRGSversion = 0;
  std::string sRGSversionSelected = "37";

 private:
  std::filesystem::path data_, resources_;
  std::vector<std::string> companies_, years_;
};

// The message for mask lines that could not be read; empty for none.
std::string MaskLinesNotReadMessage(const std::vector<std::int64_t>& lines);

}  // namespace sorvex::editors
