#pragma once
// The report in which a job collects what went wrong, shown to the user when
// the job has ended. Rows are appended on the worker thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "core/guarded.h"

namespace ErrorModule {

inline std::atomic<bool> bIsError{false};
inline sorvex::Guarded<std::vector<std::string>> sErrorData;
inline sorvex::Guarded<std::string> sERRORLanguage{std::string("EN")};

// Empties the report, clears bIsError and writes the six header rows.
void ResetERROR();
// Appends one row with carriage returns and line feeds removed.
void AddERRORrow(std::string_view row);

// Copy of the rows (for the window and the command line).
std::vector<std::string> Rows();
// The rows joined by line feeds.
std::string ReportText();

// The Windows 11 rule applied to a version text.
std::string AdjustVersionText(std::string v);

// The three heading rows of a reader's or writer's block ("READ" or "WRITE"),
// four inside an AdministrationScope.
void AddBlockHeading(std::string_view action, std::string_view adfType, std::string_view software);

// While one administration of a run over several is written, the blocks
// added name it, and the software of its own header instead of the loaded
// file's ("Administratie. : K1 2023 (Naam)"). One at a time, on the job's
// thread; the previous one is back when the scope ends.
class AdministrationScope {
 public:
  AdministrationScope(std::string label, std::string software);
  ~AdministrationScope();
  AdministrationScope(const AdministrationScope&) = delete;
  AdministrationScope& operator=(const AdministrationScope&) = delete;

 private:
  std::optional<std::pair<std::string, std::string>> previous_;
};
// Heading, "Foutcode / naam ..." row, empty row and the closing dashes for a
// caught error; sets bIsError.
// A message that says the disk is full ("database or disk is full", the
// system's text for a full device) in Dutch, with the original after it;
// any other message as it stands.
std::string FullDiskText(std::string_view message);
void AddFailureBlock(std::string_view action, std::string_view adfType, std::string_view software,
                     std::int64_t errorNumber, std::string_view message);

inline const std::string kDashes(78, '-');

}  // namespace ErrorModule

class AXOSVersion {
 public:
  std::int64_t pMajorVersion = 0;
  std::int64_t pMinorVersion = 0;
  std::string pBuildPhase;
  std::string pName;

  static std::int64_t MajorVersion();
  static std::int64_t MinorVersion();
  static std::string BuildVersion();
  static std::string VersionString();

 private:
  AXOSVersion();
  static const AXOSVersion& instance();
};
