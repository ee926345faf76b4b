/*
 * Writes the journal lines of a working database as a pipe-separated FEC text file. WriteFecFlat
 * has writeFecFile run per administration, with its own output path and a scope that limits the
 * connection. writeFecFile streams the joined lines, lets the shared line plan decide on each, and
 * appends the written ones to a staged file that is committed after the last line. EntryNumbers
 * runs alongside: Of gives a line its entry number, and Add must follow at once with that line's
 * cents. Failures add a block to the error report; a stop request just returns false.
 */
#include "formats/fec/fec_flat_writer.h"

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/lines_on_disk.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "core/white_space.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/clair/flat_line_query.h"
#include "formats/xaf_write/line_rules.h"
#include "formats/xaf_write/own_numbers.h"
#include "formats/xaf_write/xaf_fit_notes.h"
#include "formats/xaf_write/xaf_write_run.h"

namespace sorvex::fec {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;
namespace col = clair::col;
using clair::Text;

namespace {

// A stop request is looked for once per this many rows read, first at row 4096, so a larger value
// delays stopping.
constexpr std::int64_t kPollRows = 4096;

const char* kWriteFailureText =
    "Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
    "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
    "op te slaan.";

// yyyymmdd, as the format writes its dates.
std::string compactDate(const CalendarDate& d) {
  std::string iso = IsoDateText(d);
  std::string out;
  for (char c : iso)
    if (c != '-') out += c;
  return out;
}

void row(std::string_view text) { ErrorModule::AddERRORrow(text); }

void block(std::string_view adfType, std::string_view software, std::int64_t number, std::string_view message,
           std::int64_t lines, std::string_view why) {
  // Callers pass number 0 where the failure has neither a system nor a database code.
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("WRITE", adfType, software);
  row("Foutcode / naam        : " + std::to_string(number) + "  --->  " + std::string(message));
  row("Regel                             : " + std::to_string(lines));
  row("");
  row(why);
  row("");
  row(ErrorModule::kDashes);
}


// The fields the format requires a value in that come from stored values
// (the dates, amount and side come from the shared line rules, never empty).
enum RequiredField : std::size_t {
  // These values index kRequiredEmpty, so both lists must keep the same order. kOptional equals
  // the number of texts and must not be used as an index.
  kJournalCode, kJournalLib, kEcritureNum, kCompteNum, kCompteLib, kPieceRef, kPieceDate, kEcritureLib, kOptional
};
constexpr std::string_view kRequiredEmpty[] = {
    "JournalCode (jrnID) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "JournalLib (omschrijving van het dagboek) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "EcritureNum (Trnr) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "CompteNum (accID) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "CompteLib (omschrijving van de rekening) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "PieceRef (docRef) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "PieceDate (effDate) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
    "EcritureLib (omschrijving van de regel) is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven",
};

// Caught as a std::exception in writeFecFile, so one unreadable currency amount ends the whole
// file, with code 0.
class AmountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An entry (EcritureNum) is booked on one date in one period: of a number of
// a journal booked in more than one, the first part keeps the number and each
// later part gets one of the writer's own; the lines without a number get
// one per journal and part. Each is named. Debit minus credit is kept per
// entry as written, so that every entry that does not balance is named: one
// stored out of balance, and one that such a split or grouping made.
class EntryNumbers {
 public:
  explicit EntryNumbers(db::Connection& conn) : conn_(conn) {}

