#include "app/report_cache.h"

#include <sys/stat.h>

#include <algorithm>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "app/opening_sequence.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "core/resources.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;

bool NoMainFilter() { return ADF::sFILTERyear.get().empty() && ADF::sFILTERentity.get().empty(); }

bool IsCachedReport(std::string_view report) {
  return std::find(std::begin(kCachedReports), std::end(kCachedReports), report) != std::end(kCachedReports);
}

// One value per line; a value's own line ends cannot run into the next.
void Line(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += '=';
  for (char c : value) {
    if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  out += '\n';
}

}  // namespace

std::string ReportCacheInputs(std::string_view report) {
  std::string out;
  Line(out, "rapport", report);
  Line(out, "versie", DECLenFUNCTIES::sProgvers);
  Line(out, "filterentiteit", ADF::sFILTERentity.get());
  Line(out, "filterjaar", ADF::sFILTERyear.get());
  if (report == "RGSFS") {
    Line(out, "rgsversie", ADF::sRGSversie);
    // The reference chart it is laid out by, as the file it is now.
    const std::filesystem::path chart = ResourceFolder() / ("RGS" + ADF::sRGSversie + ".sqlite");
    struct stat st {};
    Line(out, "rgsreferentie",
         ::stat(chart.c_str(), &st) != 0
             ? chart.string() + " ontbreekt"
             : chart.string() + " " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                   std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec));
  }
  if (report == "ZOEKT") {
    std::string failure;
    if (const auto terms = analysis::ReadActiveSearchTerms(failure)) {
      Line(out, "zoektermen", std::to_string(terms->size()));
      for (const auto& term : *terms) Line(out, "zoekterm", term);
    } else {
      // Unreadable terms are an input of their own: once they can be read,
      // nothing stored without them is served.
      Line(out, "zoektermen-onleesbaar", failure);
    }
  }
  return out;
}

std::optional<Dataset> CurrentReportResult(const std::filesystem::path& database, std::string_view report,
                                           const std::string& inputs) {
  if (!NoMainFilter() || !IsCachedReport(report)) return std::nullopt;
  std::string note;
  auto stored = DatasetCACHE::LoadCurrentDataset(database, std::string(report), inputs, &note);
  if (!stored) return std::nullopt;
  // The banner the result was first shown with (accounts without an RGS
  // code, accounts of several administrations) comes with it.
  ADF::sExtraInfo = note;
  return std::move(*stored);
}

void KeepReportResult(const std::filesystem::path& database, std::string_view report, const std::string& inputs,
                      const Dataset& result) {
  // A table without columns is what a failed analysis leaves; of the RGS
  // statement, a failed run leaves one without rows. The search terms come
  // here only from a finished run (a cancelled or failed one gives no table),
  // and a summary without hits took a scan of every line per term: kept too.
  if (!NoMainFilter() || !IsCachedReport(report) || result.colcount <= 0) return;
  if (report == "RGSFS" && result.rowcount <= 0) return;
  DatasetCACHE::SaveCurrentDataset(database, &result, std::string(report), inputs, ADF::sExtraInfo.get());
}

std::optional<Dataset> RunCachedReport(const std::filesystem::path& database, std::string_view report,
                                       bool* fromCache) {
  if (fromCache) *fromCache = false;
  if (!IsCachedReport(report)) return std::nullopt;
  if (report == "RGSFS" && ADF::sRGSversie.empty()) ADF::sRGSversie = kRGSVersion;
  const std::string inputs = ReportCacheInputs(report);
  if (auto stored = CurrentReportResult(database, report, inputs)) {
    if (fromCache) *fromCache = true;
    return stored;
  }
  ADFanalyse a;
  a.fDatabase = database;
  Dataset result;
  if (report == "PSB") {
    result = a.DSanalyse(1);
  } else if (report == "DGB") {
    result = a.DSanalyse(2);
  } else if (report == "REL") {
    result = a.DSanalyse(3);
  } else if (report == "RGSFS") {
    result = a.DSrgsFS();
  } else {
    a.LaadZoektermenFraude();
    auto table = a.DSzoektermenFIN(nullptr);
    if (!table) return std::nullopt;
    result = std::move(*table);
  }
  if (result.colcount <= 0) return std::nullopt;
  KeepReportResult(database, report, inputs, result);
  return result;
}

}  // namespace sorvex::app
