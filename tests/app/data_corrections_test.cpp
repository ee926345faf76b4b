/*
 * Checks the corrections a user can run on the loaded data, from the guard on the file type
 * through the question to the changed rows. Direct corrections go through the menu commands or
 * RunDataCorrection; task corrections go through RunTaskCorrection with dialogs supplied by the
 * test. The fixture builds a small working database and stores a "PSB" dataset in the cache.
 * Throughout, a correction that succeeds must drop that cached dataset, while one that is refused,
 * declined or failed must leave it, and the direct ones must then leave the rows unchanged too.
 */
#include "app/data_corrections.h"

#include <gtest/gtest.h>

#include "app/menu_commands.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "support/data_folder_scope.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;

using test::QueryRows;
using test::Rows;

// Ordered by rowid, so rows compare by position even after their values change.
constexpr const char* kLines = "SELECT amnt, trDt, effDate, accID, Trnr FROM Transactieregels ORDER BY rowid";
constexpr const char* kLedger = "SELECT accID FROM Grootboek ORDER BY rowid";
// Ordered by name, which puts totalcredit before totaldebit although they were inserted the other
// way round.
constexpr const char* kTotals = "SELECT veld, info FROM Generiek ORDER BY veld";

class Corrections : public ::testing::Test {
 protected:
  // Also called by hand within a test. It creates tables without checking for them, so the file
  // must be removed before a second call.
  void SetUp() override {
    db::Connection c(file());
    c.exec("CREATE TABLE Algemeen (ADFtype TEXT, companyIdent TEXT)");
    c.exec("CREATE TABLE Transactieregels (amnt REAL, amntTp TEXT, trDt TEXT, effDate TEXT, accID TEXT, "
           "Trnr TEXT, docRef TEXT)");
    // The unique key is what can make a renumbering of accounts fail.
    c.exec("CREATE TABLE Grootboek (accID TEXT, companyIdent TEXT, fiscalYear TEXT, "
           "UNIQUE (accID, companyIdent, fiscalYear))");
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
    // The totals start as letters, so a recalculated total cannot be mistaken for the old one.
    c.exec("INSERT INTO Generiek VALUES ('linescount', '4'), ('totaldebit', 'x'), ('totalcredit', 'y')");
    // The rows cover the edge cases: empty and NULL dates, an account with a letter, one of only
    // zeros, a missing Trnr, and a docRef that is NULL or empty.
    c.exec("INSERT INTO Transactieregels VALUES "
           "(12345, 'D', '2023-04-05', '2023-12-01', '0012', 'T1', 'DOC1'), "
           "(1000, 'C', '', NULL, '100', 'T2', NULL), "
           "(345, 'C', NULL, '2023-01-02', 'A001', 'T3', ''), "
           "(5, 'D', '2023-11-30', '2023-11-30', '000', NULL, 'DOC4')");
    c.exec("INSERT INTO Grootboek VALUES ('0012', 'A', '2023'), ('100', 'A', '2023'), ('A001', 'A', '2023'), "
           "('000', 'A', '2023')");
    Dataset d;
    // Gives each test a cached dataset whose presence afterwards shows whether the correction
    // dropped the cache.
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "PSB", "", "", "");
  }
  std::filesystem::path file() const { return dir_.path() / "data.sqlite"; }
  // Puts the given type in the first row and a fixed '2.0' in the second, so a guard that looked
  // at the wrong row would give another outcome.
  void SetType(const std::string& type) {
    db::Connection c(file());
    c.exec("DELETE FROM Algemeen");
    c.execute("INSERT INTO Algemeen VALUES (?, 'A'), ('2.0', 'B')", type);
  }
  // Lines, ledger and totals in one list, in that order; expected lists have to be joined the same
  // way.
  Rows All() {
    db::Connection c(file());
    Rows out = QueryRows(c, kLines);
    for (auto& r : QueryRows(c, kLedger)) out.push_back(r);
    for (auto& r : QueryRows(c, kTotals)) out.push_back(r);
    return out;
  }

  test::TempDir dir_;
  // Declared after dir_ because members are initialised in order and this one needs its path. The
  // menu route is given no file, so it depends on this folder.
  test::DataFolderScope folder_{dir_.path()};
};