  // Returns the number to write for the current row and points last_ at that entry's balance. Say
  // number 17 of a journal is met on 5 January, then on 6 January: the first keeps 17, the second
  // gets an own number. Another line of 6 January finds that part in `later` and reuses its
  // number, and one of 5 January still goes under 17.
  std::string Of(const db::Statement& st, xafwrite::FitNotes& notes, const xafwrite::LineRuleColumns& rules) {
    const std::string_view trnr = Text(st, col::Trnr);
    const std::string part =
        xafwrite::BookingPart(Text(st, col::trDt), Text(st, col::effDate), Text(st, col::periodNumber));
    // Text gives "" for NULL and for an empty journal code alike; the mark keeps the two apart in
    // the key.
    key_.assign(st.isNull(col::jrnID) ? "\x01" : "\x02");
    for (int c : {col::jrnID, col::companyIdent, col::fiscalYear}) {
      key_ += Text(st, c);
      // Closing each value keeps "1" with "23" apart from "12" with "3". A line without a number
      // ends its key here, so such lines share one Number per journal, company and year.
      key_ += '\x1f';
    }
    const bool blank = TrimView(trnr).empty();
    if (!blank) key_ += trnr;
    const auto [it, added] = numbers_.try_emplace(key_);
    // Pointers to elements of an unordered_map stay valid when it rehashes, so order_ and last_
    // may point into numbers_.
    if (added) order_.push_back(&*it);
    Number& n = it->second;
    n.blank = blank;
    if (!blank) {
      if (added) n.first = part;
      if (xafwrite::JoinsPart(part, n.first)) {
        last_ = &n.cents;
        return std::string(trnr);
      }
    }
    for (Later& l : n.later)
      if (l.part == part) {
        last_ = &l.cents;
        return l.own;
      }
    // The form depends only on whether the line has a number; no length is measured here.
    std::string own = journal(st).Next(blank ? xafwrite::OwnNumbers::Form::Blank : xafwrite::OwnNumbers::Form::TooLong);
    n.later.push_back({part, own, 0});
    // Taken after push_back, which may move the elements of `later` and leave an older pointer
    // into it dangling.
    last_ = &n.later.back().cents;
    const std::string journalId(Text(st, col::jrnID));
    if (blank)
      notes.Note("regels zonder transactienummer (EcritureNum): per dagboek, datum en periode als één boeking "
                 "geschreven, onder een eigen nummer",
                 "boekingen", journalId + ": " + xafwrite::BookingPartText(part) + " onder " + own);
    else
      notes.Note("transactienummer op meer dan één datum of in meer dan één periode van een dagboek: per datum en "
                 "periode een boeking geschreven, de latere onder een eigen nummer",
                 "transacties",
                 xafwrite::LineWhere(st, rules) + " (" + xafwrite::BookingPartText(part) + ") onder " + own);
    return own;
  }

  // Debit (positive) or credit of the line the last entry given was for.
  void Add(std::int64_t cents) { *last_ += cents; }

  // Call this after the last Add, when the balances are final. Debits of 10000 cents against
  // credits of 9950 leave 50, which is named; a balance of 0 is passed over.
  void NoteUnbalanced(xafwrite::FitNotes& notes) const {
    constexpr std::string_view kind = "boeking (EcritureNum) niet in evenwicht geschreven: debet min credit";
    for (const auto* entry : order_) {
      const auto& [key, n] = *entry;
      // The key: a mark, then journal, company and year each closed by a
      // separator, then the number.
      const std::size_t journalEnd = key.find('\x1f');
      // With journal V, company 01, year 2023 and number 17, the separators stand at 2, 5 and 10:
      // the journal is the text from 1 up to 2, the loop moves numberAt from 2 to 5 to 10, and the
      // number starts at 11.
      const std::string journalId = key.substr(1, journalEnd - 1);
      std::size_t numberAt = journalEnd;
      for (int i = 0; i < 2; ++i) numberAt = key.find('\x1f', numberAt + 1);
      const std::string trnr = key.substr(numberAt + 1);
      // Lines without a number are all booked in `later`, so the Number's own cents mean nothing
      // for them.
      if (!n.blank && n.cents != 0)
        notes.Note(kind, "boekingen",
                   journalId + "/" + trnr +
                       (n.later.empty() ? "" : " (eerste deel, " + xafwrite::BookingPartText(n.first) + ")") + ": " +
                       xafwrite::CentsText(n.cents, '.'));
      for (const Later& l : n.later)
        if (l.cents != 0)
          notes.Note(kind, "boekingen",
                     journalId + "/" + l.own + " (" +
                         (n.blank ? std::string("regels zonder transactienummer") : "deel van " + trnr) + ", " +
                         xafwrite::BookingPartText(l.part) + "): " + xafwrite::CentsText(l.cents, '.'));
    }
  }

