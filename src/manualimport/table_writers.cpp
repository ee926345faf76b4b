#include "manualimport/table_writers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "core/amount_text.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/number_text.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

namespace {

namespace ADF = DeclaratiesADF;
using database::TaskEnd;
using database::TaskOutcome;
using Names = std::set<std::string_view>;

const Names kTransactionColumns = {
    "Trnr",     "jrnID",    "periodNumber",   "trDt",       "Trdesc",         "sourceID",  "userID",   "nr",
    "accID",    "docRef",   "effDate",        "Settdate",   "desc",           "amnt",      "amntTp",   "amntOriginalSign",
    "recRef",   "matchKeyID", "custSupID",    "invRef",     "orderRef",       "receivingDocRef", "shipDocRef", "costID",
    "prodID",   "projID",   "artGrpID",       "workCostArrRef", "qntityID",   "qntity",    "bankAccNr", "bankIdCd",
    "offsetBankAccNr", "curCode", "curAmnt",  "vatID",      "vatPerc",        "vatAmnt",   "vatAmntTp"};
const Names kLedgerColumns = {"accID", "accDesc", "accTp", "leadCode", "leadDescription", "leadReference", "leadCrossRef"};
const Names kJournalColumns = {"jrnID", "jrnDesc", "jrnTp", "offsetAccID", "bankAccNr"};
const Names kRelationColumns = {"custSupID",      "CUSTstatus", "custSupName",  "contact",   "telephone",
                                "fax",            "eMail",      "website",      "commerceNr", "taxRegistrationCountry",
                                "taxRegIdent",    "relationshipID", "custSupTp", "opBalDesc", "opBalTp",
                                "clBalDesc",      "clBalTp",    "custSupGrpID", "custCreditLimit", "supplierLimit"};
const Names kTrialBalanceColumns = {"accID", "accDesc", "CUSTOMmap1", "AmtCurrent", "AmtPrevious"};

// Columns stored as numbers and dates stored as yyyy-mm-dd.
const Names kNumberColumns = {"qntity", "curAmnt", "vatPerc", "vatAmnt", "opBalDesc", "clBalDesc",
                              "custCreditLimit", "supplierLimit", "AmtCurrent", "AmtPrevious"};
const Names kDateColumns = {"trDt", "effDate", "Settdate"};

struct Value {
  std::string text;
  std::optional<double> number;
  bool null = false;
  Value() = default;
  Value(std::string t, std::optional<double> n = std::nullopt, bool isNull = false)
      : text(std::move(t)), number(n), null(isNull) {}
};
using Record = std::map<std::string, Value>;

bool Same(const Record& a, const Record& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.text == y.second.text && x.second.number == y.second.number &&
           x.second.null == y.second.null;
  });
}

double ToDouble(const std::string& plain) {
  double v = 0;
  std::from_chars(plain.data(), plain.data() + plain.size(), v);
  return v;
}

// What a stored row cannot do without: a row without its key would be
// stored as nothing, or as a line no analysis finds.
std::string_view MissingText(std::string_view key) {
  if (key == "accID") return "rekeningnummer ontbreekt (lege cel)";
  if (key == "custSupID") return "relatienummer ontbreekt (lege cel)";
  if (key == "trDt") return "datum ontbreekt (lege cel)";
  if (key == "amnt") return "bedrag ontbreekt (lege cel)";
  return "waarde ontbreekt (lege cel)";
}

std::string MergedText(const std::string& range) {
  return "; de cel hoort bij de samengevoegde cellen " + range +
         ", waarvan alleen de eerste cel de waarde heeft (maak de samenvoeging ongedaan en vul elke rij)";
}

