/*
 * Runs RunJob with a RecordingEngine and checks the ending, the engine calls, the error report and
 * which database is in the data folder afterwards. A test describes the job in globals through
 * Read or Write, scripts the engine through codeOf and play, and calls Run, which also waits for
 * the index build. A read recognises its files first, builds a new database beside the working
 * one, fills and summarises it, and only then puts it in place; a failure or cancel before that
 * keeps the old one. Because the job state is global, tests that run several jobs reset it in
 * between.
 */
#include "jobs/job_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "jobs/data_folder_lock.h"
#include "jobs/recording_engine.h"
#include "support/temp_dir.h"

namespace {

using sorvex::jobs::JobEnd;
using sorvex::test::RecordingEngine;
using Calls = std::vector<std::string>;
namespace ADF = DeclaratiesADF;

// Plain text instead of a database, so a comparison with the working file shows whether a job
// touched it at all.
constexpr const char* kPrevious = "previous administration, byte for byte";

// SetUp is also called from inside tests, so it has to undo whatever an earlier job in the same
// test left in the folder, the globals and the counters.
class JobWorker : public ::testing::Test {
 protected:
  sorvex::test::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::filesystem::path data = dir / "data";
  std::unique_ptr<RecordingEngine> engine;
  int timerOn = 0;
  // Overwritten at each timer call, so after a job it tells whether bADFklaar was already up at
  // the last one. A window that looks at the flag on that call then sees the end.
  bool endedBeforeLastTimerOn = false;

  void SetUp() override {
    // The old engine goes first. With the assignment alone, the new one would be constructed while
    // the old one still exists.
    engine.reset();
    engine = std::make_unique<RecordingEngine>();
    timerOn = 0;
    endedBeforeLastTimerOn = false;
    // Also clears away a folder or a link that a test put in the place of data.sqlite.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    sorvex::test::WriteFile(data / "data.sqlite", kPrevious);
    ErrorModule::ResetERROR();
    // A cancel or abort requested in an earlier pass must not carry over into the next job.
    sorvex::job::BeginJob();
    ADF::bADFklaar = false;
    ADF::sADFstatus = std::string();
    ADF::sADFmainType = std::string("FIN");
    ADF::bMultipleOpgedeeld = true;
    ADF::bOPTIONmultiple = false;
    ADF::bOPTIONaddrelationType = false;
    ADF::bODS = false;
    DECLenFUNCTIES::bSortADFfiles = false;
    ADF::fADFdb = data / "data.sqlite";
  }
  void TearDown() override {
    // Index building can go on after RunJob returns, so it is stopped before the temporary folder
    // it works in is removed.
    sorvex::analysis::StopIndexBuild();
    sorvex::job::BeginJob();
  }

