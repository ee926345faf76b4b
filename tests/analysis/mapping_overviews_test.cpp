/*
 * Checks the mapping overviews against sums worked out separately in C++ from the fixture's ledger
 * lines. Each expected row starts from an account's code in kMap, which Level cuts and Name
 * labels, and is then compared with the dataset for several levels and filters. Overview 1 gives
 * totals per level, 2 a column per entity and 3 a column per journal; the drill-down test follows
 * the rows of overview 1 back to their lines. The filter and the settings key are static state
 * shared between the tests, so a changed key has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Pairs of entities and years, where an empty list sets no restriction. The quote in B'2 makes a
// filter that is not escaped fail in SQL.
const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> kFilters = {
    {{}, {}}, {{"B'2"}, {}}, {{"A1"}, {"2023"}}, {{"A1", "B'2"}, {"2024"}}};

// Must agree with the codes on the fixture's trial balance, since the row counts below are derived
// from this map. It holds both special cases: 1600 has no code at all, 8000 only blanks.
const std::map<std::string, Opt> kMap = {{"1000", "A.10.1"}, {"1100", "A.10.2"}, {"1300", "A.20"},
                                         {"1600", std::nullopt}, {"4000", "B"},  {"8000", "  "},
                                         {"9998", "Z.99"},       {"5555", "A.30"}};
// Z.99 and A.10.2 have no entry, so their rows must show [ONBEKEND] as the name while keeping
// their own code.
const std::map<std::string, std::string> kNames = {{"A", "Activa"}, {"A.10", "Liquide middelen"}, {"A.10.1", "Kas"},
                                                   {"A.20", "Vorderingen"}, {"B", "Kosten"}, {"A.30", "Overig"}};

// C++ counterpart of the SQL cut, except that it tells a null code from a blank one. For "A.10.1"
// at level 2 the dots are found at 1 and 4, so the first four characters, "A.10", remain; at level
// 3 no third dot is found and the whole code comes back. Level 0 is raised to 1.
std::string Level(const Opt& code, std::int64_t level) {
  if (!code) return "[ONBEKEND]";
  if (code->find_first_not_of(' ') == std::string::npos) return "[ONGEMAPT]";
  std::size_t pos = std::string::npos, from = 0;
  for (std::int64_t k = 0; k < std::max<std::int64_t>(level, 1); ++k) {
    pos = code->find('.', from);
    if (pos == std::string::npos) return *code;
    from = pos + 1;
  }
  return code->substr(0, pos);
}

// The marker for blank codes is its own name. [ONBEKEND] needs no such case: it is not in kNames,
// so the lookup falls through to the same text.
std::string Name(const std::string& level) {
  if (level == "[ONGEMAPT]") return level;
  const auto it = kNames.find(level);
  return it == kNames.end() ? "[ONBEKEND]" : it->second;
}

bool IsMarker(const std::string& s) { return s == "[ONBEKEND]" || s == "[ONGEMAPT]"; }

// Compares neighbours only, which is enough for the whole order. Two rows of the same kind must
// ascend strictly, so a repeated level fails too; where the kinds differ, the marker has to be the
// later one.
void ExpectMarkersLastInByteOrder(const Dataset& ds) {
  const auto rows = RowMaps(ds);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string& a = rows[r - 1].at("Mapping");
    const std::string& b = rows[r].at("Mapping");
    EXPECT_TRUE(IsMarker(a) == IsMarker(b) ? a < b : !IsMarker(a)) << a << " before " << b;
  }
}

// Lines on a trial-balance row of their own account, company and year.
bool Mapped(const LedgerLine& l) { return l.acc && kMap.count(*l.acc); }

}  // namespace

// At level 1 the map yields five rows: A, B, Z and the two markers. That number holds under every
// filter, because a level whose lines are all filtered out stays as a row of zeros.
TEST(MappingOverviews, OverallTotalsEveryLevelOfTheTrialBalance) {
  LedgerFixture f;
  for (std::int64_t level : {0, 1, 2, 3, 5}) {
    for (const auto& [e, y] : kFilters) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.iMappingLevel = level;
      const Dataset ds = a.DSanalyseMapping(1);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"Mapping", "MappingNaam", "LinesCount", "Debet", "Credit", "Saldo"}));
      EXPECT_EQ(Letters(ds), "CSIRRR");
      std::map<std::string, std::array<double, 3>> expected;
      for (const auto& [acc, code] : kMap) expected[Level(code, level)];  // unused levels too
      for (const auto& l : f.lines) {
        if (!Mapped(l) || !f.Passes(l.company, l.year)) continue;
        auto& t = expected[Level(kMap.at(*l.acc), level)];
        // A line without an amount is left out of LinesCount, though its level still has a row.
        t[0] += l.amnt ? 1 : 0;
        t[1] += l.Debit();
        t[2] += l.Credit();
      }
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      for (const auto& row : RowMaps(ds)) {
        SCOPED_TRACE(row.at("Mapping"));
        // A level that was not expected makes at() throw, which fails the test instead of
        // comparing with zeros.
        const auto& t = expected.at(row.at("Mapping"));
        EXPECT_EQ(row.at("MappingNaam"), Name(row.at("Mapping")));
        EXPECT_EQ(Num(row.at("LinesCount")), t[0]);
        // The sum is rounded once, after adding up, so rounding each line first could give another
        // cent.
        EXPECT_NEAR(Num(row.at("Debet")), std::round(t[1] * 100) / 100, 1e-9);
        EXPECT_NEAR(Num(row.at("Credit")), std::round(t[2] * 100) / 100, 1e-9);
        EXPECT_NEAR(Num(row.at("Saldo")), Num(row.at("Debet")) - Num(row.at("Credit")), 1e-9);
      }
      ExpectMarkersLastInByteOrder(ds);
    }
  }
}

// Passes each row's label, markers included, to the line listing as sMappingnr and adds up what
// comes back. With drill level 0 the label alone has to select the lines: "A.10" must bring those
// of both A.10.1 and A.10.2.
TEST(MappingOverviews, EveryRowDrillsDownToLinesThatAddUpToIt) {
  LedgerFixture f;
  for (std::int64_t level : {1, 2, 3}) {
    for (const auto& [e, y] : kFilters) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.iMappingLevel = level;
      for (const auto& row : RowMaps(a.DSanalyseMapping(1))) {
        // The automated export reuses the overview's object; the viewer
        // knows the code only (level 0).
        for (std::int64_t drillLevel : {level, std::int64_t{0}}) {
          ADFanalyse drill = a;
          drill.iMappingLevel = drillLevel;
          drill.sMappingnr = row.at("Mapping");
          const Dataset lines = drill.DSanalyse(9);
          double debit = 0, credit = 0;
          std::int64_t count = 0;
          for (const auto& l : RowMaps(lines)) {
            debit += Num(l.at("Debet"));
            credit += Num(l.at("Credit"));
          }
          // The row tag holds the line's rowid as text and is indexed from 0, while rows count
          // from 1. Looking the line up again is needed because LinesCount skips lines without an
          // amount, so the number of listed rows may be higher.
          for (std::int64_t r = 1; r <= lines.rowcount; ++r) {
            const std::string tag(lines.sRowtag[static_cast<std::size_t>(r - 1)]);
            for (const auto& l : f.lines)
              if (std::to_string(l.rowid) == tag && l.amnt) ++count;
          }
          SCOPED_TRACE(row.at("Mapping") + " level " + std::to_string(level) + "/" + std::to_string(drillLevel));
          EXPECT_EQ(count, std::stoll(row.at("LinesCount")));
          // The overview's amounts are rounded to cents, so the sum of the lines may lie up to
          // half a cent away.
          EXPECT_NEAR(debit, Num(row.at("Debet")), 0.005);
          EXPECT_NEAR(credit, Num(row.at("Credit")), 0.005);
        }
      }
    }
  }
}

TEST(MappingOverviews, PerEntityAndPerJournal) {
  LedgerFixture f;
  {
    auto c = f.Open();
    // Journals whose heads become the same name, and an entity with blanks.
    c.exec("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, accID, amnt, amntTp, companyIdent, fiscalYear) "
           "VALUES ('J1', 'VK-01/2.A', '1', '1000', 4, 'D', 'A1', '2024'), "
           "('J2', 'VK 01 2 A', '1', '1000', 6, 'C', 'A1', '2024'), "
           "('J3', 'Q\"T', '1', '1000', 1, 'D', 'A1', '2024')");
  }
  // The inserted rows are repeated here because the expected columns and sums come from f.lines,
  // not from the database.
  f.lines.push_back({"A1", "2024", "J1", "VK-01/2.A", "1", "", "1000", 4.0, "D", {}, "", {}, "", "", 0});
  f.lines.push_back({"A1", "2024", "J2", "VK 01 2 A", "1", "", "1000", 6.0, "C", {}, "", {}, "", "", 0});
  f.lines.push_back({"A1", "2024", "J3", "Q\"T", "1", "", "1000", 1.0, "D", {}, "", {}, "", "", 0});
  for (std::int64_t level : {1, 2}) {
    for (const auto& [e, y] : kFilters) {
      LedgerFixture::SetFilter(e, y);
      for (std::int64_t overview : {2, 3}) {
        ADFanalyse a = f.Analyse();
        a.iMappingLevel = level;
        const Dataset ds = a.DSanalyseMapping(overview);
        std::set<std::string> values;
        std::map<std::string, std::map<std::string, double>> expected;
        for (const auto& l : f.lines) {
          if (!f.Passes(l.company, l.year)) continue;
          const std::string v = overview == 2 ? l.company : l.jrn.value_or("");
          // Collected before the check on the account: a line whose account has no trial-balance
          // row still gives its entity or journal a column. An empty value gets none, and its
          // amount then shows in Saldo only.
          if (!v.empty()) values.insert(v);
          if (!Mapped(l)) continue;
          const std::string lv = Level(kMap.at(*l.acc), level);
          // Debit counts as positive and credit as negative; another type or a missing amount adds
          // 0 but still creates the level's row.
          const double signed_ = l.tp == "D" ? l.amnt.value_or(0) : l.tp == "C" ? -l.amnt.value_or(0) : 0;
          expected[lv][v] += signed_;
          // The tab in the key keeps the total apart from a journal or entity that is itself
          // called Saldo.
          expected[lv]["\tSaldo"] += signed_;
        }
        // The three extra columns are Mapping, MappingNaam and Saldo.
        ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(values.size() + 3));
        EXPECT_EQ(Letters(ds), "CS" + std::string(values.size() + 1, 'R'));
        EXPECT_EQ(ds.sHead[0], "Mapping");
        EXPECT_EQ(ds.sHead[1], "MappingNaam");
        EXPECT_EQ(ds.sHead.back(), "Saldo");
        // The set is sorted by bytes, and the value columns must follow that same order.
        std::vector<std::string> order(values.begin(), values.end());
        ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));  // only levels with lines
        for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
          // Heads may repeat, so cells are read by position.
          const std::string level = ds.GetCell(r, 1);
          SCOPED_TRACE(level);
          EXPECT_EQ(ds.GetCell(r, 2), Name(level));
          const auto& t = expected.at(level);
          EXPECT_NEAR(Num(ds.GetCell(r, ds.colcount)), std::round(t.at("\tSaldo") * 100) / 100, 1e-9);
          for (std::size_t c = 0; c < order.size(); ++c) {
            const auto it = t.find(order[c]);
            const double want = it == t.end() ? 0 : std::round(it->second * 100) / 100;
            // Cells count from 1 and the first two columns are code and name, so value 0 sits in
            // column 3.
            EXPECT_NEAR(Num(ds.GetCell(r, static_cast<std::int64_t>(c) + 3)), want, 1e-9) << order[c];
          }
        }
        ExpectMarkersLastInByteOrder(ds);
        // Only without a filter are all these journals sure to be present. Dash, slash, dot and
        // blank each become an underscore, which makes two journals share one head, and the double
        // quote is dropped.
        if (overview == 3 && e.empty() && y.empty()) {
          EXPECT_EQ(std::count(ds.sHead.begin(), ds.sHead.end(), "VK_01_2_A"), 2);
          EXPECT_EQ(std::count(ds.sHead.begin(), ds.sHead.end(), "QT"), 1);
          EXPECT_EQ(std::count(ds.sHead.begin(), ds.sHead.end(), "BB"), 0);  // the code is kept here
          EXPECT_EQ(std::count(ds.sHead.begin(), ds.sHead.end(), "*BB*"), 1);
        }
      }
    }
  }
}

TEST(MappingOverviews, EntityColumnsAreTrimmedAndAnEmptyListGivesOneColumn) {
  TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(file);
    c.exec("INSERT INTO Kolommenbalans (accID, CUSTOMmap1, companyIdent, fiscalYear) VALUES "
           "('1', 'A', ' E1 ', '2024'), ('1', 'A', '', '2024')");
    c.exec("INSERT INTO Transactieregels (accID, jrnID, amnt, amntTp, companyIdent, fiscalYear) VALUES "
           "('1', 'M', 10, 'D', ' E1 ', '2024'), ('1', 'M', 3, 'C', '', '2024')");
  }
  LedgerFixture settings;  // for the attached settings database
  ADFanalyse a;
  a.fDatabase = file;
  Dataset ds = a.DSanalyseMapping(2);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"Mapping", "MappingNaam", "E1", "Saldo"}));
  auto rows = RowMaps(ds);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("E1"), "0.0");  // stored with blanks: counted in Saldo only
  // 10 debit less 3 credit: the line without an entity has no column but does count in the total.
  EXPECT_EQ(Num(rows[0].at("Saldo")), 7);

  // Leaves only entities made of blanks, which are empty once trimmed, so the single column
  // GeenEntiteit takes their place.
  db::Connection(file).exec(
      "DELETE FROM Transactieregels WHERE companyIdent = ''; DELETE FROM Kolommenbalans WHERE companyIdent = ''; "
      "UPDATE Transactieregels SET companyIdent = '  '; UPDATE Kolommenbalans SET companyIdent = '  '");
  ds = a.DSanalyseMapping(2);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"Mapping", "MappingNaam", "GeenEntiteit", "Saldo"}));
  EXPECT_EQ(Letters(ds), "CSRR");
  EXPECT_EQ(Num(RowMaps(ds).at(0).at("Saldo")), 10);
  // A number outside the three overviews gives a dataset without columns, not an exception.
  EXPECT_EQ(a.DSanalyseMapping(4).colcount, 0);
  EXPECT_EQ(a.DSanalyseMapping(0).colcount, 0);
}

TEST(MappingOverviews, WrongSettingsKeyOrMissingGroupTable) {
  LedgerFixture f;
  const std::string key = DECLenFUNCTIES::sALGkey;
  // With a key that does not open the settings, the result is a dataset without columns.
  DECLenFUNCTIES::sALGkey = "NotTheKey";
  EXPECT_EQ(f.Analyse().DSanalyseMapping(1).colcount, 0);
  // Restored before anything else runs, as the key is static and the lines below need the real
  // one.
  DECLenFUNCTIES::sALGkey = key;
  // Without the group's names every code is labelled [ONBEKEND]; only [ONGEMAPT] keeps its label,
  // as that does not come from the table.
  db::Connection::openEncrypted(f.settings(), key).exec("DELETE FROM Mappings WHERE Mappinggroep = 'CasewareWP'");
  for (const auto& row : RowMaps(f.Analyse().DSanalyseMapping(1)))
    EXPECT_EQ(row.at("MappingNaam"), row.at("Mapping") == "[ONGEMAPT]" ? "[ONGEMAPT]" : "[ONBEKEND]");
}