// Cells that cannot be written as they stand, named for the user. A row the
// mapping window does not show cannot be ticked off there, so its line says
// the file has to change.
class Problems {
 public:
  Problems(const Dataset& table, const RowSources* sources, std::int64_t shownRows)
      : table_(table), sources_(sources), shown_(shownRows) {}
  // Row from 1, c the column of the row table; the cell's text is quoted
  // after `what` unless empty.
  void Add(std::int64_t row, std::int64_t c, std::string_view what, std::string_view cell,
           std::string_view separator = ": ") {
    if (list_.size() < kShown) {
      const std::string& head = table_.sHead[static_cast<std::size_t>(c)];
      std::string line = sources_ ? sources_->WhereCell(row, ColumnOfHead(head))
                                  : "rij " + std::to_string(row) + ", kolom " + head;
      line += std::string(separator) + std::string(what);
      if (!cell.empty()) line += " \"" + std::string(cell) + "\"";
      if (shown_ >= 0 && row > shown_) line += " (deze rij staat niet in het venster; pas het bestand aan)";
      list_.push_back(std::move(line));
    }
    ++count_;
  }
  // The problem of a cell whose value the workbook does not hold: a
  // formula that was never calculated.
  bool Unvalued(std::int64_t row, std::int64_t c) {
    const std::int64_t column = ColumnOfHead(table_.sHead[static_cast<std::size_t>(c)]);
    if (!sources_ || !sources_->Unvalued(row, column)) return false;
    if (sources_->UnvaluedOnOpen(row, column))
      Add(row, c,
          "formule waarvan het werkboek geen berekende waarde heeft (het programma dat het schreef laat alles "
          "berekenen bij het openen; open het bestand in het rekenprogramma en sla het opnieuw op)",
          {});
    else
      Add(row, c, "formule zonder opgeslagen waarde (open het bestand in het rekenprogramma en sla het opnieuw op)", {});
    return true;
  }
  // The problem of a cell holding an error, in any role, or a boolean where
  // a number or a date is asked: what it holds is named, it is no empty cell.
  // A date the spreadsheet cannot show is refused in any role: what the
  // client sees there is no value that could be stored.
  bool Held(std::int64_t row, std::int64_t c, bool numberOrDate) {
    if (!sources_) return false;
    const RowSources::Held held = sources_->HeldAt(row, ColumnOfHead(table_.sHead[static_cast<std::size_t>(c)]));
    if (held == RowSources::Held::No || (held == RowSources::Held::Boolean && !numberOrDate)) return false;
    const std::string text = Trim(table_.sData[static_cast<std::size_t>((row - 1) * table_.colcount + c)]);
    if (held == RowSources::Held::NoDate) Add(row, c, NoDateText(text), {}, " ");
    else Add(row, c, (held == RowSources::Held::Error ? "bevat de foutwaarde " : "bevat de waarheidswaarde ") + text, {}, " ");
    return true;
  }
  // The exact number of a sheet's number cell; nothing for a typed text.
  std::optional<double> SheetNumber(std::int64_t row, std::int64_t c, const std::string& cell) const {
    if (!sources_ || !sources_->Number(row, ColumnOfHead(table_.sHead[static_cast<std::size_t>(c)]))) return std::nullopt;
    return CellNumberValue(cell);
  }
  std::string WhereRow(std::int64_t row) const { return sources_ ? sources_->Where(row) : "rij " + std::to_string(row); }
  // The cell as the messages name it, without counting it as a problem.
  std::string WhereCell(std::int64_t row, std::int64_t c) const {
    const std::string& head = table_.sHead[static_cast<std::size_t>(c)];
    return sources_ ? sources_->WhereCell(row, ColumnOfHead(head)) : "rij " + std::to_string(row) + ", kolom " + head;
  }
  bool Empty() const { return count_ == 0; }
  std::size_t Count() const { return count_; }
  std::string MergedAt(std::int64_t row, std::int64_t c) const {
    return sources_ ? sources_->MergedAt(row, ColumnOfHead(table_.sHead[static_cast<std::size_t>(c)])) : std::string();
  }
  // An empty mapped cell under a merged range that starts in a row above:
  // the sheet shows that row's value here, which this line would lose.
  bool MergedFromAbove(std::int64_t row, std::int64_t c, const std::string& cell, std::string_view role) {
    if (!cell.empty() || !sources_ || !sources_->AnyMerged()) return false;
    const std::string range = sources_->MergedFromAbove(row, ColumnOfHead(table_.sHead[static_cast<std::size_t>(c)]));
    if (range.empty()) return false;
    Add(row, c, std::string(MissingText(role)) + MergedText(range), {});
    return true;
  }
  std::string Message(std::string_view what) const {
    std::string m = std::string(what) + " Er is niets ingelezen. Zet de rij uit of pas het bestand aan:";
    for (const auto& l : list_) m += "\n" + l;
    if (count_ > list_.size()) m += "\nen nog " + std::to_string(count_ - list_.size()) + " andere";
    return m;
  }

 private:
  static constexpr std::size_t kShown = 10;
  const Dataset& table_;
  const RowSources* sources_;
  std::int64_t shown_;
  std::vector<std::string> list_;
  std::size_t count_ = 0;
};

