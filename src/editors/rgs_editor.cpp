/*
 * Keeps two tables in memory, the ledger accounts of the selected company and year and the
 * reference chart of the selected version, and lets codes from the chart be given to accounts.
 * Open or a change of selection loads the accounts, after which Refresh reads the chart and fills
 * in the descriptions; that order matters because loading blanks them. Assign and ApplyMask change
 * only the memory copy and set bChanged. UpdateRGSADF writes the codes back under the data folder
 * lock and clears the flag. Rows and columns of both tables count from 1, while positions in the
 * choice lists count from 0.
 */
#include "editors/rgs_editor.h"

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/number_text.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::editors {

namespace {

std::int64_t Level(const Dataset& rgs, std::int64_t row) {
  return static_cast<std::int64_t>(ReadNumber(rgs.Cell(row, kRgsLevel)));
}

// A query that fails partway gives an empty list, not the values read so far.
std::vector<std::string> Distinct(db::Connection& c, const char* sql) {
  std::vector<std::string> out;
  try {
    db::Statement st = c.prepare(sql);
    while (st.step()) out.push_back(st.getText(0));
  } catch (const db::Error&) {
    out.clear();
  }
  return out;
}

}  // namespace

const std::vector<std::string>& RgsVersionEntries() {
  static const std::vector<std::string> entries{"RGS 1.0", "RGS 1.1", "RGS 2.0", "RGS 3.0", "RGS 3.1", "RGS 3.2",
                                                "RGS 3.3", "RGS 3.4", "RGS 3.5", "RGS 3.6", "RGS 3.7"};
  return entries;
}

// An entry of three characters or fewer is used whole, so "3.7" also gives "37". The entries need
// one digit on each side of the point for the last three characters to hold the full version.
std::string RgsVersionCode(std::string_view entry) {
  std::string last(entry.size() > 3 ? entry.substr(entry.size() - 3) : entry);
  if (const auto dot = last.find('.'); dot != std::string::npos) last.erase(dot, 1);
  return last;
}

RgsEditor::RgsEditor(std::filesystem::path workingDatabase, std::filesystem::path resources)
    : data_(std::move(workingDatabase)), resources_(std::move(resources)) {
  // The last of the 11 entries, position 10, is "RGS 3.7" and matches the "37" that
  // sRGSversionSelected starts with. Open sets the same pair, so an entry added at the end needs
  // the code changed in step.
  iSELRGSversion = static_cast<std::int64_t>(RgsVersionEntries().size()) - 1;
}

void RgsEditor::Open() {
  // Cleared before connecting, so a database that cannot be opened leaves empty choices and not
  // those of an earlier Open.
  companies_.clear();
  years_.clear();
  try {
    db::Connection c(data_, db::OpenMode::ReadOnly);
    companies_ = Distinct(c, "select distinct companyIdent FROM Grootboek order by companyIdent");
    years_ = Distinct(c, "select distinct fiscalYear FROM Grootboek order by fiscalYear");
  } catch (const db::Error&) {
  }
  sRGSversionSelected = "37";
  iSELRGSversion = static_cast<std::int64_t>(RgsVersionEntries().size()) - 1;
  // Position -1 with empty text means there is nothing to select.
  iSELcompanyID = companies_.empty() ? -1 : 0;
  sSELcompanyID = companies_.empty() ? std::string() : companies_.front();
  iSELyear = years_.empty() ? -1 : 0;
  sSELyear = years_.empty() ? std::string() : years_.front();
  bChanged = false;
  btoonAlles = true;
  // Needs the selection set above, and must run before Refresh, which writes descriptions into the
  // rows loaded here.
  LoadGrootboek();
  Refresh();
}

void RgsEditor::LoadGrootboek() {
  grbDataset = Dataset();
  // The order of the heads must match GrbColumn, as cells are addressed by those numbers. The
  // fifth column starts blank and is filled by Checkreedsgemapt.
  for (const char* head : {"grbnr", "grbnm", "BR", "RGScd", "RGSom"}) grbDataset.AddHead(head, 1);
  try {
    db::Connection c(data_, db::OpenMode::ReadOnly);
    db::Statement st = c.prepare(
        "SELECT accID, accDesc, accTp, leadReference FROM Grootboek WHERE companyIdent = ? AND fiscalYear = ?");
    st.bind(1, sSELcompanyID);
    st.bind(2, sSELyear);
    while (st.step()) grbDataset.AddRow({st.getText(0), st.getText(1), st.getText(2), st.getText(3), ""});
  } catch (const db::Error&) {
    // An unreadable ledger leaves the list empty, as an empty one would.
  }
}

void RgsEditor::Checkreedsgemapt() {
  const auto file = resources_ / ("RGS" + sRGSversionSelected + ".sqlite");
  std::error_code ec;
  // A missing reference file leaves both the chart and the descriptions untouched.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  try {
    db::Connection ref(file, db::OpenMode::ReadOnly);
    Dataset list;
    for (const char* head : {"cd", "niv", "aan", "oms"}) list.AddHead(head, 1);
    // Children depends on file order: it takes the rows after a parent as its subtree, so the
    // chart must be read by rowid and not sorted otherwise.
    db::Statement st = ref.prepare("SELECT Referentiecode, Nivo, Omschrijving FROM RGScodes ORDER BY rowid");
    while (st.step()) {
      const std::string level = st.getText(1);
      // Marks the rows TreeTop returns: levels 1 and 2 get "1", level 3 and deeper get "0".
      list.AddRow({st.getText(0), level, ReadNumber(level) < 3 ? "1" : "0", st.getText(2)});
    }
    // Descriptions by the whole code: a longer code never shows the text of
    // the code its first characters happen to spell.
    db::Statement find = ref.prepare("SELECT Omschrijving FROM RGScodes WHERE Referentiecode = ?");
    for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r) {
      // Blanks around a code are ignored for the lookup only; the code cell itself keeps them.
      const std::string code = Trim(grbDataset.Cell(r, kGrbCode));
      // The statement is reused for each account, so it is reset before a new code is bound.
      find.reset();
      find.bind(1, code);
      // Written for each account, also without a match, so a code unknown to this version loses
      // the description an earlier version gave it.
      grbDataset.AddCell(!code.empty() && find.step() ? find.getText(0) : std::string(), r, kGrbDescription);
    }
    // The new chart takes the old one's place only after the reads and lookups have succeeded.
    rgsDataset = std::move(list);
  } catch (const db::Error&) {
    // A chart that cannot be read keeps the one shown before.
  }
}

