/*
 * Exercises RAVavide, which holds the paths of an import and deletes, fills, reads and writes
 * through them. Deletion and table creation run on real files in a temporary folder, while reading
 * and writing go by format code to functions in a registry, which the tests replace for the length
 * of a scope. Outcomes are seen in return values, recorded user messages, error report rows and a
 * log of calls. Tests that set global state put it back before they end.
 */
#include "database/ravavide.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/format_registry.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

const char* kNotRemoved =
    "De database kon niet verwijderd worden. Sluit het programma af en probeer opnieuw in te lezen!";

// Installs a recording notifier for one test and calls SetNotifier(nullptr) when the scope ends,
// so later messages do not land in this test's record. The shared pointer lets the test read the
// messages while the notifier is still installed.
class RecorderScope {
 public:
  RecorderScope() : rec(std::make_shared<RecordingNotifier>()) { SetNotifier(rec); }
  ~RecorderScope() { SetNotifier(nullptr); }
  std::shared_ptr<RecordingNotifier> rec;
};

// Compares whole rows, so a row that merely contains the text does not count.
bool reportHas(const std::string& row) {
  for (const auto& r : ErrorModule::Rows())
    if (r == row) return true;
  return false;
}

}  // namespace

TEST(Ravavide, NewObjectHasTheInitialValues) {
  RAVavide e;
  EXPECT_TRUE(e.fDatabase.empty());
  EXPECT_TRUE(e.fAuditfileIN.empty());
  EXPECT_TRUE(e.fAuditfileOUT.empty());
  EXPECT_FALSE(e.bMultiple);
  EXPECT_FALSE(e.bUSAdateADF);
}

TEST(Ravavide, DeletedatabaseRemovesTheFileAndItsJournal) {
  test::TempDir dir;
  RecorderScope notes;
  RAVavide e;
  e.fDatabase = dir / "data.sqlite";
  EXPECT_TRUE(e.Deletedatabase());  // missing file: nothing to do, nothing said
  test::WriteFile(e.fDatabase, "x");
  test::WriteFile(dir / "data.sqlite-journal", "j");
  test::WriteFile(dir / "other.sqlite", "o");
  EXPECT_TRUE(e.Deletedatabase());
  EXPECT_FALSE(std::filesystem::exists(e.fDatabase));
  EXPECT_FALSE(std::filesystem::exists(dir / "data.sqlite-journal"));
  EXPECT_TRUE(std::filesystem::exists(dir / "other.sqlite"));
  EXPECT_TRUE(notes.rec->messages.empty());
}

TEST(Ravavide, DeletedatabaseFailureIsToldAndReturned) {
  test::TempDir dir;
  RecorderScope notes;
  RAVavide unset;
  EXPECT_FALSE(unset.Deletedatabase());
  RAVavide busy;
  busy.fDatabase = dir / "data.sqlite";  // a folder with content cannot be removed as a file
  std::filesystem::create_directories(busy.fDatabase);
  test::WriteFile(busy.fDatabase / "inside", "x");
  EXPECT_FALSE(busy.Deletedatabase());
  EXPECT_TRUE(std::filesystem::exists(busy.fDatabase / "inside"));
  // One message for the object without a path and one for the folder. The size is asserted first,
  // since the indexing below would otherwise run past the end.
  ASSERT_EQ(notes.rec->messages.size(), 2u);
  EXPECT_EQ(notes.rec->messages[0], kNotRemoved);
  EXPECT_EQ(notes.rec->messages[1], kNotRemoved);
}

TEST(Ravavide, TableSetByMainKind) {
  test::TempDir dir;
  struct Case {
    const char* kind;
    const char* table;
  };
  // The kinds are given in mixed case, fin beside SAL. Each case has its own file, so the table
  // found can only come from this call.
  for (const auto& c : {Case{"fin", "Transactieregels"}, Case{"SAL", "werknemer"}, Case{"POS", "Kassatransacties"},
                        Case{"rit", "Ritten"}}) {
    SCOPED_TRACE(c.kind);
    RAVavide e;
    e.fDatabase = dir / (std::string(c.kind) + ".sqlite");
    EXPECT_TRUE(e.CreateTableSetFor(c.kind));
    db::Connection conn(e.fDatabase);
    EXPECT_TRUE(conn.tableExists(c.table));
  }
  RAVavide e;
  e.fDatabase = dir / "x.sqlite";
  EXPECT_FALSE(e.CreateTableSetFor("00"));
}

