// The probe prints what the engine computes: the same table, cell for cell.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/module_state.h"
#include "manualimport/line_readers.h"
#include "formats/xml/import_fixture.h"
#include "support/ledger_fixture.h"
#include "support/csv_records.h"
#include "support/test_data.h"
#include "support/xlsx_cells.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Single quotes keep spaces and semicolons in a path from being read by the shell; the text itself
// must hold no single quote. A std::string converts to fs::path on the call, so company, account
// and relation codes go through here too.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The backslash is doubled as well, so a cell holding a backslash and a t stays distinct from a
// cell holding a real tab. One record thus stays on one line, and every tab left in the output is
// a column separator.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// The table as the probe must print it.
std::string AsTsv(const Dataset& ds, bool rowTags) {
  // The heads come first, each as name:type, with a tab before every column but the first.
  std::string out;
  for (std::int64_t c = 1; c <= ds.colcount; ++c)
    out += (c > 1 ? "\t" : "") + Escaped(ds.GetHead(c)) + ":" + std::to_string(ds.GetType(c));
  out += '\n';
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    // Rows and columns of a Dataset count from 1, but sRowtag is indexed from 0, hence r - 1. The
    // tag is an extra field in front that has no head of its own.
    if (rowTags) out += Escaped(std::string(ds.sRowtag[static_cast<std::size_t>(r - 1)])) + "\t";
    for (std::int64_t c = 1; c <= ds.colcount; ++c) out += (c > 1 ? "\t" : "") + Escaped(ds.GetCell(r, c));
    out += '\n';
  }
  // The last line comes from a static, not from ds. A caller must clear sExtraInfo before it lets
  // the engine compute the table, and call this before anything else changes it.
  return out + "#extra\t" + Escaped(DeclaratiesADF::sExtraInfo.get()) + "\n";
}