 private:
  struct Later {
    std::string part, own;
    std::int64_t cents = 0;
  };
  struct Number {
    std::string first;  // the part that keeps the number
    bool blank = false;
    std::int64_t cents = 0;  // of that part
    std::vector<Later> later;
  };
  // Makes the number source of a journal when first needed and gives it the journal before any
  // Next. A NULL journal has its own source; company and year play no part here, unlike in key_.
  xafwrite::JournalNumbers& journal(const db::Statement& st) {
    std::optional<std::string> id;
    if (!st.isNull(col::jrnID)) id.emplace(Text(st, col::jrnID));
    auto it = own_.find(id);
    if (it == own_.end()) {
      it = own_.try_emplace(id, conn_).first;
      it->second.Journal(id);
    }
    return it->second;
  }
  db::Connection& conn_;
  std::string key_;
  std::unordered_map<std::string, Number> numbers_;  // by journal, company, year and number
  std::vector<const std::pair<const std::string, Number>*> order_;  // as first met
  // Null until the first Of, so Add may not be called before it.
  std::int64_t* last_ = nullptr;
  std::map<std::optional<std::string>, xafwrite::JournalNumbers> own_;
};

std::string amount(const db::Statement& st, int column, std::string_view what) {
  const auto v = clair::Amount(st, column);
  if (!v) throw AmountError(std::string(what) + " is geen getal: " + std::string(Text(st, column)));
  return AmountForCsv(*v);
}

}  // namespace

// Replaces character by character, so the length stays the same and a CR LF pair becomes two
// spaces.
std::string FieldValue(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

namespace {

// One file from the connection `scope` limits (empty: the whole database).
bool writeFecFile(const fs::path& database, const fs::path& output,
                  const std::function<void(db::Connection&)>& scope) {
  const std::string adfType = ADF::sADFtype.get();
  const std::string software = ADF::sADFsoftware.get();
  std::error_code ec;
  if (database.empty() || !fs::is_regular_file(database, ec)) {
    block(adfType, software, 0, "de werkdatabase bestaat niet: " + database.string(), 0,
          "Er is geen auditfile ingelezen om weg te schrijven.");
    return false;
  }
  // Must come before the staged file is made: committing it under this name would replace the
  // database being read.
  if (IsSameFile(database, output)) {
    block(adfType, software, 0, "het uitvoerbestand is de werkdatabase zelf: " + output.string(), 0,
          "Kies een andere naam voor het uitvoerbestand.");
    return false;
  }
  std::optional<db::Connection> conn;
  try {
    conn.emplace(database, db::OpenMode::ReadOnly);
    // Runs before the plan, the count and the line query, so that all three see the same limited
    // rows.
    if (scope) scope(*conn);
  } catch (const db::Error& e) {
    block(adfType, software, e.code(), e.what(), 0, "De werkdatabase kon niet geopend worden: " + database.string());
    return false;
  }
  std::int64_t written = 0;
  // The file is buffered: a full disk shows lines after the one that failed.
  LinesOnDisk onDisk;
  // Declared outside the try so that the handler can still ask how much reached the disk; it is
  // empty when making the file itself failed.
  std::optional<StagedFile> staged;
  xafwrite::FitNotes notes;
  const char* unfinished = "Het schrijven van het FEC-bestand is afgebroken; er is geen bestand aangemaakt.";
  try {
    StagedFile& file = staged.emplace(output);
    const xafwrite::LinePlan plan(*conn);
    const xafwrite::LineRuleColumns rules{col::rowid, col::amnt, col::amntTp, col::trDt,
                                                col::effDate, col::jrnID, col::Trnr, col::nr};
    std::int64_t seen = 0;
    EntryNumbers entries(*conn);
    auto st = conn->prepare(clair::kJournalLineQuery);
    // Counts the lines the plan leaves out as well. `seen` does too, so progress ends at the
    // total, while `written` may stay lower.
    const std::int64_t total = conn->queryInt(clair::kJournalLineCount);
    ADF::sADFstatus = std::string(job::kPhaseHEAD);
    file.Append(kHeaderLine);
    file.Append("\r\n");
    ADF::iADFtotal.store(total);
    ADF::iADFcurrent.store(0);
    ADF::sADFstatus = std::string(job::kPhaseTRAN);
    std::string line;
    while (st.step()) {
      ADF::iADFcurrent.store(++seen);
      if (seen % kPollRows == 0) job::ThrowIfStopped();
      const xafwrite::LineDecision d = plan.Decide(st, rules);
      // Noted before the skip below, so a line that is left out is passed to the notes too.
      xafwrite::NoteDecision(notes, d, st, rules);
      if (!d.written()) continue;
      line.clear();
      // A field the format requires that is left blank is named.
      const auto required = [&](std::string_view value, std::size_t kind) {
        if (IsBlankText(value))
          notes.Note(kRequiredEmpty[kind], "regels", xafwrite::LineWhere(st, rules));
      };
      const auto field = [&](std::string_view value, std::size_t kind = kOptional) {
        const std::size_t start = line.size();
        // The separator or a line end inside a value would split the record.
        if (value.find_first_of("|\r\n") != std::string_view::npos)
          notes.Note("waarde met | of een regeleinde: als spatie geschreven", "waarden",
                     xafwrite::LineWhere(st, rules) + " (" + std::string(value) + ")");
        line += FieldValue(value);
        // Tests the cleaned text: a value of just "|" has become a space and is named as blank.
        // The view is used before the next append, which may move the buffer of `line`.
        if (kind != kOptional) required(std::string_view(line).substr(start), kind);
        line += '|';
      };
      field(Text(st, col::jrnID), kJournalCode);
      field(Text(st, col::journalDesc), kJournalLib);
      const std::string number = entries.Of(st, notes, rules);
      // Debit counts up and credit down: 1250 cents on both sides of an entry bring it back to 0.
      entries.Add(d.debit ? d.cents : -d.cents);
      field(number, kEcritureNum);
      const std::string date = compactDate(*d.date);
      line += date + '|';
      field(Text(st, col::accID), kCompteNum);
      field(Text(st, col::accDesc), kCompteLib);
      field(Text(st, col::custSupID));
      line += '|';  // CompAuxLib
      field(Text(st, col::docRef), kPieceRef);
      std::string pieceDate;
      if (const auto eff = Text(st, col::effDate); !eff.empty()) {
        // An unreadable date leaves pieceDate empty, so the line gets this note and also the one
        // for an empty required field.
        if (const auto effDate = ReadStoredDate(eff)) {
          pieceDate = compactDate(*effDate);
          if (StoredTimeDropped(eff))
            xafwrite::NoteTimeDropped(notes, xafwrite::linekind::kEffDateTime, eff, st, rules);
        } else {
          notes.Note("effDate is geen geldige datum (jjjj-mm-dd): leeg geschreven", "regels",
                     xafwrite::LineWhere(st, rules) + " (" + std::string(eff) + ")");
        }
      }
      field(pieceDate, kPieceDate);
      field(Text(st, col::lineDesc), kEcritureLib);
      line += xafwrite::CentsText(d.cents, ',') + '|';
      line += d.debit ? "D|" : "C|";
      line += "||";  // EcritureLet, DateLet
      // The query has no separate validation date, so the entry date is written a second time.
      line += date + '|';
      line += amount(st, col::curAmnt, "Het valutabedrag") + '|';
      // The last field: it is closed by the line end, not by the separator `field` would add.
      line += FieldValue(Text(st, col::curCode));
      line += "\r\n";
      file.Append(line);
      ++written;
      // Records which byte count each line ends at, so that a failure can be told as a line
      // number.
      onDisk.Mark(file.bytesWritten(), written, file.bytesOnDisk());
    }
    st.reset();
    file.Commit();
    // A failed commit skips this and returns before the notes are reported.
    entries.NoteUnbalanced(notes);
  } catch (const StagedFileError& e) {
    // Gives the lines that reached the disk, not `written`, which also counts lines still in the
    // buffer.
    block(adfType, software, e.errorNumber(), e.what(), onDisk.Reached(staged ? staged->bytesOnDisk() : 0), kWriteFailureText);
    return false;
  } catch (const job::Stopped&) {
    return false;
  } catch (const db::Error& e) {
    block(adfType, software, e.code(), e.what(), written, unfinished);
    return false;
  } catch (const std::exception& e) {
    block(adfType, software, 0, e.what(), written, unfinished);
    return false;
  }
  // The database is closed before the flag below tells others that the write is done.
  conn.reset();
  // What the shared line rules changed, once the file is in place.
  notes.Report(adfType, software);
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

}  // namespace

// A FEC file is the book of one company over one year.
bool WriteFecFlat(const fs::path& database, const fs::path& output) {
  return xafwrite::WriteEachAdministration(
      database, output, [&database](const fs::path& one, const std::function<void(db::Connection&)>& scope) {
        return writeFecFile(database, one, scope);
      });
}

void RegisterFecFlatWriter(database::FormatRegistry& registry) {
  // Captures nothing: the paths are read from the engine at the moment of writing, not at
  // registration.
  registry.SetWriter(database::writecode::kFECflat, [](RAVavide& engine, std::string_view) {
    return WriteFecFlat(engine.fDatabase, engine.fAuditfileOUT);
  });
}

}  // namespace sorvex::fec
