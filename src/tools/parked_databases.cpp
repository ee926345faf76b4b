#include "tools/parked_databases.h"

#include <set>

#include <system_error>

#include "analysis/index_build.h"
#include "core/background_writes.h"
#include "core/db.h"
#include "core/file_error_text.h"
#include "core/replace_place.h"
#include "core/staged_file.h"
#include "core/working_db_copy.h"
#include "jobs/data_folder_lock.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "database/administration_identity.h"

namespace sorvex::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kColumns[] = {"Code", "Naam", "Jaar", "Datum", "Soort"};

std::optional<db::Connection> Settings() {
  try {
    return DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const db::Error&) {
    return std::nullopt;
  }
}

bool IsCodeChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string sUniekID(std::string_view name, std::string_view table) {
  // Only the two tables that hold codes; never a name from outside.
  const char* tableName = table == "Filters" ? "Filters" : "Swap";
  auto conn = Settings();
  if (!conn) return "NIL";
  std::string letters;
  for (char c : name) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (IsCodeChar(upper)) letters += upper;
    if (letters.size() == 4) break;
  }
  letters.append(4 - letters.size(), '0');
  auto count = conn->prepare(std::string("SELECT count(*) FROM ") + tableName + " WHERE Code = ?1");
  for (long long n = 1;; ++n) {
    std::string candidate = letters + (n < 10 ? "0" : "") + std::to_string(n);
    count.bind(1, candidate);
    const bool taken = count.step() && count.getInt(0) > 0;
    count.reset();
    if (!taken) return candidate;
  }
}

SwapFilter BuildSwapFilter(const std::array<std::string, 5>& cells) {
  return BuildLikeFilter(kColumns, cells, " WHERE ");
}

std::optional<std::vector<ParkedCopy>> ListParked(const SwapFilter& filter) {
  auto conn = Settings();
  if (!conn) return std::nullopt;
  std::vector<ParkedCopy> out;
  try {
    auto st = conn->prepare("SELECT Code, Naam, Jaar, Datum, Soort FROM Swap" + filter.where + " ORDER BY rowid");
    for (std::size_t i = 0; i < filter.values.size(); ++i) st.bind(static_cast<int>(i) + 1, filter.values[i]);
    while (st.step()) {
      auto text = [&](int c) { return st.isNull(c) ? std::string() : st.getText(c); };
      out.push_back({text(0), text(1), text(2), text(3), text(4)});
    }
  } catch (const db::Error&) {
    // No Swap table: nothing parked.
  }
  return out;
}