// Gives row numbers of grbDataset, not positions in the filtered list, so they can be passed to
// Assign unchanged.
std::vector<std::int64_t> RgsEditor::ShownAccounts() const {
  std::vector<std::int64_t> out;
  for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r)
    if (btoonAlles || grbDataset.Cell(r, kGrbCode).empty()) out.push_back(r);
  return out;
}

std::vector<std::int64_t> RgsEditor::TreeTop() const {
  std::vector<std::int64_t> out;
  for (std::int64_t r = 1; r <= rgsDataset.rowcount; ++r)
    if (rgsDataset.Cell(r, kRgsShown) == "1") out.push_back(r);
  return out;
}

// Works on the order of the rows alone. For a parent of level 2 followed by levels 3, 4, 3, 2, the
// result is the two rows of level 3: the 4 is skipped as a grandchild and the final 2 ends the
// search.
std::vector<std::int64_t> RgsEditor::Children(std::int64_t rgsRow) const {
  std::vector<std::int64_t> out;
  if (rgsRow < 1 || rgsRow > rgsDataset.rowcount) return out;
  const std::int64_t level = Level(rgsDataset, rgsRow);
  // Rows of level 4 or deeper report no children, which keeps deeper codes out of the tree.
  if (level >= kDeepestShownLevel) return out;
  for (std::int64_t r = rgsRow + 1; r <= rgsDataset.rowcount; ++r) {
    const std::int64_t l = Level(rgsDataset, r);
    if (l <= level) break;  // the subtree ends here
    if (l == level + 1) out.push_back(r);
  }
  return out;
}

bool RgsEditor::Assign(const std::vector<std::int64_t>& accountRows, std::int64_t rgsRow) {
  // Both checks come before the first write, so one bad row number refuses the whole call and no
  // account is left half assigned.
  if (rgsRow < 1 || rgsRow > rgsDataset.rowcount) return false;
  for (std::int64_t r : accountRows)
    if (r < 1 || r > grbDataset.rowcount) return false;
  const std::string code(rgsDataset.Cell(rgsRow, kRgsCode));
  const std::string description(rgsDataset.Cell(rgsRow, kRgsDescription));
  for (std::int64_t r : accountRows) {
    grbDataset.AddCell(code, r, kGrbCode);
    grbDataset.AddCell(description, r, kGrbDescription);
  }
  bChanged = true;
  return true;
}

