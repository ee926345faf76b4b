#include "analysis/payroll_details.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "core/module_state.h"
#include "core/payroll_explanations.h"
#include "core/text.h"

namespace sorvex::analysis {

namespace {

namespace ADF = DeclaratiesADF;

constexpr std::int64_t kCorrectionColumn = 9;
constexpr std::int64_t kFirstPeriodColumn = 10;

std::string NumberText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

struct Relation {
  std::string persnr, name, birth, inkVnr, job;
  std::optional<std::int64_t> administration;  // none in a database read before it was kept
};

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
    const std::string cells[] = {r.persnr, r.name, r.birth, r.inkVnr, r.job, kind, key, explanation, correction};
    for (std::int64_t col = 1; col <= kCorrectionColumn; ++col) ds_.AddCell(cells[col - 1], row_, col);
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

}  // namespace

Dataset BuildPayrollDetails(db::Connection& c, const database::TaskControl* control) {
  EnsurePayrollIndexes(c);
  Dataset ds;
  const std::pair<const char*, std::int64_t> heads[] = {
      {"Persnr", kTypeCode}, {"SignNm", kTypeCode},  {"Gebdat", kTypeDate},  {"inkVnr", kTypeCode},
      {"BrpOms", kTypeCode}, {"Soort", kTypeCode},   {"Element", kTypeCode}, {"Uitleg", kTypeText},
      {"Corr in Periode", kTypeCode}};
  for (const auto& [name, type] : heads) ds.AddHead(name, type);
  const std::vector<std::string> periods = Periods(c);
  for (const auto& p : periods) ds.AddHead(p, kTypePerCell);
  ds.AddHead("Totaal", kTypePerCell);

  std::vector<Relation> relations;
  {
    auto st = c.prepare(
        "SELECT v.Persnr, w.SignNm, w.Gebdat, v.inkVnr, v.BrpOms, v.administratie FROM inkomstenverhoudingVast v "
        "INNER JOIN werknemer w ON w.Persnr = v.Persnr AND w.administratie IS v.administratie "
        "ORDER BY v.Persnr, v.administratie");
    while (st.step())
      relations.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4),
                           st.isNull(5) ? std::nullopt : std::optional<std::int64_t>(st.getInt(5))});
  }
  ADF::iADFtotal = static_cast<std::int64_t>(relations.size());
  ADF::iADFcurrent = 0;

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

  // Each explanation is looked up once per run: the reference data do not
  // change while the matrix is built, and thousands of relations share a
  // few dozen elements and codes.
  std::map<std::pair<std::string, std::string>, std::string> explained;
  const auto explain = [&explained](const std::string& tag, const std::string& value) -> const std::string& {
    auto [it, added] = explained.try_emplace({tag, value});
    if (added) it->second = ADF::sXASinfo(tag, value);
    return it->second;
  };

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
    ++ADF::iADFcurrent;
  }
  return ds;
}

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