std::optional<fs::path> ParkedFile(const fs::path& folder, std::string_view code) {
  // Rows made elsewhere may hold any character ("(TES01"); only a code that
  // is no single name in the folder is refused.
  if (code.empty() || code.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
  return folder / (std::string(code) + ".swap");
}

ParkOutcome Park(const fs::path& folder, const std::string& name, const std::string& year, const std::string& kind,
                 const std::string& today, CopyControl* control) {
  auto conn = Settings();
  if (!conn) return {ParkEnd::NoSettings, {}, {}};
  const fs::path data = folder / "data.sqlite";
  std::error_code ec;
  if (!fs::is_regular_file(data, ec)) return {ParkEnd::NoWorkingDatabase, {}, {}};
  const std::string code = sUniekID(name, "Swap");
  const auto target = ParkedFile(folder, code);
  if (!target) return {ParkEnd::CopyFailed, {}, "geen geldige code"};
  // One consistent state of the data (never beside the index build), checked,
  // under a temporary name; a stale file under a new code holds nothing the
  // table knows of and is replaced.
  RemoveStaleStagingFiles(*target);
  const fs::path temp = StagingPathFor(*target);
  if (std::string problem = SnapshotDatabase(data, temp, control); !problem.empty()) {
    if (problem == kCopyCancelled) return {ParkEnd::Cancelled, code, {}};
    return {ParkEnd::CopyFailed, code, std::move(problem)};
  }
  fs::rename(temp, *target, ec);
  if (ec) {
    const std::string why = FileErrorText(ec);
    fs::remove(temp, ec);
    return {ParkEnd::CopyFailed, code, why};
  }
  try {
    conn->execute("INSERT INTO Swap (Code, Naam, Jaar, Datum, Soort) VALUES (?, ?, ?, ?, ?)", code, name, year,
                  today, kind);
  } catch (const db::Error& e) {
    fs::remove(*target, ec);
    return {ParkEnd::CopyFailed, code, db::UserCause(e)};
  }
  return {ParkEnd::Parked, code, {}};
}

RestoreOutcome Restore(const fs::path& folder, const std::string& code, CopyControl* control) {
  auto conn = Settings();
  if (!conn) return {RestoreEnd::NoSettings, {}};
  const auto source = ParkedFile(folder, code);
  std::error_code ec;
  const fs::file_status status = source ? fs::status(*source, ec) : fs::file_status(fs::file_type::not_found);
  if (status.type() == fs::file_type::not_found) {
    try {
      conn->execute("DELETE FROM Swap WHERE Code = ?", code);
    } catch (const db::Error&) {
    }
    return {RestoreEnd::Missing, {}};
  }
  // A file that is there but cannot be looked at keeps its row.
  if (ec) return {RestoreEnd::CopyFailed, FileErrorText(ec)};
  if (status.type() != fs::file_type::regular) return {RestoreEnd::CopyFailed, source->filename().string() + " is geen bestand"};
  // No job may read into or replace the working database meanwhile, and no
  // start of the program may take the copy for a leftover.
  const jobs::DataFolderLock lock(folder);
  if (!lock.held()) return {RestoreEnd::CopyFailed, lock.problem()};
  // A working database kept elsewhere through a link is replaced there.
  const ReplacePlace place = FindReplacePlace(folder / "data.sqlite");
  if (!place.ok()) return {RestoreEnd::CopyFailed, place.problem};
  const fs::path data = place.real;
  fs::path temp = data;
  temp += ".restore";
  if (std::string problem = CopyFileContents(*source, temp, control); !problem.empty()) {
    if (problem == kCopyCancelled) return {RestoreEnd::Cancelled, {}};
    return {RestoreEnd::CopyFailed, std::move(problem)};
  }
  // A damaged copy never takes the place of the working database.
  if (std::string problem = CheckDatabaseWhole(temp, control); !problem.empty()) {
    RemoveDatabaseFiles(temp);
    if (problem == kCopyCancelled) return {RestoreEnd::Cancelled, {}};
    return {RestoreEnd::NotADatabase, std::move(problem)};
  }
  // The analyses' index build of the database being replaced stops first.
  analysis::StopIndexBuild();
  fs::rename(temp, data, ec);
  if (ec) {
    const std::string why = FileErrorText(ec);
    fs::remove(temp, ec);
    return {RestoreEnd::CopyFailed, why};
  }
  // A journal of the replaced database must not be played into the copy.
  RemoveJournalFiles(data);
  return {};
}

LoadedAdministration DescribeLoaded(const fs::path& data, const std::string& kind) {
  LoadedAdministration out;
  std::error_code ec;
  if (!fs::is_regular_file(data, ec)) {
    out.name = "geen auditfile geopend";
    return out;
  }
  // Year, name, the name's second part, identifier; "" where a kind has none.
  struct Query {
    const char* kind;
    const char* sql;
  };
  static constexpr Query kQueries[] = {
      {"FIN", "SELECT fiscalYear, companyName, NULL, companyIdent FROM Algemeen LIMIT 1"},
      {"SAL", "SELECT Algemeen.Bljr, Inhoudingsplichtige.Nm, Inhoudingsplichtige.TwDlNm, NULL "
              "FROM Algemeen, Inhoudingsplichtige LIMIT 1"},
      {"POS", "SELECT fiscalYear, companyName, NULL, companyIdent FROM Algemeen LIMIT 1"},
      {"RIT", "SELECT reportingStartDateTime, employerName, NULL, registrationNr FROM Algemeen LIMIT 1"},
  };
  std::string identifier;
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    const Query* query = nullptr;
    for (const auto& q : kQueries)
      if (EqualsNoCase(kind, q.kind)) query = &q;
    if (query) {
      auto st = c.prepare(query->sql);
      if (st.step()) {
        if (!st.isNull(0)) out.year = st.getText(0);
        if (!st.isNull(1)) out.name = st.getText(1);
        if (!st.isNull(2)) out.name += st.getText(2);
        if (!st.isNull(3)) identifier = st.getText(3);
      }
    }
    out.kind = kind;
    // A code the program made up for a company is no identifier to show.
    if (!identifier.empty()) identifier = database::OwnCompanyIdent(c, identifier, out.year);
    // Several administrations: the copy is named after all of them (their
    // count beyond a few), so it never looks like a copy of the first alone.
    // The recorded administrations tell them for every kind; a database
    // without them, its financial or point-of-sale headers.
    if (query) {
      std::vector<std::pair<std::string, std::string>> rows;  // code and year
      std::vector<std::string> held;
      const auto take = [&](const std::string& sql) {
        auto all = c.prepare(sql);
        while (all.step()) {
          held.push_back(all.getText(0));
          rows.emplace_back(all.getText(1), all.getText(2));
        }
      };
      if (c.tableExists(database::kIdentityTable)) {
        std::string sql = "SELECT ifnull(companyName, ''), ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM ";
        sql += db::quoteIdent(database::kIdentityTable);
        sql += " ORDER BY rowid";
        take(sql);
      }
      if (held.empty() && (EqualsNoCase(kind, "FIN") || EqualsNoCase(kind, "POS")))
        take("SELECT ifnull(companyName, ''), ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM Algemeen "
             "GROUP BY 1, 2, 3 ORDER BY MIN(rowid)");
      std::set<std::string> years;
      for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string ident = database::OwnCompanyIdent(c, rows[k].first, rows[k].second);
        const std::string& year = rows[k].second;
        held[k] += (ident.empty() ? "" : " (" + ident + ")") + (year.empty() ? "" : " " + year);
        if (!year.empty()) years.insert(year);
      }
      if (held.size() > 1) {
        out.name.clear();
        if (held.size() <= kMostNamedParked) {
          for (const auto& h : held) out.name += (out.name.empty() ? "" : " + ") + h;
        } else {
          out.name = held.front() + " + " + std::to_string(held.size() - 1) + " andere administraties";
        }
        out.year.clear();
        for (const auto& y : years) out.year += (out.year.empty() ? "" : ", ") + y;
        return out;
      }
    }
  } catch (const db::Error&) {
    // What was read stays; the kind and the identifier are not shown.
    return out;
  }
  if (!identifier.empty()) out.name += " (" + identifier + ")";
  return out;
}

bool DeleteParked(const fs::path& folder, const std::string& code) {
  auto conn = Settings();
  if (!conn) return false;
  std::error_code ec;
  // A file that stays keeps its row, so it is not lost from sight; only a
  // file is removed, never a folder in its place.
  if (const auto file = ParkedFile(folder, code)) {
    const fs::file_status status = fs::symlink_status(*file, ec);
    if (status.type() != fs::file_type::not_found) {
      if (ec || status.type() != fs::file_type::regular) return false;
      if (!fs::remove(*file, ec) || ec) return false;
    }
  }
  try {
    conn->execute("DELETE FROM Swap WHERE Code = ?", code);
  } catch (const db::Error&) {
    return false;
  }
  return true;
}

}  // namespace sorvex::tools
