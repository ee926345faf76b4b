// "Transacties op feestdagen" checks each administration against its own
// country's public holidays where the program knows them, and names every
// administration it checked against the Dutch calendar instead. The
// calendars are checked against published dates; the counts against the
// test's own count of the lines it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/risk_classification.h"
#include "core/db.h"
#include "database/task_control.h"
#include "support/settings_fixture.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "jobs/job_worker.h"
#include "support/dataset_lines.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Swap;
using sorvex::test::WriteFile;

// Published dates, one or two per calendar, and days a calendar must not
// hold.
TEST(HolidayCalendars, EachCountryHasItsOwnDays) {
  struct HolidayCase {
    std::string country;
    std::int64_t year;
    std::vector<std::string> has;   // "yyyy-mm-dd name"
    std::vector<std::string> lacks;  // dates
  };
  const std::vector<HolidayCase> cases = {
      {"NO", 2024, {"2024-03-28 Witte Donderdag", "2024-03-29 Goede Vrijdag", "2024-05-17 Grondwetsdag"}, {"2024-04-27"}},
      {"DE", 2024, {"2024-10-03 Dag van de Duitse Eenheid", "2024-03-29 Goede Vrijdag"}, {"2024-04-27", "2024-05-05"}},
      {"BE", 2024, {"2024-07-21 Nationale feestdag", "2024-04-01 Paasmaandag", "2024-11-11 Wapenstilstand"}, {"2024-12-26"}},
      {"FR", 2024, {"2024-07-14 Nationale feestdag", "2024-05-20 Pinkstermaandag", "2024-05-08 Dag van de Overwinning 1945"},
       {"2024-12-26"}},
      {"PT", 2024, {"2024-05-30 Sacramentsdag", "2024-06-10 Dag van Portugal", "2024-03-29 Goede Vrijdag"}, {}},
      {"PT", 2014, {"2014-04-25 Dag van de Vrijheid"}, {"2014-06-19", "2014-10-05", "2014-11-01", "2014-12-01"}},
      {"RO", 2024, {"2024-05-05 Pasen (orthodox)", "2024-05-03 Goede Vrijdag (orthodox)", "2024-06-24 Tweede Pinksterdag (orthodox)",
                    "2024-12-01 Nationale feestdag"},
       {"2024-03-31"}},
      {"RO", 2023, {"2023-04-16 Pasen (orthodox)", "2023-01-24 Dag van de Unie"}, {"2023-01-06"}},
      {"RO", 2025, {"2025-04-20 Pasen (orthodox)"}, {}},
      {"NL", 2024, {"2024-04-27 Koningsdag", "2024-05-05 Bevrijdingsdag"}, {"2024-03-29"}},
  };
  const ADFanalyse a;
  for (const auto& c : cases) {
    ASSERT_TRUE(ADFanalyse::KentFeestdagen(c.country)) << c.country;
    std::vector<std::string> days;
    for (const auto& f : a.Feestdagen(c.country, c.year)) days.push_back(f.datum + " " + f.naam);
    for (const auto& h : c.has)
      EXPECT_NE(std::find(days.begin(), days.end(), h), days.end()) << c.country << " " << c.year << " " << h;
    for (const auto& d : c.lacks)
      for (const auto& day : days) EXPECT_NE(day.substr(0, 10), d) << c.country << " " << c.year;
  }
  EXPECT_FALSE(ADFanalyse::KentFeestdagen("US"));
  EXPECT_FALSE(ADFanalyse::KentFeestdagen(""));
}

// A company of a country, with one booking (two lines) on `day`.
std::string NationalCompany(const std::string& ident, const std::string& name, const std::string& country,
                    const std::string& day) {
  std::string text = sorvex::test::SmallXaf32(name);
  Swap(text, "<companyIdent>K1<", "<companyIdent>" + ident + "<");
  Swap(text, "<taxRegistrationCountry>NL</taxRegistrationCountry>",
       country.empty() ? std::string() : "<taxRegistrationCountry>" + country + "</taxRegistrationCountry>");
  for (int i = 0; i < 3; ++i) Swap(text, "2024-01-05", day);
  return text;
}

