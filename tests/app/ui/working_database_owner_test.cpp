// The main window owns its working database: a command line started beside
// it cannot replace it, a second window does not start on it, a change cut
// off by a kill does not make the next start call it unreadable, and a task
// of the window that is writing never makes the refresh report a database
// in use.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "analysis/index_build.h"
#include "app/ui/hoofdscherm.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "app/ui/main_menu_hook.h"
#include "core/db.h"
#include "core/user_notifier.h"
#include "database/task_control.h"
#include "jobs/data_folder_lock.h"
#include "start_scope.h"
#include "support/file_checksum.h"
#include "support/other_process.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

using namespace sorvex;
namespace ADF = DeclaratiesADF;

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "OwnerTestKey12345678";

class SilentMenu : public MainMenuHook {
 public:
  void Install(QMainWindow&) override {}
  void SetChecked(const std::string&, bool) override {}
  void Refresh() override {}
};

class WorkingDatabaseOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    start_.emplace(dir_ / "xdg", kKey);
    fs::create_directories(dir_ / "bin");
    notifier_ = std::make_shared<RecordingNotifier>();
    SetNotifier(notifier_);
    SetMainMenuBar(std::make_shared<SilentMenu>());
    services_.exeFolder = dir_ / "bin";
    services_.uptodate = [] { return true; };
    // What the migration does to the file: it needs the write lock and
    // waits for it as long as any connection does.
    services_.migrate = [this] {
      ++migrations_;
      db::Connection c(Data(), db::OpenMode::ReadWrite);
      c.exec("BEGIN IMMEDIATE");
      c.exec("COMMIT");
    };
    services_.openADF = [this](QWidget*) {
      if (onOpen_) onOpen_();
    };
    test::WriteFile(dir_ / "good.xaf", test::SmallXaf32("Oud BV"));
    test::WriteFile(dir_ / "other.xaf", test::SmallXaf32("Nieuw BV"));
  }
  void TearDown() override {
    analysis::StopIndexBuild();
    analysis::SetIndexBuildStartHook({});
    if (window_) delete window_.data();
    SetNotifier(nullptr);
    SetMainMenuBar(nullptr);
    start_.reset();
  }

  fs::path DataFolder() const { return dir_ / "xdg" / "Sorvex"; }
  fs::path Data() const { return DataFolder() / "data.sqlite"; }
  // The program itself on the command line, on the window's data folder
  // and settings.
  int Run(const std::string& args) {
    return test::RunProgram(dir_.path(), args, std::string("SORVEX_SETTINGS_KEY=") + kKey);
  }
  std::string Err() const { return test::ReadFile(dir_ / "err.txt"); }
  Hoofdscherm* Start() {
    window_ = Hoofdscherm::Make(services_);
    return window_;
  }

  test::TempDir dir_;
  std::optional<test::StartScope> start_;
  std::shared_ptr<RecordingNotifier> notifier_;
  HoofdschermServices services_;
  QPointer<Hoofdscherm> window_;
  std::function<void()> onOpen_;
  int migrations_ = 0;
};

TEST_F(WorkingDatabaseOwner, ACommandLineBesideTheWindowIsRefusedAndChangesNothing) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  Hoofdscherm* w = Start();
  ASSERT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");
  const std::string before = test::FileChecksum(Data());

  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find("De werkdatabase in de gegevensmap " + DataFolder().string() +
                       " is in gebruik door het Sorvex-venster (proces " + std::to_string(::getpid()) +
                       "). Deze opdracht zou die database vervangen of wijzigen en is niet uitgevoerd; er is niets "
                       "gewijzigd."),
            std::string::npos)
      << Err();
  EXPECT_EQ(test::FileChecksum(Data()), before);
  EXPECT_FALSE(fs::exists(dir_ / "x.xaf"));
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");

  // Once the window has closed the folder is free again.
  w->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 5000));
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
  EXPECT_NE(test::ReadFile(Data()).find("Nieuw BV"), std::string::npos);
}

