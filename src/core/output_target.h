#pragma once
// Checks an output path before anything is read or written: a job must not
// replace its own input, a device, a pipe or a folder, and should fail before
// the working database is touched when the target cannot be written.
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex {

// Empty when `target` can be written as a regular file; otherwise a Dutch
// message that says what is wrong. `inputs` are the files the job reads.
std::string OutputTargetProblem(const std::filesystem::path& target,
                                const std::vector<std::filesystem::path>& inputs = {});

// True when both paths name one existing file (also through links or "..").
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace sorvex