// Runs the probe as a process of its own, so statics set in a test never reach it: a filter, key
// or field must go along in the arguments or the environment. The tests then compute the same
// table in this process and compare the text.
class Probe : public XmlImportTest {
 protected:
  // Runs the probe; answers the exit status, with its output in out.
  int Run(const std::string& args, const std::string& environment = "") {
    // HOME and the config folder point into the test's own folder, so the probe does not pick up
    // the settings of whoever runs the tests. args and environment go in unquoted, since they may
    // hold several words; callers quote the parts that need it.
    const std::string cmd = "env HOME=" + Quote(dir_.path()) + " XDG_CONFIG_HOME=" + Quote(dir_ / "config") + " " +
                            environment + " " + Quote(SORVEX_PROBE) + " " + args + " >" + Quote(dir_ / "out.txt") + " 2>" +
                            Quote(dir_ / "err.txt");
    // system() answers a wait status, not an exit code. An exit code lies between 0 and 255, so
    // the -1 for an abnormal end can never pass for an expected status.
    const int status = std::system(cmd.c_str());
    // Both files are truncated by each run, so out and err tell only of the last one.
    out = ReadFile(dir_ / "out.txt");
    err = ReadFile(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override {
    // The filters and the extra text are statics shared by all tests in this process; left set,
    // they would narrow the tables of a later test. FilterUPDATE comes after both filter fields
    // are changed.
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::FilterUPDATE();
    DeclaratiesADF::sExtraInfo = std::string();
  }
  std::string out, err;
};

TEST_F(Probe, PrintsTheEnginesTablesOfAnImportedPublicSample) {
  const fs::path sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_EQ(importFiles({sample}).outcome, xmlimport::XmlImportOutcome::Finished);
  // The arguments are taken from the imported data rather than written out. The account with the
  // most lines is chosen so that its details surely have several rows.
  const std::string company = one("SELECT companyIdent FROM Algemeen");
  const std::string account = one("SELECT accID FROM Transactieregels GROUP BY accID ORDER BY count(*) DESC");
  const std::string relation = one("SELECT custSupID FROM Relaties ORDER BY custSupID");
  const std::string db = "--db " + Quote(database()) + " ";

  // args is what the probe is told, engine the same request made in this process; entities and
  // rowTags must repeat what args says with --entity and --rowtags. minRows keeps two equally
  // empty tables from passing as a match; it is 0 where an empty result is acceptable.
  struct Case {
    std::string args;
    std::function<Dataset(ADFanalyse&)> engine;
    std::vector<std::string> entities;
    bool rowTags = false;
    std::int64_t minRows = 1;
  };
  const std::vector<Case> cases = {
      {db + "DSanalyse 1", [](ADFanalyse& a) { return a.DSanalyse(1); }, {}, false, 10},
      {"--entity " + Quote(company) + " " + db + "DSanalyse 1", [](ADFanalyse& a) { return a.DSanalyse(1); },
       {company}, false, 10},
      {"--entity elders " + db + "DSanalyse 1", [](ADFanalyse& a) { return a.DSanalyse(1); }, {"elders"}, false, 0},
      {db + "--rowtags DSanalyse 5 accID=" + Quote(account),
       [&](ADFanalyse& a) {
         a.accID = account;
         return a.DSanalyse(5);
       },
       {}, true, 2},
      {db + "DSbasics 1", [](ADFanalyse& a) { return a.DSbasics(1); }, {}, false, 0},
      {db + "DSrelationDetails " + Quote(relation), [&](ADFanalyse& a) { return a.DSrelationDetails(relation); },
       {}, false, 1},
      {db + "DSrgsRATIO", [](ADFanalyse& a) { return a.DSrgsRATIO(); }, {}, false, 8},
      {db + "DSbeneishMscore", [](ADFanalyse& a) { return a.DSbeneishMscore(); }, {}, false, 8},
      {db + "DSrgsFS",
       [](ADFanalyse& a) {
         // The command names no version, yet its table must equal the one the engine gives with
         // 37. The static outlives this case; being the last in the list, it affects no other case
         // before it is cleared after the loop.
         DeclaratiesADF::sRGSversie = "37";
         return a.DSrgsFS();
       },
       {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Run(c.args), 0) << err;
    // Set for every case, also when empty, so that the filter of the case before does not linger.
    DeclaratiesADF::sFILTERentity =
        c.entities.empty() ? std::string() : DeclaratiesADF::BuildInCondition("companyIdent", c.entities);
    DeclaratiesADF::FilterUPDATE();
    DeclaratiesADF::sExtraInfo = std::string();
    // A fresh object per case, so that a field such as accID set by one engine call is not seen by
    // the next.
    ADFanalyse a;
    a.fDatabase = database();
    const Dataset want = c.engine(a);
    ASSERT_GT(want.colcount, 0);
    EXPECT_GE(want.rowcount, c.minRows);
    EXPECT_EQ(out, AsTsv(want, c.rowTags));
  }
  DeclaratiesADF::sRGSversie = std::string();
  // The trial balance's first line: its heads with their type codes.
  ASSERT_EQ(Run(db + "DSanalyse 1"), 0);
  // Looks only at the text before the first line break. The tab after the code means that a column
  // of type 4 must be there with another column following it.
  EXPECT_EQ(out.substr(0, out.find('\n')).find(":4\t") != std::string::npos, true) << out.substr(0, 200);

  // Wrong calls say so and print no table.
  struct Wrong {
    // Status 2 is for a call that cannot be carried out as given: no database, a missing or
    // non-numeric argument, an unknown field or table, a file that does not exist. DSanalyse 999
    // is well formed and fails only when it is run, so it gives 1.
    std::string args;
    int status;
  };
  for (const auto& w : std::vector<Wrong>{{"DSanalyse 1", 2},
                                          {db + "DSanalyse", 2},
                                          {db + "DSanalyse een", 2},
                                          {db + "DSanalyse 1 onbekend=1", 2},
                                          {db + "DSanalyse 1 iMappingLevel=twee", 2},
                                          {db + "Proefsaldi 1", 2},
                                          {"--db " + Quote(dir_ / "geen.sqlite") + " DSanalyse 1", 2},
                                          {db + "DSanalyse 999", 1}}) {
    SCOPED_TRACE(w.args);
    EXPECT_EQ(Run(w.args), w.status);
    // Standard output stays empty, so whoever reads the table from it never takes a message for
    // data.
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("sorvex-probe: "), std::string::npos);
  }
}

// The fraud tools print the engine's tables too.
TEST_F(Probe, PrintsTheFraudToolsOfAnImportedPublicSample) {
  const fs::path sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_EQ(importFiles({sample}).outcome, xmlimport::XmlImportOutcome::Finished);
  const std::string db = "--db " + Quote(database()) + " ";
  struct Case {
    std::string args;
    std::function<Dataset(ADFanalyse&)> engine;
    bool rowTags = false;
  };
  // A dash fills the place of the argument where a table takes none, so that field settings can
  // follow it. A setting given twice, such as sZoektermen=a sZoektermen=e, makes a list of both
  // values.
  const std::vector<Case> cases = {
      {db + "DSbenfordLaw 1", [](ADFanalyse& a) { return a.DSbenfordLaw(true, false); }},
      {db + "DSbenfordLaw list data=1234.50 data=-75 data=abc",
       [](ADFanalyse& a) {
         // The data= values as the engine gets them: one amount column with a row per value, among
         // them a negative one and one that is no number. DsInput is a static and keeps this list
         // until the end of the test.
         auto list = std::make_shared<Dataset>();
         list->AddHead("Data", kTypeAmount);
         for (const char* v : {"1234.50", "-75", "abc"}) list->AddRow({v});
         DeclaratiesADF::DsInput = list;
         return a.DSbenfordLaw(false, true);
       }},
      {db + "DSdayoftheweek -", [](ADFanalyse& a) { return a.DSdayoftheweek(); }},
      {db + "DSfeestdagen -", [](ADFanalyse& a) { return a.DSfeestdagen(); }},
      {db + "--rowtags DSrondeBedragen 100", [](ADFanalyse& a) { return a.DSrondeBedragen(100); }, true},
      {db + "DSzoektermenFIN - sZoektermen=a sZoektermen=e",
       [](ADFanalyse& a) {
         a.sZoektermen = {"a", "e"};
         return *a.DSzoektermenFIN();
       }},
      {db + "DSzoektermdetailsFIN - sZoektermen=a",
       [](ADFanalyse& a) {
         a.sZoektermen = {"a"};
         return *a.DSzoektermdetailsFIN();
       }},
      {db + "FeestdagenNL 2025",
       [](ADFanalyse& a) {
         // The engine answers a list of days here, not a Dataset, so the expected table is built
         // by hand with the heads the probe must print.
         Dataset d;
         d.AddHead("Feestdag", kTypeText);
         d.AddHead("Datum", kTypeText);
         for (const auto& f : a.FeestdagenNL(2025)) d.AddRow({f.naam, f.datum});
         return d;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Run(c.args), 0) << err;
    DeclaratiesADF::sExtraInfo = std::string();
    ADFanalyse a;
    a.fDatabase = database();
    const Dataset want = c.engine(a);
    ASSERT_GT(want.rowcount, 0);
    EXPECT_EQ(out, AsTsv(want, c.rowTags));
  }
  DeclaratiesADF::DsInput = nullptr;
}

// Mapping overviews need the settings database (its key from the
// environment, as the program takes it); texts with tabs, line breaks and
// backslashes stay on one line.
TEST_F(Probe, MappingOverviewsFiltersInputsAndEscapedTexts) {
  LedgerFixture f;
  {
    auto c = f.Open();
    // The description becomes a, tab, b\c, line break, d: one of each character that matters here.
    // The inner block closes the connection before the probe opens the file.
    c.exec("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, accID, amnt, amntTp, desc, companyIdent, "
           "fiscalYear) VALUES ('X1', 'TAB', '1', '1000', 5, 'D', 'a' || char(9) || 'b\\c' || char(10) || 'd', "
           "'A1', '2023')");
  }
  const std::string db = "--db " + Quote(f.data()) + " ";
  // Handed to Run as an environment setting, because the key this process holds in a static is
  // unknown to the probe.
  const std::string key = "SORVEX_SETTINGS_KEY=" + DECLenFUNCTIES::sALGkey;
  struct Case {
    std::string args;
    std::function<Dataset(ADFanalyse&)> engine;
    std::vector<std::string> entities, years;
    bool rowTags = false;
  };
  const std::vector<Case> cases = {
      {db + "DSanalyseMapping 1 iMappingLevel=2", [](ADFanalyse& a) {
         a.iMappingLevel = 2;
         return a.DSanalyseMapping(1);
       }},
      {"--entity A1 --year 2023 --settings " + Quote(f.settings()) + " " + db + "DSanalyseMapping 3", [](ADFanalyse& a) { return a.DSanalyseMapping(3); },
       {"A1"}, {"2023"}},
      {db + "--rowtags DSanalyse 9 sMappingnr=A iMappingLevel=1", [](ADFanalyse& a) {
         a.sMappingnr = "A";
         a.iMappingLevel = 1;
         return a.DSanalyse(9);
       }, {}, {}, true},
      {db + "DSanalyse 13 jrnID=TAB", [](ADFanalyse& a) {
         a.jrnID = "TAB";
         return a.DSanalyse(13);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Without --settings the one beside the working database.
    ASSERT_EQ(Run(c.args, key), 0) << err;
    // Empty lists clear the filter again, which the cases after the one with A1 and 2023 depend
    // on.
    LedgerFixture::SetFilter(c.entities, c.years);
    DeclaratiesADF::sExtraInfo = std::string();
    ADFanalyse a = f.Analyse();
    const Dataset want = c.engine(a);
    ASSERT_GT(want.rowcount, 0);
    EXPECT_EQ(out, AsTsv(want, c.rowTags));
  }
  // out still holds the output of the last case, the one that selects journal TAB, so that case
  // must stay last in the list.
  EXPECT_NE(out.find("a\\tb\\\\c\\nd"), std::string::npos) << out;
  LedgerFixture::SetFilter({}, {});
}

// The row table of the manual import's line readers, without a database.
TEST_F(Probe, PrintsTheRowTableOfLineFiles) {
  // The quoted field holds a real tab, which must come out escaped and not split the row.
  WriteFile(dir_ / "a.csv", "kop;b\n1;\"x\ty\"\n");
  WriteFile(dir_ / "b.csv", "kop;b\n2;3\n");
  sorvex::database::TaskControl control;
  // Without a setting the probe must do what skip = true does; skip=0 turns it off.
  for (const auto& [args, skip] : std::vector<std::pair<std::string, bool>>{{"", true}, {" skip=0", false}}) {
    const auto want = sorvex::manualimport::ReadLineFiles({dir_ / "a.csv", dir_ / "b.csv"}, skip, control);
    ASSERT_EQ(Run("lines " + Quote(dir_ / "a.csv") + " " + Quote(dir_ / "b.csv") + args), 0) << err;
    DeclaratiesADF::sExtraInfo = std::string();
    EXPECT_EQ(out, AsTsv(want.table, false));
  }
  // A named file that is missing is a failure while running, 1; naming no file at all is a wrong
  // call, 2. The message gives the file name without its folder.
  EXPECT_EQ(Run("lines " + Quote(dir_ / "weg.csv")), 1);
  EXPECT_EQ(err, "sorvex-probe: Het bestand weg.csv kon niet worden gelezen: het bestand bestaat niet (meer).\n");
  EXPECT_EQ(Run("lines"), 2);
}

TEST_F(Probe, PrintsTheEmployeeCardOfThePayrollFile) {
  formats::AuditFileImport req;
  req.database = database();
  req.files = {fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml"};
  req.formatCode = "XAS";
  ASSERT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished);
  ASSERT_EQ(Run("--db " + Quote(database()) + " DSxasWerknemer P001"), 0) << err;
  ADFanalyse a;
  a.fDatabase = database();
  const Dataset want = a.DSxasWerknemer("P001");
  // The lower bound shows that the card is really filled, as two empty tables would also be equal.
  ASSERT_GT(want.rowcount, 30);
  EXPECT_EQ(out, AsTsv(want, false));
  EXPECT_NE(Run("--db " + Quote(database()) + " DSxasWerknemer"), 0) << "the personnel number is needed";
}

// Every writer through the probe, on a working database of a public sample.
TEST_F(Probe, WritesEveryFormatAndAResultAsASpreadsheet) {
  const fs::path sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_EQ(importFiles({sample}).outcome, xmlimport::XmlImportOutcome::Finished);
  const auto lines = static_cast<std::size_t>(std::stoll(one("SELECT count(*) FROM Transactieregels")));
  const std::string db = "--db " + Quote(database()) + " ";
  for (const std::string type : {"XAF20", "XAF31", "XAF32", "XAF40", "ADF", "FEC", "CSV", "XLSX", "ODS", "GDPDU"}) {
    const fs::path file = dir_ / ("uit." + type);
    const int status = Run(db + "write " + type + " " + Quote(file));
    // Written, or written with warnings that the report names.
    EXPECT_TRUE(status == 0 || (status == 3 && !err.empty())) << type << ": " << status << err;
    // file_size throws when the file is missing, so a writer that reports success without writing
    // fails the test as well.
    EXPECT_GT(fs::file_size(file), 100u) << type;
  }
  // One record for the heads and one per ledger line: with 3 lines the file has 4 records, and in
  // the spreadsheet the last one stands in cell A4.
  EXPECT_EQ(ParseCsv(ReadFile(dir_ / "uit.CSV")).size(), lines + 1);
  EXPECT_EQ(ReadXlsx(dir_ / "uit.XLSX").sheets[0].count("A" + std::to_string(lines + 1)), 1u);

  // Never onto the working database itself; no type that is not a writer.
  const std::string before = ReadFile(database());
  // Refused with 1 because of the target, while PDF below gives 2 as a type that does not exist.
  // The bytes before and after show that the refusal came before anything was written.
  EXPECT_EQ(Run(db + "write CSV " + Quote(database())), 1);
  EXPECT_NE(err.find("database van het programma"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(database()), before);
  EXPECT_EQ(Run(db + "write PDF " + Quote(dir_ / "uit.pdf")), 2);

  // A result table saved instead of printed.
  ASSERT_EQ(Run(db + "--save " + Quote(dir_ / "basis.xlsx") + " DSanalyse 1"), 0) << err;
  ADFanalyse a;
  a.fDatabase = database();
  const Dataset expected = a.DSanalyse(1);
  const auto x = ReadXlsx(dir_ / "basis.xlsx");
  EXPECT_EQ(x.sheets[0].at("A1").value, expected.GetHead(1));
  // The heads take row 1, so row n of the table stands in spreadsheet row n + 1.
  EXPECT_EQ(x.sheets[0].count("A" + std::to_string(expected.rowcount + 1)), 1u);
  ASSERT_EQ(Run(db + "--save " + Quote(dir_ / "basis.ods") + " DSanalyse 1"), 0) << err;
  EXPECT_FALSE(ReadZipEntry(dir_ / "basis.ods", "content.xml").empty());
}

// A main filter of an existing company and an existing year that together
// select nothing: every writer refuses (exit 1, the reason on stderr) and
// writes no file, also none per administration beside the target.
TEST_F(Probe, WriteWithAFilterThatSelectsNothingWritesNoFile) {
  // Each company has only its own year, so K18 with 2016 names two values that both exist but
  // never in the same administration.
  for (const auto& [ident, year] : {std::pair{"K16", "2016"}, std::pair{"K18", "2018"}}) {
    std::string text = Xaf32(Journal("M", ""), ident, year);
    ASSERT_EQ(import(text, std::string(ident) + ".xaf").outcome, xmlimport::XmlImportOutcome::Finished);
  }
  // Both administrations must be loaded side by side; had the second import replaced the first,
  // 2016 would not exist and the filter would be empty for another reason.
  ASSERT_EQ(count("Algemeen"), 2);
  // A folder of its own, because dir_ also receives out.txt and err.txt and would never be empty.
  // This local hides the fixture's out; err is still the fixture's.
  const fs::path out = dir_ / "uit";
  fs::create_directories(out);
  const std::string db = "--db " + Quote(database()) + " --entity K18 --year 2016 ";
  for (const std::string type : {"XAF20", "XAF31", "XAF32", "XAF40", "ADF", "FEC", "CSV", "XLSX", "ODS", "GDPDU"}) {
    EXPECT_EQ(Run(db + "write " + type + " " + Quote(out / ("uit." + type))), 1) << type << err;
    EXPECT_NE(err.find("Het hoofdfilter selecteert geen geladen administratie; er is niets geschreven."),
              std::string::npos)
        << type << err;
    EXPECT_TRUE(fs::is_empty(out)) << type;
  }
}

// The probe's write goes through the window's target check: never onto the
// file the loaded administration was read from, never over a read-only file.
TEST_F(Probe, WriteNeverGoesOntoTheLoadedFileOrAReadOnlyFile) {
  const fs::path sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  // Works on a copy, so that a probe that did overwrite its source would not damage the shared
  // sample.
  const fs::path loaded = dir_ / "geladen.xml";
  fs::copy_file(sample, loaded);
  ASSERT_EQ(importFiles({loaded}).outcome, xmlimport::XmlImportOutcome::Finished);
  {
    db::Connection conn(database(), db::OpenMode::ReadWrite);
    // Leaves exactly one source file on record, with the full path of the copy, so the refusal
    // depends on this row and not on what the import noted.
    conn.execute("DELETE FROM Generiek WHERE veld LIKE 'sourcefile%'");
    conn.execute("INSERT INTO Generiek (veld, info) VALUES ('sourcefile01', ?)", loaded.string());
  }
  WriteFile(dir_ / "vast.xml", "read-only");
  // Replaces all permissions by reading for the owner alone. The expected message shows that the
  // refusal is the probe's own and not just a failed open.
  fs::permissions(dir_ / "vast.xml", fs::perms::owner_read);
  const std::string original = ReadFile(loaded);
  const std::string db = "--db " + Quote(database()) + " ";
  for (const std::string type : {"XAF32", "XLSX", "ADF"}) {
    EXPECT_EQ(Run(db + "write " + type + " " + Quote(loaded)), 1) << type;
    EXPECT_NE(err.find("Het uitvoerbestand is ook een invoerbestand en wordt niet overschreven"), std::string::npos)
        << type << ": " << err;
    EXPECT_EQ(Run(db + "write " + type + " " + Quote(dir_ / "vast.xml")), 1) << type;
    EXPECT_NE(err.find("Het uitvoerbestand is alleen-lezen en wordt niet overschreven"), std::string::npos)
        << type << ": " << err;
  }
  // Compared after all types have been tried, so a single writer that touched either file would
  // show.
  EXPECT_EQ(ReadFile(loaded), original);
  EXPECT_EQ(ReadFile(dir_ / "vast.xml"), "read-only");
}

}  // namespace
}  // namespace sorvex::test
