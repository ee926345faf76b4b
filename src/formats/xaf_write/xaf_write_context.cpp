/*
 * Carries what the writer's sections share while rows go from the working database to the file:
 * opening the database, the line plan, the ids already written, progress and column access. The
 * plan can be started early with PlanLinesAhead and is collected by Lines, which makes it itself
 * if that did not work out. StartPhase and RowDone both report through NoteProgress to
 * RowsReached, which ties row counts to byte positions so that a late write failure can be traced
 * to a row.
 */
#include "formats/xaf_write/xaf_write_context.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "core/amount_text.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/output_target.h"
#include "core/text.h"
#include "database/query_indexes.h"

namespace sorvex::xafwrite {

namespace ADF = DeclaratiesADF;

namespace {
// Rows between two looks for a stop request, counted by RowDone.
constexpr std::int64_t kPollRows = 4096;
}  // namespace

std::optional<db::Connection> OpenDatabaseForWrite(const std::filesystem::path& database,
                                                   const std::filesystem::path& output, const WriteFailure& failure) {
  // With an error code the file test does not throw; a path that cannot be examined counts as not
  // existing.
  std::error_code ec;
  if (database.empty() || !std::filesystem::is_regular_file(database, ec)) {
    failure(0, "de werkdatabase bestaat niet: " + database.string(),
            {"", "Er is geen auditfile ingelezen om weg te schrijven.", ""});
    return std::nullopt;
  }
  if (IsSameFile(database, output)) {
    failure(0, "het uitvoerbestand is de werkdatabase zelf: " + output.string(),
            {"", "Kies een andere naam voor het uitvoerbestand.", ""});
    return std::nullopt;
  }
  std::optional<db::Connection> conn;
  try {
    // Only the writing thread uses it.
    conn.emplace(database, db::OpenMode::ReadWriteOneThread);
  } catch (const db::Error& e) {
    failure(e.code(), e.what(), {"", "De werkdatabase kon niet geopend worden: " + database.string(), ""});
    return std::nullopt;
  }
  // A separate block, so that a failed tuning step leaves the open connection in use; the steps
  // after the failed one are skipped. A negative cache_size is in KiB, here 32 MiB; the map is at
  // most 256 MiB.
  try {
    // A larger page cache for the lines fetched in journal order; the
    // writer's memory stays bounded by it, whatever the size of the data.
    conn->exec("PRAGMA cache_size = -32768");
    // Pages read through a map of the file rather than copied in by reads:
    // the lines come journal by journal from all over the table. The map
    // is the operating system's file cache, not the writer's own memory.
    conn->exec("PRAGMA mmap_size = 268435456");
    // Older working databases lack the index of the per-journal line query.
    database::CreateQueryIndexes(*conn);
  } catch (const db::Error&) {
    // A read-only database is still written, only slower.
  }
  return conn;
}

// Calling again does nothing while a plan exists or is being made. lineGroups is copied at this
// moment, so it must be set before the call. Until WaitAside returns, plannedAside belongs to the
// other thread.
void WriteContext::PlanLinesAhead() {
  if (linePlan || planning) return;
  planning = Prefetch().RunAside([this, groups = lineGroups](db::Connection& own) { plannedAside.emplace(own, groups); });
}

// May block until the plan made aside is ready. planning is cleared before the wait, so a failure
// there is not waited for again and leads to the plan being made here.
LinePlan& WriteContext::Lines() {
  if (planning) {
    planning = false;
    try {
      prefetch->WaitAside();
      linePlan = std::move(plannedAside);
    } catch (const db::Error&) {
      // Made again below on the writer's own connection, whose failure, if
      // any, is the one reported.
    }
    // A moved-from optional still counts as filled, so it is emptied explicitly; this also clears
    // whatever a failed attempt left.
    plannedAside.reset();
  }
  if (!linePlan) linePlan.emplace(conn, lineGroups);
  return *linePlan;
}

std::uint64_t IdSet::hashOf(std::string_view id) {
  // FNV-1a: ids are short.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : id) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Returns the position in ids_, not that of the slot. Probing goes slot by slot and ends at an
// empty one, which exists because insert keeps the table at most half full. The hash is compared
// first, so the text is read only on a likely hit.
std::uint32_t IdSet::find(std::string_view id, std::uint64_t hash) const {
  if (slots_.empty()) return kEmpty;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.id == kEmpty) return kEmpty;
    if (s.hash == hash && ids_[s.id] == id) return s.id;
  }
}

