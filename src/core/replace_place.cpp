/*
 * Follows a file's links one step at a time to the path a new file must be renamed onto, and
 * separately deletes the side files of a database. The search only reads the disk, and sets at
 * most one of `real` and `problem`.
 */
#include "core/replace_place.h"

#include <system_error>

#include "core/file_error_text.h"

namespace sorvex {

namespace fs = std::filesystem;

ReplacePlace FindReplacePlace(const fs::path& file) {
  ReplacePlace out;
  fs::path at = file;
  // As many links as the system itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(at, ec);
    // A name that does not exist yet is accepted, so a first file can be made there, also at the
    // end of a link.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      out.problem = "Het bestand " + file.string() + " kan niet worden bekeken: " + FileErrorText(ec) + ".";
      return out;
    }
    if (!fs::is_symlink(st)) {
      // `at` differs from `file` once a link was followed, so the type and folder checks cover
      // link targets only; a plain path is returned without them.
      if (at != file && fs::exists(st) && !fs::is_regular_file(st)) {
        out.problem = "De koppeling " + file.string() + " wijst naar " + at.string() +
                      ", en dat is geen gewoon bestand. Er is niets vervangen.";
        return out;
      }
      const fs::path folder = at.parent_path().empty() ? fs::path(".") : at.parent_path();
      if (at != file && !fs::is_directory(folder, ec)) {
        out.problem = "Het bestand " + file.string() + " is een koppeling naar " + at.string() + ", maar de map " +
                      folder.string() +
                      " is er niet (is de schijf of het versleutelde volume aangekoppeld?). De gegevens worden "
                      "niet ergens anders neergezet; er is niets vervangen.";
        return out;
      }
      out.real = at;
      return out;
    }
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) {
      out.problem = "De koppeling " + file.string() + " kan niet worden gelezen: " + FileErrorText(ec) + ".";
      return out;
    }
    // A relative link counts from the folder that holds it: /a/x leading to ../b/y gives
    // /a/../b/y.
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  out.problem = "De koppeling " + file.string() + " wijst in een kring naar zichzelf terug. Er is niets vervangen.";
  return out;
}

// Connections to the database must be closed first, as a -wal file can hold committed changes not
// yet in the main file. A side file that is absent or cannot be removed is passed over.
void RemoveJournalFiles(const fs::path& database) {
  std::error_code ignored;
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    auto p = database;
    p += side;
    fs::remove(p, ignored);
  }
}

}  // namespace sorvex
