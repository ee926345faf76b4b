/*
 * Recomputes the results of analyses 60 to 62 and 70 to 73 in plain C++ from the fixture's ledger
 * lines and compares them with what DSanalyse returns. The entity and year filter is static, so it
 * is set through SetFilter before each query whose result depends on it, and most tests walk
 * through kFilterCases that way. Sums are kept in maps by account, company and year, where a
 * missing key means no lines at all and differs from a sum of zero. The later tests write a
 * handful of lines themselves to pin down the row order of analysis 72 and to show that its stored
 * copy follows changes in the tables underneath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

// The supplied trial balance of the fixture: account, mapping code, row number.
const std::vector<std::pair<std::string, Opt>> kTrialBalance = {
    {"1000", "A.10.1"}, {"1100", "A.10.2"}, {"1300", "A.20"}, {"1600", std::nullopt},
    {"4000", "B"},      {"8000", "  "},     {"9998", "Z.99"}, {"5555", "A.30"}};

// The amount depends on all three indexes, so a mixed-up row, company or year shows as a wrong
// figure: row 2, company 1, year 1 gives 300 + 1 + 0.5 = 301.5. The row index is the position in
// kTrialBalance, so reordering that list changes the expected amounts.
double Current(std::size_t row, std::size_t ci, std::size_t yi) {
  return 100.0 * static_cast<double>(row + 1) + static_cast<double>(ci) + 0.5 * static_cast<double>(yi);
}

// Halves go away from zero, as std::round does, for negative amounts too.
double Round2(double v) { return std::round(v * 100) / 100; }

// Trial-balance amount: any marker but "C" adds.
double TbAmount(const LedgerLine& l) { return l.tp == "C" ? -l.amnt.value_or(0) : l.amnt.value_or(0); }

const std::vector<std::string> kComparisonHeads = {"accID", "omschrijvingKoBa", "omschrijvingGB", "accTp", "saldoKoBa",
                                                   "saldoMut", "verschil", "companyIdent", "fiscalYear"};

}  // namespace

// Expects one row per trial balance entry that passes the filter, with or without ledger lines,
// plus one for each account that has lines but no trial balance entry.
TEST(ComparisonsRisk, TrialBalanceAgainstMutations) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(60);
    ASSERT_EQ(ds.sHead, kComparisonHeads);
    EXPECT_EQ(Letters(ds), "CSSCRRRCC");
    std::map<Key, double> mutations;
    // A null account is summed under the empty string. The entry exists as soon as one line
    // passes, even if its amounts cancel out, and that presence decides later whether saldoMut is
    // expected empty or as a number.
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year)) mutations[{l.acc.value_or(""), l.company, l.year}] += TbAmount(l);
    std::map<std::string, std::array<std::string, 3>> expected;  // key -> saldoKoBa, saldoMut, verschil
    // std::to_string prints six decimals, so rounding to cents first loses nothing that the 1e-9
    // tolerance below would notice.
    auto num = [](double v) { return std::to_string(Round2(v)); };
    std::set<Key> inTrialBalance;
    for (std::size_t ci = 0; ci < 2; ++ci)
      for (std::size_t yi = 0; yi < 2; ++yi) {
        const auto& co = LedgerFixture::kCompanies[ci];
        const auto& yr = LedgerFixture::kYears[yi];
        for (std::size_t r = 0; r < kTrialBalance.size(); ++r) {
          const Key k{kTrialBalance[r].first, co, yr};
          // Recorded before the filter check; this does no harm, because mutations holds only keys
          // that passed the filter.
          inTrialBalance.insert(k);
          if (!f.Passes(co, yr)) continue;
          const auto m = mutations.find(k);
          // The sum is rounded before it is subtracted: a balance of 100 against 30.256 gives
          // 30.26 and a difference of 69.74.
          const double mut = m == mutations.end() ? 0 : Round2(m->second);
          // Without lines saldoMut is expected empty, not zero, and the difference is then the
          // whole trial balance amount.
          expected[kTrialBalance[r].first + "|" + co + "|" + yr] = {
              num(Current(r, ci, yi)), m == mutations.end() ? "" : num(mut), num(Current(r, ci, yi) - mut)};
        }
      }
    for (const auto& [k, v] : mutations) {
      if (inTrialBalance.count(k)) continue;
      // An account unknown to the ledger for that company and year is expected with empty company
      // and year cells, so its key is the account followed by two bars. Two such keys for one
      // account would share one entry here, the later replacing the earlier.
      const bool inLedger = f.ledger.count(k) > 0;
      const std::string key =
          std::get<0>(k) + "|" + (inLedger ? std::get<1>(k) : "") + "|" + (inLedger ? std::get<2>(k) : "");
      // With no trial balance amount the difference is zero minus the mutations, so 25 in lines
      // gives -25.
      expected[key] = {"", num(Round2(v)), num(-Round2(v))};
    }
    // Stops before the loop when rows are missing or extra; inside it, expected.at throws on a row
    // with an unknown key.
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    const auto rows = RowMaps(ds);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const std::string key = row.at("accID") + "|" + row.at("companyIdent") + "|" + row.at("fiscalYear");
      SCOPED_TRACE(key);
      const auto& want = expected.at(key);
      // Emptiness is compared apart from the amount, so that an empty cell and a real zero are not
      // taken for each other.
      EXPECT_EQ(row.at("saldoKoBa").empty(), want[0].empty());
      EXPECT_NEAR(Num(row.at("saldoKoBa")), Num(want[0]), 1e-9);
      EXPECT_EQ(row.at("saldoMut").empty(), want[1].empty());
      EXPECT_NEAR(Num(row.at("saldoMut")), Num(want[1]), 1e-9);
      EXPECT_NEAR(Num(row.at("verschil")), Num(want[2]), 1e-9);
      // Rows run by company, then year, then account. Rows with empty company and year cells
      // therefore come first, and equal neighbours are allowed.
      if (r > 0) {
        const auto& p = rows[r - 1];
        EXPECT_LE(std::make_tuple(p.at("companyIdent"), p.at("fiscalYear"), p.at("accID")),
                  std::make_tuple(row.at("companyIdent"), row.at("fiscalYear"), row.at("accID")));
      }
    }
  }
}

// Compares last year's closing amount with the lines of one chosen period. Besides "0" it tries
// the empty period and an ordinary one, to show that the period setting is matched literally.
TEST(ComparisonsRisk, PreviousYearAgainstTheOpeningBalance) {
  LedgerFixture f;
  for (const std::string period : {"0", "", "3"}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.period = period;
      const Dataset ds = a.DSanalyse(61);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "omschrijvingKoBa", "omschrijvingGB", "accTp",
                                                     "saldoKoBaPrev", "Begin", "Verschil", "companyIdent",
                                                     "fiscalYear"}));
      EXPECT_EQ(Letters(ds), "CSSCRRRCC");
      std::map<Key, double> opening;
      for (const auto& l : f.lines)
        if (f.Passes(l.company, l.year) && l.period == period) opening[{l.acc.value_or(""), l.company, l.year}] += TbAmount(l);
      // The previous amount is half the current one: row 0, company 0, year 1 gives 100.5 / 2 =
      // 50.25. Halving leaves at most two decimals, so no rounding is needed here.
      std::map<Key, double> previous;
      for (std::size_t ci = 0; ci < 2; ++ci)
        for (std::size_t yi = 0; yi < 2; ++yi)
          for (std::size_t r = 0; r < kTrialBalance.size(); ++r)
            previous[{kTrialBalance[r].first, LedgerFixture::kCompanies[ci], LedgerFixture::kYears[yi]}] =
                Current(r, ci, yi) / 2;
      // The expected rows are the union of both sides. The opening sums were filtered while
      // adding, but previous holds all companies and years and has to be filtered now.
      std::set<Key> keys;
      for (const auto& [k, v] : opening) keys.insert(k);
      for (const auto& [k, v] : previous)
        if (f.Passes(std::get<1>(k), std::get<2>(k))) keys.insert(k);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(keys.size())) << period;
      for (const auto& row : RowMaps(ds)) {
        const Key k{row.at("accID"), row.at("companyIdent"), row.at("fiscalYear")};
        const auto o = opening.find(k);
        // Begin is empty only where no line of the period exists; for the difference a missing
        // side counts as zero on either hand.
        EXPECT_EQ(row.at("Begin").empty(), o == opening.end());
        const double begin = o == opening.end() ? 0 : Round2(o->second);
        const double prev = previous.count(k) ? previous.at(k) : 0;
        EXPECT_NEAR(Num(row.at("Begin")), begin, 1e-9);
        EXPECT_NEAR(Num(row.at("Verschil")), Round2(prev - begin), 1e-9);
      }
    }
  }
}

// Expects one row per account whose mapping code starts with the given text, and one amount column
// per journal in which those accounts have lines.
TEST(ComparisonsRisk, MappingCodeAgainstJournals) {
  LedgerFixture f;
  const std::map<std::string, Opt> map(kTrialBalance.begin(), kTrialBalance.end());
  // "a.1" has to find the same accounts as "A.10", 1000 and 1100, which shows that a prefix counts
  // and case does not. The empty code fits every stored code, including the blank one of 8000, but
  // not the missing one of 1600.
  for (const std::string code : {"A.10", "", "a.1"}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.sMappingnr = code;
      const Dataset ds = a.DSanalyse(62);
      auto under = [&](const LedgerLine& l) {
        if (!l.acc || !map.count(*l.acc) || !map.at(*l.acc)) return false;
        std::string m = *map.at(*l.acc), c = code;
        // Both copies are put in lower case; the cast to unsigned char is needed because
        // std::tolower is undefined for negative values.
        for (auto* s : {&m, &c})
          for (char& ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // A matching code is not enough: the account must also be in the ledger of the line's own
        // company and year.
        return m.starts_with(c) && f.ledger.count({*l.acc, l.company, l.year}) && f.Passes(l.company, l.year);
      };
      std::set<std::string> journals;
      std::map<std::string, std::map<std::string, double>> expected;
      for (const auto& l : f.lines) {
        if (!under(l)) continue;
        // A line without a journal goes under an empty head, and asterisks are dropped from
        // journal names. Journals that differ only in asterisks thus add up in one column.
        std::string head = l.jrn.value_or("");
        std::erase(head, '*');
        journals.insert(head);
        expected[*l.acc][head] += l.Signed();
        expected[*l.acc]["Saldo"] += l.Signed();
      }
      // Three fixed columns come before the journals and Saldo after them: two journals make six
      // columns with the letters CSCRRR.
      ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(journals.size() + 4));
      EXPECT_EQ(Letters(ds), "CSC" + std::string(journals.size() + 1, 'R'));
      // Compared as a set, so the order of the journal columns is left open; only their place
      // between the fixed columns and Saldo is fixed.
      EXPECT_EQ(std::set<std::string>(ds.sHead.begin() + 3, ds.sHead.end() - 1), journals);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size())) << code;
      // Amounts are per account over all companies and years that pass. A journal in which the
      // account has no lines is looked up with operator[], which yields zero, so such a cell must
      // read as zero.
      for (const auto& row : RowMaps(ds))
        for (std::size_t c = 3; c < ds.sHead.size(); ++c)
          EXPECT_NEAR(Num(row.at(ds.sHead[c])), expected[row.at("accID")][ds.sHead[c]], 1e-6);
    }
  }
}

// Covers the two summaries, by score and by flag, and the two line lists behind them. Unlike the
// summaries, the lists do follow the filter.
TEST(ComparisonsRisk, RiskSummariesAndLines) {
  LedgerFixture f;
  // The classification of the fixture: line 3 + 29 i for i = 0..11.
  struct Risk {
    const LedgerLine* line;
    std::int64_t score;
    bool z2, round, error;
  };
  std::vector<Risk> risks;
  for (std::size_t i = 0; i < 12; ++i)
    risks.push_back({&f.lines[3 + i * 29], i == 11 ? 0 : static_cast<std::int64_t>(i % 4), i % 2 == 0, i % 3 == 0,
                     i == 3});

  LedgerFixture::SetFilter({"A1"}, {});  // the summaries ignore it
  Dataset ds = f.Analyse().DSanalyse(70);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"RiskScore", "LinesCount", "TotalABSamnt"}));
  EXPECT_EQ(Letters(ds), "CIR");
  // Sorted from high to low, so that the iterator below can walk in step with the rows.
  std::map<std::int64_t, std::pair<int, double>, std::greater<>> perScore;
  for (const auto& r : risks) {
    perScore[r.score].first += 1;
    // Amounts are added without regard to debit or credit; a line without an amount still counts
    // as a line.
    perScore[r.score].second += r.line->amnt.value_or(0);
  }
  auto rows = RowMaps(ds);
  ASSERT_EQ(rows.size(), perScore.size());
  auto it = perScore.begin();
  for (const auto& row : rows) {
    EXPECT_EQ(row.at("RiskScore"), std::to_string(it->first));  // highest first
    EXPECT_EQ(Num(row.at("LinesCount")), it->second.first);
    EXPECT_NEAR(Num(row.at("TotalABSamnt")), it->second.second, 1e-6);
    ++it;
  }

  ds = f.Analyse().DSanalyse(71);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"flag", "Explanation", "LinesCount", "TotalABSamnt"}));
  EXPECT_EQ(Letters(ds), "CSIR");
  rows = RowMaps(ds);
  ASSERT_EQ(rows.size(), 3u);  // flags no line carries are left out
  EXPECT_EQ(rows[0].at("flag"), "flag_Z2");
  EXPECT_EQ(rows[0].at("Explanation"), "Z-score");
  // The even values of i from 0 to 11 are six; the multiples of three, 0, 3, 6 and 9, give the
  // four round amounts below.
  EXPECT_EQ(rows[0].at("LinesCount"), "6");
  EXPECT_EQ(rows[1].at("flag"), "flag_Round");
  EXPECT_EQ(rows[1].at("LinesCount"), "4");
  EXPECT_EQ(rows[2].at("flag"), "flag_error");
  EXPECT_EQ(rows[2].at("Explanation"), "Error");
  double z2 = 0;
  for (const auto& r : risks) z2 += r.z2 ? r.line->amnt.value_or(0) : 0;
  EXPECT_NEAR(Num(rows[0].at("TotalABSamnt")), z2, 1e-6);

  const std::vector<std::string> lineHeads = {
      "jrnID", "periodNumber", "Trnr", "trDt", "accID", "accDesc", "Debet", "Credit", "Saldo", "vatID", "Trdesc",
      "effDate", "custSupID", "docRef", "desc", "sourceID", "userID", "RiskScore", "Explanation", "companyIdent",
      "fiscalYear"};
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (std::int64_t score : {0, 1, 3}) {
      ADFanalyse a = f.Analyse();
      a.iRiskScore = score;
      ds = a.DSanalyse(72);
      ASSERT_EQ(ds.sHead, lineHeads);
      EXPECT_EQ(Letters(ds), "CCCDCSRRRCSDCCSCCCSCC");
      // Keyed by row id because the row tag of each returned row carries it, so a line is found
      // back whatever its position.
      std::map<std::string, std::string> expected;  // rowid -> explanation
      for (const auto& r : risks) {
        if (r.score != score || !f.Passes(r.line->company, r.line->year)) continue;
        std::string text;
        if (r.z2) text += "Z-score, ";
        if (r.round) text += "Round amount, ";
        if (r.error) text += "Error, ";
        // Drops the last comma and space. Line i = 3 has no Z-score but both other flags, and so
        // reads "Round amount, Error".
        expected[std::to_string(r.line->rowid)] = text.empty() ? "" : text.substr(0, text.size() - 2);
      }
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      rows = RowMaps(ds);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].at("Explanation"), expected.at(std::string(ds.sRowtag[r])));
        // Comparing the dates as text gives date order because they are stored as year, month,
        // day; lines of one day may stand in either order here.
        if (r > 0) EXPECT_LE(rows[r - 1].at("trDt"), rows[r].at("trDt"));
      }
    }
    ADFanalyse a = f.Analyse();
    a.sFlag = "flag_Round";
    ds = a.DSanalyse(73);
    ASSERT_EQ(ds.sHead, lineHeads);
    std::set<std::string> expected;
    for (const auto& r : risks)
      if (r.round && f.Passes(r.line->company, r.line->year)) expected.insert(std::to_string(r.line->rowid));
    EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected);
  }
  // Only the exact name of a flag column is accepted. Another column, a different case, extra text
  // after a valid name and an empty name must each give a dataset without columns.
  for (const std::string bad : {"RiskScore", "flag_round", "flag_Z2 = 1 OR 1", ""}) {
    ADFanalyse a = f.Analyse();
    a.sFlag = bad;
    EXPECT_EQ(a.DSanalyse(73).colcount, 0) << bad;
  }
}

// An empty classification is a valid answer with heads and no rows, unlike a refused flag, which
// has no columns either.
TEST(ComparisonsRisk, RiskSummariesWithoutAClassification) {
  LedgerFixture f;
  f.Open().exec("DELETE FROM RisicoclassificatieTR");
  for (std::int64_t n : {70, 71}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    EXPECT_GT(ds.colcount, 0);
    EXPECT_EQ(ds.rowcount, 0);
  }
}

namespace {

// The lines of one risk score, read from the stored copy or over the
// classification, each row as its row key followed by its cells.
std::vector<std::vector<std::string>> ScoreLines(const LedgerFixture& f, std::int64_t score, bool stored) {
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  // The && skips building the copy when it is not wanted. The object has to be a named local,
  // since it must still exist when the query runs further down.
  const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
  // Makes sure the intended route is really taken. After a stored run the copy may still be
  // current, so in the second run it is the switch that has to be off.
  EXPECT_EQ(analysis::RiskLinesCurrent(c) && analysis::UsingStoredLineSums(), stored);
  ADFanalyse in = f.Analyse();
  in.iRiskScore = score;
  analysis::Context cx{in, c, {}};
  // The query is built here without going through DSanalyse, so the filter is updated by hand
  // first.
  DeclaratiesADF::FilterUPDATE();
  const Dataset ds = analysis::RunQuery(c, *analysis::RiskScoreLines(cx));
  EXPECT_EQ(Letters(ds), "CCCDCSRRRCSDCCSCCCSCC");
  std::vector<std::vector<std::string>> rows;
  for (std::int64_t r = 0; r < ds.rowcount; ++r) {
    std::vector<std::string> row{std::string(ds.sRowtag[r])};
    // The cells lie row after row in one flat list: with 21 columns, column 3 of row 2 is at 2 *
    // 21 + 3 = 45.
    for (std::int64_t col = 0; col < ds.colcount; ++col) row.emplace_back(ds.sData[r * ds.colcount + col]);
    rows.push_back(std::move(row));
  }
  return rows;
}

using Row = std::vector<std::string>;

}  // namespace

TEST(ComparisonsRisk, RiskScoreLinesAreWholeRowsInDateJournalAndEntryOrder) {
  LedgerFixture f;
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM Transactieregels; DELETE FROM RisicoclassificatieTR");
    c.exec("INSERT INTO Transactieregels (rowid, Trnr, jrnID, periodNumber, trDt, accID, amnt, amntTp, vatID, "
           "Trdesc, effDate, custSupID, docRef, \"desc\", sourceID, userID, companyIdent, fiscalYear) VALUES "
           "(1, '7', 'M', '3', '2023-03-05', '1000', 50, 'D', 'V21', 'Huur', '2023-03-06', 'R1', 'F7', 'maart', "
           "'S', 'U', 'A1', '2023'), "
           "(2, '7', 'M', '3', '2023-03-05', '7777', 20, 'C', NULL, 'Huur', NULL, NULL, 'F7', NULL, 'S', 'U', "
           "'A1', '2023'), "
           "(3, '7', 'M', '3', '2023-03-05', '1000', 10, 'C', '', 'Huur', '2023-03-05', '', 'F7', '', 'S', 'U', "
           "'A1', '2023'), "
           "(4, '2', 'M', '1', '2023-01-10', '1000', 5, 'D', '', 'Kas', '2023-01-10', '', 'F2', '', 'S', 'U', "
           "'A1', '2023'), "
           "(5, '9', 'V', '2', '2024-02-01', '1000', 1, 'D', '', 'Geen', '2024-02-01', '', '', '', '', '', "
           "'B''2', '2024'), "
           "(6, '9', 'V', '2', '2024-02-01', '1000', 3, 'C', '', 'Nul', '2024-02-01', '', '', '', '', '', "
           "'B''2', '2024'), "
           "(7, '1', 'M', '1', '2024-01-02', '1000', 8, 'D', '', 'B', '2024-01-02', '', '', '', '', '', "
           "'B''2', '2024'), "
           "(8, '1', 'M', '1', '2023-01-01', '1000', 9, 'D', '', 'Niet', '2023-01-01', '', '', '', '', '', "
           "'A1', '2023'), "
           "(10, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
           "'B''2', '2024')");
    // Line 8 is not classified; line 99 does not exist; line 5 has no score.
    c.exec("INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore, flag_Z2, flag_Round, flag_jrnID, "
           "flag_sign, flag_words, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare) VALUES "
           "(1, 50, 4, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0), (2, 20, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), "
           "(3, 10, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0), (4, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
           "(5, 1, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), (6, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
           "(7, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), (10, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
           "(99, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
  }
  // A debit of 50 fills Debet and gives a positive Saldo, a credit fills Credit and gives a
  // negative one; the unused side reads "0".
  const Row r1 = {"1", "M", "3", "7", "2023-03-05", "1000", "Kas", "50.0", "0", "50.0", "V21", "Huur", "2023-03-06",
                  "R1", "F7", "maart", "S", "U", "4", "Z-score, Error", "A1", "2023"};
  const Row r2 = {"2", "M", "3", "7", "2023-03-05", "7777", "", "0", "20.0", "-20.0", "", "Huur", "",
                  "", "F7", "", "S", "U", "4", "Round amount", "A1", "2023"};
  const Row r3 = {"3", "M", "3", "7", "2023-03-05", "1000", "Kas", "0", "10.0", "-10.0", "", "Huur", "2023-03-05",
                  "", "F7", "", "S", "U", "4", "Weekend", "A1", "2023"};
  const Row r4 = {"4", "M", "1", "2", "2023-01-10", "1000", "Kas", "5.0", "0", "5.0", "", "Kas", "2023-01-10",
                  "", "F2", "", "S", "U", "4", "", "A1", "2023"};
  // Its score is NULL: the cell stays empty, yet the line is listed when score 0 is asked for.
  const Row r5 = {"5", "V", "2", "9", "2024-02-01", "1000", "Kas B", "1.0", "0", "1.0", "", "Geen", "2024-02-01",
                  "", "", "", "", "", "", "", "B'2", "2024"};
  const Row r6 = {"6", "V", "2", "9", "2024-02-01", "1000", "Kas B", "0", "3.0", "-3.0", "", "Nul", "2024-02-01",
                  "", "", "", "", "", "0", "", "B'2", "2024"};
  const Row r7 = {"7", "M", "1", "1", "2024-01-02", "1000", "Kas B", "8.0", "0", "8.0", "", "B", "2024-01-02",
                  "", "", "", "", "", "4", "", "B'2", "2024"};
  // Without an amount both Debet and Credit read "0" while Saldo is empty. Its missing date puts
  // it ahead of all dated lines.
  const Row r10 = {"10", "", "", "", "", "", "", "0", "0", "", "", "", "", "", "", "", "", "", "0", "", "B'2", "2024"};
  struct Case {
    std::vector<std::string> entities, years;
    std::int64_t score;
    std::vector<Row> expected;
  };
  // Within an entry a scored line comes before one without, then by amount.
  const Case cases[] = {
      {{}, {}, 4, {r4, r3, r2, r1, r7}},
      {{"A1"}, {"2023"}, 4, {r4, r3, r2, r1}},
      {{"B'2"}, {}, 4, {r7}},
      {{}, {}, 0, {r10, r6, r5}},
      {{"A1"}, {}, 0, {}},
      {{}, {}, 7, {}},
  };
  for (const Case& k : cases) {
    LedgerFixture::SetFilter(k.entities, k.years);
    // Both routes must give identical rows, so a change to one query has to be made in the other
    // as well.
    for (bool stored : {true, false}) {
      SCOPED_TRACE("score " + std::to_string(k.score) + (stored ? " stored" : " over the classification"));
      EXPECT_EQ(ScoreLines(f, k.score, stored), k.expected);
    }
  }
  LedgerFixture::SetFilter({}, {});
  ADFanalyse in = f.Analyse();
  in.iRiskScore = 4;
  const Dataset ds = in.DSanalyse(72);
  EXPECT_EQ(std::vector<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()),
            (std::vector<std::string>{"4", "3", "2", "1", "7"}));
}

// Changes the lines and the classification behind an existing copy, and expects analysis 72 to
// show the new state each time.
TEST(ComparisonsRisk, RiskScoreLinesAreNeverAnsweredFromAStaleCopy) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM RisicoclassificatieTR");
    c.exec("DELETE FROM Transactieregels WHERE rowid > 3");
    // Gives row 2 the date 2023-01-02 and so on, so that the order of the three lines is known.
    c.exec("UPDATE Transactieregels SET trDt = '2023-01-0' || rowid, jrnID = 'M', Trnr = rowid");
    c.exec("INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore) SELECT rowid, 1, 2 FROM Transactieregels");
    // The copy has to exist and be current before the first change; otherwise there would be
    // nothing that could go stale.
    ASSERT_TRUE(analysis::EnsureAnalysisIndexes(c));
    ASSERT_TRUE(analysis::RiskLinesCurrent(c));
  }
  const auto lines = [&f] {
    ADFanalyse in = f.Analyse();
    in.iRiskScore = 2;
    const Dataset ds = in.DSanalyse(72);
    std::string out;
    for (std::int64_t r = 0; r < ds.rowcount; ++r)
      out += std::string(ds.sRowtag[r]) + ":" + std::string(ds.sData[r * ds.colcount + 3]) + " ";  // trDt
    return out;
  };
  EXPECT_EQ(lines(), "1:2023-01-01 2:2023-01-02 3:2023-01-03 ");
  struct Change {
    const char* sql;
    const char* expected;
  };
  const Change changes[] = {
      {"UPDATE Transactieregels SET trDt = '2022-12-31' WHERE rowid = 3", "3:2022-12-31 1:2023-01-01 2:2023-01-02 "},
      {"UPDATE RisicoclassificatieTR SET RiskScore = 5 WHERE trRowID = 1", "3:2022-12-31 2:2023-01-02 "},
      {"DELETE FROM Transactieregels WHERE rowid = 2", "3:2022-12-31 "},
      {"INSERT INTO Transactieregels (rowid, Trnr, jrnID, trDt) VALUES (4, '4', 'M', '2023-01-04'); "
       "INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore) VALUES (4, 1, 2)",
       "3:2022-12-31 4:2023-01-04 "},
      // The lines built anew with their row ids, as the column fills do: no
      // trigger remains on the new table.
      {"CREATE TABLE NewTRAN AS SELECT * FROM Transactieregels WHERE 0; "
       "INSERT INTO NewTRAN (rowid, Trnr, jrnID, trDt) SELECT rowid, Trnr, jrnID, '2021-0' || rowid "
       "FROM Transactieregels; DROP TABLE Transactieregels; ALTER TABLE NewTRAN RENAME TO Transactieregels",
       "3:2021-03 4:2021-04 "},
      // A classification whose lines are all gone is counted once, as none.
      {"DELETE FROM Transactieregels", ""},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.sql);
    {
      // The connection is closed at the end of this block, before the lines are read over another
      // one.
      db::Connection c(f.data(), db::OpenMode::ReadWrite);
      c.exec(ch.sql);
    }
    EXPECT_EQ(lines(), ch.expected);
  }
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  // The classification rows are still there although their lines are gone, and the now empty copy
  // must count as current.
  EXPECT_GT(c.queryInt("SELECT COUNT(*) FROM RisicoclassificatieTR"), 0);
  EXPECT_TRUE(analysis::RiskLinesCurrent(c));
}
