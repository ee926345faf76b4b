#include "app/database_copy_import.h"

#include <array>
#include <exception>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "analysis/index_build.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/output_target.h"
#include "core/private_files.h"
#include "core/replace_place.h"
#include "core/working_db_copy.h"
#include "jobs/data_folder_lock.h"
#include "database/table_sets.h"

namespace sorvex::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotADatabase = "Het gekozen bestand is geen Sorvex database.";
constexpr const char* kDamaged = "Het gekozen bestand is beschadigd en kan niet worden ingelezen.";
constexpr const char* kNoAdministration = "Het gekozen bestand bevat geen administratie van Sorvex.";
constexpr const char* kSameFile = "Het gekozen bestand is de geopende database zelf.";
constexpr const char* kReplace =
    "De geopende administratie wordt vervangen door die uit het gekozen bestand. Weet u zeker dat u wilt doorgaan?";

bool HasSqliteHeader(const fs::path& file) {
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(file, std::ios::binary);
  std::array<char, 16> head{};
  if (!in.read(head.data(), head.size())) return false;
  return std::equal(head.begin(), head.end(), kMagic);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file is only read here, with settings that keep a crafted schema
// from running anything: no trusted schema functions, no writes.
enum class Check { Ok, Damaged, NoAdministration };
Check Inspect(const fs::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  c.exec("PRAGMA trusted_schema = OFF");
  c.exec("PRAGMA cell_size_check = ON");
  c.exec("PRAGMA query_only = ON");
  {
    auto st = c.prepare("PRAGMA integrity_check");
    if (!st.step() || st.getText(0) != "ok") return Check::Damaged;
  }
  std::set<std::string> tables;
  auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  while (st.step()) tables.insert(Lower(st.getText(0)));
  // The import summary, and the first table of one of the table sets.
  if (!tables.count("generiek")) return Check::NoAdministration;
  for (auto kind : {database::TableSetKind::Financial, database::TableSetKind::Payroll,
                    database::TableSetKind::PointOfSale, database::TableSetKind::Trips}) {
    const auto set = database::TableSet(kind);
    if (!set.empty() && tables.count(Lower(std::string(set.front().name)))) return Check::Ok;
  }
  return Check::NoAdministration;
}


}  // namespace

CopyImportOutcome ImportDatabaseCopy(const fs::path& chosen, const fs::path& dataFolder, UserNotifier& user) {
  const fs::path target = dataFolder / "data.sqlite";
  if (IsSameFile(chosen, target)) {
    user.Message(kSameFile);
    return CopyImportOutcome::SameFile;
  }
  if (!HasSqliteHeader(chosen)) {
    user.Message(kNotADatabase);
    return CopyImportOutcome::NotADatabase;
  }
  Check check = Check::Damaged;
  try {
    check = Inspect(chosen);
  } catch (const std::exception&) {
    check = Check::Damaged;
  }
  if (check == Check::Damaged) {
    user.Message(kDamaged);
    return CopyImportOutcome::Damaged;
  }
  if (check == Check::NoAdministration) {
    user.Message(kNoAdministration);
    return CopyImportOutcome::NotAnAdministration;
  }
  std::error_code ec;
  if (fs::exists(target, ec) && !user.Confirm(kReplace)) return CopyImportOutcome::Declined;
  // Never replace the working database under a running job.
  const jobs::DataFolderLock lock(dataFolder);
  if (!lock.held()) {
    user.Message(lock.problem());
    return CopyImportOutcome::Failed;
  }
  // Nor under the analyses' index build of the one it replaces.
  analysis::StopIndexBuild();

  // A working database kept elsewhere through a link is replaced there.
  const ReplacePlace place = FindReplacePlace(target);
  if (!place.ok()) {
    user.Message("De database kon niet worden ingelezen; de geopende administratie is ongewijzigd.\n" + place.problem);
    return CopyImportOutcome::Failed;
  }
  fs::path temp = place.real;
  temp += ".import-tmp";
  try {
    // Made for the user alone when missing; a folder the user named keeps its mode.
    if (std::error_code missing; !fs::exists(dataFolder, missing)) MakePrivateFolder(dataFolder);
    // For the user alone, as every database in the data folder.
    if (const std::string problem = CopyFileContents(chosen, temp, nullptr); !problem.empty())
      throw std::runtime_error(problem);
    // A journal left by the old database must never be applied to the new one.
    RemoveJournalFiles(place.real);
    if (place.real != target) RemoveJournalFiles(target);
    fs::rename(temp, place.real);
  } catch (const std::exception& e) {
    fs::remove(temp, ec);
    user.Message("De database kon niet worden ingelezen; de geopende administratie is ongewijzigd.\n" +
                 std::string(e.what()));
    return CopyImportOutcome::Failed;
  }
  // Stored reports of the copy may stem from another program version or
  // from data changed since; they are computed afresh.
  DatasetCACHE::DatasetCacheDelete();
  return CopyImportOutcome::Imported;
}

}  // namespace sorvex::app
