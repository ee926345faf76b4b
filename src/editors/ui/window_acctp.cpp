#include "editors/ui/window_acctp.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "core/module_state.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "editors/account_editor.h"

namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

std::filesystem::path WorkingDatabase() { return DF::fappDATA / "data.sqlite"; }

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h, bool bold, bool italic = false) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, h);
  QFont f = l->font();
  f.setBold(bold);
  f.setItalic(italic);
  l->setFont(f);
  return l;
}

QTreeWidget* List(QWidget* parent, int x, int y, int w, int h) {
  auto* list = new QTreeWidget(parent);
  list->setGeometry(x, y, w, h);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnCount(1);
  list->setHeaderHidden(true);
  return list;
}

void Fill(QComboBox* menu, const std::vector<std::string>& entries) {
  menu->clear();
  for (const auto& e : entries) menu->addItem(QString::fromStdString(e));
  if (menu->count() > 0) menu->setCurrentIndex(0);
}

std::vector<std::string> Numbers(const QTreeWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
  return out;
}

}  // namespace

WindowACCTP::WindowACCTP(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Grootboekrekening soort bewerken"));
  resize(1046, 616);
  setMinimumSize(64, 64);
  setModal(true);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);

  LBmapnotmap = Label(this, "Gemapt Ja/Nee:", 20, 11, 100, 20, true);
  LBcompanyID = Label(this, "CompanyID:", 227, 11, 100, 20, true);
  LByear = Label(this, "Boekjaar:", 434, 11, 100, 20, true);
  LBuitleg = Label(this, "Dubbelklikken om omschrijving aan te passen.", 703, 20, 261, 20, false, true);
  PMgrbtoonkeuze = new QComboBox(this);
  PMgrbtoonkeuze->setGeometry(20, 38, 174, 20);
  PMgrbtoonkeuze->addItems({QStringLiteral("Alles"), QStringLiteral("Zonder Tp P/B")});
  PMcompanyID = new QComboBox(this);
  PMcompanyID->setGeometry(227, 38, 173, 20);
  PMyear = new QComboBox(this);
  PMyear->setGeometry(434, 38, 173, 20);
  for (QComboBox* m : {PMcompanyID, PMyear}) m->addItems({QStringLiteral("Alles"), QStringLiteral("Niet gemapt")});
  LBgrbbal = Label(this, "Balansrekeningen:", 20, 79, 225, 20, false);
  LBgrbres = Label(this, "Resultaatrekeningen:", 553, 79, 225, 20, false);
  LBgrootboekBAL = List(this, 20, 102, 438, 440);
  LBgrootboekBAL->setContextMenuPolicy(Qt::CustomContextMenu);
  LBgrootboekRES = List(this, 553, 102, 450, 440);
  LBgrootboekRES->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PBremoveField = new QPushButton(QStringLiteral(">>"), this);
  PBremoveField->setGeometry(470, 123, 80, 22);
  PBaddField = new QPushButton(QStringLiteral("<<"), this);
  PBaddField->setGeometry(470, 168, 80, 22);
  PBopslaan = new QPushButton(QStringLiteral("Update auditfile"), this);
  PBopslaan->setGeometry(688, 569, 132, 20);
  PBannuleren = new QPushButton(QStringLiteral("Annuleren"), this);
  PBannuleren->setGeometry(894, 569, 132, 20);
  for (QPushButton* b : {PBremoveField, PBaddField, PBopslaan, PBannuleren}) b->setAutoDefault(false);

  connect(PMcompanyID, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(PMcompanyID); });
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(PMyear); });
  for (QTreeWidget* list : {LBgrootboekBAL, LBgrootboekRES})
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) { RenameRow(row); });
  connect(LBgrootboekBAL, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowContextMenu(at); });
  connect(PBremoveField, &QPushButton::clicked, this, [this] { MoveSelected(LBgrootboekBAL, LBgrootboekRES); });
  connect(PBaddField, &QPushButton::clicked, this, [this] { MoveSelected(LBgrootboekRES, LBgrootboekBAL); });
  connect(PBopslaan, &QPushButton::clicked, this, [this] { UpdateACCtp(); });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::close);

  EventOpen();
}

void WindowACCTP::ShowModal() {
  WindowACCTP window;
  window.exec();
}

void WindowACCTP::EventOpen() {
  bStart = true;
  const editors::CompanyYearChoices choices = editors::LoadAccountChoices(WorkingDatabase());
  if (choices.opened) {
    Fill(PMcompanyID, choices.companies);
    Fill(PMyear, choices.years);
  }
  bStart = false;
  sSELcompanyID = PMcompanyID->currentText().toStdString();
  iSELcompanyID = PMcompanyID->currentIndex();
  sSELyear = PMyear->currentText().toStdString();
  iSELyear = PMyear->currentIndex();
  LoadGrootboek();
}

