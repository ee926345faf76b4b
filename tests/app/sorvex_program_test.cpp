// The program started as a user starts it, without a display.
#include <gtest/gtest.h>

#include <functional>

#include "core/db.h"
#include "database/ravavide.h"
#include "company_audit_file.h"
#include "support/db_dump.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace {

namespace fs = std::filesystem;
using sorvex::test::ReadFile;
using sorvex::test::ShellQuote;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;

// Gives each test a folder of its own in which the program runs, with its data folder below it.
// The tests judge a run from outside: by exit status, error text and the files left behind. The
// statuses they expect are 0 for a plain success, 1 for a failed conversion, 2 for a wrong command
// line and 3 for a conversion that finished with warnings.
class Program : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order of
  // declaration.
  fs::path data = dir / "xdg" / "Sorvex";

  // The folder is made beforehand so that a test can put a data.sqlite there before the program's
  // first run.
  void SetUp() override { fs::create_directories(data); }

  // Runs sorvex with the arguments, after the shell commands of `before`
  // and with the environment settings of `env`; answers the exit status.
  int Run(const std::string& args, const std::string& env = "", const std::string& before = "") {
    return sorvex::test::RunProgram(dir.path(), args, env, before);
  }
  std::string Err() { return ReadFile(dir / "err.txt"); }
};

TEST_F(Program, UnrecognisedInputFailsAndLeavesTheWorkingDatabaseAsItWas) {
  // Plain text instead of a database: even a run that merely emptied or recreated the file would
  // show in the comparison.
  WriteFile(data / "data.sqlite", "previous administration, byte for byte");
  WriteFile(dir / "notes.txt", "not an audit file");
  EXPECT_EQ(Run("notes.txt -e DBASE -o copy.sqlite"), 1);
  EXPECT_NE(Err().find("Bestand werd niet herkend als een auditfile!"), std::string::npos) << Err();
  EXPECT_EQ(ReadFile(data / "data.sqlite"), "previous administration, byte for byte");
  EXPECT_FALSE(fs::exists(dir / "copy.sqlite"));

  // An -e without a type is a fault of the command line, so the status is 2 and the usage text
  // appears, where the unreadable input above gave 1.
  EXPECT_EQ(Run("notes.txt -e"), 2);
  EXPECT_NE(Err().find("Gebruik"), std::string::npos);
  EXPECT_EQ(ReadFile(data / "data.sqlite"), "previous administration, byte for byte");
}

TEST_F(Program, ConvertsAnXaf3FileIntoACopyOfTheWorkingDatabase) {
  if (!RAVavide::CanRead("30")) GTEST_SKIP() << "this build has no XAF 3 reader yet";
  const auto in = sorvex::test::TestData("xaf31/rxaf_osFinancials.xaf");
  SORVEX_NEED_TEST_DATA(in);
  // This text is no database, so the import can only succeed by replacing the file, not by adding
  // to it.
  WriteFile(data / "data.sqlite", "previous administration");
  // Ends with warnings, the one thing said: the sample's relation type "D" is
  // none of the schema's.
  EXPECT_EQ(Run(ShellQuote(in) + " -e DBASE -o \"copy of.sqlite\""), 3) << Err();
  // A warning counts how often a value occurred and gives the file and line of the first one.
  EXPECT_NE(Err().find("  custSupTp: 1 keer, voor het eerst Bestand rxaf_osFinancials.xaf, regel 22: \"D\""),
            std::string::npos)
      << Err();
  ASSERT_TRUE(fs::exists(dir / "copy of.sqlite"));
  // Taken through SQLite: every table and row of the working database.
  EXPECT_EQ(sorvex::test::Dump(dir / "copy of.sqlite"), sorvex::test::Dump(data / "data.sqlite"));
  sorvex::db::Connection c(dir / "copy of.sqlite", sorvex::db::OpenMode::ReadOnly);
  // Ten transaction lines and the two opening-balance lines (journal "*BB*").
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), 12);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE jrnID = '*BB*'"), 2);
  EXPECT_EQ(c.queryText("SELECT info FROM Generiek WHERE veld = 'Type'").value_or(""), "A");
  EXPECT_EQ(c.queryText("SELECT info FROM Generiek WHERE veld = 'filecount'").value_or(""), "1");
}

