#pragma once
// Checks an output path before anything is read or written: a job must not
// replace its own input, the settings or working database, a device, a pipe
// or a folder, and should fail before the working database is touched when
// the target cannot be written.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// Empty when `target` can be written as a regular file; otherwise a Dutch
// message that says what is wrong: a name or path longer than the system
// takes, a folder that is missing or not writable, a program database, an
// input, or an existing file that is read-only. `inputs` are the files the
// job reads; the inputs of a running GuardedInputs scope and the files the
// loaded administrations were read from (as the working database records
// them) count too.
std::string OutputTargetProblem(const std::filesystem::path& target,
                                const std::vector<std::filesystem::path>& inputs = {});

// The files the administrations of the working database were read from, as
// its summary records them; none when it has no summary.
std::vector<std::filesystem::path> LoadedInputFiles(const std::filesystem::path& workingDatabase);

// True when both paths name one existing file (also through links or "..").
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `target` is (or would become) the settings database, the working
// database, a parked copy of it (*.swap in the data folder) or one of their
// journal files, or when it is any SQLite database by its first bytes; also
// the settings and working databases and parked copies of any other data
// folder (a folder holding main.sqlite or data.sqlite).
bool IsProgramDatabase(const std::filesystem::path& target);

// While it lives, every output check of the process also refuses these files
// (the inputs of a conversion); one scope at a time.
class GuardedInputs {
 public:
  explicit GuardedInputs(std::vector<std::filesystem::path> inputs);
  ~GuardedInputs();
  GuardedInputs(const GuardedInputs&) = delete;
  GuardedInputs& operator=(const GuardedInputs&) = delete;
};

// The part file names a split export builds from `output`: part n is
// `partName(n)`. True when `file` has such a name (any part number).
bool IsPartFileName(const std::filesystem::path& file, const std::filesystem::path& output,
                    std::string_view partExtension);

// The first input that a split export of `output` could write over; empty
// when none.
std::string PartFileProblem(const std::filesystem::path& output, std::string_view partExtension,
                            const std::vector<std::filesystem::path>& inputs);

// After an export wrote parts 1..`written` (0: no part, the output itself):
// the files beside `output` named as its parts with a higher number, which
// an earlier run or someone else put there, in the order of their numbers.
// They are left as they are; the export names them.
std::vector<std::string> PartsNotWritten(const std::filesystem::path& output, std::string_view partExtension,
                                         std::int64_t written);

}  // namespace sorvex
