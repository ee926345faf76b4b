#pragma once
// The frame every XAF writer runs in: the working database opened and
// checked, the file staged beside the target, the document written by the
// format, the file put in place only when complete; every failure ends the
// write with its block in the error report and leaves the target as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/staged_file.h"
#include "database/main_filter_selection.h"
#include "formats/xaf_write/xaf_administrations.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

// The identity of the job in its error blocks, taken when the write starts.
struct WriteRun {
  WriteRun();
  // Head, `site` rows and the closing dashes of one block.
  void Fail(std::int64_t number, std::string_view message, std::initializer_list<std::string> site) const;

  std::string adfType;
  std::string software;
  // The job runner of XAF 2.0 waits for the finished flag, also after a
  // failure.
  bool finishedAlsoOnFailure = false;
  // The groups of lines the format writes as transactions, when they are
  // not the transaction numbers; decided from what the connection sees.
  std::function<LineGroups(db::Connection&)> lineGroups;
};

struct WriteTarget {
  std::filesystem::path database;
  std::filesystem::path output;
  xmlwrite::XmlEncoding encoding;
  // Whether the staged file itself refuses the database as its target.
  bool guardDatabase = true;
  // Limits what the connection sees (one administration), when set.
  std::function<void(db::Connection&)> scope;
};

// After a write split per administration: the files written (those that
// are there, each once).
// `linesInEveryYear`: the choice's rows of lines written in several files.
void AddAdministrationFiles(const WriteRun& run, const std::vector<std::filesystem::path>& files,
                            const std::vector<std::string>& linesInEveryYear);

// For writers that do not run in RunWrite: `write(output, scope)` writes one
// file from a connection that `scope` limits (empty: the whole database).
// Called once per administration the main filter selects, as
// RunWriteAdministrations does; refuses a filter that selects nothing.
using ScopedWrite = std::function<bool(const std::filesystem::path& output,
                                       const std::function<void(db::Connection&)>& scope)>;
bool WriteEachAdministration(const std::filesystem::path& database, const std::filesystem::path& output,
                             const ScopedWrite& write);

// The blocks of a failure while writing: the file could not be written
// (with the row the file reached), or the write stopped on an error.
void AddFileFailure(const WriteRun& run, std::int64_t number, std::string_view message, std::int64_t reached);
void AddAbortFailure(const WriteRun& run, std::int64_t number, std::string_view message);

// Writes the document: `body(ctx)` after the XML declaration, `done(ctx)`
// after the file is in place (for reports that need the whole file).
// True when the file was written; it sets DeclaratiesADF::bADFklaar then.
template <class Context, class Body, class Done>
bool RunWrite(const WriteRun& run, const WriteTarget& target, XafSchema schema, Body&& body, Done&& done) {
  namespace ADF = DeclaratiesADF;
  const WriteFailure failure = [&run](std::int64_t number, std::string_view message,
                                      std::initializer_list<std::string> site) { run.Fail(number, message, site); };
  std::optional<db::Connection> conn = OpenDatabaseForWrite(target.database, target.output, failure);
  if (!conn) return false;
  if (target.scope) {
    try {
      target.scope(*conn);
    } catch (const db::Error& e) {
      AddAbortFailure(run, e.code(), e.what());
      return false;
    }
  }

  // Before the file is made, so a failure to make it reports this job's count.
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  std::optional<StagedFile> file;
  std::optional<xmlwrite::XmlLineWriter> out;
  std::optional<Context> ctx;
  try {
    if (target.guardDatabase)
      file.emplace(target.output, std::vector<std::filesystem::path>{target.database});
    else
      file.emplace(target.output);
    out.emplace(*file, target.encoding);
    ctx.emplace(*conn, *out, run.adfType, run.software, schema);
    ctx->file = &*file;
    if (run.lineGroups) ctx->lineGroups = run.lineGroups(*conn);
    ctx->PlanLinesAhead();
    out->Declaration();
    body(*ctx);
    file->Commit();
  } catch (const StagedFileError& e) {
    // The output is buffered: the row reached is the last one the file holds.
    const std::int64_t reached = ctx && file ? ctx->reached.Reached(file->bytesOnDisk()) : ADF::iADFcurrent.load();
    file.reset();
    AddFileFailure(run, e.errorNumber(), e.what(), reached);
    return false;
  } catch (const job::Stopped&) {
    // Cancelled: the staged file goes, the target stays as it was.
    return false;
  } catch (const db::Error& e) {
    file.reset();
    AddAbortFailure(run, e.code(), e.what());
    return false;
  } catch (const std::exception& e) {
    file.reset();
    AddAbortFailure(run, 0, e.what());
    return false;
  }
  done(*ctx);
  ctx->fits.Report(run.adfType, run.software);
  conn.reset();
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

// RunWrite once per administration the main filter selects: with several,
// each into its own file (company and year in its name), listed in the
// report at the end; with one chosen by the filter, into the output itself.
// Otherwise (one header, no filter) RunWrite as it is.
template <class Context, class Body, class Done>
bool RunWriteAdministrations(const WriteRun& run, const WriteTarget& target, XafSchema schema, Body&& body,
                             Done&& done) {
  AdministrationChoice choice;
  std::error_code ec;
  if (std::filesystem::is_regular_file(target.database, ec)) {
    try {
      db::Connection conn(target.database, db::OpenMode::ReadOnly);
      choice = ChooseAdministrations(conn);
    } catch (const db::Error&) {
      // RunWrite reports a database it cannot open.
    }
  }
  if (choice.selectsNothing()) {
    sorvex::database::ReportFilterSelectsNothing(run.adfType);
    return false;
  }
  if (!choice.scoped()) return RunWrite<Context>(run, target, schema, body, done);
  std::vector<std::filesystem::path> written;
  bool all = true;
  const std::vector<std::filesystem::path> outputs = AdministrationOutputs(target.output, choice.chosen);
  // Every file is checked before the first is written.
  if (choice.several())
    if (const std::string problem = AdministrationOutputsProblem(outputs, target.database); !problem.empty()) {
      AddFileFailure(run, 0, problem, 0);
      return false;
    }
  for (std::size_t i = 0; i < choice.chosen.size(); ++i) {
    const Administration& admin = choice.chosen[i];
    WriteTarget one = target;
    if (choice.several()) one.output = outputs[i];
    one.scope = [admin](db::Connection& c) { ScopeToAdministration(c, admin); };
    // Each administration's blocks name it and its own software.
    std::optional<ErrorModule::AdministrationScope> named;
    WriteRun ownRun = run;
    if (choice.several()) {
      named.emplace(AdministrationLabel(admin), admin.software);
      ownRun.software = admin.software;
    }
    if (RunWrite<Context>(ownRun, one, schema, body, done))
      written.push_back(one.output);
    else
      all = false;
    if (job::StopRequested()) return false;
  }
  if (choice.several()) AddAdministrationFiles(run, written, choice.linesInEveryYear);
  return all;
}

}  // namespace sorvex::xafwrite
