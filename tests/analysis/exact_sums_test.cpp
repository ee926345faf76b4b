// The overviews of real audit files against the test's own sums in whole
// cents: every amount cell reads as that sum, and "Getalbereik" "kleiner dan
// 0" lists exactly the rows whose cents are below zero. The samples have
// journals that balance to the cent but not in binary.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/number_text.h"
#include "export/auto_export.h"
#include "support/auto_export_run.h"
#include "support/ledger_fixture.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xlsx_cells.h"
#include "viewer/result_reshape.h"

namespace {

using namespace sorvex;

// Whole cents of a stored amount; the samples store cents.
std::int64_t ExactCents(double amount) {
  const double c = std::nearbyint(amount * 100);
  EXPECT_EQ(c / 100, amount) << "an amount beyond cents";
  return static_cast<std::int64_t>(c);
}

// The cents as the exact decimal text a cell of a sum holds.
std::string CentsText(std::int64_t cents) {
  const bool negative = cents < 0;
  const std::int64_t a = negative ? -cents : cents;
  std::string s = std::to_string(a / 100);
  const std::int64_t rest = a % 100;
  if (rest != 0) s += "." + std::string(rest < 10 ? "0" : "") + std::to_string(rest % 10 == 0 ? rest / 10 : rest);
  return (negative ? "-" : "") + s;
}

struct Sums {
  std::int64_t debit = 0, credit = 0, saldo = 0;
};

// Per key (a column of the lines, NULL as ""), as the test adds them.
std::map<std::string, Sums> OwnSums(const std::filesystem::path& data, const std::string& key,
                                    const std::string& where = "") {
  std::map<std::string, Sums> out;
  db::Connection c(data, db::OpenMode::ReadOnly);
  auto st = c.prepare("SELECT IFNULL(" + key + ", ''), amnt, amntTp FROM Transactieregels" + where);
  while (st.step()) {
    if (st.isNull(1)) continue;
    const std::int64_t cents = ExactCents(st.getDouble(1));
    Sums& s = out[st.getText(0)];
    const std::string tp = st.getText(2);
    if (tp == "D") s.debit += cents;
    if (tp == "C") s.credit += cents;
    s.saldo += tp == "D" ? cents : -cents;
  }
  return out;
}

// A cell as the user reads it, without the stored ".0" of a whole number.
std::string Plain(std::string_view cell) { return PlainNumber(ReadNumber(cell)); }

std::int64_t Column(const Dataset& d, const std::string& head) {
  for (std::int64_t c = 1; c <= d.colcount; ++c)
    if (d.GetHead(c) == head) return c;
  ADD_FAILURE() << "no column " << head;
  return 1;
}

class RealFileSums : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    test::LedgerFixture::SetFilter({}, {});
    sample_ = test::TestData(GetParam());
  }
  void TearDown() override { test::LedgerFixture::SetFilter({}, {}); }
  Dataset Analyse(std::int64_t number) {
    ADFanalyse a;
    a.fDatabase = data_;
    return a.DSanalyse(number);
  }
  test::TempDir dir_;
  std::filesystem::path sample_, data_ = dir_ / "data.sqlite";
};