// A value of a column as the database column takes it: numbers and dates
// read by the one parser of each; an empty number is NULL.
Value Typed(std::string_view column, const std::string& cell, std::int64_t row, std::int64_t c, Problems& problems) {
  if (problems.Unvalued(row, c)) return {cell, std::nullopt, true};
  if (problems.MergedFromAbove(row, c, cell, column)) return {cell};
  if (problems.Held(row, c, kNumberColumns.count(column) || kDateColumns.count(column))) return {cell, std::nullopt, true};
  if (kNumberColumns.count(column)) {
    if (const auto exact = problems.SheetNumber(row, c, cell)) {
      std::string plain = cell;
      std::replace(plain.begin(), plain.end(), ',', '.');
      return {plain, *exact};
    }
    const AmountReading a = ReadUserAmount(cell);
    if (a.kind == AmountReading::Kind::Refused) problems.Add(row, c, "geen getal", cell);
    if (a.kind != AmountReading::Kind::Number) return {cell, std::nullopt, true};
    return {a.text, ToDouble(a.text)};
  }
  if (kDateColumns.count(column) && !cell.empty()) {
    if (const auto d = ReadUserDate(cell)) return {IsoDateText(*d)};
    problems.Add(row, c, "geen datum", cell);
  }
  return {cell};
}

// Prepared INSERT statements by table and column set.
class Inserts {
 public:
  explicit Inserts(db::Connection& conn) : conn_(conn) {}
  // Runs the insert; the number of rows it stored (0 for a key already there).
  int Run(std::string_view verb, std::string_view table, const Record& record) {
    std::string key = std::string(verb) + " " + std::string(table);
    for (const auto& [name, v] : record) key += "," + name;
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      std::string cols, marks;
      for (const auto& [name, v] : record) {
        cols += (cols.empty() ? "" : ",") + db::quoteIdent(name);
        marks += marks.empty() ? "?" : ",?";
      }
      it = cache_.emplace(key, conn_.prepare(std::string(verb) + " " + std::string(table) + " (" + cols + ") VALUES (" + marks + ")")).first;
    }
    db::Statement& st = it->second;
    st.reset();
    int i = 1;
    for (const auto& [name, v] : record) {
      if (v.null) st.bind(i++, db::Null{});
      else if (v.number) st.bind(i++, *v.number);
      else st.bind(i++, v.text);
    }
    st.run();
    return conn_.changes();
  }

 private:
  db::Connection& conn_;
  std::map<std::string, db::Statement> cache_;
};

bool HasKey(const Record& r, const char* key) {
  const auto it = r.find(key);
  return it != r.end() && !it->second.text.empty();
}

bool IsRole(const std::string& role) { return !role.empty() && role != "Leeg"; }

std::string Cell(const Dataset& t, std::int64_t row, std::int64_t col) {
  // The leave-out mark is no value of a role.
  if (col == 0) return {};
  return Trim(t.sData[static_cast<std::size_t>(row * t.colcount + col)]);
}

std::int64_t Columns(const WriteInput& in) {
  return std::min<std::int64_t>(in.table.colcount, static_cast<std::int64_t>(in.roles.size()));
}

bool LeftOut(const Dataset& t, std::int64_t row) { return t.sData[static_cast<std::size_t>(row * t.colcount)] == "1"; }

TaskOutcome Opened(const std::filesystem::path& database, database::TaskControl& control,
                   const std::function<TaskOutcome(db::Connection&)>& body) {
  TaskOutcome out = database::RunOnDatabase(database, control, body);
  if (out.end == TaskEnd::NotOpened) out = {TaskEnd::NotOpened, ConnectionFailedMessage(database), 0};
  return out;
}

// The column that gave a row its key (its right-most column of the role),
// and whether a problem of that cell is named already.
struct KeyCell {
  std::int64_t column = -1;
  bool named = false;
};


void MissingKey(Problems& problems, std::int64_t r, const KeyCell& cell, std::string_view key) {
  if (cell.column < 0 || cell.named) return;
  std::string what(MissingText(key));
  // A merged cell shows the first cell's value but holds none itself.
  if (const std::string range = problems.MergedAt(r + 1, cell.column); !range.empty())
    what += MergedText(range);
  problems.Add(r + 1, cell.column, what, {});
}

// The rows of one pass by key: a later row of a key is stored as nothing,
// so one that says something else than the first, or any second balance of
// an account, is refused naming both rows.
class Repeats {
 public:
  explicit Repeats(bool anyRepeat) : anyRepeat_(anyRepeat) {}
  // False when the row may not be stored.
  bool Check(Problems& problems, std::int64_t r, const KeyCell& cell, std::string_view key, const Record& record) {
    const std::string& id = record.at(std::string(key)).text;
    const auto [it, first] = seen_.try_emplace(id, r, record);
    if (first) return true;
    if (!anyRepeat_ && Same(it->second.second, record)) return true;
    std::string what = std::string(key == "custSupID" ? "relatie \"" : "rekening \"") + id + "\" staat al op " +
                       problems.WhereRow(it->second.first + 1);
    what += anyRepeat_ ? "; een kolommenbalans heeft één regel per rekening (tel de saldi samen of zet een rij uit)"
                       : " met andere gegevens, die dan verloren zouden gaan (maak de rijen gelijk of zet een rij uit)";
    problems.Add(r + 1, cell.column, what, {});
    return false;
  }