TEST(Ravavide, UnbuiltReadersAndWritersFailWithAReportBlock) {
  struct Case {
    const char* code;
    bool read;
    const char* expected;
  };
  const Case cases[] = {
      {"csv", true, "Het inlezen van dit bestandsformaat (csv) wordt nog niet ondersteund."},
      {"00", true, "Het inlezen van dit bestandsformaat (00) wordt nog niet ondersteund."},
      {"95", false, "Het wegschrijven naar dit bestandsformaat (95) wordt nog niet ondersteund."},
      {"98", false, "Het wegschrijven naar dit bestandsformaat (98) wordt nog niet ondersteund."},
  };
  // With no writer under a code (here taken away), the code answers so.
  database::ScopedWriter noOds("ods", {}), noGdpdu("98", {});
  // With bODS set, code 95 depends on the ods writer, which was just taken away, so the call ends
  // in the unsupported answer.
  DeclaratiesADF::bODS = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Clears the flag and the rows of the previous case, which could otherwise satisfy the checks
    // below.
    ErrorModule::ResetERROR();
    DeclaratiesADF::sADFsoftware.set("Pakket 1");
    RAVavide e;
    EXPECT_FALSE(c.read ? e.ReadFormat(c.code, false) : e.WriteFormat(c.code));
    EXPECT_TRUE(ErrorModule::bIsError.load());
    EXPECT_TRUE(reportHas(std::string(c.read ? "READ" : "WRITE") + ", ADFTYPE : " + c.code));
    EXPECT_TRUE(reportHas("Software pakket. : Pakket 1"));
    EXPECT_TRUE(reportHas(c.expected));
  }
  DeclaratiesADF::bODS = false;
  DeclaratiesADF::sADFsoftware.set("");
}

TEST(Ravavide, RegisteredReadersAndWritersAreFoundByCodeIgnoringCase) {
  // Declared before the scoped registrations, whose functions hold a reference to it, so it is
  // destroyed after them.
  std::vector<std::string> calls;
  database::ScopedReader xml("30", [&](RAVavide& e, const database::ReadRequest&) {
    calls.push_back("read30:" + e.fAuditfileIN.at(0).string());
    return true;
  });
  database::ScopedReader flat("10", [&](RAVavide&, const database::ReadRequest& r) {
    calls.push_back(std::string("read10:") + (r.addRelationType ? "rel" : "norel"));
    return true;
  });
  database::ScopedReader payroll("XAS", [&](RAVavide&, const database::ReadRequest&) {
    calls.push_back("readxas");
    return false;
  });
  // Logs the code handed to the writer, not the name it is registered under. Code 95 therefore
  // appears as write95, although only 31, 40, ods and xlsx are registered here.
  auto writer = [&](RAVavide&, std::string_view code) {
    calls.push_back("write" + std::string(code));
    return true;
  };
  database::ScopedWriter w31("31", writer), w40("40", writer), ods("ods", writer), xlsx("xlsx", writer);

  RAVavide e;
  e.fAuditfileIN = {"in.xaf"};
  EXPECT_TRUE(e.ReadFormat("30", false));
  EXPECT_TRUE(e.ReadFormat("10", true));
  EXPECT_FALSE(e.ReadFormat("xas", false));  // the reader's own answer
  // ReadXAF3bf takes no code; with sADFtype at 30 it reaches the reader registered for 30, which
  // explains the second read30:in.xaf in the log.
  DeclaratiesADF::sADFtype.set("30");
  EXPECT_TRUE(e.ReadXAF3bf());
  EXPECT_TRUE(e.WriteFormat("31"));
  EXPECT_TRUE(e.WriteFormat("40"));
  DeclaratiesADF::bODS.store(true);
  EXPECT_TRUE(e.WriteFormat("95"));
  DeclaratiesADF::bODS.store(false);
  EXPECT_TRUE(e.WriteFormat("95"));
  DeclaratiesADF::sADFtype.set("");
  EXPECT_EQ(calls, (std::vector<std::string>{"read30:in.xaf", "read10:rel", "readxas", "read30:in.xaf", "write31",
                                             "write40", "write95", "write95"}));
  // After the scope the codes are unsupported again.
}

TEST(Ravavide, ScopedRegistrationRestoresThePreviousState) {
  { database::ScopedReader r("CSV", [](RAVavide&, const database::ReadRequest&) { return true; }); }
  // A code that had no reader before the scope has none after it. It was registered as CSV and is
  // looked up in lower case.
  EXPECT_FALSE(database::FormatRegistry::Instance().Reader("csv"));
  // A built-in reader comes back after the scope.
  { database::ScopedReader r("XAR", [](RAVavide&, const database::ReadRequest&) { return false; }); }
  EXPECT_TRUE(RAVavide::CanRead("xar"));
}

TEST(Ravavide, MakeValidUtf8UsesTheEngineTextRepair) {
  RAVavide e;
  EXPECT_EQ(e.MakeValidUTF8("caf\xC3\xA9"), "caf\xC3\xA9");
  // The byte FF cannot occur in UTF-8 and is dropped. The literal is split because a hex escape
  // takes in every hex digit that follows, and the b would be read as one.
  EXPECT_EQ(e.MakeValidUTF8("a\xFF" "b"), "ab");
}
