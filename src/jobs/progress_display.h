#pragma once
// What the progress window shows on each tick of its poll timer, worked out
// from the job's module properties. Kept apart from the window so the rules
// can be tested without one.
#include <cstdint>
#include <string>

namespace sorvex::jobs {

// The job's module properties as one tick reads them.
struct ProgressSnapshot {
  std::string action;  // sADFactie
  std::string type;    // sADFtype
  std::string status;  // sADFstatus
  bool finished = false;  // the job has ended (announced by the worker)
  std::int64_t current = 0, total = 0, fileCurrent = 0, fileCount = 0;
};

// The four controls that change: LBstatinfo, LBvantot, PB and LBfileStatus.
struct ProgressView {
  std::string statinfo = " ";
  std::string vantot = "0 / 0";
  double bar = 0.0;
  std::string fileStatus = "0 / 0";
};

enum class TickAction {
  None,
  ShowFinished,       // end state shown: set sADFstatus "FINISH", repaint the bar now
  CloseFinished,      // "FINISH" seen: clear sADFstatus, stop the timer, wait, close
  CloseUnrecognised,  // input not recognised: clear sADFstatus, stop the timer, wait, close, tell the user
};

// Applies one tick's rules to the view and says what the window must do.
TickAction ApplyDisplayRules(const ProgressSnapshot& s, ProgressView& view);

// "a / b".
std::string CounterText(std::int64_t a, std::int64_t b);

// Where the progress window goes, centred on the saved main window
// rectangle; false when any of the four values is 0 or less.
bool CentreOn(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, int ownWidth,
              int ownHeight, int& x, int& y);

inline constexpr const char* kNotRecognised = "Bestand werd niet herkend als een auditfile!";

}  // namespace sorvex::jobs
