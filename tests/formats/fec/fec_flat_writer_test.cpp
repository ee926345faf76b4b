// Writing the journal lines as a French FEC flat file.
#include "formats/fec/fec_flat_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include <algorithm>

#include "formats/clair/clair_fixture.h"
#include "support/crlf_lines.h"
#include "support/file_size_limit.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// The end of each of the last `count` lines of a CR LF file, in bytes.
std::vector<std::uint64_t> FecLastLineEnds(const std::string& text, std::size_t count) {
  // The offsets come from the file itself because FEC lines differ in length: the one with T1 is
  // shorter than the one with T2000.
  std::vector<std::uint64_t> ends;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ends.push_back(at + 2);
  // count may not be more than the lines found. Asking for one fewer than the file has leaves out
  // the header.
  return std::vector<std::uint64_t>(ends.end() - static_cast<std::ptrdiff_t>(count), ends.end());
}

class FecFlatWriter : public ClairTest {
 protected:
  // The base class goes first, so that what it sets up cannot replace the type. The error report
  // prints this type in its first row, WRITE, ADFTYPE : 96.
  void SetUp() override {
    ClairTest::SetUp();
    DeclaratiesADF::sADFtype = std::string("96");
  }
  // The path is kept even when the write fails, so that a test can check that no file was left
  // behind.
  bool writeFile() {
    out_ = dir_ / "out.txt";
    return fec::WriteFecFlat(database(), out_);
  }
  std::vector<std::string> fileLines() const { return CrlfLines(ReadFile(out_)); }
  fs::path out_;
};

TEST_F(FecFlatWriter, HeaderAndOneLinePerJournalLine) {
  // The third line has much missing at once: no master data for X and 999, no relation, a NULL
  // description and currency, and a trDt in another form than the stored one.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Ventes | France');
    INSERT INTO Grootboek (accID, accDesc) VALUES ('411', 'Clients'), ('706', 'Prestations');
    INSERT INTO Transactieregels (jrnID, Trnr, trDt, accID, custSupID, docRef, effDate, desc, amnt, amntTp, curAmnt,
      curCode) VALUES
      ('V', 'T1', '2024-03-31', '411', 'C1', 'F1', '2024-03-30', 'deux' || char(13, 10) || 'lignes', 1234.5, 'D', NULL, 'EUR'),
      ('V', 'T1', '2024-03-31', '706', NULL, 'F1', '', 'a|b' || char(10) || 'c' || char(13), 1234.5, 'C', 99.999, 'USD'),
      ('X', 'T2', '31/03/2024', '999', '', '', '2024-03-30', NULL, 0, 'C', -3, NULL);
  )");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  // A trDt that is no date: the line's effDate, named.
  EXPECT_NE(ErrorModule::ReportText().find("trDt ontbrak of is geen geldige datum: de boekdatum (effDate) geschreven: "
                                           "1 regels"),
            std::string::npos)
      << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  // The total counts journal lines; the header is not in it.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 3);
  // CR LF gives two spaces here, one for each character, and the bar in the journal's name gives
  // one. 99.999 is rounded to 100,00, a NULL currency amount becomes 0,00, and -3 keeps its sign.
  // The empty effDate of the second line leaves PieceDate empty, whereas the bad trDt of the third
  // is replaced by 20240330 in both places where it is written.
  EXPECT_EQ(fileLines(), (std::vector<std::string>{
                             std::string(fec::kHeaderLine),
                             "V|Ventes   France|T1|20240331|411|Clients|C1||F1|20240330|deux  lignes|1234,50|D|||20240331|0,00|EUR",
                             "V|Ventes   France|T1|20240331|706|Prestations|||F1||a b c |1234,50|C|||20240331|100,00|USD",
                             "X||T2|20240330|999|||||20240330||0,00|C|||20240330|-3,00|"}));
  // Seventeen bars make eighteen fields. A bar let through from a value would shift the fields
  // behind it.
  for (const auto& l : fileLines()) EXPECT_EQ(std::count(l.begin(), l.end(), '|'), 17) << l;
}