 private:
  bool anyRepeat_;
  std::map<std::string, std::pair<std::int64_t, Record>> seen_;
};

// The accounts, journals and relations that journal lines name, by key:
// the first line of a key gives the row, a later line fills what it left
// empty, and one that says something else is refused naming both lines,
// since the table keeps one row per key. They are stored once all lines
// are read.
class SideRows {
 public:
  SideRows(const char* table, const char* key, std::string_view label) : table_(table), key_(key), label_(label) {}
  // columns: the column of the table each field came from.
  void Add(Problems& problems, std::int64_t r, const Record& record, const std::map<std::string, std::int64_t>& columns) {
    if (!HasKey(record, key_)) return;
    const std::string& id = record.at(key_).text;
    auto it = byKey_.find(id);
    if (it == byKey_.end()) {
      byKey_.emplace(id, Entry{r, record});
      order_.push_back(id);
      return;
    }
    for (const auto& [field, v] : record) {
      if (v.text.empty() && !v.number) continue;
      Value& kept = it->second.record[field];
      if (kept.text.empty() && !kept.number) {
        kept = v;
      } else if (kept.text != v.text || kept.number != v.number) {
        const auto column = columns.find(field);
        if (column == columns.end()) continue;
        const auto shown = [](const Value& x) { return x.number ? CellNumberText(*x.number) : x.text; };
        problems.Add(r + 1, column->second,
                     std::string(label_) + " \"" + id + "\" heeft op " + problems.WhereRow(it->second.row + 1) +
                         " de waarde \"" + shown(kept) + "\" en hier \"" + shown(v) + "\"; de tabel bewaart één " +
                         std::string(label_) + " per nummer (maak de rijen gelijk of zet een rij uit)",
                     {});
      }
    }
  }
  void Store(Inserts& inserts) const {
    for (const auto& id : order_) inserts.Run("INSERT OR IGNORE INTO", table_, byKey_.at(id).record);
  }

 private:
  struct Entry {
    std::int64_t row;
    Record record;
  };
  const char* table_;
  const char* key_;
  std::string_view label_;
  std::map<std::string, Entry> byKey_;
  std::vector<std::string> order_;
};

// The writers of one table: each row's roles of the list into a record,
// plus the fixed columns; rows without the key are passed over.
TaskOutcome WriteTable(const std::filesystem::path& database, const WriteInput& in, std::string_view table,
                       const Names& accepted, const char* key, const Record& fixed, std::string_view what,
                       const std::function<bool(Record&, const std::string& role, const std::string& cell)>& special = {}) {
  database::TaskControl control;
  return Opened(database, control, [&](db::Connection& conn) -> TaskOutcome {
    db::Transaction tx(conn);
    Inserts inserts(conn);
    Problems problems(in.table, in.sources, in.shownRows);
    Repeats repeats(false);
    std::int64_t written = 0;
    for (std::int64_t r = 0; r < in.table.rowcount; ++r) {
      if (LeftOut(in.table, r)) continue;
      Record record;
      KeyCell keyCell;
      for (std::int64_t c = 0; c < Columns(in); ++c) {
        const std::string& role = in.roles[static_cast<std::size_t>(c)];
        if (!IsRole(role) || !accepted.count(role)) continue;
        const std::string cell = Cell(in.table, r, c);
        if (special && special(record, role, cell)) {
          if (!problems.Unvalued(r + 1, c) && !problems.MergedFromAbove(r + 1, c, cell, role)) problems.Held(r + 1, c, false);
          continue;
        }
        const std::size_t before = problems.Count();
        record[role] = Typed(role, cell, r + 1, c, problems);
        if (role == key) keyCell = {c, problems.Count() != before};
      }
      for (const auto& [name, v] : fixed) record[name] = v;
      if (!HasKey(record, key)) {
        MissingKey(problems, r, keyCell, key);
        continue;
      }
      if (!repeats.Check(problems, r, keyCell, key, record)) continue;
      if (problems.Empty()) written += inserts.Run("INSERT OR IGNORE INTO", table, record);
    }
    if (!problems.Empty()) return {TaskEnd::Failed, problems.Message(what), 0};
    tx.commit();
    return {TaskEnd::Completed, {}, written};
  });
}

