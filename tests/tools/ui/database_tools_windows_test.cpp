// The anonymisation window and the parked-database window, driven through
// their controls.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "core/db.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/notifier_scope.h"
#include "support/sample_import.h"
#include "support/test_data.h"
#include "tools/privacy/anonymise.h"
#include "tools/privacy/check_keys.h"
#include "tools/ui/swap_window.h"
#include "tools/ui/tool_folders_fixture.h"
#include "tools/privacy/ui/window_anoniem.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

class ToolWindows : public test::ToolFoldersTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(database::CreateTableSet(data(), database::TableSetKind::Financial), database::CreateOutcome::Complete);
    db::Connection c(data());
    c.exec("INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2023', 'Jansen', 'K1')");
    c.exec("INSERT INTO Grootboek (accID, accDesc) VALUES ('1000', 'Kas Jansen')");
  }
  void TearDown() override { ADF::sSHARE = std::string(); }
  std::string One(const std::string& sql) {
    db::Connection c(data());
    return c.queryText(sql).value_or("<geen>");
  }
};

// As a user does it, with the mouse: an audit firm's folders with the year
// above the client, a client named like a common word; each group ticked
// alone changes its own fields, words holding the name stay, and the name
// left anywhere follows the message.
TEST_F(ToolWindows, AnonymisationByMouseInAnAuditFirmsFolders) {
  struct Case {
    const char* box;
    std::set<std::string> changed;  // the fields that change, as "table.column"
  };
  // Every cell but the check's own and the result cache, by table, column
  // and rowid.
  const auto cells = [this] {
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::string> out;
    db::Connection c(data(), db::OpenMode::ReadOnly);
    std::vector<std::string> tables;
    for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table'"); st.step();)
      if (st.getText(0) != tools::kRememberedNames && st.getText(0) != "DatasetCacheJSON") tables.push_back(st.getText(0));
    for (const auto& table : tables) {
      std::vector<std::string> columns;
      for (auto st = c.prepare("SELECT name FROM pragma_table_info('" + table + "')"); st.step();)
        columns.push_back(st.getText(0));
      for (auto st = c.prepare("SELECT rowid, * FROM \"" + table + "\""); st.step();)
        for (std::size_t k = 0; k < columns.size(); ++k)
          out[{table, columns[k], st.getInt(0)}] =
              st.isNull(static_cast<int>(k) + 1) ? "<null>" : st.getText(static_cast<int>(k) + 1);
    }
    return out;
  };
  const Case cases[] = {{"CBalgemeen",
                         {"Algemeen.Commercenr", "Algemeen.companyName", "Algemeen.sourceFileName",
                          "Algemeen.taxRegIdent", "Generiek.info"}},
                        {"CBtransacties", {"Transacties.desc"}},
                        {"CBgrootboekNummer", {"Grootboek.accDesc"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.box);
    test::NotifierRecorder said;
    std::filesystem::remove(data());
    SetUp();
    {
      db::Connection c(data());
      c.exec("UPDATE Algemeen SET companyName = 'Export'");
      c.exec("INSERT INTO Generiek VALUES ('sourcefile01', '/srv/Klanten/2024/Export/Q4/Auditfile.xaf')");
      c.exec("INSERT INTO Transacties (nr, desc) VALUES ('T1', 'Exportkosten Export')");
      c.exec("UPDATE Grootboek SET accDesc = 'Herexport', leadCode = 'BLimKasKas'");
    }
    tools::ui::WindowANONIEM w;
    w.show();
    EXPECT_EQ(w.LBnamen->text().toStdString(),
              "Na het uitvoeren wordt in alle tabellen gezocht naar de naam van de klant: \u201CExport\u201D "
              "(administratie).");
    for (QCheckBox* b : {w.CBalgemeen, w.CBrelaties, w.CBtransacties, w.CBgrootboekNummer, w.CBdagboekBank})
      if ((b->objectName() == k.box) != b->isChecked()) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 10));
    for (QCheckBox* b : {w.CBalgemeen, w.CBrelaties, w.CBtransacties, w.CBgrootboekNummer, w.CBdagboekBank})
      ASSERT_EQ(b->isChecked(), b->objectName() == k.box) << b->objectName().toStdString();
    const auto before = cells();
    QTest::mouseClick(w.PBuitvoeren, Qt::LeftButton);
    const auto after = cells();
    ASSERT_EQ(after.size(), before.size());
    std::set<std::string> changed;
    for (const auto& [cell, was] : before)
      if (after.at(cell) != was) changed.insert(std::get<0>(cell) + "." + std::get<1>(cell));
    EXPECT_EQ(changed, k.changed);
    EXPECT_EQ(One("SELECT leadCode FROM Grootboek"), "BLimKasKas");
    ASSERT_EQ(said.messages().size(), 1u);
    const std::string& m = said.messages()[0];
    EXPECT_EQ(m.rfind("Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op ", 0), 0u) << m;
    EXPECT_EQ(m.find("uitgevoerd"), std::string::npos) << m;
    // The name still in the description or the header, never the words
    // that hold it.
    EXPECT_EQ(m.find("tabel Transacties") != std::string::npos, std::string(k.box) != "CBtransacties") << m;
    EXPECT_EQ(m.find("tabel Algemeen") != std::string::npos, std::string(k.box) != "CBalgemeen") << m;
    EXPECT_EQ(m.find("tabel Grootboek"), std::string::npos) << m;
    EXPECT_EQ(m.find("Exportkosten E*****") != std::string::npos, std::string(k.box) != "CBtransacties") << m;
  }
}

