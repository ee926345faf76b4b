#pragma once
// What the sections of the XAF 2.0, 3.x and 4.0 writers share: the
// connection, the line writer, progress, the error-report identity of the
// job, and reading columns of a result by name.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db.h"
#include "core/staged_file.h"
#include "formats/xaf_write/line_prefetch.h"
#include "formats/xaf_write/line_rules.h"
#include "formats/xaf_write/xaf_fit_notes.h"
#include "formats/xaf_write/xaf_period_fit.h"
#include "formats/xaf_write/xaf_value_fit.h"
#include "formats/xml/xml_line_writer.h"

namespace sorvex::xafwrite {

// The custSupID under which the company's own addresses are stored.
inline constexpr std::string_view kCompanyAddressID = "****";

// How far the rows got in the file. The output is buffered, so a write
// failure shows only when a buffer goes out, rows after the one that failed;
// the report names the row count of the last row whose bytes the file holds.
class RowsReached {
 public:
  // After a row: `produced` bytes so far, `count` the progress counter then.
  void Mark(std::uint64_t produced, std::uint64_t onDisk, std::int64_t count);
  // The count of the last row whose bytes all lie within `onDisk`.
  std::int64_t Reached(std::uint64_t onDisk);

 private:
  void Drop(std::uint64_t onDisk);
  std::deque<std::pair<std::uint64_t, std::int64_t>> marks_;  // rows not yet known to be in the file
  std::int64_t reached_ = 0;
};

// The ids a schema keys (xs:key), as far as written: a second row with the
// same id is left out and named (the first one stays); a reference (xs:keyref)
// to an id that was not written is named, and left out where the schema
// allows. XAF 4.0 keys nothing.
// A set of ids that every line of a file looks into: the ids in one array,
// found by a hash of their bytes without forming a string per look.
class IdSet {
 public:
  // Whether `id` was not in the set (it is now).
  bool insert(std::string_view id);
  bool contains(std::string_view id) const { return find(id, hashOf(id)) != kEmpty; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static std::uint64_t hashOf(std::string_view id);
  // The slot that holds `id`, else kEmpty.
  std::uint32_t find(std::string_view id, std::uint64_t hash) const;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t id = kEmpty;  // position in ids_
  };
  std::vector<Slot> slots_;  // a power of two, at most half full
  std::vector<std::string> ids_;
};

struct KeysWritten {
  bool keyed = false;
  IdSet accounts, relations, basics, vatCodes;

  // Whether `id` is new in `set` (it is then taken); a repeat is noted
  // ("<tag> komt meer dan eens voor <where>: alleen de eerste geschreven, de
  // volgende niet").
  bool Take(FitNotes& notes, IdSet& set, std::string_view tag, std::string_view id, std::string_view where,
            std::string_view unit);
  // Whether a reference holds: nothing keyed, or the id was written.
  bool Holds(const IdSet& set, std::string_view id) const { return !keyed || set.contains(id); }
};

struct WriteContext {
  WriteContext(db::Connection& connection, xmlwrite::XmlLineWriter& writer, std::string type, std::string program,
               XafSchema version)
      : conn(connection),
        out(writer),
        adfType(std::move(type)),
        software(std::move(program)),
        schema(version),
        xaf31(version == XafSchema::V31),
        valueFit(version, fits) {
    out.SetFit(&valueFit);
    keys.keyed = version != XafSchema::V40;
  }
  WriteContext(const WriteContext&) = delete;
  WriteContext& operator=(const WriteContext&) = delete;
  ~WriteContext() { out.SetFit(nullptr); }

