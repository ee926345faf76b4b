/*
 * Runs manual imports of CSV files into a SQLite database in a temporary folder, then checks the
 * stored rows, the messages and the bytes of the database file. The fixture replaces the windows
 * with callbacks: the wizard fills global settings, the task callback runs the pending task at
 * once, and the mapping callback assigns column roles and starts the writing. ImportLOOP takes the
 * kinds of file in turn through these callbacks, while the trial balance tests enter through
 * ImportTrialBalance or call WritePass directly. Settings, loaded rows and roles travel in
 * globals, so a test sets the fixture's members first and starts the run after that.
 */
#include "manualimport/manual_import_run.h"

#include <gtest/gtest.h>

#include <set>

#include "analysis/adf_analyse.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/import_summary.h"
#include "database/table_sets.h"
#include "jobs/data_folder_lock.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/row_table_fixture.h"
#include "support/file_checksum.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

namespace M = ModuleManualImport;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using test::Rows;
using test::WriteFile;

// A run with scripted windows: the wizard answers, the task window runs its
// task at once, the mapping window gives the roles of each kind.
class ManualImportRun : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, not its values, so files, roles and answers that a test
  // assigns after SetUp still count: they are read when the run calls the window.
  void SetUp() override {
    // The data folder is a global that outlives the fixture, so the old path is kept for TearDown
    // to put back.
    old_ = DF::fappDATA;
    DF::fappDATA = dir_.path();
    windows_.showWizard = [this] {
      M::sMICompanyID = "BV1";
      M::sMICompanyName = "Bakker BV";
      M::sMIFiscalYear = "2024";
      M::sMIStartDate = "2024-01-01";
      M::sMIEndDate = "2024-12-31";
      M::sMICurrency = "EUR";
      M::sMIcountry = "NL";
      M::fMutationFilelocation = mutations_;
      M::fLedgerFilelocation = ledger_;
      M::fCustSuplFilelocation = relations_;
      M::bMANSkipFirstRow = true;
      // The wizard's outcome travels back through this shared string: "ok" lets the run go on, an
      // empty answer counts as cancelled.
      ADF::sSHARE = std::string(answer_);
    };
    windows_.runTask = [] {
      filters::TaskState state;
      // The caller leaves the code of the task to run in this global. Opening and running happen
      // on the calling thread, so the result is final when the callback returns.
      const std::int64_t code = DF::iTaskprogressBar.load();
      filters::OpenTask(code, state);
      return filters::RunTaskCode(code, state);
    };
    windows_.showMapping = [this] {
      kinds_.push_back(M::sIMPtype);
      // Roles go by position and must line up with the columns of the loaded rows, whose column 0
      // is the tick column. An unlisted kind would get an empty list, which is why the KOB tests
      // add their own entry.
      M::sHEAD = roles_[M::sIMPtype];
      // The user ticks off the line of column names.
      if (headed_.count(M::sIMPtype)) M::DSdata.get()->sData.set(0, "1");
      // The writing starts from inside the mapping window. It uses the current windows_.runTask,
      // so a test that swaps that callback also reaches the writing task.
      manualimport::WritePass(windows_.runTask, said_);
    };
  }
  // The file lists are globals too; left filled, the files of one test would be picked up by the
  // next.
  void TearDown() override {
    DF::fappDATA = old_;
    M::fMutationFilelocation.clear();
    M::fLedgerFilelocation.reset();
    M::fCustSuplFilelocation.reset();
    M::fManualFiles.clear();
  }
  // Opens a connection for this one query and closes it on return, so no handle stays open on the
  // file between checks. NULL comes back as "<null>", which keeps it apart from an empty text.
  Rows Query(const std::string& sql) {
    db::Connection c(dir_ / "data.sqlite");
    return test::QueryRows(c, sql);
  }

  test::TempDir dir_;
  std::filesystem::path old_;
  manualimport::ManualImportWindows windows_;
  RecordingNotifier said_;
  std::string answer_ = "ok";
  std::vector<std::filesystem::path> mutations_;
  std::optional<std::filesystem::path> ledger_, relations_;
  // The leading blank in each list stands for the tick column. For MUT, the file's first column is
  // thus the date and its fifth the relation.
  std::map<std::string, std::vector<std::string>> roles_ = {
      {"GRB", {"", "accID", "accDesc", "accTp"}},
      {"REL", {"", "custSupID", "custSupName"}},
      {"MUT", {"", "trDt", "accID", "desc", "amnt", "custSupID"}},
  };
  std::vector<std::string> kinds_;
  // Kinds whose first loaded row is ticked off as column names. REL is absent because the
  // relations files here start with data at once.
  std::set<std::string> headed_ = {"GRB", "MUT"};
};

