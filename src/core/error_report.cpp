/*
 * Collects the rows of an error report in shared state and joins them into one text. ResetERROR
 * starts a report with a header; AddFailureBlock then raises bIsError and appends a block, whose
 * heading takes its label and software from an AdministrationScope while one is in force. Rows
 * pass through AddERRORrow on their way in, and ReportText reads them back. AXOSVersion supplies
 * the system line of the header.
 */
#include "core/error_report.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_error_text.h"
#include "core/module_state.h"
#include "core/platform.h"

namespace ErrorModule {

// Rewrites the first "10." when the text also holds "Windows" and a "22" after its first
// character: "Windows 10.0 (22631)" becomes "Windows 11.0 (22631)". Other text comes back
// unchanged.
std::string AdjustVersionText(std::string v) {
  const auto p22 = v.find("22", 1);
  if (v.find("Windows") != std::string::npos && p22 != std::string::npos) {
    const auto p10 = v.find("10.");
    if (p10 != std::string::npos) v.replace(p10, 3, "11.");
  }
  return v;
}

// Call this before the first failure of a run, as it drops the rows gathered so far.
void ResetERROR() {
  bIsError.store(false);
  sErrorData.set({});
  const std::string indent(32, ' ');
  const std::string version = AdjustVersionText(AXOSVersion::VersionString());
  const std::string mode = sorvex::platform::darkMode.load() ? "Darkmode aan" : "Darkmode uit";
  AddERRORrow(indent + "--- FOUTMELDING(EN) / ERROR(S) ---");
  AddERRORrow(indent + DECLenFUNCTIES::sProgname + " " + DECLenFUNCTIES::sProgvers);
  AddERRORrow(indent + version);
  AddERRORrow(indent + mode);
  AddERRORrow("");
  AddERRORrow(kDashes);
}

void AddERRORrow(std::string_view row) {
  // Line breaks are dropped, not replaced by a space, so that a row stays one line in ReportText:
  // "a\r\nb" becomes "ab".
  std::string clean;
  clean.reserve(row.size());
  for (char c : row)
    if (c != '\n' && c != '\r') clean += c;
  sErrorData.with([&](std::vector<std::string>& rows) { rows.push_back(std::move(clean)); });
}

std::vector<std::string> Rows() { return sErrorData.get(); }

std::string ReportText() {
  std::string out;
  // Works on the copy Rows() returns, so rows added meanwhile are left out.
  for (const auto& r : Rows()) {
    out += r;
    out += '\n';
  }
  return out;
}

namespace {
// The administration of the blocks now added (label, software), if any.
sorvex::Guarded<std::optional<std::pair<std::string, std::string>>> sAdministration;
}  // namespace

// Saves the outer scope's value before replacing it, so scopes can nest. They must end in reverse
// order of their start, or a finished scope's value comes back.
AdministrationScope::AdministrationScope(std::string label, std::string software)
    : previous_(sAdministration.get()) {
  sAdministration.set(std::make_pair(std::move(label), std::move(software)));
}

AdministrationScope::~AdministrationScope() { sAdministration.set(previous_); }

void AddBlockHeading(std::string_view action, std::string_view adfType, std::string_view software) {
  const auto administration = sAdministration.get();
  AddERRORrow(std::string(action) + ", ADFTYPE : " + std::string(adfType));
  // The scope's software wins over the parameter.
  AddERRORrow("Software pakket. : " + (administration ? administration->second : std::string(software)));
  if (administration) AddERRORrow("Administratie. : " + administration->first);
  AddERRORrow("");
}

// Adds advice to a message about a full disk, and a Dutch lead-in only where the text is SQLite's
// or the system's. Other messages pass unchanged.
std::string FullDiskText(std::string_view message) {
  // SQLite's text for SQLITE_FULL and the system's for ENOSPC.
  if (message.find("database or disk is full") != std::string_view::npos ||
      message.find(std::strerror(ENOSPC)) != std::string_view::npos)
    return "De schijf is vol: " + std::string(message) + " (maak ruimte vrij en probeer het opnieuw)";
  // Our own Dutch text already says so.
  if (message.find(sorvex::FileErrorText(ENOSPC)) != std::string_view::npos)
    return std::string(message) + " (maak ruimte vrij en probeer het opnieuw)";
  return std::string(message);
}

void AddFailureBlock(std::string_view action, std::string_view adfType, std::string_view software,
                     std::int64_t errorNumber, std::string_view message) {
  bIsError.store(true);
  AddBlockHeading(action, adfType, software);
  AddERRORrow("Foutcode / naam        : " + std::to_string(errorNumber) + "  --->  " + FullDiskText(message));
  AddERRORrow("");
  AddERRORrow(kDashes);
}

}  // namespace ErrorModule

AXOSVersion::AXOSVersion() {
  const auto v = sorvex::platform::QueryOsVersion();
  pMajorVersion = v.major;
  pMinorVersion = v.minor;
  pBuildPhase = v.build;
  pName = v.name;
}

// The static is built on the first call, so the platform is asked once per process.
const AXOSVersion& AXOSVersion::instance() {
  static const AXOSVersion shared;
  return shared;
}

std::int64_t AXOSVersion::MajorVersion() { return instance().pMajorVersion; }
std::int64_t AXOSVersion::MinorVersion() { return instance().pMinorVersion; }
std::string AXOSVersion::BuildVersion() { return instance().pBuildPhase; }
std::string AXOSVersion::VersionString() {
  const auto& i = instance();
  // The header names the system the program really runs on.
  const std::string name = i.pName.empty() ? std::string("Onbekend systeem") : i.pName;
  // With name "Windows", version 10 and 0 and build "22631" this gives "Windows 10.0 (22631)", the
  // form AdjustVersionText searches.
  return name + " " + std::to_string(i.pMajorVersion) + "." + std::to_string(i.pMinorVersion) + " (" +
         i.pBuildPhase + ")";
}