TEST_F(ToolWindows, AnonymisationShowsTheNamesRunsTheTickedGroupsAndNamesWhatIsLeft) {
  test::NotifierRecorder said;
  {
    db::Connection c(data());
    c.exec("INSERT INTO Generiek VALUES ('sourcefile01', '/x/Klanten/Café Ëlse/Boekjaar 2023/Jaarwerk/a.xaf')");
  }
  tools::ui::WindowANONIEM w;
  EXPECT_EQ(w.windowTitle(), "Anoniemiseren XAF/ADF");
  EXPECT_EQ(w.size(), QSize(540, 336));
  for (QCheckBox* b : {w.CBalgemeen, w.CBrelaties, w.CBtransacties, w.CBgrootboekNummer, w.CBdagboekBank})
    EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
  // Before the run: what it will look for, and where each name came from.
  EXPECT_EQ(w.LBnamen->text().toStdString(),
            "Na het uitvoeren wordt in alle tabellen gezocht naar de naam van de klant: \u201CJansen\u201D "
            "(administratie), \u201CCafé Ëlse\u201D (map).");
  EXPECT_TRUE(w.LBnamen->isVisibleTo(&w));
  EXPECT_TRUE(QRect(0, 0, 540, 278).contains(w.LBnamen->geometry()));

  // The header left unticked: its name stays and is named, masked.
  w.CBalgemeen->setChecked(false);
  w.PBuitvoeren->click();
  EXPECT_EQ(said.messages(),
            std::vector<std::string>{"Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op 2 "
                                     "plaatsen te lezen (ook in groepen die niet zijn aangevinkt):\n"
                                     "tabel Algemeen, kolom companyName, rij 1: J*****\n"
                                     "tabel Generiek, kolom info, rij 1: /x/Klanten/C*** ****/Boekjaar 2023/Jaarwerk/a.xaf\n\n"
                                     "Geparkeerde kopieën van de database (Swap database) zijn niet gewijzigd."});
  EXPECT_EQ(One("SELECT companyName FROM Algemeen"), "Jansen");
  EXPECT_EQ(One("SELECT accDesc FROM Grootboek"), "Grootboek 1000");
  // The names are in the database no more as text, but still looked for.
  EXPECT_EQ(w.LBnamen->text().toStdString(),
            "Na het uitvoeren wordt in alle tabellen gezocht naar de naam van de klant: \u201CJansen\u201D "
            "(administratie), \u201CCafé Ëlse\u201D (map), en de namen van een eerdere keer.");

  // A refused statement: nothing changes and no success is claimed.
  {
    db::Connection c(data());
    c.exec("CREATE TRIGGER weiger BEFORE UPDATE ON Algemeen BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
    c.exec("UPDATE Grootboek SET accDesc = 'Kas Jansen'");
  }
  w.CBalgemeen->setChecked(true);
  w.PBuitvoeren->click();
  ASSERT_EQ(said.messages().size(), 2u);
  EXPECT_EQ(said.messages()[1], "Anonimiseren is mislukt; er is niets gewijzigd.\ngeweigerd");
  EXPECT_EQ(One("SELECT accDesc FROM Grootboek"), "Kas Jansen");

  // Every group: done, and "uitgevoerd" alone once no name can be read.
  {
    db::Connection c(data());
    c.exec("DROP TRIGGER weiger");
  }
  w.PBuitvoeren->click();
  ASSERT_EQ(said.messages().size(), 3u);
  EXPECT_EQ(said.messages()[2], tools::kAnonDone);
  EXPECT_EQ(w.LBnamen->text().toStdString(),
            "Na het uitvoeren wordt in alle tabellen gezocht naar de naam van de klant: de namen van een eerdere "
            "keer.");

  // More names than the label holds: the first ones and how many more.
  {
    db::Connection c(data());
    for (int i = 1; i <= 8; ++i)
      c.execute("INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2024', ?, ?)",
                "Klant A" + std::to_string(i), "K" + std::to_string(i + 1));
  }
  tools::ui::WindowANONIEM again;
  const std::string caption = again.LBnamen->text().toStdString();
  EXPECT_NE(caption.find("\u201CKlant A6\u201D (administratie), en nog 2 namen, en de namen van een eerdere keer."),
            std::string::npos)
      << caption;
  EXPECT_EQ(caption.find("Klant A7"), std::string::npos) << caption;
}

// The public Banana export, whose relations are persons in the contact
// field, as a user anonymises it: with the header and the relations ticked
// every person still named in the ledger and the descriptions is listed;
// with every group ticked the run is done.
TEST_F(ToolWindows, AnonymisationOfTheBananaSampleListsTheContactPersonsLeft) {
  const std::filesystem::path sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_TRUE(test::ReadSampleInto(sample, data()));
  test::NotifierRecorder said;
  tools::ui::WindowANONIEM w;
  for (QCheckBox* b : {w.CBtransacties, w.CBgrootboekNummer, w.CBdagboekBank})
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 10));
  QTest::mouseClick(w.PBuitvoeren, Qt::LeftButton);
  ASSERT_EQ(said.messages().size(), 1u);
  const std::string& m = said.messages()[0];
  EXPECT_EQ(m.rfind("Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op ", 0), 0u) << m;
  EXPECT_EQ(m.find("uitgevoerd"), std::string::npos) << m;
  // Van Bekkum, Annelies Schenk, Pierre Dupont, Lepage, Manen, Pieter
  // Vermaas, Pietersen and Vermeulen BV, masked, each a place of its own.
  for (const char* masked : {"V** ******", "A******* ******", "P***** ******", "L*****", "M****", "P***** *******",
                             "P********", "V******** **"})
    EXPECT_NE(m.find(std::string(": ") + masked + "\n"), std::string::npos) << masked << "\n" << m;
  EXPECT_NE(m.find("leverancier V** ******"), std::string::npos) << m;
  for (QCheckBox* b : {w.CBtransacties, w.CBgrootboekNummer, w.CBdagboekBank})
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 10));
  QTest::mouseClick(w.PBuitvoeren, Qt::LeftButton);
  ASSERT_EQ(said.messages().size(), 2u);
  EXPECT_EQ(said.messages()[1], tools::kAnonDone);
}