TEST_F(ManualImportRun, WritesLedgerRelationsAndLinesAndTheAnalysesAddUp) {
  WriteFile(dir_ / "grootboek.csv", "Nummer;Naam;Soort\n1000;Kas;Balans\n8000;Omzet;W&V\n");
  WriteFile(dir_ / "relaties.csv", "R1;Jansen, P.\n");
  // The quoted text contains the separator and must stay one field. The amount 1.210,50 is stored
  // as 1210.5 without its sign; the sign decides amntTp, D for positive and C for negative.
  WriteFile(dir_ / "jan.csv", "Datum;Rekening;Omschrijving;Bedrag;Relatie\n"
                               "02-01-2024;1000;\"Verkoop; contant\";1.210,50;R1\n"
                               "02-01-2024;8000;Verkoop;-1.210,50;R1\n");
  // Differs from the first file on purpose: ISO dates, an empty relation, and account 2000, which
  // the ledger file does not list.
  WriteFile(dir_ / "feb.csv", "Datum;Rekening;Omschrijving;Bedrag;Relatie\n"
                               "2024-02-01;1000;Opname;-100,25;\n"
                               "2024-02-01;2000;Opname;100,25;\n");
  mutations_ = {dir_ / "jan.csv", dir_ / "feb.csv"};
  ledger_ = dir_ / "grootboek.csv";
  relations_ = dir_ / "relaties.csv";
  roles_["MUT"] = {"", "trDt", "accID", "desc", "amnt", "custSupID"};

  ASSERT_TRUE(manualimport::ImportLOOP(windows_, said_)) << (said_.messages.empty() ? "" : said_.messages.back());
  // Accounts and relations come before the lines that refer to them, and both line files share a
  // single MUT mapping.
  EXPECT_EQ(kinds_, (std::vector<std::string>{"GRB", "REL", "MUT"}));
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(said_.messages.empty()) << said_.messages.front();
  // The second file loses its line of column names; the first file's is ticked off.
  EXPECT_EQ(Query("SELECT trDt, accID, desc, amnt, amntTp, custSupID FROM Transactieregels ORDER BY rowid"),
            (Rows{{"2024-01-02", "1000", "Verkoop; contant", "1210.5", "D", "R1"},
                  {"2024-01-02", "8000", "Verkoop", "1210.5", "C", "R1"},
                  {"2024-02-01", "1000", "Opname", "100.25", "C", ""},
                  {"2024-02-01", "2000", "Opname", "100.25", "D", ""}}));
  // Account 2000 occurs only in the lines, yet gets a ledger row, with NULL name and type. Balans
  // becomes B and W&V becomes P.
  EXPECT_EQ(Query("SELECT accID, accDesc, accTp FROM Grootboek ORDER BY accID"),
            (Rows{{"1000", "Kas", "B"}, {"2000", "<null>", "<null>"}, {"8000", "Omzet", "P"}}));
  EXPECT_EQ(Query("SELECT custSupID, custSupName, CUSTstatus FROM Relaties ORDER BY custSupID"),
            (Rows{{"R1", "Jansen, P.", "C"}}));
  EXPECT_EQ(Query("SELECT companyName, companyIdent, fiscalYear FROM Algemeen"), (Rows{{"Bakker BV", "BV1", "2024"}}));
  // Its identity, made here: the company as named, the year, the lines' fingerprint.
  EXPECT_EQ(Query("SELECT kind, companyIdent, companyKey, fiscalYear, length(fingerprint) > 0 FROM Administraties"),
            (Rows{{"FIN", "BV1", "id:bv1", "2024", "1"}}));
  {
    db::Connection c(dir_ / "data.sqlite");
    // Four files count: ledger, relations and two line files, numbered in that order, so 01 is the
    // ledger and 04 is feb.csv.
    const std::vector<std::string> summary{database::GetGeneriek(c, "filecount"), database::GetGeneriek(c, "sourcefile01"),
                                           database::GetGeneriek(c, "sourcefile04"), database::GetGeneriek(c, "Multiple")};
    EXPECT_EQ(summary, (std::vector<std::string>{"4", (dir_ / "grootboek.csv").string(), (dir_ / "feb.csv").string(), "true"}));
  }

  ADFanalyse a;
  a.fDatabase = dir_ / "data.sqlite";
  const Dataset tb = a.DSanalyse(1);
  Rows got;
  // Rows and columns of GetCell count from 1, hence the inclusive upper bounds.
  for (std::int64_t r = 1; r <= tb.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= tb.colcount; ++c) row.push_back(tb.GetCell(r, c));
    got.push_back(row);
  }
  // Account 1000 has two lines: 1210.5 debit less 100.25 credit gives 1110.25. The three balances,
  // 1110.25, 100.25 and -1210.5, add up to zero.
  EXPECT_EQ(got, (Rows{{"1000", "Kas", "B", "", "2", "1210.5", "100.25", "1110.25"},
                       {"2000", "", "", "", "1", "100.25", "0", "100.25"},
                       {"8000", "Omzet", "P", "", "1", "0", "1210.5", "-1210.5"}}));
}