TEST_F(Program, ConvertsAnXaf3FileToXaf31AndXaf32) {
  const auto in = sorvex::test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(in);
  // Both types are written from the same input to the same out.xaf, so the second run also has to
  // replace an existing output.
  for (const std::string type : {"XAF31", "XAF32"}) {
    // The sample lacks the opening balance's period in its list: added, and
    // the run ends with warnings that say so.
    EXPECT_EQ(Run(ShellQuote(in) + " -e " + type + " -o out.xaf"), 3) << type << Err();
    EXPECT_NE(Err().find("periode ontbrak in de periodelijst: toegevoegd met de eerste en laatste transactiedatum"),
              std::string::npos)
        << type;
    // The checker answers with the errors it found, so an empty text means valid. Each type is
    // held against the schema of its own version.
    EXPECT_EQ(sorvex::test::XmlSchemaErrors(dir / "out.xaf",
                                            sorvex::test::TestData(type == "XAF31"
                                                                       ? "xaf31/AuditfileFinancieelVersie3.1.xsd"
                                                                       : "xaf32/XmlAuditfileFinancieel3.2.xsd")),
              "")
        << type;
    const std::string text = ReadFile(dir / "out.xaf");
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // file begins, including the line end of the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n", 0), 0u) << type;
    EXPECT_NE(text.find(type == "XAF31" ? "XAF/3.1" : "XAF/3.2"), std::string::npos) << type;
    EXPECT_NE(text.find("<linesCount>123</linesCount>"), std::string::npos) << type;
    EXPECT_EQ(sorvex::test::XmlWellFormedErrors(dir / "out.xaf"), "") << type;
  }
  // The import left the index the writer's journal queries use.
  sorvex::db::Connection c(data / "data.sqlite", sorvex::db::OpenMode::ReadOnly);
  // Looked up after both conversions, in the working database and not in the output.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'svx_Transactieregels_journal_part'"), 1);
}

TEST_F(Program, ConvertsAnXaf3FileToXaf20) {
  const auto in = sorvex::test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  if (!fs::exists(in)) GTEST_SKIP() << "no public sample files here";
  // Line numbers repeat over the file, which XAF 2.0 keys: numbered anew,
  // and the run ends with warnings that say so.
  EXPECT_EQ(Run(ShellQuote(in) + " -e XAF20 -o out.xaf"), 3) << Err();
  EXPECT_NE(Err().find("recordID komt meer dan eens voor in het bestand"), std::string::npos);
  EXPECT_EQ(sorvex::test::XmlSchemaErrors(dir / "out.xaf", sorvex::test::TestData("xaf20/clair2-auditfile.xsd")), "");
  const std::string text = ReadFile(dir / "out.xaf");
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<auditfile>\r\n", 0), 0u);
  // The same 123 lines as in the XAF 3 outputs of this sample: numbering them anew must not drop
  // or merge lines whose numbers were equal.
  EXPECT_NE(text.find("<numberEntries>123</numberEntries>"), std::string::npos);
  EXPECT_EQ(sorvex::test::XmlWellFormedErrors(dir / "out.xaf"), "");
}

TEST_F(Program, FolderFormReadsEveryAuditFileOfTheFolder) {
  const auto a = sorvex::test::TestData("xaf31/rxaf_osFinancials.xaf");
  const auto b = sorvex::test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  if (!RAVavide::CanRead("30")) GTEST_SKIP() << "this build has no XAF 3 reader yet";
  SORVEX_NEED_TEST_DATA(a);
  SORVEX_NEED_TEST_DATA(b);
  fs::create_directories(dir / "in" / "sub");
  fs::copy_file(a, dir / "in" / "a.xaf");
  fs::copy_file(b, dir / "in" / "b.xml");
  // Files in a subfolder are not read. As this is a copy of a.xaf, reading it would not raise the
  // number of companies and years below; the filecount of 2 is what would give it away.
  fs::copy_file(a, dir / "in" / "sub" / "not read.xaf");
  WriteFile(dir / "in" / "readme.txt", "not an audit file");
  // The text file is named as skipped: the conversion ends with warnings.
  EXPECT_EQ(Run("in -e dbase -m all.sqlite"), 3) << Err();
  EXPECT_NE(Err().find("readme.txt. Bestand werd niet herkend als een auditfile!"), std::string::npos) << Err();
  sorvex::db::Connection c(dir / "all.sqlite", sorvex::db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryText("SELECT info FROM Generiek WHERE veld = 'filecount'").value_or(""), "2");
  EXPECT_EQ(c.queryInt("SELECT count(DISTINCT companyIdent || '/' || fiscalYear) FROM Transactieregels"), 2);
  const auto first = c.queryText("SELECT info FROM Generiek WHERE veld = 'sourcefile01'").value_or("");
  // The folder was given as "in", relative to where the program ran, yet the stored source path
  // must be a full one.
  EXPECT_TRUE(fs::path(first).is_absolute()) << first;
}

