#pragma once
// The data folder and every file the program keeps there are for the user
// alone (folder 0700, files 0600): other users of the machine may be able
// to enter the home folder. Modes are given when a file is made, whatever
// the umask; what an earlier version made is tightened at start.
#include <filesystem>
#include <functional>
#include <string>

namespace sorvex {

inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Makes the folder (its parents as the system makes them) with mode 0700,
// or takes group and other rights away from the one there. 0 or errno.
int MakePrivateFolder(const std::filesystem::path& folder);

// Makes an empty file with mode 0600 when nothing stands under the name
// (an SQLite database starts as an empty file): SQLite's own journal and
// log files then take the same mode. 0, EEXIST or another errno.
int CreatePrivateFile(const std::filesystem::path& file);

// Takes group and other rights away from the folder and from every regular
// file in it; links are left alone, except that the file a link named
// `linkedName` leads to (the working database kept elsewhere) is tightened
// too. Files of other owners are left as they are.
void TightenPrivateFolder(const std::filesystem::path& folder, const std::filesystem::path& linkedName = {});

// The same for a folder the user named (lokatie.ini), which may hold the
// user's own files: only the regular files `ours` names, and the file a
// link named `linkedName` leads to; the folder keeps its mode.
void TightenOwnFiles(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& ours,
                     const std::filesystem::path& linkedName = {});

}  // namespace sorvex
