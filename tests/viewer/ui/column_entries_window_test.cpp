// The column entries and Benford picked from a real right-click menu.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "filters/ui/window_status_general.h"

#include <functional>
#include <memory>

#include "core/db.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "support/fraud_fixture.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/viewer_test_support.h"
#include "viewer/ui/window_country_update.h"

namespace {

using namespace sorvex;
using sorvex::test::HandOver;
using sorvex::test::MakeResult;
using sorvex::test::WhenViewerOpens;
using ui::ADFWindowDetails;
using EntryRows = std::vector<std::vector<std::string>>;

// Puts the heads in front as row 0, so that one comparison covers the column names, their order
// and the cells. GetCell counts rows and columns from 1.
EntryRows HeadsAndRows(const Dataset& t) {
  EntryRows rows{t.sHead};
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= t.colcount; ++c) row.push_back(t.GetCell(r, c));
    rows.push_back(row);
  }
  return rows;
}

// Makes a cell the current one before a menu entry is picked. Row and column count from 0, as the
// model does. The window has to be shown first, because the click lands on the place where the
// cell is laid out.
void ClickCell(ADFWindowDetails& v, int row, int column) {
  QTest::mouseClick(v.LBdetails()->viewport(), Qt::LeftButton, {},
                    v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, column)).center());
}

// Runs `act` on the first visible widget `find` gives, polling until there is one.
void WhenThere(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
  // The function keeps itself alive through its own pointer, as the caller has long gone on when a
  // later shot fires. Unlike a helper that closes the window it finds, this one leaves that to
  // `act`.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [find, act, poll] {
    QWidget* w = find();
    if (!w || !w->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    act(w);
  };
  // The first look waits for the event loop, so this can be called before the menu or window
  // exists; the loop that the opened window runs then fires the timer.
  QTimer::singleShot(0, *poll);
}

// Looks at the menu's own entries only, not inside submenus, and compares the whole text. Answers
// null when nothing matches, which RightClickPick uses to go on to the submenu.
QAction* Named(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// A right-click on the column of the first row, then the entry picked with
// the keyboard as a user would, through the submenu when it is there.
// Answers the entries the menu offered, submenu ones after "Kolommen toevoegen/".
QStringList RightClickPick(ADFWindowDetails& v, int column, const QString& text) {
  // Shared, because the list is filled from inside the menu's event loop while this function is
  // still waiting in sendEvent.
  auto offered = std::make_shared<QStringList>();
  WhenThere([] { return QApplication::activePopupWidget(); },
            [text, offered](QWidget* w) {
              auto* menu = qobject_cast<QMenu*>(w);
              ASSERT_NE(menu, nullptr);
              QAction* sub = nullptr;
              for (QAction* a : menu->actions()) {
                // Separators are actions too, but have nothing to offer.
                if (a->isSeparator()) continue;
                offered->push_back(a->text());
                if (a->menu()) {
                  sub = a;
                  for (QAction* s : a->menu()->actions())
                    if (!s->isSeparator()) offered->push_back(a->text() + "/" + s->text());
                }
              }
              // An entry of the menu itself goes before one of the same name in the submenu.
              if (QAction* a = Named(menu, text)) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
              }
              if (!sub || !Named(sub->menu(), text)) {
                ADD_FAILURE() << "no entry " << text.toStdString();
                // Without this the menu would stay up and sendEvent below would not come back.
                menu->close();
                return;
              }
              menu->setActiveAction(sub);
              // The right arrow opens the submenu, which may take a moment to appear. The entry is
              // therefore picked in a second wait, once the submenu is visible.
              QTest::keyClick(menu, Qt::Key_Right);
              QMenu* popup = sub->menu();
              WhenThere([popup] { return static_cast<QWidget*>(popup); }, [popup, text](QWidget*) {
                popup->setActiveAction(Named(popup, text));
                QTest::keyClick(popup, Qt::Key_Return);
              });
            });
  QWidget* viewport = v.LBdetails()->viewport();
  // The place is that of the first row, whichever row was clicked before. It is in viewport
  // coordinates, and the event also carries the same point on the screen.
  const QPoint at = v.LBdetails()->visualRect(v.LBdetails()->model()->index(0, column)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  return *offered;
}

// Gives each test a database with two accounts, one ledger line on each, and relation R1 without a
// country. The data folder is global, so the old one is kept and put back after each test.
class ColumnEntriesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclaratiesADF::sADFmainType = std::string("FIN");
    savedFolder_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = db_.data().parent_path();
    db_.AddAccount("1000", "Kas", "C1", "2024");
    db_.AddAccount("1300", "Debiteuren", "C1", "2024");
    // The row ids are kept as text, the form in which Lines hands them on as row tags.
    l1_ = std::to_string(db_.Add({.acc = "1000"}));
    l2_ = std::to_string(db_.Add({.acc = "1300"}));
    db_.Open().exec(
        "INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) VALUES ('R1', 'C1', "
        "'2024', NULL)");
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = savedFolder_; }

  // Builds the result that most tests show. Tags stand in row order, so each row leads to its own
  // ledger line. The second row has no relation number, which shows that a lookup without a key
  // leaves its cell empty and keeps the row.
  std::shared_ptr<Dataset> Lines() const {
    auto d = MakeResult({{"accID", 4}, {"custSupID", 4}, {"trDt", 3}, {"Saldo", 2}},
                        {{"1000", "R1", "2024-01-02", "150"}, {"1300", "", "2024-01-03", "-2000.5"}});
    d->sRowtag.push_back(l1_);
    d->sRowtag.push_back(l2_);
    d->bRowtag = true;
    return d;
  }

  test::FraudDb db_;
  std::string l1_, l2_;

 private:
  std::filesystem::path savedFolder_;
};