bool IdSet::insert(std::string_view id) {
  const std::uint64_t hash = hashOf(id);
  if (find(id, hash) != kEmpty) return false;
  // Grows before the table would pass half full: the first id makes 16 slots, the ninth makes 32.
  // Doubling from 16 keeps the size a power of two, which the masks rely on. Entries move by their
  // stored hash, without reading the ids again.
  if (2 * (ids_.size() + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].id != kEmpty) i = (i + 1) & mask;
  // The size is taken before the id is appended, so it is the position the id is about to get.
  slots_[i] = {hash, static_cast<std::uint32_t>(ids_.size())};
  ids_.emplace_back(id);
  return true;
}

// Without keys the set is not even filled, so Holds has to make the same test before it looks
// there.
bool KeysWritten::Take(FitNotes& notes, IdSet& set, std::string_view tag, std::string_view id,
                       std::string_view where, std::string_view unit) {
  if (!keyed || set.insert(id)) return true;
  notes.Note(std::string(tag) + " komt meer dan eens voor " + std::string(where) +
                 ": alleen de eerste geschreven, de volgende niet",
             unit, id);
  return false;
}

void RowsReached::Drop(std::uint64_t onDisk) {
  while (!marks_.empty() && marks_.front().first <= onDisk) {
    reached_ = marks_.front().second;
    marks_.pop_front();
  }
}

// Marks stay in order of bytes produced. A second mark at the same position replaces the count, as
// nothing was written in between. With marks (100, 1), (250, 2) and (400, 3) and 300 bytes on
// disk, the first two are dropped and 2 is the count reached.
void RowsReached::Mark(std::uint64_t produced, std::uint64_t onDisk, std::int64_t count) {
  if (!marks_.empty() && marks_.back().first == produced)
    marks_.back().second = count;
  else
    marks_.emplace_back(produced, count);
  Drop(onDisk);
}

std::int64_t RowsReached::Reached(std::uint64_t onDisk) {
  Drop(onDisk);
  return reached_;
}

void WriteContext::NoteProgress() {
  if (file) reached.Mark(file->bytesWritten(), file->bytesOnDisk(), ADF::iADFcurrent.load(std::memory_order_relaxed));
}

// The counter goes to 0 before the mark is made, so the count reached restarts with the new phase
// once the earlier bytes are on disk.
void WriteContext::StartPhase(std::string_view phase, std::int64_t total) {
  ADF::sADFstatus = std::string(phase);
  ADF::iADFtotal.store(total);
  ADF::iADFcurrent.store(0);
  NoteProgress();
}

// Does not raise the progress counter itself: the caller must have done so before, or the mark
// carries the count of the previous row.
void WriteContext::RowDone() {
  NoteProgress();
  if (++rowsSincePoll < kPollRows) return;
  rowsSincePoll = 0;
  job::ThrowIfStopped();
}

void AddWriteErrorHead(std::string_view adfType, std::string_view software, std::int64_t errorNumber,
                       std::string_view message) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("WRITE", adfType, software);
  ErrorModule::AddERRORrow("Foutcode / naam        : " + std::to_string(errorNumber) + "  --->  " +
                           std::string(message));
}

std::string DateErrorMessage(std::string_view stored) {
  return "geen geldige datum (jjjj-mm-dd): " + std::string(stored);
}

// Text must first be recognised as a number by ReadAmount, and the text of that reading is what
// gets converted. NULL and blobs have no number.
std::optional<double> StoredNumber(const db::Statement& st, int col) {
  switch (st.columnType(col)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return st.getDouble(col);
    case SQLITE_TEXT: {
      const AmountReading a = ReadAmount(st.getTextView(col));
      if (a.kind != AmountReading::Kind::Number) return std::nullopt;
      return ReadNumber(a.text);
    }
    default: return std::nullopt;
  }
}

bool EmptyText(const db::Statement& st, int col) {
  switch (st.columnType(col)) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return false;
    default: return st.getTextView(col).empty();
  }
}

Columns::Columns(const db::Statement& st) {
  const int n = st.columnCount();
  names_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) names_.push_back(st.columnName(i));
}

// Ignores case and takes the first match when names repeat. It searches all names in turn, so
// positions are best fetched once, before the rows are walked.
int Columns::operator[](std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (EqualsNoCase(names_[i], name)) return static_cast<int>(i);
  throw db::Error(1, "kolom ontbreekt: " + std::string(name));
}

// The phase gets its total from rows, while linesCount in the file comes from lines; the two are
// separate counts of the plan. Asking for the totals can wait for a plan still being made aside.
void WriteLineTotals(WriteContext& ctx) {
  auto& out = ctx.out;
  const LineTotals& totals = ctx.Lines().Totals();
  out.Unescaped(3, "linesCount", std::to_string(totals.lines));
  ctx.StartPhase(job::kPhaseTRAN, totals.rows);
  out.Unescaped(3, "totalDebit", CentsText(totals.debit, '.'));
  out.Unescaped(3, "totalCredit", CentsText(totals.credit, '.'));
}

}  // namespace sorvex::xafwrite