TEST_F(ManualImportRun, ACancelledWizardOrARunThatWritesNothingLeavesTheDataAsTheyWere) {
  // These files have no column names; ticking off the first row would drop the only line of a.csv
  // and fout.csv.
  headed_.clear();
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  // Taken after the tables are created, so that any later difference comes from a run.
  const auto before = test::FileChecksum(dir_ / "data.sqlite");
  WriteFile(dir_ / "a.csv", "02-01-2024;1000;1,00\n");
  // Holds only blank lines. The case weg.csv is not written at all, and fout.csv has an amount
  // that is no number.
  WriteFile(dir_ / "leeg.csv", "\n\n");
  WriteFile(dir_ / "fout.csv", "02-01-2024;1000;abc\n");
  mutations_ = {dir_ / "a.csv"};
  struct Case {
    std::string answer;
    std::string file;
    std::vector<std::string> roles;
    std::vector<std::string> said;
  } cases[] = {
      {"", "a.csv", {"", "trDt", "accID", "amnt"}, {}},
      {"ok", "leeg.csv", {"", "trDt", "accID", "amnt"},
       {"De gekozen bestanden bevatten geen regels; er is niets ingelezen.",
        "Er is niets ingelezen; de geopende gegevens zijn niet gewijzigd."}},
      {"ok", "weg.csv", {"", "trDt", "accID", "amnt"}, {"Er is niets ingelezen; de geopende gegevens zijn niet gewijzigd."}},
      {"ok", "fout.csv", {"", "trDt", "accID", "amnt"}, {"Er is niets ingelezen; de geopende gegevens zijn niet gewijzigd."}},
  };
  for (const Case& c : cases) {
    said_.messages.clear();
    answer_ = c.answer;
    mutations_ = {dir_ / c.file};
    roles_["MUT"] = c.roles;
    EXPECT_FALSE(manualimport::ImportLOOP(windows_, said_)) << c.file;
    // A cancelled wizard says nothing, an empty file gives two messages, and a missing file or a
    // bad amount gives only the general one.
    EXPECT_EQ(said_.messages, c.said) << c.file;
    EXPECT_EQ(test::FileChecksum(dir_ / "data.sqlite"), before) << c.file;
  }
  for (const auto& item : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(item.path().extension() == ".new", false) << "left behind: " << item.path();
}

// Ledger and relations are written, then the journal-line pass ends early:
// the loaded data stay byte for byte as they were.
TEST_F(ManualImportRun, ACancelInALaterPassLeavesTheLoadedDataByteForByte) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(dir_ / "data.sqlite");
    // An account that the imported ledger lacks, so the query after each case shows whether the
    // loaded data or the imported data are in place.
    c.exec("INSERT INTO Grootboek (accID, accDesc) VALUES ('0100', 'Geladen')");
  }
  const auto before = test::FileChecksum(dir_ / "data.sqlite");
  WriteFile(dir_ / "grootboek.csv", "Nummer;Naam;Soort\n1000;Kas;Balans\n");
  WriteFile(dir_ / "relaties.csv", "R1;Jansen\nR2;de Vries\n");
  WriteFile(dir_ / "mut.csv", "Datum;Rekening;Omschrijving;Bedrag;Relatie\n02-01-2024;1000;Kas;1,00;R1\n");
  WriteFile(dir_ / "fout.csv", "Datum;Rekening;Omschrijving;Bedrag;Relatie\n02-01-2024;1000;Kas;abc;R1\n");
  ledger_ = dir_ / "grootboek.csv";
  relations_ = dir_ / "relaties.csv";
  // Copies of the fixture's callbacks, taken before they are replaced below; calling through
  // windows_ instead would make the new callbacks call themselves.
  const auto run = windows_.runTask;
  const auto mapping = windows_.showMapping;
  struct Case {
    std::string name;
    std::string file;
    std::int64_t cancelledTask;  // 0: none; 81 reading, 82 writing the lines
    bool mappingClosed;          // the journal-line mapping window closed without "Inlezen"
    std::vector<std::string> kinds;
  } cases[] = {
      {"reading cancelled", "mut.csv", 81, false, {"GRB", "REL"}},
      {"writing cancelled", "mut.csv", 82, false, {"GRB", "REL", "MUT"}},
      {"mapping window closed", "mut.csv", 0, true, {"GRB", "REL", "MUT"}},
      {"writing failed", "fout.csv", 0, false, {"GRB", "REL", "MUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    kinds_.clear();
    mutations_ = {dir_ / c.file};
    windows_.runTask = [&] {
      // Only the chosen task of the MUT pass is cancelled, so ledger and relations have gone
      // through by then. With cancelledTask 0 the tasks run as usual.
      if (M::sIMPtype != "MUT" || DF::iTaskprogressBar.load() != c.cancelledTask) return run();
      filters::TaskState state;
      filters::OpenTask(c.cancelledTask, state);
      // Requested before the task starts, so the outcome does not depend on timing.
      state.control.RequestCancel();
      return filters::RunTaskCode(c.cancelledTask, state);
    };
    windows_.showMapping = [&] {
      // Records that the window was shown but skips WritePass, as closing it without writing
      // would.
      if (c.mappingClosed && M::sIMPtype == "MUT") kinds_.push_back("MUT");
      else mapping();
    };
    EXPECT_FALSE(manualimport::ImportLOOP(windows_, said_));
    EXPECT_EQ(kinds_, c.kinds);
    // One message covers all four endings. It differs from the message for a run whose first pass
    // already fails, as with fout.csv in the test above.
    EXPECT_EQ(said_.messages, (std::vector<std::string>{
                                  "De import is afgebroken; er is niets ingelezen en de geopende gegevens zijn niet gewijzigd."}));
    EXPECT_EQ(test::FileChecksum(dir_ / "data.sqlite"), before);
    EXPECT_EQ(Query("SELECT accID, accDesc FROM Grootboek"), (Rows{{"0100", "Geladen"}}));
  }
  for (const auto& item : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(item.path().extension(), ".new") << "left behind: " << item.path();
}

// A trial balance written outside a run (the editor's pass) changes the
// loaded data: its cached reports go.
TEST_F(ManualImportRun, ATrialBalanceOnTheLoadedDataDropsTheCache) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  Dataset cached;
  cached.AddHead("a", kTypeText);
  cached.AddRow({"1"});
  // Asserted, because the final check that the entry is gone would prove nothing if it had never
  // been saved.
  ASSERT_TRUE(DatasetCACHE::SaveDatasetToCacheAsJSON(&cached, "proefsaldi", "", "", ""));
  M::DSdata = std::make_shared<Dataset>(cached);
  // Builds by hand what the reading task would leave: the tick column and one data column. The
  // blank first cell keeps the row from being skipped.
  M::DSdata.get()->sHead = {"X", "DATA001"};
  M::DSdata.get()->stype = {kTypeYesNo, kTypeText};
  M::DSdata.get()->colcount = 2;
  M::DSdata.get()->sData = {"", "1000"};
  M::DSdata.get()->rowcount = 1;
  M::sHEAD = {"", "accID"};
  M::sIMPtype = "KOB";
  // Company, year and mapping group are not in the sheet; they come from here and end up in the
  // stored row.
  M::sSHAREkoba = {"BV1", "2024", "G"};
  EXPECT_TRUE(manualimport::WritePass(windows_.runTask, said_));
  EXPECT_EQ(Query("SELECT accID, companyIdent, fiscalYear, mappingGroup FROM Kolommenbalans"), (Rows{{"1000", "BV1", "2024", "G"}}));
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("proefsaldi"));
}

