/*
 * Feeds transaction and subledger lines that refer to relations, journals and accounts, then runs
 * Checks and looks at the placeholder rows and the error report. The five steps run in a fixed
 * order: relations from the lines, relations from the subledger, journals from the lines, journals
 * from the subledger, accounts. Later steps see the placeholders of earlier ones. Checks can scan
 * the lines in the database or use references collected in LineReferences, and both ways must give
 * the same result. The last tests exercise that collection by itself, including its limit.
 */
#include "database/consistency_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <thread>
#include <tuple>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

using Strings = std::vector<std::string>;

// Each case runs twice: the checks scanning the lines, and the checks handed
// the references an import gathered from the same lines.
class ChecksFixture : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    engine.fDatabase = dir / "data.sqlite";
    // The tables must exist before the connection below is used to fill them.
    ASSERT_TRUE(engine.CreateDatabase(false));
    conn = db::Connection(engine.fDatabase);
    // The type and the software name come back in the first rows of the report, as kHeader
    // expects.
    DeclaratiesADF::sADFtype.set("30");
    DeclaratiesADF::sADFsoftware.set("Boekhoud 7.1");
    // Starts the report with its own header rows, so what an earlier test reported does not count
    // here.
    ErrorModule::ResetERROR();
  }
  // The type, the software name and the report are global and would otherwise leak into the next
  // test.
  void TearDown() override {
    DeclaratiesADF::sADFtype.set("");
    DeclaratiesADF::sADFsoftware.set("");
    ErrorModule::ResetERROR();
  }

  // Adds one line. For transaction lines the same references also go into gathered, so both runs
  // of a test see the same data; the subledger has no account, and acc is ignored there.
  void line(const char* table, std::optional<std::string> cust, std::optional<std::string> jrn,
            std::optional<std::string> acc, std::optional<std::string> company, std::optional<std::string> year) {
    if (std::string(table) == "Transactieregels") {
      // The views point into the arguments of line, which live until the call returns. A missing
      // value stays missing and does not become an empty text, as the checks tell the two apart
      // for journals.
      const auto view = [](const std::optional<std::string>& v) {
        return v ? std::optional<std::string_view>(*v) : std::nullopt;
      };
      // Takes the year before the company, the other way round from the insert below; both are
      // texts, so a swap would compile.
      gathered.add(view(cust), view(jrn), view(acc), view(year), view(company));
      conn.execute(
          "INSERT INTO Transactieregels (custSupID, jrnID, accID, companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?)",
          cust, jrn, acc, company, year);
    } else {
      conn.execute("INSERT INTO Subadmregel (custSupID, jrnID, companyIdent, fiscalYear) VALUES (?, ?, ?, ?)", cust,
                   jrn, company, year);
    }
  }

  // A null pointer makes the checks scan the lines themselves.
  bool checks() { return engine.Checks(GetParam() ? &gathered : nullptr); }

  // The rows a query yields, each as its columns joined by "|".
  Strings rows(const std::string& sql) {
    auto st = conn.prepare(sql);
    Strings out;
    while (st.step()) {
      std::string r;
      // Writes NULL out, so that a missing value and an empty one differ in the expected rows.
      for (int i = 0; i < st.columnCount(); ++i) r += (i ? "|" : "") + (st.isNull(i) ? "NULL" : st.getText(i));
      out.push_back(r);
    }
    return out;
  }

  // The report after the six header rows of ResetERROR.
  static Strings reportBody() {
    auto all = ErrorModule::Rows();
    // Needs at least the six header rows to be there, which SetUp sees to through ResetERROR.
    return Strings(all.begin() + 6, all.end());
  }

  test::TempDir dir;
  RAVavide engine;
  db::Connection conn;
  database::LineReferences gathered;
};

