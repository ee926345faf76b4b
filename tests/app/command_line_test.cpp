#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/recording_engine.h"
#include "support/db_dump.h"
#include "support/file_checksum.h"
#include "support/program_run.h"
#include "support/test_data.h"
#include "support/temp_dir.h"

namespace {

using sorvex::app::CommandLine;
using sorvex::app::ParseCommandLine;
using sorvex::test::RecordingEngine;
using sorvex::test::TempDir;
using Calls = std::vector<std::string>;
using Form = CommandLine::Form;

TEST(CommandLine, ArgumentTextJoinsArgumentsWithoutQuotes) {
  const char* argv[] = {"/usr/bin/sorvex", "\"/tmp/my file.xaf\"", "-e", "xaf32", "-o", "out.xaf"};
  EXPECT_EQ(sorvex::app::sArgumenten(6, argv), "/tmp/my file.xaf -e xaf32 -o out.xaf");
  EXPECT_EQ(sorvex::app::sArgumenten(1, argv), "");
}

TEST(CommandLine, ParsingOfBothForms) {
  struct Case {
    std::string text;
    Form form;
    std::string input, type, output;
  };
  const std::vector<Case> cases = {
      {"in.xaf -e XAF32 -o out.xaf", Form::File, "in.xaf", "XAF32", "out.xaf"},
      {"  in.xaf -E xaf32 -O out.xaf  ", Form::File, "in.xaf", "xaf32", "out.xaf"},
      {"/data/my files -e DBASE -m /tmp/x y.sqlite", Form::Folder, "/data/my files", "DBASE", "/tmp/x y.sqlite"},
      {"in -e CSV00 -m m.csv -o o.csv", Form::File, "in", "CSV00 -m m.csv", "o.csv"},
      {"in.xaf -e  -o out.xaf", Form::File, "in.xaf", "", "out.xaf"},
      {"in.xaf -e -o out.xaf", Form::File, "in.xaf", "", "out.xaf"},
      {"/a -e b/in.xaf -e XAF31 -o out", Form::File, "/a", "b/in.xaf -e XAF31", "out"},
      {"in.xaf -e XAF32", Form::None, "", "", ""},
      {"in.xaf -o out.xaf", Form::None, "", "", ""},
      {"in.xaf -o out.xaf -e XAF32", Form::None, "", "", ""},
      {"in.xaf", Form::None, "", "", ""},
  };
  for (const auto& c : cases) {
    const auto cl = ParseCommandLine(c.text);
    EXPECT_EQ(cl.form, c.form) << c.text;
    EXPECT_EQ(cl.input, c.input) << c.text;
    EXPECT_EQ(cl.outputType, c.type) << c.text;
    EXPECT_EQ(cl.output, c.output) << c.text;
  }
}

TEST(CommandLine, TextsThatHoldNoConversionTouchNothing) {
  TempDir dir;
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  struct Case {
    std::string text;
    int exit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {(dir / "missing.xaf").string(), 1, "Het bestand bestaat niet: " + (dir / "missing.xaf").string() + "\n"},
      {"my files/missing.xaf", 1, "Het bestand bestaat niet: my files/missing.xaf\n"},
      {"-h", 2, sorvex::app::kUsage},
      {"--help", 2, sorvex::app::kUsage},
      {dir.path().string(), 2, sorvex::app::kUsage},
      {(dir / "in.xaf").string() + " -e XAF32", 2, sorvex::app::kUsage},
      {(dir / "in.xaf").string() + " -o out.xaf", 2, sorvex::app::kUsage},
      {"missing.xaf -e XAF32", 2, sorvex::app::kUsage},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(sorvex::app::RunCommandLine(c.text, err), c.exit) << c.text;
    EXPECT_EQ(err.str().substr(0, c.message.size()), c.message) << c.text;
  }
  EXPECT_EQ(sorvex::test::ReadFile(dir / "in.xaf"), "x");
}

TEST(CommandLine, LoneExistingFileIsOpenedNotConverted) {
  TempDir dir;
  sorvex::test::WriteFile(dir / "a b.xaf", "<x/>");
  EXPECT_TRUE(sorvex::app::IsFileToOpen((dir / "a b.xaf").string()));
  EXPECT_FALSE(sorvex::app::IsFileToOpen((dir / "missing.xaf").string()));
  EXPECT_FALSE(sorvex::app::IsFileToOpen(dir.path().string()));
  EXPECT_FALSE(sorvex::app::IsFileToOpen((dir / "a b.xaf").string() + " -e DBASE -o x"));
}

class Conversion : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path saved;
  std::unique_ptr<RecordingEngine> engine = std::make_unique<RecordingEngine>();
  std::ostringstream err;