  // Several files come from the multiple-files option.
  void Read(std::vector<std::filesystem::path> files, bool oneAdministration) {
    // The size is taken before the list is moved away on the next line, so these two statements
    // cannot change places.
    ADF::bOPTIONmultiple = files.size() > 1;
    sorvex::test::DescribeRead(std::move(files), oneAdministration);
  }
  void Write(const std::string& code) { sorvex::test::DescribeWrite(code, dir / "out.x"); }
  // Runs the job and lets the index build after it end, so its report is in.
  sorvex::jobs::JobOutcome Run() {
    // The callback takes the place of the window's timer: it counts the calls and notes whether
    // the end flag was up.
    const auto outcome = sorvex::jobs::RunJob(*engine, [this] {
      ++timerOn;
      endedBeforeLastTimerOn = ADF::bADFklaar.load();
    });
    sorvex::analysis::WaitForIndexBuild();
    return outcome;
  }
  // Tells whose file is in place: kPrevious as long as the old one is there, or the engine call
  // that made the new one, such as CreateTableSet FIN.
  std::string Working() { return sorvex::test::MadeBy(data / "data.sqlite"); }
  // Files in the data folder besides the working database and the lock.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data)) {
      const auto n = e.path().filename().string();
      if (n != "data.sqlite" && e.path() != sorvex::jobs::DataFolderLockFile(data)) names.push_back(n);
    }
    return names;
  }
  // Looks at one row at a time, so a text that runs over two rows of the report is not found.
  static bool ReportHas(const std::string& text) {
    for (const auto& r : ErrorModule::Rows())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(JobWorker, OneAdministrationIsReadInNameOrderUnlessTheUserOrderedIt) {
  // Maps a bare file name to the code that recognition returns. A name left out of the map counts
  // as unrecognised.
  engine->codeOf = {{"A.xaf", "30"}, {"b.xaf", "30"}, {"c.xaf", "30"}};
  Read({"/in/b.xaf", "/in/A.xaf", "/in/c.xaf"}, true);
  const auto outcome = Run();
  // Every part is recognised before anything is read.
  EXPECT_EQ(engine->calls, (Calls{"GetTypeADF A.xaf", "GetTypeADF b.xaf", "GetTypeADF c.xaf", "Deletedatabase",
                                  "CreateTableSet FIN", "ReadXAF3bf A.xaf b.xaf c.xaf", "AddSummary FIN"}));
  EXPECT_EQ(outcome.end, JobEnd::Completed);
  // Stays 0 for the parts of one administration; two separate administrations give 2 in the next
  // test.
  EXPECT_EQ(ADF::iImportFileCount.load(), 0);
  EXPECT_EQ(ADF::fADFfile.get().front().filename(), "A.xaf");  // the list itself is sorted
  EXPECT_EQ(ADF::iADFfileCount.load(), 3);
  // While reading, the engine points at the new database. Afterwards it has to name the working
  // one again, or later use of the engine would go to a path that no longer exists.
  EXPECT_EQ(engine->fDatabase, data / "data.sqlite");
  EXPECT_TRUE(outcome.databaseReplaced);
  EXPECT_EQ(Working(), "CreateTableSet FIN");  // the new database took the old one's place
  EXPECT_TRUE(Leftovers().empty());

  // SetUp makes a new engine, so codeOf has to be filled again before the second job.
  SetUp();
  engine->codeOf = {{"A.xaf", "30"}, {"b.xaf", "30"}, {"c.xaf", "30"}};
  // Says that the user has put the files in order, so the job must keep b, A, c instead of sorting
  // by name.
  DECLenFUNCTIES::bSortADFfiles = true;
  Read({"/in/b.xaf", "/in/A.xaf", "/in/c.xaf"}, true);
  Run();
  EXPECT_EQ(engine->calls.at(0), "GetTypeADF b.xaf");
  // Index 5 is the reader: three recognitions, the delete and the table set come before it.
  EXPECT_EQ(engine->calls.at(5), "ReadXAF3bf b.xaf A.xaf c.xaf");
}

TEST_F(JobWorker, SeparateAdministrationsGetOnePassEachIntoOneDatabase) {
  engine->codeOf = {{"a.xaf", "30"}, {"b.xaf", "30"}};
  std::vector<std::int64_t> fileCurrent;
  // The engine runs play inside a reader or writer call, passes the text of that call and takes
  // the result as success or failure. Recognition does not go through it, hence two entries for
  // two files.
  engine->play = [&](const std::string&) {
    fileCurrent.push_back(ADF::iADFfileCurrent.load());
    EXPECT_EQ(ADF::sADFstatus.get(), "START");
    // The first reader raises the flag, so finding it down in the second shows that the job lowers
    // it between files.
    EXPECT_FALSE(ADF::bADFklaar.load());
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf", "/in/b.xaf"}, false);
  const auto outcome = Run();
  EXPECT_EQ(engine->calls, (Calls{"GetTypeADF a.xaf", "GetTypeADF b.xaf", "Deletedatabase", "CreateTableSet FIN",
                                  "ReadXAF3bf a.xaf", "ReadXAF3bf b.xaf", "AddSummary FIN"}));
  EXPECT_EQ(fileCurrent, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(ADF::iImportFileCount.load(), 2);
  EXPECT_EQ(outcome.end, JobEnd::Completed);
  EXPECT_TRUE(outcome.databaseReplaced);
  EXPECT_EQ(timerOn, 3);  // each reader, and the end
  EXPECT_TRUE(endedBeforeLastTimerOn);
  EXPECT_TRUE(ADF::bADFklaar.load());
}

// Several files are one unit: one that is no audit file fails the read
// before anything is read, named, separate administrations or parts alike.
TEST_F(JobWorker, UnrecognisedFileAmongSeveralFailsTheWholeReadAndIsNamed) {
  for (bool oneAdministration : {false, true}) {
    SetUp();
    engine->codeOf = {{"a.xaf", "30"}, {"c.xaf", "30"}};
    Read({"/in/a.xaf", "/in/b.txt", "/in/c.xaf"}, oneAdministration);
    const auto outcome = Run();
    // Recognition stops at the first unknown file: c.xaf is not looked at, and no database is
    // made.
    EXPECT_EQ(engine->calls, (Calls{"GetTypeADF a.xaf", "GetTypeADF b.txt"})) << oneAdministration;
    EXPECT_EQ(ADF::sADFtype.get(), "00");
    EXPECT_EQ(outcome.end, JobEnd::Failed);
    EXPECT_FALSE(outcome.databaseReplaced);
    EXPECT_EQ(Working(), kPrevious);
    EXPECT_TRUE(ReportHas("Het bestand b.txt werd niet herkend als een auditfile. Er is niets ingelezen; de "
                          "geladen gegevens zijn ongewijzigd."));
    EXPECT_TRUE(ErrorModule::bIsError.load());
  }
}

TEST_F(JobWorker, UnrecognisedFirstFileLeavesTheWorkingDatabaseAlone) {
  Read({"/in/notes.txt"}, true);
  const auto outcome = Run();
  EXPECT_EQ(engine->calls, Calls{"GetTypeADF notes.txt"});
  // A single unknown file has an ending of its own. The explanation travels in outcome.message and
  // the error report stays without errors, unlike an unknown file among several.
  EXPECT_EQ(outcome.end, JobEnd::Unrecognised);
  EXPECT_FALSE(outcome.databaseReplaced);
  EXPECT_TRUE(ADF::bADFklaar.load());
  EXPECT_EQ(timerOn, 2);
  EXPECT_FALSE(ErrorModule::bIsError.load());
  EXPECT_EQ(Working(), kPrevious);
  EXPECT_EQ(outcome.message, "Bestand werd niet herkend als een auditfile! notes.txt");
}

TEST_F(JobWorker, FormatThisBuildCannotReadLeavesTheWorkingDatabaseAlone) {
  engine->codeOf = {{"loon.xas", "XAS"}};
  engine->RemoveReader("XAS");
  Read({"/in/loon.xas"}, true);
  EXPECT_EQ(Run().end, JobEnd::Failed);
  // The missing reader is noticed right after recognition, before Deletedatabase or CreateTableSet
  // is called.
  EXPECT_EQ(engine->calls, Calls{"GetTypeADF loon.xas"});
  EXPECT_TRUE(ReportHas("(XAS) wordt nog niet ondersteund"));
}

TEST_F(JobWorker, Utf16FileIsRefusedWithHowToConvertIt) {
  sorvex::test::TempDir dir;
  const auto wide = dir / "wide.xaf";
  // The byte order mark FF FE is followed by five characters of two bytes each, 12 bytes in all.
  // The length is passed because the text contains zero bytes, and the constructor would otherwise
  // stop at the first one.
  sorvex::test::WriteFile(wide, std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12));
  Read({wide}, true);
  const auto outcome = Run();
  EXPECT_EQ(engine->calls, Calls{"GetTypeADF wide.xaf"});
  // The engine does not recognise this file either, yet the ending is Failed with a report, not
  // Unrecognised: here the job can tell the user what to do.
  EXPECT_EQ(outcome.end, JobEnd::Failed);
  EXPECT_FALSE(outcome.databaseReplaced);
  EXPECT_TRUE(ReportHas("UTF-16"));
  EXPECT_TRUE(ReportHas("iconv -f UTF-16 -t UTF-8"));
  EXPECT_TRUE(ReportHas("wide.xaf"));
}

TEST_F(JobWorker, SeparateFileOfAnotherKindIsRefused) {
  // Code 30 needs the FIN table set and XAS needs SAL, while separate administrations share one
  // database with one set. The second file therefore cannot join the first.
  engine->codeOf = {{"a.xaf", "30"}, {"loon.xas", "XAS"}};
  Read({"/in/a.xaf", "/in/loon.xas"}, false);
  const auto outcome = Run();
  EXPECT_EQ(engine->calls, (Calls{"GetTypeADF a.xaf", "GetTypeADF loon.xas"}));
  EXPECT_EQ(outcome.end, JobEnd::Failed);
  EXPECT_EQ(Working(), kPrevious);
  // XAS read on its own would give SAL, so FIN shows that the refused file did not change the main
  // type.
  EXPECT_EQ(ADF::sADFmainType.get(), "FIN");
  EXPECT_TRUE(ReportHas("loon.xas"));
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

TEST_F(JobWorker, ReaderDispatchByRecognisedCode) {
  // Only the calls after recognition and delete are listed in tail, as those two are the same for
  // each row. Code 10 has two rows because its reader receives addRelationType as an argument.
  struct Case {
    std::string code;
    bool addRelationType;
    Calls tail;
  };
  const std::vector<Case> cases = {
      {"10", true, {"CreateTableSet FIN", "ReadADF(true) f", "AddSummary FIN"}},
      {"10", false, {"CreateTableSet FIN", "ReadADF(false) f", "AddSummary FIN"}},
      {"20", false, {"CreateTableSet FIN", "ReadXAF3bf f", "AddSummary FIN"}},
      {"30", false, {"CreateTableSet FIN", "ReadXAF3bf f", "AddSummary FIN"}},
      {"40", false, {"CreateTableSet FIN", "ReadXAF3bf f", "AddSummary FIN"}},
      {"SAFT", false, {"CreateTableSet FIN", "ReadXAF3bf f", "AddSummary FIN"}},
      {"fecxml", false, {"CreateTableSet FIN", "ReadXAF3bf f", "AddSummary FIN"}},
      {"XAS", false, {"CreateTableSet SAL", "ReadXAS f", "AddSummary SAL"}},
      {"xas", false, {"CreateTableSet SAL", "ReadXAS f", "AddSummary SAL"}},
      {"XAA", false, {"CreateTableSet POS", "ReadXAA f", "AddSummary POS"}},
      {"XAR", false, {"CreateTableSet RIT", "ReadXAR f", "AddSummary RIT"}},
  };
  for (const auto& c : cases) {
    SetUp();
    engine->codeOf = {{"f", c.code}};
    Read({"/in/f"}, true);
    // Has to follow SetUp, which puts the option back to false.
    ADF::bOPTIONaddrelationType = c.addRelationType;
    Run();
    Calls expected{"GetTypeADF f", "Deletedatabase"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(engine->calls, expected) << c.code;
  }
}

TEST_F(JobWorker, WriterDispatchByExportCode) {
  // startPhase tells whether the job sets the status to START before it calls the writer. Where it
  // is false, the writer still finds the status of the earlier job.
  struct Case {
    std::string code;
    bool ods;
    std::string call;
    bool startPhase;
  };
  const std::vector<Case> cases = {
      {"10", false, "WriteADF 10", false},  {"20", false, "WriteXAF2 20", false},
      {"31", false, "WriteXAF3 31", false}, {"32", false, "WriteXAF3 32", false},
      {"40", false, "WriteXAF4 40", false}, {"95", true, "WriteODS 95", false},
      {"95", false, "WriteXLSX 95", false}, {"96", false, "WriteFECflat 96", true},
      {"97", false, "WriteCSV 97", true},   {"98", false, "WriteGDPdU 98", true},
  };
  for (const auto& c : cases) {
    SetUp();
    ADF::sADFstatus = std::string("TRAN");  // left by an earlier job
    std::string statusAtCall;
    engine->play = [&](const std::string&) {
      // Taken inside the call, because the status after the job no longer tells what the writer
      // found when it began.
      statusAtCall = ADF::sADFstatus.get();
      ADF::bADFklaar = true;
      return true;
    };
    Write(c.code);
    // Set after SetUp, which clears it. With code 95 it chooses the writer: true gives WriteODS,
    // false gives WriteXLSX.
    ADF::bODS = c.ods;
    const auto outcome = Run();
    EXPECT_EQ(engine->calls, Calls{c.call}) << c.code;
    EXPECT_EQ(statusAtCall, c.startPhase ? "START" : "TRAN") << c.code;
    EXPECT_EQ(engine->fAuditfileOUT, dir / "out.x");
    EXPECT_EQ(outcome.end, JobEnd::Completed) << c.code;
    EXPECT_EQ(timerOn, 2);
  }
}

TEST_F(JobWorker, EveryFailureEndsTheJobWithAReportAndKeepsTheWorkingDatabase) {
  // arrange breaks the engine at one point and reportText must then turn up in the report.
  // secondFileRead is true only where the first file reads well, so that the reader may reach
  // b.xaf.
  struct Case {
    std::string name;
    std::function<void(RecordingEngine&)> arrange;
    std::string reportText;
    bool secondFileRead = false;
  };
  const std::vector<Case> cases = {
      {"delete fails", [](RecordingEngine& e) { e.deleteSucceeds = false; }, "De database kon niet verwijderd worden"},
      {"table set fails", [](RecordingEngine& e) { e.createSucceeds = false; }, "De database kon niet aangemaakt"},
      {"format not in this build", [](RecordingEngine& e) { e.RemoveReader("30"); }, "(30) wordt nog niet ondersteund"},
      {"reader throws",
       [](RecordingEngine& e) {
         // The text of the exception has to reach the report, and the exception itself must not
         // leave RunJob.
         e.play = [](const std::string&) -> bool { throw std::runtime_error("kapot bestand"); };
       },
       "kapot bestand"},
      {"reader fails silently", [](RecordingEngine& e) { e.play = [](const std::string&) { return false; }; },
       "niet voltooid"},
      {"reader aborts",
       [](RecordingEngine& e) {
         e.play = [](const std::string&) {
           ErrorModule::AddFailureBlock("READ", "30", "", 1, "XML fout");
           ADF::bADFklaar = true;
           // The reader asks for an abort and still returns true, so the job has to look at the
           // request as well as at the result.
           sorvex::job::RequestAbort();
           return true;
         };
       },
       "XML fout"},
      {"second file breaks",
       [](RecordingEngine& e) {
         e.play = [](const std::string& what) {
           // The first file succeeds, so the new database already holds data when the second
           // breaks. It must be dropped as a whole, not kept with one administration.
           if (what != "ReadXAF3bf b.xaf") return true;
           ErrorModule::AddFailureBlock("READ", "30", "", 1, "eindtag ontbreekt");
           return false;
         };
       },
       "eindtag ontbreekt", true},
  };
  for (const auto& c : cases) {
    SetUp();
    engine->codeOf = {{"a.xaf", "30"}, {"b.xaf", "30"}};
    c.arrange(*engine);
    // Read as separate administrations, so each file has its own reader call and a read that
    // wrongly goes on shows up as a call for b.xaf.
    Read({"/in/a.xaf", "/in/b.xaf"}, false);
    const auto outcome = Run();
    EXPECT_EQ(outcome.end, JobEnd::Failed) << c.name;
    EXPECT_FALSE(outcome.databaseReplaced) << c.name;
    EXPECT_TRUE(ReportHas(c.reportText)) << c.name;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.name;
    EXPECT_TRUE(ADF::bADFklaar.load()) << c.name;
    // The window hears of the end, also when no reader ever started.
    EXPECT_TRUE(endedBeforeLastTimerOn) << c.name;
    EXPECT_EQ(Working(), kPrevious) << c.name;
    // The half-built database must be gone too, not merely left unused beside the working one.
    EXPECT_TRUE(Leftovers().empty()) << c.name;
    EXPECT_EQ(engine->fDatabase, data / "data.sqlite") << c.name;
    for (const auto& call : engine->calls) {
      EXPECT_EQ(call.find("AddSummary"), std::string::npos) << c.name;
      if (!c.secondFileRead) EXPECT_NE(call, "ReadXAF3bf b.xaf") << c.name;
      // Tables may not be made once the delete has failed.
      if (c.name == "delete fails") EXPECT_EQ(call.find("CreateTableSet"), std::string::npos);
    }
  }
}

TEST_F(JobWorker, NewDatabaseThatCannotBeFinishedIsDropped) {
  // The summary fails (it reports its own block) ...
  engine->codeOf = {{"a.xaf", "30"}};
  // All files are read by then, but a database without its summary is not put in place.
  engine->summarySucceeds = false;
  Read({"/in/a.xaf"}, true);
  EXPECT_EQ(Run().end, JobEnd::Failed);
  EXPECT_EQ(Working(), kPrevious);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(endedBeforeLastTimerOn);

  // ... or the new database cannot take the working one's place.
  SetUp();
  engine->codeOf = {{"a.xaf", "30"}};
  std::filesystem::remove(data / "data.sqlite");
  // A file cannot be renamed over a folder, so the read itself succeeds and only the last step,
  // putting the new database in place, fails.
  std::filesystem::create_directories(data / "data.sqlite");
  sorvex::test::WriteFile(data / "data.sqlite" / "in the way", "x");
  Read({"/in/a.xaf"}, true);
  const auto outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::Failed);
  EXPECT_FALSE(outcome.databaseReplaced);
  EXPECT_TRUE(ReportHas("De nieuwe werkdatabase kon niet in de plaats van"));
  EXPECT_TRUE(Leftovers().empty());
  // What stood in the way is left there; the job drops its own new file instead.
  EXPECT_TRUE(std::filesystem::is_directory(data / "data.sqlite"));
  EXPECT_TRUE(endedBeforeLastTimerOn);
}

// A working database kept elsewhere through a link in the data folder (an
// encrypted volume, say): the read builds the new database beside the file
// the link leads to and puts it in that file's place, so the link stays and
// nothing of the client's is left in either folder but that file. A link
// into a folder that is not there (the volume not mounted) refuses the read
// before anything is read, and nothing is made in the data folder instead.
TEST_F(JobWorker, ALinkedWorkingDatabaseIsReplacedWhereItIsKept) {
  namespace fs = std::filesystem;
  struct JobLinkCase {
    const char* name;
    bool mounted;
  };
  for (const JobLinkCase& c : {JobLinkCase{"mounted", true}, JobLinkCase{"not mounted", false}}) {
    SetUp();
    // Each case gets a vault of its own, because SetUp clears only the data folder. With a shared
    // name, the vault of the first case would still exist in the second and count as mounted.
    const fs::path vault = dir / (std::string("kluis-") + (c.mounted ? "a" : "b"));
    const fs::path kept = vault / "klant.sqlite";
    if (c.mounted) {
      fs::create_directories(vault);
      sorvex::test::WriteFile(kept, kPrevious);
    }
    // The plain file from SetUp has to go first, since a link cannot be created under a name that
    // is taken.
    fs::remove(data / "data.sqlite");
    fs::create_symlink(kept, data / "data.sqlite");
    engine->codeOf = {{"a.xaf", "30"}};
    Read({"/in/a.xaf"}, true);
    const auto outcome = Run();
    // is_symlink looks at the link itself, so the check also works when the link leads to a file
    // that does not exist.
    EXPECT_TRUE(fs::is_symlink(data / "data.sqlite")) << c.name;
    EXPECT_EQ(fs::read_symlink(data / "data.sqlite"), kept) << c.name;
    EXPECT_TRUE(Leftovers().empty()) << c.name;
    EXPECT_EQ(engine->fDatabase, data / "data.sqlite") << c.name;
    if (c.mounted) {
      EXPECT_EQ(outcome.end, JobEnd::Completed) << c.name;
      EXPECT_TRUE(outcome.databaseReplaced) << c.name;
      // Read at the far end of the link, so it shows that the kept file itself was replaced.
      EXPECT_EQ(sorvex::test::MadeBy(kept), "CreateTableSet FIN") << c.name;
      std::vector<std::string> there;
      for (const auto& e : fs::directory_iterator(vault)) there.push_back(e.path().filename().string());
      EXPECT_EQ(there, std::vector<std::string>{"klant.sqlite"}) << c.name;
    } else {
      EXPECT_EQ(outcome.end, JobEnd::Failed) << c.name;
      EXPECT_FALSE(outcome.databaseReplaced) << c.name;
      EXPECT_TRUE(ReportHas("is er niet")) << c.name;
      EXPECT_FALSE(fs::exists(vault)) << c.name;
      for (const auto& call : engine->calls) EXPECT_EQ(call.find("ReadXAF3bf"), std::string::npos) << c.name;
    }
  }
}

// The read succeeded, only the analyses' indexes could not be made: the new
// data is put in place and the report says why the analyses may be slow.
TEST_F(JobWorker, IndexesThatCannotBeMadeAreReportedButTheReadStands) {
  engine->codeOf = {{"a.xaf", "30"}};
  ADF::sADFsoftware = std::string("Boekhoudpakket");
  engine->play = [&](const std::string&) {
    // Lines without the columns the indexes cover; a journal that has them.
    sorvex::db::Connection c(engine->fDatabase, sorvex::db::OpenMode::ReadWrite);
    // With only amnt and docRef present, the index on docRef can be made and the ones that need
    // other columns fail, each with its own row in the report.
    c.exec("CREATE TABLE Transactieregels (amnt REAL, docRef TEXT)");
    c.exec("INSERT INTO Transactieregels VALUES (1.5, 'F1')");
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf"}, true);
  const auto outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::Completed);
  EXPECT_TRUE(outcome.databaseReplaced);
  EXPECT_EQ(Working(), "CreateTableSet FIN");
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(endedBeforeLastTimerOn);
  EXPECT_TRUE(ErrorModule::bIsError.load());  // the starter shows the report
  const auto rows = ErrorModule::Rows();
  const std::vector<std::string> block = {
      "READ, ADFTYPE : 30",
      "Software pakket. : Boekhoudpakket",
      "",
      "De indexen voor de analyses konden niet (volledig) worden aangemaakt. De gegevens zijn wel volledig "
      "ingelezen; de eerste analyse probeert de indexen opnieuw aan te maken en kan tot dan trager zijn.",
      "  ix_analysis_tr_account: no such column: accID",
      "  ix_analysis_tr_entry: no such column: Trnr",
      "  ix_analysis_tr_relation: no such column: custSupID",
      "  ix_analysis_tr_journal: no such column: jrnID",
      "  ix_analysis_tr_first_digit_journal: no such column: companyIdent",
      "  ix_analysis_tr_day: no such column: trDt",
      "  ix_analysis_tr_effdate_day: no such column: effDate",
      "  ix_analysis_tr_weekday_day: no such column: trDt",
      "  ix_analysis_tr_weekday_effdate_day: no such column: effDate",
      "  svx_line_sums: no such column: accID",
      "  svx_line_administrations: no such column: companyIdent",
      "  svx_relation_sums: no such column: custSupID",
      "  svx_unbalanced_entries: no such column: companyIdent",
      "  svx_line_duplicates: no such column: companyIdent",
      "  svx_Transactieregels_journal_part: no such column: jrnID",
      "",
      ErrorModule::kDashes,
  };
  // Stops the test when the report is too short. The subtraction below would otherwise go back
  // past the first row.
  ASSERT_GE(rows.size(), block.size());
  EXPECT_EQ(std::vector<std::string>(rows.end() - static_cast<std::ptrdiff_t>(block.size()), rows.end()), block);
  // The index that could be made is there, with the planner's statistics.
  sorvex::db::Connection c(data / "data.sqlite", sorvex::db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryText("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE 'ix_analysis%'"),
            "ix_analysis_tr_docref");
  // SQLite's ANALYZE creates this table, so its presence shows that statistics were gathered
  // although other indexes failed.
  EXPECT_TRUE(c.tableExists("sqlite_stat1"));
}

// A working database that cannot be opened for the index step is reported
// the same way; the read still stands.
TEST_F(JobWorker, IndexStepOnADatabaseThatIsNoDatabaseIsReported) {
  engine->codeOf = {{"a.xaf", "30"}};
  engine->play = [&](const std::string&) {
    // Overwrites the new database after its tables were made. The text has no SQLite header, so
    // the index step cannot use the file.
    sorvex::test::WriteFile(engine->fDatabase, std::string(4096, 'x'));
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf"}, true);
  const auto outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::Completed);
  EXPECT_TRUE(outcome.databaseReplaced);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(ReportHas("De indexen voor de analyses konden niet (volledig) worden aangemaakt."));
  const auto rows = ErrorModule::Rows();
  // The cause is reported once for the whole step, not again for each index that could not be
  // made.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "  file is not a database"), 1);
}

TEST_F(JobWorker, NewDatabaseIsBuiltBesideTheWorkingOneAndLeftoversOfKilledJobsGo) {
  engine->codeOf = {{"a.xaf", "30"}};
  sorvex::test::WriteFile(data / ".data.sqlite.99999.new", "left by a killed job");
  sorvex::test::WriteFile(data / ".data.sqlite.99999.new-journal", "its journal");
  // SQLite may take a journal beside a database of the same name for unfinished work and roll it
  // back into that file. One that belongs to the old database must not stay to meet the new one.
  sorvex::test::WriteFile(data / "data.sqlite-journal", "journal of the replaced database");
  // Does not belong to a job's new database, so the clean-up must leave it where it is.
  sorvex::test::WriteFile(data / "other.swap", "a parked copy");
  std::filesystem::path readInto;
  std::string workingDuringRead;
  engine->play = [&](const std::string&) {
    // Noted during the read, because the engine's path is set back to the working database before
    // RunJob returns.
    readInto = engine->fDatabase;
    workingDuringRead = Working();
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf"}, true);
  EXPECT_EQ(Run().end, JobEnd::Completed);
  EXPECT_EQ(readInto.parent_path(), data);
  EXPECT_NE(readInto.filename(), "data.sqlite");
  // Until the swap at the end, the working file still holds the previous administration.
  EXPECT_EQ(workingDuringRead, kPrevious);
  EXPECT_EQ(Working(), "CreateTableSet FIN");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"other.swap"});
}

TEST_F(JobWorker, SecondJobOnTheSameDataFolderIsRefused) {
  engine->codeOf = {{"a.xaf", "30"}};
  bool lockedDuringRead = false;
  engine->play = [&](const std::string&) {
    // Tries to take the lock while the job runs; held() is false when the job already has it. The
    // temporary object is gone at the end of the statement, so it cannot block anything later.
    lockedDuringRead = !sorvex::jobs::DataFolderLock(data).held();
    ADF::bADFklaar = true;
    return true;
  };
  Read({"/in/a.xaf"}, true);
  EXPECT_EQ(Run().end, JobEnd::Completed);
  EXPECT_TRUE(lockedDuringRead);

  for (bool reading : {true, false}) {
    SetUp();
    engine->codeOf = {{"a.xaf", "30"}};
    // Taken after SetUp, which deletes the data folder together with the lock file, and held until
    // the end of this pass. Run therefore meets a folder that is in use.
    const sorvex::jobs::DataFolderLock first(data);  // another job runs
    ASSERT_TRUE(first.held());
    if (reading)
      Read({"/in/a.xaf"}, true);
    else
      Write("32");
    const auto outcome = Run();
    EXPECT_EQ(outcome.end, JobEnd::Failed);
    // Exports are refused as well as imports, and before the engine is called at all.
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(ReportHas("Er loopt al een andere import of conversie met de gegevensmap"));
    EXPECT_TRUE(endedBeforeLastTimerOn);
    EXPECT_EQ(Working(), kPrevious);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.x"));
  }
}

TEST_F(JobWorker, UnusableOutputTargetIsRefusedBeforeTheWriterRuns) {
  std::filesystem::create_directories(dir / "map");
  // Neither data.sqlite-wal nor main.sqlite exists when its row runs, so the refusal cannot depend
  // on finding a file there.
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {dir / "missing" / "out.xaf", "De map voor het uitvoerbestand bestaat niet"},
      {dir / "map", "Het uitvoerbestand is een map"},
      {data / "data.sqlite", "database van het programma"},
      {data / "data.sqlite-wal", "database van het programma"},
      {data / "main.sqlite", "database van het programma"},
  };
  const auto savedFolder = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = data;
  for (const auto& [target, message] : cases) {
    SetUp();
    // Comes after SetUp and names the target itself, where Write would use the fixed out.x.
    sorvex::test::DescribeWrite("32", target);
    const auto outcome = Run();
    EXPECT_EQ(outcome.end, JobEnd::Failed) << target;
    EXPECT_TRUE(engine->calls.empty()) << target;
    EXPECT_TRUE(ReportHas(message)) << target;
    EXPECT_TRUE(endedBeforeLastTimerOn) << target;
    EXPECT_EQ(Working(), kPrevious) << target;
  }
  DECLenFUNCTIES::fappDATA = savedFolder;
}

// The window's export never goes onto a parked copy of the working
// database (also through a link or in another letter case) nor onto any
// other SQLite database, whatever its name; such a file stays byte for byte.
TEST_F(JobWorker, ExportOntoAParkedCopyOrAnyDatabaseIsRefused) {
  const auto savedFolder = DECLenFUNCTIES::fappDATA;
  const auto savedSwap = ADF::fSWAPfolder;
  DECLenFUNCTIES::fappDATA = data;
  ADF::fSWAPfolder = data;
  // Different ways to reach a database: by its own name, by the extension in capitals without a
  // file behind it, through a link, by its contents under a harmless name, and by a path with a
  // detour through sub.
  const std::filesystem::path cases[] = {
      data / "TEST01.swap", data / "gene01.SWAP", dir / "parked.csv", dir / "report.xlsx", dir / "sub" / ".." / "report.xlsx",
  };
  for (const auto& target : cases) {
    SetUp();
    std::filesystem::remove_all(dir / "sub");
    std::filesystem::create_directories(dir / "sub");
    {
      // The inner block closes the connection before the file is copied and its bytes are read for
      // comparison.
      sorvex::db::Connection parked(data / "TEST01.swap");
      parked.exec("CREATE TABLE Generiek (veld TEXT, info TEXT); INSERT INTO Generiek VALUES ('x', 'parked')");
    }
    std::filesystem::remove(dir / "report.xlsx");
    std::filesystem::copy_file(data / "TEST01.swap", dir / "report.xlsx");
    std::filesystem::remove(dir / "parked.csv");
    std::filesystem::create_symlink(data / "TEST01.swap", dir / "parked.csv");
    const std::string parked = sorvex::test::ReadFile(data / "TEST01.swap");
    for (const char* code : {"32", "CSV", "ADF"}) {
      sorvex::test::DescribeWrite(code, target);
      EXPECT_EQ(Run().end, JobEnd::Failed) << target << " " << code;
      EXPECT_TRUE(engine->calls.empty()) << target << " " << code;
      // The message names the target as the user gave it, also when that is a link or a path with
      // a detour.
      EXPECT_TRUE(ReportHas("Het uitvoerbestand is een database van het programma zelf en wordt niet overschreven: " +
                            target.string()))
          << target << " " << code;
      // SetUp would empty the data folder, parked copy included, so only the report and the job
      // state are reset. Without that, the message of the previous code would satisfy the check
      // for the next one.
      ErrorModule::ResetERROR();
      sorvex::job::BeginJob();
    }
    EXPECT_EQ(sorvex::test::ReadFile(data / "TEST01.swap"), parked) << target;
    EXPECT_EQ(sorvex::test::ReadFile(dir / "report.xlsx"), parked) << target;
    EXPECT_FALSE(std::filesystem::exists(data / "gene01.SWAP")) << target;
    EXPECT_EQ(Working(), kPrevious) << target;
  }
  DECLenFUNCTIES::fappDATA = savedFolder;
  ADF::fSWAPfolder = savedSwap;
}

// The window's export never goes onto a file the loaded administration was
// read from (as the working database records it), nor replaces a read-only
// file.
TEST_F(JobWorker, ExportOntoTheLoadedFileOrAReadOnlyFileIsRefused) {
  // Both files stand outside the data folder, so the SetUp calls in the loop leave them alone.
  sorvex::test::WriteFile(dir / "loaded.xaf", "the loaded audit file");
  sorvex::test::WriteFile(dir / "locked.xaf", "read-only");
  std::filesystem::permissions(dir / "locked.xaf", std::filesystem::perms::owner_read);
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {dir / "loaded.xaf", "Het uitvoerbestand is ook een invoerbestand en wordt niet overschreven"},
      {dir / "locked.xaf", "Het uitvoerbestand is alleen-lezen en wordt niet overschreven"},
  };
  for (const auto& [target, message] : cases) {
    SetUp();
    // The text that SetUp wrote is no database and SQLite could not open it, so a real one is made
    // in its place.
    std::filesystem::remove(data / "data.sqlite");
    {
      sorvex::db::Connection conn(data / "data.sqlite");
      conn.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
      // The job finds the loaded file through this row: a target equal to a recorded source file
      // is refused.
      conn.execute("INSERT INTO Generiek (veld, info) VALUES ('sourcefile01', ?)", (dir / "loaded.xaf").string());
    }
    sorvex::test::DescribeWrite("32", target);
    EXPECT_EQ(Run().end, JobEnd::Failed) << target;
    EXPECT_TRUE(engine->calls.empty()) << target;
    EXPECT_TRUE(ReportHas(message)) << target;
  }
  EXPECT_EQ(sorvex::test::ReadFile(dir / "loaded.xaf"), "the loaded audit file");
  EXPECT_EQ(sorvex::test::ReadFile(dir / "locked.xaf"), "read-only");
}