INSTANTIATE_TEST_SUITE_P(ScannedOrGathered, ChecksFixture, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Gathered" : "Scanned"; });

// Written once, ahead of the first block, however many blocks follow.
const Strings kHeader = {"READ, ADFTYPE : 30", "Software pakket. : Boekhoud 7.1", ""};
const Strings kRelationsFromLines = {
    "Sommige relaties die voorkomen in de transactieregels komen niet voor in de relatietabel.",
    "Deze zijn in relatietabel zichtbaar als ** RELATION NUMBER: XXX MISSING IN RELATION TABLE",
    "Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.", ""};
const Strings kRelationsFromSubledger = {
    "Sommige relaties die voorkomen in de subadministratie komen niet voor in de relatietabel.",
    "Deze zijn in relatietabel zichtbaar als ** RELATION NUMBER: XXX MISSING IN RELATION TABLE",
    "Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.", ""};
const Strings kJournalsFromLines = {
    "Sommige dagboeken die voorkomen in de transactieregels komen niet voor in de dagboekentabel.",
    "Deze zijn in dagboeken zichtbaar als ** jrnID: XXX MISSING IN JOURNAL ID TABLE",
    "",
    "Deze fout komt vooralsnog alleen voor bij Exact Online door bug in hun Auditfile export.",
    "Dit is door de SVX zo goed mogelijk hersteld. Wel ontbreken daardoor dagboekdetails zoals dagboekomschrijving.",
    ""};
const Strings kJournalsFromSubledger = {
    "Sommige dagboeken die voorkomen in de subadministratie komen niet voor in de dagboekentabel.",
    "Deze zijn in dagboeken zichtbaar als ** jrnID: XXX MISSING IN JOURNAL ID TABLE",
    "Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.", ""};
// Unlike the other blocks this one begins with an empty row of its own.
const Strings kAccounts = {
    "",
    "Een of meer grootboekrekeningen die die in de transactieregels voorkomen staan niet in grootboektabel.",
    "Deze hebben de volgende omschrijving gekregen: **** MISSING ACCOUNT NAME ****",
    "Dit is bekend issue bij onder andere Exact Globe en Navision.", ""};

// Glues the blocks together in the given order, so a test also fixes the order of the report.
Strings join(std::initializer_list<Strings> parts) {
  Strings out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST_P(ChecksFixture, CleanDataInsertsAndReportsNothing) {
  conn.execute("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear) VALUES ('R1', 'A', '2023')");
  conn.execute("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('J1', 'A', '2023')");
  conn.execute("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1000', 'A', '2023')");
  line("Transactieregels", "R1", "J1", "1000", "A", "2023");
  // R1, J1 and 1000 are registered for company A in 2023 only. The identifier alone decides
  // whether something is missing; company and year do not.
  line("Transactieregels", "R1", "J1", "1000", "B", "2024");  // present for another company: counts
  line("Transactieregels", "", "J1", "", "A", "2023");        // no relation, no account
  line("Transactieregels", std::nullopt, "J1", std::nullopt, "A", "2023");
  line("Subadmregel", "R1", "J1", std::nullopt, "C", "2022");
  EXPECT_TRUE(checks());
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Relaties"), 1);
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Dagboek"), 1);
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Grootboek"), 1);
  EXPECT_TRUE(reportBody().empty());
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

// Placeholders are made per identifier, year and company, so R2 gets one for 2023 and one for
// 2024, and the repeated 2024 line adds none. The report still carries each block once.
TEST_P(ChecksFixture, MissingRelationJournalAndAccountGetPlaceholdersAndBlocks) {
  conn.execute("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('J1', 'A', '2023')");
  line("Transactieregels", "R2", "J1", std::nullopt, "A", "2023");
  line("Transactieregels", "R2", "J1", std::nullopt, "A", "2024");  // second year: second placeholder
  line("Transactieregels", "R2", "J1", std::nullopt, "A", "2024");
  line("Transactieregels", std::nullopt, "", std::nullopt, "A", "2023");  // empty journal id is repaired
  // Missing company and year are stored as empty texts in the placeholder, hence the "B|||NULL"
  // expected below.
  line("Transactieregels", std::nullopt, "J1", "9999", std::nullopt, std::nullopt);
  line("Subadmregel", "R2", "J1", std::nullopt, "C", "2022");  // present after step 1
  EXPECT_TRUE(checks());

  EXPECT_EQ(rows("SELECT custSupID, CUSTstatus, custSupName, companyIdent, fiscalYear, custSupTp FROM Relaties "
                 "ORDER BY fiscalYear"),
            (Strings{"R2|C|** RELATION NUMBER: R2 MISSING IN RELATION TABLE|A|2023|NULL",
                     "R2|C|** RELATION NUMBER: R2 MISSING IN RELATION TABLE|A|2024|NULL"}));
  // Row 1 is the journal J1 inserted above. The two blanks in the expected text surround the empty
  // identifier.
  EXPECT_EQ(rows("SELECT jrnID, \"desc\", jrnTp, companyIdent, fiscalYear FROM Dagboek WHERE rowid > 1"),
            (Strings{"|** jrnID:  MISSING IN JOURNAL ID TABLE|NULL|A|2023"}));
  EXPECT_EQ(rows("SELECT accID, accDesc, accTp, companyIdent, fiscalYear, leadCode FROM Grootboek"),
            (Strings{"9999|**** MISSING ACCOUNT NAME ****|B|||NULL"}));
  // No block for relations from the subledger: R2 already had its placeholders when that step ran.
  EXPECT_EQ(reportBody(), join({kHeader, kRelationsFromLines, kJournalsFromLines, kAccounts}));
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

TEST_P(ChecksFixture, SubledgerChecksSeeEarlierPlaceholders) {
  // The empty account is no reference, so no account block is expected.
  line("Transactieregels", std::nullopt, "J2", "", "A", "2023");
  line("Subadmregel", "S5", "J2", std::nullopt, "A", "2023");  // journal J2 is present after step 3
  line("Subadmregel", "S5", "J3", std::nullopt, "A", "2023");
  EXPECT_TRUE(checks());
  EXPECT_EQ(rows("SELECT custSupID FROM Relaties"), (Strings{"S5"}));
  EXPECT_EQ(rows("SELECT jrnID FROM Dagboek ORDER BY jrnID"), (Strings{"J2", "J3"}));
  // J2 is reported for the lines only and J3 for the subledger only.
  EXPECT_EQ(reportBody(), join({kHeader, kRelationsFromSubledger, kJournalsFromLines, kJournalsFromSubledger}));
}

TEST_P(ChecksFixture, AccountBlockAloneFollowsTheHeadersEmptyRow) {
  line("Transactieregels", std::nullopt, std::nullopt, "8000", "A", "2023");
  EXPECT_TRUE(checks());
  // Two empty rows in succession: the one that closes the header and the one that opens the block.
  EXPECT_EQ(reportBody(), join({kHeader, kAccounts}));
}

TEST_P(ChecksFixture, NullAndEmptyYearOfOneRelationGiveOnePlaceholder) {
  line("Transactieregels", "R3", std::nullopt, std::nullopt, "A", std::nullopt);
  line("Transactieregels", "R3", std::nullopt, std::nullopt, "A", "");
  EXPECT_TRUE(checks());
  // Missing and empty years are taken as the same year, and the placeholder stores the empty text.
  EXPECT_EQ(rows("SELECT custSupID, companyIdent, fiscalYear FROM Relaties"), (Strings{"R3|A|"}));
}

TEST_P(ChecksFixture, DatabaseFailureIsReportedAndChangesNothing) {
  line("Transactieregels", "R9", std::nullopt, std::nullopt, "A", "2023");
  // The first step can still find R9 missing; the failure comes in a later step that needs this
  // table.
  conn.exec("DROP TABLE Subadmregel");
  EXPECT_FALSE(checks());  // never throws
  // The placeholder for R9 must not remain: the steps succeed together or leave nothing.
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Relaties"), 0);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const auto body = reportBody();
  // Guards the index 3 below: three header rows and at least one row about the failure.
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[0], "READ, ADFTYPE : 30");
  EXPECT_EQ(body[3].rfind("Foutcode / naam", 0), 0u);
  EXPECT_NE(body[3].find("Subadmregel"), std::string::npos);
}

TEST_P(ChecksFixture, RunsFromAWorkerThreadWithoutEscaping) {
  line("Transactieregels", "R1", std::nullopt, std::nullopt, "A", "2023");
  conn.exec("DROP TABLE Relaties");
  // Starts as true, so the false expected below can only come from the checks.
  bool result = true;
  // An exception that left the thread function would end the whole program, so the failure has to
  // come back as a return value.
  std::thread worker([&] { result = checks(); });
  worker.join();
  EXPECT_FALSE(result);
}

// Past its limit the gathering gives up, and the checks scan the lines.
TEST(LineReferencesTest, KeepsDistinctReferencesInFirstOrderUpToItsLimit) {
  using Kind = database::LineReferences::Kind;
  using Entry = std::tuple<Kind, std::string, std::string, std::string>;
  // Turns the entries into tuples, which compare as a whole and in order.
  const auto entries = [](const database::LineReferences& l) {
    std::vector<Entry> out;
    for (const auto& e : l.entries()) out.emplace_back(e.kind, e.id, e.year, e.company);
    return out;
  };
  const std::optional<std::string_view> none;
  // Room for four different references, which the four lines below fill exactly.
  database::LineReferences l(4);
  l.add("R1", "J1", "1000", "2023", "A");
  l.add("R1", "J1", "1000", "2023", "A");  // the same again
  l.add("", "", "", none, none);           // an empty journal counts; empty relation and account do not
  // Holds no identifier at all: it adds no reference but does count as a line.
  l.add(none, none, none, "2023", "A");
  EXPECT_TRUE(l.complete());
  EXPECT_EQ(l.lineCount(), 4);
  EXPECT_EQ(entries(l), (std::vector<Entry>{{Kind::Relation, "R1", "2023", "A"},
                                            {Kind::Journal, "J1", "2023", "A"},
                                            {Kind::Account, "1000", "2023", "A"},
                                            {Kind::Journal, "", "", ""}}));
  l.add("R1", "J1", "1000", "2024", "A");  // a fifth one
  EXPECT_FALSE(l.complete());
  // What was gathered is dropped as well, so a partial list cannot pass for a full one. The lines
  // go on being counted.
  EXPECT_TRUE(l.entries().empty());
  EXPECT_EQ(l.lineCount(), 5);
}

TEST(LineReferencesTest, ChecksScanTheLinesWhenTheGatheringGaveUp) {
  test::TempDir dir;
  RAVavide engine;
  engine.fDatabase = dir / "data.sqlite";
  ASSERT_TRUE(engine.CreateDatabase(false));
  db::Connection conn(engine.fDatabase);
  conn.exec("INSERT INTO Transactieregels (jrnID, accID, companyIdent, fiscalYear) VALUES ('J1', '1', 'A', '2023'), "
            "('J1', '2', 'A', '2023')");
  // Room for one reference, while the first line already brings two: journal J1 and account 1.
  database::LineReferences gaveUp(1);
  gaveUp.add(std::nullopt, "J1", "1", "2023", "A");
  gaveUp.add(std::nullopt, "J1", "2", "2023", "A");
  ASSERT_FALSE(gaveUp.complete());
  ErrorModule::ResetERROR();
  EXPECT_TRUE(engine.Checks(&gaveUp));
  ErrorModule::ResetERROR();
  auto st = conn.prepare("SELECT accID FROM Grootboek ORDER BY accID");
  std::vector<std::string> accounts;
  while (st.step()) accounts.push_back(st.getText(0));
  // Both accounts were found, so the checks did not rely on the emptied list.
  EXPECT_EQ(accounts, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Dagboek"), 1);
}

// Past the first few hundred the set grows; every reference is still found
// again, whatever the order it comes back in.
TEST(LineReferencesTest, ManyReferencesAreEachKeptOnce) {
  database::LineReferences l;
  const auto id = [](int i) { return "K" + std::to_string(i); };
  // Sizes just below, at and just above 512, and one far beyond it.
  for (const int n : {511, 512, 513, 3000}) {
    SCOPED_TRACE(n);
    l = database::LineReferences();
    for (int i = 0; i < n; ++i) l.add(std::nullopt, std::nullopt, id(i), "2023", "A");
    // The same references in reverse order must all be recognised and add nothing.
    for (int i = n - 1; i >= 0; --i) l.add(std::nullopt, std::nullopt, id(i), "2023", "A");
    for (int i = 0; i < n; i += 7) l.add(std::nullopt, std::nullopt, id(i), "2024", "A");  // another year
    const auto& e = l.entries();
    // Each seventh identifier returns with another year and counts as new, rounded up: for 512
    // that is 518 / 7 = 74, so 586 in all.
    ASSERT_EQ(e.size(), static_cast<std::size_t>(n + (n + 6) / 7));
    // The first n entries keep the order in which they were first added, however the set grew
    // meanwhile.
    for (int i = 0; i < n; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)].id + e[static_cast<std::size_t>(i)].year, id(i) + "2023");
    // The first one of the other year follows directly after them.
    EXPECT_EQ(e[static_cast<std::size_t>(n)].id + e[static_cast<std::size_t>(n)].year, id(0) + "2024");
  }
}
