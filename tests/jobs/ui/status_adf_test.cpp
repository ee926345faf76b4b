/*
 * Runs the progress window against a recording engine whose reads and writes are scripted lambdas,
 * and checks what it shows, when it closes and which end it reports. A test describes its job in
 * module-level state through Read or Write, and Open hands the engine to the window. The scripted
 * work then publishes its status and counters through that same module state, with Gate holding
 * the worker until the test has seen a phase. The state outlives a test, so SetUp resets it, and a
 * test looping over cases must reset what it relies on and build a new engine per case.
 */
#include "jobs/ui/status_adf.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "jobs/data_folder_lock.h"
#include "analysis/index_build.h"
#include "jobs/recording_engine.h"
#include "support/temp_dir.h"

namespace {

using sorvex::jobs::JobEnd;
using sorvex::jobs::ui::StatusADF;
using sorvex::test::RecordingEngine;
namespace ADF = DeclaratiesADF;

// Lets the test hold a stub reader or writer at a phase until it has seen
// the window show it.
class Gate {
 public:
  // Blocks until there is an Open that no earlier Pass has used. Counting instead of a flag means
  // an Open that comes first is not lost: with open_ 1 and passed_ 0 it returns at once, and at 1
  // and 1 the next Pass waits for a second Open. There is no timeout, so each Pass a script
  // reaches needs its own Open.
  void Pass() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return open_ > passed_; });
    ++passed_;
  }
  void Open() {
    std::lock_guard lock(mu_);
    ++open_;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int open_ = 0, passed_ = 0;
};

// The status goes last, so both counters already belong to the phase when its code is set.
void Phase(const char* status, std::int64_t current, std::int64_t total) {
  ADF::iADFtotal = total;
  ADF::iADFcurrent = current;
  ADF::sADFstatus = std::string(status);
}

class ProgressWindow : public ::testing::Test {
 protected:
  sorvex::test::TempDir dir;
  std::unique_ptr<RecordingEngine> engine = std::make_unique<RecordingEngine>();
  // Kept because Open moves engine into the window. It is valid only while that first engine lives
  // and does not follow when a test builds a new one.
  RecordingEngine* calls = engine.get();
  std::shared_ptr<sorvex::RecordingNotifier> notifier = std::make_shared<sorvex::RecordingNotifier>();
  Gate gate;

  // Also called by hand for each case of a table of failures, so it must stay repeatable within
  // one test.
  void SetUp() override {
    sorvex::SetNotifier(notifier);
    ErrorModule::ResetERROR();
    ADF::bADFklaar = false;
    ADF::sADFstatus = std::string();
    ADF::iADFcurrent = 0;
    ADF::iADFtotal = 0;
    ADF::bMultipleOpgedeeld = true;
    ADF::iADFSCRxtop = 0;
    ADF::iADFfileCurrent = 1;
    ADF::iADFfileCount = 1;
    std::filesystem::create_directories(dir / "data");
    // Plain text, not a real database: tests read it back to prove that a job which did not
    // complete left the working file alone.
    sorvex::test::WriteFile(dir / "data" / "data.sqlite", "previous administration");
    ADF::fADFdb = dir / "data" / "data.sqlite";
  }
  void TearDown() override {
    // A build after a read never outlives the test's folder.
    sorvex::analysis::StopIndexBuild();
    sorvex::SetNotifier(nullptr);
    sorvex::job::BeginJob();
  }
  void Read(std::vector<std::filesystem::path> files, bool oneAdministration = true) {
    sorvex::test::DescribeRead(std::move(files), oneAdministration);
  }
  void Write(const std::string& code) { sorvex::test::DescribeWrite(code, dir / "out.x"); }
  std::string Working() { return sorvex::test::ReadFile(dir / "data" / "data.sqlite"); }
  // Usable once per engine, since it moves the engine away. Dialog open() returns at once, unlike
  // exec(), so the test keeps control and runs the event loop through the QTest waits. The first
  // timing is the poll interval in milliseconds.
  std::unique_ptr<StatusADF> Open(sorvex::jobs::ui::StatusTimings t = {60, 150, 100}) {
    auto w = std::make_unique<StatusADF>(nullptr, std::move(engine), t);
    w->open();
    return w;
  }
  // Both labels must match at the same moment. The wait processes events, so the window's timer
  // keeps running meanwhile; after 5000 ms without a match the result is false.
  static bool Shows(StatusADF& w, const QString& step, const QString& counter) {
    return QTest::qWaitFor([&] { return w.LBstatinfo->text() == step && w.LBvantot->text() == counter; }, 5000);
  }
};