class HolidaysPerCountry : public sorvex::test::DataFolderReadTest {
 protected:
  void SetUp() override {
    DataFolderReadTest::SetUp();
    ADF::bOPTIONaddrelationType = false;
    ADF::sExtraInfo = std::string();
  }
  void TearDown() override {
    ADF::sExtraInfo = std::string();
    DataFolderReadTest::TearDown();
  }
  // The risk classification with only its holiday flag on: per value of
  // `key` (a column of the lines `t`), the flag and the count of lines.
  sorvex::test::Rows HolidayFlags(const std::string& key) {
    sorvex::test::SettingsFixture settings;
    ADF::sSHARE = std::string("feestdag|true|date|T|fct_feestdag|1");
    sorvex::database::TaskControl control;
    ADFfinRiskclassification risk;
    const bool built = risk.BuildRiskClassification(false, control, working).ok();
    ADF::sSHARE = std::string();
    EXPECT_TRUE(built);
    return Query("SELECT " + key + ", r.flag_holiday, count(*) FROM RisicoclassificatieTR r JOIN "
                 "Transactieregels t ON t.rowid = r.trRowID GROUP BY 1, 2 ORDER BY 1");
  }
  // The rows of the report, by date and name, with their cells after the
  // first two.
  std::map<std::string, std::vector<std::string>> Holidays() {
    ADF::sExtraInfo = std::string();
    ADFanalyse a;
    a.fDatabase = working;
    const Dataset ds = a.DSfeestdagen();
    std::map<std::string, std::vector<std::string>> out;
    for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
      std::vector<std::string> rest;
      for (std::int64_t c = 3; c <= ds.colcount; ++c) rest.push_back(ds.GetCell(r, c));
      std::string key = ds.GetCell(r, 2) + " " + ds.GetCell(r, 1);
      if (ds.colcount > 4) key += " " + ds.GetCell(r, 6);
      out[key] = rest;
    }
    return out;
  }
};

