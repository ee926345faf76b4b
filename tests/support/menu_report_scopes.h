#pragma once
// Stand-ins for the analyses and tasks of other parts that menu reports
// run: each is installed for one test and the previous one put back
// afterwards, newest first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/report_sources.h"
#include "filters/task_runner.h"
#include "viewer/drill_test_support.h"

namespace sorvex::test {

// A source for every operation the menu reports run; by default each
// answers MarkedResult("<operation> <argument>").
class ReportSourcesScope {
 public:
  struct Call {
    std::string operation;
    std::int64_t argument;
    std::filesystem::path database;
  };
  using Maker = std::function<Dataset(const std::string& operation, std::int64_t argument)>;

  // With none set, every operation is left without an analysis instead.
  explicit ReportSourcesScope(Maker make = nullptr, bool none = false) : make_(std::move(make)) {
    for (const char* op : kOperations) {
      const std::string name(op);
      app::ReportSource source;
      if (!none)
        source = [this, name](ADFanalyse& a, std::int64_t arg) {
          calls.push_back({name, arg, a.fDatabase});
          return make_ ? make_(name, arg) : MarkedResult(name + " " + std::to_string(arg));
        };
      previous_.push_back(app::InstallReportSource(name, std::move(source)));
    }
  }
  ~ReportSourcesScope() {
    for (std::size_t i = std::size(kOperations); i-- > 0;) app::InstallReportSource(kOperations[i], previous_[i]);
  }
  ReportSourcesScope(const ReportSourcesScope&) = delete;
  ReportSourcesScope& operator=(const ReportSourcesScope&) = delete;

  std::vector<Call> calls;
  static constexpr const char* kOperations[] = {"DSanalyseXAS", "DSxasInhoudingsplichtige", "DSxasPremies",
                                                "DSanalyseXAA",  "DSanalyseXAR",            "DSrgsFS",
                                                "DSfeestdagen",  "DSrondeBedragen"};

 private:
  Maker make_;
  std::vector<app::ReportSource> previous_;
};

}  // namespace sorvex::test
