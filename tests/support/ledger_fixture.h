#pragma once
// A small financial administration of two companies ("A1" and "B'2") over
// two fiscal years (2023, 2024), written into a fresh working database, with
// a settings database holding mapping names. The lines are kept in memory as
// well, so tests compute what an analysis must give by plain loops over them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/dataset.h"
#include "core/db.h"
#include "support/temp_dir.h"

namespace sorvex::test {

using Opt = std::optional<std::string>;

struct LedgerLine {
  std::string company, year;
  Opt trnr, jrn;
  std::string period, trDt;
  Opt acc;
  std::optional<double> amnt;
  std::string tp;  // "D", "C" or another marker
  Opt cust;
  std::string vat;
  Opt docRef;
  std::string trdesc, desc;
  std::int64_t rowid = 0;

  double Debit() const { return tp == "D" && amnt ? *amnt : 0; }
  double Credit() const { return tp == "C" && amnt ? *amnt : 0; }
  double Signed() const { return amnt ? (tp == "D" ? *amnt : -*amnt) : 0; }
};

struct LedgerAccount {
  std::string company, year, acc, desc, tp;
  Opt rgs;
};

using Key = std::tuple<std::string, std::string, std::string>;  // code, company, year

class LedgerFixture {
 public:
  LedgerFixture();
  ~LedgerFixture();
  LedgerFixture(const LedgerFixture&) = delete;
  LedgerFixture& operator=(const LedgerFixture&) = delete;

  const std::filesystem::path& data() const { return data_; }
  const std::filesystem::path& settings() const { return settings_; }
  ADFanalyse Analyse() const;
  db::Connection Open() const { return db::Connection(data_); }

  // The main filter; empty lists choose nothing.
  static void SetFilter(const std::vector<std::string>& entities, const std::vector<std::string>& years);
  // Whether a line passes the filter last set.
  bool Passes(const std::string& company, const std::string& year) const;

  std::vector<LedgerLine> lines;
  std::vector<LedgerAccount> accounts;
  std::set<Key> ledger;  // accounts present in Grootboek
  std::map<Key, std::string> ledgerDesc;
  std::map<Key, std::string> ledgerType;
  std::map<Key, Opt> ledgerRgs;

  static const std::vector<std::string> kCompanies;
  static const std::vector<std::string> kYears;

 private:
  TempDir dir_;
  std::filesystem::path data_, settings_;
  static std::vector<std::string> filterEntities_, filterYears_;
};

// Main filters the tests run every analysis under: none, one company, one
// company and year.
using FilterCase = std::pair<std::vector<std::string>, std::vector<std::string>>;
inline const std::vector<FilterCase> kFilterCases = {{{}, {}}, {{"B'2"}, {}}, {{"A1"}, {"2023"}}};

// ---- reading results ----

// Column letters of a result's types ("S" for text).
std::string Letters(const Dataset& ds);
// Each row as head -> cell.
std::vector<std::map<std::string, std::string>> RowMaps(const Dataset& ds);
// A cell read as a number (empty as 0).
double Num(const std::string& cell);

}  // namespace sorvex::test
