// Benford's law, weekday and holiday postings and round amounts: reports on
// the working database under the main filter.
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/chisquare.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/user_notifier.h"
#include "database/stored_day_sql.h"

using namespace sorvex::analysis;
namespace db = sorvex::db;

namespace {

constexpr const char* kT = "Transactieregels";

// A failing statement is told, so an empty table never reads as "no postings".
Dataset Failed(Dataset built, const std::exception& e) {
  sorvex::Notifier().Message(std::string("Databasefout: ") + e.what());
  return built;
}

// The working database, or nullopt after telling why it did not open.
std::optional<db::Connection> Open(const std::filesystem::path& file) {
  try {
    return OpenWorkingDatabase(file);
  } catch (const db::Error& e) {
    Failed(Dataset{}, e);
    return std::nullopt;
  }
}

// The line count and the nine digit counts over the lines of `from` (a
// condition on Transactieregels); the leading digit is worked out once per
// line, in a sub-select that keeps `keep` as well.
std::string DigitCounts(const std::string& keep, const std::string& from) {
  std::string sql = "COUNT(amnt) AS T";
  for (int d = 1; d <= 9; ++d)
    sql += ", exact_sum(CASE WHEN d = '" + std::to_string(d) + "' THEN 1 ELSE 0 END) AS N" + std::to_string(d);
  return sql + " FROM (SELECT " + keep + "amnt, substr(cast(abs(amnt * 100) as text),1,1) AS d FROM Transactieregels" +
         from + ")";
}

double BenfordShare(int d) { return std::log(1.0 + 1.0 / d) / std::log(10.0); }

// Percentage of part in whole; a whole of 0 has nothing to divide.
std::string Percent(std::int64_t part, std::int64_t whole) {
  return whole == 0 ? std::string("0") : sorvex::PlainNumber(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

// The p-value as the screen shows numbers (decimal comma, like the chi-square
// beside it); below 0,0001 the digits carry no meaning for the verdict.
std::string PValueText(double p) {
  if (!(p >= 0.0001)) return "kleiner dan 0,0001";
  return sorvex::FormatNumber(p, 4, ',', '\0');
}

constexpr std::string_view kAccepted =
    " Op basis van 95% betrouwbaarheid kan de nulhypothese dat er samenhang is tussen de verdeling van de "
    "administratie en de Benfordlaw verdeling worden geaccepteerd.";
constexpr std::string_view kRejected =
    "Op basis van 95% betrouwbaarheid zal de nulhypothese dat deze administratie samenhangt met de Benfordlaw "
    "verdeling moeten worden verworpen. Er kunnen valide redenen zijn dat de nulhypothese wordt verworpen. "
    "Bijvoorbeeld omdat er vasteprijzen zijn etc. Dit zal nader onderzocht moeten worden. De grootste afwijking "
    "zit bij getal: ";

}  // namespace

Dataset ADFanalyse::DSbenfordLaw(bool perJournal, bool fromDataset) {
  std::optional<db::Connection> opened = Open(fDatabase);
  if (!opened) return Dataset{};
  db::Connection& c = *opened;
  Dataset ds;
  ds.AddHead("Getal", kTypeCode);
  ds.AddHead("Freq. IST", kTypeWhole);
  ds.AddHead("Freq. SOLL", kTypeWhole);
  ds.AddHead("% IST", kTypeAmount);
  ds.AddHead("% SOLL", kTypeAmount);
  std::int64_t counts[10] = {};
  std::int64_t total = 0;
  // Per journal: its line count and digit counts, in the order of the list.
  std::vector<std::string> journals;
  std::map<std::string, std::vector<std::int64_t>> journalCounts;

  if (fromDataset) {
    const DeclaratiesADF::DatasetPtr input = DeclaratiesADF::DsInput.get();
    if (input) {
      for (std::size_t i = 0; i < input->sData.size(); ++i) {
        const double v = std::fabs(sorvex::ReadNumber(std::as_const(input->sData)[i])) * 1000.0;
        if (v == 0 || !std::isfinite(v)) continue;
        const std::string text = sorvex::PlainNumber(v);
        const int d = text[0] - '0';
        if (d < 0 || d > 9) continue;
        ++counts[d];
        ++total;
      }
    }
  } else {
    const std::string filter = MainFilter(kT, FilterForm::And);
    try {
      if (perJournal) {
        db::Statement st = c.prepare("SELECT DISTINCT jrnID FROM Transactieregels");
        while (st.step()) {
          journals.push_back(st.getText(0));
          ds.AddHead("%DB " + journals.back(), kTypeAmount);
        }
      }
      if (!perJournal) {
        db::Statement st = c.prepare("SELECT " + DigitCounts("", " WHERE amnt <> 0" + filter));
        if (st.step())
          for (int d = 1; d <= 9; ++d) counts[d] = st.getInt(d);
      } else {
        // One grouped pass gives the journals and, summed, the whole: an
        // amount of 0 has the leading digit 0 and counts under no digit.
        db::Statement j = c.prepare("SELECT jrnID, " + DigitCounts("jrnID, ", " WHERE 1 = 1" + filter) +
                                    " GROUP BY jrnID");
        while (j.step()) {
          std::vector<std::int64_t> v(10);
          for (int k = 0; k < 10; ++k) v[k] = j.getInt(k + 1);
          for (int d = 1; d <= 9; ++d) counts[d] += v[d];
          // A NULL journal matches no journal code.
          if (!j.isNull(0)) journalCounts[j.getText(0)] = std::move(v);
        }
      }
      for (int d = 1; d <= 9; ++d) total += counts[d];
    } catch (const db::Error& e) {
      return Failed(std::move(ds), e);
    }
  }

  double chi = 0, largest = 0;
  int largestDigit = 0;
  for (int d = 1; d <= 9; ++d) {
    const double p = BenfordShare(d);
    const double expected = static_cast<double>(total) * p;
    std::vector<std::string> row = {std::to_string(d), std::to_string(counts[d]),
                                    sorvex::FormatNumber(expected, 0, '.', '\0'), Percent(counts[d], total),
                                    sorvex::PlainNumber(100.0 * p)};
    if (total > 0) {
      const double diff = static_cast<double>(counts[d]) - expected;
      const double component = diff * diff / expected;
      chi += component;
      if (component > largest) {
        largest = component;
        largestDigit = d;
      }
    }
    for (const std::string& jrn : journals) {
      const auto it = journalCounts.find(jrn);
      row.push_back(it == journalCounts.end() ? std::string("0") : Percent(it->second[d], it->second[0]));
    }
    ds.AddRow(std::move(row));
  }

  if (total == 0) {
    DeclaratiesADF::sExtraInfo = std::string("Er zijn geen bedragen om te toetsen aan de Benfordlaw verdeling.");
    return ds;
  }
  const double pValue = Chisquare::Pvalue(8, chi);
  std::string verdict = "Chi-kwadraat: de waarde hiervan is " + sorvex::FormatNumber(chi, 2, ',', '\0') +
                        " en de p value hierbij is " + PValueText(pValue) + ". ";
  if (chi > 15.51)
    verdict += std::string(kRejected) + std::to_string(largestDigit) + ".";
  else
    verdict += kAccepted;
  DeclaratiesADF::sExtraInfo = verdict;
  return ds;
}

Dataset ADFanalyse::DSdayoftheweek() {
  std::optional<db::Connection> opened = Open(fDatabase);
  if (!opened) return Dataset{};
  db::Connection& c = *opened;
  Dataset ds;
  ds.AddHead("Weekdag", kTypeCode);
  ds.AddHead("trDt", kTypeWhole);
  ds.AddHead("effDate", kTypeWhole);
  static constexpr const char* kLabels[] = {"0 Zondag",    "1 Maandag", "2 Dinsdag", "3 Woensdag",
                                            "4 Donderdag", "5 Vrijdag", "6 Zaterdag"};
  // The weekday is worked out once per line.
  const auto statement = [](const std::string& column) {
    std::string sql = "Select ";
    for (int n = 0; n < 7; ++n) {
      if (n) sql += ", ";
      sql += "exact_sum(case WHEN w = '" + std::to_string(n) + "' THEN 1 ELSE 0 END) AS DAY0" + std::to_string(n + 1);
    }
    return sql + " from (SELECT strftime('%w', " + sorvex::database::StoredDaySql(column) + ") AS w FROM Transactieregels" +
           MainFilter(kT, FilterForm::Where) + ")";
  };
  try {
    db::Statement tr = c.prepare(statement("trDt"));
    db::Statement eff = c.prepare(statement("effDate"));
    const bool a = tr.step(), b = eff.step();
    for (int r = 0; r < 7; ++r)
      ds.AddRow({kLabels[r], a ? tr.getText(r) : std::string(), b ? eff.getText(r) : std::string()});
  } catch (const db::Error& e) {
    return Failed(std::move(ds), e);
  }
  return ds;
}

Dataset ADFanalyse::DSfeestdagen() {
  Dataset ds;
  ds.AddHead("Feestdag", kTypeText);
  ds.AddHead("Datum", kTypeText);
  ds.AddHead("trDt", kTypeWhole);
  ds.AddHead("effDate", kTypeWhole);
  try {
    db::Connection c = OpenWorkingDatabase(fDatabase);
    const std::string filter = MainFilter(kT, FilterForm::And);
    std::vector<std::int64_t> years;
    {
      db::Statement st = c.prepare(
          "SELECT DISTINCT strftime('%Y', " + sorvex::database::StoredDaySql("trDt") + ") AS Jaar FROM Transactieregels WHERE " +
          sorvex::database::StoredDaySql("trDt") + " GLOB '20[0-3][0-9]-[0-1][0-9]-[0-3][0-9]'" + filter + " ORDER BY Jaar");
      while (st.step())
        if (!st.isNull(0)) years.push_back(std::stoll(st.getText(0)));
    }
    std::vector<Feestdag> days;
    for (std::int64_t y : years)
      for (Feestdag& f : FeestdagenNL(y)) days.push_back(std::move(f));
    if (days.empty()) return ds;
    // One grouped pass per date column over all holiday dates at once.
    std::set<std::string> dates;
    for (const Feestdag& f : days) dates.insert(f.datum);
    const auto count = [&](const std::string& column) {
      // A date with a time counts on its day.
      const std::string day = sorvex::database::StoredDaySql(column);
      std::string sql = "SELECT " + day + ", COUNT(*) FROM Transactieregels WHERE " + day + " IN (";
      for (std::size_t i = 0; i < dates.size(); ++i) sql += i ? ",?" : "?";
      sql += ")" + filter + " GROUP BY 1";
      db::Statement st = c.prepare(sql);
      int index = 1;
      for (const std::string& d : dates) st.bind(index++, d);
      std::map<std::string, std::int64_t> out;
      while (st.step()) out[st.getText(0)] = st.getInt(1);
      return out;
    };
    const auto byTrDt = count("trDt");
    const auto byEffDate = count("effDate");
    const auto get = [](const std::map<std::string, std::int64_t>& m, const std::string& d) {
      const auto it = m.find(d);
      return std::to_string(it == m.end() ? 0 : it->second);
    };
    for (const Feestdag& f : days) ds.AddRow({f.naam, f.datum, get(byTrDt, f.datum), get(byEffDate, f.datum)});
  } catch (const db::Error& e) {
    return Failed(std::move(ds), e);
  }
  return ds;
}

Dataset ADFanalyse::DSrondeBedragen(std::int64_t unit) {
  Dataset ds;
  for (const auto& [head, type] : std::initializer_list<std::pair<const char*, std::int64_t>>{
           {"jrnID", kTypeCode},
           {"Trnr", kTypeCode},
           {"trDt", kTypeDate},
           {"accID", kTypeCode},
           {"amnt", kTypeAmount},
           {"desc", kTypeText},
           {"docRef", kTypeCode},
           {"userID", kTypeCode},
           {"companyIdent", kTypeCode},
           {"fiscalYear", kTypeCode}})
    ds.AddHead(head, type);
  try {
    db::Connection c = OpenWorkingDatabase(fDatabase);
    // The unit is a number of ours, never text from outside.
    db::Statement st = c.prepare(
        "SELECT rowid, jrnID, Trnr, trDt, accID, amnt, desc, docRef, userID, companyIdent, fiscalYear "
        "FROM Transactieregels WHERE ABS((amnt * 100) % (" +
        std::to_string(unit) + " * 100)) = 0 AND ABS(amnt) >= 1" + MainFilter(kT, FilterForm::And));
    while (st.step()) {
      ds.sRowtag.push_back(st.getTextView(0));
      for (int col = 1; col <= 10; ++col) {
        if (col == 5)
          ds.sData.push_back(sorvex::PlainNumber(st.getDouble(col)));
        else
          ds.sData.push_back(st.getTextView(col));
      }
    }
  } catch (const db::Error& e) {
    ds.sData.clear();
    ds.sRowtag.clear();
    ds.UpdateRowcount();
    return Failed(std::move(ds), e);
  }
  ds.UpdateRowcount();
  ds.bRowtag = true;
  return ds;
}