// Three viewers end up on top of each other: the first, the one with AccDesc added, and the one
// with it removed again. Each is prepared before the pick that opens it. A new column comes right
// after the one right-clicked, so AccDesc lands at index 1, where the second pick finds it.
TEST_F(ColumnEntriesWindowTest, AddAColumnThenRemoveOne) {
  HandOver(Lines(), "Mutaties");
  ADFWindowDetails v;
  v.show();
  ClickCell(v, 1, 0);
  EntryRows added, removed;
  QString addedTitle, removedTitle;
  WhenViewerOpens([&](ADFWindowDetails& next) {
    added = HeadsAndRows(*next.DataSetAdd);
    addedTitle = next.windowTitle();
    // In the new viewer the new column itself is taken away again.
    ClickCell(next, 0, 1);
    // The viewer above this one, not this one while its menu is open.
    WhenThere(
        [&next]() -> QWidget* {
          // Null keeps the polling going, both while the second viewer is still on top and while
          // some other modal window, which fails the cast, is up.
          auto* top = qobject_cast<ADFWindowDetails*>(QApplication::activeModalWidget());
          return top == &next ? nullptr : top;
        },
        [&](QWidget* w) {
          auto* last = static_cast<ADFWindowDetails*>(w);
          removed = HeadsAndRows(*last->DataSetAdd);
          removedTitle = last->windowTitle();
          // WhenThere does not close what it finds, so the third viewer has to be closed here or
          // its modal loop would go on.
          last->close();
        });
    RightClickPick(next, 1, "Kolom verwijderen");
  });
  const QStringList offered = RightClickPick(v, 0, "Grootboeknaam toevoegen");
  EXPECT_TRUE(offered.contains("Kolommen toevoegen/Grootboeknaam toevoegen")) << offered.join(", ").toStdString();
  EXPECT_TRUE(offered.contains("Kolom verwijderen"));
  EXPECT_TRUE(offered.contains("Benford Law analyse"));
  EXPECT_EQ(addedTitle, "Details - Mutaties");
  EXPECT_EQ(added, (EntryRows{{"accID", "AccDesc", "custSupID", "trDt", "Saldo"},
                         {"1000", "Kas", "R1", "2024-01-02", "150"},
                         {"1300", "Debiteuren", "", "2024-01-03", "-2000.5"}}));
  EXPECT_EQ(removedTitle, "Details - Mutaties");
  EXPECT_EQ(removed, (EntryRows{{"accID", "custSupID", "trDt", "Saldo"},
                           {"1000", "R1", "2024-01-02", "150"},
                           {"1300", "", "2024-01-03", "-2000.5"}}));
  EXPECT_EQ(v.DataSetAdd->colcount, 4) << "the shown result stays as it was";
}