TEST_F(WorkingDatabaseOwner, ASecondWindowOnAHeldFolderSaysWhoHoldsItAndCloses) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  const std::string before = test::FileChecksum(Data());
  test::FolderHolderProcess first(DataFolder(), "het Sorvex-venster");
  ASSERT_TRUE(first.held());

  Start();
  ASSERT_EQ(notifier_->messages.size(), 1u);
  EXPECT_EQ(notifier_->messages[0], "De gegevensmap " + DataFolder().string() +
                                        " is al in gebruik door het Sorvex-venster (proces " +
                                        std::to_string(first.pid()) +
                                        "). Twee programma's op één werkdatabase zouden elkaars gegevens vervangen; "
                                        "dit venster wordt gesloten.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 5000));
  EXPECT_EQ(test::FileChecksum(Data()), before);
}

// A folder where the lock file should be: the window says so in a message
// (not only on its error output) and keeps only the folder's own lock; a
// command line beside it and a job of its own are refused and change
// nothing. Once the folder under the lock file's name is gone, the command
// line is still refused and the window's next job takes the lock file.
TEST_F(WorkingDatabaseOwner, AFolderAsLockFileIsToldAndRefusesEveryChange) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  const fs::path lockFile = jobs::DataFolderLockFile(DataFolder());
  fs::remove(lockFile);
  fs::create_directory(lockFile);
  const std::string before = test::FileChecksum(Data());
  const std::string told = "De gegevensmap " + DataFolder().string() +
                           " kan niet vergrendeld worden: het vergrendelbestand " + lockFile.string() +
                           " is geen gewoon bestand (een map, een koppeling of een apparaat). Zolang het er zo "
                           "staat, wordt de werkdatabase niet gewijzigd; verwijder het en probeer het dan opnieuw.";

  Hoofdscherm* w = Start();
  ASSERT_EQ(notifier_->messages.size(), 1u);
  EXPECT_EQ(notifier_->messages[0], told);
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");
  const std::string busy = "De werkdatabase in de gegevensmap " + DataFolder().string() +
                           " is in gebruik door een ander Sorvex-programma. Deze opdracht zou die database "
                           "vervangen of wijzigen en is niet uitgevoerd; er is niets gewijzigd.";
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find(busy), std::string::npos) << Err();
  {
    const jobs::DataFolderLock job(DataFolder());
    EXPECT_FALSE(job.held());
    EXPECT_EQ(job.problem(), told);
  }
  EXPECT_EQ(test::FileChecksum(Data()), before);
  EXPECT_FALSE(fs::exists(dir_ / "x.xaf"));

  // Mended while the window is open: nobody else got in meanwhile.
  fs::remove(lockFile);
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find(busy), std::string::npos) << Err();
  EXPECT_EQ(test::FileChecksum(Data()), before);
  {
    const jobs::DataFolderLock job(DataFolder());
    EXPECT_TRUE(job.held()) << job.problem();
  }
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find("is in gebruik door het Sorvex-venster (proces " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << Err();
  EXPECT_EQ(test::FileChecksum(Data()), before);
  EXPECT_FALSE(fs::exists(dir_ / "x.xaf"));
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");

  // Closed, the folder is free.
  w->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 5000));
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
}

