/*
 * Checks AddRelationColumn, which takes a table whose row tags are rowids of transaction lines and
 * returns a new table with one field of the matching relation added as a column. The fixture
 * stores relations and lines in a fresh database and builds the tagged table from the same rowids,
 * so row r of the result can be compared with entry r of the expected names. Other tests vary
 * position, heading and field, the inputs that come back unchanged, a large list, failure and
 * cancelling, and the module function that finds the database through a global folder.
 */
#include "database/relation_columns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::AddRelationColumn;
using database::TaskControl;
using database::TaskEnd;
using Opt = std::optional<std::string>;

namespace {

const Opt kNoValue = std::nullopt;

struct RelationLine {
  const char* jrnID;
  const char* Trnr;
  const char* company;
  const char* year;
  Opt custSupID;
  const char* name;  // custSupName expected in the new column
};

// Lines with the same jrnID, Trnr, company and year form one transaction. A line's own custSupID
// is used first, then the only one found in its transaction, and otherwise the relation with the
// empty code. The relation must also match company and year: R1 is stored for A in 2023, so
// transaction 4 of company B gets an empty name.
const std::vector<RelationLine> kRelationLines = {
    {"70", "1", "A", "2023", "R1", "Een"},
    {"70", "1", "A", "2023", kNoValue, "Een"},             // the single relation of its transaction
    {"70", "1", "A", "2023", "", "Een"},
    {"70", "2", "A", "2023", "R1", "Een"},
    {"70", "2", "A", "2023", "R2", "Twee"},         // its own relation wins
    {"70", "2", "A", "2023", kNoValue, "Leeg"},            // two relations: the relation with the empty code
    {"70", "3", "A", "2023", kNoValue, "Leeg"},            // none at all: the same
    {"70", "4", "B", "2023", "R1", ""},             // R1 exists only for company A
    {"70", "4", "B", "2023", kNoValue, ""},
    {"70", "1", "A", "2024", kNoValue, ""},                // another year is another transaction
    {"70", "5", "B", "2023", kNoValue, "Drie"},
    {"70", "5", "B", "2023", "R3", "Drie"},
};

struct RelationFixture {
  RelationFixture() {
    database::CreateTableSet(file, database::TableSetKind::Financial);
    db::Connection c(file);
    db::Transaction tx(c);
    c.exec("INSERT INTO Relaties (custSupID, custSupName, opBalDesc, companyIdent, fiscalYear) VALUES "
           "('R1', 'Een', 1500.5, 'A', '2023'), ('R2', 'Twee', NULL, 'A', '2023'), ('', 'Leeg', NULL, 'A', '2023'), "
           "('R3', 'Drie', NULL, 'B', '2023')");
    // Rowids run 17, 24, 31 and so on, so they never equal the line's position. A lookup that
    // confused the two would show up in the names.
    std::int64_t rowid = 10;
    for (const auto& l : kRelationLines) {
      rowid += 7;
      c.execute("INSERT INTO Transactieregels (rowid, jrnID, Trnr, companyIdent, fiscalYear, custSupID) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                rowid, l.jrnID, l.Trnr, l.company, l.year, l.custSupID);
      rowids.push_back(rowid);
    }
    tx.commit();
  }

  // Two columns per line, the tag the line's rowid; then rows whose tag names no line.
  std::shared_ptr<Dataset> Table(bool tagged = true) const {
    auto d = std::make_shared<Dataset>();
    d->AddHead("Regel", kTypeText);
    d->AddHead("Bedrag", kTypeAmount);
    int i = 0;
    for (auto id : rowids) {
      d->AddRow({"r" + std::to_string(++i), std::to_string(i) + ",00"});
      d->sRowtag.push_back(" " + std::to_string(id) + " ");
    }
    // None of these may match. "017" and "+17" have the numeric value of the first line's rowid,
    // 17, but are not written as that rowid, and 99999 lies beyond the last one.
    for (const char* tag : {"", "017", "abc", "99999", "+17"}) {
      d->AddRow({tag, "0,00"});
      d->sRowtag.push_back(tag);
    }
    // With false the tags are still filled in but the table is not marked as tagged, a combination
    // that PositionHeadingAndNumericFields relies on.
    d->bRowtag = tagged;
    return d;
  }

  // Members are initialised in this order, before the constructor body: file needs dir, and the
  // body uses both file and rowids.
  test::TempDir dir;
  std::filesystem::path file = dir / "data.sqlite";
  std::vector<std::int64_t> rowids;
};

std::vector<std::string> Column(const Dataset& d, std::int64_t col) {
  std::vector<std::string> out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) out.push_back(d.GetCell(r, col));
  return out;
}

std::vector<std::string> ExpectedNames() {
  std::vector<std::string> out;
  for (const auto& l : kRelationLines) out.push_back(l.name);
  // One empty name for each of the five extra tags in RelationFixture::Table; the two must stay
  // equal in number.
  for (int i = 0; i < 5; ++i) out.push_back("");
  return out;
}

}  // namespace