TEST_F(ProgressWindow, LayoutAndStartingTexts) {
  Read({"/in/a.xaf"});
  // Held at the gate so the job cannot end while the window's starting state is examined.
  engine->play = [this](const std::string&) {
    gate.Pass();
    return true;
  };
  engine->codeOf = {{"a.xaf", "30"}};
  ADF::iADFSCRxtop = 100;
  ADF::iADFSCRytop = 50;
  ADF::iADFSCRwidth = 1000;
  ADF::iADFSCRheight = 700;
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), "StatusADF");
  EXPECT_EQ(w->size(), QSize(472, 220));
  EXPECT_TRUE(w->isModal());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  // Centred on the given screen area: 100 + (1000 - 472) / 2 = 364 and 50 + (700 - 220) / 2 = 290.
  EXPECT_EQ(w->pos(), QPoint(364, 290));
  EXPECT_EQ(w->PBannuleren->text(), "Annuleren");
  EXPECT_EQ(w->PBannuleren->geometry(), QRect(381, 179, 80, 22));
  EXPECT_EQ(w->LBstatus->text(), "Huidige proces");
  EXPECT_EQ(w->LBbestand->text(), "Bestand");
  EXPECT_EQ(w->LBstatinfo->text(), " ");
  EXPECT_EQ(w->LBvantot->text(), "0 / 0");
  EXPECT_EQ(w->LBfileStatus->text(), "0 / 0");
  EXPECT_EQ(w->PB->value(), 0);
  EXPECT_EQ(w->ADFtimer->interval(), 60);
  QTest::keyClick(w.get(), Qt::Key_Escape);  // not bound to Escape
  w->close();                                // no close button either
  EXPECT_TRUE(w->isVisible());
  gate.Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
}

