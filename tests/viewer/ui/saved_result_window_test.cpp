// "Opslaan Excel/ODS" of a trial balance shown without a filter over two
// years and two currencies, driven by clicks: the file says what the window
// says above the list, each amount left empty carries its reason in the
// order the list shows its rows, and a split save tells which files it wrote.
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/module_state.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/ods_cells.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/when_modal.h"
#include "support/xlsx_cells.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/viewer_test_support.h"

namespace {

using namespace sorvex;
namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

// B'2 books 2024 in dollars, the rest in euros.
void SavedWindowCurrencies(const test::LedgerFixture& f) {
  // The doubled quote is SQL's escape, so the stored company is B'2, the spelling that
  // SavedWindowMixedAccounts compares with.
  db::Connection c = f.Open();
  c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear, curCode) VALUES ('A1', '2023', 'EUR'), ('A1', '2024', 'EUR'), "
         "('B''2', '2023', 'EUR'), ('B''2', '2024', 'USD')");
}

// Accounts with lines in a euro and in a dollar administration, by the lines.
std::set<std::string> SavedWindowMixedAccounts(const test::LedgerFixture& f) {
  // Maps each account to the kinds of line it has: true for B'2 in 2024, false otherwise. An
  // account with lines in A1 2023 and in B'2 2024 gets {false, true}, so its set has size 2 and it
  // counts as mixed. Lines without an account are skipped.
  std::map<std::string, std::set<bool>> dollars;
  for (const auto& l : f.lines)
    if (l.acc) dollars[*l.acc].insert(l.company == "B'2" && l.year == "2024");
  std::set<std::string> out;
  for (const auto& [acc, kinds] : dollars)
    if (kinds.size() > 1) out.insert(acc);
  return out;
}

// Gives the comment text by cell reference, such as F2, taken straight from the zipped XML. The
// pattern uses [\s\S] because a dot does not match line breaks here, and the lazy *? stops at the
// nearest closing tag instead of swallowing the following comments.
std::map<std::string, std::string> SavedWindowComments(const fs::path& file) {
  std::map<std::string, std::string> out;
  const std::string xml = test::ReadZipEntry(file, "xl/comments1.xml");
  const std::regex comment(R"re(<comment ref="([A-Z]+[0-9]+)"[^>]*>([\s\S]*?)</comment>)re");
  const std::regex run(R"re(<t[^>]*>([^<]*)</t>)re");
  for (auto m = std::sregex_iterator(xml.begin(), xml.end(), comment); m != std::sregex_iterator(); ++m) {
    // The inner iterator keeps pointers into the string it searches, so the body needs a named
    // copy that outlives that loop.
    const std::string body = (*m)[2];
    std::string text;
    // One comment may be split over several text runs, which are joined in order.
    for (auto t = std::sregex_iterator(body.begin(), body.end(), run); t != std::sregex_iterator(); ++t) text += (*t)[1];
    out[(*m)[1]] = text;
  }
  return out;
}

// The dialog's handler is registered before the click, because the click opens the dialog and does
// not return while that is open. The path is captured by value. QFileDialog::accept is protected,
// hence the call by name.
void SaveByClick(ui::ADFWindowDetails& v, const fs::path& file) {
  test::WhenModal<QFileDialog>([file](QFileDialog* d) {
    d->selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(d, "accept");
  });
  QTest::mouseClick(v.PBopslaanODS(), Qt::LeftButton);
}

class SavedResultWindow : public ::testing::Test {
 protected:
  // The order matters: the currencies must be in the ledger and the filter and notes empty before
  // the analysis runs, so that notes_ holds just what this analysis left in sExtraInfo. The two
  // save settings are kept because they outlive the test; TearDown puts them back.
  void SetUp() override {
    ADF::sADFmainType = std::string("FIN");
    SavedWindowCurrencies(f_);
    test::LedgerFixture::SetFilter({}, {});
    ADF::sExtraInfo = std::string();
    result_ = std::make_shared<Dataset>(f_.Analyse().DSanalyse(1));
    notes_ = ADF::sExtraInfo.get();
    wasOds_ = ADF::bODS.load();
    split_ = ADF::ISplitSET.load();
  }
  void TearDown() override {
    ADF::bODS = wasOds_;
    ADF::ISplitSET = split_;
  }
  // The viewer on the trial balance, its notes shown above the list.
  void Open() {
    // HandOver empties sExtraInfo, so the notes go back afterwards, and before the caller
    // constructs its window.
    test::HandOver(result_, "Proefsaldibalans");
    ADF::sExtraInfo = notes_;
  }