TEST(RelationColumnsTest, LinesGetTheirOwnOrTheirTransactionsRelation) {
  RelationFixture fx;
  const auto input = fx.Table();
  TaskControl control;
  // The field name is given with spaces and in lower case, and still finds custSupName. The
  // heading is blank, so the trimmed name as typed becomes the heading. Position 1 puts the new
  // column after the first, and Bedrag moves to column 3.
  const auto out = AddRelationColumn(fx.file, input, 1, " custsupname ", "  ", control);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  ASSERT_TRUE(out.table);
  const auto& t = *out.table;
  EXPECT_EQ(t.colcount, 3);
  EXPECT_EQ(t.rowcount, input->rowcount);
  EXPECT_EQ(t.GetHead(1), "Regel");
  EXPECT_EQ(t.GetHead(2), "custsupname");
  EXPECT_EQ(t.GetType(2), kTypeText);
  EXPECT_EQ(t.GetHead(3), "Bedrag");
  EXPECT_EQ(t.GetType(3), kTypeAmount);
  EXPECT_EQ(Column(t, 2), ExpectedNames());
  EXPECT_EQ(Column(t, 1), Column(*input, 1));
  EXPECT_EQ(Column(t, 3), Column(*input, 2));
  ASSERT_TRUE(t.bRowtag);
  EXPECT_EQ(t.sRowtag[0], std::to_string(fx.rowids[0]));  // trimmed
  EXPECT_EQ(control.iUITVtotaal.load(), input->rowcount);

  db::Connection c(fx.file);
  // The call leaves both indexes behind in the database file.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE name IN ('idx_tr_txkey_cust', 'idx_rel_key')"), 2);
  EXPECT_EQ(input->colcount, 2);  // the input is left alone
}

TEST(RelationColumnsTest, PositionHeadingAndNumericFields) {
  struct Case {
    std::int64_t position;
    const char* column;
    const char* heading;
    std::int64_t newCol;  // 0: no new column
    const char* head;
    const char* firstValue;
  };
  // The table has two columns. Position 0 adds nothing, while -1 and 7 both put the column at the
  // end, as 2 does. A heading that is given keeps its trailing space, and an empty one is replaced
  // by the field name as typed. The number in opBalDesc arrives as the text 1500.5.
  const Case cases[] = {
      {0, "custSupName", "", 0, "", ""},
      {-1, "custSupName", "", 3, "custSupName", "Een"},
      {2, "custSupName", "Naam ", 3, "Naam ", "Een"},
      {7, "CUSTSUPNAME", "", 3, "CUSTSUPNAME", "Een"},
      {1, "opBalDesc", "", 2, "opBalDesc", "1500.5"},
      {1, "custSupID", "", 2, "custSupID", "R1"},
  };
  RelationFixture fx;
  const auto input = fx.Table(false);
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.position) + " " + k.column);
    TaskControl control;
    const auto out = AddRelationColumn(fx.file, input, k.position, k.column, k.heading, control);
    ASSERT_TRUE(out.ok()) << out.error;
    ASSERT_TRUE(out.table);
    ASSERT_NE(out.table, input);
    // The rowids were still used to find the relations, as the first values show, but a table not
    // marked as tagged gets no tags in its result.
    EXPECT_FALSE(out.table->bRowtag);
    EXPECT_TRUE(out.table->sRowtag.empty());
    // Without a new column there is no heading or type to look at, only data equal to the input in
    // a separate table object.
    if (k.newCol == 0) {
      EXPECT_EQ(out.table->colcount, 2);
      EXPECT_EQ(out.table->sData, input->sData);
      continue;
    }
    EXPECT_EQ(out.table->colcount, 3);
    EXPECT_EQ(out.table->GetHead(k.newCol), k.head);
    EXPECT_EQ(out.table->GetType(k.newCol), kTypeText);
    EXPECT_EQ(out.table->GetCell(1, k.newCol), k.firstValue);
  }
}

