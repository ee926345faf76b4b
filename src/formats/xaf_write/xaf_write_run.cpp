/*
 * Builds the error blocks of a write and repeats a write for each chosen administration. The
 * blocks for a file failure and for an abort both go through WriteRun::Fail, which adds the head,
 * the rows and the closing dashes. WriteEachAdministration first reads the choice over a
 * connection of its own, then hands the caller's function an output path and a scope, and ends
 * with a list of the files when there are several.
 */
#include "formats/xaf_write/xaf_write_run.h"

#include "core/error_report.h"

namespace sorvex::xafwrite {

namespace ADF = DeclaratiesADF;

namespace {

const char* kWriteFailureText =
    "Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
    "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
    "op te slaan.";
const char* kAbortedText = "Het schrijven van de auditfile is afgebroken; er is geen bestand aangemaakt.";

std::string regelRow(std::int64_t row) { return "Regel                             : " + std::to_string(row); }

}  // namespace

WriteRun::WriteRun() : adfType(ADF::sADFtype.get()), software(ADF::sADFsoftware.get()) {}

void WriteRun::Fail(std::int64_t number, std::string_view message, std::initializer_list<std::string> site) const {
  AddWriteErrorHead(adfType, software, number, message);
  for (const auto& row : site) ErrorModule::AddERRORrow(row);
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
  // Stored last and with release order, so a thread that sees the flag through an acquire load
  // also sees the block's rows.
  if (finishedAlsoOnFailure) ADF::bADFklaar.store(true, std::memory_order_release);
}

// The caller passes the row, because with buffered output the live counter can be ahead of what
// the file holds; AddAbortFailure reads that counter itself.
void AddFileFailure(const WriteRun& run, std::int64_t number, std::string_view message, std::int64_t reached) {
  run.Fail(number, message, {regelRow(reached), "", kWriteFailureText, ""});
}

void AddAbortFailure(const WriteRun& run, std::int64_t number, std::string_view message) {
  run.Fail(number, message, {regelRow(ADF::iADFcurrent.load()), "", kAbortedText, ""});
}

void AddAdministrationFiles(const WriteRun& run, const std::vector<std::filesystem::path>& written,
                            const std::vector<std::string>& linesInEveryYear) {
  // Both the count and the list come from the filtered paths, so they agree when a written file is
  // no longer there.
  const std::vector<std::filesystem::path> files = ExistingFiles(written);
  AddWriteErrorHead(run.adfType, run.software, 6,
                    "er zijn meerdere administraties geladen: per administratie een eigen auditfile geschreven (" +
                        std::to_string(files.size()) + " bestanden)");
  for (const auto& f : files) ErrorModule::AddERRORrow("Bestand                       : " + f.string());
  for (const auto& r : linesInEveryYear) ErrorModule::AddERRORrow(r);
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
}

bool WriteEachAdministration(const std::filesystem::path& database, const std::filesystem::path& output,
                             const ScopedWrite& write) {
  AdministrationChoice choice;
  std::error_code ec;
  if (std::filesystem::is_regular_file(database, ec)) {
    try {
      // Closed again at the end of the try block, before `write` is called.
      db::Connection conn(database, db::OpenMode::ReadOnly);
      choice = ChooseAdministrations(conn);
    } catch (const db::Error&) {
      // The write itself reports a database it cannot open.
    }
  }
  const WriteRun run;
  if (choice.selectsNothing()) {
    sorvex::database::ReportFilterSelectsNothing(run.adfType);
    return false;
  }
  // The empty scope stands for the whole database; `write` must test it, since calling an empty
  // std::function throws.
  if (!choice.scoped()) return write(output, {});
  std::vector<std::filesystem::path> written;
  bool all = true;
  const std::vector<std::filesystem::path> outputs = AdministrationOutputs(output, choice.chosen);
  for (std::size_t i = 0; i < choice.chosen.size(); ++i) {
    const Administration& admin = choice.chosen[i];
    const std::filesystem::path one = choice.several() ? outputs[i] : output;
    // Each administration's blocks name it and its own software.
    std::optional<ErrorModule::AdministrationScope> named;
    // Ends with the loop body, so the closing list falls outside the last administration's name.
    if (choice.several()) named.emplace(AdministrationLabel(admin), admin.software);
    // The scope refers to an element of choice.chosen and must not be kept after this function
    // returns.
    if (write(one, [&admin](db::Connection& c) { ScopeToAdministration(c, admin); }))
      written.push_back(one);
    else
      all = false;
    // A stop returns at once, without the list, though files already finished are not removed
    // here. A failure only clears `all`: if the second of three fails, the third is still written
    // and the result is false.
    if (job::StopRequested()) return false;
  }
  if (choice.several()) AddAdministrationFiles(run, written, choice.linesInEveryYear);
  return all;
}

}  // namespace sorvex::xafwrite
