/*
 * Tests the list of export options and the run that turns ticked options into report files. The
 * option tests fill the shared list FormModule::FormData from the settings database and compare
 * its entries. The run tests copy that list into a Request, change ticks on the copy and call
 * autoexport::Run with the writers of a Recorder, which notes names, tables and remembered values
 * and puts one-byte files in a temporary folder. FormData has to be filled before it is copied,
 * and the run fixture empties it again after each test.
 */
#include "export/auto_export.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "core/db.h"
#include "core/settings_store.h"
#include "support/ledger_fixture.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using namespace sorvex::autoexport;
namespace fs = std::filesystem;

// Returned as a copy, so entries already taken for comparison stay as they are when FormADFvullen
// fills the list again.
std::vector<FormInfo> ExportEntries() { return FormModule::FormData; }

// Heads and cells of a table, for comparing whole tables.
std::vector<std::vector<std::string>> ExportCells(const Dataset& t) {
  // The heads form the first row of the result. GetCell counts rows and columns from 1, so a table
  // with two rows gives three vectors, with row 1 at index 1.
  std::vector<std::vector<std::string>> out{t.sHead};
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    out.emplace_back();
    for (std::int64_t c = 1; c <= t.colcount; ++c) out.back().push_back(t.GetCell(r, c));
  }
  return out;
}

TEST(AutoExportOptions, ElevenEntriesWithTheRememberedTicks) {
  test::SettingsFixture settings;
  FormADFvullen();
  FormADFvullen();  // twice: still eleven
  const auto e = ExportEntries();
  ASSERT_EQ(e.size(), 11u);
  const char* expected[][3] = {{"HEAD", "Algemeen", ""},
                               {"CB", "Proefsaldibalans", "proefsaldi"},
                               {"CB", "Periodebalans", "periodebalans"},
                               {"CB", "Dagboeken", "dagboeken"},
                               {"CB", "Aansluiting boekjaar met koba BJ", "kobabj"},
                               {"CB", "Aansluiting beginbalans met koba VJ", "kobavj"},
                               {"CB", "Export transacties naar Excel", "transacties"},
                               {"HEAD", "Mappings", ""},
                               {"CB", "Exporteer mappingsoverzicht", "mappings"},
                               {"CB", "Exporteer mappingsoverzicht per dagboek", "mappingsDB"},
                               {"CB", "Exporteer transacties per mapping", "transpermapping"}};
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].sFormType, expected[i][0]) << i;
    EXPECT_EQ(e[i].sFormLabel, expected[i][1]) << i;
    EXPECT_EQ(e[i].sTag, expected[i][2]) << i;
    // With nothing stored an option starts as "true". A heading has no tag and therefore no value.
    EXPECT_EQ(e[i].sFormWaarde, e[i].sTag.empty() ? "" : "true") << i;
    EXPECT_FALSE(e[i].bChanged);
    EXPECT_EQ(e[i].sFormWaardeUpdated, "");
  }

  // A stored value comes back as written, so "False" keeps its capital. An empty stored value
  // counts as ticked, and a value under another form name has no effect on this list.
  DECLenFUNCTIES::SetFORM("dagboeken", kOptionsForm, "false");
  DECLenFUNCTIES::SetFORM("kobabj", kOptionsForm, "False");
  DECLenFUNCTIES::SetFORM("kobavj", kOptionsForm, "");
  DECLenFUNCTIES::SetFORM("proefsaldi", "ANDER", "false");  // another form
  {
    db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
    // Two rows for the same key and form: neither "false" is taken, and index 8 in the expected
    // values below stays "true".
    c.execute("INSERT INTO Formdata (Key, Form, Value) VALUES ('mappings', ?, 'false'), ('mappings', ?, 'false')",
              kOptionsForm, kOptionsForm);
  }
  FormADFvullen();
  std::vector<std::string> values;
  for (const auto& entry : ExportEntries()) values.push_back(entry.sFormWaarde);
  EXPECT_EQ(values, (std::vector<std::string>{"", "true", "true", "false", "False", "true", "true", "", "true",
                                              "true", "true"}));
}