TEST_P(RealFileSums, OverviewCellsAreTheCentsAndBelowZeroMeansBelowZero) {
  SORVEX_NEED_TEST_DATA(sample_);
  ASSERT_TRUE(test::ReadSampleInto(sample_, data_));
  struct Overview {
    std::int64_t number;
    std::string key;  // the lines' column the rows stand for
    bool withSides;   // has "Debet" and "Credit"
  };
  for (const Overview& o : std::vector<Overview>{{1, "accID", true}, {2, "jrnID", true}, {3, "custSupID", true},
                                                 {7, "accID", false}}) {
    SCOPED_TRACE("analysis " + std::to_string(o.number));
    const Dataset shown = Analyse(o.number);
    std::map<std::string, Sums> own =
        OwnSums(data_, o.key, o.number == 3 ? " WHERE custSupID IN (SELECT custSupID FROM Relaties)" : "");
    if (o.number == 2 && own.count("")) own["[LEEG]"] = own[""];
    const std::int64_t saldo = Column(shown, "Saldo");
    std::vector<std::string> below, ownBelow;
    for (std::int64_t r = 1; r <= shown.rowcount; ++r) {
      const std::string key = shown.GetCell(r, 1);
      SCOPED_TRACE(key);
      ASSERT_EQ(own.count(key), 1u);
      const Sums& s = own[key];
      EXPECT_EQ(Plain(shown.GetCell(r, saldo)), CentsText(s.saldo)) << shown.GetCell(r, saldo);
      // No binary tail in the stored text either.
      EXPECT_EQ(shown.GetCell(r, saldo).find('e'), std::string::npos);
      if (o.withSides) {
        EXPECT_EQ(Plain(shown.GetCell(r, Column(shown, "Debet"))), CentsText(s.debit));
        EXPECT_EQ(Plain(shown.GetCell(r, Column(shown, "Credit"))), CentsText(s.credit));
      }
      if (s.saldo < 0) ownBelow.push_back(key);
    }
    const Dataset negative = viewer::NumberRange(shown, saldo - 1, viewer::RangeChoice{"<", false, 0, 0});
    for (std::int64_t r = 1; r <= negative.rowcount; ++r) below.push_back(negative.GetCell(r, 1));
    EXPECT_EQ(below, ownBelow);
    // Not below zero: everything else, balanced rows among them.
    const Dataset rest = viewer::NumberRange(shown, saldo - 1, viewer::RangeChoice{"<", true, 0, 0});
    EXPECT_EQ(rest.rowcount + negative.rowcount, shown.rowcount);
  }
}

TEST_P(RealFileSums, TheAutomatedExportWritesTheCentsIntoItsCells) {
  SORVEX_NEED_TEST_DATA(sample_);
  ASSERT_TRUE(test::ReadSampleInto(sample_, data_));
  std::filesystem::create_directories(dir_ / "uit");
  const autoexport::Outcome outcome = test::RunAutoExport(data_, dir_ / "uit", "A", "J", [](auto& e) {
    if (!e.sTag.empty()) e.sFormWaarde = e.sTag == "dagboeken" || e.sTag == "proefsaldi" ? "true" : "false";
  });
  FormModule::FormData.clear();
  ASSERT_TRUE(outcome.failures.empty());
  struct Report {
    std::string key, file;
  };
  for (const Report& rep : std::vector<Report>{{"jrnID", "Dagboeken"}, {"accID", "Proefsaldibalans"}}) {
    SCOPED_TRACE(rep.file);
    std::filesystem::path file;
    for (const auto& w : outcome.written)
      if (w.filename().string().find(rep.file) != std::string::npos) file = w;
    ASSERT_FALSE(file.empty());
    const test::XlsxContent x = test::ReadXlsx(file);
    ASSERT_FALSE(x.sheets.empty());
    const auto& cells = x.sheets[0];
    // Heads on the first row; the saldo is the last amount head.
    std::string saldoColumn;
    for (const auto& [ref, cell] : cells)
      if (cell.value == "Saldo" && ref.substr(ref.find_first_of("0123456789")) == "1")
        saldoColumn = ref.substr(0, ref.find_first_of("0123456789"));
    ASSERT_FALSE(saldoColumn.empty());
    std::map<std::string, Sums> own = OwnSums(data_, rep.key);
    if (own.count("")) own["[LEEG]"] = own[""];
    std::size_t rows = 0;
    for (int r = 2;; ++r) {
      const auto key = cells.find("A" + std::to_string(r));
      if (key == cells.end()) break;
      ++rows;
      const auto value = cells.find(saldoColumn + std::to_string(r));
      ASSERT_NE(value, cells.end());
      ASSERT_EQ(own.count(key->second.value), 1u) << key->second.value;
      EXPECT_TRUE(value->second.isNumber);
      EXPECT_EQ(Plain(value->second.value), CentsText(own[key->second.value].saldo)) << value->second.value;
      EXPECT_EQ(value->second.value.find('e'), std::string::npos) << value->second.value;
    }
    EXPECT_EQ(rows, own.size() - (own.count("[LEEG]") ? 1 : 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, RealFileSums,
                         ::testing::Values("xaf32/rxaf_ExactOnline.xaf",
                                           "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
                                           "xaf40/pyxaf_example_2024.xaf"));

}  // namespace