Record Fixed(const WriteInput& in) { return {{"companyIdent", {in.company}}, {"fiscalYear", {in.year}}}; }

}  // namespace

std::string ConnectionFailedMessage(const std::filesystem::path& database) {
  try {
    db::Connection probe(database, db::OpenMode::ReadWrite);
  } catch (const db::Error& e) {
    return std::string("Databaseconnectie mislukt: ") + e.what();
  }
  return "Databaseconnectie mislukt: " + database.string();
}

TaskOutcome SchrijfTransactieData(const std::filesystem::path& database, const WriteInput& in,
                                  database::TaskControl& control) {
  return Opened(database, control, [&](db::Connection& conn) -> TaskOutcome {
    db::Transaction tx(conn);
    Inserts inserts(conn);
    Problems problems(in.table, in.sources, in.shownRows);
    const bool hasAmount = std::find(in.roles.begin(), in.roles.end(), "amnt") != in.roles.end();
    SideRows ledgers("Grootboek", "accID", "rekening"), journals("Dagboek", "jrnID", "dagboek"),
        relations("Relaties", "custSupID", "relatie");
    ADF::iADFtotal = in.table.rowcount;
    std::int64_t written = 0;
    for (std::int64_t r = 0; r < in.table.rowcount; ++r) {
      ADF::iADFcurrent = r + 1;
      if ((r & 1023) == 0) database::ThrowIfCancelled(control);
      if (LeftOut(in.table, r)) continue;
      Record line, ledger, journal, relation;
      std::optional<double> amount, plus, minus;
      std::int64_t plusColumn = -1;
      bool amountNamed = false;  // a problem of an amount cell of the row is named already
      KeyCell account, date;
      std::map<std::string, std::int64_t> ledgerColumns, journalColumns, relationColumns;
      for (std::int64_t c = 0; c < Columns(in); ++c) {
        const std::string& role = in.roles[static_cast<std::size_t>(c)];
        if (!IsRole(role)) continue;
        const std::string cell = Cell(in.table, r, c);
        ledgerColumns[role == "accTp" ? "accTp" : role] = c;
        journalColumns[role == "jrnDesc" ? "desc" : role] = c;
        relationColumns[role == "custID" || role == "suplID"       ? "custSupID"
                        : role == "custName" || role == "suplName" ? "custSupName"
                                                                   : role] = c;
        const auto number = [&]() -> std::optional<double> {
          if (problems.Unvalued(r + 1, c) || problems.MergedFromAbove(r + 1, c, cell, "amnt") ||
              problems.Held(r + 1, c, true)) {
            amountNamed = true;
            return std::nullopt;
          }
          if (const auto exact = problems.SheetNumber(r + 1, c, cell)) return exact;
          const AmountReading a = ReadUserAmount(cell);
          if (a.kind == AmountReading::Kind::Refused) problems.Add(r + 1, c, "geen bedrag", cell), amountNamed = true;
          return a.kind == AmountReading::Kind::Number ? std::optional<double>(ToDouble(a.text)) : std::nullopt;
        };
        if (role == "amnt") {
          // An empty amount is no 0: a cell the reader could not fill, or
          // the first half of a record broken by a line end, would
          // otherwise be stored as 0,00.
          amount = number();
          if (!amount && !amountNamed) problems.Add(r + 1, c, "bedrag ontbreekt (lege cel)", {}), amountNamed = true;
        } else if (role == "amntPlus") {
          plus = number();
          plusColumn = c;
        } else if (role == "amntMinus") {
          minus = number();
        } else if (role != "jrnDesc" && role != "accTp" && role != "custID" && role != "suplID" && role != "custName" &&
                   role != "suplName") {
          const std::size_t before = problems.Count();
          const Value v = Typed(role, cell, r + 1, c, problems);
          if (role == "accID") account = {c, problems.Count() != before};
          if (role == "trDt") date = {c, problems.Count() != before};
          if (kTransactionColumns.count(role) && role != "amntTp") line[role] = v;
          if (kLedgerColumns.count(role)) ledger[role] = v;
          if (kJournalColumns.count(role)) journal[role] = v;
          if (kRelationColumns.count(role) && role != "CUSTstatus") relation[role] = v;
        } else if (problems.Unvalued(r + 1, c) || problems.MergedFromAbove(r + 1, c, cell, role) ||
                   problems.Held(r + 1, c, false)) {
          // An error is no description, type or relation.
        } else if (role == "jrnDesc") {
          journal["desc"] = {cell};
        } else if (role == "accTp") {
          ledger["accTp"] = {DeclaratiesADF::sGrootboeksoort(cell)};
        } else if (role == "custID" || role == "suplID") {
          if (!cell.empty()) relation["custSupID"] = line["custSupID"] = {cell};
        } else if (role == "custName" || role == "suplName") {
          if (!cell.empty()) relation["custSupName"] = {cell};
        }
      }
      // Without an amount column, plus minus minus gives the amount; one of
      // the two may be empty (the other side of the line), not both.
      if (!hasAmount && (plus || minus)) amount = plus.value_or(0) - minus.value_or(0);
      else if (!hasAmount && plusColumn >= 0 && !amountNamed) problems.Add(r + 1, plusColumn, "bedrag ontbreekt (lege cel)", {});
      // A line without its account or date is in no trial balance or
      // period: it is refused like an empty amount.
      if (!HasKey(line, "accID")) MissingKey(problems, r, account, "accID");
      if (!HasKey(line, "trDt")) MissingKey(problems, r, date, "trDt");
      if (amount) {
        line["amnt"] = {{}, *amount < 0 ? -*amount : *amount};
        line["amntTp"] = {*amount > 0 ? "D" : "C"};
      }
      for (Record* m : {&line, &ledger, &journal, &relation}) {
        (*m)["companyIdent"] = {in.company};
        (*m)["fiscalYear"] = {in.year};
      }
      relation["CUSTstatus"] = {"C"};
      ledgers.Add(problems, r, ledger, ledgerColumns);
      journals.Add(problems, r, journal, journalColumns);
      relations.Add(problems, r, relation, relationColumns);
      if (!problems.Empty()) continue;
      inserts.Run("INSERT INTO", "Transactieregels", line);
      ++written;
    }
    if (problems.Empty()) {
      ledgers.Store(inserts);
      journals.Store(inserts);
      relations.Store(inserts);
    }
    if (!problems.Empty()) return {TaskEnd::Failed, problems.Message("Niet alle rekeningen, datums en bedragen zijn te lezen."), 0};
    database::ThrowIfCancelled(control);
    tx.commit();
    return {TaskEnd::Completed, {}, written};
  });
}