void WindowACCTP::LoadGrootboek() {
  const QStringList heads{QStringLiteral("Grbnr."), QStringLiteral("Grootboeknaam"),
                          QStringLiteral("Balans/Resultaat")};
  for (QTreeWidget* list : {LBgrootboekBAL, LBgrootboekRES}) {
    list->clear();
    list->setColumnCount(3);
    list->setHeaderHidden(false);
    list->setHeaderLabels(heads);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 200);
    list->setColumnWidth(2, 30);
  }
  const bool untypedOnly = PMgrbtoonkeuze->currentText() == QStringLiteral("Zonder Tp P/B");
  const auto lists = editors::LoadLedgerAccounts(WorkingDatabase(), sSELcompanyID, sSELyear, untypedOnly);
  for (const auto& [rows, list] : {std::pair{&lists.balance, LBgrootboekBAL}, std::pair{&lists.result, LBgrootboekRES}})
    for (const auto& r : *rows)
      new QTreeWidgetItem(list, {QString::fromStdString(r.accID), QString::fromStdString(r.accDesc),
                                 QString::fromStdString(r.accTp)});
}

bool WindowACCTP::UpdateACCtp() {
  if (auto failure = editors::WriteAccountTypes(WorkingDatabase(), sSELcompanyID, sSELyear, Numbers(LBgrootboekBAL),
                                                Numbers(LBgrootboekRES))) {
    // The moves stay in the lists and stay marked as not written.
    Notifier().Message("Er is een fout opgetreden bij het bijwerken: " + *failure);
    return false;
  }
  bChanged = false;
  return true;
}

void WindowACCTP::ChoiceChanged(QComboBox* menu) {
  if (bStart) return;
  const bool company = menu == PMcompanyID;
  auto takeChoice = [&] {
    sSELcompanyID = PMcompanyID->currentText().toStdString();
    iSELcompanyID = PMcompanyID->currentIndex();
    sSELyear = PMyear->currentText().toStdString();
    iSELyear = PMyear->currentIndex();
  };
  auto goBack = [&] {
    // Back to the choice the lists still show, without asking again.
    bStart = true;
    menu->setCurrentIndex(static_cast<int>(company ? iSELcompanyID : iSELyear));
    bStart = false;
  };
  if (!bChanged) {
    takeChoice();
    LoadGrootboek();
    return;
  }
  QMessageBox box(this);
  box.setIcon(QMessageBox::Warning);
  box.setText(QStringLiteral("U heeft wijzigingen gemaakt. Wilt u eerst de Auditfile updaten?"));
  box.setInformativeText(QStringLiteral("Als u niet aanpast dan raakt u wijzigingen kwijt. "));
  QPushButton* save = box.addButton(QStringLiteral("Opslaan"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Niet opslaan"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(save);
  box.exec();
  if (box.clickedButton() == save) {
    // A refused save keeps the moves on screen rather than losing them.
    if (!UpdateACCtp()) return goBack();
    takeChoice();
    LoadGrootboek();
  } else if (box.clickedButton() == discard) {
    bChanged = false;
    takeChoice();
    LoadGrootboek();
  } else {
    goBack();
  }
}

void WindowACCTP::RenameRow(QTreeWidgetItem* row) {
  if (!row) return;
  const std::string answer = AskTextInput("Pas omschrijving aan:", row->text(1).toStdString());
  if (answer.empty()) return;
  if (auto failure =
          editors::UpdateAccountName(WorkingDatabase(), row->text(0).toStdString(), sSELcompanyID, sSELyear, answer)) {
    Notifier().Message("Er is een fout opgetreden bij het bijwerken: " + *failure);
    return;
  }
  row->setText(1, QString::fromStdString(answer));
}

void WindowACCTP::RenumberRow(QTreeWidgetItem* row) {
  if (!row) return;
  const std::string answer = AskTextInput("Pas AccID aan:", row->text(0).toStdString());
  if (answer.empty()) return;
  if (editors::RenumberAccount(WorkingDatabase(), row->text(0).toStdString(), answer, sSELcompanyID, sSELyear,
                               Notifier()) == editors::RenumberOutcome::Renumbered)
    row->setText(0, QString::fromStdString(answer));
}

void WindowACCTP::ShowContextMenu(const QPoint& at) {
  QTreeWidgetItem* row = LBgrootboekBAL->itemAt(at);
  const int column = LBgrootboekBAL->columnAt(at.x());
  QMenu menu(this);
  QAction* renumber = menu.addAction(QString::fromUtf8(kRenumberEntry));
  QAction* copy = menu.addAction(QString::fromUtf8(kCopyEntry));
  QAction* chosen = menu.exec(LBgrootboekBAL->viewport()->mapToGlobal(at));
  if (!row) return;
  if (chosen == renumber) RenumberRow(row);
  if (chosen == copy && column >= 0) QApplication::clipboard()->setText(row->text(column));
}

void WindowACCTP::MoveSelected(QTreeWidget* from, QTreeWidget* to) {
  for (int i = 0; i < from->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = from->topLevelItem(i);
    if (!row->isSelected()) continue;
    new QTreeWidgetItem(to, {row->text(0), row->text(1), row->text(2)});
    bChanged = true;
  }
  for (int i = from->topLevelItemCount() - 1; i >= 0; --i)
    if (from->topLevelItem(i)->isSelected()) delete from->takeTopLevelItem(i);
}

}  // namespace sorvex::ui