// A value that holds the separator or a line end is written with blanks in
// their place (else the record would split): each such value is named with
// its line.
TEST_F(FecFlatWriter, SeparatorsAndLineEndsInsideValuesAreNamed) {
  // The line feed is in the transaction number, which both lines of that entry carry, so one odd
  // number counts as two values.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Ventes');
    INSERT INTO Grootboek (accID, accDesc) VALUES ('411', 'Clients'), ('706', 'Prestations');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp) VALUES
      ('V', 'Q' || char(10) || 'R', '1', '2024-03-31', '411', 'F1', '2024-03-30', 'un', 10, 'D'),
      ('V', 'Q' || char(10) || 'R', '2', '2024-03-31', '706', 'F1', '2024-03-30', 'a|b', 10, 'C'),
      ('V', 'T2', '1', '2024-03-31', '411', 'F2', '2024-03-30', 'deux', 5, 'D'),
      ('V', 'T2', '2', '2024-03-31', '706', 'F2', '2024-03-30', 'deux', 5, 'C');
  )");
  ErrorModule::ResetERROR();
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const auto rows = ErrorModule::Rows();
  // The count is of values, not lines: the number on two lines and the description a|b make 3. The
  // second line is therefore named twice in the row below.
  const auto at = std::find(rows.begin(), rows.end(),
                            "Foutcode / naam        : 5  --->  waarde met | of een regeleinde: als spatie geschreven: "
                            "3 waarden");
  // The search must have found a row before the one after it may be read.
  ASSERT_NE(at, rows.end()) << ErrorModule::ReportText();
  // The report shows a value without its line ends.
  EXPECT_EQ(*(at + 1), "Eerste                        : V/QR/1 (QR), V/QR/2 (QR), V/QR/2 (a|b)");
  // The header and four lines: the line feed in Q R did not split a record.
  EXPECT_EQ(fileLines().size(), 5u);
}

// The fields the format requires are never left blank without a word: each
// line with an empty (or blanks only) one is named, and the run ends with
// warnings; PieceDate stays the line's effDate.
TEST_F(FecFlatWriter, RequiredFieldsLeftBlankAreNamed) {
  // The first two lines have every required field, and the write must give no warning. The blank
  // journal is already there but has no lines, so it is not named either.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Ventes'), ('  ', 'Blancs');
    INSERT INTO Grootboek (accID, accDesc) VALUES ('411', 'Clients'), ('706', 'Prestations');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp) VALUES
      ('V', 'T1', '1', '2024-03-31', '411', 'F1', '2024-03-30', 'vente', 10, 'D'),
      ('V', 'T1', '2', '2024-03-31', '706', 'F1', '2024-03-30', 'vente', 10, 'C');
  )");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();

  // These lines are added to the two good ones. NULL and the empty text are both tried as a
  // missing effDate, and the last two lines have a blank journal and number in common.
  exec(R"(
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp) VALUES
      ('V', 'T2', '1', '2024-04-01', '411', 'F2', NULL, 'sans date', 5, 'D'),
      ('V', 'T2', '2', '2024-04-01', '706', 'F2', '', 'sans date', 5, 'C'),
      ('  ', ' ', '1', '2024-04-02', '   ', '', '2024-04-02', '', 1, 'D'),
      ('  ', ' ', '2', '2024-04-02', '706', 'F3', '2024-04-02', 'x', 1, 'C');
  )");
  // The reset clears the report of the first write, so that the flag and the rows below belong to
  // the second one.
  ErrorModule::ResetERROR();
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const auto l = fileLines();
  ASSERT_EQ(l.size(), 7u);
  // Nothing stands between the bars after F2: the missing effDate is not filled from trDt, which
  // is there in the date fields before and after it.
  EXPECT_EQ(l[3], "V|Ventes|T2|20240401|411|Clients|||F2||sans date|5,00|D|||20240401|0,00|");
  // Without a number the lines of a journal, date and period are one entry
  // under a number of the writer's own.
  EXPECT_EQ(l[5], "  |Blancs|*000001*|20240402|   |||||20240402||1,00|D|||20240402|0,00|");
  const std::string head = "Foutcode / naam        : 5  --->  ";
  const std::string tail = " is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven: ";
  const std::string first = "Eerste                        : ";
  // A key is journal, number and line number, so a blank journal and number show as spaces between
  // the slashes. Most kinds count lines, but the entries without a number count entries: two
  // lines, one entry. Account 706 has a name, so CompteLib is named for the first blank line and
  // not for the second.
  const std::vector<std::pair<std::string, std::string>> named{
      {"JournalCode (jrnID)" + tail + "2 regels", first + "  / /1,   / /2"},
      {"regels zonder transactienummer (EcritureNum): per dagboek, datum en periode als één boeking geschreven, "
       "onder een eigen nummer: 1 boekingen",
       first + "  : 2024-04-02, periode leeg onder *000001*"},
      {"CompteNum (accID)" + tail + "1 regels", first + "  / /1"},
      {"CompteLib (omschrijving van de rekening)" + tail + "1 regels", first + "  / /1"},
      {"PieceRef (docRef)" + tail + "1 regels", first + "  / /1"},
      {"PieceDate (effDate)" + tail + "2 regels", first + "V/T2/1, V/T2/2"},
      {"EcritureLib (omschrijving van de regel)" + tail + "1 regels", first + "  / /1"},
  };
  const auto rows = ErrorModule::Rows();
  for (const auto& [kind, keys] : named) {
    const auto at = std::find(rows.begin(), rows.end(), head + kind);
    // A kind that is not found ends the test here, as the keys are read from the row after it.
    ASSERT_NE(at, rows.end()) << kind << "\n" << ErrorModule::ReportText();
    EXPECT_EQ(*(at + 1), keys);
  }
  // The blank journal does have a description, Blancs, so a blank code may not lead to a warning
  // about the label.
  EXPECT_EQ(ErrorModule::ReportText().find("JournalLib"), std::string::npos) << ErrorModule::ReportText();
}