TaskOutcome SchrijfGrootboekTabel(const std::filesystem::path& database, const WriteInput& in) {
  return WriteTable(database, in, "Grootboek", kLedgerColumns, "accID", Fixed(in), "Niet alle waarden zijn te lezen.",
                    [](Record& r, const std::string& role, const std::string& cell) {
                      if (role != "accTp") return false;
                      r["accTp"] = {DeclaratiesADF::sGrootboeksoort(cell)};
                      return true;
                    });
}

TaskOutcome SchrijfRelatietabel(const std::filesystem::path& database, const WriteInput& in) {
  Record fixed = Fixed(in);
  fixed["CUSTstatus"] = {"C"};
  Names accepted = kRelationColumns;
  accepted.erase("CUSTstatus");
  return WriteTable(database, in, "Relaties", accepted, "custSupID", fixed, "Niet alle bedragen zijn te lezen.");
}

namespace {

// A balance given as a debit and a credit column (the usual layout of a
// trial balance without a saldo column): saldo = debit - credit.
struct SplitBalance {
  const char* column;  // stored as
  const char* debit;   // role of the debit column
  const char* credit;  // role of the credit column
};
constexpr SplitBalance kSplitBalances[] = {{"AmtCurrent", "AmtCurrentDebit", "AmtCurrentCredit"},
                                           {"AmtPrevious", "AmtPreviousDebit", "AmtPreviousCredit"}};

bool HasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Decimals of a number text ("12.345" has 3).
int DecimalsOf(const std::string& text) {
  const auto point = text.find('.');
  if (point == std::string::npos) return 0;
  int n = 0;
  for (std::size_t i = point + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++n;
  return n;
}

}  // namespace

TaskOutcome SchrijfKolommenbalansTabel(const std::filesystem::path& database, const Dataset& table,
                                       const std::vector<std::string>& roles, const TrialBalanceKey& key,
                                       const RowSources* sources, std::int64_t shownRows) {
  if (key.company.empty() || key.year.empty())
    return {TaskEnd::Failed, "Bedrijf, boekjaar en mappinggroep van de kolommenbalans ontbreken; er is niets gewijzigd.", 0};
  if (std::find(roles.begin(), roles.end(), "accID") == roles.end())
    return {TaskEnd::Failed, "Geen kolom is de Rekening ID; de kolommenbalans is niet gewijzigd.", 0};
  for (const auto& split : kSplitBalances) {
    const bool saldo = HasRole(roles, split.column), debit = HasRole(roles, split.debit),
               credit = HasRole(roles, split.credit);
    if (saldo && (debit || credit))
      return {TaskEnd::Failed,
              std::string(split.column) == "AmtCurrent"
                  ? "Kies voor het boekjaar een kolom \"Saldo boekjaar\" of de kolommen debet en credit, niet beide; de "
                    "kolommenbalans is niet gewijzigd."
                  : "Kies voor het vorige boekjaar een kolom \"Saldo vorig boekjaar\" of de kolommen debet en credit, "
                    "niet beide; de kolommenbalans is niet gewijzigd.",
              0};
    if (debit != credit)
      return {TaskEnd::Failed,
              std::string(debit ? "Er is een debetkolom maar geen creditkolom" : "Er is een creditkolom maar geen debetkolom") +
                  (std::string(split.column) == "AmtCurrent" ? " voor het saldo van het boekjaar" : " voor het saldo van het vorige boekjaar") +
                  "; de kolommenbalans is niet gewijzigd.",
              0};
  }
  const WriteInput in{table, roles, key.company, key.year, sources, shownRows};
  database::TaskControl control;
  return Opened(database, control, [&](db::Connection& conn) -> TaskOutcome {
    db::Transaction tx(conn);
    conn.execute("DELETE FROM Kolommenbalans WHERE companyIdent = ? AND fiscalYear = ?", key.company, key.year);
    Inserts inserts(conn);
    Problems problems(table, in.sources, shownRows);
    Repeats repeats(true);
    std::int64_t written = 0;
    // Each debit or credit column is read on its own side, whatever sign its
    // cells carry; the cells with a minus (a signed balance split in two
    // columns by formula keeps it in the credit column) are named, and a
    // column that holds both signs is refused by the cells of the fewer.
    struct SignedCells {
      std::vector<std::int64_t> minus, plus;  // rows from 1
    };
    std::map<std::int64_t, SignedCells> signs;  // by column of the row table
    std::int64_t zeroAccounts = 0;
    ExactSum sumCurrent, sumPrevious;
    bool anyCurrent = false, anyPrevious = false;
    for (std::int64_t r = 0; r < table.rowcount; ++r) {
      if (LeftOut(table, r)) continue;
      Record record;
      KeyCell account;
      // The debit and credit cells of each split balance: value and column.
      std::map<std::string, std::pair<Value, std::int64_t>> sides;
      std::vector<std::int64_t> emptyBalances, emptySplits;
      bool hasBalance = false, balanceNamed = false;
      for (std::int64_t c = 0; c < Columns(in); ++c) {
        const std::string& role = roles[static_cast<std::size_t>(c)];
        if (!IsRole(role)) continue;
        const std::size_t before = problems.Count();
        for (const auto& split : kSplitBalances)
          if (role == split.debit || role == split.credit)
            sides[role] = {Typed(split.column, Cell(table, r, c), r + 1, c, problems), c};
        if (!kTrialBalanceColumns.count(role)) continue;
        const std::string cell = Cell(table, r, c);
        record[role] = Typed(role, cell, r + 1, c, problems);
        if (role == "accID") account = {c, problems.Count() != before};
        if (role == "AmtCurrent" || role == "AmtPrevious") {
          if (problems.Count() != before) balanceNamed = true;
          else if (Trim(cell).empty()) emptyBalances.push_back(c);
          else hasBalance = true;
        }
      }
      for (const auto& split : kSplitBalances) {
        const auto debit = sides.find(split.debit), credit = sides.find(split.credit);
        if (debit == sides.end() || credit == sides.end()) continue;
        const Value& d = debit->second.first;
        const Value& cr = credit->second.first;
        // One of the two sides is empty on most rows; both empty is an
        // account without a balance: stored at zero, and counted.
        if (!d.number && !cr.number) {
          if (Trim(Cell(table, r, debit->second.second)).empty() && Trim(Cell(table, r, credit->second.second)).empty()) {
            emptySplits.push_back(debit->second.second);
            record[split.column] = {"0", 0.0};
          } else {
            balanceNamed = true;
          }
          continue;
        }
        hasBalance = true;
        for (const auto* side : {&debit->second, &credit->second})
          if (side->first.number && *side->first.number != 0)
            (*side->first.number < 0 ? signs[side->second].minus : signs[side->second].plus).push_back(r + 1);
        const int decimals = std::max(DecimalsOf(d.text), DecimalsOf(cr.text));
        const double scale = std::pow(10.0, decimals);
        const double saldo =
            std::round((std::fabs(d.number.value_or(0)) - std::fabs(cr.number.value_or(0))) * scale) / scale;
        record[split.column] = {PlainNumber(saldo), saldo};
      }
      // A row without any balance is no 0,00: a column of the debit side
      // alone, mapped as the saldo, would store every credit row so. (A
      // previous year left empty beside this year's balance is a new account.)
      if (!hasBalance && !balanceNamed)
        for (const std::int64_t c : emptyBalances) problems.Add(r + 1, c, "saldo ontbreekt (lege cel)", {});
      const bool zeroAccount = !emptySplits.empty() && !hasBalance && !balanceNamed && emptyBalances.empty();
      record["companyIdent"] = {key.company};
      record["fiscalYear"] = {key.year};
      record["mappingGroup"] = {key.group};
      if (!HasKey(record, "accID")) {
        MissingKey(problems, r, account, "accID");
        continue;
      }
      if (!repeats.Check(problems, r, account, "accID", record) || !problems.Empty()) continue;
      const int stored = inserts.Run("INSERT OR IGNORE INTO", "Kolommenbalans", record);
      written += stored;
      if (stored == 0) continue;
      if (zeroAccount) ++zeroAccounts;
      if (const auto it = record.find("AmtCurrent"); it != record.end() && it->second.number) {
        sumCurrent.AddDecimal(PlainNumber(*it->second.number));
        anyCurrent = true;
      }
      if (const auto it = record.find("AmtPrevious"); it != record.end() && it->second.number) {
        sumPrevious.AddDecimal(PlainNumber(*it->second.number));
        anyPrevious = true;
      }
    }
    // A column of both signs: which cells are meant the other way round the
    // sheet does not say.
    for (const auto& [c, cells] : signs) {
      if (cells.minus.empty() || cells.plus.empty()) continue;
      const bool fewerMinus = cells.minus.size() <= cells.plus.size();
      const std::string what = std::string("de kolom bevat bedragen met en zonder minteken; bij ") +
                               (fewerMinus ? "deze bedragen met minteken" : "deze bedragen zonder minteken") +
                               " is niet te zien of ze aan de kant van de kolom horen of aan de andere kant";
      for (const std::int64_t row : fewerMinus ? cells.minus : cells.plus) problems.Add(row, c, what, Cell(table, row - 1, c));
    }
    if (!problems.Empty()) return {TaskEnd::Failed, problems.Message("Niet alle saldi zijn te lezen."), 0};
    tx.commit();
    std::string said;
    for (const auto& [c, cells] : signs) {
      if (cells.minus.empty()) continue;
      const std::string role = roles[static_cast<std::size_t>(c)];
      const bool credit = role.find("Credit") != std::string::npos;
      said += std::string(said.empty() ? "" : "\n\n") + "De " + (credit ? "credit" : "debet") + "kolom heeft " +
              std::to_string(cells.minus.size()) +
              (cells.minus.size() == 1 ? " bedrag" : " bedragen") +
              " met een minteken (zo houdt een blad dat een saldo met teken per formule over twee kolommen verdeelt "
              "het): " + (cells.minus.size() == 1 ? "het is" : "ze zijn") + " als " + (credit ? "credit" : "debet") +
              " gelezen, aan de kant van de kolom:";
      constexpr std::size_t kNamed = 10;
      for (std::size_t i = 0; i < cells.minus.size() && i < kNamed; ++i)
        said += "\n" + problems.WhereCell(cells.minus[i], c) + " \"" + Trim(Cell(table, cells.minus[i] - 1, c)) + "\"";
      if (cells.minus.size() > kNamed) said += "\nen nog " + std::to_string(cells.minus.size() - kNamed) + " andere";
    }
    if (zeroAccounts > 0)
      said += std::string(said.empty() ? "" : "\n\n") + std::to_string(zeroAccounts) +
              (zeroAccounts == 1 ? " rekening zonder saldo (debet en credit leeg) is" : " rekeningen zonder saldo (debet en credit leeg) zijn") +
              " opgeslagen met saldo 0,00.";
    const auto unbalanced = [&](const ExactSum& sum, bool any, const char* year) {
      const double total = sum.Value();
      if (!any || std::fabs(total) < 0.005) return;
      said += std::string(said.empty() ? "" : "\n\n") + "De kolommenbalans is ingelezen, maar " + year +
              " sluit niet: debet en credit verschillen " + FormatNumber(std::fabs(total), 2, ',', '.') + " (" +
              (total > 0 ? "meer debet dan credit" : "meer credit dan debet") +
              "). Kijk of alle rekeningen zijn ingelezen en of elke kolom de juiste rol heeft.";
    };
    unbalanced(sumCurrent, anyCurrent, "het boekjaar");
    unbalanced(sumPrevious, anyPrevious, "het vorige boekjaar");
    return {TaskEnd::Completed, said, written};
  });
}

}  // namespace sorvex::manualimport
