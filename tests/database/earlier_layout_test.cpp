// Working databases of payroll, point-of-sale and trip files as the previous
// versions of the program left them, opened by this one. The files are read
// side by side as the window's job reads them; the database is then laid out
// as the earlier version laid it out (its tables kept under
// tests/data/database/earlier, every row where it was) and brought up to
// date. Each row must be given back to the administration a fresh read gives
// it, and every overview show what it shows after a fresh read; where the
// rows cannot be told apart, nothing is lost and the user is told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "app/current_file.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/administration_split.h"
#include "database/import_summary.h"
#include "database/migration.h"
#include "jobs/job_worker.h"
#include "support/dataset_lines.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/text_swaps.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using jobs::JobEnd;

std::string Payroll() { return ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml"); }

// Another employer numbering its staff as the first does.
std::string OtherEmployer() {
  return Replaced(Payroll(), {{"001234567L01", "009876543L01"},
                              {"Voorbeeld Loon BV", "Ander Loon BV"},
                              {"<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>"},
                              {"<Bdr>2100.00</Bdr>", "<Bdr>2150.40</Bdr>"}});
}

// The same employer a year earlier, with the same staff and periods.
std::string EarlierYear() {
  return Replaced(Payroll(), {{"2025-", "2024-"},
                              {"<Bljr>2025</Bljr>", "<Bljr>2024</Bljr>"},
                              {"<Bdr>1000.00</Bdr>", "<Bdr>1250.00</Bdr>"},
                              {"<Bdr>1500.25</Bdr>", "<Bdr>1400.75</Bdr>"}});
}

// A shop's day as point-of-sale software writes it: sales on the credit
// side, a return on the debit side.
std::string Shop(const std::string& company, const std::string& amount) {
  const auto line = [&](const std::string& nr, const std::string& side, const std::string& ex) {
    return "<ctLine><nr>" + nr + "</nr><lineID>" + nr + "</lineID><artGroupID>G1</artGroupID><artID>A1</artID>"
           "<qnt>1</qnt><lineAmntIn>" + ex + "</lineAmntIn><lineAmntEx>" + ex + "</lineAmntEx><amntTp>" + side +
           "</amntTp><empID>E1</empID><lineDate>2025-03-01</lineDate><lineTime>09:00:00</lineTime></ctLine>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>2025</fiscalYear><startDate>2025-03-01</startDate><endDate>2025-03-01</endDate>"
         "<curCode>EUR</curCode><dateCreated>2025-03-02</dateCreated><softwareDesc>Kassa</softwareDesc>"
         "<softwareVersion>1</softwareVersion></header><company><companyIdent>" + company +
         "</companyIdent><companyName>Winkel " + company + "</companyName><employees><employee><empID>E1</empID>"
         "<firstName>Anna</firstName><surname>Aa</surname></employee></employees><articles><article><artID>A1"
         "</artID><artGroupID>G1</artGroupID><artDesc>Brood</artDesc></article></articles><location><name>Winkel"
         "</name><cashregister><registerID>1</registerID><regDesc>Kassa</regDesc><cashtransaction><nr>1</nr>"
         "<transID>X1</transID><transType>V</transType><transAmntIn>" + amount + "</transAmntIn><amntTp>C</amntTp>"
         "<empID>E1</empID><transDate>2025-03-01</transDate><transTime>09:00:00</transTime>" + line("1", "C", amount) + line("2", "D", "1.00") +
         "</cashtransaction></cashregister></location></company></auditfile>\n";
}

// One employer's trips; `pois` the points of interest it lists. Its drivers,
// vehicles and trips are numbered by the employer's first letter: the
// earlier layout kept one of each number in the whole database.
std::string Trips(const std::string& employer, const std::string& year, const std::vector<std::string>& pois,
                  const std::string& odo = "1000") {
  const auto trip = [&](const std::string& id, const std::string& odo) {
    return "<trip><tripID>" + id + "</tripID><vehicleID>V" + employer.substr(0, 1) + "</vehicleID><driverID>D" +
           employer.substr(0, 1) + "</driverID><tripDistance>10"
           "</tripDistance><start><pointDateTime>" + year + "-02-01T08:00:00</pointDateTime><lat>52</lat><lon>5"
           "</lon><odo>" + odo + "</odo></start><end><pointDateTime>" + year + "-02-01T09:00:00</pointDateTime>"
           "<lat>52</lat><lon>5</lon></end><point><pointDateTime>" + year + "-02-01T08:00:00</pointDateTime><lat>"
           "52</lat><lon>5</lon><odo>" + odo + "</odo></point><point><pointDateTime>" + year +
           "-02-01T09:00:00</pointDateTime><lat>52.1</lat><lon>5.1</lon></point></trip>";
  };
  std::string poiList;
  for (const auto& p : pois)
    poiList += "<poi><poiID>" + p + "</poiID><poiType>1</poiType><address><streetname>Straat</streetname>"
               "<postalCode>1234AB</postalCode><city>Stad</city><country>NL</country></address></poi>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">"
         "<header><fileFormat>XAR</fileFormat><fileFormatVersion>1.2</fileFormatVersion><reportingStartDateTime>" +
         year + "-01-01T00:00:00</reportingStartDateTime><reportingEndDateTime>" + year +
         "-12-31T23:59:59</reportingEndDateTime></header><employer><employerName>" + employer +
         "</employerName><registrationNr>" + employer + "-nr</registrationNr></employer><drivers><driver><driverID>D" +
         employer.substr(0, 1) + "</driverID><familyName>Rijder</familyName></driver></drivers><vehicles><vehicle>"
         "<vehicleID>V" + employer.substr(0, 1) + "</vehicleID><vehicleRegistrationNr>AB-12-CD</vehicleRegistrationNr>"
         "</vehicle></vehicles><trips>" + trip("T1" + employer.substr(0, 1), odo) +
         trip("T2" + employer.substr(0, 1), odo + "5") + "</trips><pois>" + poiList + "</pois></auditfile>\n";
}

using Table = std::map<std::string, std::vector<std::string>>;

class EarlierLayout : public WindowReadTest {
 protected:
  void SetUp() override {
    WindowReadTest::SetUp();
    ADF::bDeleteSpecial = false;
  }

  fs::path Write(const std::string& name, const std::string& text) {
    WriteFile(dir / name, text);
    return dir / name;
  }
  // Separate administrations, as the window's job reads them.
  void Read(std::vector<fs::path> files) {
    ASSERT_EQ(ReadAsTheWindow(std::move(files), working, false, true), JobEnd::Completed)
        << ErrorModule::ReportText();
  }
  // Every row of every table of the set: its rowid, its administration and
  // its values.
  Table Rows(const std::string& layout) const {
    db::Connection c(working, db::OpenMode::ReadOnly);
    Table out;
    for (const auto& [name, ddl] : Layout(layout)) {
      if (name == "Generiek" || !c.tableExists(name)) continue;
      std::vector<std::string> columns;
      for (const auto& col : c.columns(name)) columns.push_back(col.name);
      // A column added by the upgrade stands last: compared by name.
      std::sort(columns.begin(), columns.end());
      std::string sql = "SELECT rowid";
      for (const auto& col : columns) sql += ", quote(" + db::quoteIdent(col) + ")";
      auto st = c.prepare(sql + " FROM " + db::quoteIdent(name) + " ORDER BY rowid");
      while (st.step()) {
        std::string row = st.getText(0);
        for (int i = 1; i < st.columnCount(); ++i) row += "|" + columns[i - 1] + "=" + st.getText(i);
        out[name].push_back(row);
      }
    }
    return out;
  }
  static std::vector<std::pair<std::string, std::string>> Layout(const std::string& name) {
    std::ifstream in(fs::path(SORVEX_TEST_FIXTURES) / "database" / "earlier" / (name + ".tsv"));
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string line; std::getline(in, line);) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    EXPECT_FALSE(out.empty()) << name;
    return out;
  }
  // The database as the earlier version left it: each table in its earlier
  // layout with its rows where they were; the identity table without what
  // was added since, when `identities` says it had one at all.
  void Age(const std::string& layout, bool unnumbered) {
    db::Connection c(working, db::OpenMode::ReadWrite);
    db::Transaction tx(c);
    for (const auto& [name, ddl] : Layout(layout)) {
      if (name == "Generiek" || !c.tableExists(name)) continue;
      std::string old = ddl;
      old.replace(old.find("CREATE TABLE " + name), 13 + name.size(), "CREATE TABLE svx_earlier");
      c.exec(old);
      std::vector<std::string> common;
      bool alias = false;
      for (const auto& col : c.columns("svx_earlier")) {
        if (!c.columnExists(name, col.name)) continue;
        common.push_back(db::quoteIdent(col.name));
        if (col.name == "tripDetailPointID") alias = true;
      }
      std::string cols;
      for (const auto& col : common) cols += (cols.empty() ? "" : ", ") + col;
      const std::string rowid = alias ? "" : "rowid, ";
      // The earlier keys refused what the earlier reader could not store.
      c.exec("INSERT OR IGNORE INTO svx_earlier (" + rowid + cols + ") SELECT " + rowid + cols + " FROM " +
             db::quoteIdent(name) + " ORDER BY rowid");
      c.exec("DROP TABLE " + db::quoteIdent(name));
      c.exec("ALTER TABLE svx_earlier RENAME TO " + db::quoteIdent(name));
    }
    if (unnumbered) {
      c.exec("CREATE TABLE svx_earlier (headerRow INTEGER, kind TEXT, companyIdent TEXT, fiscalYear TEXT, "
             "companyKey TEXT, companyName TEXT, periodStart TEXT, periodEnd TEXT, fingerprint TEXT, lineRow INTEGER)");
      c.exec("INSERT INTO svx_earlier SELECT headerRow, kind, companyIdent, fiscalYear, companyKey, companyName, "
             "periodStart, periodEnd, fingerprint, lineRow FROM Administraties ORDER BY rowid");
      c.exec("DROP TABLE Administraties");
      c.exec("ALTER TABLE svx_earlier RENAME TO Administraties");
    }
    tx.commit();
  }
  std::int64_t Count(const std::string& sql) const {
    db::Connection c(working, db::OpenMode::ReadOnly);
    return c.queryInt(sql);
  }
};

// What every analysis of the kind shows, row by row.
std::vector<std::vector<std::string>> Overviews(const fs::path& database, const std::string& kind) {
  std::vector<std::vector<std::string>> out;
  const auto add = [&](const std::function<Dataset(ADFanalyse&)>& run) {
    ADFanalyse a;
    a.fDatabase = database;
    out.push_back(Lines(run(a)));
  };
  if (kind == "SAL") {
    for (const std::int64_t n : {1, 2, 4, 6, 7, 9, 21, 29}) add([n](ADFanalyse& a) { return a.DSanalyseXAS(n); });
    add([](ADFanalyse& a) { return a.DSxasInhoudingsplichtige(); });
    add([](ADFanalyse& a) { return a.DSxasPremies(); });
  } else if (kind == "POS") {
    for (const std::int64_t n : {1, 2, 3, 4, 5, 10, 20}) add([n](ADFanalyse& a) { return a.DSanalyseXAA(n); });
  } else {
    for (const std::int64_t n : {1, 2, 3}) add([n](ADFanalyse& a) { return a.DSanalyseXAR(n); });
  }
  return out;
}

struct Pair {
  const char* name;
  std::string kind, layout;  // main kind, earlier layout of its tables
  std::string first, second;
  const char* extension;
};

// Two administrations read side by side: after the upgrade every row has
// the administration a fresh read gives it, and every overview is as after
// a fresh read.
TEST_F(EarlierLayout, EveryRowGoesBackToItsAdministration) {
  const std::vector<Pair> pairs = {
      {"two employers with the same staff numbers", "SAL", "unnumbered_sal", Payroll(), OtherEmployer(), ".xml"},
      {"two years of one employer", "SAL", "unnumbered_sal", Payroll(), EarlierYear(), ".xml"},
      {"two shops", "POS", "unnumbered_pos", Shop("K1", "10.00"), Shop("K2", "25.50"), ".xml"},
      {"two employers' trips", "RIT", "unnumbered_rit", Trips("Eerste", "2024", {}),
       Trips("Tweede", "2024", {}, "2000"), ".xml"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    fs::remove_all(data);
    fs::create_directories(data);
    Read({Write(std::string("a") + p.extension, p.first), Write(std::string("b") + p.extension, p.second)});
    const Table fresh = Rows(p.layout);
    ASSERT_GT(Count("SELECT count(DISTINCT administratie) FROM Algemeen"), 1);
    const auto overviews = Overviews(working, p.kind);
    Age(p.layout, true);
    ASSERT_FALSE(db::Connection(working, db::OpenMode::ReadOnly).columnExists("Algemeen", "administratie"));

    const auto report = database::MigrateWorkingDatabase(working, p.kind);
    EXPECT_TRUE(report.opened);
    EXPECT_THAT(report.stepsRun, ::testing::Contains(10));
    EXPECT_EQ(report.administrations, 2);
    EXPECT_FALSE(report.mixedNow);
    EXPECT_EQ(report.notice, "");
    // Whole rows: the same values, the same administration, nothing added.
    const Table upgraded = Rows(p.layout);
    for (const auto& [table, rows] : fresh) {
      SCOPED_TRACE(table);
      EXPECT_EQ(upgraded.at(table), rows);
    }
    EXPECT_EQ(Overviews(working, p.kind), overviews);
    // Brought up to date once: a second opening changes nothing.
    EXPECT_THAT(database::MigrateWorkingDatabase(working, p.kind).stepsRun, ::testing::Not(::testing::Contains(10)));
    EXPECT_EQ(Rows(p.layout), upgraded);
  }
}

// Where the order of the rows leaves more than one way to give them back
// (two trip files whose points of interest share nothing), those rows stay
// of the first administration as the earlier version showed them, nothing
// is lost, and the user is told which and to read the files again, every
// time the database is opened, until they are. Where the lines themselves
// cannot be told apart, every row stays of the first.
TEST_F(EarlierLayout, RowsThatCannotBeToldApartStayAndTheUserIsTold) {
  Read({Write("a.xml", Trips("Eerste", "2024", {"P1"})), Write("b.xml", Trips("Tweede", "2024", {"P2"}, "2000"))});
  const Table fresh = Rows("unnumbered_rit");
  Age("unnumbered_rit", true);
  const auto report = database::MigrateWorkingDatabase(working, "RIT");
  EXPECT_TRUE(report.mixedNow);
  EXPECT_THAT(report.notice, ::testing::HasSubstr("behalve die in Pois: die staan alle bij de eerste administratie"));
  EXPECT_THAT(report.notice, ::testing::HasSubstr("Lees de auditfiles opnieuw in"));
  const Table upgraded = Rows("unnumbered_rit");
  for (const auto& [table, rows] : fresh) {
    SCOPED_TRACE(table);
    if (table != "Pois") {
      EXPECT_EQ(upgraded.at(table), rows);
      continue;
    }
    ASSERT_EQ(upgraded.at(table).size(), rows.size());
    EXPECT_EQ(Count("SELECT count(*) FROM " + table + " WHERE administratie IS NOT 1"), 0);
  }
  const auto again = database::MigrateWorkingDatabase(working, "RIT");
  EXPECT_FALSE(again.mixedNow);
  EXPECT_EQ(again.notice, report.notice);
  // The window says it once in a run of the program, not at every refresh.
  const std::string shown = app::BringShownDatabaseUpToDate(working, "RIT");
  EXPECT_TRUE(shown.empty() || shown == report.notice);
  EXPECT_EQ(app::BringShownDatabaseUpToDate(working, "RIT"), "");
  // A payroll database whose identities never recorded where the lines end.
  fs::remove_all(data);
  fs::create_directories(data);
  Read({Write("a.xml", Payroll()), Write("b.xml", OtherEmployer())});
  Age("unnumbered_sal", true);
  db::Connection(working, db::OpenMode::ReadWrite).exec("UPDATE Administraties SET lineRow = NULL");
  const auto payroll = database::MigrateWorkingDatabase(working, "SAL");
  EXPECT_TRUE(payroll.mixedNow);
  EXPECT_THAT(payroll.notice, ::testing::HasSubstr("niet meer per administratie uit elkaar te halen"));
  for (const char* table : {"Algemeen", "werknemer", "loontijdvak", "wknrLooncomponent", "adressen"})
    EXPECT_EQ(Count(std::string("SELECT count(*) FROM ") + table + " WHERE administratie IS NOT 1"), 0) << table;
  EXPECT_GT(Count("SELECT count(*) FROM wknrLooncomponent"), 0);
}

// The earlier reader stored a period or transaction that two parts of a
// set both hold once per part. Its lines cannot be told from lines a file
// holds twice: nothing is removed, and the user is told to read the files
// again, at every opening until they are.
TEST_F(EarlierLayout, PartsTheEarlierReaderStoredTwiceAreNamed) {
  struct Case {
    const char* kind;
    std::string layout, file, repeat;
  };
  const std::vector<Case> cases = {
      {"SAL", "unnumbered_sal", Payroll(),
       "INSERT INTO loontijdvak SELECT * FROM loontijdvak WHERE Prdnr = '1'; INSERT INTO wknrLooncomponent SELECT * "
       "FROM wknrLooncomponent WHERE Prdnr = '1'"},
      {"POS", "unnumbered_pos", Shop("K1", "10.00"),
       "INSERT INTO Kassatransacties SELECT * FROM Kassatransacties; INSERT INTO Kassatransactieregels SELECT * "
       "FROM Kassatransactieregels"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    fs::remove_all(data);
    fs::create_directories(data);
    Read({Write("a.xml", k.file)});
    Age(k.layout, true);
    db::Connection(working, db::OpenMode::ReadWrite).exec(k.repeat);
    const Table before = Rows(k.layout);
    const auto report = database::MigrateWorkingDatabase(working, k.kind);
    EXPECT_THAT(report.notice, ::testing::HasSubstr("twee keer opsloeg"));
    EXPECT_THAT(report.notice, ::testing::HasSubstr("Lees de auditfiles opnieuw in"));
    // Nothing removed: every row the earlier version stored is there.
    const Table upgraded = Rows(k.layout);
    for (const auto& [table, rows] : before) EXPECT_EQ(upgraded.at(table).size(), rows.size()) << table;
    EXPECT_EQ(database::MigrateWorkingDatabase(working, k.kind).notice, report.notice);
  }
}

// A year-end bonus both years' files list but only the later one pays.
std::string BonusListed(const std::string& xml) {
  return Replaced(xml, {{"</Lnadm>", "<Lncmp><IdLncmp>L090</IdLncmp><OmsLncmp>Eindejaarsuitkering</OmsLncmp>"
                                     "<LncmpCd>05</LncmpCd><WzBlCd>B</WzBlCd><BrutoNetto>J</BrutoNetto></Lncmp>"
                                     "</Lnadm>"}});
}
std::string BonusPaid(const std::string& xml) {
  return Replaced(BonusListed(xml), {{"<LnPrLncmp><IdLncmp>L001</IdLncmp><Bdr>2000.50</Bdr></LnPrLncmp>",
                                      "<LnPrLncmp><IdLncmp>L001</IdLncmp><Bdr>2000.50</Bdr></LnPrLncmp><LnPrLncmp>"
                                      "<IdLncmp>L090</IdLncmp><Bdr>750.00</Bdr></LnPrLncmp>"}});
}
// A pool car the employer's file lists but none of its trips uses, before
// or after the car its trips use.
std::string PoolCar(const std::string& xml, bool first) {
  const std::string car = "<vehicle><vehicleID>VP</vehicleID><vehicleRegistrationNr>PP-01-PP</vehicleRegistrationNr>"
                          "</vehicle>";
  return first ? Replaced(xml, {{"<vehicles>", "<vehicles>" + car}}) : Replaced(xml, {{"</vehicles>", car + "</vehicles>"}});
}

// A master row that its own file lists and no line of that file uses (a
// wage component only the other year pays, a car nobody drove) goes back
// with its file: every row and overview is that of a fresh read. Only where
// its place leaves two administrations is it named, and no figure depends
// on it.
TEST_F(EarlierLayout, MasterRowsNoLineOfTheirFileUsesGoBackWithTheirFile) {
  struct MasterCase {
    const char* name;
    std::string kind, layout, first, second;
    const char* notice;  // what the user is told; "" nothing
  };
  const std::vector<MasterCase> cases = {
      {"a bonus of one year", "SAL", "unnumbered_sal",
       BonusListed(Replaced(Payroll(), {{"2025-", "2024-"}, {"<Bljr>2025</Bljr>", "<Bljr>2024</Bljr>"}})),
       BonusPaid(Payroll()), ""},
      {"a pool car listed before the driven one", "RIT", "unnumbered_rit", PoolCar(Trips("Eerste", "2024", {}), true),
       Trips("Tweede", "2024", {}, "2000"), ""},
      {"a pool car listed last", "RIT", "unnumbered_rit", PoolCar(Trips("Eerste", "2024", {}), false),
       Trips("Tweede", "2024", {}, "2000"), "In Voertuigen staan rijen die geen enkele regel gebruikt"},
  };
  for (const MasterCase& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(data);
    fs::create_directories(data);
    Read({Write("a.xml", k.first), Write("b.xml", k.second)});
    const Table fresh = Rows(k.layout);
    const auto overviews = Overviews(working, k.kind);
    Age(k.layout, true);
    const auto report = database::MigrateWorkingDatabase(working, k.kind);
    EXPECT_EQ(report.administrations, 2);
    EXPECT_FALSE(report.inseparable);
    if (*k.notice) {
      EXPECT_THAT(report.notice, ::testing::HasSubstr(k.notice));
      EXPECT_THAT(report.notice, ::testing::HasSubstr("tellen ze niet mee"));
    } else {
      EXPECT_EQ(report.notice, "");
    }
    const Table upgraded = Rows(k.layout);
    for (const auto& [table, rows] : fresh) {
      SCOPED_TRACE(table);
      EXPECT_EQ(upgraded.at(table), rows);
    }
    ADF::sExtraInfo = std::string();
    EXPECT_EQ(Overviews(working, k.kind), overviews);
    EXPECT_EQ(ADF::sExtraInfo.get(), "");
    EXPECT_EQ(database::MigrateWorkingDatabase(working, k.kind).notice, report.notice);
  }
}

// Where the lines themselves cannot be told apart, the figures cannot be
// trusted: the window says so at every opening, also when the database
// comes back as a parked copy after another notice was shown, and never in
// words that read as a sum of the administrations.
TEST_F(EarlierLayout, FiguresThatCannotBeTrustedAreSaidAtEveryOpening) {
  Read({Write("a.xml", Payroll()), Write("b.xml", OtherEmployer())});
  Age("unnumbered_sal", true);
  db::Connection(working, db::OpenMode::ReadWrite).exec("UPDATE Administraties SET lineRow = NULL");
  const std::string first = app::BringShownDatabaseUpToDate(working, "SAL");
  EXPECT_THAT(first, ::testing::HasSubstr("niet te vertrouwen"));
  EXPECT_THAT(first, ::testing::HasSubstr("Lees de auditfiles opnieuw in"));
  for (const char* summed : {"als één", "samen"}) EXPECT_THAT(first, ::testing::Not(::testing::HasSubstr(summed)));
  EXPECT_EQ(app::BringShownDatabaseUpToDate(working, "sal"), first);
  // Every overview says it too, in the viewer's banner.
  for (const std::int64_t n : {2, 21}) {
    ADF::sExtraInfo = std::string();
    ADFanalyse a;
    a.fDatabase = working;
    (void)a.DSanalyseXAS(n);
    EXPECT_THAT(ADF::sExtraInfo.get(), ::testing::HasSubstr("niet te vertrouwen")) << n;
  }
  ADF::sExtraInfo = std::string();
  // Parked; a database with a notice of its own shown; the copy restored.
  const fs::path parked = dir / "geparkeerd.swap";
  fs::copy_file(working, parked);
  fs::remove_all(data);
  fs::create_directories(data);
  Read({Write("c.xml", Trips("Eerste", "2024", {"P1"})), Write("d.xml", Trips("Tweede", "2024", {"P2"}, "2000"))});
  Age("unnumbered_rit", true);
  EXPECT_THAT(app::BringShownDatabaseUpToDate(working, "RIT"), ::testing::HasSubstr("behalve die in Pois"));
  fs::copy_file(parked, working, fs::copy_options::overwrite_existing);
  EXPECT_EQ(app::BringShownDatabaseUpToDate(working, "SAL"), first);
}

// A database that the previous version's upgrade gave every row of the
// first administration (the column added, the identities left without their
// numbers) is numbered again on opening, as if it had come unnumbered.
TEST_F(EarlierLayout, ADatabaseThePreviousUpgradeMergedIsNumberedAgain) {
  Read({Write("a.xml", Payroll()), Write("b.xml", OtherEmployer())});
  const Table fresh = Rows("unnumbered_sal");
  const auto overviews = Overviews(working, "SAL");
  Age("unnumbered_sal", true);
  {
    // As that upgrade left it.
    db::Connection c(working, db::OpenMode::ReadWrite);
    for (const auto& [name, ddl] : Layout("unnumbered_sal"))
      if (name != "Generiek" && c.tableExists(name))
        c.exec("ALTER TABLE " + db::quoteIdent(name) + " ADD COLUMN administratie INTEGER DEFAULT 1");
  }
  ASSERT_NE(Overviews(working, "SAL"), overviews);
  const auto report = database::MigrateWorkingDatabase(working, "SAL");
  EXPECT_THAT(report.stepsRun, ::testing::ElementsAre(12));
  EXPECT_EQ(report.notice, "");
  const Table upgraded = Rows("unnumbered_sal");
  for (const auto& [table, rows] : fresh) EXPECT_EQ(upgraded.at(table), rows) << table;
  EXPECT_EQ(Overviews(working, "SAL"), overviews);
  EXPECT_TRUE(database::MigrateWorkingDatabase(working, "SAL").stepsRun.empty());
}

// A trip database of the version before the trip's own odometer reading was
// kept gets the column, its rows and numbers as they were.
TEST_F(EarlierLayout, TripsOfThePreviousVersionGetTheTripReading) {
  Read({Write("a.xml", Trips("Eerste", "2024", {"P1"})), Write("b.xml", Trips("Tweede", "2025", {"P9"}))});
  const Table fresh = Rows("numbered_rit");
  Age("numbered_rit", false);
  ASSERT_FALSE(db::Connection(working, db::OpenMode::ReadOnly).columnExists("Ritten", "vehicleOdoMeterCount"));
  const auto report = database::MigrateWorkingDatabase(working, "RIT");
  EXPECT_THAT(report.stepsRun, ::testing::ElementsAre(11));
  EXPECT_EQ(report.notice, "");
  EXPECT_TRUE(db::Connection(working, db::OpenMode::ReadOnly).columnExists("Ritten", "vehicleOdoMeterCount"));
  const Table upgraded = Rows("numbered_rit");
  for (const auto& [table, rows] : fresh) {
    if (table == "Ritten") continue;
    EXPECT_EQ(upgraded.at(table), rows) << table;
  }
  ADFanalyse a;
  a.fDatabase = working;
  EXPECT_THAT(Lines(a.DSanalyseXAR(3)),
              ::testing::UnorderedElementsAre(::testing::HasSubstr("|1000.0|"), ::testing::HasSubstr("|10005.0|"),
                                              ::testing::HasSubstr("|1000.0|"), ::testing::HasSubstr("|10005.0|")));
}

// The earlier reader kept no odometer reading of any trip: the upgrade
// cannot give them, and says so at every opening until the files are read
// again.
TEST_F(EarlierLayout, TripsWithoutAnyReadingAskToReadTheFilesAgain) {
  Read({Write("a.xml", Trips("Eerste", "2024", {"P1"}))});
  Age("numbered_rit", false);
  db::Connection(working, db::OpenMode::ReadWrite)
      .exec("UPDATE Ritten SET vehicleOdoMeterCountStart = NULL, vehicleOdoMeterCountEnd = NULL");
  const auto report = database::MigrateWorkingDatabase(working, "RIT");
  EXPECT_THAT(report.notice, ::testing::HasSubstr("kilometerstanden van de ritten niet opsloeg"));
  EXPECT_THAT(report.notice, ::testing::HasSubstr("Lees de auditfiles opnieuw in"));
  EXPECT_EQ(database::MigrateWorkingDatabase(working, "RIT").notice, report.notice);
}

// The probe, as a process of its own, brings the database up to date before
// it shows an overview: the overview of an upgraded database is that of the
// fresh read.
TEST_F(EarlierLayout, TheProbeBringsTheDatabaseUpToDate) {
  Read({Write("a.xml", Payroll()), Write("b.xml", EarlierYear())});
  const fs::path freshFolder = dir / "fresh";
  fs::create_directories(freshFolder);
  fs::copy_file(working, freshFolder / "data.sqlite");
  Age("unnumbered_sal", true);
  const auto probe = [&](const fs::path& database, const std::string& name) {
    const int status = RunProbe(dir.path(), "--db " + ShellQuote(database) + " DSanalyseXAS 21",
                                ">" + ShellQuote(dir / (name + ".out")) + " 2>" + ShellQuote(dir / (name + ".err")));
    EXPECT_EQ(status, 0) << ReadFile(dir / (name + ".err"));
    return ReadFile(dir / (name + ".out"));
  };
  const std::string fresh = probe(freshFolder / "data.sqlite", "fresh");
  EXPECT_EQ(probe(working, "upgraded"), fresh);
  EXPECT_EQ(ReadFile(dir / "upgraded.err"), "");
  EXPECT_TRUE(db::Connection(working, db::OpenMode::ReadOnly).columnExists("Algemeen", "administratie"));
}

}  // namespace
}  // namespace sorvex::test
