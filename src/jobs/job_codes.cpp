/*
 * Turns the name of an export radio button into an export code, and an export code into what its
 * save dialog offers. These are plain lookups without shared state: an unknown name gives an empty
 * string and an unknown code gives no dialog, and the starters end on either.
 */
#include "jobs/job_codes.h"

#include <array>
#include <utility>

#include "core/text.h"

namespace sorvex::jobs {

bool WriterStartsWithStartPhase(std::string_view c) { return c == "96" || c == "97" || c == "98"; }

std::optional<ExportDialogType> ExportDialogFor(std::string_view c, bool ods) {
  // Joins stem and suffix into the suggested name: "10" gives "output.ADF", while "98" passes its
  // own stem and gives "GDPdU.ZIP".
  auto make = [&](std::string name, std::string ext, std::string suffix, std::string stem = "output.") {
    return ExportDialogType{std::string(c), std::move(name), std::move(ext), stem + suffix};
  };
  if (c == "10") return make("auditfiles", "adf", "ADF");
  if (c == "20" || c == "31" || c == "32" || c == "40") return make("auditfiles", "xaf", "XAF");
  if (c == "95") return ods ? make("ODS", "ods", "ODS") : make("XLSX/Excel", "xlsx", "XLSX");
  if (c == "96") return make("FEC auditfiles", "FEC", "FEC");
  if (c == "97") return make("CSV/TEXT", "csv", "CSV");
  if (c == "98") return make("GDPdU auditfiles", "zip", "ZIP", "GDPdU.");
  return std::nullopt;
}

std::string ExportCodeForRadio(std::string_view radio) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> table{{
      {"RB1adf", "10"},
      {"RBxaf2", "20"},
      {"RBxaf31", "31"},
      {"RBxaf32", "32"},
      {"RBxaf40", "40"},
      {"RBods", "95"},
      {"RBcsv", "97"},
      {"RBdatabase", "99"},
  }};
  for (const auto& [name, code] : table)
    if (name == radio) return std::string(code);
  return {};
}

}  // namespace sorvex::jobs