TEST_F(ProgressWindow, ReadShowsItsStepsAndClosesOnceAtTheEnd) {
  engine->codeOf = {{"a.xaf", "30"}};
  engine->play = [this](const std::string&) {
    // With a total of 0 the counter shows the current value alone, "12" and not "12 / 0".
    Phase("REL", 12, 0);
    gate.Pass();
    Phase("TRAN", 7, 25);
    gate.Pass();
    Phase("TRAN", 25, 25);
    ADF::bADFklaar = true;  // the reader's own end: not yet the job's
    gate.Pass();
    return true;
  };
  Read({"/in/a.xaf"});
  auto w = Open();
  int closed = 0;
  // Closes are counted, and the test waits a little longer after the window has gone, so that a
  // second finish would show up.
  QObject::connect(w.get(), &QDialog::finished, [&] { ++closed; });

  EXPECT_TRUE(Shows(*w, "Relatie details inlezen", "12"));
  EXPECT_EQ(w->LBfileStatus->text(), "1 / 1");
  gate.Open();
  EXPECT_TRUE(Shows(*w, "Lezen van transactieregels", "7 / 25"));
  // 7 of 25 is 28 percent.
  EXPECT_EQ(w->PB->value(), 28);
  gate.Open();
  QTest::qWait(300);  // the reader has finished, the worker has not
  EXPECT_TRUE(w->isVisible());
  EXPECT_NE(w->LBstatinfo->text(), "Klaar");
  gate.Open();
  EXPECT_TRUE(Shows(*w, "Klaar", "25 / 25"));
  EXPECT_EQ(w->PB->value(), 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(w->Outcome().end, JobEnd::Completed);
  // The summary comes after the reader has returned, which is why the reader's own flag may not
  // end the window.
  EXPECT_EQ(calls->calls.back(), "AddSummary FIN");
  EXPECT_EQ(ADF::sADFstatus.get(), "");
}

TEST_F(ProgressWindow, WriteShowsItsStepsAndCounters) {
  engine->play = [this](const std::string&) {
    Phase("HEAD", 0, 3);
    gate.Pass();
    Phase("GROOT", 1, 4);
    gate.Pass();
    Phase("BASIC", 2, 4);
    gate.Pass();
    // No gate follows this phase, so the writer may return before a tick has shown it; the closing
    // texts must still carry 1234 / 1234.
    Phase("TRAN", 1234, 1234);
    ADF::bADFklaar = true;
    return true;
  };
  Write("32");
  auto w = Open();
  // The writer reported 0 of 3, yet the header step shows 0 / 0.
  EXPECT_TRUE(Shows(*w, "Header aanmaken", "0 / 0"));
  gate.Open();
  EXPECT_TRUE(Shows(*w, "Grootboek aanmaken", "1 / 4"));
  EXPECT_EQ(w->PB->value(), 25);
  gate.Open();
  EXPECT_TRUE(Shows(*w, "Basicstabel aanmaken", "2 / 4"));
  gate.Open();
  // The export ends naming the file it wrote, and the button no longer
  // offers to cancel.
  EXPECT_TRUE(Shows(*w, QString::fromStdString("Opgeslagen: " + (dir / "out.x").string()), "1234 / 1234"));
  EXPECT_EQ(w->PBannuleren->text(), "Sluiten");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(w->Outcome().end, JobEnd::Completed);
  EXPECT_EQ(calls->calls, std::vector<std::string>{"WriteXAF3 32"});
}

// The end is seen on the worker's signal: with a poll period far longer
// than the test, the window still goes once the job is done.
TEST_F(ProgressWindow, TheWindowGoesOnTheJobsEndNotOnItsNextTick) {
  engine->codeOf = {{"a.xaf", "30"}};
  engine->play = [](const std::string&) {
    Phase("TRAN", 3, 3);
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf"});
  // Ten minutes between ticks against a wait of five seconds: a window that relied on its timer
  // would fail here.
  auto w = Open({600000, 0, 0});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(w->Outcome().end, JobEnd::Completed);
  EXPECT_EQ(w->LBstatinfo->text(), "Klaar");
  EXPECT_EQ(w->PBannuleren->text(), "Sluiten");
}

TEST_F(ProgressWindow, SeparateAdministrationsKeepTheWindowOpenBetweenPasses) {
  engine->codeOf = {{"a.xaf", "30"}, {"b.xaf", "30"}};
  int pass = 0;
  engine->play = [&](const std::string&) {
    Phase("TRAN", 5, 5);
    ADF::bADFklaar = true;
    // Only the second pass waits, after setting bADFklaar, so the flag is up while the job is
    // still running.
    if (++pass == 2) gate.Pass();
    return true;
  };
  Read({"/in/a.xaf", "/in/b.xaf"}, false);
  auto w = Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->LBfileStatus->text() == "2 / 2"; }, 5000));
  // Spans about five ticks of 60 ms, time enough for a window that took bADFklaar for the job's
  // end to close too early.
  QTest::qWait(300);
  EXPECT_TRUE(w->isVisible());
  EXPECT_NE(w->LBstatinfo->text(), "Klaar");
  gate.Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(ADF::iImportFileCount.load(), 2);
}

TEST_F(ProgressWindow, UnrecognisedFileClosesTheWindowAndSaysSo) {
  Read({"/in/notes.txt"});
  auto w = Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(w->Outcome().end, JobEnd::Unrecognised);
  EXPECT_EQ(notifier->messages, std::vector<std::string>{"Bestand werd niet herkend als een auditfile! notes.txt"});
  // Recognition is the only engine call: no table is deleted or created for a file of no known
  // kind.
  EXPECT_EQ(calls->calls, std::vector<std::string>{"GetTypeADF notes.txt"});
}

// The message box names the file and says what it is when its head tells:
// empty, a byte-order mark only, a declaration only, cut in its first element.
TEST_F(ProgressWindow, AnEmptyOrNearlyEmptyFileIsNamedForWhatItIs) {
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"leeg.xaf", "", "Het bestand leeg.xaf is leeg (0 bytes); het is geen auditfile. Er is niets ingelezen."},
      {"bom.xaf", "\xEF\xBB\xBF",
       "Het bestand bom.xaf is leeg: het bevat alleen een byte-order-markering (BOM); het is geen auditfile. Er is "
       "niets ingelezen."},
      {"kop.xaf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
       "Het bestand kop.xaf bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en geen "
       "auditfile. Er is niets ingelezen."},
      {"tag.xaf", "<?xml version=\"1.0\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2",
       "Het bestand tag.xaf is afgekapt in het eerste element <auditfile>: het houdt op in de begintag, bij regel 2, "
       "kolom 51; het is geen auditfile. Er is niets ingelezen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old engine's readers go first: registrations are undone newest first.
    engine.reset();
    engine = std::make_unique<RecordingEngine>();
    notifier->messages.clear();
    // SetUp does not run again between these cases, so the messages and this flag are cleared by
    // hand.
    ADF::bADFklaar = false;
    const auto file = dir / c.name;
    sorvex::test::WriteFile(file, c.bytes);
    Read({file});
    auto w = Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
    EXPECT_EQ(w->Outcome().end, JobEnd::Unrecognised);
    EXPECT_EQ(notifier->messages, std::vector<std::string>{c.message});
    EXPECT_EQ(Working(), "previous administration");
  }
}