TEST_F(JobWorker, WriterFailuresEndTheJob) {
  Write("31");
  engine->play = [](const std::string&) -> bool { throw std::runtime_error("schijf vol"); };
  EXPECT_EQ(Run().end, JobEnd::Failed);
  EXPECT_TRUE(ReportHas("schijf vol"));

  SetUp();
  Write("31");
  // The writer fails without reporting anything, so the job has to add a message of its own.
  engine->play = [](const std::string&) { return false; };
  EXPECT_EQ(Run().end, JobEnd::Failed);
  EXPECT_TRUE(ReportHas("niet voltooid"));

  SetUp();
  // No writer belongs to this code, and the report must name it.
  Write("77");
  EXPECT_EQ(Run().end, JobEnd::Failed);
  EXPECT_TRUE(ReportHas("77"));

  SetUp();
  Write("32");
  engine->RemoveWriter("32");  // a writer this build does not have yet
  EXPECT_EQ(Run().end, JobEnd::Failed);
  EXPECT_TRUE(ReportHas("wordt nog niet ondersteund"));
}

TEST_F(JobWorker, CancelledImportDropsItsNewDatabaseAndReportsNothing) {
  for (bool viaThrow : {false, true}) {
    SetUp();
    engine->codeOf = {{"a.xaf", "30"}, {"b.xaf", "30"}};
    // The reader sees the cancel and leaves from deep inside, or returns.
    engine->play = [viaThrow](const std::string&) {
      // A plain false from a reader counts as a failure with a report. The request made here is
      // what turns the same result into a cancel, whether the reader returns or throws.
      sorvex::job::RequestCancel();
      if (viaThrow) sorvex::job::ThrowIfStopped();
      return false;
    };
    Read({"/in/a.xaf", "/in/b.xaf"}, false);
    const auto outcome = Run();
    EXPECT_EQ(outcome.end, JobEnd::Cancelled);
    // The second file was recognised along with the first, but after the cancel its reader is not
    // called.
    EXPECT_EQ(engine->calls, (Calls{"GetTypeADF a.xaf", "GetTypeADF b.xaf", "Deletedatabase", "CreateTableSet FIN",
                                    "ReadXAF3bf a.xaf"}));
    EXPECT_FALSE(outcome.databaseReplaced);
    EXPECT_EQ(Working(), kPrevious);  // the previous administration stays loaded
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_FALSE(ErrorModule::bIsError.load());
    EXPECT_TRUE(ADF::bADFklaar.load());
  }
}