// What a bad command line, a bad input, a full disk or unusable settings
// give: the exit status, a message that says what is wrong, and the data
// that must stay as it was.
TEST_F(Program, BadCasesEndWithTheirStatusAMessageAndTheDataKept) {
  if (!RAVavide::CanRead("30")) GTEST_SKIP() << "this build has no XAF 3 reader yet";
  WriteFile(dir / "good.xaf", sorvex::test::CompanyAuditFile("C1", "2023"));
  WriteFile(dir / "notes.txt", "not an audit file");
  // A UTF-16 byte order mark followed by "<aud" in two-byte characters. The length of 10 has to be
  // given, because the text contains zero bytes and would otherwise end after three.
  WriteFile(dir / "wide.xaf", std::string("\xFF\xFE<\0a\0u\0d\0", 10));
  fs::create_directories(dir / "mixed");
  fs::copy_file(dir / "good.xaf", dir / "mixed" / "good.xaf");
  fs::copy_file(dir / "wide.xaf", dir / "mixed" / "wide.xaf");
  // A link to nothing: it is listed in the folder but cannot be opened, and must not stop the
  // files beside it from being converted.
  fs::create_symlink(dir / "nowhere.xaf", dir / "mixed" / "gone.xaf");
  // A good run first, so that there is a real working database and a real settings file to keep.
  ASSERT_EQ(Run("good.xaf -e DBASE -o first.sqlite"), 0) << Err();
  // The local data hides the member of the same name, which is why the folder is written as
  // this->data from here on.
  const std::string data = ReadFile(this->data / "data.sqlite"), settings = ReadFile(this->data / "main.sqlite");
  const auto mainFile = this->data / "main.sqlite";

  // The settings file is compared in each case. Both asks the same of the working database;
  // SettingsOnly is for runs that do convert and so may fill it anew.
  enum Keep { Both, SettingsOnly };
  // Rows may stop after output: env and before are then empty and damage does nothing.
  struct Case {
    std::string name, args;
    int exit;
    std::string message;
    Keep keep;
    bool output;  // out.xaf written
    std::string env, before;
    std::function<void()> damage = [] {};
  };
  const std::string otherKey = "SORVEX_SETTINGS_KEY=NotTheKeyOfThisFile0123";
  // Wrong command lines give 2, inputs that cannot be read give 1. Settings that cannot be opened
  // do not stop the conversion: the output is written and the run ends with 3. The full disk is
  // imitated by ulimit -f, which makes writing fail once a file grows past the limit. The
  // truncated settings file keeps its first 8192 bytes.
  const std::vector<Case> cases = {
      {"lone missing file", "missing.xaf", 1, "Het bestand bestaat niet: missing.xaf\n", Both, false},
      {"help", "-h", 2, "Gebruik: sorvex", Both, false},
      {"no output", "good.xaf -e XAF32", 2, "Gebruik: sorvex", Both, false},
      {"unknown type", "good.xaf -e XAF99 -o out.xaf", 2, "Onbekend uitvoertype: XAF99.", Both, false},
      {"empty type", "good.xaf -e -o out.xaf", 2, "Geen uitvoertype opgegeven.", Both, false},
      {"missing input", "gone.xaf -e XAF32 -o out.xaf", 1, "Het bestand bestaat niet: ", Both, false},
      {"not an audit file", "notes.txt -e XAF32 -o out.xaf", 1, "Bestand werd niet herkend als een auditfile! ",
       Both, false},
      {"UTF-16 file", "wide.xaf -e XAF32 -o out.xaf", 1, "Dit bestand is opgeslagen als UTF-16; Sorvex leest geen UTF-16-bestanden.",
       Both, false},
      {"missing folder", "nofolder -e XAF32 -m out.xaf", 1, "De map bestaat niet: ", Both, false},
      {"folder with skipped files", "mixed -e XAF32 -m out.xaf", 3,
       "Overgeslagen: " + (dir / "mixed" / "wide.xaf").string() + ". Dit bestand is opgeslagen als UTF-16", SettingsOnly, true},
      {"full disk", "good.xaf -e XAF32 -o out.xaf", 1, "--- FOUTMELDING(EN) / ERROR(S) ---", Both, false,
       "", "ulimit -f 40; "},
      {"wrong settings key", "good.xaf -e XAF32 -o out.xaf", 3,
       "De instellingen konden niet worden geopend (" + mainFile.string() + ")", SettingsOnly, true, otherKey},
      {"truncated settings", "good.xaf -e XAF32 -o out.xaf", 3,
       "De instellingen konden niet worden geopend (" + mainFile.string() + ")", SettingsOnly, true, "", "",
       [&] { fs::resize_file(mainFile, 2 * 4096); }},
      {"folder as settings", "good.xaf -e XAF32 -o out.xaf", 3,
       "De instellingen konden niet worden geopend (" + mainFile.string() + ")", SettingsOnly, true, "", "",
       [&] {
         // The file has to go first, since a folder cannot be made under a name that is in use.
         fs::remove(mainFile);
         fs::create_directory(mainFile);
       }},
  };
  // A folder has no bytes to read, so it is represented by a fixed word; a folder replaced by a
  // file would then show as a difference.
  auto contents = [](const fs::path& p) { return fs::is_directory(p) ? std::string("folder") : ReadFile(p); };
  for (const auto& c : cases) {
    // remove_all also takes away a folder left in the place of the settings file, on which
    // WriteFile could not write.
    fs::remove_all(mainFile);
    WriteFile(mainFile, settings);
    WriteFile(this->data / "data.sqlite", data);
    // Without this an out.xaf from an earlier case would count as output of this one.
    fs::remove(dir / "out.xaf");
    c.damage();
    // Taken after the damage, so the comparison asks that a broken settings file is left as it was
    // found, neither mended nor replaced.
    const std::string settingsBefore = contents(mainFile);
    EXPECT_EQ(Run(c.args, c.env, c.before), c.exit) << c.name << "\n" << Err();
    EXPECT_NE(Err().find(c.message), std::string::npos) << c.name << "\n" << Err();
    // The C++ runtime prints this word when an exception is not caught, so finding it would mean a
    // crash instead of a reported error.
    EXPECT_EQ(Err().find("terminate"), std::string::npos) << c.name;
    // Compared whole, without printing the bytes.
    EXPECT_TRUE(contents(mainFile) == settingsBefore) << c.name;
    // Compared where the run fails before or during conversion: the earlier administration must
    // then still be there, byte for byte.
    if (c.keep == Both) EXPECT_TRUE(ReadFile(this->data / "data.sqlite") == data) << c.name;
    EXPECT_EQ(fs::exists(dir / "out.xaf"), c.output) << c.name;
    // No temporary file of a half-written output stays behind.
    for (const auto& item : fs::directory_iterator(dir.path()))
      EXPECT_NE(item.path().extension(), ".tmp") << c.name << ": " << item.path();
    if (c.output) EXPECT_EQ(sorvex::test::XmlWellFormedErrors(dir / "out.xaf"), "") << c.name;
  }
}