TEST_F(HolidaysPerCountry, ANorwegianCompanyIsCheckedAgainstNorwegianHolidays) {
  // Good Friday 2024 is a Norwegian holiday, no Dutch one; King's Day the
  // other way round.
  WriteFile(dir / "noors.xaf", NationalCompany("999999999", "Selskapet AS", "NO", "2024-03-29"));
  // The Dutch company books on Good Friday too: no holiday of its own.
  std::string dutch = NationalCompany("K2", "Molen BV", "NL", "2024-03-29");
  Swap(dutch, "12.50", "20.00");
  WriteFile(dir / "nl.xaf", dutch);
  WriteFile(dir / "geen.xaf", NationalCompany("K3", "Zonder Land BV", "", "2024-04-27"));
  WriteFile(dir / "vs.xaf", NationalCompany("K4", "Acme Inc", "US", "2024-07-04"));

  ASSERT_NE(sorvex::test::ReadAsTheWindow({dir / "noors.xaf"}, working, true, false), JobEnd::Failed);
  auto rows = Holidays();
  ASSERT_EQ(rows.size(), ADFanalyse().Feestdagen("NO", 2024).size());
  EXPECT_EQ(rows.at("2024-03-29 Goede Vrijdag"), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(rows.count("2024-04-27 Koningsdag"), 0u);
  EXPECT_EQ(ADF::sExtraInfo.get(), "");

  // Beside a Dutch company: each its own calendar and its own lines, and a
  // drill-down lists exactly the lines its row counts.
  ASSERT_NE(sorvex::test::ReadAsTheWindow({dir / "noors.xaf", dir / "nl.xaf"}, working, false, true), JobEnd::Failed);
  rows = Holidays();
  EXPECT_EQ(rows.size(), ADFanalyse().Feestdagen("NO", 2024).size() + ADFanalyse().FeestdagenNL(2024).size());
  EXPECT_EQ(rows.at("2024-03-29 Goede Vrijdag 999999999"), (std::vector<std::string>{"2", "2", "NO", "999999999", "2024"}));
  EXPECT_EQ(rows.at("2024-04-27 Koningsdag K2"), (std::vector<std::string>{"0", "0", "NL", "K2", "2024"}));
  EXPECT_EQ(rows.count("2024-04-27 Koningsdag 999999999"), 0u);
  EXPECT_EQ(rows.count("2024-03-29 Goede Vrijdag K2"), 0u);
  for (const auto& [company, day] : {std::pair{"999999999", "2024-03-29"}, std::pair{"K2", "2024-03-29"}}) {
    ADFanalyse a;
    a.fDatabase = working;
    a.dayofweek = ADFanalyse::DateSelector("trDt", day);
    a.rowCompany = company;
    a.rowYear = "2024";
    EXPECT_EQ(a.DSanalyse(9).rowcount, 2) << company;
  }
  EXPECT_EQ(ADF::sExtraInfo.get(), "");

  // The risk classification's holiday flag: the Norwegian lines on Good
  // Friday, not the Dutch ones of the same day.
  EXPECT_EQ(HolidayFlags("t.companyIdent"), (sorvex::test::Rows{{"999999999", "1", "2"}, {"K2", "0", "2"}}));

  // A file without a country, and a country whose holidays the program does
  // not know: checked against the Dutch calendar, and named.
  ASSERT_NE(sorvex::test::ReadAsTheWindow({dir / "geen.xaf", dir / "vs.xaf"}, working, false, true), JobEnd::Failed);
  rows = Holidays();
  EXPECT_EQ(rows.at("2024-04-27 Koningsdag").at(0), "2");
  EXPECT_EQ(ADF::sExtraInfo.get(),
            "Let op: getoetst aan de Nederlandse feestdagen, want het bestand noemt geen land: Zonder Land BV "
            "(boekjaar 2024).\nLet op: getoetst aan de Nederlandse feestdagen, want Sorvex kent de feestdagen van "
            "hun land niet: Acme Inc (boekjaar 2024) (land US).");
}

// A FEC file names no country, but the format is French: its lines are
// checked against the French holidays, and the note says why.
TEST_F(HolidaysPerCountry, AFecFileIsCheckedAgainstFrenchHolidays) {
  auto entry = [](const char* number, const char* day) {
    return std::string("<ecriture><EcritureNum>") + number + "</EcritureNum><EcritureDate>" + day +
           "</EcritureDate><ValidDate>" + day + "</ValidDate><ligne><CompteNum>401</CompteNum><Debit>10.00</Debit></ligne><ligne><CompteNum>606"
           "</CompteNum><Credit>10.00</Credit></ligne></ecriture>";
  };
  // 14 July is French, 27 April Dutch only.
  WriteFile(dir / "fec.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>"
                             "2024-12-31</DateCloture><journal><JournalCode>VT</JournalCode>" +
                                 entry("1", "2024-07-14") + entry("2", "2024-04-27") +
                                 "</journal></exercice></comptabilite>\n");
  ASSERT_NE(sorvex::test::ReadAsTheWindow({dir / "fec.xml"}, working, true, false), JobEnd::Failed);
  const auto rows = Holidays();
  ASSERT_EQ(rows.size(), ADFanalyse().Feestdagen("FR", 2024).size());
  EXPECT_EQ(rows.at("2024-07-14 Nationale feestdag").at(0), "2");
  EXPECT_EQ(rows.count("2024-04-27 Koningsdag"), 0u);
  EXPECT_EQ(ADF::sExtraInfo.get(),
            "Let op: getoetst aan de Franse feestdagen, want het bestand is een FEC-bestand en noemt geen land: "
            "FEC01 (boekjaar 2024).");

  // The risk classification's holiday flag goes by the same calendar.
  EXPECT_EQ(HolidayFlags("t.trDt"), (sorvex::test::Rows{{"2024-04-27", "0", "2"}, {"2024-07-14", "1", "2"}}));
}

}  // namespace