TEST_F(JobWorker, CancelledExportKeepsTheWorkingDatabase) {
  Write("32");
  engine->play = [](const std::string&) {
    sorvex::job::RequestCancel();
    return false;
  };
  EXPECT_EQ(Run().end, JobEnd::Cancelled);
  EXPECT_EQ(engine->calls, Calls{"WriteXAF3 32"});
  // Here too the false result follows a cancel request, so the job reports no error.
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

TEST_F(JobWorker, EmptyFileListEndsAtOnce) {
  Read({}, true);
  const auto outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::Nothing);
  EXPECT_TRUE(engine->calls.empty());
  // No reader starts, so the one timer call is the one for the end.
  EXPECT_EQ(timerOn, 1);
  EXPECT_TRUE(ADF::bADFklaar.load());
}

TEST_F(JobWorker, SortIgnoresCaseAndFolderAndKeepsEqualNames) {
  std::vector<std::filesystem::path> f = {"/z/b.xaf", "/a/C.xaf", "/y/a.xaf", "/x/B.xaf"};
  sorvex::jobs::SortByName(f);
  // Compared without case, the names are a, b, b, c. The two equal ones keep their given order,
  // /z/b.xaf before /x/B.xaf; sorting on the whole path would have put /a/C.xaf first.
  EXPECT_EQ(f, (std::vector<std::filesystem::path>{"/y/a.xaf", "/z/b.xaf", "/x/B.xaf", "/a/C.xaf"}));
}

}  // namespace