TEST_F(ManualImportRun, ATrialBalanceFileReplacesTheTrialBalanceOfItsCompanyAndYear) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(dir_ / "data.sqlite");
    // Two rows that differ in name and year only. The 2024 row must go although its group G is not
    // the imported G2; the 2023 row must stay.
    c.exec("INSERT INTO Kolommenbalans VALUES ('9','weg',NULL,1,1,'G','BV1','2024'), ('9','blijft',NULL,1,1,'G','BV1','2023')");
  }
  WriteFile(dir_ / "kb.csv", "Rekening;Naam;Saldo\n1000;Kas;1.234,56\n8000;Omzet;-2.000,00\n");
  roles_["KOB"] = {"", "accID", "accDesc", "AmtCurrent"};
  headed_ = {"KOB"};
  manualimport::ImportTrialBalance(windows_, dir_ / "kb.csv", {"BV1", "2024", "G2"}, said_);
  EXPECT_EQ(kinds_, (std::vector<std::string>{"KOB"}));
  // Stored as the sheet holds it, and said not to balance.
  EXPECT_EQ(said_.messages, (std::vector<std::string>{
                                "De kolommenbalans is ingelezen, maar het boekjaar sluit niet: debet en credit "
                                "verschillen 765,44 (meer credit dan debet). Kijk of alle rekeningen zijn ingelezen en of "
                                "elke kolom de juiste rol heeft."}));
  EXPECT_EQ(Query("SELECT accID, accDesc, AmtCurrent, mappingGroup, fiscalYear FROM Kolommenbalans ORDER BY fiscalYear, accID"),
            (Rows{{"9", "blijft", "1.0", "G", "2023"}, {"1000", "Kas", "1234.56", "G2", "2024"}, {"8000", "Omzet", "-2000.0", "G2", "2024"}}));
}

