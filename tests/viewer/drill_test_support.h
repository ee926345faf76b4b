#pragma once
// Recorders for the drill-down tests: analysis objects that note their
// inputs and calls, and windows that note what they were asked to show.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/dataset.h"
#include "core/module_state.h"
#include "viewer/drill_openers.h"
#include "viewer/drill_windows.h"
#include "viewer/payroll_trip_analyses.h"

namespace sorvex::test {

struct AnalysisCall {
  std::string operation;
  std::int64_t number = 0;
  std::string argument;
  ADFanalyse inputs;  // as set when the operation ran
};

// A result that tells which call made it.
inline Dataset MarkedResult(const std::string& mark) {
  Dataset d;
  d.AddHead("mark", kTypeText);
  d.AddRow({mark});
  return d;
}

class RecordingAnalyse : public ADFanalyse {
 public:
  explicit RecordingAnalyse(std::vector<AnalysisCall>& log, bool fail) : log_(log), fail_(fail) {}
  Dataset DSanalyse(std::int64_t number) override { return Note("DSanalyse", number, ""); }
  Dataset DSrelationDetails(const std::string& relation) override { return Note("DSrelationDetails", 0, relation); }

 private:
  Dataset Note(const std::string& op, std::int64_t number, const std::string& arg) {
    log_.push_back({op, number, arg, static_cast<const ADFanalyse&>(*this)});
    if (fail_) throw std::runtime_error("analyse faalt");
    return MarkedResult(op + " " + std::to_string(number) + " " + arg);
  }
  std::vector<AnalysisCall>& log_;
  bool fail_;
};

class RecordingPayroll : public viewer::PayrollTripAnalyses {
 public:
  std::vector<AnalysisCall> log;
  Dataset DSanalyseXAS(const ADFanalyse& in, std::int64_t n) override { return Note("DSanalyseXAS", n, "", in); }
  Dataset DSxasWerknemer(const ADFanalyse& in, const std::string& e) override { return Note("DSxasWerknemer", 0, e, in); }
  Dataset DSanalyseXAA(const ADFanalyse& in, std::int64_t n) override { return Note("DSanalyseXAA", n, "", in); }
  Dataset DSGetKentekenGegevensViaRDW(const std::string& p) override {
    return Note("DSGetKentekenGegevensViaRDW", 0, p, ADFanalyse{});
  }

 private:
  Dataset Note(const std::string& op, std::int64_t n, const std::string& arg, const ADFanalyse& in) {
    log.push_back({op, n, arg, in});
    return MarkedResult(op);
  }
};

// What a window was asked to show, with the hand-over slots at that moment.
struct Shown {
  std::string window;  // "viewer", "chart", "vat"
  std::shared_ptr<Dataset> result;
  std::string title;
  std::string instruct;
  bool trendLine = false;
  std::string share;
};

class RecordingWindows : public viewer::DrillWindows {
 public:
  std::vector<Shown> shown;
  std::string chartAnswer = "trDt|false|false|true";  // what the options dialog answers; "" closes it
  bool chartOpens = true;
  int optionQuestions = 0;
  std::function<void()> onViewer;  // runs inside the viewer, as a double-click would

  void ShowResultViewer() override {
    shown.push_back(Current("viewer"));
    if (onViewer) {
      auto f = std::move(onViewer);
      f();
    }
  }
  void AskChartOptions() override {
    ++optionQuestions;
    if (!chartAnswer.empty()) DeclaratiesADF::sVALUE = chartAnswer;
  }
  bool ShowChart() override {
    shown.push_back(Current("chart"));
    return chartOpens;
  }
  void ShowVatCheck() override { shown.push_back(Current("vat")); }
  int countryOffers = 0;
  void OfferCountryUpdate() override { ++countryOffers; }

 private:
  static Shown Current(const std::string& window) {
    return {window, DeclaratiesADF::Dshare.get(), DeclaratiesADF::sWindowName, DeclaratiesADF::sInstruct,
            DeclaratiesADF::bTrendLineOn, DeclaratiesADF::sSHARE.get()};
  }
};

// Installs recording windows, analyses and payroll analyses for one test
// and puts back afterwards what was installed before, newest first.
class DrillRecorders {
 public:
  explicit DrillRecorders(bool failingAnalyses = false)
      : previousWindows_(viewer::Windows()),
        previousPayroll_(viewer::PayrollTrip()),
        previousFactory_(viewer::CurrentAnalyseFactory()) {
    viewer::SetDrillWindows(windows);
    viewer::SetPayrollTripAnalyses(payroll);
    viewer::SetAnalyseFactory([this, failingAnalyses] {
      return std::make_unique<RecordingAnalyse>(calls, failingAnalyses);
    });
  }
  ~DrillRecorders() {
    viewer::SetAnalyseFactory(std::move(previousFactory_));
    viewer::SetPayrollTripAnalyses(std::move(previousPayroll_));
    viewer::SetDrillWindows(std::move(previousWindows_));
  }
  DrillRecorders(const DrillRecorders&) = delete;
  DrillRecorders& operator=(const DrillRecorders&) = delete;

  std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>();
  std::shared_ptr<RecordingPayroll> payroll = std::make_shared<RecordingPayroll>();
  std::vector<AnalysisCall> calls;

 private:
  std::shared_ptr<viewer::DrillWindows> previousWindows_;
  std::shared_ptr<viewer::PayrollTripAnalyses> previousPayroll_;
  viewer::AnalyseFactory previousFactory_;
};

}  // namespace sorvex::test
