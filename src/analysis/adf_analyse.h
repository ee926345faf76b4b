#pragma once
// The analysis service: a caller sets the working database and the inputs an
// analysis reads, calls one operation and receives a new result table. The
// object keeps nothing between calls but its properties, so one object may
// serve several calls in turn; each call opens and closes its own connection.
//
// The fraud, RGS statement and payroll/point-of-sale/trip operations of this
// service live with their own subsystems and join this class there.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::database {
class TaskControl;
}

class ADFanalyse {
 public:
  virtual ~ADFanalyse() = default;

  // ---- inputs ----
  std::filesystem::path fDatabase;  // the working database; empty means unset
  std::string accID;                // number 25: several codes joined by "|"
  std::string Trnr;
  std::string docRef;
  std::int64_t getal = 0;
  std::string amnt;
  std::string custSupID;
  std::string dayofweek;  // a date restriction made by WeekdaySelector or DateSelector
  std::string period;
  // Number 5: the lines without a period (NULL or empty), as the column "P"
  // of the period balance holds them; an empty `period` alone restricts nothing.
  bool withoutPeriod = false;
  std::string jrnID;
  std::string FiscalYear;
  // Numbers 5 and 6: the company, year, period (as the extended trial
  // balance shows periods) and journal of the row a drill-down starts from;
  // unset: any.
  std::optional<std::string> rowCompany, rowYear, rowPeriod, rowJournal;
  // With FiscalYear: the administration of a payroll or point-of-sale row
  // (its company and year columns) whose lines a drill-down opens; neither
  // set means every administration.
  std::string CompanyIdent;
  std::string bankAccNr;
  std::string XASlooncomp;
  std::string XASwknrNR;
  std::string rgsCode;  // a prefix of RGS codes; "E" for accounts without one
  std::vector<std::string> sZoektermen;
  std::string Zoekterm;
  std::string uur;
  std::string empID;
  std::string registerID;
  std::string artID;
  std::string artGroupID;
  // Number 10, beside the one filter above: the location, till and day of
  // the row a drill-down starts from (unset: any).
  std::optional<std::string> rowLocation, rowTill, rowDay;
  // Level at which mapping codes are cut; below 2 acts as 1. Number 9 also
  // reads it, so a drill-down lists exactly the lines of its overview row
  // (0: the level is taken from the code itself).
  std::int64_t iMappingLevel = 0;
  std::string sMappingnr;  // "[ONGEMAPT]" and "[ONBEKEND]" are the overviews' markers
  std::int64_t iRiskScore = 0;
  std::string sFlag;

  // ---- operations ----
  // One numbered analysis; an empty table (no heads) on any failure and for
  // a number without an analysis.
  virtual Dataset DSanalyse(std::int64_t number);
  // The relation card; a statement the database rejects throws db::Error.
  virtual Dataset DSrelationDetails(const std::string& relation);
  // Payroll (XAS), point-of-sale (XAA) and trip (XAR) overviews by number;
  // an empty table (no heads) when the data lacks their tables.
  virtual Dataset DSanalyseXAS(std::int64_t number);
  virtual Dataset DSanalyseXAA(std::int64_t number);
  virtual Dataset DSanalyseXAR(std::int64_t number);
  // The employer card (Element, Inhoud, Uitleg) and the premium burden
  // (Element, Uitleg, Waarde): the heads alone when the data has no payroll
  // tables, no heads when the database cannot be opened.
  virtual Dataset DSxasInhoudingsplichtige();
  virtual Dataset DSxasPremies();
  // The employee card (Element, Inhoud, Uitleg) of a personnel number: the
  // heads alone when the data has no employees, no heads when the database
  // cannot be opened. A later section that fails throws db::Error.
  virtual Dataset DSxasWerknemer(const std::string& employee);
  // The payroll details matrix; no heads when the database cannot be opened.
  // A database without payroll tables throws db::Error.
  virtual Dataset DSxasDetails();
  // The registration record of a licence plate (Element, Inhoud) from the
  // vehicle authority's service; failures are told to the user.
  virtual Dataset DSGetKentekenGegevensViaRDW(const std::string& plate);
  // Master-data lists 1 to 7.
  virtual Dataset DSbasics(std::int64_t list);
  // Mapping overviews 1 (overall), 2 (per entity) and 3 (per journal).
  virtual Dataset DSanalyseMapping(std::int64_t overview);

  // Eight ratios per period from balances by RGS code, cumulated per fiscal
  // year within the main filter. A failing statement throws db::Error.
  Dataset DSrgsRATIO();
  // The same table with the labels of rows 7 and 8 worded apart and without
  // the check for accounts lacking an RGS code.
  Dataset DSbeneishMscore();
  // Balance sheet and income statement: one row per RGS code with its
  // level-2 and level-3 headings from the reference chart.
  Dataset DSrgsFS();
  // True when every ledger account carries an RGS code.
  bool bRGScompleetCHECK() const;
  // ---- fraud indicators ----
  // One public holiday: its date ("yyyy-mm-dd") and Dutch name.
  struct Feestdag {
    std::string datum;
    std::string naam;
    bool operator==(const Feestdag&) const = default;
  };
  // The Dutch public holidays of a year in calendar order of their rule;
  // two holidays on one date stay two entries.
  std::vector<Feestdag> FeestdagenNL(std::int64_t year) const;
  // The national public holidays of a country (two-letter code) that the
  // program can compute, by fixed dates and Easter (Western or, for
  // Romania, Orthodox), under Dutch names; empty for a country it does not
  // know (see KentFeestdagen).
  std::vector<Feestdag> Feestdagen(std::string_view country, std::int64_t year) const;
  static bool KentFeestdagen(std::string_view country);
  // Leading-digit counts against Benford's law; the verdict goes to sExtraInfo.
  virtual Dataset DSbenfordLaw(bool perJournal, bool fromDataset);
  virtual Dataset DSdayoftheweek();
  virtual Dataset DSfeestdagen();
  virtual Dataset DSrondeBedragen(std::int64_t unit);
  // Fills sZoektermen with the terms of the switched-on groups.
  void LaadZoektermenFraude();
  // Term counts and matching lines; nullopt when the working database cannot
  // be opened. A failing statement throws db::Error; a cancel through the
  // control throws TaskCancelled.
  std::optional<Dataset> DSzoektermenFIN(const sorvex::database::TaskControl* control = nullptr);
  std::optional<Dataset> DSzoektermdetailsFIN(const sorvex::database::TaskControl* control = nullptr);

  // The values of `dayofweek`: the weekday (0 Sunday to 6 Saturday) or the
  // calendar date ("yyyy-mm-dd") that the line's date column (trDt or
  // effDate) must show. The value is bound when the analysis runs.
  static std::string WeekdaySelector(std::string_view dateColumn, std::string_view weekday);
  static std::string DateSelector(std::string_view dateColumn, std::string_view date);

  // The SQL expression that cuts a mapping code (column) at a level; levels
  // below 2 act as 1. Column and separator come from the calling code.
  static std::string BuildMapLevelExpr(const std::string& column, const std::string& separator,
                                       std::int64_t level);

 private:
  static std::string BerekenPaaszondag(std::int64_t year);
  static std::map<std::int64_t, std::string> SuikerfeestDatums();
  static std::string Repeat(const std::string& text, std::int64_t count);
};