// A lookup reads the working database for every row: it runs in the task
// window, which shows from its start that it is busy.
TEST_F(ColumnEntriesWindowTest, ALookupColumnIsAddedInTheTaskWindow) {
  HandOver(Lines(), "Mutaties");
  ADFWindowDetails v;
  v.show();
  ClickCell(v, 1, 0);
  QString caption;
  QTimer watch;
  // The task window may be up only briefly, so it is looked for every millisecond. The first
  // caption found is kept and later ones are passed over.
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* w = qobject_cast<filters::ui::WindowSTATUSgeneral*>(QApplication::activeModalWidget()))
      if (caption.isEmpty()) caption = w->LBtaskDESC->text();
  });
  watch.start();
  EntryRows added;
  WhenViewerOpens([&](ADFWindowDetails& next) { added = HeadsAndRows(*next.DataSetAdd); });
  RightClickPick(v, 0, "Grootboeknaam toevoegen");
  watch.stop();
  EXPECT_EQ(caption, "Kolom toevoegen aan de lijst");
  EXPECT_EQ(added, (EntryRows{{"accID", "AccDesc", "custSupID", "trDt", "Saldo"},
                         {"1000", "Kas", "R1", "2024-01-02", "150"},
                         {"1300", "Debiteuren", "", "2024-01-03", "-2000.5"}}));
}

// Checks the digit counts and the amounts they were made from. The sign plays no part in the
// count, as -2000.5 falls under 2, but the input kept for the new viewer still has it.
TEST_F(ColumnEntriesWindowTest, BenfordOfTheShownAmounts) {
  HandOver(Lines(), "Details - Mutaties");
  ADFWindowDetails v;
  v.show();
  EntryRows got;
  QString title, extra;
  bool keepsSource = false;
  WhenViewerOpens([&](ADFWindowDetails& b) {
    got = HeadsAndRows(*b.DataSetAdd);
    title = b.windowTitle();
    // Read while the viewer is open: once it is closed, isVisible would be false whatever it had
    // shown.
    extra = b.LBextra()->isVisible() ? b.LBextra()->text() : QString();
    // Compares the objects, not their contents: the viewer has to point at the very table held in
    // DsInput.
    keepsSource = b.bDSbron && b.DSbron && b.DSbron == DeclaratiesADF::DsInput.get();
  });
  RightClickPick(v, 3, "Benford Law analyse");
  EXPECT_EQ(title, "Details - Benfords Law - op basis (Mutaties)");
  // One row of heads and one for each digit from 1 to 9. It is an ASSERT because the loop below
  // reads up to got[9].
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], (std::vector<std::string>{"Getal", "Freq. IST", "Freq. SOLL", "% IST", "% SOLL"}));
  // 150 and 2000.5: one amount under 1, one under 2.
  for (std::size_t d = 1; d <= 9; ++d) EXPECT_EQ(got[d][1], d <= 2 ? "1" : "0") << d;
  EXPECT_TRUE(extra.startsWith("Chi-kwadraat")) << extra.toStdString();
  EXPECT_TRUE(keepsSource);
  const auto input = DeclaratiesADF::DsInput.get();
  ASSERT_TRUE(input);
  EXPECT_EQ(HeadsAndRows(*input), (EntryRows{{"Data"}, {"150"}, {"-2000.5"}}));
}