TEST_F(ProgressWindow, CancelStopsTheWorkerAndKeepsThePreviousDatabase) {
  engine->codeOf = {{"a.xaf", "30"}};
  // The script returns only once it sees the stop request, so a click that did not reach the
  // worker would leave the window open and fail the wait. False after a stop request ends as
  // Cancelled; the same false without one ends as Failed.
  engine->play = [](const std::string&) {
    Phase("TRAN", 1, 100);
    while (!sorvex::job::StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return false;  // rolled back
  };
  Read({"/in/a.xaf"});
  auto w = Open();
  EXPECT_TRUE(Shows(*w, "Lezen van transactieregels", "1 / 100"));
  QTest::mouseClick(w->PBannuleren, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(w->Outcome().end, JobEnd::Cancelled);
  // The read is the last call, so no summary was made of a cancelled job.
  EXPECT_EQ(calls->calls.back(), "ReadXAF3bf a.xaf");
  EXPECT_EQ(Working(), "previous administration");
  EXPECT_FALSE(ErrorModule::bIsError.load());
  EXPECT_TRUE(notifier->messages.empty());
}

TEST_F(ProgressWindow, FailingWriterEndsTheJobLikeAnyOther) {
  // Thrown inside the engine call, the exception has to come out as a Failed end with the error
  // flag set.
  engine->play = [](const std::string&) -> bool { throw std::runtime_error("schijf vol"); };
  Write("40");
  auto w = Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  EXPECT_EQ(w->Outcome().end, JobEnd::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

TEST_F(ProgressWindow, EveryFailureClosesTheWindowWithoutAnEndState) {
  struct Case {
    std::string name;
    std::function<void(RecordingEngine&)> arrange;
    bool write = false;
  };
  const std::vector<Case> cases = {
      {"format not in this build", [](RecordingEngine& e) { e.RemoveReader("30"); }},
      {"delete fails", [](RecordingEngine& e) { e.deleteSucceeds = false; }},
      {"table set fails", [](RecordingEngine& e) { e.createSucceeds = false; }},
      {"reader fails", [](RecordingEngine& e) { e.play = [](const std::string&) { return false; }; }},
      {"summary fails", [](RecordingEngine& e) { e.summarySucceeds = false; }},
      {"second file of another kind", [](RecordingEngine& e) { e.codeOf["b.xas"] = "XAS"; }},
      {"another job holds the data folder", [](RecordingEngine&) {}},
      {"output folder missing", [](RecordingEngine&) {}, true},
  };
  for (const auto& c : cases) {
    // The old engine's readers go first: registrations are undone newest first.
    engine.reset();
    engine = std::make_unique<RecordingEngine>();
    SetUp();
    engine->codeOf = {{"a.xaf", "30"}};
    // Runs after SetUp and the default code, so a case can change either, such as adding "XAS" for
    // b.xas beside "30" for a.xaf.
    c.arrange(*engine);
    // Declared before the window and so released after it, which keeps the folder locked for the
    // whole job. The case is picked by its name: rename it in the table only, and no lock is
    // taken.
    std::optional<sorvex::jobs::DataFolderLock> other;
    if (c.name == "another job holds the data folder") other.emplace(dir / "data");
    if (c.write)
      sorvex::test::DescribeWrite("32", dir / "missing" / "out.xaf");
    else if (c.name == "second file of another kind")
      Read({"/in/a.xaf", "/in/b.xas"}, false);
    else
      Read({"/in/a.xaf"});
    auto w = Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000)) << c.name;
    EXPECT_EQ(w->Outcome().end, JobEnd::Failed) << c.name;
    EXPECT_NE(w->LBstatinfo->text(), "Klaar") << c.name;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.name;  // the starter shows the report
    EXPECT_EQ(Working(), "previous administration") << c.name;
  }
}

TEST_F(ProgressWindow, EmptyFileListClosesTheWindow) {
  Read({});
  auto w = Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
  // Having no files is an end of its own, neither completed nor failed, and raises no error.
  EXPECT_EQ(w->Outcome().end, JobEnd::Nothing);
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

}  // namespace
