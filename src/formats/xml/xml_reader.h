#pragma once
// The interface between the streaming import loop and the event-driven
// readers of the XML audit formats (XAF 2.0, 3.x, 4.0, SAF-T, FEC in XML).
// The loop creates one reader per input file through the factory its
// request carries, hands it the file's events, and reads `bEndTag` after the
// file. A reader inserts its rows through the run's connection, inside the
// transaction the loop keeps for the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db.h"
#include "formats/xml/byte_scan.h"
#include "formats/xml/import_notes.h"
#include "formats/xml/row_inserter.h"
#include "formats/xml/unread_lines.h"

namespace sorvex::database {
class LineReferences;
}

namespace sorvex::xmlimport {

// Options of one import run, read from the module state when the run starts
// (DeclaratiesADF; the names are those of the module properties).
struct ImportOptions {
  bool bOPTIONmultiple = false;
  bool bMultipleOpgedeeld = true;
  bool bDeleteSpecial = false;
  bool bUniekeCompanyID = false;
  bool bCheckRelaties = true;
  bool bPeriode = true;
  static ImportOptions FromModuleState();
};

// Raised inside a handler when the import is to stop; the loop rolls back.
struct ImportCancelled {};

// Raised inside a handler when the file cannot be read as its format (such
// as an element prefix that no namespace declaration binds): the loop rolls
// the file back and reports the message as it stands.
struct UnreadableContent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RowQueue;

// What lives for one run of the loop, across its files.
struct RunState {
  db::Connection& DBbf;
  ImportOptions options;
  std::stop_token stop;
  // Journals written to Dagboek in this run, keyed by id, company and year,
  // so each company and year of a split set keeps its own journal names.
  std::unordered_set<std::string> journalsWritten;
  std::int64_t rowsSincePoll = 0;
  // Amounts and rows not taken as the files gave them; reported at the end.
  ImportNotes notes;
  // Checks that need every file of the run (the parts of a split set) first;
  // they run once, after the last file, before the notes are reported.
  std::vector<std::function<void()>> atEnd;

  RunState(db::Connection& conn, ImportOptions opts, std::stop_token token)
      : DBbf(conn), options(opts), stop(std::move(token)) {}
  // True when the journal is new for this run (and remembers it).
  bool firstJournal(std::string_view jrnID, std::string_view company, std::string_view year);
  // Stores a row: through the store thread while the loop runs one, else at
  // once. Either way the row's RowInserter inserts it, and appends its rowid
  // to `rowids` when given (complete once the file's rows are stored).
  void store(RowInserter& table, const Record& row, std::vector<std::int64_t>* rowids = nullptr);
  // Call after every row: polls the cancel token every few thousand rows.
  void rowWritten() {
    if (++rowsSincePoll >= kPollRows) poll();
  }
  void poll();
  // The request's token, or a stop of the running job (sorvex::job).
  bool stopRequested() const;
  static constexpr std::int64_t kPollRows = 4096;
  // The queue to the store thread of the file being read (set by the loop).
  RowQueue* rows = nullptr;
  // Where the stored transaction lines leave their references for the
  // checks, when the run gathers them (set by the loop).
  database::LineReferences* lineReferences = nullptr;
  // The numbers of the stored transactions, gathered by the store thread
  // (read once the files are read).
  TransactionNumbers transactionNumbers;

