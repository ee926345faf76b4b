/*
 * Gives the transaction lines that have an amount their risk flags and a weighted score, one
 * result row per line. BuildRiskClassification first fills a RiskContext with settings, search
 * terms, account statistics, journal types and holidays, then hands each line to ScoreLine, which
 * only reads that context. The lookups go by text keys, so the code that fills a map and the code
 * that searches it must build the key alike. Deleting the old rows, scoring and storing the
 * summaries share one transaction that is committed last, while progress goes out through shared
 * counters.
 */
#include "analysis/risk_classification.h"

#include "analysis/holiday_countries.h"

#include <chrono>
#include <cmath>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/stored_day_sql.h"

namespace sorvex::analysis {

namespace {

// Casting a double beyond the int64 range is undefined, so large values stop at 9.2e18, just under
// 2^63. There is no lower bound: the function counts on values that are not negative, such as an
// absolute amount or a square.
std::int64_t WholePart(double v) {
  constexpr double kMax = 9.2e18;
  return static_cast<std::int64_t>(std::fmin(kMax, std::trunc(v)));
}

// Saturday or Sunday; a text that is not a stored date is neither (a date
// with a time counts on its day).
bool InWeekend(std::string_view d) {
  const auto date = ReadStoredDate(d);
  if (!date) return false;
  using namespace std::chrono;
  const year_month_day ymd{year{date->year}, month{static_cast<unsigned>(date->month)},
                           std::chrono::day{static_cast<unsigned>(date->day)}};
  // Going through sys_days makes this pure calendar arithmetic, with no time zone that could move
  // the day.
  const weekday w{sys_days{ymd}};
  return w == Saturday || w == Sunday;
}

// A date with a time is on a holiday when its day is; the holidays are
// those of the line's own administration's country.
bool OnHoliday(std::string_view d, const RiskLine& line, const RiskContext& cx) {
  // The key is only built when some administration has its own calendar, which spares making a
  // string per line otherwise. A set found here replaces the Dutch days; it is not added to them.
  const auto own = cx.holidaysOf.empty() ? cx.holidaysOf.end()
                                         : cx.holidaysOf.find(HolidayKey(line.companyIdent, line.fiscalYear));
  const auto& days = own == cx.holidaysOf.end() ? cx.holidays : own->second;
  if (days.count(std::string(d))) return true;
  // A text of ten characters was settled by the lookup above. Only a longer one is parsed and
  // reduced to its day, so "2024-12-25 10:30" is looked up as "2024-12-25".
  const auto date = d.size() > 10 ? ReadStoredDate(d) : std::nullopt;
  return date && days.count(IsoDateText(*date));
}

}  // namespace

void RiskContext::SetTerms(std::vector<std::string> list) {
  terms = std::move(list);
  // Both lists must keep the same length and order, because ScoreLine searches with lowerTerms[i]
  // and reports terms[i]. Set the terms through here rather than filling one list alone.
  lowerTerms.clear();
  for (const std::string& t : terms) lowerTerms.push_back(ToLowerUtf8(t));
}

std::int64_t RoundLevel(double a) {
  // The largest unit that divides the amount decides, so the tests must run from high to low.
  // 250000 is no multiple of 100000 but is one of 10000 and gets 3; 25000 gets 2; 1000.50 counts
  // as 1000 and gets 1. The lower bounds keep 0 from passing as a multiple of everything.
  const std::int64_t w = WholePart(a);
  if (a >= 100000 && w % 100000 == 0) return 4;
  if (a >= 10000 && w % 10000 == 0) return 3;
  if (a >= 5000 && w % 5000 == 0) return 2;
  if (a >= 1000 && w % 1000 == 0) return 1;
  return 0;
}

// The control character between the parts keeps "1"+"23" apart from "12"+"3". Nothing is trimmed
// or case-folded, so a lookup needs exactly the texts the entry was stored under.
std::string HolidayKey(std::string_view company, std::string_view year) {
  return std::string(company) + '\x1f' + std::string(year);
}

std::string AccountKey(std::string_view acc, std::string_view company, std::string_view year) {
  return ToUpperUtf8(TrimView(acc)) + "|" + ToUpperUtf8(TrimView(company)) + "|" + std::string(TrimView(year));
}

RiskRow ScoreLine(const RiskLine& line, const RiskContext& cx) {
  const RiskSettings& s = cx.settings;
  RiskRow r;
  r.amnt = line.amnt;
  const double a = std::fabs(line.amnt);
  // The threshold itself counts as reached, so a threshold of 0 flags every amount while this test
  // is on.
  if (s.amnt && a >= s.amntsize) r.flag_amnt = 1;
  if (s.round) {
    r.roundScore = RoundLevel(a);
    r.flag_Round = r.roundScore > 0 ? 1 : 0;
  }
  std::int64_t zInt = 0;
  if (s.z2) {
    const auto it = cx.stats.find(AccountKey(line.accID, line.companyIdent, line.fiscalYear));
    if (it != cx.stats.end()) {
      const AccountStats& st = it->second;
      // With fewer than ten lines the account can only be marked rare, never as an outlier. This
      // sits inside the z2 test, so the rare switch has no effect while z2 is off.
      if (st.n < 10 && s.rare) r.flag_rare = 1;
      if (st.n >= 10 && st.std > 0) {
        // Squaring drops the sign, so an amount far below the mean counts like one far above it.
        // With mean 100 and deviation 50, an amount of 300 gives z = 4 and z2_abs = 16. The flag
        // starts at 9, three deviations from the mean.
        const double z = (a - st.mean) / st.std;
        r.z2_abs = z * z;
        zInt = WholePart(r.z2_abs);
        if (zInt >= 9) r.flag_Z2 = 1;
      }
    }
  }
  if (s.dagb) {
    // This must give the same text as sKeycombination, which builds the keys of the journals map:
    // journal, company, year, each trimmed and lower-cased. A change to one without the other
    // makes the lookups miss.
    const auto it = cx.journals.find(ToLowerUtf8(Trim(line.jrnID)) + "|" + ToLowerUtf8(Trim(line.companyIdent)) + "|" +
                                     ToLowerUtf8(Trim(line.fiscalYear)));
    if (it != cx.journals.end() && ((it->second == "M" && s.dagbTpM) || (it->second == "Z" && s.dagbTpZ)))
      r.flag_jrnID = 1;
  }
  if (s.sign && line.amntOriginalSign == "N") r.flag_sign = 1;
  if (s.zterm && !cx.terms.empty()) {
    // Lower-casing once per line, outside the loop, keeps the cost down with many terms. The
    // search is a plain substring match, so a term also hits inside a longer word.
    const std::string trdesc = ToLowerUtf8(line.Trdesc), desc = ToLowerUtf8(line.desc);
    for (std::size_t i = 0; i < cx.terms.size(); ++i) {
      const std::string& t = cx.lowerTerms[i];
      // An empty term is no finding.
      if (t.empty()) continue;
      if (trdesc.find(t) == std::string::npos && desc.find(t) == std::string::npos) continue;
      r.flag_words = 1;
      // Words lists the terms as loaded, not lower-cased: hits on "Boete" and "Gift" give
      // "Boete|Gift". However many terms hit, flag_words stays 1 and weighs once.
      if (!r.Words.empty()) r.Words += '|';
      r.Words += cx.terms[i];
    }
  }
  if (s.weekend && ((s.dateT && InWeekend(line.trDt)) || (s.dateE && InWeekend(line.effDate)))) r.flag_weekend = 1;
  if (s.feestdag && ((s.dateT && OnHoliday(line.trDt, line, cx)) || (s.dateE && OnHoliday(line.effDate, line, cx))))
    r.flag_holiday = 1;
  std::int64_t zWeight = 0;
  // The z-score bands replace each other instead of adding up. A z of 4.5 squares to 20.25, cut to
  // 20, and so takes fct_zscore2 alone; fct_zscore3 starts at 25, five deviations.
  if (r.flag_Z2) zWeight = zInt >= 25 ? s.fct_zscore3 : zInt >= 16 ? s.fct_zscore2 : s.fct_zscore1;
  // The flags are 0 or 1, so a weight counts at most once. The round level is not used here: level
  // 4 adds as much as level 1. Weights may be negative, and then lower the score.
  r.RiskScore = zWeight + s.fct_round * r.flag_Round + s.fct_dagb * r.flag_jrnID + s.fct_sign * r.flag_sign +
                s.fct_zterm * r.flag_words + s.fct_weekend * r.flag_weekend + s.fct_feestdag * r.flag_holiday +
                r.flag_error + s.fct_amnt * r.flag_amnt + s.fct_rare * r.flag_rare;
  return r;
}

}  // namespace sorvex::analysis