// The version text and the codes are stored together or not at all, so the database never names a
// version that its codes were not saved with. A failure returns before the flag and the cache are
// touched.
std::optional<std::string> RgsEditor::UpdateRGSADF() {
  // Held for the store only; the codes stay unsaved when a job has the folder.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data_));
  if (!lock.held()) return lock.problem();
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data_);
    db::Transaction tx(c);
    // SelectVersion takes only shipped versions, so this is the version of
    // the reference the codes were taken from.
    const std::string version = RgsVersionEntries().at(static_cast<size_t>(iSELRGSversion));
    c.execute("UPDATE Algemeen SET RGSVersion = ? WHERE companyIdent = ? AND fiscalYear = ?", version, sSELcompanyID,
              sSELyear);
    db::Statement st =
        c.prepare("UPDATE Grootboek SET leadReference = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?");
    // Rows are written whether they changed or not, and an empty code overwrites the stored one.
    for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r) {
      st.reset();
      st.bind(1, std::string(grbDataset.Cell(r, kGrbCode)));
      st.bind(2, std::string(grbDataset.Cell(r, kGrbNr)));
      st.bind(3, sSELcompanyID);
      st.bind(4, sSELyear);
      st.run();
    }
    tx.commit();
  } catch (const std::exception& e) {
    return std::string("Databasefout: ") + e.what();
  }
  // Cleared only after the commit; after a failure the codes still count as unsaved.
  bChanged = false;
  // Cached reports show RGS codes; they must not keep the old ones.
  DatasetCACHE::DatasetCacheDelete();
  return std::nullopt;
}

void RgsEditor::SelectCompany(std::int64_t position) {
  // Also refuses -1, the position that stands for no selection.
  if (position < 0 || position >= static_cast<std::int64_t>(companies_.size())) return;
  iSELcompanyID = position;
  sSELcompanyID = companies_[static_cast<size_t>(position)];
  // Reloading replaces the account table, so codes not yet stored are lost at this point.
  LoadGrootboek();
  Refresh();
}

void RgsEditor::SelectYear(std::int64_t position) {
  if (position < 0 || position >= static_cast<std::int64_t>(years_.size())) return;
  iSELyear = position;
  sSELyear = years_[static_cast<size_t>(position)];
  LoadGrootboek();
  Refresh();
}

// Position 10 is "RGS 3.7", which leads to "RGS37.sqlite". Checkreedsgemapt builds the same name
// from sRGSversionSelected, so the two must keep one pattern.
bool RgsEditor::VersionShipped(std::int64_t position) const {
  if (position < 0 || position >= static_cast<std::int64_t>(RgsVersionEntries().size())) return false;
  const auto file = resources_ / ("RGS" + RgsVersionCode(RgsVersionEntries()[static_cast<size_t>(position)]) + ".sqlite");
  std::error_code ec;
  // With the error code passed in, a folder that cannot be read counts as not shipped and does not
  // throw.
  return std::filesystem::is_regular_file(file, ec);
}

std::string RgsEditor::ShippedVersionsText() const {
  std::string out;
  for (std::int64_t p = 0; p < static_cast<std::int64_t>(RgsVersionEntries().size()); ++p)
    if (VersionShipped(p)) out += (out.empty() ? "" : ", ") + RgsVersionEntries()[static_cast<size_t>(p)];
  return out;
}

std::string RgsEditor::NotShippedMessage(std::int64_t position) const {
  // A position outside the entries still gives a full sentence, starting with "Deze versie".
  const std::string entry = position >= 0 && position < static_cast<std::int64_t>(RgsVersionEntries().size())
                                ? RgsVersionEntries()[static_cast<size_t>(position)]
                                : std::string("Deze versie");
  const std::string shipped = ShippedVersionsText();
  return entry + " is niet beschikbaar: de referentietabel van deze versie wordt niet meegeleverd. " +
         (shipped.empty() ? std::string("Er wordt geen RGS-versie meegeleverd.")
                          : "Beschikbaar: " + shipped + ".");
}

bool RgsEditor::SelectVersion(std::int64_t position) {
  // Codes are always taken from the tree shown; a version without its
  // reference would show another version's tree under its own name.
  if (!VersionShipped(position)) return false;
  // These two fields must change together: UpdateRGSADF stores the version text found by the
  // position, while Checkreedsgemapt opens the file named by the code. The accounts are not
  // reloaded, so unsaved codes stay and get their descriptions from the new chart.
  iSELRGSversion = position;
  sRGSversionSelected = RgsVersionCode(RgsVersionEntries()[static_cast<size_t>(position)]);
  Refresh();
  return true;
}