// The settings' key file lost (the settings cannot be read): "Uitvoeren"
// says what happened and what the user can do, changes nothing when the
// user cancels, and runs under a new key of the check's own when asked to.
TEST_F(ToolWindows, AnonymisationWithTheSettingsKeyLostSaysWhatTheUserCanDo) {
  test::NotifierRecorder said;
  tools::SetOwnCheckKeyFile(dir_ / "config" / "controle.sleutel");
  DECLenFUNCTIES::bSettingsUnavailable = true;
  tools::ui::WindowANONIEM w;
  said.recorder().answer = false;
  QTest::mouseClick(w.PBuitvoeren, Qt::LeftButton);
  ASSERT_EQ(said.recorder().questions.size(), 1u);
  EXPECT_NE(said.recorder().questions[0].find("instellingen.sleutel"), std::string::npos);
  EXPECT_TRUE(said.messages().empty());
  EXPECT_EQ(One("SELECT companyName FROM Algemeen"), "Jansen");
  said.recorder().answer = true;
  QTest::mouseClick(w.PBuitvoeren, Qt::LeftButton);
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_EQ(said.messages()[0], tools::kAnonDone);
  EXPECT_EQ(One("SELECT companyName FROM Algemeen"), "Anoniem");
  DECLenFUNCTIES::bSettingsUnavailable = false;
  tools::SetOwnCheckKeyFile({});
}