  void SetUp() override {
    saved = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir / "data";
    std::filesystem::create_directories(dir / "data");
    sorvex::test::WriteFile(dir / "data" / "data.sqlite", "previous administration");
    DeclaratiesADF::bODS = false;
    DeclaratiesADF::bMultipleOpgedeeld = true;
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = saved; }

  int Run(const std::string& text) {
    err.str("");
    engine->calls.clear();
    return sorvex::app::CommandlineExecute(ParseCommandLine(text), *engine, err);
  }
  std::string Previous() { return sorvex::test::ReadFile(dir / "data" / "data.sqlite"); }
};

TEST_F(Conversion, FileFormReadsSummarisesAndWrites) {
  engine->codeOf = {{"in.xaf", "30"}};
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  EXPECT_EQ(Run((dir / "in.xaf").string() + " -e xaf32 -o " + (dir / "out.xaf").string()), 0) << err.str();
  EXPECT_EQ(engine->calls, (Calls{"GetTypeADF in.xaf", "Deletedatabase", "CreateTableSet FIN", "ReadXAF3bf in.xaf",
                                  "AddSummary FIN", "WriteXAF3 32"}));
  EXPECT_EQ(engine->fAuditfileOUT, dir / "out.xaf");
  EXPECT_EQ(engine->fDatabase, dir / "data" / "data.sqlite");
  EXPECT_EQ(DeclaratiesADF::iImportFileCount.load(), 0);
  // The write's own format, for the failure block of a writer.
  EXPECT_EQ(DeclaratiesADF::sADFtype.get(), "32");
}

TEST_F(Conversion, OutputTypesSelectTheirWriter) {
  engine->codeOf = {{"in.adf", "10"}};
  sorvex::test::WriteFile(dir / "in.adf", "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ADF10", "WriteADF 10"}, {"XAF20", "WriteXAF2 20"}, {"XAF31", "WriteXAF3 31"}, {"EXCEL", "WriteXLSX 95"},
      {"96", "WriteFECflat 96"}, {"csv00", "WriteCSV 97"}};
  for (const auto& [type, call] : cases) {
    EXPECT_EQ(Run((dir / "in.adf").string() + " -e " + type + " -o " + (dir / "o").string()), 0) << type;
    EXPECT_EQ(engine->calls.at(3), "ReadADF(false) in.adf");
    EXPECT_EQ(engine->calls.back(), call) << type;
  }
  DeclaratiesADF::bODS = true;
  Run((dir / "in.adf").string() + " -e EXCEL -o " + (dir / "o").string());
  EXPECT_EQ(engine->calls.back(), "WriteODS 95");
}

TEST_F(Conversion, DatabaseCopyReplacesTheOutputWithACompleteCopy) {
  engine->codeOf = {{"in.xaf", "30"}};
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  sorvex::test::WriteFile(dir / "copy.sqlite", "old copy that is longer than the database");
  EXPECT_EQ(Run((dir / "in.xaf").string() + " -e DBASE -o " + (dir / "copy.sqlite").string()), 0) << err.str();
  // Taken through SQLite: every table and row, not the same bytes.
  EXPECT_EQ(sorvex::test::Dump(dir / "copy.sqlite"), sorvex::test::Dump(dir / "data" / "data.sqlite"));
  EXPECT_NE(sorvex::test::Dump(dir / "copy.sqlite").find("CreateTableSet FIN"), std::string::npos);
  EXPECT_EQ(engine->calls.back(), "AddSummary FIN");
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"copy.sqlite", "data", "in.xaf"}));
}

