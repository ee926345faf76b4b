// The first-digit, weekday and holiday reports give the same tables whether
// the analysis indexes exist or not, and the same counts as plain passes over
// every line written here independently of the reports' queries.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"

using namespace sorvex;
using namespace sorvex::test;
namespace ADF = DeclaratiesADF;

namespace {

using Table = std::vector<std::vector<std::string>>;

struct FilterScope {
  explicit FilterScope(std::string entity) {
    ADF::sFILTERentity = std::move(entity);
    ADF::sFILTERyear = std::string();
    ADF::FilterUPDATE();
  }
  ~FilterScope() {
    ADF::sFILTERentity = std::string();
    ADF::FilterUPDATE();
    ADF::sExtraInfo = std::string();
  }
};

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// Lines of the kinds a read stores: amounts of every size and sign, none and
// zero; journals with and without a code; days plain, with a time or a zone,
// impossible or in another form.
void Fill(FraudDb& db) {
  const std::vector<std::optional<double>> amounts = {1234.56, -0.05, 0,      0.004,  75,  -200, 9000.1,
                                                      std::nullopt, 1e-7, 31.4, 8.88, 612, -4.2, 1e12};
  const std::vector<std::optional<std::string>> journals = {"J1", "J2", std::nullopt, "", "j1", "Memo"};
  const std::vector<std::optional<std::string>> dates = {
      "2021-04-04", "2021-04-05T10:00:00", "2021-12-25 08:00", "2022-01-01T00:30:00+02:00", "2022-02-30",
      "2022-13-01", "31-12-2022", std::nullopt, "", "2023-04-27", "2023-04-27X", "1999-12-25", "2039-12-26",
      "2024-05-05Z"};
  for (std::uint64_t i = 0; i < 700; ++i) {
    const std::uint64_t h = Mix(i + 1);
    FraudLine l;
    l.amnt = amounts[h % amounts.size()];
    l.jrn = journals[(h >> 8) % journals.size()];
    l.trDt = dates[(h >> 16) % dates.size()];
    l.effDate = dates[(h >> 24) % dates.size()];
    l.company = (h >> 32) % 3 == 0 ? "C2" : "C1";
    db.Add(l);
  }
}

// The digit counts of a plain pass: per journal (NULL left out) its count
// of amounts and of each leading digit of the amount in cents, and the whole.
struct DigitCounts {
  std::array<std::int64_t, 10> whole{};
  std::map<std::string, std::array<std::int64_t, 10>> journals;  // [0]: the lines with an amount
};

DigitCounts PlainDigits(FraudDb& db, const std::string& entity) {
  db::Connection c = db.Open();
  DigitCounts out;
  auto st = c.prepare("SELECT jrnID, amnt FROM Transactieregels" +
                      (entity.empty() ? std::string() : " WHERE " + entity));
  while (st.step()) {
    if (st.isNull(1)) continue;
    // The amount in cents as SQLite writes a number, its first character.
    const std::string cents = c.queryText("SELECT CAST(abs(? * 100) AS TEXT)", st.getDouble(1)).value_or("");
    const int d = cents[0] >= '1' && cents[0] <= '9' ? cents[0] - '0' : 0;
    if (d) ++out.whole[d];
    if (st.isNull(0)) continue;
    auto& j = out.journals[st.getText(0)];
    ++j[0];
    if (d) ++j[d];
  }
  return out;
}

// The day of a stored date as the reports take it.
std::optional<std::string> Day(const std::optional<std::string>& d) {
  if (!d || d->size() < 10 || (d->size() > 10 && (*d)[10] != 'T' && (*d)[10] != ' ')) return std::nullopt;
  return d->substr(0, 10);
}

}  // namespace