// Every entry is written in balance or named with its difference: a number
// booked on more dates (split into entries of one date each), lines without
// a number grouped per date, and an entry stored out of balance; a number
// whose parts balance each is split without that word.
TEST_F(FecFlatWriter, EveryEntryOutOfBalanceIsNamed) {
  // Number 77 balances as a whole, 40 against 15 + 25, but its three dates make three entries that
  // do not. Number 88 balances on both of its dates. The two lines without a number cancel out but
  // have different dates. T9 is a credit of -5, which leaves a difference of +5.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Ventes');
    INSERT INTO Grootboek (accID, accDesc) VALUES ('411', 'Clients'), ('706', 'Prestations');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp) VALUES
      ('V', '77', '1', '2024-01-05', '411', 'F1', '2024-01-05', 'vente', 40, 'D'),
      ('V', '77', '2', '2024-01-06', '706', 'F1', '2024-01-06', 'vente', 15, 'C'),
      ('V', '77', '3', '2024-01-07', '706', 'F1', '2024-01-07', 'vente', 25, 'C'),
      ('V', '88', '1', '2024-01-05', '411', 'F2', '2024-01-05', 'vente', 10, 'D'),
      ('V', '88', '2', '2024-01-05', '706', 'F2', '2024-01-05', 'vente', 10, 'C'),
      ('V', '88', '3', '2024-01-06', '411', 'F2', '2024-01-06', 'vente', 3.3, 'D'),
      ('V', '88', '4', '2024-01-06', '706', 'F2', '2024-01-06', 'vente', 3.3, 'C'),
      ('V', '', '1', '2024-01-08', '411', 'F3', '2024-01-08', 'sans', 10.1, 'D'),
      ('V', '', '2', '2024-01-09', '706', 'F3', '2024-01-09', 'sans', 10.1, 'C'),
      ('V', 'T9', '1', '2024-01-10', '411', 'F4', '2024-01-10', 'seul', -5, 'C');
  )");
  ErrorModule::ResetERROR();
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // The entries as written: number, date, amount and side.
  std::vector<std::string> written;
  // The header goes through the same splitting, so the first expected text is made of its four
  // column names.
  for (const auto& l : fileLines()) {
    std::vector<std::string> f;
    for (std::size_t from = 0;;) {
      const auto bar = l.find('|', from);
      f.push_back(l.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    written.push_back(f[2] + " " + f[3] + " " + f[11] + " " + f[12]);
  }
  // The first date of a split number keeps that number and later dates get a *T number. Lines
  // without a number are counted in a series of their own. The second part of 88 takes *T000003*,
  // so balanced parts use up numbers too.
  EXPECT_EQ(written, (std::vector<std::string>{"EcritureNum EcritureDate Montant Sens", "77 20240105 40,00 D",
                                               "*T000001* 20240106 15,00 C", "*T000002* 20240107 25,00 C",
                                               "88 20240105 10,00 D", "88 20240105 10,00 C", "*T000003* 20240106 3,30 D",
                                               "*T000003* 20240106 3,30 C", "*000001* 20240108 10,10 D",
                                               "*000002* 20240109 10,10 C", "T9 20240110 -5,00 C"}));
  const auto rows = ErrorModule::Rows();
  const auto at = std::find(rows.begin(), rows.end(),
                            "Foutcode / naam        : 5  --->  boeking (EcritureNum) niet in evenwicht geschreven: debet "
                            "min credit: 6 boekingen");
  ASSERT_NE(at, rows.end()) << ErrorModule::ReportText();
  // The row shows the first three entries and then dots; the count of 6 in the row before covers
  // the rest. Later parts name the number they came from.
  EXPECT_EQ(*(at + 1), "Eerste                        : V/77 (eerste deel, 2024-01-05, periode leeg): 40.00, "
                       "V/*T000001* (deel van 77, 2024-01-06, periode leeg): -15.00, V/*T000002* (deel van 77, "
                       "2024-01-07, periode leeg): -25.00, ...");
  // The test's own sum per written entry: the six named and no other.
  std::map<std::string, std::int64_t> cents;
  for (std::size_t i = 1; i < written.size(); ++i) {
    // Reading with >> splits at spaces, which works because none of the four fields is empty or
    // holds a space in this data.
    std::istringstream in(written[i]);
    std::string number, date, amount, side;
    in >> number >> date >> amount >> side;
    // Without its comma the amount is a whole number of cents, 40,00 being 4000. Adding whole
    // numbers is exact, so 3,30 against 3,30 is really zero.
    amount.erase(std::remove(amount.begin(), amount.end(), ','), amount.end());
    // Credit is subtracted: the -5,00 of T9 becomes -1 * -500 = 500, a positive difference.
    cents[number] += (side == "D" ? 1 : -1) * std::stoll(amount);
  }
  std::set<std::string> unbalanced;
  for (const auto& [number, sum] : cents)
    if (sum != 0) unbalanced.insert(number);
  // Numbers 88 and *T000003* come to zero and must be missing here. Comparing the whole set
  // catches an entry named wrongly as well as one left out.
  EXPECT_EQ(unbalanced, (std::set<std::string>{"77", "*T000001*", "*T000002*", "*000001*", "*000002*", "T9"}));
}

// Blank is any white space Unicode knows: a required field holding a
// no-break, em or ideographic space, a tab or a mix of them is named as one
// holding ordinary spaces is; a value with such spaces around it is none.
TEST_F(FecFlatWriter, RequiredFieldsOfAnyWhiteSpaceAreNamed) {
  // SQLite's char() takes code points: 160 is the no-break space, 8195 the em space, 8239 the
  // narrow no-break space, 12288 the ideographic space and 9 the tab. They stand alone, mixed, and
  // around the real reference F3.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Ventes'), ('W', char(160));
    INSERT INTO Grootboek (accID, accDesc) VALUES ('411', 'Clients'), ('706', char(12288) || char(9));
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp) VALUES
      ('V', char(8195), '1', '2024-03-31', '411', 'F1', '2024-03-30', 'vente', 10, 'D'),
      ('V', char(8195), '2', '2024-03-31', '411', 'F1', '2024-03-30', char(9), 10, 'C'),
      ('W', 'T3', '1', '2024-04-01', '706', char(160) || char(8239), '2024-04-01', 'x', 1, 'D'),
      ('W', 'T3', '2', '2024-04-01', '411', char(160) || 'F3' || char(12288), '2024-04-01', 'x', 1, 'C');
  )");
  ErrorModule::ResetERROR();
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const std::string head = "Foutcode / naam        : 5  --->  ";
  const std::string tail = " is leeg of alleen spaties, terwijl het FEC-formaat een waarde eist: zo geschreven: ";
  const std::string first = "Eerste                        : ";
  const std::vector<std::pair<std::string, std::string>> named{
      {"JournalLib (omschrijving van het dagboek)" + tail + "2 regels", first + "W/T3/1, W/T3/2"},
      {"EcritureNum (Trnr)" + tail + "2 regels", first + "V/\xE2\x80\x83/1, V/\xE2\x80\x83/2"},
      {"CompteLib (omschrijving van de rekening)" + tail + "1 regels", first + "W/T3/1"},
      {"PieceRef (docRef)" + tail + "1 regels", first + "W/T3/1"},
      {"EcritureLib (omschrijving van de regel)" + tail + "1 regels", first + "V/\xE2\x80\x83/2"},
  };
  const auto rows = ErrorModule::Rows();
  for (const auto& [kind, keys] : named) {
    const auto at = std::find(rows.begin(), rows.end(), head + kind);
    ASSERT_NE(at, rows.end()) << kind << "\n" << ErrorModule::ReportText();
    EXPECT_EQ(*(at + 1), keys);
  }
  // These two fields are filled on all four lines, so a warning about them would mean that the
  // test for blanks goes too far.
  for (const char* field : {"JournalCode (jrnID)", "CompteNum (accID)"})
    EXPECT_EQ(ErrorModule::ReportText().find(field), std::string::npos) << ErrorModule::ReportText();
}