TEST_F(Corrections, EachChangesExactlyItsColumnsAndDropsTheCache) {
  struct Case {
    std::string item;
    Rows lines, ledger, totals;
  };
  const Rows sameLedger = {{"0012"}, {"100"}, {"A001"}, {"000"}};
  const Rows sameTotals = {{"linescount", "4"}, {"totalcredit", "y"}, {"totaldebit", "x"}};
  // Cents are divided by 100 and the totals follow: debit 123.45 + 0.05 gives "123,50", credit 10
  // + 3.45 gives "13,45". Dates swap day and month without a check on the result, so 2023-11-30
  // becomes 2023-30-11. Leading zeros go in lines and ledger alike: '0012' becomes '12', '000'
  // becomes empty, 'A001' stays. The transaction number is overwritten by docRef even where that
  // is NULL or empty, so T2 and T3 are lost.
  const std::vector<Case> cases = {
      {"MIcentenNAAReuro",
       {{"123.45", "2023-04-05", "2023-12-01", "0012", "T1"},
        {"10.0", "", "<null>", "100", "T2"},
        {"3.45", "<null>", "2023-01-02", "A001", "T3"},
        {"0.05", "2023-11-30", "2023-11-30", "000", "<null>"}},
       sameLedger,
       {{"linescount", "4"}, {"totalcredit", "13,45"}, {"totaldebit", "123,50"}}},
      {"MIUSAtoEURdatumADF",
       {{"12345.0", "2023-05-04", "2023-01-12", "0012", "T1"},
        {"1000.0", "", "<null>", "100", "T2"},
        {"345.0", "<null>", "2023-02-01", "A001", "T3"},
        {"5.0", "2023-30-11", "2023-30-11", "000", "<null>"}},
       sameLedger,
       sameTotals},
      {"MIvoorloopnullen",
       {{"12345.0", "2023-04-05", "2023-12-01", "12", "T1"},
        {"1000.0", "", "<null>", "100", "T2"},
        {"345.0", "<null>", "2023-01-02", "A001", "T3"},
        {"5.0", "2023-11-30", "2023-11-30", "", "<null>"}},
       {{"12"}, {"100"}, {"A001"}, {""}},
       sameTotals},
      {"MItranIDfill",
       {{"12345.0", "2023-04-05", "2023-12-01", "0012", "DOC1"},
        {"1000.0", "", "<null>", "100", "<null>"},
        {"345.0", "<null>", "2023-01-02", "A001", ""},
        {"5.0", "2023-11-30", "2023-11-30", "000", "DOC4"}},
       sameLedger,
       sameTotals},
  };
  // The repairs of the "Aanpassen" submenu have tests of their own.
  ASSERT_EQ(DataCorrections().size(), cases.size() + 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    std::filesystem::remove(file());
    SetUp();  // a fresh database for each case
    // The cents and date corrections accept only this type.
    SetType("1.0");
    test::NotifierRecorder said;
    MenuCommands commands;
    AddMenuHandlers(commands, {});
    EXPECT_EQ(commands.Run(c.item, 0), std::optional<bool>(false));
    // Question and success text are read from the correction's own entry, so the test ties the
    // menu item to the right entry rather than to fixed wording.
    const DataCorrection* d = FindDataCorrection(c.item);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(said.recorder().questions, std::vector<std::string>{std::string(d->question)});
    EXPECT_EQ(said.messages(), std::vector<std::string>{std::string(d->success)});
    Rows want = c.lines;
    for (auto& r : c.ledger) want.push_back(r);
    for (auto& r : c.totals) want.push_back(r);
    EXPECT_EQ(All(), want);
    EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  }
}

