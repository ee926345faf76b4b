// The file information window on an imported public sample: every company
// and year listed with its fields, a rename that moves every row of every
// table, and a rename onto a loaded identifier that changes nothing.
#include <algorithm>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "database/table_sets.h"
#include "support/csv_records.h"
#include "support/notifier_scope.h"
#include "support/program_run.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"
#include "viewer/file_information.h"
#include "viewer/ui/adf_window_info.h"
#include "viewer/ui/window_country_update.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

// Rows of every table that carry the identifier.
std::int64_t InfoRowsOf(const std::filesystem::path& file, const std::string& ident) {
  db::Connection c(file);
  std::vector<std::string> tables;
  // The analyses' stored sums (svx_*) are derived from the lines and built
  // anew after a change; they hold no rows of their own.
  auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'svx\\_%' ESCAPE '\\'");
  while (st.step()) tables.push_back(st.getText(0));
  std::int64_t n = 0;
  for (const auto& t : tables)
    if (c.columnExists(t, "companyIdent"))
      n += c.queryInt("SELECT COUNT(*) FROM " + db::quoteIdent(t) + " WHERE companyIdent = ?", ident);
  return n;
}

// Answers the next input dialog with the text.
void AnswerNextInput(const QString& text) {
  QTimer::singleShot(20, [text] {
    auto* dialog = dynamic_cast<sorvex::ui::ADFtextInputWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->TFinput->setText(text);
    dialog->PBok->click();
  });
}

TEST(FileInformationWindow, ListsEditsAndRenamesOnAPublicSample) {
  const auto sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  test::TempDir dir;
  ASSERT_TRUE(test::ReadSampleInto(sample, dir / "data.sqlite"));
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  ADF::sADFmainType = std::string("FIN");
  const auto file = dir / "data.sqlite";

  std::vector<std::pair<std::string, std::string>> groups;
  {
    db::Connection c(file);
    auto st = c.prepare("SELECT companyIdent, fiscalYear FROM Algemeen");
    while (st.step()) groups.emplace_back(st.getText(0), st.getText(1));
  }
  ASSERT_FALSE(groups.empty());
  const std::string company = groups.front().first;

  // The currency names the tooltips show, as the program loads them at start.
  const bool loadCurrencies = ISOloader::sCURISOCODE.empty();
  if (loadCurrencies) ISOloader::OpenISOcurrencyList();
  auto* window = viewer::ui::ADFWindowINFO::Instance();
  QTreeWidget* list = window->LBdetails;
  EXPECT_EQ(window->windowTitle(), "Details");
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(groups.size()) + 1);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(0).toStdString(), groups[i].first);
    EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(1).toStdString(), groups[i].second);
    EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(2), "companyName");
  }
  QTreeWidgetItem* summary = list->topLevelItem(list->topLevelItemCount() - 1);
  EXPECT_EQ(summary->text(2), "GENERIEK");
  // Opening a company lists its fields, without the name its row shows.
  QTreeWidgetItem* first = list->topLevelItem(0);
  first->setExpanded(true);
  ASSERT_GT(first->childCount(), 0);
  bool hasCurrency = false;
  for (int i = 0; i < first->childCount(); ++i) {
    EXPECT_NE(first->child(i)->text(2), "companyName");
    if (first->child(i)->text(2) == "curCode") {
      hasCurrency = true;
      EXPECT_FALSE(first->child(i)->toolTip(3).isEmpty()) << "the currency's name";
    }
  }
  EXPECT_TRUE(hasCurrency);
  // The whole list to the clipboard: heads and every visible row.
  window->CopyToClipboard("Alle regels naar klembord");
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith("companyID\tyear\tVeld\tOmschrijving\r\n"));
  EXPECT_EQ(copied.count("\r\n"), list->topLevelItemCount() + first->childCount() + 1);

  // The company name, edited on its row.
  AnswerNextInput("Nieuwe naam BV");
  window->EditCell(first, 3);
  EXPECT_EQ(first->text(3), "Nieuwe naam BV");
  {
    db::Connection c(file);
    EXPECT_EQ(c.queryText("SELECT companyName FROM Algemeen WHERE companyIdent = ? AND fiscalYear = ?", company,
                          groups.front().second),
              "Nieuwe naam BV");
  }

  // A rename moves every row of every table.
  const std::int64_t before = InfoRowsOf(file, company);
  ASSERT_GT(before, 1);
  AnswerNextInput("NIEUW-ID");
  window->EditCell(list->topLevelItem(0), 0);
  EXPECT_EQ(InfoRowsOf(file, company), 0);
  EXPECT_EQ(InfoRowsOf(file, "NIEUW-ID"), before);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "NIEUW-ID");

  // Onto an identifier that is loaded: nothing changes and the user is told why.
  {
    db::Connection c(file);
    c.execute("INSERT INTO Algemeen (companyIdent, fiscalYear, companyName) VALUES ('ANDER', '2018', 'Ander')");
  }
  test::NotifierRecorder told;
  AnswerNextInput("ANDER");
  window->EditCell(list->topLevelItem(0), 0);
  EXPECT_EQ(InfoRowsOf(file, "NIEUW-ID"), before);
  EXPECT_EQ(InfoRowsOf(file, "ANDER"), 1);
  ASSERT_EQ(told.messages().size(), 1u);
  EXPECT_NE(told.messages()[0].find("al in gebruik"), std::string::npos);
  window->close();
  QApplication::processEvents();
  DF::fappDATA = oldData;
  if (loadCurrencies) {
    ISOloader::sCURISOCODE.clear();
    ISOloader::sCURISONAME.clear();
  }
}