TEST(AutoExportOptions, CurrentValueFollowsTheEditOnceThereIsOne) {
  // Entry 1 goes through an edit, entry 2 is emptied by one, and entry 0 is left blank.
  FormModule::FormData.assign(3, FormInfo{});
  FormModule::FormData[1].sFormWaarde = "true";
  EXPECT_EQ(sGetFormValue(1), "true");
  FormModule::FormData[1].sFormWaardeUpdated = "false";
  EXPECT_EQ(sGetFormValue(1), "true");  // no edit yet
  // The flag decides which of the two texts counts, not whether the new text is filled. That is
  // why entry 2 below gives an empty text instead of "tekst".
  FormModule::FormData[1].bChanged = true;
  EXPECT_EQ(sGetFormValue(1), "false");
  FormModule::FormData[2].sFormWaarde = "tekst";
  FormModule::FormData[2].bChanged = true;  // cleared by the user
  EXPECT_EQ(sGetFormValue(2), "");
  EXPECT_EQ(sGetFormValue(0), "");
  // Indexes start at 0, so with three entries 3 is the first one past the end.
  EXPECT_THROW(sGetFormValue(3), std::out_of_range);
  EXPECT_THROW(sGetFormValue(-1), std::out_of_range);
  // The list is shared by the whole process; without this the three made-up entries would still be
  // there for a later test.
  FormModule::FormData.clear();
}

