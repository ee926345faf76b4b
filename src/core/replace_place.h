#pragma once
// Where a file that the program replaces really lies. The user may keep the
// working database elsewhere (on an encrypted volume, say) and leave a link
// to it in the data folder: the new file is then made beside the file the
// link leads to and renamed onto it, so the link stays and no client data
// lands in the data folder.
#include <filesystem>
#include <string>

namespace sorvex {

struct ReplacePlace {
  // The file to build beside and rename onto: `file` itself when it is no
  // link, else what its links lead to. Empty when refused.
  std::filesystem::path real;
  // Why the file cannot be replaced in its own place (Dutch), e.g. a link
  // into a folder that is not there (a volume that is not mounted).
  std::string problem;
  bool ok() const { return problem.empty() && !real.empty(); }
};

ReplacePlace FindReplacePlace(const std::filesystem::path& file);

// The journal and log files SQLite keeps beside a database.
void RemoveJournalFiles(const std::filesystem::path& database);

}  // namespace sorvex