using namespace sorvex::analysis;
namespace db = sorvex::db;
namespace ADF = DeclaratiesADF;
using sorvex::database::TaskEnd;
using sorvex::database::TaskOutcome;

std::string ADFfinRiskclassification::sKeycombination(std::string_view a, std::string_view b, std::string_view c) {
  return sorvex::ToLowerUtf8(sorvex::Trim(a)) + "|" + sorvex::ToLowerUtf8(sorvex::Trim(b)) + "|" +
         sorvex::ToLowerUtf8(sorvex::Trim(c));
}

std::unordered_map<std::string, std::string> ADFfinRiskclassification::GetDagboekTypeDict(db::Connection& c) {
  std::unordered_map<std::string, std::string> out;
  // Keys that become equal after trimming and lower-casing share one entry, and the row read last
  // supplies its type.
  db::Statement st = c.prepare("SELECT jrnID, jrnTp, companyIdent, fiscalYear FROM Dagboek");
  while (st.step())
    out[sKeycombination(st.getTextView(0), st.getTextView(2), st.getTextView(3))] =
        sorvex::ToUpperUtf8(sorvex::Trim(st.getTextView(1)));
  return out;
}

TaskOutcome ADFfinRiskclassification::BuildRiskClassification(bool bStop,
                                                               const sorvex::database::TaskControl& control,
                                                               const std::filesystem::path& file) {
  // No count of an earlier job is shown while this one prepares.
  ADF::iADFcurrent = 0;
  ADF::iADFtotal = 0;
  RiskContext cx;
  // Read at the very start, because sSHARE is shared state: the search-term queries overwrite it
  // with the term they are working on.
  cx.settings = ReadRiskSettings(ADF::sSHARE.get());
  {
    ADFanalyse terms;
    // If the terms cannot be loaded, the user gets a message and the list stays empty. The run
    // then goes on and the word test finds nothing.
    terms.LaadZoektermenFraude();
    cx.SetTerms(std::move(terms.sZoektermen));
  }
  db::Connection c;
  if (!sorvex::database::OpenForTask(file, c)) {
    sorvex::Notifier().Message("Database connectie mislukt.");
    return {TaskEnd::NotOpened, {}, 0};
  }
  TaskOutcome out = sorvex::database::RunTask(control, [&]() -> TaskOutcome {
    sorvex::database::CancelScope scope(c, control);
    // One transaction: the old rows stay until the new ones are complete.
    db::Transaction tx(c);
    // Without the results stored over the classification, which are built
    // anew below, its rows are written without a trigger each.
    DropRiskResults(c);
    c.exec("DELETE FROM RisicoclassificatieTR");
    // The temp. prefix limits the drop to this connection's temporary tables.
    c.exec("DROP TABLE IF EXISTS temp.AccStats");
    // The variance is the mean of the squares minus the square of the mean, over absolute amounts.
    // Amounts 2 and -4 give mean 3, mean square 10 and variance 1.
    c.exec(
        "CREATE TEMP TABLE AccStats AS SELECT accID, companyIdent, fiscalYear, COUNT(*) AS n, AVG(ABS(amnt)) AS "
        "mean_abs, (AVG(ABS(amnt)*ABS(amnt)) - (AVG(ABS(amnt))*AVG(ABS(amnt)))) AS var_abs FROM Transactieregels "
        "WHERE amnt IS NOT NULL GROUP BY accID, companyIdent, fiscalYear");
    {
      db::Statement st = c.prepare("SELECT accID, companyIdent, fiscalYear, n, mean_abs, var_abs FROM AccStats");
      while (st.step()) {
        // Rounding can leave the variance of equal amounts slightly below zero, where sqrt would
        // give NaN. Such an account gets deviation 0, and ScoreLine then skips the z-score.
        const double var = st.getDouble(5);
        cx.stats[AccountKey(st.getTextView(0), st.getTextView(1), st.getTextView(2))] =
            AccountStats{st.getInt(3), st.getDouble(4), var > 0 ? std::sqrt(var) : 0.0};
      }
    }
    cx.journals = GetDagboekTypeDict(c);
    {
      ADFanalyse calendar;
      db::Statement st = c.prepare(
          "SELECT DISTINCT strftime('%Y', " + sorvex::database::StoredDaySql("trDt") + ") AS Jaar FROM Transactieregels WHERE " +
          sorvex::database::StoredDaySql("trDt") + " GLOB '20[0-3][0-9]-[0-1][0-9]-[0-3][0-9]' ORDER BY Jaar");
      std::vector<std::int64_t> years;
      // A text such as 2023-19-39 fits the pattern, but strftime gives NULL for it; those are
      // passed over. The pattern limits the years to 2000 up to 2039.
      while (st.step())
        if (!st.isNull(0)) years.push_back(st.getInt(0));
      for (const std::int64_t y : years)
        for (const auto& f : calendar.FeestdagenNL(y)) cx.holidays.insert(f.datum);
      for (const auto& a : HolidayAdministrations(c, ""))
        if (a.calendar != "NL") {
          // The entry comes into being here even if no day is added, so OnHoliday does not fall
          // back on the Dutch days for this administration.
          auto& days = cx.holidaysOf[HolidayKey(a.company, a.year)];
          for (const std::int64_t y : years)
            for (const auto& f : calendar.Feestdagen(a.calendar, y)) days.insert(f.datum);
        }
    }
    // Counted once the preparation is done, so that the count starts to
    // move as soon as it is shown.
    const std::int64_t classified = c.queryInt("SELECT COUNT(*) AS c FROM Transactieregels WHERE amnt IS NOT NULL");
    // The summaries' stored results are built as part of the task, each
    // counted as about the share of the lines its time is: the sums a
    // twenty-fifth, the copy of the lines in their order a half.
    const std::int64_t shares[] = {classified / 25, classified / 2};
    // With 1000 lines the total is 1000 + 40 + 500 = 1540. The two shares are added to the counter
    // later, as StoreRiskResults reports its steps.
    ADF::iADFtotal = classified + shares[0] + shares[1];
    db::Statement insert = c.prepare(
        "INSERT INTO RisicoclassificatieTR (trRowID, z2_abs, flag_Z2, flag_Round, roundScore, flag_jrnID, "
        "flag_sign, flag_words, Words, amnt, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare, "
        "RiskScore) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    db::Statement lines = c.prepare(
        "SELECT rowid AS trRowID, accID, amnt, jrnID, amntTp, amntOriginalSign, companyIdent, fiscalYear, Trdesc, "
        "desc, trDt, effDate FROM Transactieregels WHERE amnt IS NOT NULL ORDER BY rowid");
    std::int64_t count = 0;
    // One object serves all rows so its strings can reuse their memory. Each field ScoreLine reads
    // must therefore be set on every pass, or the previous line's value would remain.
    RiskLine line;
    RiskSumsAdder sums;
    while (!bStop && lines.step()) {
      line.accID = lines.getTextView(1);
      line.amnt = lines.getDouble(2);
      line.jrnID = lines.getTextView(3);
      line.amntOriginalSign = lines.getTextView(5);
      line.companyIdent = lines.getTextView(6);
      line.fiscalYear = lines.getTextView(7);
      line.Trdesc = lines.getTextView(8);
      line.desc = lines.getTextView(9);
      line.trDt = lines.getTextView(10);
      line.effDate = lines.getTextView(11);
      const RiskRow r = ScoreLine(line, cx);
      // SQLite refuses new bindings on a statement that has run and was not reset. The positions
      // below follow the column list of the INSERT.
      insert.reset();
      insert.bind(1, lines.getInt(0));
      insert.bind(2, r.z2_abs);
      insert.bind(3, r.flag_Z2);
      insert.bind(4, r.flag_Round);
      insert.bind(5, r.roundScore);
      insert.bind(6, r.flag_jrnID);
      insert.bind(7, r.flag_sign);
      insert.bind(8, r.flag_words);
      insert.bind(9, r.Words);
      insert.bind(10, r.amnt);
      insert.bind(11, r.flag_weekend);
      insert.bind(12, r.flag_holiday);
      insert.bind(13, r.flag_error);
      insert.bind(14, r.flag_amnt);
      insert.bind(15, r.flag_rare);
      insert.bind(16, r.RiskScore);
      insert.run();
      // Keeps NULL apart from an empty text, which the strings in line cannot do. The views point
      // into the current row and hold only until the next step.
      const auto text = [&lines](int col) {
        return lines.isNull(col) ? std::nullopt : std::optional<std::string_view>(lines.getTextView(col));
      };
      // In the order of RiskFlags.
      sums.Add(text(6), text(7), r.RiskScore, r.amnt,
               {r.flag_Z2, r.flag_Round, r.flag_jrnID, r.flag_sign, r.flag_words, r.flag_weekend, r.flag_holiday,
                r.flag_error, r.flag_amnt, r.flag_rare});
      ADF::iADFcurrent = ++count;
      if (count % 2048 == 0) sorvex::database::ThrowIfCancelled(control);
    }
    // Catches a cancel that came after the last check in the loop, before the summaries are
    // started.
    sorvex::database::ThrowIfCancelled(control);
    // A stopped run leaves them to the next summary, over an empty table.
    if (!bStop)
      StoreRiskResults(c, [&](int step) {
        sorvex::database::ThrowIfCancelled(control);
        ADF::iADFcurrent.fetch_add(shares[step]);
      }, &sums);
    // Everything that throws above leaves before this point, so the deletion of the old rows is
    // not committed either.
    tx.commit();
    return {TaskEnd::Completed, {}, count};
  });
  // After a failed or cancelled run the previous rows still stand, so the cache is only cleared on
  // success.
  if (out.ok()) DatasetCACHE::DatasetCacheDelete();
  return out;
}
