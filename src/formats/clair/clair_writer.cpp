/*
 * Writes the working database as flat files of fixed-width records, one file per chosen
 * administration. WriteFlatFile settles which administrations to write and where, and runs
 * writeFlatFile for each; that function opens the database read-only, narrows it to the
 * administration and drives a Writer. The Writer's steps depend on their order: colliding keys and
 * transaction numbers are dealt with before the first record, the header sets up the line plan,
 * and the relations are loaded before the journal lines that repeat them. Records go to a staged
 * file that is committed at the end, and what had to be changed is reported only after that.
 */
#include "formats/clair/clair_writer.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/lines_on_disk.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "core/stored_date.h"
#include "core/text_utilities.h"
#include "database/administration_identity.h"
#include "database/main_filter_selection.h"
#include "formats/clair/clair_layout.h"
#include "formats/clair/clair_text.h"
#include "formats/clair/flat_line_query.h"
#include "formats/xaf_write/line_rules.h"
#include "formats/xaf_write/lines_without_number.h"
#include "formats/xaf_write/own_numbers.h"
#include "formats/xaf_write/xaf_administrations.h"
#include "formats/xaf_write/xaf_fit_notes.h"
#include "formats/xml/import_report.h"

namespace sorvex::clair {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace {

// Rows handled between two looks at a stop request, in the relations as well as in the lines.
constexpr std::int64_t kPollRows = 4096;

const char* kWriteFailureText =
    "Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak kan zijn dat er geen rechten zijn om "
    "te schrijven in de betreffende map/folder of dat de schijf vol is. Probeer het bestand op een andere locatie "
    "op te slaan.";

// A value that cannot be laid down in its field; the write stops.
class FieldError : public std::runtime_error {
 public:
  FieldError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};
// These numbers reach the report as the "Foutcode" of the block, through FieldError::number().
constexpr int kDateError = 1;
constexpr int kAmountError = 2;
constexpr int kWidthError = 3;

// The relation's part of a journal line, already in the file's form: `kind` holds the letter the
// file uses and `street` the street, number and extension in one text.
struct RelationBlock {
  std::string kind, tax, name, street, postal, city, country;
};

// Relations by their identifier, first the one of the same company and year.
class Relations {
 public:
  // The index is taken before the push, so it points at the block added here. try_emplace keeps
  // the first entry under a key: a later duplicate is stored but not found.
  void add(std::string_view id, std::string_view company, std::string_view year, RelationBlock block) {
    own_.try_emplace(key(id, company, year), blocks_.size());
    any_.try_emplace(std::string(id), blocks_.size());
    blocks_.push_back(std::move(block));
  }
  // Falls back to the first relation added under the identifier, whatever its company or year. The
  // pointer goes into a vector, so a later add() may invalidate it; relations() has added them all
  // before lines() asks.
  const RelationBlock* find(std::string_view id, std::string_view company, std::string_view year) const {
    if (auto it = own_.find(key(id, company, year)); it != own_.end()) return &blocks_[it->second];
    if (auto it = any_.find(std::string(id)); it != any_.end()) return &blocks_[it->second];
    return nullptr;
  }

