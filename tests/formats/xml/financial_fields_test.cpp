// The shared field rules of the financial readers, driven through a tiny
// reader whose table names a handful of elements.
#include "formats/xml/financial_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/db.h"
#include "database/table_sets.h"
#include "formats/xml/line_rules.h"
#include "support/joined_rows.h"
#include "support/temp_dir.h"

namespace sorvex::xmlimport {
namespace {

namespace L = Transactieregels;
namespace T = Transacties;
namespace V = BTWdetails;

// The unsigned 8-bit base type fits the small keys of a field table. `Lookup` gives `Unknown` for
// a name outside the three and does not return `None`.
enum class Tag : std::uint8_t { None, Unknown, a, b, c };

// Given to each `FieldMap` and also used by `TinyReader::field`, so the table and the element that
// comes in turn a name into a tag in the same way.
Tag Lookup(std::string_view name) {
  if (name == "a") return Tag::a;
  if (name == "b") return Tag::b;
  if (name == "c") return Tag::c;
  return Tag::Unknown;
}

// Stands in for a format's reader without parsing any XML: the event methods do nothing, and the
// tests call the steps in the order a parser would cause them. The using lines make those steps of
// the base class callable from the tests.
class TinyReader : public FinancialReader {
 public:
  TinyReader(FileState& file, FinancialInserters& rows) : FinancialReader(file, rows) {}
  void StartElement(std::string_view, const char**) override {}
  void EndElement(std::string_view) override {}

  // Hands one element's text to the base class as if it had just been closed. `asRead` is the text
  // before any clean-up and equals `text` unless a test gives it apart. The result is false when
  // the map does not name the element.
  bool field(const FieldMap& map, std::string_view name, std::string_view text,
             std::optional<std::string_view> asRead = std::nullopt) {
    return applyField(map, Lookup(name), text, asRead.value_or(text));
  }
  using FinancialReader::carried;
  using FinancialReader::record;
  using FinancialReader::startLine;
  using FinancialReader::startLineVat;
  using FinancialReader::startOpeningBalance;
  using FinancialReader::startOpeningLine;
  using FinancialReader::startTransaction;
  using FinancialReader::storeOpeningLine;

  // The last hook call as number, normalised value and text as read: "7:x/ x " for hook 7 on " x
  // ".
  std::string hooked;

 private:
  void fieldHook(std::uint8_t hook, std::string_view value, std::string_view asRead) override {
    hooked = std::to_string(hook) + ":" + std::string(value) + "/" + std::string(asRead);
  }
};

// The value of a column as the tests compare it; "~" when it is not set.
std::string Value(const Record& r, int column) { return r.isSet(column) ? std::string(r.get(column)) : "~"; }

class FinancialFieldsTest : public ::testing::Test {
 protected:
  FinancialFieldsTest()
      : created_(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial)),
        conn_(dir_ / "data.sqlite"),
        run_(conn_, ImportOptions{}, {}),
        file_(run_, dir_ / "audit.xaf", true, 1),
        reader_(file_, run_.shared<FinancialInserters>()) {}

  // A map of one field.
  static FieldMap one(const Field& f) { return FieldMap({std::span<const Field>(&f, 1)}, Lookup); }