TEST(FraudIndicatorIndexes, TablesAreThoseOfPlainPassesWithAndWithoutTheIndexes) {
  FraudDb db;
  Fill(db);
  const std::vector<std::string> entities = {"", "companyIdent IN ('C2')", "companyIdent IN ('ZZ')"};
  const auto reports = [&] {
    std::vector<Table> out;
    for (const std::string& entity : entities) {
      FilterScope filter(entity);
      for (bool perJournal : {false, true}) {
        out.push_back(HeadsAndRows(db.Analyse().DSbenfordLaw(perJournal, false)));
        out.back().push_back({ADF::sExtraInfo.get()});
      }
      out.push_back(HeadsAndRows(db.Analyse().DSdayoftheweek()));
      out.push_back(HeadsAndRows(db.Analyse().DSfeestdagen()));
    }
    return out;
  };
  NotifierRecorder told;
  const std::vector<Table> plain = reports();
  {
    db::Connection c = db.Open();
    analysis::CreateAnalysisIndexes(c);
    ASSERT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('ix_analysis_tr_first_digit_journal', "
                         "'ix_analysis_tr_day', 'ix_analysis_tr_effdate_day')"),
              3);
  }
  EXPECT_EQ(reports(), plain);
  EXPECT_TRUE(told.messages().empty());

  // The counts against passes over the lines written here.
  db::Connection c = db.Open();
  for (std::size_t e = 0; e < entities.size(); ++e) {
    const std::string& entity = entities[e];
    const DigitCounts want = PlainDigits(db, entity);
    const Table& basic = plain[e * 4];
    const Table& journals = plain[e * 4 + 1];
    std::int64_t total = 0;
    for (int d = 1; d <= 9; ++d) total += want.whole[d];
    for (int d = 1; d <= 9; ++d) {
      EXPECT_EQ(basic[d][1], std::to_string(want.whole[d])) << entity << " digit " << d;
      EXPECT_EQ(journals[d][1], std::to_string(want.whole[d])) << entity << " digit " << d;
      for (std::size_t col = 5; col < journals[0].size(); ++col) {
        const std::string jrn = journals[0][col].substr(std::string("%DB ").size());
        const auto it = want.journals.find(jrn);
        const double share = it == want.journals.end() || it->second[0] == 0
                                 ? 0.0
                                 : 100.0 * static_cast<double>(it->second[d]) / static_cast<double>(it->second[0]);
        EXPECT_NEAR(ReadNumber(journals[d][col]), share, 1e-9) << entity << " " << jrn << " digit " << d;
      }
    }
    if (entity.empty()) EXPECT_GT(total, 300);

    // Weekdays: per date column the lines of each weekday of their day.
    std::array<std::int64_t, 7> tr{}, eff{};
    std::int64_t lines = 0;
    auto st = c.prepare("SELECT trDt, effDate FROM Transactieregels" +
                        (entity.empty() ? std::string() : " WHERE " + entity));
    std::map<std::string, std::array<std::int64_t, 2>> perDay;
    while (st.step()) {
      ++lines;
      for (int k = 0; k < 2; ++k) {
        const auto day = Day(st.getOptText(k));
        if (!day) continue;
        ++perDay[*day][k];
        const std::string w = c.queryText("SELECT strftime('%w', ?)", *day).value_or("");
        if (!w.empty()) ++(k == 0 ? tr : eff)[std::stoi(w)];
      }
    }
    const Table& weekdays = plain[e * 4 + 2];
    for (int w = 0; w < 7; ++w) {
      EXPECT_EQ(weekdays[w + 1][1], lines ? std::to_string(tr[w]) : "") << entity << " weekday " << w;
      EXPECT_EQ(weekdays[w + 1][2], lines ? std::to_string(eff[w]) : "") << entity << " weekday " << w;
    }

    // Holidays: each holiday's lines per date column.
    const Table& holidays = plain[e * 4 + 3];
    for (std::size_t r = 1; r < holidays.size(); ++r) {
      const auto it = perDay.find(holidays[r][1]);
      EXPECT_EQ(holidays[r][2], std::to_string(it == perDay.end() ? 0 : it->second[0])) << holidays[r][1];
      EXPECT_EQ(holidays[r][3], std::to_string(it == perDay.end() ? 0 : it->second[1])) << holidays[r][1];
    }
  }
  // The years of valid trDt days only: 2021 to 2023 and 2039 (2024-05-05Z is
  // no stored day, 1999 lies before the years looked at), so four years.
  std::set<std::string> years;
  for (std::size_t r = 1; r < plain[3].size(); ++r) years.insert(plain[3][r][1].substr(0, 4));
  EXPECT_EQ(years, (std::set<std::string>{"2021", "2022", "2023", "2039"}));
}
