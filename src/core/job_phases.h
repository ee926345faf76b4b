#pragma once
// Phase codes of the running job (DeclaratiesADF::sADFstatus). Readers and
// writers set them as they go and the progress display reads them, so they
// live below both.
#include <string_view>

namespace sorvex::job {

inline constexpr std::string_view kPhaseStart = "START";
inline constexpr std::string_view kPhaseGRB = "GRB";
inline constexpr std::string_view kPhaseREL = "REL";
inline constexpr std::string_view kPhaseOPENB = "OPENB";
inline constexpr std::string_view kPhaseTRAN = "TRAN";
inline constexpr std::string_view kPhaseHEAD = "HEAD";
inline constexpr std::string_view kPhaseRELA = "RELA";
inline constexpr std::string_view kPhaseGROOT = "GROOT";
inline constexpr std::string_view kPhaseBASIC = "BASIC";
inline constexpr std::string_view kPhaseSQL = "SQL";
inline constexpr std::string_view kPhaseDAGB = "DAGB";
inline constexpr std::string_view kPhaseFinish = "FINISH";

}  // namespace sorvex::job