TEST_F(FecFlatWriter, EmptyDatabaseAndFailures) {
  // A database without journal lines is no failure: the file holds the header, closed by CR LF.
  ASSERT_TRUE(writeFile());
  EXPECT_EQ(ReadFile(out_), std::string(fec::kHeaderLine) + "\r\n");

  SetUp();
  // The folder is missing, so opening the file fails before a line is written. That gives the
  // short report of nine rows with a count of 0.
  out_ = dir_ / "no folder" / "out.txt";
  EXPECT_FALSE(fec::WriteFecFlat(database(), out_));
  const auto r = report();
  ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
  EXPECT_EQ(r[0], "WRITE, ADFTYPE : 96");
  EXPECT_EQ(r[4], "Regel                             : 0");
  EXPECT_EQ(r[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand.", 0), 0u);

  SetUp();
  // The empty database's out.txt would otherwise still be there and spoil the exists check after
  // the failed write.
  fs::remove(dir_ / "out.txt");
  // The first line is good and the second has a text as its currency amount, so the write fails
  // halfway and has to remove what it made.
  exec("INSERT INTO Transactieregels (jrnID, accID, trDt, amnt, amntTp, curAmnt) VALUES "
       "('V', '1', '2024-01-02', 1, 'D', 1), ('V', '1', '2024-01-02', 1, 'C', 'veel')");
  EXPECT_FALSE(writeFile());
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("Het valutabedrag is geen getal: veel"), std::string::npos);

  SetUp();
  // A source database that does not exist gives an error, and the output file is not left behind.
  EXPECT_FALSE(fec::WriteFecFlat(dir_ / "none.sqlite", dir_ / "o.txt"));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_FALSE(fs::exists(dir_ / "o.txt"));
}

// A disk that fills up: the report counts the lines the file holds, not
// those still waiting in the output buffer.
TEST_F(FecFlatWriter, AFullDiskCountsTheLinesThatReachedIt) {
  // The lines are debits without a counterpart, so a full write names entries out of balance.
  // Those are warnings, and the write still succeeds.
  exec("INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Verkoop');"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, trDt, accID, desc, amnt, amntTp) "
       "SELECT 'V', 'T' || i, '2023-01-01', '1000', 'Boekstuk ' || i, i, 'D' FROM n");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const std::string whole = ReadFile(out_);
  const auto ends = FecLastLineEnds(whole, 2000);
  fs::remove(out_);
  // The limits lie on and around line ends. One byte short of ends[0] the file holds the header
  // and no whole journal line, so 0; at ends[0] it holds 1; at ends[499] and one byte more it
  // holds 500; one byte short of the full file it holds 1999.
  for (const std::uint64_t limit : {ends[0] - 1, ends[0], ends[499], ends[499] + 1, ends[1998], ends[1999] - 1}) {
    // An end equal to the limit counts as whole, which is why upper_bound is used and not
    // lower_bound.
    const auto holds = static_cast<std::int64_t>(std::upper_bound(ends.begin(), ends.end(), limit) - ends.begin());
    SCOPED_TRACE("limit " + std::to_string(limit) + ", " + std::to_string(holds) + " lines");
    ErrorModule::ResetERROR();
    // The start row is taken after the reset, so that r[0] is the first row of this write's block.
    headRows_ = ErrorModule::Rows().size();
    {
      // The limit object lives just for the write, so that the checks below run without it.
      FileSizeLimit full(limit);
      EXPECT_FALSE(writeFile());
    }
    const auto r = report();
    ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
    // EFBIG is the system's error for a file that would pass its size limit. The report must carry
    // that cause and not a later one from closing or removing the file.
    EXPECT_EQ(r[3].rfind("Foutcode / naam        : " + std::to_string(EFBIG) + "  --->  ", 0), 0u) << r[3];
    // The count has to match the whole lines on disk at the moment of failure, although the
    // partial file itself is then removed.
    EXPECT_EQ(r[4], "Regel                             : " + std::to_string(holds));
    EXPECT_FALSE(fs::exists(out_));
  }
}

}  // namespace
}  // namespace sorvex::test