  test::LedgerFixture f_;
  // After the ledger's own: the window reads and writes its settings.
  test::SettingsFixture settings_;
  test::TempDir out_;
  std::shared_ptr<Dataset> result_;
  std::string notes_;
  bool wasOds_ = false;
  std::int64_t split_ = 0;
};

TEST_F(SavedResultWindow, TheFileSaysWhatTheWindowSaysInTheOrderItShows) {
  // Without two currencies in the result, and at least one mixed account, the checks on emptied
  // cells below would prove nothing.
  ASSERT_NE(notes_.find("(EUR, USD)"), std::string::npos) << notes_;
  const std::set<std::string> mixed = SavedWindowMixedAccounts(f_);
  ASSERT_FALSE(mixed.empty());
  for (const bool ods : {false, true}) {
    SCOPED_TRACE(ods ? "ods" : "xlsx");
    ADF::bODS = ods;
    // Far above the number of rows here, so the save stays in one file.
    ADF::ISplitSET = 1000000;
    Open();
    ui::ADFWindowDetails v;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_EQ(v.LBextra()->text().toStdString(), notes_);
    // Sorted by the account number, highest first, by a click on its head.
    QHeaderView* head = v.LBdetails()->horizontalHeader();
    // The middle of the first column's head, in coordinates of the head's viewport, which is also
    // the widget that receives the click.
    const QPoint at(head->sectionViewportPosition(0) + head->sectionSize(0) / 2, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    // The first click may sort ascending; a second one on the same head turns the order round.
    if (head->sortIndicatorOrder() != Qt::DescendingOrder) QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    std::vector<std::string> shown;
    for (int r = 0; r < v.LBdetails()->model()->rowCount(); ++r)
      shown.push_back(v.LBdetails()->model()->index(r, 0).data().toString().toStdString());
    ASSERT_EQ(static_cast<std::int64_t>(shown.size()), result_->rowcount);

    const fs::path file = out_ / (ods ? "proefsaldi.ods" : "proefsaldi.xlsx");
    // Recording starts just before the save, so a message caught here belongs to it.
    test::NotifierRecorder said;
    SaveByClick(v, file);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(said.messages().empty()) << said.messages().front();

    std::vector<std::string> notes, codes;
    std::size_t emptied = 0;
    if (!ods) {
      const auto x = test::ReadXlsx(file);
      ASSERT_EQ(x.sheetNames, (std::vector<std::string>{"Mutaties", "Toelichting"}));
      // Row 1 holds the heads. Reading starts at row 2 and ends at the first row without a cell in
      // column A.
      for (int r = 2; x.sheets[1].count("A" + std::to_string(r)); ++r) notes.push_back(x.sheets[1].at("A" + std::to_string(r)).value);
      const auto comments = SavedWindowComments(file);
      for (int r = 2; x.sheets[0].count("A" + std::to_string(r)); ++r) {
        const std::string code = x.sheets[0].at("A" + std::to_string(r)).value;
        codes.push_back(code);
        for (const char* col : {"F", "G", "H"}) {
          const std::string ref = col + std::to_string(r);
          // The set's count is 0 or 1. For a mixed account in row 2, F2 must have one comment and
          // no cell (1 - 1 = 0); for another account it must have a cell and no comment.
          EXPECT_EQ(comments.count(ref), mixed.count(code)) << ref;
          EXPECT_EQ(x.sheets[0].count(ref), 1 - mixed.count(code)) << ref;
        }
      }
      // Counts the comments of the whole sheet, so one outside columns F to H breaks the total
      // checked below.
      emptied = comments.size();
    } else {
      const auto tables = test::ReadOds(file);
      ASSERT_EQ(tables.size(), 2u);
      const auto noteRows = tables[1].Texts();
      for (std::size_t r = 1; r < noteRows.size(); ++r) notes.push_back(noteRows[r][0]);
      for (std::size_t r = 1; r <= shown.size(); ++r) {
        const auto& cells = tables[0].rows[r].cells;
        codes.push_back(cells[0].text);
        // Counted from zero, these are the same columns F, G and H. Here the reason is the cell's
        // own text, and the empty type shows that no amount is stored with it.
        for (std::size_t c : {5u, 6u, 7u}) {
          const bool noted = cells[c].type.empty() && cells[c].text.rfind("Leeg gelaten: ", 0) == 0;
          EXPECT_EQ(noted, mixed.count(cells[0].text) == 1) << r << "," << c;
          emptied += noted;
        }
      }
    }
    EXPECT_EQ(codes, shown);
    std::size_t mixedRows = 0;
    for (const auto& code : shown) mixedRows += mixed.count(code);
    // Three amount columns are emptied for each row of a mixed account.
    EXPECT_EQ(emptied, 3 * mixedRows);
    // The window's title, then every line of its notes, then the count.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0], v.windowTitle().toStdString());
    std::string joined;
    for (std::size_t i = 1; i < notes.size(); ++i) joined += notes[i] + "\n";
    // rfind from position 0 tests for a prefix. Each joined line ends in a line break, so notes
    // "a\nb" must match the start "a\nb\n"; the sentence with the count may follow.
    EXPECT_EQ(joined.rfind(notes_ + "\n", 0), 0u) << joined;
    EXPECT_NE(joined.find(std::to_string(emptied) + " bedragcellen zijn met opzet leeg gelaten"), std::string::npos);
    v.close();
  }
}

TEST_F(SavedResultWindow, ASplitSaveTellsWhichFilesItWrote) {
  ADF::bODS = false;
  // At most three rows go into one file.
  ADF::ISplitSET = 3;
  Open();
  ui::ADFWindowDetails v;
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  const fs::path file = out_ / "proefsaldi.xlsx";
  test::NotifierRecorder said;
  SaveByClick(v, file);
  EXPECT_FALSE(fs::exists(file));
  // Rounds up: 6 rows give 2 parts, 7 rows give 3. With a single part this test would not exercise
  // splitting, hence the check that follows.
  const std::int64_t parts = (result_->rowcount + 2) / 3;
  ASSERT_GT(parts, 1);
  ASSERT_EQ(said.messages().size(), 1u);
  const std::string& message = said.messages().front();
  EXPECT_NE(message.find("proefsaldi.xlsx zelf is niet geschreven"), std::string::npos) << message;
  std::int64_t rows = 0;
  for (std::int64_t p = 1; p <= parts; ++p) {
    char name[40];
    // Part 1 becomes proefsaldi_001.XLSX. The capitals in the extension matter where file names
    // are case-sensitive.
    std::snprintf(name, sizeof name, "proefsaldi_%03lld.XLSX", static_cast<long long>(p));
    EXPECT_NE(message.find(name), std::string::npos) << message;
    ASSERT_TRUE(fs::exists(out_ / name)) << name;
    const auto x = test::ReadXlsx(out_ / name);
    // Each part repeats the head in row 1, so only rows from 2 on count towards the total.
    for (int r = 2; x.sheets[0].count("A" + std::to_string(r)); ++r) ++rows;
  }
  EXPECT_EQ(rows, result_->rowcount);
  char next[40];
  // The number after the last part must be unused, so no surplus file was written.
  std::snprintf(next, sizeof next, "proefsaldi_%03lld.XLSX", static_cast<long long>(parts + 1));
  EXPECT_FALSE(fs::exists(out_ / next));
}

}  // namespace