// Runs the question once with "Nee" and once with "Ja". The update window is closed again without
// being used, so in both rounds the column is added with empty cells.
TEST_F(ColumnEntriesWindowTest, EmptyCountriesAskFirstAndTheColumnFollows) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Ja" : "Nee");
    HandOver(Lines(), "Mutaties");
    ADFWindowDetails v;
    v.show();
    ClickCell(v, 0, 1);
    QString question, explanation;
    bool updateShown = false;
    EntryRows got;
    QString title;
    WhenThere([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
              [&](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                question = box->text();
                explanation = box->informativeText();
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                QPushButton* pick = nullptr;
                for (QAbstractButton* b : box->buttons())
                  if (b->text() == (yes ? "Ja" : "Nee")) pick = qobject_cast<QPushButton*>(b);
                ASSERT_NE(pick, nullptr);
                // Queued before the click on "Ja", because that click may not return until the
                // update window is closed.
                if (yes)
                  WhenThere([] { return dynamic_cast<viewer::ui::WindowCountryUpdate*>(QApplication::activeModalWidget()); },
                            [&](QWidget* u) {
                              updateShown = true;
                              EXPECT_EQ(u->windowTitle(), "taxRegistrationCountry update");
                              u->close();
                            });
                QTest::mouseClick(pick, Qt::LeftButton);
              });
    WhenViewerOpens([&](ADFWindowDetails& next) {
      got = HeadsAndRows(*next.DataSetAdd);
      title = next.windowTitle();
    });
    RightClickPick(v, 1, "Country toevoegen aan dataset");
    EXPECT_EQ(question, "taxRegistrationCountry is leeg");
    EXPECT_EQ(explanation, "Wilt u deze laten vullen vanuit streetAddress/postalAddress?");
    // Checks both ways: the update window has to come after "Ja" and stay away after "Nee".
    EXPECT_EQ(updateShown, yes);
    EXPECT_EQ(title, "Details - Mutaties MET COUNTRY");
    EXPECT_EQ(got, (EntryRows{{"accID", "custSupID", "Country", "trDt", "Saldo"},
                         {"1000", "R1", "", "2024-01-02", "150"},
                         {"1300", "", "", "2024-01-03", "-2000.5"}}));
  }
}

// Three administrations that each know relation R1 under another country,
// a result without company or year columns: under a filter on one the
// column is that one's country; without a filter it names all three.
TEST_F(ColumnEntriesWindowTest, TheCountryOfARelationNumberOfThreeAdministrations) {
  // The update runs before the insert, so it reaches only the R1 that the fixture made. That
  // leaves DE for C1 in 2024, FR for C2 in 2024 and NL for C1 in 2025.
  db_.Open().exec(
      "UPDATE Relaties SET taxRegistrationCountry = 'DE' WHERE custSupID = 'R1'; "
      "INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) VALUES "
      "('R1', 'C2', '2024', 'FR'), ('R1', 'C1', '2025', 'NL')");
  const struct {
    std::vector<std::string> codes, years;
    std::string country;
  } cases[] = {{{"C1"}, {"2024"}, "DE"}, {{"C2"}, {}, "FR"}, {{}, {}, "meerdere administraties: DE, FR, NL"}};
  // An empty list sets no limit: C2 without a year still comes down to one row, FR, while two
  // empty lists leave all three countries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    HandOver(MakeResult({{"custSupID", 4}, {"Saldo", 2}}, {{"R1", "150"}}), "Relaties (saldo)");
    // The filter the result was made under.
    database::SetMainFilterConditions(c.codes, c.years);
    ADFWindowDetails v;
    v.show();
    ClickCell(v, 0, 0);
    EntryRows got;
    WhenViewerOpens([&](ADFWindowDetails& next) { got = HeadsAndRows(*next.DataSetAdd); });
    RightClickPick(v, 0, "Country toevoegen aan dataset");
    EXPECT_EQ(got, (EntryRows{{"custSupID", "Country", "Saldo"}, {"R1", c.country, "150"}}));
  }
  // The filter stays set after the viewers are gone, so it is cleared for the tests that follow.
  database::SetMainFilterConditions({}, {});
}

}  // namespace