// The type is compared as text, so "1.00" is refused just like "2.0" or an empty one. The snapshot
// leaves out Algemeen, which SetType rewrites, and can therefore be compared at the end.
TEST_F(Corrections, GuardsAndNoAnswerChangeNothing) {
  const Rows before = All();
  const DataCorrection& cents = *FindDataCorrection("MIcentenNAAReuro");
  const DataCorrection& dates = *FindDataCorrection("MIUSAtoEURdatumADF");
  // Only the first loaded file decides; anything but "1.0" is refused.
  for (const std::string type : {"2.0", "3.2", "40", "", "1.00"}) {
    SetType(type);
    for (const DataCorrection* d : {&cents, &dates}) {
      RecordingNotifier user;
      EXPECT_EQ(RunDataCorrection(*d, file(), user), CorrectionOutcome::WrongKind) << type;
      EXPECT_EQ(user.messages, std::vector<std::string>{"Deze functie is alleen voor ADF bestanden bedoeld."});
      // The guard comes before the question: a refused user is not asked anything.
      EXPECT_TRUE(user.questions.empty());
    }
  }
  {
    // With no loaded file there is no type to accept, so the outcome is the same refusal.
    db::Connection c(file());
    c.exec("DELETE FROM Algemeen");
  }
  RecordingNotifier empty;
  EXPECT_EQ(RunDataCorrection(cents, file(), empty), CorrectionOutcome::WrongKind);

  // No to the question.
  SetType("1.0");
  for (const auto& d : DataCorrections()) {
    // Corrections with another guard are skipped here.
    if (d.guard != CorrectionGuard::None && d.guard != CorrectionGuard::FlatFile) continue;
    RecordingNotifier user;
    user.answer = false;
    EXPECT_EQ(RunDataCorrection(d, file(), user), CorrectionOutcome::Declined) << d.item;
    EXPECT_TRUE(user.messages.empty());
  }
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  // No working database: nothing said, nothing made.
  RecordingNotifier none;
  EXPECT_EQ(RunDataCorrection(cents, dir_.path() / "geen.sqlite", none), CorrectionOutcome::NoDatabase);
  EXPECT_TRUE(none.messages.empty());
  // Opening a SQLite path for writing can create the file, so the absence is checked explicitly.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "geen.sqlite"));
}

// Two accounts that differ only by leading zeros: the ledger refuses the
// second number, and the lines keep theirs as well.
TEST_F(Corrections, ARefusedStatementLeavesEverythingAsItWas) {
  {
    db::Connection c(file());
    // Same company and year as '0012'. Stripping that account to '12' would give the key ('12',
    // 'A', '2023') twice, which the ledger's unique constraint refuses.
    c.exec("INSERT INTO Grootboek VALUES ('12', 'A', '2023')");
  }
  const Rows before = All();
  RecordingNotifier user;
  EXPECT_EQ(RunDataCorrection(*FindDataCorrection("MIvoorloopnullen"), file(), user), CorrectionOutcome::Failed);
  ASSERT_EQ(user.messages.size(), 1u);
  // Only the start of the message is fixed; whatever follows it is left open.
  EXPECT_EQ(user.messages[0].rfind("De aanpassing is mislukt; er is niets gewijzigd.", 0), 0u) << user.messages[0];
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
}

}  // namespace

