// Benford's law, weekday and holiday postings and round amounts: reports on
// the working database under the main filter.
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "analysis/holiday_countries.h"
#include "core/chisquare.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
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

// The leading digit of a line's amount, written as the first-digit index
// holds it (analysis_indexes.cpp), so that the counts read the index alone.
constexpr const char* kFirstDigit = "substr(CAST(abs(amnt) * 100 AS TEXT), 1, 1)";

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
      for (std::size_t i = 0; i < input->CellCount(); ++i) {
        const double v = std::fabs(sorvex::ReadNumber(input->CellAt(i))) * 1000.0;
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
        // In code order, as the journal index gives them, also without it.
        db::Statement st = c.prepare("SELECT DISTINCT jrnID FROM Transactieregels ORDER BY jrnID");
        while (st.step()) {
          journals.push_back(st.getText(0));
          ds.AddHead("%DB " + journals.back(), kTypeAmount);
        }
      }
      // Grouped on the digit: the lines with an amount, an amount of 0 under
      // the digit 0 and so under none of the nine.
      const std::string digits = std::string(" FROM Transactieregels WHERE ") + kFirstDigit + " IS NOT NULL" + filter;
      const auto digitOf = [](std::string_view d) { return d.size() == 1 && d[0] >= '0' && d[0] <= '9' ? d[0] - '0' : -1; };
      if (!perJournal) {
        db::Statement st = c.prepare(std::string("SELECT ") + kFirstDigit + ", COUNT(*)" + digits + " GROUP BY 1");
        while (st.step())
          if (const int d = digitOf(st.getTextView(0)); d >= 1) counts[d] = st.getInt(1);
      } else {
        // Per journal its line count (the lines with an amount) and digit
        // counts, summed for the whole; a NULL journal matches no journal
        // code. Counted here from one pass over the index: a grouping on
        // journal and digit would sort every line.
        db::Statement j = c.prepare(std::string("SELECT ") + kFirstDigit + ", jrnID" + digits);
        std::vector<std::int64_t>* last = nullptr;
        std::string lastJournal;
        bool lastNull = true;
        while (j.step()) {
          const int d = digitOf(j.getTextView(0));
          if (d >= 1) ++counts[d];
          if (j.isNull(1)) continue;
          const std::string_view journal = j.getTextView(1);
          if (!last || lastNull || journal != lastJournal) {
            lastJournal.assign(journal);
            lastNull = false;
            auto [it, added] = journalCounts.try_emplace(lastJournal);
            if (added) it->second.assign(10, 0);
            last = &it->second;
          }
          ++(*last)[0];
          if (d >= 1) ++(*last)[d];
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
  // The lines counted per day through the day index (its order, no sort),
  // the weekday worked out once per day; a line without a day has none.
  const auto count = [&c](const std::string& column, std::int64_t (&out)[7]) {
    const std::string day = sorvex::database::StoredDaySql(column);
    db::Statement st = c.prepare("SELECT strftime('%w', d), n FROM (SELECT " + day + " AS d, COUNT(*) AS n FROM "
                                 "Transactieregels WHERE " + day + " IS NOT NULL" + MainFilter(kT, FilterForm::And) +
                                 " GROUP BY 1)");
    while (st.step()) {
      const std::string_view w = st.getTextView(0);
      if (w.size() == 1 && w[0] >= '0' && w[0] <= '6') out[w[0] - '0'] += st.getInt(1);
    }
  };
  try {
    std::int64_t tr[7] = {}, eff[7] = {};
    count("trDt", tr);
    count("effDate", eff);
    // Without any line under the filter the sums are empty, not 0.
    const bool any = c.queryInt("SELECT EXISTS (SELECT 1 FROM Transactieregels" + MainFilter(kT, FilterForm::Where) +
                                ")") != 0;
    const auto cell = [any](std::int64_t n) { return any ? std::to_string(n) : std::string(); };
    for (int r = 0; r < 7; ++r) ds.AddRow({kLabels[r], cell(tr[r]), cell(eff[r])});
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
    const std::vector<HolidayAdministration> admins = HolidayAdministrations(c, MainFilter("Algemeen", FilterForm::And));
    std::set<std::string> calendars;
    for (const auto& a : admins) calendars.insert(a.calendar);
    // One calendar for all: the rows as ever. Several: each administration
    // its own rows under its own calendar, with its keys, so a count and its
    // drill-down are that administration's lines alone.
    const bool perAdministration = calendars.size() > 1;
    if (perAdministration) {
      ds.AddHead("Land", kTypeCode);
      ds.AddHead("companyIdent", kTypeCode);
      ds.AddHead("fiscalYear", kTypeCode);
    }
    struct Group {
      std::string calendar;
      const HolidayAdministration* only = nullptr;
    };
    std::vector<Group> groups;
    if (perAdministration)
      for (const auto& a : admins) groups.push_back({a.calendar, &a});
    else
      groups.push_back({calendars.empty() ? std::string("NL") : *calendars.begin(), nullptr});
    const std::string ofAdministration =
        " AND IFNULL(Transactieregels.companyIdent, '') = ?3 AND IFNULL(Transactieregels.fiscalYear, '') = ?4";
    for (const Group& g : groups) {
      // The years of the stored days of trDt that are dates, each found by
      // a seek in the day index rather than a pass over the lines: only the
      // years 2000 to 2039 match.
      std::vector<std::int64_t> years;
      {
        const std::string day = sorvex::database::StoredDaySql("trDt");
        db::Statement st = c.prepare("SELECT EXISTS (SELECT 1 FROM Transactieregels WHERE " + day + " >= ?1 AND " +
                                     day + " < ?2 AND " + day +
                                     " GLOB '20[0-3][0-9]-[0-1][0-9]-[0-3][0-9]' AND strftime('%Y', " + day +
                                     ") IS NOT NULL" + (g.only ? ofAdministration : std::string()) + filter + ")");
        for (std::int64_t y = 2000; y <= 2039; ++y) {
          st.reset();
          st.bind(1, std::to_string(y) + "-");
          st.bind(2, std::to_string(y) + ".");
          if (g.only) {
            st.bind(3, g.only->company);
            st.bind(4, g.only->year);
          }
          if (st.step() && st.getInt(0) != 0) years.push_back(y);
        }
      }
      std::vector<Feestdag> days;
      for (std::int64_t y : years)
        for (Feestdag& f : Feestdagen(g.calendar, y)) days.push_back(std::move(f));
      if (days.empty()) continue;
      // One grouped pass per date column over all holiday dates at once.
      std::set<std::string> dates;
      for (const Feestdag& f : days) dates.insert(f.datum);
      const auto count = [&](const std::string& column) {
        // A date with a time counts on its day.
        const std::string day = sorvex::database::StoredDaySql(column);
        std::string sql = "SELECT " + day + ", COUNT(*) FROM Transactieregels WHERE " + day + " IN (";
        for (std::size_t i = 0; i < dates.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        if (g.only)
          sql += " AND IFNULL(Transactieregels.companyIdent, '') = ? AND IFNULL(Transactieregels.fiscalYear, '') = ?";
        sql += filter + " GROUP BY 1";
        db::Statement st = c.prepare(sql);
        int index = 1;
        for (const std::string& d : dates) st.bind(index++, d);
        if (g.only) {
          st.bind(index++, g.only->company);
          st.bind(index++, g.only->year);
        }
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
      for (const Feestdag& f : days) {
        std::vector<std::string> row{f.naam, f.datum, get(byTrDt, f.datum), get(byEffDate, f.datum)};
        if (g.only) {
          row.push_back(g.calendar);
          row.push_back(g.only->company);
          row.push_back(g.only->year);
        }
        ds.AddRow(row);
      }
    }
    if (const std::string note = CalendarNote(admins); !note.empty()) {
      const std::string before = DeclaratiesADF::sExtraInfo.get();
      DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
    }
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