// The conversion goes on past such an amount and reports it. Neither the text itself nor a number
// made from part of it may reach the output.
TEST_F(Program, AnAmountThatIsNoNumberIsReportedAndNeverWrittenAsAnotherNumber) {
  if (!RAVavide::CanRead("30")) GTEST_SKIP() << "this build has no XAF 3 reader yet";
  for (const char* sample : {"xaf31/rxaf_osFinancials.xaf", "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
                             "xaf32/rxaf_ExactOnline.xaf", "xaf32/XmlAuditfileFinancieel3.2_test.xml"}) {
    SCOPED_TRACE(sample);
    const auto in = sorvex::test::TestData(sample);
    SORVEX_NEED_TEST_DATA(in);
    // The first amount of a transaction line becomes a Dutch grouped amount.
    std::string text = ReadFile(in);
    // The search starts at the first transaction line, because an <amnt> can also stand earlier in
    // the file, outside the transactions.
    const auto line = text.find("<trLine>");
    ASSERT_NE(line, std::string::npos);
    // The 6 is the length of "<amnt>", so from is the first character of the amount. With
    // <amnt>500.00</amnt> the six characters of 500.00 are replaced and both tags stay.
    const auto from = text.find("<amnt>", line) + 6;
    text.replace(from, text.find("</amnt>", from) - from, "1.234,56");
    WriteFile(dir / "changed.xaf", text);

    EXPECT_EQ(Run("changed.xaf -e XAF32 -o out.xaf"), 3) << Err();
    EXPECT_NE(Err().find("amnt: \"1.234,56\""), std::string::npos) << Err();
    const std::string out = ReadFile(dir / "out.xaf");
    // The closing tag shows that the output was written to its end despite the bad amount.
    EXPECT_NE(out.find("</auditfile>"), std::string::npos);
    // A reader that stops at the comma would take 1.234 and write it as 1.23 in two decimals. The
    // next check catches the same value unrounded, as well as the original text copied through.
    EXPECT_EQ(out.find(">1.23<"), std::string::npos);
    EXPECT_EQ(out.find("1.234"), std::string::npos);
    EXPECT_EQ(sorvex::test::XmlWellFormedErrors(dir / "out.xaf"), "");
  }
}

}  // namespace