TEST_F(Conversion, RefusalsLeaveTheWorkingDatabaseAlone) {
  engine->codeOf = {{"in.xaf", "30"}, {"v4.xaf", "40"}};
  engine->RemoveWriter("20");
  engine->codeOf["in.adf"] = "10";
  engine->RemoveReader("10");
  for (auto f : {"in.xaf", "v4.xaf", "notes.txt", "in.adf"}) sorvex::test::WriteFile(dir / f, "x");
  sorvex::test::WriteFile(dir / "wide.xaf", std::string("\xFE\xFF\0<\0?\0x", 8));
  // A flat audit file in UTF-16 without a byte-order mark.
  sorvex::test::WriteFile(dir / "wide.adf", std::string("C\0L\0A\0I\0R\0001\0.\0000\0", 16));
  const auto in = (dir / "in.xaf").string(), out = (dir / "out").string();
  struct Case {
    std::string text;
    int exit;
    std::string message;
    Calls calls;
  };
  const std::vector<Case> cases = {
      {(dir / "notes.txt").string() + " -e XAF32 -o " + out, 1, "niet herkend", {"GetTypeADF notes.txt"}},
      {(dir / "wide.xaf").string() + " -e XAF32 -o " + out, 1, "UTF-16; Sorvex leest geen UTF-16-bestanden",
       {"GetTypeADF wide.xaf"}},
      {(dir / "wide.adf").string() + " -e XAF32 -o " + out, 1, "UTF-16; Sorvex leest geen UTF-16-bestanden",
       {"GetTypeADF wide.adf"}},
      {(dir / "gone.xaf").string() + " -e XAF32 -o " + out, 1, "bestaat niet", {}},
      {(dir / "v4.xaf").string() + " -e XAF32 -o " + out, 1, "(40)", {"GetTypeADF v4.xaf"}},
      {in + " -e XAF20 -o " + out, 1, "Uitvoertype XAF20 wordt nog niet ondersteund", {}},
      {(dir / "in.adf").string() + " -e XAF32 -o " + out, 1, "(10) wordt nog niet ondersteund", {"GetTypeADF in.adf"}},
      {in + " -e XAF40 -o " + out, 2, "Onbekend uitvoertype: XAF40", {}},
      {in + " -e  -o " + out, 2, "Geen uitvoertype", {}},
      {in + " -e DBASE -o " + (dir / "data" / "data.sqlite").string(), 2, "werkdatabase zelf", {}},
      {in + " -e DBASE", 2, "Gebruik", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.text), c.exit) << c.text;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    if (engine && c.exit == 1) EXPECT_EQ(engine->calls, c.calls) << c.text;
    EXPECT_EQ(Previous(), "previous administration");
  }
}

TEST_F(Conversion, FolderFormReadsEveryAuditFileAsSeparateAdministrations) {
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder / "sub");
  for (auto f : {"a.xaf", "b.adf", "junk.txt", "sub/c.xaf"}) sorvex::test::WriteFile(folder / f, std::string("bytes of ") + f);
  engine->codeOf = {{"a.xaf", "30"}, {"b.adf", "10"}, {"c.xaf", "30"}};
  // Each file is an administration of its own, numbered from 1.
  std::vector<std::int64_t> fileNumbers;
  engine->play = [&](const std::string& what) {
    if (what.rfind("Read", 0) == 0) fileNumbers.push_back(DeclaratiesADF::iADFfileCurrent.load());
    return true;
  };
  // The skipped text file is named, so the conversion ends with warnings.
  EXPECT_EQ(Run(folder.string() + " -e XAF32 -m " + (dir / "out.xaf").string()), 3) << err.str();
  EXPECT_NE(err.str().find("Overgeslagen: " + (folder / "junk.txt").string()), std::string::npos) << err.str();
  EXPECT_EQ(fileNumbers, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(DeclaratiesADF::iADFfileCount.load(), 2);
  auto& calls = engine->calls;
  const auto firstDelete = std::find(calls.begin(), calls.end(), "Deletedatabase");
  ASSERT_NE(firstDelete, calls.end());
  // Every file is recognised before the working database goes.
  EXPECT_EQ(std::count_if(calls.begin(), firstDelete, [](auto& c) { return c.rfind("GetTypeADF", 0) == 0; }), 3);
  const Calls rest(firstDelete, calls.end());
  EXPECT_EQ(rest.size(), 6u);
  EXPECT_EQ(rest[1], "CreateTableSet FIN");
  EXPECT_NE(std::find(rest.begin(), rest.end(), "ReadXAF3bf a.xaf"), rest.end());
  EXPECT_NE(std::find(rest.begin(), rest.end(), "ReadADF(false) b.adf"), rest.end());
  EXPECT_EQ(rest[4], "AddSummary FIN");
  EXPECT_EQ(rest[5], "WriteXAF3 32");
  EXPECT_EQ(DeclaratiesADF::fADFfile.get().size(), 2u);
  EXPECT_FALSE(DeclaratiesADF::bMultipleOpgedeeld.load());
  EXPECT_TRUE(DeclaratiesADF::bOPTIONmultiple.load());
  const std::string loaded = Previous();

  engine->codeOf["z.xaf"] = "XAS";
  sorvex::test::WriteFile(folder / "z.xaf", "x");
  EXPECT_EQ(Run(folder.string() + " -e XAF32 -m " + (dir / "out.xaf").string()), 1);
  EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "Deletedatabase"), 0);
  EXPECT_NE(err.str().find("z.xaf"), std::string::npos);

  std::filesystem::create_directories(dir / "empty");
  EXPECT_EQ(Run((dir / "empty").string() + " -e XAF32 -m " + (dir / "out.xaf").string()), 1);
  EXPECT_NE(err.str().find("Geen auditfiles"), std::string::npos);
  EXPECT_EQ(Previous(), loaded);
}