bool RgsEditor::SaveMask(const std::filesystem::path& file) const {
  // The code is the text after the last "|", so any account number can be
  // written as it is; a code with "|" or a value with a line break could
  // not be read back as written.
  for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r) {
    const std::string_view code = grbDataset.Cell(r, kGrbCode);
    const std::string_view account = grbDataset.Cell(r, kGrbNr);
    // Accounts without a code are not written, so their numbers are not checked either.
    if (code.empty()) continue;
    if (code.find_first_of("|\r\n") != std::string_view::npos || account.find_first_of("\r\n") != std::string_view::npos)
      return false;
  }
  try {
    // Opened only after the check of all rows, so a refused value leaves the target file
    // untouched. Account 1000 with code X becomes the line "1000|X".
    StagedFile out(file);
    for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r) {
      const std::string_view code = grbDataset.Cell(r, kGrbCode);
      if (code.empty()) continue;
      out.Append(grbDataset.Cell(r, kGrbNr));
      out.Append('|');
      out.Append(code);
      out.Append("\r\n");
    }
    out.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RgsEditor::ApplyMask(const std::filesystem::path& file, std::vector<std::int64_t>* unread) {
  // Binary mode keeps the CR on every platform; it is removed by hand below.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // Accounts ab100 and AB100 are two accounts: a line goes to the account
  // written exactly so, and to one in another letter case only when that
  // one is the only such account.
  std::map<std::string, std::vector<std::int64_t>, std::less<>> exact, caseBlind;
  // The row lists allow for an account number that occurs more than once: its rows then get the
  // code together.
  for (std::int64_t r = 1; r <= grbDataset.rowcount; ++r) {
    const std::string account(grbDataset.Cell(r, kGrbNr));
    exact[account].push_back(r);
    caseBlind[ToLowerUtf8(account)].push_back(r);
  }
  std::string line;
  std::int64_t number = 0;
  for (bool first = true; std::getline(in, line); first = false) {
    // Counted before any line is skipped, so the numbers in unread match the lines of the file,
    // blank ones included.
    ++number;
    // A byte-order mark would make the first account number unknown.
    if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Codes hold no "|": the last one splits, whatever the account holds.
    const auto bar = line.rfind('|');
    if (bar == std::string::npos) {
      // Blank lines are passed over silently; only lines with text are reported.
      if (unread && !Trim(line).empty()) unread->push_back(number);
      continue;
    }
    const std::string account = Trim(std::string_view(line).substr(0, bar));
    // The code is taken exactly as written, while the account is trimmed. A line such as "1000|"
    // holds an empty code and clears the one account 1000 had.
    const std::string code = line.substr(bar + 1);
    const std::vector<std::int64_t>* rows = nullptr;
    // An exact match wins, and the search without regard to case runs only when there is none.
    if (const auto it = exact.find(account); it != exact.end()) {
      rows = &it->second;
    } else if (const auto blind = caseBlind.find(ToLowerUtf8(account)); blind != caseBlind.end()) {
      // Unique means one account number, however often it is listed.
      const std::string_view one = grbDataset.Cell(blind->second.front(), kGrbNr);
      bool unique = true;
      // With ab100 and AB100 both in the ledger, a line for Ab100 matches neither exactly and is
      // ambiguous, so it is skipped. With ab100 listed twice and no other spelling, both rows get
      // the code.
      for (std::int64_t r : blind->second) unique = unique && grbDataset.Cell(r, kGrbNr) == one;
      if (unique) rows = &blind->second;
    }
    // An account not in the ledger is skipped and not added to unread. When two lines name the
    // same account, the later one wins.
    if (rows)
      for (std::int64_t r : *rows) grbDataset.AddCell(code, r, kGrbCode);
  }
  // Applied codes are not stored yet: a switch must ask before dropping them.
  bChanged = true;
  // Looks up the descriptions for the codes just applied, as the loop above writes only the codes.
  Refresh();
  return true;
}

// Names at most ten line numbers: 12 lines give the first ten followed by " en 2 andere". Noun and
// verb follow the total, so one line reads "Regel 4 van het masker kon".
std::string MaskLinesNotReadMessage(const std::vector<std::int64_t>& lines) {
  if (lines.empty()) return {};
  std::string list;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 10) {
      list += " en " + std::to_string(lines.size() - 10) + " andere";
      break;
    }
    list += (i ? ", " : "") + std::to_string(lines[i]);
  }
  return std::string(lines.size() == 1 ? "Regel " : "Regels ") + list + " van het masker " +
         (lines.size() == 1 ? "kon" : "konden") + " niet worden gelezen (geen \"|\" tussen grootboeknummer en code).";
}

}  // namespace sorvex::editors
