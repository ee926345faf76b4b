/*
 * Runs the numbered tasks and turns their counters into what the task window shows. OpenTask puts
 * the phase from the table in the shared TaskState; RunTaskCode then looks up the body, runs it,
 * has Report word the outcome and ends with phase 3. Meanwhile TaskTick reads the phase and the
 * counters and answers true once it sees 3. Some inputs, results and counters travel through the
 * module-wide ADF values instead of TaskState, and the table of bodies sits behind one mutex.
 */
#include "filters/task_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "analysis/index_build.h"
#include "analysis/payroll_details.h"
#include "analysis/pos_lines_task.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/period_update.h"
#include "database/relation_columns.h"
#include "database/task_control.h"
#include "database/transaction_fill.h"
#include "export/dataset_spreadsheet.h"
#include "filters/filter_query.h"
#include "filters/fraud_tasks.h"

namespace sorvex::filters {

namespace {

namespace ADF = DeclaratiesADF;
using database::TaskEnd;
using database::TaskOutcome;

// Being listed gives a code its caption and progress source, not a body: 80, 81, 82 and the merge,
// for instance, have none in Bodies until InstallTaskBody supplies it.
constexpr TaskEntry kTasks[] = {
    {1, "Bezig met ophalen data uit database", 1, ProgressSource::Window},
    {2, "Bezig met exporteren naar ODS/Excel", 1, ProgressSource::WindowVsJob},
    {50, "Relatiescodes aanvullen", 1, ProgressSource::Window},
    {51, "BTW-codes aanvullen", 1, ProgressSource::Window},
    {52, "Periodes updaten", 1, ProgressSource::None},
    {kMergeTask, "Samenvoegen auditfiles", 1, ProgressSource::Window},
    {60, "Risicoclassificatie berekenen", 1, ProgressSource::Job},
    {70, "Opbouwen details per werknemer en periode", 1, ProgressSource::Job},
    {71, "Ophalen transactieregels", 1, ProgressSource::Job},
    {80, "Importeren regels Excel", 1, ProgressSource::JobWithFile},
    {81, "Importeren regels CSV", 1, ProgressSource::JobWithFile},
    {82, "Importeren en converteren naar database", 1, ProgressSource::Job},
    {90, "Transacties doorlopen op zoektermen", 1, ProgressSource::JobWithTerm},
    {91, "Transacties doorlopen op zoektermen", 1, ProgressSource::JobWithTerm},
    {92, "", 0, ProgressSource::WindowWithAction},
    {kIndexWaitTask, "Indexen worden aangemaakt…", 1, ProgressSource::Window},
    {kColumnTask, "Kolom toevoegen aan de lijst", 1, ProgressSource::None},
    {kSortTask, "Lijst sorteren", 1, ProgressSource::Window},
    {kCopyTask, "Regels naar klembord kopiëren", 1, ProgressSource::Window},
    {kPivotTask, "Draaitabel maken", 1, ProgressSource::None},
    {kListTask, "Lijst doorlopen", 1, ProgressSource::None},
};

// Tasks that change the working database: a cancel is confirmed to the user.
bool ChangesData(std::int64_t code) {
  return code == 50 || code == 51 || code == 52 || code == kMergeTask || code == 60 || code == 80 || code == 81 ||
         code == 82;
}

TaskOutcome RunFilter(TaskState& s) {
  FilterQueryOutcome out = RunFilterQuery(database::WorkingDatabaseFile(), s.filter, s.control, &s.iUITVfase);
  // Replaced only on success, so a failed or cancelled query leaves the earlier result in place.
  if (out.ok()) ADF::Dshare = out.table;
  return out;
}

// The relation column of a shown result: sSHARE holds the clicked column's
// position, "|" and a field of Relaties.
TaskOutcome RunRelationColumn(TaskState& s) {
  const std::string share = ADF::sSHARE.get();
  const std::size_t bar = share.find('|');
  // With "3|Naam" first is "3" and field "Naam". Without a bar, npos makes first the whole text
  // and field stays empty.
  const std::string first = share.substr(0, bar);
  const std::string field = bar == std::string::npos ? std::string() : share.substr(bar + 1);
  // From here sSHARE holds the field alone, because TaskTick puts it behind the step text in the
  // caption of this task.
  ADF::sSHARE = field;
  std::int64_t position = 0;
  try {
    // stod also takes a decimal form such as "3.0"; text that does not start with a number throws
    // and counts as position 0. The call below passes the position plus one, so "3" becomes 4.
    position = static_cast<std::int64_t>(std::stod(first));
  } catch (const std::exception&) {
    position = 0;
  }
  database::RelationColumnOutcome out = ADF::ADDrelatiesGEN(ADF::Dshare.get(), position + 1, field, "", s.control);
  if (out.ok()) ADF::Dshare = out.table;
  return out;
}

// The analysis that waits needs the indexes, so a cancel does not end the
// wait: the window closes once the build has ended.
TaskOutcome WaitForIndexes(TaskState& s) {
  // Polls every 50 ms and copies the build's steps into the window's counters, from which TaskTick
  // draws the bar.
  while (analysis::IndexBuildRunning()) {
    const analysis::IndexBuildProgress p = analysis::CurrentIndexBuildProgress();
    s.control.iUITVtotaal = p.total;
    s.control.iUITVcount = p.done;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// Built at the first call. The map itself is not locked here: callers hold BodiesMutex for as long
// as they use the reference.
std::map<std::int64_t, TaskBody>& Bodies() {
  static std::map<std::int64_t, TaskBody> bodies = {
      {1, RunFilter},
      {2, [](TaskState& s) { return ods::ExportSharedDataset(s.control); }},
      {50, [](TaskState& s) { return ADF::FunctieRelatiesUitvullen(s.control); }},
      {51, [](TaskState& s) { return ADF::FunctieBTWUitvullen(s.control); }},
      {52, [](TaskState& s) { return ADF::FunctiePERIODENupdate(s.control); }},
      {60, RunRiskClassificationTask},
      {70, [](TaskState& s) { return analysis::RunPayrollDetailsTask(s.control); }},
      {71, [](TaskState& s) { return analysis::RunPointOfSaleLinesTask(s.control); }},
      {90, RunSearchTermSummaryTask},
      {91, RunSearchTermDetailsTask},
      {92, RunRelationColumn},
      {kIndexWaitTask, WaitForIndexes},
  };
  return bodies;
}

std::mutex& BodiesMutex() {
  static std::mutex m;
  return m;
}

TaskBody BodyFor(std::int64_t code) {
  std::lock_guard lock(BodiesMutex());
  const auto it = Bodies().find(code);
  // Answers a copy, so the task runs without the lock and InstallTaskBody can replace the entry
  // meanwhile without destroying the body that runs.
  return it == Bodies().end() ? TaskBody() : it->second;
}

std::string Quoted(std::string_view caption) { return "\"" + std::string(caption) + "\""; }

std::string Describe(const TaskEntry& task) {
  return task.caption.empty() ? "De taak" : "De taak " + Quoted(task.caption);
}

TaskResult Report(const TaskEntry& task, const TaskOutcome& out) {
  // The message stays empty where no case below sets one, such as a completed task 50.
  TaskResult r{out.end, {}};
  switch (out.end) {
    case TaskEnd::Completed:
      // The classification shows no result of its own: its end says what it did.
      if (task.code == 60)
        r.message = out.count == 1 ? std::string("De risicoclassificatie is uitgevoerd: 1 boekingsregel heeft een "
                                                 "risicoscore gekregen.")
                                   : "De risicoclassificatie is uitgevoerd: " + std::to_string(out.count) +
                                         " boekingsregels hebben een risicoscore gekregen.";
      // A save says which files it wrote when they are not the one chosen,
      // and which cells it had to write as text.
      if (task.code == 2) r.message = out.error;
      break;
    case TaskEnd::Cancelled:
      if (ChangesData(task.code)) r.message = "Geannuleerd: de gegevens zijn niet gewijzigd.";
      if (task.code == 2) r.message = "Geannuleerd: er is geen bestand geschreven.";
      break;
    case TaskEnd::NotOpened:
      r.message = "De werkdatabase (data.sqlite) kon niet worden geopend; er is niets uitgevoerd.";
      break;
    case TaskEnd::Failed:
      r.message = task.code == 1 ? "Het filter kon niet worden uitgevoerd: " + out.error
                                 : Describe(task) + " is mislukt: " + out.error;
      break;
  }
  return r;
}

// For example 30 and 120 give "30 / 120" and a bar of 25; a count above its total holds the bar at
// 100.
void SetProgress(TaskView& view, std::int64_t a, std::int64_t b) {
  view.status = std::to_string(a) + " / " + std::to_string(b);
  // Nothing to count yet shows an empty bar.
  view.bar = b > 0 ? std::clamp(static_cast<double>(a) / static_cast<double>(b) * 100.0, 0.0, 100.0) : 0.0;
}

}  // namespace

std::optional<TaskEntry> FindTask(std::int64_t code) {
  for (const TaskEntry& t : kTasks)
    if (t.code == code) return t;
  return std::nullopt;
}

TaskBody InstallTaskBody(std::int64_t code, TaskBody body) {
  std::lock_guard lock(BodiesMutex());
  // operator[] makes an empty entry for a code that had none; if the new body is empty too, the
  // erase below removes it again, so putting back "no body" leaves nothing behind.
  TaskBody& slot = Bodies()[code];
  TaskBody previous = std::move(slot);
  slot = std::move(body);
  if (!slot) Bodies().erase(code);
  return previous;
}

bool TaskAvailable(std::int64_t code) { return static_cast<bool>(BodyFor(code)); }

std::string OpenTask(std::int64_t code, TaskState& state) {
  const auto task = FindTask(code);
  // Without a caption, as for 92, the phase in state is left as it was.
  if (!task || task->caption.empty()) return {};
  state.iUITVfase = task->phaseAtOpen;
  // Replaces a "MUT" left by an earlier import, which would make TaskTick leave the Excel import's
  // opening phase at its first tick.
  if (code == 80 || code == 81) ADF::sADFstatus = std::string("EXL");
  return std::string(task->caption);
}

// The checks go from unknown code to missing body to a cancel asked for before the start; only
// then does the body run. Each path comes out at the same last lines, which set phase 3.
TaskResult RunTaskCode(std::int64_t code, TaskState& state) {
  TaskResult result;
  const auto task = FindTask(code);
  if (!task) {
    result = {TaskEnd::Failed, "Onbekende taak (code " + std::to_string(code) + "): er is niets uitgevoerd."};
  } else if (const TaskBody body = BodyFor(code); !body) {
    result = {TaskEnd::Failed, Describe(*task) + " is in deze versie nog niet beschikbaar; er is niets uitgevoerd."};
  } else if (state.control.CancelRequested()) {
    result = Report(*task, {TaskEnd::Cancelled, {}, 0});
  } else {
    // The filter sets its own phase once its statement has run; the Excel
    // import waits in phase 1 until its workbook is open.
    if (code != 1 && code != 80) state.iUITVfase = 2;
    // The handler for bad_alloc stands first because it derives from std::exception and would
    // otherwise be caught there. The last one takes whatever else is thrown, so that phase 3 is
    // still reached.
    try {
      result = Report(*task, body(state));
    } catch (const std::bad_alloc&) {
      result = {TaskEnd::Failed, Describe(*task) + ": " + std::string(database::kOutOfMemoryCause)};
    } catch (const std::exception& e) {
      result = {TaskEnd::Failed, Describe(*task) + " is onverwacht afgebroken: " + e.what()};
    } catch (...) {
      result = {TaskEnd::Failed, Describe(*task) + " is onverwacht afgebroken."};
    }
  }
  // Last, because TaskTick closes the window on it; without it the window would stay open.
  state.iUITVfase = 3;
  return result;
}

bool TaskTick(std::int64_t code, TaskState& state, std::int64_t secondsOpen, TaskView& view) {
  // Read once, so the whole tick works with one phase even when the worker changes it meanwhile.
  const std::int64_t phase = state.iUITVfase.load();
  if (phase == 3) return true;
  if (phase == 1) {
    if (code != 80) {
      // Started, nothing counted yet (the filter's statement runs).
      if (FindTask(code)) view.bar = kBusyBar;
      return false;
    }
    view.caption = "Openen Excel bestand, even geduld....";
    if (EqualsNoCase(ADF::sADFstatus.get(), "MUT")) {
      std::int64_t expected = 1;
      // The worker may have set phase 3 since the read above. The exchange changes only a 1 into a
      // 2; a plain store could overwrite the 3 and the window would never close.
      if (state.iUITVfase.compare_exchange_strong(expected, 2)) view.caption = "Importeren regels Excel";
      return false;
    }
    // No count exists while the workbook opens, so the bar follows the clock: 15 seconds give 25,
    // and from 60 on it stays at 100.
    view.bar = std::clamp(static_cast<double>(secondsOpen) / 60.0 * 100.0, 0.0, 100.0);
    return false;
  }
  if (phase != 2) return false;
  const auto task = FindTask(code);
  if (!task) return false;
  // A task whose write waits at the gate for the analyses' index build has
  // nothing of its own to show yet: the build's steps are its progress.
  if (code != kIndexWaitTask && analysis::IndexBuildWaiters() > 0) {
    const analysis::IndexBuildProgress p = analysis::CurrentIndexBuildProgress();
    if (p.total > 0) {
      SetProgress(view, p.done, p.total);
      // After SetProgress, whose status it extends to, for example, "Wachten op de indexen: 3 /
      // 8".
      view.status = "Wachten op de indexen: " + view.status;
    } else {
      view.status = "Wachten op de indexen";
      view.bar = kBusyBar;
    }
    return false;
  }
  // Two pairs of counters: count and total belong to this window's control, current and jobTotal
  // are module-wide. The table's progress source decides which are shown.
  const std::int64_t count = state.control.iUITVcount.load();
  const std::int64_t total = state.control.iUITVtotaal.load();
  const std::int64_t current = ADF::iADFcurrent.load();
  const std::int64_t jobTotal = ADF::iADFtotal.load();
  switch (task->progress) {
    case ProgressSource::None:
      // One statement without a count: how long it has run shows it is alive.
      view.status = "Bezig (" + std::to_string(secondsOpen) + " s)";
      view.bar = kBusyBar;
      break;
    case ProgressSource::Window:
      SetProgress(view, count, total);
      // The build counts its steps only once its connection is open.
      if (code == kIndexWaitTask && total <= 0) view.bar = kBusyBar;
      break;
    case ProgressSource::WindowVsJob:
      SetProgress(view, current, total);
      break;
    case ProgressSource::Job:
      SetProgress(view, current, jobTotal);
      // Before the job has counted what it will take (its preparation): how
      // long it has run shows it is alive.
      if (jobTotal <= 0 && current <= 0) {
        view.status = "Bezig (" + std::to_string(secondsOpen) + " s)";
        view.bar = kBusyBar;
      }
      break;
    case ProgressSource::JobWithFile:
      SetProgress(view, current, jobTotal);
      view.files = "Bestand : " + ADF::sSHARE.get();
      break;
    case ProgressSource::JobWithTerm:
      view.caption = "Transacties doorlopen op zoektermen, huidige term : " + ADF::sSHARE.get();
      SetProgress(view, current, jobTotal);
      break;
    case ProgressSource::WindowWithAction:
      view.caption = state.control.sActie.get() + ADF::sSHARE.get();
      SetProgress(view, count, total);
      break;
  }
  return false;
}

}  // namespace sorvex::filters