TEST(RelationColumnsTest, InputComesBackWhereNothingCanBeAdded) {
  RelationFixture fx;
  TaskControl control;
  EXPECT_FALSE(AddRelationColumn(fx.file, nullptr, 1, "custSupName", "", control).table);

  auto noRows = std::make_shared<Dataset>();
  noRows->AddHead("x", kTypeText);
  auto noTags = fx.Table();
  noTags->sRowtag.clear();
  auto emptyTags = fx.Table();
  for (size_t i = 0; i < emptyTags->sRowtag.size(); ++i) emptyTags->sRowtag[i] = "  ";
  const auto input = fx.Table();
  struct Case {
    const char* name;
    std::shared_ptr<Dataset> table;
    const char* column;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"no rows", noRows, "custSupName", fx.file},
      {"no tags", noTags, "custSupName", fx.file},
      {"only empty tags", emptyTags, "custSupName", fx.file},
      {"column outside the list", input, "accID", fx.file},
      {"empty column", input, "  ", fx.file},
      {"no database", input, "custSupName", fx.dir / "missing.sqlite"},
  };
  // In these cases the outcome is ok and the table is the very same object, not a copy, so a
  // caller that changes the result changes its input. A missing database file belongs here too and
  // is not a failure.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const auto out = AddRelationColumn(k.file, k.table, 1, k.column, "", control);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.table, k.table);
  }
}

TEST(RelationColumnsTest, SeveralBatchesGiveTheSameAsOne) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Financial);
  {
    db::Connection c(file);
    c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5001) "
           "INSERT INTO Transactieregels (rowid, jrnID, Trnr, companyIdent, fiscalYear, custSupID) "
           "SELECT i, 'J', i / 2, 'A', '2023', CASE WHEN i % 2 = 0 THEN 'R' || i END FROM n");
    c.exec("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 2 FROM n WHERE i < 5000) "
           "INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) SELECT 'R' || i, 'N' || i, 'A', '2023' FROM n");
  }
  auto d = std::make_shared<Dataset>();
  d->AddHead("nr", kTypeWhole);
  // Rows run from the highest rowid down, so results have to be put back by tag and cannot simply
  // follow database order.
  for (int i = 5001; i >= 1; --i) {
    d->AddRow({std::to_string(i)});
    d->sRowtag.push_back(std::to_string(i));
  }
  TaskControl control;
  const auto out = AddRelationColumn(file, d, 1, "custSupName", "", control);
  ASSERT_TRUE(out.ok()) << out.error;
  for (std::int64_t r = 1; r <= out.table->rowcount; ++r) {
    const int i = 5002 - static_cast<int>(r);
    // Line i shares its transaction i / 2 with line i - 1 or i + 1; the even one holds the relation.
    const int holder = i % 2 == 0 ? i : (i / 2) * 2;
    const std::string expected = holder >= 2 && holder <= 5000 ? "N" + std::to_string(holder) : "";
    ASSERT_EQ(out.table->GetCell(r, 2), expected) << i;
  }
}

TEST(RelationColumnsTest, DatabaseWithoutTransactionLinesFails) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Payroll);
  RelationFixture fx;
  TaskControl control;
  // Here the file exists but holds the payroll tables, and the outcome is a failure with an error
  // text and no table, unlike the missing file, which gives the input back.
  const auto out = AddRelationColumn(file, fx.Table(), 1, "custSupName", "", control);
  EXPECT_EQ(out.end, TaskEnd::Failed);
  EXPECT_FALSE(out.error.empty());
  EXPECT_FALSE(out.table);

  TaskControl cancelled;
  // Cancelled before the call starts, on a database and table that would otherwise succeed. No
  // partly filled table is returned.
  cancelled.RequestCancel();
  const auto stopped = AddRelationColumn(fx.file, fx.Table(), 1, "custSupName", "", cancelled);
  EXPECT_EQ(stopped.end, TaskEnd::Cancelled);
  EXPECT_FALSE(stopped.table);
}

TEST(RelationColumnsTest, ModuleFunctionUsesTheDataFolder) {
  RelationFixture fx;
  const auto saved = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = fx.dir.path();
  TaskControl control;
  const auto out = DeclaratiesADF::ADDrelatiesGEN(fx.Table(), 2, "custSupName", "", control);
  // Restored before the ASSERT below, which would leave the function on failure and keep the
  // changed folder for later tests.
  DECLenFUNCTIES::fappDATA = saved;
  ASSERT_TRUE(out.table);
  EXPECT_EQ(Column(*out.table, 3), ExpectedNames());
}
