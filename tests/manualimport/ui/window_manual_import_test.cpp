/*
 * Tests the two-page wizard that collects company data and files for a manual import. The wizard
 * writes the user's choices to the global state of ModuleManualImport and reports its outcome
 * through sSHARE, which becomes "ok" on start and stays empty on cancel. A callback takes the
 * place of the file dialog, so the tests decide which files are chosen and can see what was asked.
 * The last test covers two free functions: the filter for the file dialog and the check that names
 * unreadable choices.
 */
#include "manualimport/ui/window_manual_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/iso_lists.h"
#include "core/module_state.h"
#include "manualimport/manual_import_state.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

namespace {

namespace M = ModuleManualImport;
namespace ADF = DeclaratiesADF;
using namespace sorvex;
using manualimport::ui::FileRequest;
using manualimport::ui::WindowManualImport;

// Fixture that makes the wizard on top of small reference lists and leftovers of an earlier
// import. Files are picked through answers_, handed out in order, and each request is kept in
// requests_.
class ManualImportWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The code and name lists are parallel: the name of a code stands at the same index. They
    // contain EUR and NL, which the wizard starts with.
    ISOloader::sCURISOCODE = {"EUR", "USD"};
    ISOloader::sCURISONAME = {"Euro", "Amerikaanse dollar"};
    ISOloader::sLANDISOCODE = {"BE", "NL"};
    ISOloader::sLANDISONAME = {"Belgie", "Nederland"};
    // Emptied first, so that an "ok" from an earlier test cannot pass for this wizard's answer.
    ADF::sSHARE = std::string();
    // Files left from an earlier run; the first test checks that a new wizard drops them.
    M::fMutationFilelocation = {"/oud/van/vorige/keer.csv"};
    M::fLedgerFilelocation = "/oud/grootboek.csv";
    // Made last, because the wizard fills its pages and resets the file choices on construction.
    // When no answer is left the callback returns an empty list, which is how a cancelled dialog
    // looks to the wizard.
    window_ = std::make_unique<WindowManualImport>(nullptr, [this](QWidget*, const FileRequest& r) {
      requests_.push_back(r);
      auto answer = answers_.empty() ? std::vector<std::string>{} : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
  }
  // The window goes first, while the lists it was built from and the members its callback uses
  // still exist. The rest is global and would otherwise leak into later tests.
  void TearDown() override {
    window_.reset();
    for (auto* list : {&ISOloader::sCURISOCODE, &ISOloader::sCURISONAME, &ISOloader::sLANDISOCODE, &ISOloader::sLANDISONAME})
      list->clear();
    M::fMutationFilelocation.clear();
    M::fLedgerFilelocation.reset();
    M::fCustSuplFilelocation.reset();
  }
  test::NotifierRecorder said_;
  std::vector<FileRequest> requests_;
  std::vector<std::vector<std::string>> answers_;
  std::unique_ptr<WindowManualImport> window_;
};

TEST_F(ManualImportWizard, OpensOnTheCompanyPageWithTheDefaultsAndNoFiles) {
  auto& w = *window_;
  // Taken from today's date, so the expected values move along with the calendar.
  const int year = QDate::currentDate().year();
  const QString y = QString::number(year);
  EXPECT_EQ(w.windowTitle(), "Manuele import wizard");
  EXPECT_EQ(w.PagePanelWIZARD->currentIndex(), 0);
  EXPECT_EQ(w.LBprogress->text(), "Stap 1 van 2 - Algemene informatie");
  // The years run from the current one back to 1980, both included: in 2024 that is 2024 - 1979 =
  // 45 items.
  EXPECT_EQ(w.page1->PMyear->count(), year - 1979);
  EXPECT_EQ(w.page1->PMyear->itemText(0), y);
  EXPECT_EQ(w.page1->PMyear->itemText(w.page1->PMyear->count() - 1), "1980");
  EXPECT_EQ(w.page1->DateStartpicker->date(), QDate(year, 1, 1));
  EXPECT_EQ(w.page1->DateEndpicker->date(), QDate(year, 12, 31));
  // Same order as the list of globals below: year, start, end, currency, country, and then company
  // name and identifier, which start empty.
  const std::vector<std::string> expected{y.toStdString(), y.toStdString() + "-01-01", y.toStdString() + "-12-31", "EUR", "NL", "", ""};
  EXPECT_EQ((std::vector<std::string>{M::sMIFiscalYear, M::sMIStartDate, M::sMIEndDate, M::sMICurrency, M::sMIcountry,
                                      M::sMICompanyName, M::sMICompanyID}),
            expected);
  EXPECT_EQ(w.page1->LBcurname->text(), "Euro");
  EXPECT_EQ(w.page1->LBcountryname->text(), "Nederland");
  // The default first, then the whole reference list.
  EXPECT_EQ(w.page1->PMcur->count(), 3);
  // NL comes first as the default and the full list follows, so BE is at index 1 and NL appears a
  // second time at the end.
  EXPECT_EQ(w.page1->PMcountry->itemText(1), "BE");
  EXPECT_TRUE(M::fMutationFilelocation.empty());
  EXPECT_FALSE(M::fLedgerFilelocation.has_value());
  EXPECT_TRUE(M::bMANSkipFirstRow);
  // With a single file the skip option is ticked but cannot be changed; the box for multiple files
  // unlocks it, as the start test shows.
  EXPECT_FALSE(w.page2->CBskipfirstrow->isEnabled());
  EXPECT_TRUE(w.page2->CBskipfirstrow->isChecked());
}

TEST_F(ManualImportWizard, RefusesTheSecondPageWithoutCompanyNameAndIdentifier) {
  auto& w = *window_;
  // Both fields must be filled. A single space is enough to go on, so the check is for an empty
  // text and does not trim.
  struct Case {
    const char* name;
    const char* id;
    bool forward;
  } cases[] = {{"", "", false}, {"Bakker", "", false}, {"", "B1", false}, {" ", " ", true}, {"Bakker", "B1", true}};
  for (const Case& c : cases) {
    // Goes back to the first page after a case that moved forward; on the first page the click
    // changes nothing.
    w.BBleft->click();
    w.page1->TFcompanyName->setText(c.name);
    w.page1->TFcompanyID->setText(c.id);
    // The recorder keeps messages from earlier cases, so the test looks at the increase: one for a
    // refusal, none for a step forward.
    const std::size_t before = said_.messages().size();
    w.BBright->click();
    EXPECT_EQ(w.PagePanelWIZARD->currentIndex(), c.forward ? 1 : 0) << c.name << "|" << c.id;
    EXPECT_EQ(w.iPanel, c.forward ? 1 : 0);
    EXPECT_EQ(w.LBprogress->text(), c.forward ? "Stap 2 van 2 - Bestanden selecteren en importeren"
                                              : "Stap 1 van 2 - Algemene informatie");
    EXPECT_EQ(said_.messages().size(), before + (c.forward ? 0 : 1));
    if (!c.forward) EXPECT_EQ(said_.messages().back(), "Geef minimaal CompanyName en CompanyID op!");
  }
  // The second page is the last, so another click forward must leave the wizard where it is.
  w.BBright->click();
  EXPECT_EQ(w.iPanel, 1);
  EXPECT_EQ(M::sMICompanyName, "Bakker");
}

TEST_F(ManualImportWizard, StartNeedsAMutationFileThenHandsOverTheChoices) {
  auto& w = *window_;
  w.show();
  // Without a mutation file the start is refused: the answer stays empty and the window stays open
  // for a new try.
  w.page2->PBstartImport->click();
  EXPECT_EQ(said_.messages(), (std::vector<std::string>{"Selecteer minimaal bestand met mutaties om te kunnen importeren!"}));
  EXPECT_EQ(ADF::sSHARE.get(), "");
  EXPECT_TRUE(w.isVisible());

  // One answer for each click below, in order: three mutation files, a cancelled dialog, the
  // ledger file and the relations file.
  answers_ = {{"/d/a.csv", "/d/b.csv", "/d/c.xlsx"}, {}, {"/d/gb.xlsx"}, {"/d/rel.csv"}};
  w.page2->CBmultipleBestanden->setChecked(true);
  EXPECT_TRUE(w.page2->CBskipfirstrow->isEnabled());
  w.page2->CBskipfirstrow->setChecked(false);
  w.page2->PBselMUTATIES->click();
  w.page2->PBselMUTATIES->click();  // cancelled: the first choice stays
  w.page2->PBselGROOTBOEK->click();
  w.page2->PBselRELATIES->click();
  // This comes from the cancelled second pick; the two picks after it succeeded and said nothing.
  EXPECT_EQ(said_.messages().back(), "Geen bestand geselecteerd.");
  ASSERT_EQ(requests_.size(), 4u);
  EXPECT_EQ(requests_[0].title, "Selecteer een mutatiebestand");
  // Several files may be picked for the mutations because the box was ticked; the ledger request
  // stays at one file.
  EXPECT_TRUE(requests_[0].multiple);
  EXPECT_EQ(requests_[2].title, "Selecteer grootboektabel bestand");
  EXPECT_FALSE(requests_[2].multiple);
  EXPECT_EQ(requests_[3].title, "Selecteer relatietabel bestand");
  // The field shows just the first of the three files, while the full list goes to the global
  // state on start.
  EXPECT_EQ(w.page2->TFmutaties->text(), "/d/a.csv");
  EXPECT_EQ(w.page2->TFgrootboek->text(), "/d/gb.xlsx");

  w.page2->PBstartImport->click();
  EXPECT_EQ(ADF::sSHARE.get(), "ok");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(M::fMutationFilelocation, (std::vector<std::filesystem::path>{"/d/a.csv", "/d/b.csv", "/d/c.xlsx"}));
  EXPECT_EQ(M::fLedgerFilelocation, std::filesystem::path("/d/gb.xlsx"));
  EXPECT_EQ(M::fCustSuplFilelocation, std::filesystem::path("/d/rel.csv"));
  EXPECT_FALSE(M::bMANSkipFirstRow);

  // A new wizard forgets the files and ticks the skip option again.
  WindowManualImport again;
  EXPECT_TRUE(M::fMutationFilelocation.empty());
  EXPECT_FALSE(M::fCustSuplFilelocation.has_value());
  EXPECT_TRUE(M::bMANSkipFirstRow);
}

TEST_F(ManualImportWizard, CancelOnEitherPageAnswersNothing) {
  for (int page = 0; page < 2; ++page) {
    ADF::sSHARE = std::string();
    // The callback hands over a file, so that a cancel is tested with a choice that would have
    // been good enough to start.
    WindowManualImport w(nullptr, [](QWidget*, const FileRequest&) { return std::vector<std::string>{"/d/a.csv"}; });
    w.show();
    w.page2->PBselMUTATIES->click();
    (page == 0 ? w.page1->PBannuleren : w.page2->PBannuleren)->click();
    EXPECT_FALSE(w.isVisible()) << page;
    EXPECT_EQ(ADF::sSHARE.get(), "") << page;
  }
}

TEST_F(ManualImportWizard, AYearChoiceResetsBothDates) {
  auto& w = *window_;
  // A date picked by hand goes to the global state at once, in the form year-month-day.
  w.page1->DateStartpicker->setDate(QDate(2020, 3, 5));
  EXPECT_EQ(M::sMIStartDate, "2020-03-05");
  // Choosing a year replaces both dates with the first and last day of that year, so the 5 March
  // 2020 set above is lost.
  w.page1->PMyear->setCurrentText("2021");
  EXPECT_EQ((std::vector<std::string>{M::sMIFiscalYear, M::sMIStartDate, M::sMIEndDate}),
            (std::vector<std::string>{"2021", "2021-01-01", "2021-12-31"}));
  EXPECT_EQ(w.page1->DateEndpicker->date(), QDate(2021, 12, 31));
}

}  // namespace