// The editor's pass holds the data folder from the reading to the writing:
// it waits for no running job, and the lock goes with the pass however it ends.
TEST_F(ManualImportRun, ATrialBalanceFileKeepsOutOfARunningJobAndHoldsTheDataFolderWhileItRuns) {
  ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(dir_ / "data.sqlite");
    c.exec("INSERT INTO Kolommenbalans VALUES ('9','oud',NULL,1,1,'G','BV1','2024')");
  }
  WriteFile(dir_ / "kb.csv", "1000;Kas;1,00\n");
  const Rows old = {{"9", "oud", "G"}};
  struct Case {
    std::string name;
    bool otherJob;
    std::vector<std::string> roles;
    std::vector<std::string> said;
    std::vector<std::string> kinds;  // mapping windows shown
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"another job runs", true, {"accID", "accDesc", "AmtCurrent"},
       {"Er loopt al een andere import of conversie met de gegevensmap " + dir_.path().string() +
        ". Wacht tot die klaar is en probeer het dan opnieuw."},
       {}, old},
      {"no account column", false, {"accDesc", "", "AmtCurrent"},
       {"Geen kolom is de Rekening ID; de kolommenbalans is niet gewijzigd."}, {"KOB"}, old},
      {"written", false, {"accID", "accDesc", "AmtCurrent"},
       {"De kolommenbalans is ingelezen, maar het boekjaar sluit niet: debet en credit verschillen 1,00 (meer debet "
        "dan credit). Kijk of alle rekeningen zijn ingelezen en of elke kolom de juiste rol heeft."},
       {"KOB"}, {{"1000", "Kas", "G2"}}},
  };
  const auto mapping = windows_.showMapping;
  std::vector<bool> lockedAtMapping;
  windows_.showMapping = [&] {
    // Tries to take the lock while the pass runs: not getting it means the pass holds it. This
    // needs a lock that refuses a second holder within the same process. The temporary is gone at
    // the end of the statement, before the mapping goes on.
    lockedAtMapping.push_back(!jobs::DataFolderLock(dir_.path()).held());
    mapping();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    said_.messages.clear();
    kinds_.clear();
    lockedAtMapping.clear();
    roles_["KOB"] = c.roles;
    // Adds the blank for the tick column, so the cases can list roles per file column.
    roles_["KOB"].insert(roles_["KOB"].begin(), "");
    {
      std::optional<jobs::DataFolderLock> job;
      // Plays the other job. The block around it releases this lock before the check at the end of
      // the loop, which would otherwise find the folder still taken.
      if (c.otherJob) job.emplace(dir_.path());
      manualimport::ImportTrialBalance(windows_, dir_ / "kb.csv", {"BV1", "2024", "G2"}, said_);
    }
    EXPECT_EQ(said_.messages, c.said);
    EXPECT_EQ(kinds_, c.kinds);
    // One true for each mapping window shown. When another job runs, no window appears and both
    // lists are empty.
    EXPECT_EQ(lockedAtMapping, std::vector<bool>(c.kinds.size(), true));
    EXPECT_EQ(Query("SELECT accID, accDesc, mappingGroup FROM Kolommenbalans ORDER BY accID"), c.rows);
    EXPECT_TRUE(jobs::DataFolderLock(dir_.path()).held()) << "the lock outlived the pass";
  }
}

}  // namespace