 private:
  // The separator keeps the parts apart: without it "1" with "23" and "12" with "3" would give the
  // same key.
  static std::string key(std::string_view id, std::string_view company, std::string_view year) {
    std::string k(id);
    k += '\x1f';
    k += company;
    k += '\x1f';
    k += year;
    return k;
  }
  std::vector<RelationBlock> blocks_;
  std::unordered_map<std::string, std::size_t> own_, any_;
};

// The key fields of a line, those the reader makes journals, accounts and
// relations of: two source values that the field's width would
// make one (two accounts merged) are refused before anything is written.
// Other fields cut to their width are named.
struct KeyField {
  const char* column;
  Field field;
  const char* name;
};
// Transaction numbers only group lines: those the width would merge get a
// running number instead (named).
constexpr KeyField kKeyFields[] = {
    {"jrnID", line::kJournal, "dagboekcode"},
    {"accID", line::kAccount, "rekeningcode"},
    {"custSupID", line::kRelation, "relatiecode"},
};

// An amount text that does not fit is refused, never cut.
void putAmountText(std::string& record, const std::string& text, std::size_t width, std::string_view what) {
  // A cut amount would still look like an amount, but another one: "12345,67" cut to seven
  // characters reads "12345,6". The exception ends the write before anything is committed.
  if (text.size() > width)
    throw FieldError(kWidthError, std::string(what) + " " + text + " is breder dan het veld (" + std::to_string(width) +
                                      " tekens)");
  PutField(record, text, width);
}

// Ends the whole write when the stored text gives no amount. Taking it as zero instead would make
// lines() write the unit rate without a word.
double amountOf(const db::Statement& st, int column, std::string_view what) {
  const auto v = Amount(st, column);
  if (!v) throw FieldError(kAmountError, std::string(what) + " is geen getal: " + std::string(Text(st, column)));
  return *v;
}

// Makes one blank of a CR LF pair, so "a", CR, LF, "b" becomes "a b" with a single blank. A lone
// CR or LF stays as it is here; PutField turns it into a blank later.
std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One instance writes one file and holds references to the connection and the staged file. record_
// is reused for each record and keeps the last one built, which the error block shows after a
// failure; record() and written() can still be called when the staged file is gone, onDisk()
// cannot.
class Writer {
 public:
  Writer(db::Connection& conn, StagedFile& out) : conn_(conn), out_(out) {}
  // Refuses key values that the file would merge.
  void refuseMergedKeys();
  // Running numbers for the transaction numbers the width would merge.
  void renumberMergedTransactions();
  void header();
  void relations();
  void lines();
  const std::string& record() const { return record_; }
  std::int64_t written() const { return written_; }
  // Of those, the lines the file holds (the rest waits in its buffer).
  std::int64_t onDisk() { return onDisk_.Reached(out_.bytesOnDisk()); }
  const xafwrite::FitNotes& notes() const { return notes_; }

 private:
  void emit();
  // PutField; a value cut to the field's width is named.
  // `stored`: the value before the writer changed it, when it did.
  void put(std::string_view text, Field f, std::string_view name, std::optional<std::string_view> stored = {});
  void putDate(const std::optional<CalendarDate>& date);

