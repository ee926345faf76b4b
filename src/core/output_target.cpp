#include "core/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "core/db.h"
#include "core/module_state.h"

namespace sorvex {

namespace fs = std::filesystem;

namespace {

std::mutex guardedMutex;
std::vector<fs::path> guardedInputs;

std::vector<fs::path> GuardedList() {
  std::lock_guard lock(guardedMutex);
  return guardedInputs;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : c;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The window sets the working database; the command line only the data
// folder that holds it.
fs::path WorkingDatabase() {
  fs::path working = DeclaratiesADF::fADFdb.get();
  if (working.empty() && !DECLenFUNCTIES::fappDATA.empty()) working = DECLenFUNCTIES::fappDATA / "data.sqlite";
  return working;
}

// The longest name a folder takes (the file system's own limit where it
// can be asked).
std::size_t NameLimit(const fs::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::string LengthProblem(const fs::path& target) {
  std::error_code ec;
  const fs::path full = fs::absolute(target, ec).lexically_normal();
  const std::string text = ec ? target.string() : full.string();
  if (text.size() >= PATH_MAX)
    return "Het pad van het uitvoerbestand is te lang: " + std::to_string(text.size()) +
           " bytes, het systeem staat er ten hoogste " + std::to_string(PATH_MAX - 1) + " toe.";
  fs::path folder = "/";
  for (const fs::path& part : full) {
    const std::string name = part.string();
    if (name == "/") continue;
    const std::size_t limit = NameLimit(fs::is_directory(folder, ec) ? folder : fs::path("/"));
    if (name.size() > limit)
      return "De naam " + std::string(name == full.filename().string() ? "van het uitvoerbestand" : "van een map") +
             " is te lang: " + std::to_string(name.size()) + " bytes, het bestandssysteem staat er ten hoogste " +
             std::to_string(limit) + " toe (" + name + ").";
    folder /= part;
  }
  return {};
}

}  // namespace

std::vector<fs::path> LoadedInputFiles(const fs::path& workingDatabase) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (workingDatabase.empty() || !fs::is_regular_file(workingDatabase, ec)) return files;
  try {
    db::Connection conn(workingDatabase, db::OpenMode::ReadOnly);
    auto st = conn.prepare("SELECT info FROM Generiek WHERE veld LIKE 'sourcefile%' AND info <> '' ORDER BY veld");
    while (st.step()) files.emplace_back(std::string(st.getTextView(0)));
  } catch (const db::Error&) {
    // A database without the summary (an older or foreign one) lists none.
  }
  return files;
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

namespace {

// The first bytes of a SQLite database, of its rollback journal and of its
// write-ahead log: whatever the name, such a file holds a database.
bool HasDatabaseHeader(const fs::path& target) {
  // Only a regular file is opened: opening a device or a pipe may block or
  // act.
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  unsigned char head[16] = {};
  ssize_t n = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      n = ::pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n >= 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0) return true;
  static constexpr unsigned char kJournal[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  if (n >= 8 && std::memcmp(head, kJournal, 8) == 0) return true;
  static constexpr unsigned char kWal[4] = {0x37, 0x7f, 0x06, 0x82};
  return n >= 4 && std::memcmp(head, kWal, 3) == 0 && (head[3] == 0x82 || head[3] == 0x83);
}

// The file name in capitals, without the ending of a database's journal,
// log or shared memory: the name of the database it belongs to.
std::string DatabaseNameOf(const fs::path& target) {
  std::string name = Upper(target.filename().string());
  for (const char* suffix : {"-JOURNAL", "-WAL", "-SHM"})
    if (name.size() > std::strlen(suffix) && name.ends_with(suffix)) name.resize(name.size() - std::strlen(suffix));
  return name;
}

// A parked copy of the working database (or its journal): a file named
// *.swap in the data folder or the folder the copies are parked in.
bool IsParkedCopy(const fs::path& target) {
  if (fs::path(DatabaseNameOf(target)).extension().string() != ".SWAP") return false;
  const fs::path folder = Canonical(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  for (const fs::path& parked : {DECLenFUNCTIES::fappDATA, fs::path(DeclaratiesADF::fSWAPfolder)}) {
    std::error_code ec;
    if (!parked.empty() && (Canonical(parked) == folder || fs::equivalent(parked, folder, ec))) return true;
  }
  return false;
}

// The settings database is encrypted: no header tells it from other bytes.
// A folder holding the program's settings or working database is a data
// folder, of this run or another (another user's, another window's): its
// databases and parked copies are the program's whatever data folder this
// run uses.
bool InAnotherDataFolder(const fs::path& target) {
  const std::string name = DatabaseNameOf(target);
  if (name != "MAIN.SQLITE" && name != "DATA.SQLITE" && !name.ends_with(".SWAP")) return false;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  for (const char* database : {"main.sqlite", "data.sqlite"})
    if (fs::is_regular_file(folder / database, ec)) return true;
  return false;
}

}  // namespace

bool IsProgramDatabase(const fs::path& target) {
  if (IsParkedCopy(target) || HasDatabaseHeader(target) || InAnotherDataFolder(target)) return true;
  std::vector<fs::path> databases;
  if (!DECLenFUNCTIES::fappDATA.empty()) {
    databases.push_back(DECLenFUNCTIES::fappDATA / "main.sqlite");
    databases.push_back(DECLenFUNCTIES::fappDATA / "data.sqlite");
  }
  if (!DECLenFUNCTIES::DBfolderALG.empty()) databases.push_back(DECLenFUNCTIES::DBfolderALG);
  if (const fs::path working = DeclaratiesADF::fADFdb.get(); !working.empty()) databases.push_back(working);
  const fs::path wanted = Canonical(target);
  for (const fs::path& db : databases) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      const fs::path file = db.string() + suffix;
      if (Canonical(file) == wanted || IsSameFile(file, target)) return true;
    }
  }
  return false;
}

GuardedInputs::GuardedInputs(std::vector<fs::path> inputs) {
  std::lock_guard lock(guardedMutex);
  guardedInputs = std::move(inputs);
}

GuardedInputs::~GuardedInputs() {
  std::lock_guard lock(guardedMutex);
  guardedInputs.clear();
}

std::string OutputTargetProblem(const fs::path& target, const std::vector<fs::path>& inputs) {
  if (target.empty() || target.filename().empty())
    return "Er is geen naam voor het uitvoerbestand opgegeven.";
  if (std::string problem = LengthProblem(target); !problem.empty()) return problem;
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const fs::file_status folderStatus = fs::status(folder, ec);
  if (!fs::exists(folderStatus))
    return "De map voor het uitvoerbestand bestaat niet: " + folder.string();
  if (!fs::is_directory(folderStatus))
    return "Het uitvoerbestand ligt niet in een map: " + folder.string();
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "In de map voor het uitvoerbestand mag niet geschreven worden: " + folder.string();
  if (IsProgramDatabase(target))
    return "Het uitvoerbestand is een database van het programma zelf en wordt niet overschreven: " +
           target.string();

  const fs::file_status targetStatus = fs::status(target, ec);
  if (fs::exists(targetStatus)) {
    if (fs::is_directory(targetStatus))
      return "Het uitvoerbestand is een map: " + target.string();
    if (!fs::is_regular_file(targetStatus))
      return "Het uitvoerbestand is geen gewoon bestand (apparaat, pipe of socket): " + target.string();
    std::vector<fs::path> all = inputs;
    for (fs::path& g : GuardedList()) all.push_back(std::move(g));
    // The files the loaded administrations were read from.
    for (fs::path& loaded : LoadedInputFiles(WorkingDatabase())) all.push_back(std::move(loaded));
    for (const fs::path& input : all) {
      if (IsSameFile(target, input))
        return "Het uitvoerbestand is ook een invoerbestand en wordt niet overschreven: " + target.string();
    }
    // Replacing would take away the protection the user gave the file.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                              ::access(target.c_str(), W_OK) != 0))
      return "Het uitvoerbestand is alleen-lezen en wordt niet overschreven: " + target.string();
  }
  return {};
}

namespace {

// The number of part `file` of a split export of `output`, when its name is
// one: the name without the extension, "_", at least three digits, the
// extension in capitals.
std::optional<std::int64_t> PartNumber(const fs::path& file, const fs::path& output, std::string_view partExtension) {
  const std::string ext = Upper(partExtension);
  std::string base = output.filename().string();
  if (const auto at = Upper(base).find(ext); at != std::string::npos) base.erase(at, ext.size());
  const std::string name = file.filename().string();
  if (name.size() < base.size() + 1 + 3 + ext.size() || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '_' || !name.ends_with(ext))
    return std::nullopt;
  const std::string digits = name.substr(base.size() + 1, name.size() - base.size() - 1 - ext.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // More digits than a number holds: a part no run writes.
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead != std::string::npos && digits.size() - lead > 18) return INT64_MAX;
  return lead == std::string::npos ? 0 : std::stoll(digits.substr(lead));
}

}  // namespace

bool IsPartFileName(const fs::path& file, const fs::path& output, std::string_view partExtension) {
  if (Canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path()) !=
      Canonical(output.parent_path().empty() ? fs::path(".") : output.parent_path()))
    return false;
  return PartNumber(file, output, partExtension).has_value();
}

std::string PartFileProblem(const fs::path& output, std::string_view partExtension,
                            const std::vector<fs::path>& inputs) {
  for (const fs::path& input : inputs) {
    std::error_code ec;
    if (fs::is_regular_file(input, ec) && IsPartFileName(input, output, partExtension))
      return "Een deelbestand van het uitvoerbestand zou een invoerbestand overschrijven: " + input.string();
  }
  return {};
}

std::vector<std::string> PartsNotWritten(const fs::path& output, std::string_view partExtension,
                                         std::int64_t written) {
  std::vector<std::pair<std::int64_t, std::string>> found;
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto n = PartNumber(it->path(), output, partExtension);
    if (n && *n > written) found.emplace_back(*n, it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace sorvex