  // One object of T per run, made on first use from the run's connection
  // (prepared statements that every file of the run reuses) and, when T
  // takes them, the run's notes.
  template <typename T>
  T& shared() {
    auto& slot = shared_[std::type_index(typeid(T))];
    if (!slot) {
      if constexpr (std::is_constructible_v<T, db::Connection&, ImportNotes*>)
        slot = std::make_shared<T>(DBbf, &notes);
      else
        slot = std::make_shared<T>(DBbf);
      if constexpr (requires(T& t, database::LineReferences& l) { t.gatherLineReferences(l); })
        if (lineReferences) static_cast<T*>(slot.get())->gatherLineReferences(*lineReferences);
      if constexpr (requires(T& t, TransactionNumbers& n) { t.gatherTransactionNumbers(n); })
        static_cast<T*>(slot.get())->gatherTransactionNumbers(transactionNumbers);
    }
    return *static_cast<T*>(slot.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
};

// What the loop tells a reader about the file it reads.
struct FileState {
  RunState& run;
  std::filesystem::path fFileInfo;  // the input file
  bool bFirst = true;               // first file of the run's list
  std::int64_t fileNumber = 1;      // iADFfileCurrent while this file is read
  MaskQueue masks;                  // sDROP and iDROP of this file
  SourceEncoding encoding = SourceEncoding::Utf8;
  std::function<std::int64_t()> currentByteIndex;  // file position of the event being handled
  std::function<std::int64_t()> currentLine;       // line of the event being handled (from 1)
  // Whether a piece of text stands as such in the input at the current event
  // (not a newline the parser normalised, nor the text of an entity).
  std::function<bool(std::string_view)> pieceIsVerbatim;

  FileState(RunState& r, std::filesystem::path file, bool first, std::int64_t number)
      : run(r), fFileInfo(std::move(file)), bFirst(first), fileNumber(number) {}
};

class XmlAuditReader {
 public:
  // Names the ids that became one when trimmed (the file has been read).
  virtual ~XmlAuditReader();
  XmlAuditReader(const XmlAuditReader&) = delete;
  XmlAuditReader& operator=(const XmlAuditReader&) = delete;

  // `name` is the element name as written (a prefix included); `attributes`
  // is expat's null-terminated name/value list.
  virtual void StartElement(std::string_view name, const char** attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
  // Collects text while bData is set, putting back the masked bytes.
  virtual void Characters(std::string_view text);

  bool bEndTag = false;  // the file's root element has been closed
  // Whether text is collected now; the loop has the parser report text only
  // then. A reader that knows its pending field says so: the text of an
  // element it passes over is then not held (it may run to megabytes).
  virtual bool collectsText() const { return bData; }

  // Asked after the last event of a file that parsed: what the file lacks to
  // be an audit file of the reader's format, as a message for the user
  // (empty when it lacks nothing). A file that lacks something is a failed
  // read.
  virtual std::string MissingParts() const { return {}; }

  // The element whose long runs (the transactions) may be parsed on other
  // threads, as written without a prefix; empty for one parser per file. A
  // reader that names one collects no text between an end tag and the next
  // tag: such text is not handed over from other threads.
  virtual std::string_view SegmentElement() const { return {}; }

  // Called once every row of a file that parsed is stored, inside the file's
  // transaction, with the connection free: a reader that stored rows under a
  // rule the whole file decides (known only at its end) puts them right here.
  virtual void RowsStored() {}

  // What stood where lines stand and was not read as a line.
  UnreadLineElements& unreadLines() { return unreadLines_; }

 protected:
  explicit XmlAuditReader(FileState& file) : file_(file), unreadLines_(&file.currentLine) {}
  // The collected text made ready for use: valid UTF-8 and, with the option
  // to delete special characters, "?#/\&*" turned into spaces.
  void finishText();
  // Stores an amount (or other decimal number) field in its number column,
  // read by ReadAmount: a refused text leaves the column empty (NULL), and
  // what is refused or repaired is noted with the file and line.
  void setAmount(Record& row, int column, std::string_view field, std::string_view text);
  // Stores a date (or date and time) field as readDate gives it; a text that
  // is no date leaves the column empty (NULL).
  void setDate(Record& row, int column, std::string_view field, std::string_view text);
  // The value to store of a date field (SchemaDateText: trimmed, a date's
  // time zone dropped; empty for a blank text). A text that is no date
  // ("2024-02-30", "gisteren", "2024-01-01Tjunk") is noted with the file and
  // line and gives nothing: the caller stores and hands on nothing.
  std::optional<std::string_view> readDate(std::string_view field, std::string_view text);
  // "Bestand <name>, regel <n>" of the element being read, for the report.
  std::string where() const;
  // Hands a finished row to the store (on its own thread) and counts it;
  // with `rowids`, its rowid is appended there once stored.
  void insert(RowInserter& table, const Record& row, std::vector<std::int64_t>* rowids = nullptr) {
    file_.run.store(table, row, rowids);
    file_.run.rowWritten();
  }

  // An id (account, relation, journal, transaction) as every reader stores
  // it: without surrounding blanks; one that meets another id of its kind
  // that way is named.
  std::string_view takeId(IdKind kind, std::string_view raw) {
    return ids_.take(kind, raw, [this] { return where(); });
  }
  // The same for an id or reference of another table, its kind named by its
  // column.
  std::string_view takeId(std::string_view column, std::string_view raw) {
    return ids_.take(column, raw, [this] { return where(); });
  }

  // Dates written with slashes whose day and month are both 12 or less read
  // in the order the file's other slashed dates prove (a number above 12
  // first or second, and none the other way), else they are stored empty as
  // any date that cannot be read for sure. Until the file is read such a
  // date is stored in both readings; a reader that names the columns it
  // stores dates in calls settleDates() once its rows are stored. A column
  // filled with a date handed on from elsewhere is empty text, not NULL, when
  // the date is not read.
  struct DateColumn {
    std::string_view table, column;
    bool emptyText = false;
  };
  void settleDatesIn(std::vector<DateColumn> columns) { dateOrder_.columns = std::move(columns); }
  void settleDates();

  // An element where lines stand (in a transaction, or in a list of lines
  // when `inLineList`) that the reader does not take for a line.
  void notALine(std::string_view name, bool inLineList) {
    unreadLines_.candidate(name, inLineList);
  }

  FileState& file_;
  bool bData = false;
  UnreadLineElements unreadLines_;
  std::string sDataIN;
  // The format's files are written by hand-made exports as well: amounts
  // grouped in thousands ("1.050,00") and dates day first ("03-01-2015") are
  // read where they leave no doubt, and named as read.
  bool readsOtherForms_ = false;
  // Amounts grouped in thousands by spaces ("1 050,00", as French software
  // writes them) are read and named as read; readsOtherForms_ reads them too.
  bool readsSpaceGroups_ = false;

 private:
  TrimmedIds ids_;
  std::string otherDate_;  // a date read in another form, as stored
  static constexpr char kPendingDate = '\x1f';
  static constexpr std::string_view kAmbiguousDate =
      "(dag en maand zijn niet zeker): niet overgenomen, de datum is leeg opgeslagen";
  struct DateOrder {
    std::vector<DateColumn> columns;
    std::int64_t dayFirst = 0, monthFirst = 0;  // slashed dates that prove each order
    std::int64_t pending = 0;
    ReportListing named;  // the pending dates, for the report
  } dateOrder_;
  bool restored_ = false;  // masked bytes were put back since the last finishText
};

// The whole-number part of the number a text begins with (after blanks and a
// sign), 0 when it begins with none: "12.7" gives 12, "abc" gives 0.
std::int64_t LeadingWholeNumber(std::string_view text);

// What an audit file lacks, in words for the user: `rootName` is the name of
// the file's first element (empty when it has none); `root` tells whether it
// was the format's root element, `header` and `company` whether those were
// met in it. Empty when nothing is missing: a file needs both.
std::string DescribeMissingParts(std::string_view format, std::string_view rootName, bool root, bool header,
                                 bool company);

// A second header (or company) in one file: the rows after it would take its
// company and year without a word, stored beside or added to those of the
// first. Throws UnreadableContent naming the element as written.
[[noreturn]] void RefuseSecondPart(std::string_view element);

// An element whose prefix no namespace declaration binds: its namespace, and
// so whether it is one of the format's, cannot be known. Throws
// UnreadableContent naming the element as written.
[[noreturn]] void RefuseUnboundPrefix(std::string_view element);

// The element name without its namespace prefix.
std::string_view LocalName(std::string_view name);
// The value of an attribute, or nullptr.
const char* AttributeValue(const char** attributes, std::string_view name);
// The namespace an element declares for itself: that of its prefix, or the
// default one when it has none; nullptr when it declares none.
const char* DeclaredNamespace(std::string_view name, const char** attributes);

}  // namespace sorvex::xmlimport
