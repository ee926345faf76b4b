/*
 * Turns one poll of the job's state into the texts and bar of the progress window, plus the action
 * the window must take. ApplyDisplayRules tests for the finish phase first, then splits on the
 * action into the write or the read rules. Those sort the type code into a group and choose a text
 * by phase. The view belongs to the caller and is changed in place, so whatever a tick does not
 * match stays as the previous tick left it.
 */
#include "jobs/progress_display.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "core/text.h"
#include "jobs/job_codes.h"

namespace sorvex::jobs {

std::string CounterText(std::int64_t a, std::int64_t b) { return std::to_string(a) + " / " + std::to_string(b); }

namespace {

bool Is(std::string_view v, std::initializer_list<std::string_view> any) {
  for (auto x : any)
    if (EqualsNoCase(v, x)) return true;
  return false;
}

// current / total * 100 exactly as computed; a total of 0 (or a stale one)
// gives no finite number, and then the bar keeps what it showed.
void SetBar(ProgressView& v, std::int64_t current, std::int64_t total) {
  // Both casts come before the division: in integers 30 of 120 would give 0, here it gives 25.0.
  // The result is not capped, so 150 of 120 leaves 125 for the window to clamp.
  const double pct = static_cast<double>(current) / static_cast<double>(total) * 100.0;
  if (std::isfinite(pct)) v.bar = pct;
}

void Counting(ProgressView& v, const char* text, const ProgressSnapshot& s) {
  v.statinfo = text;
  v.vantot = CounterText(s.current, s.total);
  SetBar(v, s.current, s.total);
}

// For steps without a count; the bar goes back to 0 so that the percentage of the phase before
// does not linger.
void Fixed(ProgressView& v, const char* text) {
  v.statinfo = text;
  v.vantot = "0 / 0";
  v.bar = 0.0;
}

// Shows the total on both sides, so a last count of 118 out of 120 still ends as "120 / 120" with
// a full bar.
TickAction Finished(ProgressView& v, const ProgressSnapshot& s) {
  v.statinfo = "Klaar";
  v.bar = 100.0;
  v.vantot = CounterText(s.total, s.total);
  return TickAction::ShowFinished;
}

TickAction WriteRules(const ProgressSnapshot& s, ProgressView& v) {
  enum Group { G10, G20, GXAF, G95, G96 };
  Group g;
  if (Is(s.type, {"10"}))
    g = G10;
  else if (Is(s.type, {"20"}))
    g = G20;
  else if (Is(s.type, {"31", "32", "40"}))
    g = GXAF;
  else if (Is(s.type, {"95", "97"}))
    g = G95;
  else if (Is(s.type, {"96", "98"}))
    g = G96;
  else
    return TickAction::None;
  // Tested before the phases, so a phase still standing in the status cannot overwrite the end
  // state.
  if (s.finished) return Finished(v, s);

  const auto& p = s.status;
  if (Is(p, {job::kPhaseHEAD})) {
    Fixed(v, "Header aanmaken");
  } else if (Is(p, {job::kPhaseGROOT}) && (g == G20 || g == GXAF)) {
    Counting(v, "Grootboek aanmaken", s);
  } else if (Is(p, {job::kPhaseRELA}) && g != G96) {
    Counting(v, "Relatietabel aanmaken", s);
  } else if (Is(p, {job::kPhaseBASIC}) && g == GXAF) {
    Counting(v, "Basicstabel aanmaken", s);
  } else if (Is(p, {job::kPhaseSQL}) && g == G95) {
    Fixed(v, "Gegevens voorbereiden database");
  } else if (Is(p, {job::kPhaseTRAN})) {
    Counting(v, "Transactieregels wegschrijven", s);
  }
  return TickAction::None;
}

TickAction ReadRules(const ProgressSnapshot& s, ProgressView& v) {
  if (Is(s.type, {kCodeUnknown})) {
    // Closed only once the worker is done, so the summary of files read
    // before an unrecognised one is complete.
    return s.finished ? TickAction::CloseUnrecognised : TickAction::None;
  }
  enum Group { G10, GXML, GFEC, GXAS, GXAA };
  Group g;
  if (Is(s.type, {kCodeADF}))
    g = G10;
  else if (Is(s.type, {kCodeXAF2, kCodeXAF3, kCodeXAF4, kCodeSAFT}))
    g = GXML;
  else if (Is(s.type, {kCodeFECxml}))
    g = GFEC;
  else if (Is(s.type, {kCodeXAS}))
    g = GXAS;
  else if (Is(s.type, {kCodeXAA, kCodeXAR}))
    g = GXAA;
  else
    return TickAction::None;
  if (s.finished) return Finished(v, s);

  const auto& p = s.status;
  if (Is(p, {job::kPhaseStart}) && g != GXAS) {
    Fixed(v, "Start inlezen auditfile");
  } else if (Is(p, {job::kPhaseTRAN})) {
    Counting(v, g == GXAS ? "Lezen van looncomponenten (bedrag)" : "Lezen van transactieregels", s);
  } else if (Is(p, {job::kPhaseGRB}) || Is(p, {job::kPhaseREL})) {
    // Group G10 shows these phases as complete; GXML and GXAA show a bare running count and leave
    // the bar alone. The other groups change nothing here.
    const bool grb = Is(p, {job::kPhaseGRB});
    if (g == G10) {
      v.bar = 100.0;
      v.vantot = CounterText(s.total, s.total);
      v.statinfo = grb ? "Grootboek details toevoegen database" : "Relaties toevoegen aan database";
    } else if (g == GXML || g == GXAA) {
      v.statinfo = grb ? "Grootboek details inlezen" : "Relatie details inlezen";
      v.vantot = std::to_string(s.current);
    }
  }
  return TickAction::None;
}

}  // namespace

TickAction ApplyDisplayRules(const ProgressSnapshot& s, ProgressView& v) {
  if (Is(s.status, {job::kPhaseFinish})) return TickAction::CloseFinished;
  const bool write = Is(s.action, {kWrite});
  if (!write && !Is(s.action, {kRead})) return TickAction::None;
  // Set before the type is looked at, so the file counter moves on even when the type has no
  // rules.
  v.fileStatus = CounterText(s.fileCurrent, s.fileCount);
  return write ? WriteRules(s, v) : ReadRules(s, v);
}

bool CentreOn(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, int ownWidth,
              int ownHeight, int& x, int& y) {
  if (left <= 0 || top <= 0 || width <= 0 || height <= 0) return false;
  // Left 100, width 801 and an own width of 472 give 100 + 164.5, cut to 264. A window wider than
  // the main one gets a negative offset and sticks out evenly on both sides.
  x = static_cast<int>(std::trunc(static_cast<double>(left) + static_cast<double>(width - ownWidth) / 2.0));
  y = static_cast<int>(std::trunc(static_cast<double>(top) + static_cast<double>(height - ownHeight) / 2.0));
  return true;
}

}  // namespace sorvex::jobs