TEST(AutoExportOptions, PeriodsInTextOrder) {
  test::TempDir dir;
  // A missing database gives nullopt, while a database without the table Transactieregels gives an
  // empty list. A caller can tell the two apart.
  EXPECT_EQ(PeriodNumbers(dir / "data.sqlite"), std::nullopt);
  {
    db::Connection c(dir / "data.sqlite");
    c.exec("CREATE TABLE Loon (x TEXT)");
  }
  EXPECT_EQ(PeriodNumbers(dir / "data.sqlite"), std::vector<std::string>{});
  {
    db::Connection c(dir / "data.sqlite");
    c.exec("CREATE TABLE Transactieregels (periodNumber TEXT)");
    // The periods go in from high to low and each one twice, so the order and the single
    // occurrence in the result cannot come from the order of insertion.
    for (int p = 12; p >= 1; --p) c.execute("INSERT INTO Transactieregels VALUES (?), (?)", std::to_string(p),
                                            std::to_string(p));
    c.exec("INSERT INTO Transactieregels VALUES (NULL), ('01')");
  }
  // NULL becomes an empty text and sorts first. "01" and "1" stay two periods, and comparing as
  // text puts "10" to "12" between "1" and "2".
  EXPECT_EQ(PeriodNumbers(dir / "data.sqlite"),
            (std::vector<std::string>{"", "01", "1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST(AutoExportOptions, SafeFileNamesStayInTheirFolder) {
  // Leading dots, trailing dots and trailing spaces go, and each separator, reserved character or
  // control character becomes one underscore. "../x/_2023" thus loses its two dots and turns into
  // "_x__2023". A name of which nothing is left becomes "_".
  const std::pair<std::string, std::string> cases[] = {
      {"001_2023_Proefsaldibalans", "001_2023_Proefsaldibalans"},
      {"../x/_2023_Dagboeken", "_x__2023_Dagboeken"},
      {"..", "_"},
      {".verborgen", "verborgen"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {std::string("tab\there\nnul") + '\0' + "x", "tab_here_nul_x"},
      {"naam. ", "naam"},
      {"TRAN_map_[ONGEMAPT]_[ONGEMAPT]", "TRAN_map_[ONGEMAPT]_[ONGEMAPT]"},
      {"Café ü", "Café ü"},
      {"", "_"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeFileName(in), out) << in;
  // Long names are cut on a character boundary.
  const std::string longName = std::string(199, 'a') + "é" + "zzz";
  // The limit is 200 bytes. In UTF-8 the é takes bytes 200 and 201, so cutting at 200 would leave
  // half a character; the whole é goes and 199 bytes remain.
  EXPECT_EQ(SafeFileName(longName), std::string(199, 'a'));
  EXPECT_EQ(SafeFileName(std::string(300, 'b')).size(), 200u);
}

// Writers that keep what they were handed.
struct Recorder {
  // File names in the order of writing, from the table writer and the transactions writer
  // together, so the order across both can be compared.
  std::vector<std::string> files;
  // Keyed by file name without folder. The transactions writer adds nothing here, so at() with its
  // file name would throw.
  std::map<std::string, Dataset> tables;
  std::vector<std::pair<std::string, std::string>> remembered;
  std::string failOn;                    // a file name that fails
  std::function<void()> afterEachFile;  // e.g. a cancel

  // The writers hold a pointer to this Recorder, so it has to outlive the run and stay where it
  // is. failOn and afterEachFile are read at each call and may still be set after Make.
  Writers Make() {
    Writers w;
    w.table = [this](const Dataset& t, const fs::path& f, bool) -> std::string {
      // A writer reports failure by returning a text and success by returning an empty one.
      // Returning here, before anything is noted, keeps a failed file out of both the lists and
      // the folder.
      if (f.filename() == failOn) return "schijf vol";
      files.push_back(f.filename().string());
      tables[f.filename().string()] = t;
      // A real file is needed because the outcome text is compared with the number of files in the
      // folder.
      test::WriteFile(f, "x");
      // Called after the file has been noted, so a callback that looks at files.size() counts the
      // current file too.
      if (afterEachFile) afterEachFile();
      return {};
    };
    w.transactions = [this](const fs::path&, const fs::path& f) -> std::string {
      files.push_back(f.filename().string());
      test::WriteFile(f, "x");
      return {};
    };
    w.remember = [this](const std::string& k, const std::string& v) { remembered.emplace_back(k, v); };
    return w;
  }
};

class AutoExportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LedgerFixture::SetFilter({}, {});
    FormADFvullen();
    request_.data = fx_.data();
    request_.outputFolder = out_.path();
    request_.companyIdent = "001";
    request_.fiscalYear = "2023";
    request_.mappingLevel = 1;
  }
  void TearDown() override { FormModule::FormData.clear(); }
  // Imitates an edit by the user: the new value goes beside the old one and bChanged makes it
  // count. A tag that is not in the options changes nothing and gives no error.
  void Tick(const std::string& tag, const std::string& value) {
    for (auto& e : request_.options)
      if (e.sTag == tag) {
        e.sFormWaardeUpdated = value;
        e.bChanged = true;
      }
  }
  // Ticks by setting the value itself, without marking an edit, so remembered settings cannot
  // influence the run. The options are a copy; later calls of Tick leave FormData alone.
  void AllOn() {
    request_.options = FormModule::FormData;
    for (auto& e : request_.options)
      if (!e.sTag.empty()) e.sFormWaarde = "true";
  }
  test::LedgerFixture fx_;
  test::TempDir out_;
  Request request_;
  Progress progress_;
};

TEST_F(AutoExportRun, EveryTickedReportInItsOrderWithTheReportsContents) {
  AllOn();
  Recorder rec;
  const Outcome outcome = autoexport::Run(request_, progress_, rec.Make());
  EXPECT_TRUE(outcome.failures.empty()) << OutcomeText(outcome);
  EXPECT_FALSE(outcome.cancelled);
  // The first eight names are taken by iterator below, which needs at least eight. Eight options
  // give one file each; the ninth, "transpermapping", adds a file per mapping.
  ASSERT_GT(rec.files.size(), 8u);
  // The end says how many files went where, counted in the folder itself.
  const auto inFolder = std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator());
  EXPECT_EQ(OutcomeText(outcome),
            "Er zijn " + std::to_string(inFolder) + " bestanden weggeschreven in " + out_.path().string() + ".");
  const std::vector<std::string> fixed(rec.files.begin(), rec.files.begin() + 8);
  EXPECT_EQ(fixed, (std::vector<std::string>{"001_2023_Proefsaldibalans.xlsx", "001_2023_Periodebalans.xlsx",
                                             "001_2023_Dagboeken.xlsx", "001_2023_Aansluiting ADF met koba.xlsx",
                                             "001_2023_Aansluiting beginbalans.xlsx", "001_2023_Transacties.xlsx",
                                             "001_2023_Mappings.xlsx", "001_2023_MappingsPerDB.xlsx"}));
  // One file per row of the per-journal overview, the codes in its order.
  const Dataset& list = rec.tables.at("001_2023_MappingsPerDB.xlsx");
  ASSERT_EQ(rec.files.size(), 8u + static_cast<size_t>(list.rowcount));
  ADFanalyse a = fx_.Analyse();
  a.iMappingLevel = 1;
  for (std::int64_t r = 1; r <= list.rowcount; ++r) {
    const std::string name =
        SafeFileName("001_2023_TRAN_map_" + list.GetCell(r, 1) + "_" + list.GetCell(r, 2)) + ".xlsx";
    // Rows count from 1 and the per-mapping files start at index 8, so row 1 is found at 7 + 1.
    EXPECT_EQ(rec.files[7 + static_cast<size_t>(r)], name);
    // The analysis gives the lines of the mapping set here, so the number has to be set anew for
    // each row before DSanalyse(9).
    a.sMappingnr = list.GetCell(r, 1);
    const Dataset lines = a.DSanalyse(9);
    EXPECT_EQ(ExportCells(rec.tables.at(name)), ExportCells(lines)) << name;
  }
  // The reports hold what the analyses give.
  EXPECT_EQ(ExportCells(rec.tables.at("001_2023_Proefsaldibalans.xlsx")), ExportCells(a.DSanalyse(1)));
  EXPECT_EQ(ExportCells(rec.tables.at("001_2023_Dagboeken.xlsx")), ExportCells(a.DSanalyse(2)));
  // Every option is remembered in its order, headings not.
  EXPECT_EQ(rec.remembered.size(), 9u);
  EXPECT_EQ(rec.remembered.front(), (std::pair<std::string, std::string>{"proefsaldi", "true"}));
  EXPECT_EQ(progress_.count.load(), 10);
  EXPECT_EQ(progress_.total.load(), 10);
  EXPECT_EQ(outcome.written.size(), rec.files.size());
  // The temporary folder was empty at the start, so no file was there to be replaced.
  EXPECT_TRUE(outcome.replaced.empty());
}

TEST_F(AutoExportRun, NothingTickedWritesNothingAndRemembersEveryOptionAsFalse) {
  AllOn();
  // Tick walks through the same vector inside this loop. That works because it changes fields of
  // existing entries and adds or removes none.
  for (auto& e : request_.options)
    if (!e.sTag.empty()) Tick(e.sTag, "false");
  Recorder rec;
  const Outcome outcome = autoexport::Run(request_, progress_, rec.Make());
  EXPECT_TRUE(rec.files.empty());
  ASSERT_EQ(rec.remembered.size(), 9u);
  for (const auto& [k, v] : rec.remembered) EXPECT_EQ(v, "false") << k;
  EXPECT_EQ(OutcomeText(outcome), "Er is geen bestand weggeschreven.");
  // The folder is looked at as well, since the Recorder knows just what passed through its
  // writers.
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(AutoExportRun, OdsSettingUntouchedOddValuesAndPerMappingWithoutOverview) {
  AllOn();
  for (const char* off : {"periodebalans", "dagboeken", "kobabj", "kobavj", "mappingsDB"}) Tick(off, "false");
  Tick("mappings", "FALSE");
  // The value is set without bChanged and is neither true nor false. The report is skipped and the
  // value is not handed to remember, which leaves eight of the nine options.
  for (auto& e : request_.options)
    if (e.sTag == "proefsaldi") e.sFormWaarde = "misschien";  // untouched, neither stored nor exported
  request_.ods = true;
  Recorder rec;
  const Outcome outcome = autoexport::Run(request_, progress_, rec.Make());
  EXPECT_TRUE(outcome.failures.empty());
  ASSERT_GE(rec.files.size(), 2u);
  EXPECT_EQ(rec.files[0], "001_2023_Transacties.xlsx");  // always a workbook
  // The per-mapping files follow the overall overview, as ODS.
  ADFanalyse a = fx_.Analyse();
  a.iMappingLevel = 1;
  const Dataset overall = a.DSanalyseMapping(1);
  // One file for the transactions and one per row of the overall overview, which supplies the
  // mappings now that "mappingsDB" is off. "FALSE" in capitals turns the overview file off as
  // well.
  ASSERT_EQ(rec.files.size(), 1u + static_cast<size_t>(overall.rowcount));
  EXPECT_EQ(rec.files[1], SafeFileName("001_2023_TRAN_map_" + overall.GetCell(1, 1) + "_" + overall.GetCell(1, 2)) +
                              ".ods");
  for (const auto& [k, v] : rec.remembered) EXPECT_NE(k, "proefsaldi");
  EXPECT_EQ(rec.remembered.size(), 8u);
}

TEST_F(AutoExportRun, FailuresAreListedAndTheRunGoesOn) {
  AllOn();
  // Five options stay on. One of them fails below, which leaves the four files in the outcome
  // text.
  for (const char* off : {"transacties", "mappings", "mappingsDB", "transpermapping"}) Tick(off, "false");
  Recorder rec;
  rec.failOn = "001_2023_Periodebalans.xlsx";
  // Put there before the run, so that the outcome has to name it as replaced.
  test::WriteFile(out_ / "001_2023_Dagboeken.xlsx", "oud");
  const Outcome outcome = autoexport::Run(request_, progress_, rec.Make());
  EXPECT_EQ(rec.files, (std::vector<std::string>{"001_2023_Proefsaldibalans.xlsx", "001_2023_Dagboeken.xlsx",
                                                 "001_2023_Aansluiting ADF met koba.xlsx",
                                                 "001_2023_Aansluiting beginbalans.xlsx"}));
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0], "\"Periodebalans\" (001_2023_Periodebalans.xlsx): schijf vol");
  EXPECT_EQ(OutcomeText(outcome),
            "Er zijn 4 bestanden weggeschreven in " +
                out_.path().string() + ".\nNiet alle rapporten zijn weggeschreven:\n- \"Periodebalans\" (001_2023_Periodebalans.xlsx): schijf vol\n"
            "Deze bestanden bestonden al en zijn vervangen:\n- 001_2023_Dagboeken.xlsx");

  // A report the database cannot give is a failure too, not an empty file.
  {
    // The inner block closes this connection before the next run opens the same database.
    db::Connection c(fx_.data());
    c.exec("DROP TABLE Transactieregels");
  }
  Recorder again;
  const Outcome broken = autoexport::Run(request_, progress_, again.Make());
  EXPECT_FALSE(broken.failures.empty());
  // at() finds each name because the transactions option is still off, so what was written came
  // through the table writer.
  for (const auto& f : again.files) EXPECT_EQ(again.tables.at(f).colcount > 0, true) << f;
}

TEST_F(AutoExportRun, CancelStopsBeforeTheNextReportAndOddCompaniesStayInTheFolder) {
  AllOn();
  // The two leading dots are dropped and the slashes become underscores. The last two dots stay,
  // because the year follows them and they are no longer at the end of the name.
  request_.companyIdent = "../x/..";
  Recorder rec;
  // The flag goes up while the second report is being written. That file is still finished and
  // counted; the third is not begun.
  rec.afterEachFile = [&] {
    if (rec.files.size() == 2) progress_.cancel = true;
  };
  const Outcome outcome = autoexport::Run(request_, progress_, rec.Make());
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(rec.files, (std::vector<std::string>{"_x_.._2023_Proefsaldibalans.xlsx", "_x_.._2023_Periodebalans.xlsx"}));
  for (const auto& f : fs::directory_iterator(out_.path())) EXPECT_EQ(f.path().parent_path(), out_.path());
  EXPECT_EQ(OutcomeText(outcome),
            "De export is afgebroken.\nEr zijn 2 bestanden weggeschreven in " + out_.path().string() + ".");
}

}  // namespace