TEST_F(ToolWindows, SwapWindowParksRestoresAndFilters) {
  test::NotifierRecorder said;
  QWidget main;
  main.setGeometry(100, 40, 741, 600);
  // A parked copy holds every table and row, taken through SQLite.
  const std::string original = test::Dump(data());
  {
    tools::ui::SWAPwindow w(&main);
    EXPECT_EQ(w.windowTitle(), "SWAP database");
    EXPECT_EQ(w.pos().x(), 145);
    EXPECT_EQ(w.TFnaam->text(), "Jansen (K1)");
    EXPECT_EQ(w.TFjaar->text(), "2023");
    EXPECT_EQ(w.TFsoort->text(), "FIN");
    EXPECT_FALSE(w.TFjaar->isEnabled());
    EXPECT_EQ(w.LBswapFiles->rowCount(), 1);
    w.PBaddSWAP->click();
    w.TFnaam->setText("Tweede");
    w.PBaddSWAP->click();
    ASSERT_EQ(w.LBswapFiles->rowCount(), 3);
    EXPECT_EQ(w.LBswapFiles->item(1, 0)->text(), "JANS01");
    EXPECT_EQ(w.LBswapFiles->item(2, 1)->text(), "Tweede");
    EXPECT_EQ(w.LBswapFiles->item(2, 4)->text(), "FIN");

    // Typing into the filter row narrows the list at once.
    w.LBswapFiles->item(0, 1)->setText("twee");
    ASSERT_EQ(w.LBswapFiles->rowCount(), 2);
    EXPECT_EQ(w.LBswapFiles->item(1, 0)->text(), "TWEE01");
    EXPECT_EQ(ADF::sWHERE, " WHERE Naam LIKE ?");
    w.LBswapFiles->item(0, 1)->setText("");
    EXPECT_EQ(w.LBswapFiles->rowCount(), 3);
    EXPECT_EQ(ADF::sWHERE, "");

    // Deleting the second copy.
    w.LBswapFiles->selectRow(2);
    w.PBdeleteSWAP->click();
    EXPECT_EQ(w.LBswapFiles->rowCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "TWEE01.swap"));
  }
  {
    db::Connection c(data());
    c.exec("INSERT INTO Grootboek (accID) VALUES ('2000')");
  }
  // Restoring asks before loaded data is replaced; no is no.
  {
    tools::ui::SWAPwindow w(&main);
    w.LBswapFiles->selectRow(1);
    said.recorder().answer = false;
    w.PBchooseSWAP->click();
    EXPECT_NE(test::Dump(data()), original);
    said.recorder().answer = true;
    w.PBchooseSWAP->click();
    EXPECT_EQ(test::Dump(data()), original);
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  EXPECT_EQ(ADF::sSHARE.get(), "");
  EXPECT_TRUE(said.messages().empty());
}

// A copy of several administrations is listed under all of them, so the set
// of three never looks like the earlier copy of one.
TEST_F(ToolWindows, AParkedCopyOfSeveralAdministrationsIsNamedAfterThemAll) {
  test::NotifierRecorder said;
  QWidget main;
  main.setGeometry(100, 40, 741, 600);
  {
    tools::ui::SWAPwindow w(&main);
    QTest::mouseClick(w.PBaddSWAP, Qt::LeftButton);
  }
  {
    db::Connection c(data());
    c.exec("INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2024', 'Jansen', 'K1'), "
           "('2023', 'Pieters', 'K2')");
  }
  tools::ui::SWAPwindow w(&main);
  EXPECT_EQ(w.TFnaam->text(), "Jansen (K1) 2023 + Jansen (K1) 2024 + Pieters (K2) 2023");
  EXPECT_EQ(w.TFjaar->text(), "2023, 2024");
  QTest::mouseClick(w.PBaddSWAP, Qt::LeftButton);
  ASSERT_EQ(w.LBswapFiles->rowCount(), 3);
  EXPECT_EQ(w.LBswapFiles->item(1, 1)->text(), "Jansen (K1)");
  EXPECT_EQ(w.LBswapFiles->item(1, 2)->text(), "2023");
  EXPECT_EQ(w.LBswapFiles->item(2, 1)->text(), "Jansen (K1) 2023 + Jansen (K1) 2024 + Pieters (K2) 2023");
  EXPECT_EQ(w.LBswapFiles->item(2, 2)->text(), "2023, 2024");
  EXPECT_TRUE(said.messages().empty());
}

TEST_F(ToolWindows, SwapWindowControlsKeepTheirEdgesWhenItGrows) {
  tools::ui::SWAPwindow w;
  w.show();
  w.resize(750, 642);
  QApplication::processEvents();
  EXPECT_EQ(w.LBswapFiles->geometry(), QRect(29, 30, 694, 405));
  EXPECT_EQ(w.PBchooseSWAP->geometry(), QRect(29, 465, 116, 32));
  EXPECT_EQ(w.PBaddSWAP->geometry(), QRect(186, 465, 116, 32));
  EXPECT_EQ(w.PBdeleteSWAP->geometry(), QRect(445, 464, 116, 32));
  EXPECT_EQ(w.PBannuleren->geometry(), QRect(608, 465, 116, 32));
  EXPECT_EQ(w.TFnaam->geometry(), QRect(283, 525, 309, 22));
  EXPECT_EQ(w.TFsoort->geometry(), QRect(508, 556, 84, 22));
}

}  // namespace
