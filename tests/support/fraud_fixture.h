#pragma once
// A fresh financial working database with hand-written transaction lines,
// for the fraud indicators and the risk classification.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "support/temp_dir.h"

namespace sorvex::test {

struct FraudLine {
  std::optional<double> amnt = 100;
  std::optional<std::string> trDt = "2024-01-02";  // a Tuesday
  std::optional<std::string> effDate = "2024-01-02";
  std::string acc = "1000";
  std::optional<std::string> jrn = "J1";
  std::string tp = "D";
  std::string sign;  // amntOriginalSign
  std::optional<std::string> trdesc, desc;
  std::string company = "C1", year = "2024";
  std::string period = "01";
  std::string trnr = "T1", docRef = "D1", userID = "U1";
};

class FraudDb {
 public:
  FraudDb();
  const std::filesystem::path& data() const { return data_; }
  db::Connection Open() const { return db::Connection(data_); }
  // Inserts the line and returns its rowid.
  std::int64_t Add(const FraudLine& l);
  void AddAccount(const std::string& acc, const std::string& desc, const std::string& company,
                  const std::string& year);
  void AddJournal(const std::string& jrn, const std::string& type, const std::string& company,
                  const std::string& year);
  ADFanalyse Analyse() const;

 private:
  TempDir dir_;
  std::filesystem::path data_;
};

// The cells of a table row by row, without the heads.
std::vector<std::vector<std::string>> TableRows(const Dataset& d);

// The heads, then the cells row by row.
std::vector<std::vector<std::string>> HeadsAndRows(const Dataset& d);

// Replaces the search terms of the settings database (DBfolderALG): terms
// with their group, groups with "aan" or "uit".
void SetSearchTerms(const std::vector<std::pair<std::string, std::string>>& termsAndGroups,
                    const std::vector<std::pair<std::string, std::string>>& groups);

}  // namespace sorvex::test