namespace {

// Records what the dialogs were asked and which tasks were started during one case.
struct TaskRun {
  std::vector<std::string> requests;
  int periodAsks = 0;
  std::vector<std::pair<std::int64_t, std::string>> tasks;  // code, sSHARE at the start
};

TEST_F(Corrections, TaskCorrectionsGuardAskAndRunTheirTask) {
  struct Case {
    std::string item, type, answer;
    bool taskCompletes;
    CorrectionOutcome outcome;
    std::vector<std::string> said;  // messages, success last
    std::int64_t task;              // 0: no task ran
  };
  const std::string warn = "Deze functie werkt niet altijd voor ADF bestanden. U kunt wel verder.";
  const std::string xafOnly = "Deze functie is alleen voor XAF 2/3 bestanden bedoeld.";
  const std::string rel = "Succesvol alle relatiecodes toegevoegd";
  const std::string vat = "Succesvol alle BTW-codes toegevoegd";
  const std::string per = "Succesvol alle periodes aangepast toegevoegd";
  using O = CorrectionOutcome;
  // An empty answer means no choice was made and ends in Declined. Type "1.0" gets a warning but
  // may go on. Type "40" is refused without a message for relation codes, with one for VAT codes,
  // and is accepted for the periods. A task that does not complete gives Failed and no success
  // text.
  const std::vector<Case> cases = {
      {"MENUrelatiecodeTransactie", "3.2", "1", true, O::Done, {rel}, 50},
      {"MENUrelatiecodeTransactie", "2.0", "2", true, O::Done, {rel}, 50},
      {"MENUrelatiecodeTransactie", "1.0", "1", true, O::Done, {warn, rel}, 50},
      {"MENUrelatiecodeTransactie", "40", "1", true, O::WrongKind, {}, 0},
      {"MENUrelatiecodeTransactie", "3.1", "", true, O::Declined, {}, 0},
      {"MENUrelatiecodeTransactie", "3.1", "1", false, O::Failed, {}, 50},
      {"MENUbtwVerrijk", "3.1", "2", true, O::Done, {vat}, 51},
      {"MENUbtwVerrijk", "40", "1", true, O::WrongKind, {xafOnly}, 0},
      {"MENUbtwVerrijk", "", "1", true, O::WrongKind, {xafOnly}, 0},
      {"MENUbtwVerrijk", "1.0", "", true, O::Declined, {warn}, 0},
      {"MIperiodeNRupdate", "40", "TW", true, O::Done, {per}, 52},
      {"MIperiodeNRupdate", "40", "", true, O::Declined, {}, 0},
      {"MIperiodeNRupdate", "40", "EM", false, O::Failed, {}, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item + " " + c.type + " " + c.answer);
    SetType(c.type);
    Dataset d;
    // Stored again for each case, because a case that ended in Done has removed it.
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "PSB", "", "", "");
    TaskRun run;
    CorrectionDialogs dialogs;
    dialogs.twoOption = [&](const std::string& request) {
      run.requests.push_back(request);
      return c.answer;
    };
    // The case starts with "oud" in sSHARE, so finding it empty here proves that an earlier choice
    // is cleared before the user is asked.
    dialogs.periodKind = [&] {
      ++run.periodAsks;
      EXPECT_EQ(DeclaratiesADF::sSHARE.get(), "");
      return c.answer;
    };
    // Code and choice are captured at the moment the task starts, since both reach it through
    // globals and not as arguments.
    dialogs.runTask = [&] {
      run.tasks.emplace_back(DF::iTaskprogressBar.load(), DeclaratiesADF::sSHARE.get());
      return c.taskCompletes;
    };
    DeclaratiesADF::sSHARE = std::string("oud");
    RecordingNotifier user;
    const TaskCorrection* t = FindTaskCorrection(c.item);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RunTaskCorrection(*t, file(), user, dialogs), c.outcome);
    EXPECT_EQ(user.messages, c.said);
    // A declined case counts as asked too: the confirming question was answered with yes and only
    // the choice after it stayed empty.
    const bool asked = c.outcome != O::WrongKind;
    EXPECT_EQ(user.questions.size(), asked ? 1u : 0u);
    if (c.task) {
      ASSERT_EQ(run.tasks.size(), 1u);
      EXPECT_EQ(run.tasks[0], std::make_pair(c.task, c.answer));
    } else {
      EXPECT_TRUE(run.tasks.empty());
    }
    if (asked && c.item == "MIperiodeNRupdate") {
      EXPECT_EQ(run.periodAsks, 1);
    } else if (asked) {
      // One text carries the title and both options, separated by bars.
      EXPECT_EQ(run.requests,
                std::vector<std::string>{"Verrijken op basis van|Op basis TransID|Op basis TransID en docRef"});
    }
    // A failed task keeps the cache as well; only Done drops it.
    EXPECT_EQ(DatasetCACHE::DatasetCacheJSONExists("PSB"), c.outcome != O::Done);
  }
  // The period rebuild needs no working database of its own.
  RecordingNotifier user;
  // The first dialog is empty, and calling an empty std::function throws. That is fine here: the
  // period correction uses its own dialog, and the VAT correction stops at the missing database
  // before it asks for a choice.
  CorrectionDialogs dialogs{nullptr, [] { return std::string("EM"); }, [] { return true; }};
  EXPECT_EQ(RunTaskCorrection(*FindTaskCorrection("MIperiodeNRupdate"), dir_.path() / "geen.sqlite", user, dialogs),
            CorrectionOutcome::Done);
  RecordingNotifier none;
  EXPECT_EQ(RunTaskCorrection(*FindTaskCorrection("MENUbtwVerrijk"), dir_.path() / "geen.sqlite", none, dialogs),
            CorrectionOutcome::NoDatabase);
  EXPECT_TRUE(none.messages.empty());
}

}  // namespace