// Fails with a database error (a full disk, say) at one named step.
class FailingEngine : public RecordingEngine {
 public:
  std::string failAt;
  std::string GetTypeADF() override {
    Fail("GetTypeADF");
    return RecordingEngine::GetTypeADF();
  }
  bool Deletedatabase() override {
    Fail("Deletedatabase");
    return RecordingEngine::Deletedatabase();
  }
  bool CreateDatabase(bool b) override {
    Fail("CreateDatabase");
    return RecordingEngine::CreateDatabase(b);
  }
  bool AddGenerikData() override {
    Fail("AddGenerikData");
    return RecordingEngine::AddGenerikData();
  }

 private:
  void Fail(const std::string& step) {
    if (step == failAt) throw sorvex::db::Error(10, "disk I/O error");
  }
};

TEST_F(Conversion, AnEngineExceptionEndsTheConversionOnceWithItsReport) {
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  for (const std::string step : {"GetTypeADF", "Deletedatabase", "CreateDatabase", "AddGenerikData"}) {
    // The engine before goes first: registrations are undone newest first.
    engine.reset();
    auto failing = std::make_unique<FailingEngine>();
    failing->failAt = step;
    failing->codeOf = {{"in.xaf", "30"}};
    engine = std::move(failing);
    EXPECT_EQ(Run((dir / "in.xaf").string() + " -e XAF32 -o " + (dir / "out.xaf").string()), 1) << step;
    EXPECT_EQ(err.str().rfind("De omzetting is afgebroken: disk I/O error\n", 0), 0u) << step << err.str();
    const auto rows = ErrorModule::Rows();
    // Recognition had not given a code yet when it failed.
    const std::string heading = step == "GetTypeADF" ? "READ, ADFTYPE : " : "READ, ADFTYPE : 30";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), heading), 1) << step;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Foutcode / naam        : 10  --->  disk I/O error"), 1) << step;
    EXPECT_TRUE(std::none_of(engine->calls.begin(), engine->calls.end(),
                             [](const std::string& c) { return c.rfind("Write", 0) == 0; }))
        << step;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xaf")) << step;
  }
}