  db::Connection& conn;
  xmlwrite::XmlLineWriter& out;
  std::string adfType;   // DeclaratiesADF::sADFtype when the write started
  std::string software;  // DeclaratiesADF::sADFsoftware when the write started
  XafSchema schema;
  // XAF 3.1 lacks some elements of 3.2 (credit limits, lead codes, userID,
  // several line references) and writes VAT percentages with three decimals.
  bool xaf31 = false;
  std::int64_t rowsSincePoll = 0;
  // The lines the journals' line queries gave, left out or not.
  std::int64_t linesWalked = 0;
  const StagedFile* file = nullptr;
  RowsReached reached;
  // What was changed to fit the schema, reported once the file is written.
  FitNotes fits;
  // The fitted period list and numbers, made where the periods are written.
  std::optional<PeriodFit> periods;
  // Every element value goes through it on its way to the file.
  SchemaValueFit valueFit;
  // What the schema keys: the ids written so far, for the references to them
  // (only for the versions whose schema keys them).
  KeysWritten keys;
  // What the lines become under the shared line rules, made on first use
  // or ahead by PlanLinesAhead.
  std::optional<LinePlan> linePlan;
  // The groups the plan balances: those the format writes as transactions.
  LineGroups lineGroups = LineGroups::ByNumber;
  LinePlan& Lines();
  // Makes the line plan on the line thread while the writer writes what
  // comes before the lines (its pass over all lines would otherwise hold up
  // the first one).
  void PlanLinesAhead();
  // The journals' lines, read ahead on a thread of their own. Declared after
  // what the thread fills, so it ends first.
  std::optional<LinePlan> plannedAside;
  bool planning = false;
  std::unique_ptr<LinePrefetch> prefetch;
  LinePrefetch& Prefetch() {
    if (!prefetch) prefetch = std::make_unique<LinePrefetch>(conn);
    return *prefetch;
  }

  // After every row: notes how far the output got; looks for a stop request
  // every few thousand rows.
  void RowDone();
  // Notes how far the output got (also where the progress counter restarts).
  void NoteProgress();
  // A new phase of the progress display: its name and row total, the
  // counter back at 0.
  void StartPhase(std::string_view phase, std::int64_t total);
};

// The first four rows of a write error block; sets ErrorModule::bIsError.
void AddWriteErrorHead(std::string_view adfType, std::string_view software, std::int64_t errorNumber,
                       std::string_view message);
// Reports a failure before the file exists: error number, message and the
// rows that say where.
using WriteFailure = std::function<void(std::int64_t, std::string_view, std::initializer_list<std::string>)>;

// Opens the working database for an XML writer after checking that it exists
// and is not the output itself; with a bounded page cache and the index of
// the per-journal line query. Reports through `failure` and gives nothing
// when it cannot.
std::optional<db::Connection> OpenDatabaseForWrite(const std::filesystem::path& database,
                                                   const std::filesystem::path& output, const WriteFailure& failure);

inline void AddWriteErrorHead(const WriteContext& ctx, std::int64_t errorNumber, std::string_view message) {
  AddWriteErrorHead(ctx.adfType, ctx.software, errorNumber, message);
}

// The failure of reading a stored text as a date, for row four of the block.
inline constexpr std::int64_t kDateErrorNumber = 1;
std::string DateErrorMessage(std::string_view stored);

// Column positions of a prepared statement, looked up by name once.
class Columns {
 public:
  explicit Columns(const db::Statement& st);
  // Position of a column; throws db::Error when the result lacks it.
  int operator[](std::string_view name) const;

 private:
  std::vector<std::string> names_;
};

// A column as text, "" for NULL; valid until the statement moves.
inline std::string_view Text(const db::Statement& st, int col) {
  return st.isNull(col) ? std::string_view() : st.getTextView(col);
}

// Whether a column's text is empty, without turning a number into text.
bool EmptyText(const db::Statement& st, int col);

// The number a column holds: a stored number, or a text that is a decimal
// number. Any other text (stored by an older reader or another program) has
// none: it is never written as some other number.
std::optional<double> StoredNumber(const db::Statement& st, int col);
inline constexpr std::int64_t kAmountErrorNumber = 2;
inline constexpr std::int64_t kMergedTransactionNumber = 3;

// linesCount, totalDebit and totalCredit of the lines written (each once,
// by the shared line rules), summed in cents; starts the line phase.
void WriteLineTotals(WriteContext& ctx);

}  // namespace sorvex::xafwrite
