#include "analysis/payroll_details.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <unordered_map>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/payroll_explanations.h"
#include "core/text.h"

namespace sorvex::analysis {

namespace {

namespace ADF = DeclaratiesADF;

constexpr std::int64_t kCorrectionColumn = 9;
constexpr std::int64_t kFirstPeriodColumn = 10;
constexpr const char* kHeadNames[] = {"Persnr", "SignNm", "Gebdat", "inkVnr", "BrpOms",
                                      "Soort",  "Element", "Uitleg", "Corr in Periode"};
constexpr std::int64_t kHeadTypes[] = {kTypeCode, kTypeCode, kTypeDate, kTypeCode, kTypeCode,
                                       kTypeCode, kTypeCode, kTypeText, kTypeCode};

bool TriggersPresent(db::Connection& c, const char* table, const char* prefix) {
  return c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? AND name IN (? || "
                    "'_insert', ? || '_delete', ? || '_update')",
                    table, prefix, prefix, prefix) == 3;
}

std::string NumberText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

// The longest cell the stored matrix keeps.
constexpr std::size_t kLongestStoredDetail = std::size_t{1} << 20;

struct Relation {
  std::string persnr, name, birth, inkVnr, job;
  std::optional<std::int64_t> administration;  // none in a database read before it was kept
  std::string company, year;                   // of the administration, as its rows show it
};

// After the total: the administration's company and year, as every payroll
// overview ends.
constexpr const char* kAdministrationHeads[] = {"companyIdent", "fiscalYear"};

// The rows of one list of lines under construction. Lines of one row that
// fall in the same period add up in that cell, so a row always adds up to
// its total.
class Matrix {
 public:
  Matrix(Dataset& ds, const std::vector<std::string>& periods) : ds_(ds), periods_(periods) {
    for (size_t i = 0; i < periods_.size(); ++i) columns_.emplace(periods_[i], static_cast<std::int64_t>(i) + kFirstPeriodColumn);
  }
  std::int64_t TotalColumn() const { return kFirstPeriodColumn + static_cast<std::int64_t>(periods_.size()); }

  // Starts a list of lines: the next line opens a row whatever its key.
  void BeginList() {
    Close();
    open_ = false;
  }
  // True when the key starts a new row (letter case ignored).
  bool NewKey(const std::string& key) const { return !open_ || !EqualsNoCase(key, key_); }

  void Open(const Relation& r, const std::string& kind, const std::string& key, const std::string& explanation,
            const std::string& correction, char totalLetter) {
    Close();
    ++row_;
    // Views, not copies: a name may run to megabytes.
    const std::string_view cells[] = {r.persnr, r.name, r.birth, r.inkVnr, r.job, kind, key, explanation, correction};
    for (std::int64_t col = 1; col <= kCorrectionColumn; ++col) ds_.AddCell(cells[col - 1], row_, col);
    ds_.AddCell(r.company, row_, TotalColumn() + 1);
    ds_.AddCell(r.year, row_, TotalColumn() + 2);
    open_ = true;
    key_ = key;
    totalLetter_ = totalLetter;
    total_ = 0;
    sums_.clear();
  }

  // A number in its period's cell; a second line of the same cell adds up.
  void Amount(const std::string& period, const std::string& text, double value) {
    const std::int64_t col = columns_.at(period);
    auto [it, first] = sums_.try_emplace(col, value);
    if (!first) it->second += value;
    ds_.AddCell(std::string(1, totalLetter_) + (first ? text : NumberText(it->second)), row_, col);
    total_ += value;
  }
  // A text in its period's cell; a second line of the same cell is added to it.
  void Text(const std::string& period, const std::string& text) {
    const std::int64_t col = columns_.at(period);
    const auto at = static_cast<size_t>((row_ - 1) * ds_.colcount + col - 1);
    const std::string now = at < ds_.sData.size() ? ds_.sData[at] : std::string();
    ds_.AddCell(now.empty() ? "S" + text : now + "; " + text, row_, col);
  }

  // Writes the open row's total (rows with a total letter only).
  void Close() {
    if (open_ && totalLetter_ != 0) ds_.AddCell(std::string(1, totalLetter_) + NumberText(total_), row_, TotalColumn());
    open_ = false;
  }

