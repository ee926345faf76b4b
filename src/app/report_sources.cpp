/*
 * Keeps one process-wide table from operation name to analysis. Lookup and replacement take the
 * same mutex, and a lookup hands out a copy of the source, so the lock is already released when
 * the caller runs the analysis.
 */
#include "app/report_sources.h"

#include "analysis/adf_analyse.h"

#include <map>
#include <mutex>
#include <string>

namespace sorvex::app {

namespace {

std::mutex& SourcesMutex() {
  static std::mutex m;
  return m;
}

// One line per analysis as it arrives, for instance
//   {"DSfeestdagen", [](ADFanalyse& a, std::int64_t) { return a.DSfeestdagen(); }},
std::map<std::string, ReportSource, std::less<>>& Sources() {
  static std::map<std::string, ReportSource, std::less<>> sources = {
      {"DSrgsFS", [](ADFanalyse& a, std::int64_t) { return a.DSrgsFS(); }},
  };
  return sources;
}

}  // namespace

ReportSource FindReportSource(std::string_view operation) {
  std::lock_guard lock(SourcesMutex());
  const auto it = Sources().find(operation);
  return it == Sources().end() ? ReportSource() : it->second;
}

ReportSource InstallReportSource(std::string_view operation, ReportSource source) {
  std::lock_guard lock(SourcesMutex());
  auto& sources = Sources();
  ReportSource previous;
  // The old source is moved out and its entry erased first, because emplace would leave an entry
  // that is already there unchanged.
  if (auto it = sources.find(operation); it != sources.end()) {
    previous = std::move(it->second);
    sources.erase(it);
  }
  if (source) sources.emplace(std::string(operation), std::move(source));
  return previous;
}

}  // namespace sorvex::app
