#pragma once
// A copy of the working database as a file of the user's choosing (".ADB"),
// byte for byte. The copy is written beside the destination under a
// temporary name and renamed when complete.
#include <filesystem>
#include <string>

namespace sorvex {

struct DbCopyResult {
  enum class Outcome {
    Copied,
    NoSource,       // there is no working database: nothing to do, nothing to say
    SameFile,       // the destination is the working database itself: refused
    CannotReplace,  // the destination exists and is no file to replace (a folder, device,
                    // pipe), or could not be replaced
    CopyFailed,     // reading the source or writing the copy failed
  };
  Outcome outcome = Outcome::Copied;
  std::string message;  // the Dutch text to show; empty for Copied and NoSource
};

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace sorvex

namespace DECLenFUNCTIES {

// What the database export does once the user has chosen the destination:
// points fADFdb at data.sqlite in the data folder, copies it, tells the user
// of a refusal or failure, and remembers the destination's folder as
// "SaveFolder" whenever a copy was tried.
sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination);

}  // namespace DECLenFUNCTIES