 private:
  Dataset& ds_;
  const std::vector<std::string>& periods_;
  std::map<std::string, std::int64_t> columns_;
  std::int64_t row_ = 0;
  bool open_ = false;
  std::string key_;
  char totalLetter_ = 0;
  double total_ = 0;
  std::map<std::int64_t, double> sums_;
};

// Every period that any line names, so no line is left without a column:
// in numeric order, then as text.
std::vector<std::string> Periods(db::Connection& c) {
  std::vector<std::string> periods;
  auto st = c.prepare(
      "SELECT p FROM (SELECT COALESCE(Prdnr, '') AS p FROM loontijdvak "
      "UNION SELECT COALESCE(Prdnr, '') FROM VariabelDetailElement "
      "UNION SELECT COALESCE(Prdnr, '') FROM wknrLooncomponent "
      "UNION SELECT LnOverPrdnr FROM wknrLooncomponent WHERE LnOverPrdnr <> '' "
      "UNION SELECT COALESCE(Prdnr, '') FROM wknrGrondslagPremieloon) ORDER BY CAST(p AS INTEGER), p");
  while (st.step()) periods.push_back(st.getText(0));
  return periods;
}

double Number(db::Statement& st, int col) { return st.isNull(col) ? 0.0 : st.getDouble(col); }

// The lines of one income relation are looked up once per relation (and per
// period for the corrections); without these each lookup scans the whole
// table and the matrix takes time quadratic in the number of employees.
// Within one key the index keeps the table's own order, so the rows come out
// as they would from a full scan. The same indexes the read builds for the
// analyses; made here for a database loaded without them. The components
// and employees are found through their keys per administration.
void EnsurePayrollIndexes(db::Connection& c) {
  static constexpr const char* kIndexes[] = {
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_detail_relation ON VariabelDetailElement (Persnr, inkVnr, "
      "administratie)",
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_line_relation ON wknrLooncomponent (Persnr, inkVnr, administratie, "
      "Prdnr, IdLncmp, Bdr)",
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_period ON loontijdvak (Persnr, inkVnr, administratie, Prdnr)",
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_base_relation ON wknrGrondslagPremieloon (Persnr, inkVnr, "
      "administratie)",
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_component ON looncomponent (IdLncmp, administratie, LncmpCd)",
      "CREATE INDEX IF NOT EXISTS ix_analysis_pay_employee ON werknemer (Persnr, administratie)",
  };
  for (const char* ddl : kIndexes) {
    try {
      c.exec(ddl);
    } catch (const db::Error&) {
      // A database that cannot be written still answers, only slower; a
      // missing table fails the queries below with its own message.
    }
  }
}

// The cells of a row stored one after another, each its length (7 bits a
// byte, low first) and its bytes, so any text survives.
void PutCell(std::string& out, std::string_view cell) {
  for (auto n = static_cast<std::uint64_t>(cell.size()); ; n >>= 7) {
    if (n < 0x80) {
      out.push_back(static_cast<char>(n));
      break;
    }
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
  }
  out.append(cell);
}

// The next cell of a stored row; false at its end or on a damaged row.
bool TakeCell(std::string_view& in, std::string_view& cell) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    if (in.empty() || shift > 56) return false;
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    n |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  if (n > in.size()) return false;
  cell = in.substr(0, static_cast<size_t>(n));
  in.remove_prefix(static_cast<size_t>(n));
  return true;
}

constexpr std::int64_t kExplanationColumn = 8;
constexpr std::int64_t kKindColumn = 6;
constexpr std::int64_t kKeyColumn = 7;

// The tables the matrix reads; a change of any of them empties the stored
// matrix.
constexpr const char* kDetailSources[] = {"inkomstenverhoudingVast", "werknemer",   "VariabelDetailElement",
                                          "wknrLooncomponent",       "looncomponent", "loontijdvak",
                                          "wknrGrondslagPremieloon", "Inhoudingsplichtige", "Algemeen"};

// The explanation column of the rows whose explanation comes from the
// reference file, not from the payroll itself.
bool ExplainedFromReference(std::string_view kind) { return kind == "VARD" || kind == "PRGS"; }

using Explain = std::function<std::string(const std::string& tag, const std::string& value)>;

// The matrix from the lines. `counted` is the number of income relations;
// `progress` counts them in iADFtotal and iADFcurrent (not for a build in
// the background, which would move the bar of an analysis being shown).
Dataset LiveMatrix(db::Connection& c, const database::TaskControl* control, const Explain& lookup,
                   std::int64_t& counted, bool progress);

// Each explanation is looked up once per run: the reference data do not
// change while the matrix is built, and thousands of relations share a
// few dozen elements and codes.
Explain Memoised() {
  auto explained = std::make_shared<std::map<std::pair<std::string, std::string>, std::string>>();
  return [explained](const std::string& tag, const std::string& value) {
    auto [it, added] = explained->try_emplace({tag, value});
    if (added) it->second = ADF::sXASinfo(tag, value);
    return it->second;
  };
}

// The stored rows read and taken apart into their cells on a thread of
// their own, in batches, while the caller fills the table from the batch
// before. A few batches are in flight at most, and their buffers are used
// again.
class StoredRows {
 public:
  struct Batch {
    std::string bytes;
    // Where each cell is in bytes, `columns` a row.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    std::string_view Cell(std::size_t i) const { return std::string_view(bytes).substr(cells[i].first, cells[i].second); }
  };

  StoredRows(db::Connection& c, std::size_t columns) : columns_(columns), thread_([this, &c] { Read(c); }) {}
  ~StoredRows() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  StoredRows(const StoredRows&) = delete;
  StoredRows& operator=(const StoredRows&) = delete;

  // The next batch into `out` (its old buffers go back to the reader);
  // false after the last. Throws what the reading threw, and db::Error when
  // the rows are not numbered 1, 2, 3 and so on or a row is not `columns`
  // cells.
  bool Next(Batch& out) {
    std::unique_lock lock(mu_);
    if (out.bytes.capacity() > 0) {
      out.bytes.clear();
      out.cells.clear();
      spare_.push_back(std::move(out));
      out = Batch{};
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !full_.empty() || done_; });
    if (full_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return false;
    }
    out = std::move(full_.front());
    full_.pop_front();
    changed_.notify_all();
    return true;
  }

 private:
  static constexpr std::size_t kBatchBytes = 1 << 19;
  static constexpr std::size_t kInFlight = 3;

  void Read(db::Connection& c) {
    try {
      auto rows = c.prepare("SELECT n, cells FROM svx_pay_details WHERE n > 0 ORDER BY n");
      Batch batch;
      std::int64_t expected = 0;
      bool more = true;
      while (more) {
        more = rows.step();
        if (more) {
          if (rows.getInt(0) != ++expected) throw db::Error(0, "stored rows out of order");
          const std::size_t base = batch.bytes.size();
          const std::string_view row = rows.getTextView(1);
          std::string_view in = row, cell;
          batch.bytes.append(row);
          for (std::size_t col = 0; col < columns_; ++col) {
            if (!TakeCell(in, cell)) throw db::Error(0, "stored row damaged");
            const std::size_t at = base + static_cast<std::size_t>(cell.data() - row.data());
            batch.cells.emplace_back(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(cell.size()));
          }
          if (!in.empty()) throw db::Error(0, "stored row damaged");
        }
        if (batch.bytes.size() < kBatchBytes && more) continue;
        std::unique_lock lock(mu_);
        changed_.wait(lock, [this] { return stop_ || full_.size() < kInFlight; });
        if (stop_) return;
        if (!batch.cells.empty()) full_.push_back(std::move(batch));
        batch = Batch{};
        if (!spare_.empty()) {
          batch = std::move(spare_.back());
          spare_.pop_back();
        }
        changed_.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(mu_);
      failure_ = std::current_exception();
    }
    std::lock_guard lock(mu_);
    done_ = true;
    changed_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Batch> full_;
  std::vector<Batch> spare_;
  bool stop_ = false, done_ = false;
  std::exception_ptr failure_;
  const std::size_t columns_;
  std::thread thread_;  // last: starts once the members above are made
};

// The stored matrix with the explanations of the reference file filled in
// as they are now, or nothing when it is not current or cannot be read.
std::optional<Dataset> StoredMatrix(db::Connection& c, const database::TaskControl* control) {
  try {
    if (!PayrollDetailsCurrent(c)) return std::nullopt;
    auto head = c.prepare("SELECT cells, relations FROM svx_pay_details WHERE n = 0");
    if (!head.step()) return std::nullopt;
    Dataset ds;
    const std::string_view heads = head.getTextView(0);
    const std::int64_t relations = head.getInt(1);
    std::string_view in = heads, cell;
    while (TakeCell(in, cell)) {
      const bool administration = cell == kAdministrationHeads[0] || cell == kAdministrationHeads[1];
      ds.AddHead(std::string(cell), ds.colcount < kCorrectionColumn ? kHeadTypes[ds.colcount]
                                    : administration                ? kTypeCode
                                                                    : kTypePerCell);
    }
    // Stored before the rows named their administration: read the lines.
    if (ds.colcount <= kCorrectionColumn || ds.sHead.back() != kAdministrationHeads[1]) return std::nullopt;
    // Each explanation once per read, found without a copy of its key.
    std::unordered_map<std::string, std::string> explained;
    std::string key;
    const auto explanation = [&](std::string_view kind, std::string_view code) -> std::string_view {
      key.assign(kind).append(1, '\0').append(code);
      auto at = explained.find(key);
      if (at == explained.end()) {
        const std::string text(code);
        at = explained.emplace(key, kind == "VARD" ? ADF::sXASinfo(text, "**") : ADF::sXASinfo("IdGrPrLn", text))
                 .first;
      }
      return at->second;
    };
    // The rows are numbered from 1 without a gap: the table takes its size
    // once and only the cells with a text are written.
    const std::int64_t last = c.queryInt("SELECT COALESCE(MAX(n), 0) FROM svx_pay_details");
    const auto columns = static_cast<std::size_t>(ds.colcount);
    StoredRows stored(c, columns);
    ds.sData.resize(static_cast<std::size_t>(last) * columns);
    std::int64_t count = 0;
    StoredRows::Batch batch;
    while (stored.Next(batch)) {
      for (std::size_t first = 0; first < batch.cells.size(); first += columns) {
        if (++count > last) return std::nullopt;
        if (control && count % 4096 == 0) database::ThrowIfCancelled(*control);
        std::size_t at = static_cast<std::size_t>(count - 1) * columns;
        const std::string_view kind = batch.Cell(first + static_cast<std::size_t>(kKindColumn - 1));
        const bool fromReference = ExplainedFromReference(kind);
        for (std::size_t col = 0; col < columns; ++col, ++at) {
          if (fromReference && col == static_cast<std::size_t>(kExplanationColumn - 1)) {
            const std::string_view text =
                explanation(kind, batch.Cell(first + static_cast<std::size_t>(kKeyColumn - 1)));
            if (!text.empty()) ds.sData.set(at, text);
          } else if (const auto [offset, size] = batch.cells[first + col]; size > 0) {
            ds.sData.set(at, std::string_view(batch.bytes.data() + offset, size));
          }
        }
      }
    }
    if (count != last) return std::nullopt;
    if (control) database::ThrowIfCancelled(*control);
    ds.UpdateRowcount();
    ADF::iADFtotal = relations;
    ADF::iADFcurrent = relations;
    return ds;
  } catch (const db::Error&) {
    // A stored matrix that cannot be read leaves the lines to be read.
    return std::nullopt;
  }
}

}  // namespace

bool PayrollDetailsCurrent(db::Connection& c) {
  try {
    if (!c.tableExists("svx_pay_details")) return false;
    for (const char* table : kDetailSources)
      if (!TriggersPresent(c, table, (std::string("svx_pay_details_") + table).c_str())) return false;
    return c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_pay_details WHERE n = 0)") != 0;
  } catch (const db::Error&) {
    return false;
  }
}

void StorePayrollDetails(db::Connection& c) {
  // Without the reference file's explanations: those are filled in when the
  // matrix is shown, so a changed reference file needs no new build.
  std::int64_t relations = 0;
  const Dataset ds = LiveMatrix(
      c, nullptr, [](const std::string&, const std::string&) { return std::string(); }, relations, false);
  // Each stored row holds its cells whole: a text of megabytes on every row
  // of an employee would take that many times its size. Such a matrix is
  // read from the tables when shown, where each row shares the text.
  for (std::int64_t row = 1; row <= ds.rowcount; ++row)
    for (std::int64_t col = 1; col <= ds.colcount; ++col)
      if (const std::size_t n = ds.Cell(row, col).size(); n > kLongestStoredDetail)
        throw std::length_error("de matrix is niet vooraf opgeslagen: werknemer " + std::string(ds.Cell(row, 1)) +
                                " heeft in kolom " + ds.sHead[static_cast<std::size_t>(col - 1)] + " een tekst van " +
                                std::to_string(n) + " tekens (meer dan " + std::to_string(kLongestStoredDetail) +
                                "); de matrix wordt bij het openen uit de gegevens gelezen");
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_pay_details");
  c.exec("CREATE TABLE svx_pay_details (n INTEGER PRIMARY KEY, cells BLOB, relations INTEGER)");
  std::string cells;
  for (const std::string& head : ds.sHead) PutCell(cells, head);
  {
    auto marker = c.prepare("INSERT INTO svx_pay_details (n, cells, relations) VALUES (0, ?, ?)");
    marker.bind(1, cells);
    marker.bind(2, relations);
    marker.run();
  }
  auto insert = c.prepare("INSERT INTO svx_pay_details (n, cells) VALUES (?, ?)");
  for (std::int64_t row = 1; row <= ds.rowcount; ++row) {
    cells.clear();
    for (std::int64_t col = 1; col <= ds.colcount; ++col) PutCell(cells, ds.Cell(row, col));
    insert.reset();
    insert.bind(1, row);
    insert.bind(2, cells);
    insert.run();
  }
  for (const char* table : kDetailSources) {
    const std::string prefix = std::string("svx_pay_details_") + table;
    const char* events[] = {"INSERT", "DELETE", "UPDATE"};
    const char* suffixes[] = {"_insert", "_delete", "_update"};
    for (int i = 0; i < 3; ++i)
      c.exec("CREATE TRIGGER IF NOT EXISTS " + prefix + suffixes[i] + " AFTER " + events[i] + " ON " + table +
             " BEGIN DELETE FROM svx_pay_details; END");
  }
  tx.commit();
}

Dataset BuildPayrollDetails(db::Connection& c, const database::TaskControl* control) {
  if (control) database::ThrowIfCancelled(*control);
  if (std::optional<Dataset> stored = StoredMatrix(c, control)) return std::move(*stored);
  EnsurePayrollIndexes(c);
  const Explain explain = Memoised();
  std::int64_t relations = 0;
  return LiveMatrix(c, control, explain, relations, true);
}

namespace {

// One read of the whole matrix, unless the caller holds a transaction: the
// lookups of thousands of relations take the database's lock once instead
// of once each. Made before the statements, ended after them.
class ReadScope {
 public:
  explicit ReadScope(db::Connection& c) : c_(c), mine_(sqlite3_get_autocommit(c.handle()) != 0) {
    if (mine_) c_.exec("BEGIN");
  }
  ~ReadScope() {
    if (!mine_ || sqlite3_get_autocommit(c_.handle()) != 0) return;
    try {
      c_.exec("ROLLBACK");  // nothing was written
    } catch (const db::Error&) {
    }
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  db::Connection& c_;
  bool mine_;
};

Dataset LiveMatrix(db::Connection& c, const database::TaskControl* control, const Explain& explain,
                   std::int64_t& counted, bool progress) {
  const ReadScope read(c);
  Dataset ds;
  for (std::int64_t col = 0; col < kCorrectionColumn; ++col) ds.AddHead(kHeadNames[col], kHeadTypes[col]);
  const std::vector<std::string> periods = Periods(c);
  for (const auto& p : periods) ds.AddHead(p, kTypePerCell);
  ds.AddHead("Totaal", kTypePerCell);
  for (const char* head : kAdministrationHeads) ds.AddHead(head, kTypeCode);

  std::vector<Relation> relations;
  {
    auto st = c.prepare(
        "SELECT v.Persnr, w.SignNm, w.Gebdat, v.inkVnr, v.BrpOms, v.administratie, adm.companyIdent, "
        "adm.fiscalYear FROM inkomstenverhoudingVast v "
        "INNER JOIN werknemer w ON w.Persnr = v.Persnr AND w.administratie IS v.administratie "
        "LEFT JOIN " + PayrollAdministrations() + " adm ON adm.administratie IS v.administratie "
        "ORDER BY v.Persnr, adm.companyIdent, adm.fiscalYear, v.administratie");
    while (st.step())
      relations.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4),
                           st.isNull(5) ? std::nullopt : std::optional<std::int64_t>(st.getInt(5)),
                           st.getText(6), st.getText(7)});
  }
  counted = static_cast<std::int64_t>(relations.size());
  if (progress) {
    ADF::iADFtotal = counted;
    ADF::iADFcurrent = 0;
  }

  // IS: a relation without a number meets the lines without one. Each
  // relation meets only the lines of its own administration.
  const std::string mine = " Persnr = ?1 AND inkVnr IS ?2 AND administratie IS ?4";
  auto details = c.prepare("SELECT Element, COALESCE(Prdnr, ''), Waarde FROM VariabelDetailElement WHERE" + mine +
                           " ORDER BY Element, CAST(Prdnr AS INTEGER)");
  auto components = c.prepare(
      "SELECT w.IdLncmp, l.OmsLncmp, COALESCE(w.Prdnr, ''), w.Bdr FROM wknrLooncomponent w INNER JOIN looncomponent l "
      "ON l.IdLncmp = w.IdLncmp AND l.administratie IS w.administratie WHERE (w.LnOverPrdnr IS NULL OR "
      "w.LnOverPrdnr = '' OR w.LnOverPrdnr = w.Prdnr) AND w.Persnr = ?1 AND w.inkVnr IS ?2 AND w.administratie IS ?4 "
      "ORDER BY w.IdLncmp");
  // The corrections of a relation are read once, by code, and shown per
  // period in which they were paid, in the order of the period list.
  auto corrections = c.prepare(
      "SELECT w.IdLncmp, l.OmsLncmp, w.LnOverPrdnr, w.Bdr, COALESCE(w.Prdnr, '') FROM wknrLooncomponent w INNER JOIN "
      "looncomponent l ON l.IdLncmp = w.IdLncmp AND l.administratie IS w.administratie WHERE w.LnOverPrdnr <> '' AND "
      "w.LnOverPrdnr IS NOT w.Prdnr AND w.Persnr = ?1 AND w.inkVnr IS ?2 AND w.administratie IS ?4 "
      "ORDER BY w.IdLncmp");
  struct Correction {
    std::string code, description, period, amount, paid;
    double value;
  };
  std::vector<Correction> corrected;
  auto days = c.prepare("SELECT AantSV, COALESCE(Prdnr, '') FROM loontijdvak WHERE" + mine);
  auto bases = c.prepare("SELECT IdGrPrLn, COALESCE(Prdnr, ''), Bdr FROM wknrGrondslagPremieloon WHERE" + mine +
                         " ORDER BY IdGrPrLn");

  Matrix m(ds, periods);
  auto bind = [](db::Statement& st, const Relation& r) {
    st.reset();
    st.bind(1, r.persnr);
    st.bind(2, r.inkVnr);
    st.bind(4, r.administration);
  };
  for (const Relation& r : relations) {
    if (control) database::ThrowIfCancelled(*control);

    bind(details, r);
    m.BeginList();
    while (details.step()) {
      const std::string element = details.getText(0);
      if (m.NewKey(element)) m.Open(r, "VARD", element, explain(element, "**"), "", 0);
      m.Text(details.getText(1), details.getText(2));
    }

    bind(components, r);
    m.BeginList();
    while (components.step()) {
      const std::string code = components.getText(0);
      if (m.NewKey(code)) m.Open(r, "LNCP", code, components.getText(1), "", 'R');
      m.Amount(components.getText(2), components.getText(3), Number(components, 3));
    }

    bind(corrections, r);
    corrected.clear();
    while (corrections.step())
      corrected.push_back({corrections.getText(0), corrections.getText(1), corrections.getText(2),
                           corrections.getText(3), corrections.getText(4), Number(corrections, 3)});
    for (const std::string& paid : periods) {
      m.BeginList();
      for (const Correction& k : corrected) {
        if (k.paid != paid) continue;
        if (m.NewKey(k.code)) m.Open(r, "LNCP", k.code, k.description, paid, 'R');
        m.Amount(k.period, k.amount, k.value);
      }
    }

    bind(days, r);
    m.BeginList();
    while (days.step()) {
      if (m.NewKey("AantSV")) m.Open(r, "SVDG", "AantSV", "Aantal sv dagen", "", 'I');
      m.Amount(days.getText(1), days.getText(0), Number(days, 0));
    }

    bind(bases, r);
    m.BeginList();
    while (bases.step()) {
      const std::string code = bases.getText(0);
      if (m.NewKey(code)) m.Open(r, "PRGS", code, explain("IdGrPrLn", code), "", 'R');
      m.Amount(bases.getText(1), bases.getText(2), Number(bases, 2));
    }
    m.BeginList();
    if (progress) ++ADF::iADFcurrent;
  }
  return ds;
}

}  // namespace

database::TaskOutcome RunPayrollDetailsTask(database::TaskControl& control) {
  return database::RunOnDatabase(database::WorkingDatabaseFile(), control, [&](db::Connection& c) {
    ADF::Dshare = std::make_shared<Dataset>(BuildPayrollDetails(c, &control));
    return database::TaskOutcome{};
  });
}

}  // namespace sorvex::analysis

Dataset ADFanalyse::DSxasDetails() {
  sorvex::db::Connection c;
  try {
    c = sorvex::analysis::OpenWorkingDatabase(fDatabase);
  } catch (const sorvex::db::Error&) {
    return Dataset{};
  }
  sorvex::analysis::EnsureAnalysisIndexes(c);
  return sorvex::analysis::BuildPayrollDetails(c, nullptr);
}