// The window's hold lost after it started (its lock file replaced by a
// folder, then by a file another program made): each job of the window is
// refused in the report with the reason, and the data stays as it was; once
// the lock file is the window's own again, its job runs.
TEST_F(WorkingDatabaseOwner, TheWindowRefusesItsJobsWhileItsLockFileIsNotItsOwn) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  const fs::path lockFile = jobs::DataFolderLockFile(DataFolder());
  jobs::JobEnd end = jobs::JobEnd::Nothing;
  onOpen_ = [&] {
    ADF::sADFactie = std::string("READ");
    ADF::fADFfile = std::vector<std::filesystem::path>{dir_ / "other.xaf"};
    ADF::bMultipleOpgedeeld = true;
    ADF::fADFdb = Data();
    ErrorModule::ResetERROR();
    job::BeginJob();
    RAVavide engine;
    end = jobs::RunJob(engine, [] {}).end;
    analysis::WaitForIndexBuild();
  };
  Hoofdscherm* w = Start();
  ASSERT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");
  const std::string before = test::FileChecksum(Data());
  const std::string notAFile = "het vergrendelbestand " + lockFile.string() + " is geen gewoon bestand";

  ASSERT_TRUE(fs::remove(lockFile));
  fs::create_directory(lockFile);
  for (int round = 1; round <= 2; ++round) {
    QTest::mouseClick(w->PBopen, Qt::LeftButton);
    EXPECT_EQ(end, jobs::JobEnd::Failed) << round;
    EXPECT_NE(ErrorModule::ReportText().find(notAFile), std::string::npos) << round << ErrorModule::ReportText();
    EXPECT_EQ(test::FileChecksum(Data()), before) << round;
    EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024") << round;
    EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << round;
  }
  // A file some other program made and locks under the name.
  fs::remove(lockFile);
  test::WriteFile(lockFile, "");
  {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const pid_t other = ::fork();
    if (other == 0) {
      if (::flock(fd, LOCK_EX) != 0) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fd);
    ASSERT_GT(other, 0);
    // Locked once a try of our own no longer gets it.
    for (int i = 0; i < 500; ++i) {
      const int probe = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
      const bool free = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0;
      if (probe >= 0) ::close(probe);
      if (!free) break;
      ::usleep(10000);
    }
    QTest::mouseClick(w->PBopen, Qt::LeftButton);
    EXPECT_EQ(end, jobs::JobEnd::Failed);
    EXPECT_NE(ErrorModule::ReportText().find("Er loopt al een andere import of conversie met de gegevensmap " +
                                             DataFolder().string()),
              std::string::npos)
        << ErrorModule::ReportText();
    EXPECT_EQ(test::FileChecksum(Data()), before);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.xaf"));

  // Free again: the window's job takes the lock file at the path and reads.
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(end, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->LBcurrentFile->text().toStdString() == "Ingelezen: Nieuw BV (K1)  2024"; },
                              5000))
      << w->LBcurrentFile->text().toStdString();
  EXPECT_NE(test::ReadFile(lockFile).find("het Sorvex-venster (proces " + std::to_string(::getpid()) + ")"),
            std::string::npos);
  EXPECT_EQ(Run("good.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(test::ReadFile(Data()).find("Nieuw BV"), std::string::npos);
}

// The index build killed halfway leaves a hot journal beside data.sqlite.
TEST_F(WorkingDatabaseOwner, AStartAfterAKilledIndexBuildShowsTheLoadedAdministration) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  ASSERT_TRUE(test::KillWriterMidChange(
      Data(), "PRAGMA cache_size = 1; CREATE INDEX killed_ix ON Transactieregels (accID, amnt, desc);"
              "UPDATE Transactieregels SET amnt = amnt * 100;"));
  ASSERT_TRUE(fs::exists(DataFolder() / "data.sqlite-journal"));

  Hoofdscherm* w = Start();
  EXPECT_EQ(w->LBcurrentSoort->text().toStdString(), "Financiele auditfile :");
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");
  EXPECT_EQ(notifier_->messages, std::vector<std::string>{});
  EXPECT_TRUE(w->PBexport->isEnabled());
  db::Connection c(Data(), db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE amnt = 12.5"), 2);
}

// The refresh set for the end of an index build fires while a task of the
// window is writing: it waits for the task without a word and refreshes
// once the task has ended.
TEST_F(WorkingDatabaseOwner, TheRefreshWaitsQuietlyForATaskThatIsWriting) {
  ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  std::atomic<bool> release{false};
  analysis::SetIndexBuildStartHook([&](const database::TaskControl& control) {
    while (!release.load() && !control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  onOpen_ = [&] { analysis::StartIndexBuild(Data(), {}); };
  Hoofdscherm* w = Start();
  const int migrated = migrations_;
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_TRUE(analysis::IndexBuildRunning());

  {
    // The task takes the folder as every task does, the build ends, and
    // the task writes; the window's timers run meanwhile.
    const jobs::DataFolderLock task(DataFolder());
    ASSERT_TRUE(task.held()) << task.problem();
    release = true;
    while (analysis::IndexBuildRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    db::Connection writer(Data(), db::OpenMode::ReadWrite);
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("UPDATE Transactieregels SET periodNumber = '01'");
    QTest::qWait(1500);
    EXPECT_EQ(notifier_->messages, std::vector<std::string>{});
    EXPECT_EQ(migrations_, migrated);
    writer.exec("COMMIT");
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return migrations_ == migrated + 1; }, 5000));
  EXPECT_EQ(notifier_->messages, std::vector<std::string>{});
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Oud BV (K1)  2024");
  EXPECT_TRUE(w->PBexport->isEnabled());
}

}  // namespace
