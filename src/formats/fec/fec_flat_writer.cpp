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

class AmountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An entry (EcritureNum) is booked on one date in one period: of a number of
// a journal booked in more than one, the first part keeps the number and each
// later part gets one of the writer's own; the lines without a number get
// one per journal and part. Each is named.
class EntryNumbers {
 public:
  explicit EntryNumbers(db::Connection& conn) : conn_(conn) {}

  // The key of the stored number (or of the journal's lines without one)
  // and how the last entry given came about; empty for a number as stored.
  const std::string& Key() const { return key_; }
  const std::string& Origin() const { return origin_; }
  // For a number written in more than one part, where its first part stands.
  std::optional<std::string> FirstPartOf(const std::string& key) const {
    const auto it = numbers_.find(key);
    if (it == numbers_.end() || it->second.later.empty()) return std::nullopt;
    return it->second.first;
  }

  std::string Of(const db::Statement& st, xafwrite::FitNotes& notes, const xafwrite::LineRuleColumns& rules) {
    const std::string_view trnr = Text(st, col::Trnr);
    const std::string part =
        xafwrite::BookingPart(Text(st, col::trDt), Text(st, col::effDate), Text(st, col::periodNumber));
    origin_.clear();
    key_.assign(st.isNull(col::jrnID) ? "\x01" : "\x02");
    for (int c : {col::jrnID, col::companyIdent, col::fiscalYear}) {
      key_ += Text(st, c);
      key_ += '\x1f';
    }
    const bool blank = TrimView(trnr).empty();
    if (!blank) key_ += trnr;
    const auto [it, added] = numbers_.try_emplace(key_);
    Number& n = it->second;
    if (!blank) {
      if (added) n.first = part;
      if (xafwrite::JoinsPart(part, n.first)) return std::string(trnr);
    }
    origin_ = (blank ? std::string("regels zonder transactienummer, ") : "deel van " + std::string(trnr) + ", ") +
              xafwrite::BookingPartText(part);
    for (const auto& [p, own] : n.later)
      if (p == part) return own;
    std::string own = journal(st).Next(blank ? xafwrite::OwnNumbers::Form::Blank : xafwrite::OwnNumbers::Form::TooLong);
    n.later.emplace_back(part, own);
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

 private:
  struct Number {
    std::string first;  // the part that keeps the number
    std::vector<std::pair<std::string, std::string>> later;  // part, own number
  };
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
  std::string key_, origin_;
  std::unordered_map<std::string, Number> numbers_;  // by journal, company, year and number
  std::map<std::optional<std::string>, xafwrite::JournalNumbers> own_;
};

// Debit minus credit of each entry as written, so that every entry that
// does not balance is named: one stored out of balance, and one that the
// split of a number by date or period, or the grouping of lines without a
// number, put out of balance.
class EntryBalances {
 public:
  void Add(const EntryNumbers& numbers, const std::string& written, std::string_view journal, std::int64_t cents) {
    key_ = numbers.Key();
    key_ += '\x1e';
    key_ += written;
    const auto [it, added] = at_.try_emplace(key_, entries_.size());
    if (added) entries_.push_back({numbers.Key(), std::string(journal) + "/" + written, numbers.Origin(), 0});
    entries_[it->second].cents += cents;
  }
  void Note(const EntryNumbers& numbers, xafwrite::FitNotes& notes) const {
    for (const Entry& e : entries_) {
      if (e.cents == 0) continue;
      std::string origin = e.origin;
      if (origin.empty())
        if (const auto first = numbers.FirstPartOf(e.numberKey)) origin = "eerste deel, " + xafwrite::BookingPartText(*first);
      notes.Note("boeking (EcritureNum) niet in evenwicht geschreven: debet min credit", "boekingen",
                 e.shown + (origin.empty() ? "" : " (" + origin + ")") + ": " + xafwrite::CentsText(e.cents, '.'));
    }
  }

 private:
  struct Entry {
    std::string numberKey, shown, origin;
    std::int64_t cents;
  };
  std::string key_;
  std::unordered_map<std::string, std::size_t> at_;
  std::vector<Entry> entries_;
};

std::string amount(const db::Statement& st, int column, std::string_view what) {
  const auto v = clair::Amount(st, column);
  if (!v) throw AmountError(std::string(what) + " is geen getal: " + std::string(Text(st, column)));
  return AmountForCsv(*v);
}

}  // namespace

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
  if (IsSameFile(database, output)) {
    block(adfType, software, 0, "het uitvoerbestand is de werkdatabase zelf: " + output.string(), 0,
          "Kies een andere naam voor het uitvoerbestand.");
    return false;
  }
  std::optional<db::Connection> conn;
  try {
    conn.emplace(database, db::OpenMode::ReadOnly);
    if (scope) scope(*conn);
  } catch (const db::Error& e) {
    block(adfType, software, e.code(), e.what(), 0, "De werkdatabase kon niet geopend worden: " + database.string());
    return false;
  }
  std::int64_t written = 0;
  // The file is buffered: a full disk shows lines after the one that failed.
  LinesOnDisk onDisk;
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
    EntryBalances balances;
    auto st = conn->prepare(clair::kJournalLineQuery);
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
        if (kind != kOptional) required(std::string_view(line).substr(start), kind);
        line += '|';
      };
      field(Text(st, col::jrnID), kJournalCode);
      field(Text(st, col::journalDesc), kJournalLib);
      const std::string number = entries.Of(st, notes, rules);
      balances.Add(entries, number, Text(st, col::jrnID), d.debit ? d.cents : -d.cents);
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
      line += date + '|';
      line += amount(st, col::curAmnt, "Het valutabedrag") + '|';
      line += FieldValue(Text(st, col::curCode));
      line += "\r\n";
      file.Append(line);
      ++written;
      onDisk.Mark(file.bytesWritten(), written, file.bytesOnDisk());
    }
    st.reset();
    file.Commit();
    balances.Note(entries, notes);
  } catch (const StagedFileError& e) {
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
  registry.SetWriter(database::writecode::kFECflat, [](RAVavide& engine, std::string_view) {
    return WriteFecFlat(engine.fDatabase, engine.fAuditfileOUT);
  });
}

}  // namespace sorvex::fec
