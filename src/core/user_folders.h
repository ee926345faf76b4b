#pragma once
// Folders of the user's desktop session (XDG), for dialogs' start folders.
#include <filesystem>
#include <optional>

namespace sorvex::platform {

// The user's home folder ($HOME), when it names an existing folder.
std::optional<std::filesystem::path> HomeFolder();
// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else
// ~/Documents), when it exists.
std::optional<std::filesystem::path> DocumentsFolder();

}  // namespace sorvex::platform
