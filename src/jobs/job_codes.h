#pragma once
// The codes that pass through the job descriptor: actions, read and write
// format codes, main kinds (the phase codes are in core/job_phases.h), and
// what the save dialog of each export offers. Which reader or writer a code selects is the engine
// object's business (RAVavide). Codes compare without regard to case.
#include <optional>
#include <string>
#include <string_view>

#include "core/job_phases.h"

namespace sorvex::jobs {

// Actions (DeclaratiesADF::sADFactie).
inline constexpr std::string_view kRead = "READ";
inline constexpr std::string_view kWrite = "WRITE";

// Read format codes returned by recognition.
inline constexpr std::string_view kCodeADF = "10";
inline constexpr std::string_view kCodeXAF2 = "20";
inline constexpr std::string_view kCodeXAF3 = "30";
inline constexpr std::string_view kCodeXAF4 = "40";
inline constexpr std::string_view kCodeSAFT = "saft";
inline constexpr std::string_view kCodeFECxml = "fecxml";
inline constexpr std::string_view kCodeXAS = "XAS";
inline constexpr std::string_view kCodeXAA = "XAA";
inline constexpr std::string_view kCodeXAR = "XAR";
inline constexpr std::string_view kCodeUnknown = "00";

// Main kinds (DeclaratiesADF::sADFmainType).
inline constexpr std::string_view kKindFIN = "FIN";
inline constexpr std::string_view kKindSAL = "SAL";
inline constexpr std::string_view kKindPOS = "POS";
inline constexpr std::string_view kKindRIT = "RIT";

// Export codes before whose writer the worker sets the phase "START".
bool WriterStartsWithStartPhase(std::string_view exportCode);

// What the save dialog of an export offers.
struct ExportDialogType {
  std::string code;        // export code ("10" ... "98")
  std::string typeName;    // dialog file type name
  std::string extension;   // dialog file type extension
  std::string suggested;   // suggested file name
};
// Nothing for "99" (database copy, no job) and unknown codes.
std::optional<ExportDialogType> ExportDialogFor(std::string_view exportCode, bool ods);

// Export code of the main window's export radio button (by its name), or "".
std::string ExportCodeForRadio(std::string_view radioName);

}  // namespace sorvex::jobs