  // The members are built in this order and each needs the ones before it: the table set is
  // created in the directory before the connection opens it, and the reader comes last.
  // Destruction runs the other way, so the directory outlives the connection to the file in it.
  test::TempDir dir_;
  database::CreateOutcome created_;
  db::Connection conn_;
  RunState run_;
  FileState file_;
  TinyReader reader_;
};

// Each case goes through a map of one field into the line record, and the counts at the end are
// the sum over the whole table.
TEST_F(FinancialFieldsTest, NormalisersStoreTheValueOrLeaveItOut) {
  struct Case {
    Norm norm;
    int column;
    std::string_view text;
    std::string expected;  // "~": left out; the column held "x" before
  };
  // Two kinds of leaving out stand side by side. Blank text under `TrimIfAny` does not touch the
  // column, so "x" stays; a refused amount or date unsets it, so "~" comes back. 2023-02-29 is
  // refused because 2023 is no leap year, while 2024-02-29 is kept.
  const Case cases[] = {
      {Norm::Text, L::desc, " a ", " a "},
      {Norm::Trim, L::desc, " a ", "a"},
      {Norm::TrimIfAny, L::custSupID, " C1 ", "C1"},
      {Norm::TrimIfAny, L::custSupID, "   ", "x"},
      {Norm::Amount, L::amnt, "12,50", "12.50"},
      {Norm::Amount, L::amnt, "abc", "~"},
      {Norm::Rate, L::vatPerc, "-21", "21"},
      {Norm::Date, L::effDate, "2024-02-29", "2024-02-29"},
      {Norm::Date, L::effDate, "2023-02-29", "~"},
      {Norm::LedgerKind, L::desc, "Assets", "B"},
  };
  for (const Case& c : cases) {
    const FieldMap map = one({"a", Rec::Line, c.column, c.norm});
    Record& line = reader_.record(Rec::Line);
    line.clear();
    // The old value makes the outcomes tell apart: a new value, a column that was cleared, and a
    // column nobody wrote to.
    line.set(c.column, "x");
    EXPECT_TRUE(reader_.field(map, "a", c.text));
    EXPECT_EQ(Value(line, c.column), c.expected) << "text \"" << c.text << "\"";
  }
  // An element the section does not name does nothing.
  EXPECT_FALSE(reader_.field(one({"a", Rec::Line, L::desc}), "b", "y"));
  // "abc" is the one refused amount, "12,50" the one repaired by its decimal comma, and 2023-02-29
  // the one refused date. The rate "-21" loses its sign without being counted as a repair.
  EXPECT_EQ(run_.notes.refusedAmounts(), 1);
  EXPECT_EQ(run_.notes.repairedAmounts(), 1);
  EXPECT_EQ(run_.notes.refusedDates(), 1);
}

TEST_F(FinancialFieldsTest, TransactionValuesReachItsLinesAndNoLaterOnes) {
  // `carryAsRead` splits the date in two: the transaction stores the normalised text, its lines
  // get the text as read. The space before " 2024-05-01" in the expected line shows which of the
  // two arrived.
  const Field fields[] = {
      {"a", Rec::Transaction, T::nr, Norm::Trim, Carry::TransactionNr},
      {.element = "b",
       .record = Rec::Transaction,
       .column = T::trDt,
       .norm = Norm::Trim,
       .carry = Carry::Date,
       .carryAsRead = true},
      {"c", Rec::Transaction, T::desc, Norm::Text, Carry::Description},
  };
  const FieldMap map({fields}, Lookup);
  reader_.carried(Carry::JournalId) = "J1";
  reader_.startTransaction();
  reader_.field(map, "a", " 7 ");
  reader_.field(map, "b", "2024-05-01", " 2024-05-01");
  reader_.field(map, "c", "Huur");
  reader_.startLine();
  const Record& line = reader_.record(Rec::Line);
  const Record& tran = reader_.record(Rec::Transaction);
  EXPECT_EQ(Value(tran, T::nr) + "|" + Value(tran, T::trDt) + "|" + Value(tran, T::jrnID), "7|2024-05-01|J1");
  EXPECT_EQ(Value(line, L::jrnID) + "|" + Value(line, L::Trnr) + "|" + Value(line, L::trDt) + "|" +
                Value(line, L::Trdesc),
            "J1|7| 2024-05-01|Huur");

  // The next transaction of the journal hands its lines its own values only.
  reader_.startTransaction();
  // The same line record is filled anew, so the reference taken above still shows it. The
  // journal's id stays, as it belongs to the journal; number, date and description come back set
  // but empty, which `Value` would show as "~" if they were unset.
  reader_.startLine();
  EXPECT_EQ(Value(line, L::jrnID) + "|" + Value(line, L::Trnr) + "|" + Value(line, L::trDt) + "|" +
                Value(line, L::Trdesc),
            "J1|||");
}

// The id is applied before the name because the name's outcome depends on it: with an empty id
// even "Kas" gives way to the fixed text. The second case shows that this does not stick to the
// next journal once the record is cleared.
TEST_F(FinancialFieldsTest, JournalWithoutIdKeepsItsMissingName) {
  const Field fields[] = {
      {"a", Rec::Journal, Dagboek::jrnID, Norm::JournalId, Carry::JournalId},
      {"b", Rec::Journal, Dagboek::desc, Norm::JournalName},
  };
  const FieldMap map({fields}, Lookup);
  struct Case {
    std::string_view id, desc, expected;
  };
  const Case cases[] = {
      {"", "Kas", "*EMPTY*|**** MISSING LEDGER NAME ****|*EMPTY*"},
      {"K1", "Kas", "K1|Kas|K1"},
  };
  for (const Case& c : cases) {
    Record& journal = reader_.record(Rec::Journal);
    journal.clear();
    reader_.field(map, "a", c.id);
    reader_.field(map, "b", c.desc);
    EXPECT_EQ(Value(journal, Dagboek::jrnID) + "|" + Value(journal, Dagboek::desc) + "|" +
                  reader_.carried(Carry::JournalId),
              c.expected);
  }
}

// One element fills two records through `alsoRecord`. No field sets the VAT row's number or kind:
// "3" is the carried line number and "T" comes with `startLineVat`.
TEST_F(FinancialFieldsTest, VatFieldReachesTheVatRowAndHooksSeeTheValue) {
  const Field fields[] = {
      {.element = "a",
       .record = Rec::Line,
       .column = L::vatPerc,
       .norm = Norm::Amount,
       .alsoRecord = Rec::LineVat,
       .alsoColumn = V::vatPerc},
      {.element = "b", .record = Rec::Line, .column = L::desc, .norm = Norm::Trim, .effect = Effect::Hook, .hook = 7},
  };
  const FieldMap map({fields}, Lookup);
  reader_.carried(Carry::LineNr) = "3";
  reader_.startLineVat();
  const Record& line = reader_.record(Rec::Line);
  const Record& vat = reader_.record(Rec::LineVat);
  reader_.field(map, "a", "21");
  EXPECT_EQ(Value(line, L::vatPerc) + "|" + Value(vat, V::vatPerc) + "|" + Value(vat, V::nr) + "|" +
                Value(vat, V::Soort),
            "21|21|3|T");
  // A refused value leaves both out, never the earlier one standing.
  reader_.field(map, "a", "abc");
  EXPECT_EQ(Value(line, L::vatPerc) + "|" + Value(vat, V::vatPerc), "~|~");
  reader_.field(map, "b", " x ");
  EXPECT_EQ(reader_.hooked, "7:x/ x ");
}

// The rule looks at the text and not at the number, so "-0.00" turns the side too. The side is
// written back as a capital, "c" becoming "D", and an empty amount leaves everything as it was.
TEST(LineSignTest, AnyLeadingMinusTurnsTheSide) {
  struct Case {
    std::string_view amount, side, amountAfter, sideAfter;
    bool minus;
  };
  const Case cases[] = {
      {"-12.50", "D", "12.50", "C", true},
      {"-0.00", "C", "0.00", "D", true},
      {"-1", "c", "1", "D", true},
      {"5", "D", "5", "D", false},
      {"", "D", "", "D", false},
  };
  for (const Case& c : cases) {
    Record line(L::kCount);
    line.set(L::amnt, c.amount);
    line.set(L::amntTp, c.side);
    EXPECT_EQ(MinusTurnsSide(line, L::amnt, L::amntTp), c.minus) << c.amount;
    EXPECT_EQ(std::string(line.get(L::amnt)) + "|" + std::string(line.get(L::amntTp)),
              std::string(c.amountAfter) + "|" + std::string(c.sideAfter));
  }
}

// The only test here that reads rows back from the database, so it first makes sure the table set
// was created whole.
TEST_F(FinancialFieldsTest, OpeningLinesTakeTheOpeningDateThenTheStartDate) {
  ASSERT_EQ(created_, database::CreateOutcome::Complete);
  reader_.carried(Carry::Company) = "C1";
  reader_.carried(Carry::Year) = "2024";
  reader_.carried(Carry::StartDate) = "2024-01-01";
  ASSERT_TRUE(reader_.startOpeningBalance());
  reader_.carried(Carry::Date) = "2023-12-31";
  const Field fields[] = {{"a", Rec::Line, L::accID, Norm::Trim}, {"b", Rec::Line, L::amnt, Norm::Amount}};
  const FieldMap map({fields}, Lookup);
  // No date is set between the two lines: the first uses up the carried 2023-12-31, and the second
  // falls back on the start date 2024-01-01.
  for (std::string_view account : {"0100", "0200"}) {
    reader_.startOpeningLine();
    reader_.field(map, "a", account);
    reader_.field(map, "b", "10");
    reader_.storeOpeningLine();
  }
  EXPECT_EQ(test::JoinedRows(dir_ / "data.sqlite",
                             "SELECT jrnID, Trnr, periodNumber, trDt, effDate, Trdesc, accID, amnt, companyIdent, "
                             "fiscalYear FROM Transactieregels ORDER BY rowid"),
            (std::vector<std::string>{"*BB*|*|0|2023-12-31|2023-12-31|Beginbalans|0100|10.0|C1|2024",
                                      "*BB*|*|0|2024-01-01|2024-01-01|Beginbalans|0200|10.0|C1|2024"}));
}

}  // namespace
}  // namespace sorvex::xmlimport