// A company read without an identifier carries a code of the program's own
// ("ONB"); renamed by a double-click on its cell and the input dialog, the
// new identifier is the company's own: every writer, run as its own
// process on the working database, writes it, and none says Sorvex made it up.
TEST(FileInformationWindow, AnIdentifierTypedInIsWrittenByEveryWriter) {
  const auto sample = test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  test::TempDir dir;
  ASSERT_TRUE(test::ReadSampleInto(sample, dir / "data.sqlite"));
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  ADF::sADFmainType = std::string("FIN");
  const auto file = dir / "data.sqlite";
  {
    db::Connection c(file, db::OpenMode::ReadOnly);
    ASSERT_EQ(c.queryText("SELECT companyIdent FROM Administraties"), "ONB");
  }
  // A window closed before (by another test) is gone first, so this one is new.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* window = viewer::ui::ADFWindowINFO::Instance();
  QTreeWidget* list = window->LBdetails;
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTreeWidgetItem* company = list->topLevelItem(0);
  ASSERT_EQ(company->text(0), "ONB");
  AnswerNextInput("NL12345");
  // On the identifier's cell: a click, then the second press the system
  // reports as a double-click.
  const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(0)->text(0) == "NL12345"; }, 5000))
      << list->topLevelItem(0)->text(0).toStdString() << " " << (QApplication::activeModalWidget() != nullptr);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DF::fappDATA = oldData;

  struct FileInfoWriterCase {
    const char* type;
    const char* name;
    const char* element;  // of the company's identifier; "" the flat file's header field
  };
  for (const auto& w : {FileInfoWriterCase{"XAF32", "uit32.xaf", "companyIdent"},
                        FileInfoWriterCase{"XAF31", "uit31.xaf", "companyIdent"},
                        FileInfoWriterCase{"XAF20", "uit20.xml", "companyID"}, FileInfoWriterCase{"ADF", "uit.adf", ""},
                        FileInfoWriterCase{"CSV", "uit.csv", ""}}) {
    const auto out = dir / w.name;
    const int status = test::RunProbe(dir.path(),
                                      "--db " + test::ShellQuote(file) + " write " + w.type + " " + test::ShellQuote(out),
                                      "2>" + test::ShellQuote(dir / "probe.txt"));
    std::ifstream said(dir / "probe.txt");
    const std::string report((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status == 0 || status == 3) << w.type << report;
    EXPECT_EQ(report.find("bedacht"), std::string::npos) << w.type << report;
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (*w.element) {
      EXPECT_EQ(test::XmlElementTexts(out, w.element), std::vector<std::string>{"NL12345"}) << w.type;
    } else if (std::string(w.type) == "ADF") {
      ASSERT_GT(text.size(), 82u);
      EXPECT_EQ(text.substr(62, 20).substr(0, 7), "NL12345") << w.type;
    } else {
      // Every line of the journal table carries it.
      const auto records = test::ParseCsv(text);
      ASSERT_GT(records.size(), 1u);
      const auto column = std::find(records[0].begin(), records[0].end(), "companyIdent");
      ASSERT_NE(column, records[0].end());
      const auto index = static_cast<std::size_t>(column - records[0].begin());
      for (std::size_t r = 1; r < records.size(); ++r) EXPECT_EQ(records[r].at(index), "NL12345") << r;
    }
  }
}

}  // namespace

namespace {

// The country update window: "Uitvoeren" says how many it wrote and closes;
// "Annuleren" writes nothing.
TEST(CountryUpdateWindow, RunsAndTellsOrCancels) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(file);
    c.exec("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear) VALUES ('R1', 'C1', '2024')");
    c.exec("INSERT INTO Adressen (custSupID, companyIdent, fiscalYear, ADRESsoort, ADRESstatus, country) VALUES "
           "('R1', 'C1', '2024', 'S', 'C', 'NL')");
  }
  const auto oldData = DF::fappDATA;
  DF::fappDATA = dir.path();
  const auto country = [&] {
    db::Connection c(file);
    return c.queryText("SELECT taxRegistrationCountry FROM Relaties").value_or("<null>");
  };
  test::NotifierRecorder told;
  {
    QPointer<viewer::ui::WindowCountryUpdate> w = viewer::ui::WindowCountryUpdate::Instance();
    EXPECT_EQ(w->windowTitle(), "taxRegistrationCountry update");
    EXPECT_EQ(w->PMsoortAdres->currentText(), "Streetadres");
    EXPECT_FALSE(w->CBoverschrijven->isChecked());
    w->PBannuleren->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
  }
  EXPECT_EQ(country(), "<null>");
  EXPECT_TRUE(told.messages().empty());
  {
    QPointer<viewer::ui::WindowCountryUpdate> w = viewer::ui::WindowCountryUpdate::Instance();
    w->PBuitvoeren->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
  }
  EXPECT_EQ(country(), "NL");
  EXPECT_EQ(told.messages(), (std::vector<std::string>{"Aantal bijgewerkt: 1"}));
  DF::fappDATA = oldData;
}

}  // namespace