TEST_F(Conversion, FolderFormNamesEverySkippedFileAndNeverReadsItsOwnOutput) {
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder / "sub");
  sorvex::test::WriteFile(folder / "good.xaf", "x");
  sorvex::test::WriteFile(folder / "wide.xml", std::string("\xFF\xFE<\0a\0u\0", 8));
  sorvex::test::WriteFile(folder / "locked.xaf", "not an audit file");
  ::chmod((folder / "locked.xaf").c_str(), 0);
  std::filesystem::create_symlink(dir / "nowhere.xaf", folder / "gone.xaf");
  // A temporary file that a killed run left beside the output.
  sorvex::test::WriteFile(folder / ".sorvex-0000004242-000000.tmp", "half an audit file");
  engine->codeOf = {{"good.xaf", "30"}, {"out.xaf", "30"}, {".sorvex-0000004242-000000.tmp", "30"}};
  const std::string text = folder.string() + " -e XAF32 -m " + (folder / "out.xaf").string();

  for (int run = 1; run <= 2; ++run) {
    EXPECT_EQ(Run(text), 3) << run << err.str();
    const std::string e = err.str();
    EXPECT_NE(e.find("Overgeslagen: " + (folder / "wide.xml").string() + ". Dit bestand is opgeslagen als UTF-16"),
              std::string::npos) << e;
    EXPECT_NE(e.find("Overgeslagen: " + (folder / "gone.xaf").string() + ". Het bestand kan niet gelezen worden."),
              std::string::npos) << e;
    // Root reads any file; then it is at least not an audit file.
    EXPECT_NE(e.find("Overgeslagen: " + (folder / "locked.xaf").string() + ". "), std::string::npos) << e;
    EXPECT_EQ(e.find("sub"), std::string::npos) << e;
    EXPECT_EQ(e.find("out.xaf"), std::string::npos) << e;
    const auto rows = ErrorModule::Rows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.rfind("Overgeslagen: ", 0) == 0; }),
              3);
    Calls reads;
    for (const auto& c : engine->calls)
      if (c.rfind("Read", 0) == 0 || c.rfind("GetTypeADF", 0) == 0 && c.find("out.xaf") != std::string::npos)
        reads.push_back(c);
    EXPECT_EQ(reads, Calls{"ReadXAF3bf good.xaf"}) << run;
    EXPECT_EQ(engine->calls.back(), "WriteXAF3 32");
    // The writer is a stub: put the output where the real one would.
    sorvex::test::WriteFile(folder / "out.xaf", "<auditfile/>");
  }
  ::chmod((folder / "locked.xaf").c_str(), 0600);
}

TEST_F(Conversion, FailuresAndReportedErrorsGiveNonZeroExit) {
  engine->codeOf = {{"in.xaf", "30"}};
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  const auto text = (dir / "in.xaf").string() + " -e XAF32 -o " + (dir / "out.xaf").string();

  engine->play = [](const std::string& what) {
    if (what.rfind("Read", 0) == 0) throw std::runtime_error("ongeldige XML");
    return true;
  };
  EXPECT_EQ(Run(text), 1);
  EXPECT_NE(err.str().find("ongeldige XML"), std::string::npos);
  EXPECT_EQ(engine->calls.back(), "ReadXAF3bf in.xaf");  // no summary, no output

  engine->play = [](const std::string& what) {
    return what.rfind("Write", 0) != 0;  // the writer gives up without a word
  };
  EXPECT_EQ(Run(text), 1);
  EXPECT_NE(err.str().find("niet voltooid"), std::string::npos);

  engine->play = [](const std::string&) {
    ErrorModule::AddERRORrow("Sommige relaties ...");
    ErrorModule::bIsError = true;
    return true;
  };
  EXPECT_EQ(Run(text), 3);
  EXPECT_NE(err.str().find("Sommige relaties"), std::string::npos);
}

// Targets a conversion refuses before anything is read, and the names its
// writers never take.
TEST_F(Conversion, OutputTargetsNeverTheProgramsFilesOrAnInputsPart) {
  engine->codeOf = {{"in.xaf", "30"}, {"rep_001.CSV", "30"}};
  sorvex::test::WriteFile(dir / "in.xaf", "x");
  sorvex::test::WriteFile(dir / "data" / "main.sqlite", "settings");
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder);
  sorvex::test::WriteFile(folder / "rep_001.CSV", "an input named like a part");
  const auto in = (dir / "in.xaf").string();
  struct Case {
    std::string text;
    int exit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {in + " -e XAF32 -o " + (dir / "data" / "main.sqlite").string(), 1, "database van het programma"},
      {in + " -e CSV00 -o " + (dir / "data" / "main.sqlite").string(), 1, "database van het programma"},
      {in + " -e ADF10 -o " + (dir / "data" / "data.sqlite-journal").string(), 1, "database van het programma"},
      {folder.string() + " -e CSV00 -m " + (folder / "rep.csv").string(), 1, "deelbestand van het uitvoerbestand"},
      {in + " -e CSV00 -o " + (folder / "REP.csv").string(), 0, ""},  // another name: no part of it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.text), c.exit) << c.text << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    if (c.exit == 1) {
      EXPECT_TRUE(std::none_of(engine->calls.begin(), engine->calls.end(),
                               [](const std::string& call) { return call.rfind("Read", 0) == 0; }))
          << c.text;
    }
    EXPECT_EQ(sorvex::test::ReadFile(dir / "data" / "main.sqlite"), "settings");
    EXPECT_EQ(sorvex::test::ReadFile(folder / "rep_001.CSV"), "an input named like a part");
  }
}