  db::Connection& conn_;
  StagedFile& out_;
  std::string record_;
  Relations relations_;
  // Empty until header() creates it; lines() dereferences it without a check, so header() has to
  // run first.
  std::optional<xafwrite::LinePlan> plan_;
  std::unordered_map<std::string, std::string> renumbered_;  // stored Trnr -> number written
  xafwrite::FitNotes notes_;
  xafwrite::LinesWithoutNumber withoutNumber_;
  std::int64_t written_ = 0;
  // Pairs byte counts with line counts, so that a failed write can name the lines that had reached
  // the disk.
  LinesOnDisk onDisk_;
};

void Writer::refuseMergedKeys() {
  for (const auto& k : kKeyFields) {
    const std::string w = std::to_string(k.field.width);
    const std::string column = db::quoteIdent(k.column);
    // Groups the distinct values by what is left after the cut. In a field of four, "10001" and
    // "10002" both become "1000": a group of two with a value longer than the field, and min and
    // max name two of its members. Values that fit stay whole, so a group without a longer one is
    // no collision caused by the width. One example per column is enough to refuse the file.
    auto st = conn_.prepare("SELECT min(v), max(v), substr(min(v), 1, " + w + ") FROM (SELECT DISTINCT " + column +
                            " AS v FROM Transactieregels WHERE " + column + " IS NOT NULL) GROUP BY substr(v, 1, " +
                            w + ") HAVING count(*) > 1 AND max(length(v)) > " + w + " LIMIT 1");
    if (!st.step()) continue;
    throw FieldError(kWidthError, std::string(k.name) + " " + std::string(Text(st, 0)) + " en " +
                                      std::string(Text(st, 1)) + " worden in het veld van " + w +
                                      " tekens allebei " + std::string(Text(st, 2)) +
                                      ": het bestand zou ze samenvoegen, er is niets geschreven");
  }
}

void Writer::renumberMergedTransactions() {
  const std::string w = std::to_string(line::kTransaction.width);
  // Each number with the form a reader takes back: cut to the field and
  // without the blanks around it. Numbers that share a form would be one
  // transaction there; of those, every one the cut or the blanks change gets
  // a number of the writer's own (blanks alone stay a line without one).
  const std::string forms =
      "WITH n AS (SELECT DISTINCT CAST(ifnull(Trnr, '') AS TEXT) AS v FROM Transactieregels), "
      "r AS (SELECT v, trim(replace(replace(replace(substr(v, 1, " + w +
      "), char(13), ' '), char(10), ' '), char(0), ' '), char(32, 9, 10, 13)) AS f FROM n) ";
  // In a field of five, "123456" and "123457" share the form "12345" and both get a new number. A
  // stored "12345" equals its own form, so it keeps its number even when the other two are there.
  auto st = conn_.prepare(forms +
                          "SELECT v FROM r WHERE v <> f AND f <> '' "
                          "AND f IN (SELECT f FROM r GROUP BY f HAVING count(*) > 1) ORDER BY v");
  std::vector<std::string> merged;
  while (st.step()) merged.emplace_back(Text(st, 0));
  if (merged.empty()) return;
  // A number of the writer's own never equals a number the file holds.
  xafwrite::OwnNumbers numbers;
  // The brackets make the first asterisk a literal one: these are the forms that start with an
  // asterisk. All of them have to be held before the first Next(), or a made number could equal
  // one of them.
  auto held = conn_.prepare(forms + "SELECT DISTINCT f FROM r WHERE f GLOB '[*]*'");
  while (held.step()) numbers.Hold(Text(held, 0));
  for (const auto& number : merged) {
    std::string made = numbers.Next(xafwrite::OwnNumbers::Form::TooLong);
    // The length is given because the text holds a NUL, at which a plain literal would end. The
    // note names one cause only: too long comes first, then line ends, then blanks.
    const bool breaks = number.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    notes_.Note(CharCount(number) > line::kTransaction.width
                    ? "transactienummer langer dan " + w +
                          " tekens zou in het veld met een ander samenvallen: vervangen door een volgnummer"
                : breaks ? std::string("transactienummer met een regeleinde of NUL-teken zou bij het teruglezen met "
                                       "een ander samenvallen: vervangen door een volgnummer")
                         : std::string("transactienummer met spaties ervoor of erna zou bij het teruglezen met een "
                                       "ander samenvallen: vervangen door een volgnummer"),
                "transacties", number + " (" + made + ")");
    // The key is the number as stored, which lines() looks up for each line; all lines of a
    // transaction get the same new number and so stay together.
    renumbered_.emplace(number, std::move(made));
  }
}

void Writer::put(std::string_view text, Field f, std::string_view name, std::optional<std::string_view> stored) {
  // A record is one line: a line end or NUL inside a value is written as a blank.
  const std::string_view value = stored ? *stored : text;
  // Judged on the stored value where there is one: a description has lost its CR LF pairs in
  // oneLine() by now, and `text` would no longer show them. The width check below takes `text`,
  // the value that is really laid down.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    notes_.Note(std::string(name) + " bevat een regeleinde of NUL-teken: als spatie geschreven", "waarden", value);
  if (CharCount(text) > f.width)
    notes_.Note(std::string(name) + " langer dan " + std::to_string(f.width) + " tekens: ingekort tot de veldbreedte",
                "waarden", text);
  PutField(record_, text, f.width);
}

// Without a date, or with one that DateForm refuses, the field is filled with blanks, so the
// fields after it keep their positions.
void Writer::putDate(const std::optional<CalendarDate>& date) {
  std::optional<std::string> form;
  if (date) form = DateForm(IsoDateText(*date));
  PutField(record_, form ? *form : std::string(), line::kDate.width);
}

void Writer::emit() {
  out_.Append(record_);
  // The line's buffer: the record, then NUL bytes to its fixed size. A record
  // whose characters take more bytes than that is written whole.
  if (record_.size() < kLineBufferBytes) out_.Append(std::string(kLineBufferBytes - record_.size(), '\0'));
  // The line end comes after the padding, outside the buffer size. That size is in bytes while
  // fields are laid down in characters, so a record with characters outside ASCII gets fewer NUL
  // bytes.
  out_.Append(kLineEnd);
}

// The fields have no position of their own here: each put appends its full width, so the order of
// the calls is the layout, and a call left out would shift all that follow.
void Writer::header() {
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  ADF::iADFtotal.store(0);
  namespace H = header;
  record_.assign(kVersionMark);
  auto g = conn_.prepare(
      "SELECT softwareDesc, softwareVersion, companyIdent, fiscalYear, taxRegIdent, companyName, dateCreated "
      "FROM Algemeen ORDER BY rowid LIMIT 1");
  // Without a row in Algemeen the header is still written, with these fields blank.
  const bool hasRow = g.step();
  const auto text = [&](int c) { return hasRow ? std::string(Text(g, c)) : std::string(); };
  put(text(0) + " " + text(1), H::kSoftware, "softwareDesc en softwareVersion");
  // The field is always there; a code the program made up for a company
  // without an identifier is not written as its own: blanks, and said.
  const std::string ident = database::OwnCompanyIdent(conn_, text(2), text(3));
  if (ident.empty() && !text(2).empty())
    notes_.Note("companyIdent: de administratie heeft geen eigen bedrijfsnummer; de code " + text(2) +
                    " is door Sorvex bedacht en niet als bedrijfsnummer geschreven (spaties)",
                "waarde", text(2));
  put(ident, H::kCompanyIdent, "companyIdent");
  put(text(3), H::kFiscalYear, "fiscalYear");
  put(text(4), H::kTaxRegIdent, "taxRegIdent");
  put(text(5), H::kCompanyName, "companyName");
  // Copied before the reset, since a column's text belongs to the row the statement stands on and
  // this value is used further down.
  const std::string created = text(6);
  g.reset();

  auto a = conn_.prepare("SELECT streetname, city FROM Adressen WHERE custSupID = ?1 AND ADRESsoort = 'S' ORDER BY rowid LIMIT 1");
  a.bind(1, kCompanyAddressID);
  const bool hasAddress = a.step();
  put(hasAddress ? Text(a, 0) : "", H::kStreet, "streetname");
  put(hasAddress ? Text(a, 1) : "", H::kCity, "city");
  a.reset();

  // The count and totals of the lines as the shared line rules write them.
  const xafwrite::LineTotals& totals = plan_.emplace(conn_).Totals();
  // The header goes out before the lines, so their number and totals have to be known in advance;
  // they come from the plan that later decides on each line.
  putAmountText(record_, std::to_string(totals.lines), H::kLineCount.width, "Het aantal regels");
  // No date gives blanks, but a text that is no date stops the write. That is stricter than for
  // effDate in lines(), which is noted and left blank.
  if (created.empty()) {
    PutField(record_, "", H::kDateCreated.width);
  } else {
    const auto form = DateForm(created);
    if (!form) throw FieldError(kDateError, "De aanmaakdatum is geen geldige datum (jjjj-mm-dd): " + created);
    PutField(record_, *form, H::kDateCreated.width);
    if (StoredTimeDropped(created))
      notes_.Note(TimeDroppedNote("dateCreated"), "waarde", "dateCreated (" + created + ")");
  }
  putAmountText(record_, xafwrite::CentsText(totals.debitUnsigned, ','), H::kDebitTotal.width, "Het debettotaal");
  putAmountText(record_, xafwrite::CentsText(totals.creditUnsigned, ','), H::kCreditTotal.width, "Het credittotaal");
  emit();
}

void Writer::relations() {
  ADF::sADFstatus = std::string(job::kPhaseRELA);
  ADF::iADFcurrent.store(0);
  ADF::iADFtotal.store(conn_.queryInt("SELECT count(*) FROM Relaties WHERE CUSTstatus = 'C'"));
  auto r = conn_.prepare(
      "SELECT custSupID, custSupTp, taxRegIdent, custSupName, companyIdent, fiscalYear FROM Relaties "
      "WHERE CUSTstatus = 'C' ORDER BY rowid");
  // The address of the relation's own company and year sorts first, any other one after it. IS
  // also matches NULL with NULL, where = would not; for that reason a missing company or year is
  // bound as Null below and not as an empty text.
  auto a = conn_.prepare(
      "SELECT streetname, number, numberExtension, postalCode, city, country FROM Adressen "
      "WHERE ADRESstatus = 'C' AND ADRESsoort = 'S' AND custSupID = ?1 "
      "ORDER BY (companyIdent IS ?2 AND fiscalYear IS ?3) DESC, rowid LIMIT 1");
  std::int64_t n = 0;
  while (r.step()) {
    RelationBlock b;
    const std::string_view tp = Text(r, 1);
    // The file uses other letters than the database: a stored "S" is written as "C" and a stored
    // "C" as "D". So "C" means something else on either side; other values pass unchanged.
    b.kind = EqualsNoCase(tp, "S") ? "C" : EqualsNoCase(tp, "C") ? "D" : std::string(tp);
    b.tax = Text(r, 2);
    b.name = Text(r, 3);
    a.bind(1, Text(r, 0));
    if (r.isNull(4)) a.bind(2, db::Null{}); else a.bind(2, Text(r, 4));
    if (r.isNull(5)) a.bind(3, db::Null{}); else a.bind(3, Text(r, 5));
    if (a.step()) {
      // Number and extension are joined without a blank: "Dorpsstraat", "12" and "a" give
      // "Dorpsstraat 12a". Trim takes away the blank that is left when there is no number.
      b.street = Trim(std::string(Text(a, 0)) + " " + std::string(Text(a, 1)) + std::string(Text(a, 2)));
      b.postal = Text(a, 3);
      b.city = Text(a, 4);
      b.country = Text(a, 5);
    }
    // The statement is used again for the next relation and must be reset before new values are
    // bound; the block holds its own copies by then.
    a.reset();
    // Rows arrive in rowid order, so the relation stored first wins in the lookup.
    relations_.add(Text(r, 0), Text(r, 4), Text(r, 5), std::move(b));
    ADF::iADFcurrent.store(++n);
    if (n % kPollRows == 0) job::ThrowIfStopped();
  }
}

void Writer::lines() {
  ADF::sADFstatus = std::string(job::kPhaseTRAN);
  ADF::iADFtotal.store(conn_.queryInt(kJournalLineCount));
  ADF::iADFcurrent.store(0);
  namespace L = line;
  auto st = conn_.prepare(kJournalLineQuery);
  const xafwrite::LineRuleColumns rules{col::rowid, col::amnt, col::amntTp, col::trDt,
                                                col::effDate, col::jrnID, col::Trnr, col::nr};
  std::int64_t seen = 0;
  while (st.step()) {
    // Progress counts the rows read, including those the plan leaves out; written_ counts only the
    // records that went out.
    ADF::iADFcurrent.store(++seen);
    if (seen % kPollRows == 0) job::ThrowIfStopped();
    // The decision goes to the notes before the skip, so that a line left out passes there too.
    const xafwrite::LineDecision d = plan_->Decide(st, rules);
    xafwrite::NoteDecision(notes_, d, st, rules);
    if (!d.written()) continue;
    record_.clear();
    // Appends a column at the end of the record. As in the header, the order of the calls decides
    // the positions, and the two fillers are blanks that hold their place.
    const auto field = [&](int column, Field f, std::string_view name) { put(Text(st, column), f, name); };
    field(col::jrnID, L::kJournal, "jrnID");
    field(col::journalDesc, L::kJournalDesc, "dagboekomschrijving");
    field(col::periodNumber, L::kPeriod, "periodNumber");
    const std::string_view trnr = Text(st, col::Trnr);
    // The map is usually not needed: when it is empty, no string is built for the lookup.
    const auto number = renumbered_.empty() ? renumbered_.end() : renumbered_.find(std::string(trnr));
    if (number != renumbered_.end()) {
      // Goes around put(), because the replacement was already noted when the number was made.
      PutField(record_, number->second, L::kTransaction.width);
    } else {
      field(col::Trnr, L::kTransaction, "Trnr");
      // Debit goes in as it is and credit with its sign turned, so that lines that balance add up
      // to zero within their journal.
      if (TrimView(trnr).empty()) withoutNumber_.Add(Text(st, col::jrnID), d.debit ? d.cents : -d.cents);
    }
    field(col::nr, L::kLineNumber, "nr");
    PutField(record_, "", L::kFiller1.width);
    // The date comes from the plan's decision and not straight from the trDt column.
    putDate(d.date);
    field(col::accID, L::kAccount, "accID");
    field(col::accTp, L::kAccountType, "accTp");
    field(col::leadCode, L::kLeadCode, "leadCode");
    field(col::accDesc, L::kAccountDesc, "accDesc");
    const std::string_view eff = Text(st, col::effDate);
    std::string effTight;
    // An empty date may be stored as dashes with blanks around them. Without its blanks such a
    // text is "--", and it is written blank without a note.
    for (char c : eff)
      if (c != ' ') effTight += c;
    if (eff.empty() || effTight == "--") {
      putDate(std::nullopt);
    } else {
      const auto effDate = ReadStoredDate(eff);
      if (!effDate)
        notes_.Note("effDate is geen geldige datum (jjjj-mm-dd): leeg geschreven", "regels",
                    xafwrite::LineWhere(st, rules) + " (" + std::string(eff) + ")");
      else if (StoredTimeDropped(eff))
        xafwrite::NoteTimeDropped(notes_, xafwrite::linekind::kEffDateTime, eff, st, rules);
      putDate(effDate);
    }
    field(col::docRef, L::kDocRef, "docRef");
    PutField(record_, "", L::kFiller2.width);
    field(col::costID, L::kCostCentre, "costID");
    field(col::projID, L::kProject, "projID");
    field(col::prodID, L::kProduct, "prodID");
    const std::string_view lineDesc = Text(st, col::lineDesc);
    // The stored text goes along as well, so that a line end replaced by oneLine() is still named
    // in the notes.
    put(oneLine(lineDesc), L::kDescription, "desc", lineDesc);

    // The file's amounts have no sign: a negative amount is one on the other side.
    const std::int64_t cents = d.magnitude();
    const std::string value = xafwrite::CentsText(cents, ',');
    // One of the two fields gets the amount and the other the zero amount. A credit of -2500 cents
    // goes out as 25,00 on the debit side.
    const bool debit = d.debitUnsigned();
    putAmountText(record_, debit ? value : std::string(kZeroAmount), L::kDebit.width, "Het bedrag");
    putAmountText(record_, debit ? std::string(kZeroAmount) : value, L::kCredit.width, "Het bedrag");
    field(col::vatID, L::kVat, "vatID");
    field(col::curCode, L::kCurrency, "curCode");
    // The rate is the currency amount divided by the line's amount: 110,00 against 10000 cents
    // gives "1,10", in two decimals. Zero cents would divide by zero, and a currency amount of
    // zero or less also takes the unit rate.
    const double cur = amountOf(st, col::curAmnt, "Het valutabedrag");
    // Without an amount there is no rate: the unit rate stands for it.
    const std::string rate =
        cur > 0 && cents != 0 ? AmountForm(cur / (static_cast<double>(cents) / 100)) : std::string(kUnitRate);
    putAmountText(record_, rate, L::kRate.width, "De valutakoers");
    field(col::custSupID, L::kRelation, "custSupID");
    // A line whose relation is not found still gets all seven relation fields, filled with blanks.
    const RelationBlock* b = relations_.find(Text(st, col::custSupID), Text(st, col::companyIdent), Text(st, col::fiscalYear));
    put(b ? b->kind : "", L::kRelationKind, "custSupTp");
    put(b ? b->tax : "", L::kRelationTax, "taxRegIdent van de relatie");
    put(b ? b->name : "", L::kRelationName, "custSupName");
    put(b ? b->street : "", L::kRelationStreet, "adres van de relatie");
    put(b ? b->postal : "", L::kRelationPostal, "postalCode");
    put(b ? b->city : "", L::kRelationCity, "city van de relatie");
    put(b ? b->country : "", L::kRelationCountry, "country");
    emit();
    // Counted after emit(), so a record that failed on the way is not included; the mark ties this
    // count to the bytes written so far.
    ++written_;
    onDisk_.Mark(out_.bytesWritten(), written_, out_.bytesOnDisk());
  }
  // Only after the last line, when the amounts per journal are complete.
  withoutNumber_.Note(notes_);
}

void row(std::string_view text) { ErrorModule::AddERRORrow(text); }

// Opens a block and raises bIsError. The callers add their own rows and the closing dashes;
// WriteFlatFile also uses it for its message about several files.
void head(std::string_view adfType, std::string_view software, std::int64_t number, std::string_view message,
          std::int64_t lines) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("WRITE", adfType, software);
  row("Foutcode / naam        : " + std::to_string(number) + "  --->  " + std::string(message));
  row("Regel                             : " + std::to_string(lines));
  row("");
}


bool writeFlatFile(const fs::path& database, const fs::path& output,
                   const std::function<void(db::Connection&)>& scope) {
  const std::string adfType = ADF::sADFtype.get();
  const std::string software = ADF::sADFsoftware.get();
  // For failures before any record exists, so the line count is zero; `other` below serves those
  // that come after.
  const auto stopped = [&](std::int64_t number, std::string_view message, std::string_view why) {
    head(adfType, software, number, message, 0);
    row(why);
    row("");
    row(ErrorModule::kDashes);
    return false;
  };
  std::error_code ec;
  if (database.empty() || !fs::is_regular_file(database, ec))
    return stopped(0, "de werkdatabase bestaat niet: " + database.string(),
                   "Er is geen auditfile ingelezen om weg te schrijven.");
  // The output would otherwise take the place of the database it is read from.
  if (IsSameFile(database, output))
    return stopped(0, "het uitvoerbestand is de werkdatabase zelf: " + output.string(),
                   "Kies een andere naam voor het uitvoerbestand.");
  std::optional<db::Connection> conn;
  try {
    conn.emplace(database, db::OpenMode::ReadOnly);
    // The scope works on this connection, the one the Writer's queries use, so it has to be set
    // before the Writer starts.
    if (scope) scope(*conn);
  } catch (const db::Error& e) {
    return stopped(e.code(), e.what(), "De werkdatabase kon niet geopend worden: " + database.string());
  }

  // Declared before the writer, which refers to it, so that on leaving the function the writer is
  // destroyed first.
  std::optional<StagedFile> file;
  std::optional<Writer> writer;
  const auto lines = [&] { return writer ? writer->written() : 0; };
  const auto other = [&](std::int64_t number, std::string_view message) {
    // Drops the staged file first; what follows asks the writer only for its count and its last
    // record, which do not touch the file.
    file.reset();
    head(adfType, software, number, message, lines());
    AddLineRows(writer ? writer->record() : std::string());
    row(ErrorModule::kDashes);
    return false;
  };
  try {
    file.emplace(output);
    writer.emplace(*conn, *file);
    writer->refuseMergedKeys();
    writer->renumberMergedTransactions();
    writer->header();
    writer->relations();
    writer->lines();
    // Inside the try as well, so a failure while the file is put in place is reported like one
    // during writing.
    file->Commit();
  } catch (const StagedFileError& e) {
    // The lines that reached the disk, not those still in the buffer.
    const std::int64_t reached = writer ? writer->onDisk() : 0;
    // Not earlier: onDisk() above still asks this file for its byte count.
    file.reset();
    head(adfType, software, e.errorNumber(), e.what(), reached);
    row(kWriteFailureText);
    row("");
    row(ErrorModule::kDashes);
    return false;
  } catch (const job::Stopped&) {
    // A stop on request adds no block to the report.
    return false;  // the staged file goes; the target stays as it was
  } catch (const FieldError& e) {
    return other(e.number(), e.what());
  } catch (const db::Error& e) {
    return other(e.code(), e.what());
  } catch (const std::exception& e) {
    // Comes last because FieldError is a std::exception too, and its number would be lost here.
    return other(0, e.what());
  }
  conn.reset();
  // What the rules and the field widths changed, once the file is in place.
  writer->notes().Report(adfType, software);
  // The release order lets a thread that sees the flag with an acquire load also see what was
  // stored before it.
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

}  // namespace

// One file holds one administration: with several loaded (or the main
// filter set), those the filter selects, each into its own file.
bool WriteFlatFile(const fs::path& database, const fs::path& output) {
  xafwrite::AdministrationChoice choice;
  std::error_code ec;
  if (fs::is_regular_file(database, ec)) {
    try {
      // This connection serves the choice only and is closed before writeFlatFile opens its own.
      db::Connection conn(database, db::OpenMode::ReadOnly);
      choice = xafwrite::ChooseAdministrations(conn);
    } catch (const db::Error&) {
      // The write itself reports a database it cannot open.
    }
  }
  if (choice.selectsNothing()) {
    sorvex::database::ReportFilterSelectsNothing(ADF::sADFtype.get());
    return false;
  }
  // Without a scope the whole database goes into one file; the empty function is skipped there.
  if (!choice.scoped()) return writeFlatFile(database, output, {});
  std::vector<fs::path> written;
  bool all = true;
  const std::vector<fs::path> outputs = xafwrite::AdministrationOutputs(output, choice.chosen);
  // Every file is checked before the first is written.
  if (choice.several())
    if (const std::string problem = xafwrite::AdministrationOutputsProblem(outputs, database); !problem.empty()) {
      // One unusable output name refuses the whole set, so that no part of it is written first.
      head(ADF::sADFtype.get(), ADF::sADFsoftware.get(), 0, problem, 0);
      row(kWriteFailureText);
      row("");
      row(ErrorModule::kDashes);
      return false;
    }
  for (std::size_t i = 0; i < choice.chosen.size(); ++i) {
    const xafwrite::Administration& admin = choice.chosen[i];
    // A single chosen administration keeps the name the caller gave; only several get names of
    // their own.
    const fs::path one = choice.several() ? outputs[i] : output;
    // Each administration's blocks name it and its own software.
    std::optional<ErrorModule::AdministrationScope> named;
    // Lives until the end of this pass of the loop, so the blocks of the next administration do
    // not carry this label.
    if (choice.several()) named.emplace(xafwrite::AdministrationLabel(admin), admin.software);
    // A failure in one administration does not keep the others from being written; it only makes
    // the result false.
    if (writeFlatFile(database, one, [&admin](db::Connection& c) { xafwrite::ScopeToAdministration(c, admin); }))
      written.push_back(one);
    else
      all = false;
    // A stop ends the loop without the closing block; files completed before it stay where they
    // are.
    if (job::StopRequested()) return false;
  }
  if (choice.several()) {
    written = xafwrite::ExistingFiles(written);
    // A message in the form of an error block: it raises bIsError even when all files were
    // written, while the return value follows `all` alone.
    head(ADF::sADFtype.get(), ADF::sADFsoftware.get(), 6,
         "er zijn meerdere administraties geladen: per administratie een eigen bestand geschreven (" +
             std::to_string(written.size()) + " bestanden)",
         0);
    for (const auto& f : written) row("Bestand                       : " + f.string());
    for (const auto& r : choice.linesInEveryYear) row(r);
    row("");
    row(ErrorModule::kDashes);
  }
  return all;
}

}  // namespace sorvex::clair
