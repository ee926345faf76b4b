#pragma once
// The folder of the reference data files shipped with the program.
#include <filesystem>

namespace sorvex {

// The resources folder: the one set by SetResourceFolder, else the
// environment variable SORVEX_RESOURCES, else the build's resource folder.
std::filesystem::path ResourceFolder();
// Points the program (or a test) at another resources folder; an empty
// path returns to the default.
void SetResourceFolder(const std::filesystem::path& folder);

}  // namespace sorvex