namespace {

// One filter shows all three kinds at once; a chosen name that cannot be
// read is named with why.
TEST(ManualImportSourceFiles, OneFilterForAllKindsAndUnreadableChoicesAreNamed) {
  const QString filter = sorvex::manualimport::ui::ManualImportFileFilter();
  // Qt separates the filters of a file dialog with ";;"; the first one is what the user sees on
  // opening.
  const QString first = filter.section(";;", 0, 0);
  for (const char* pattern : {"*.csv", "*.xls", "*.xlsx"}) EXPECT_TRUE(first.contains(pattern)) << pattern;

  sorvex::test::TempDir dir;
  sorvex::test::WriteFile(dir.path() / "mut.csv", "a;b\n");
  // The capital extension is accepted. The content "x" is no workbook, so this check goes by
  // existence and extension and does not open the file.
  sorvex::test::WriteFile(dir.path() / "mut.XLSX", "x");
  sorvex::test::WriteFile(dir.path() / "mut.txt", "a;b\n");
  const auto path = [&](const char* n) { return (dir.path() / n).string(); };
  EXPECT_EQ(sorvex::manualimport::ui::UnreadableChoices({path("mut.csv"), path("mut.XLSX")}), "");
  // Faulty choices are listed in the order they were given, by file name without the folder;
  // mut.csv is fine and is not mentioned.
  EXPECT_EQ(sorvex::manualimport::ui::UnreadableChoices({path("mut.csv"), path("mut2.csv"), path("mut.txt")}),
            "Deze bestanden kunnen niet worden ingelezen:\nmut2.csv bestaat niet\nmut.txt is geen CSV-, XLS- of "
            "XLSX-bestand");
}

}  // namespace