// A part an earlier run of this conversion left in the folder is no input:
// the new run may replace it.
TEST_F(Conversion, FolderFormMayReplaceThePartsOfItsEarlierRun) {
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder);
  sorvex::test::WriteFile(folder / "good.xaf", "x");
  sorvex::test::WriteFile(folder / "rep_001.CSV", "an earlier export");
  engine->codeOf = {{"good.xaf", "30"}};
  EXPECT_EQ(Run(folder.string() + " -e CSV00 -m " + (folder / "rep.csv").string()), 3) << err.str();
  EXPECT_EQ(engine->calls.back(), "WriteCSV 97");
}

TEST_F(Conversion, FolderFormSkipsAPipeWithoutOpeningIt) {
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder);
  sorvex::test::WriteFile(folder / "good.xaf", "x");
  // Opening a pipe without a writer blocks for ever.
  ASSERT_EQ(::mkfifo((folder / "pipe.xaf").c_str(), 0600), 0);
  engine->codeOf = {{"good.xaf", "30"}, {"pipe.xaf", "30"}};
  EXPECT_EQ(Run(folder.string() + " -e XAF32 -m " + (dir / "out.xaf").string()), 3) << err.str();
  EXPECT_NE(err.str().find("Overgeslagen: " + (folder / "pipe.xaf").string() + ". Dit is geen gewoon bestand"),
            std::string::npos)
      << err.str();
  for (const auto& c : engine->calls) EXPECT_EQ(c.find("pipe.xaf"), std::string::npos) << c;
  EXPECT_EQ(engine->calls.back(), "WriteXAF3 32");
}

TEST_F(Conversion, AWritersFailureBlockNamesTheWritersFormat) {
  engine->codeOf = {{"in.adf", "10"}};
  sorvex::test::WriteFile(dir / "in.adf", "x");
  engine->play = [](const std::string& what) {
    if (what.rfind("Write", 0) == 0) throw std::runtime_error("schijf vol");
    return true;
  };
  EXPECT_EQ(Run((dir / "in.adf").string() + " -e CSV00 -o " + (dir / "out.csv").string()), 1);
  const auto rows = ErrorModule::Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "WRITE, ADFTYPE : 97"), 1) << err.str();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "WRITE, ADFTYPE : 10"), 0) << err.str();
}

// The folder form, as a user runs it: one administration twice (the public
// sample has no company identifier) is refused before anything is read, the
// working database of an earlier run left as it was.
TEST(FolderConversion, OneAdministrationTwiceIsRefusedBeforeAnythingIsRead) {
  const auto sample = sorvex::test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  TempDir dir;
  const auto folder = dir / "in";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(sample, folder / "banana.xml");
  // Read and written (the sample's header counts give warnings).
  const int first = sorvex::test::RunProgram(dir.path(), sorvex::test::ShellQuote(folder) + " -e CSV00 -m " +
                                                             sorvex::test::ShellQuote(dir / "een.csv"));
  ASSERT_TRUE(first == 0 || first == 3) << first << sorvex::test::ReadFile(dir / "err.txt");
  const auto working = dir / "xdg" / "Sorvex" / "data.sqlite";
  const std::string before = sorvex::test::FileChecksum(working);
  for (const char* copy : {"banana kopie.xml", "banana anders.xml"}) {
    std::string text = sorvex::test::ReadFile(sample);
    // Another copy with other lines but the same company name and year.
    if (std::string(copy) == "banana anders.xml") text.replace(text.find("<amnt>"), 6, "<amnt>1");
    sorvex::test::WriteFile(folder / copy, text);
    EXPECT_EQ(sorvex::test::RunProgram(dir.path(), sorvex::test::ShellQuote(folder) + " -e CSV00 -m " +
                                                       sorvex::test::ShellQuote(dir / "twee.csv")),
              1)
        << copy;
    const std::string err = sorvex::test::ReadFile(dir / "err.txt");
    EXPECT_NE(err.find("De administratie van Banana.ch SA (zonder bedrijfsnummer) over boekjaar 2018 komt in twee "
                       "bestanden voor: "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(copy), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "twee.csv"));
    EXPECT_EQ(sorvex::test::FileChecksum(working), before);
    std::filesystem::remove(folder / copy);
  }
}

}  // namespace
