#include "jobs/job_codes.h"

#include <array>
#include <utility>

#include "core/text.h"

namespace sorvex::jobs {

ReaderOp ReaderFor(std::string_view c) {
  if (EqualsNoCase(c, kCodeADF)) return ReaderOp::ReadADF;
  for (auto x : {kCodeXAF2, kCodeXAF3, kCodeXAF4, kCodeSAFT, kCodeFECxml})
    if (EqualsNoCase(c, x)) return ReaderOp::ReadXAF3bf;
  if (EqualsNoCase(c, kCodeXAS)) return ReaderOp::ReadXAS;
  if (EqualsNoCase(c, kCodeXAA)) return ReaderOp::ReadXAA;
  if (EqualsNoCase(c, kCodeXAR)) return ReaderOp::ReadXAR;
  return ReaderOp::None;
}

WriterOp WriterFor(std::string_view c, bool ods) {
  if (c == "10") return WriterOp::WriteADF;
  if (c == "20") return WriterOp::WriteXAF2;
  if (c == "31" || c == "32") return WriterOp::WriteXAF3;
  if (c == "40") return WriterOp::WriteXAF4;
  if (c == "95") return ods ? WriterOp::WriteODS : WriterOp::WriteXLSX;
  if (c == "96") return WriterOp::WriteFECflat;
  if (c == "97") return WriterOp::WriteCSV;
  if (c == "98") return WriterOp::WriteGDPdU;
  return WriterOp::None;
}

bool WriterStartsWithStartPhase(std::string_view c) { return c == "96" || c == "97" || c == "98"; }

std::optional<ExportDialogType> ExportDialogFor(std::string_view c, bool ods) {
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
