#include "core/working_db_copy.h"

#include <system_error>

#include "core/module_state.h"
#include "core/output_target.h"
#include "core/settings_store.h"
#include "core/staged_file.h"
#include "core/user_notifier.h"

namespace sorvex {

namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination) {
  using Outcome = DbCopyResult::Outcome;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return {Outcome::NoSource, {}};
  if (sameFile(source, destination))
    return {Outcome::SameFile,
            "De werkdatabase kan niet over zichzelf heen gekopieerd worden. Kies een andere bestandsnaam."};

  // A folder, device or pipe under that name is refused, not replaced, and
  // the message says what is there.
  if (std::string problem = OutputTargetProblem(destination, {source}); !problem.empty()) {
    std::error_code statusError;
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, statusError)))
      return {Outcome::CannotReplace, std::move(problem)};
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + problem};
  }

  RemoveStaleStagingFiles(destination);
  const auto temp = StagingPathFor(destination);
  std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + ec.message()};
  }
  std::filesystem::rename(temp, destination, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return {Outcome::CannotReplace,
            "Kan het bestand niet overschrijven. Is deze wellicht geopend in een ander programma?"};
  }
  return {Outcome::Copied, {}};
}

}  // namespace sorvex

namespace DECLenFUNCTIES {

sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination) {
  using Outcome = sorvex::DbCopyResult::Outcome;
  const auto source = fappDATA / "data.sqlite";
  DeclaratiesADF::fADFdb = source;
  auto result = sorvex::CopyWorkingDatabase(source, destination);
  if (!result.message.empty()) sorvex::Notifier().Message(result.message);
  // Remembered only once the copy is really there.
  if (result.outcome == Outcome::Copied) SetALGEMEEN("SaveFolder", destination.parent_path().string());
  return result;
}

}  // namespace DECLenFUNCTIES
