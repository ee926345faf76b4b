/*
 * Shows the journals of the chosen company and fiscal year and lets the user rename them or delete
 * them together with their transactions. The constructor builds the controls and calls EventOpen,
 * which fills the menus, remembers the choice and loads the list; each later menu change repeats
 * the last two steps. Renames and deletions go straight to the working database, so there is no
 * pending state to guard on closing. A rename updates its own row, while a deletion reloads the
 * whole list.
 */
#include "editors/ui/window_journal.h"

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
#include "editors/journal_editor.h"
#include "editors/ui/company_year_menus.h"

namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

std::filesystem::path WorkingDatabase() { return DF::fappDATA / "data.sqlite"; }

std::string Text(const QTreeWidgetItem* row, int column) { return row->text(column).toStdString(); }

}  // namespace

WindowJOURNAL::WindowJOURNAL(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Journaalboeken bewerken"));
  setFixedSize(646, 616);
  setModal(true);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // ShowModal keeps the window on the stack, so closing it must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);

  LBcompanyID = new QLabel(QStringLiteral("CompanyID:"), this);
  LBcompanyID->setGeometry(20, 11, 100, 20);
  LByear = new QLabel(QStringLiteral("Boekjaar:"), this);
  LByear->setGeometry(242, 11, 100, 20);
  PMcompanyID = new QComboBox(this);
  PMcompanyID->setGeometry(20, 43, 173, 20);
  PMyear = new QComboBox(this);
  PMyear->setGeometry(237, 43, 173, 20);
  // Added before the signals are connected, so no load is started from here.
  for (QComboBox* m : {PMcompanyID, PMyear}) m->addItems({QStringLiteral("Alles"), QStringLiteral("Niet gemapt")});
  LBgrbbal = new QLabel(QStringLiteral("Journaalboeken"), this);
  LBgrbbal->setGeometry(20, 79, 225, 20);
  LBuitleg = new QLabel(QStringLiteral("Dubbelklikken om omschrijving aan te passen."), this);
  LBuitleg->setGeometry(227, 79, 380, 20);
  LBjournaalBAL = new QTreeWidget(this);
  LBjournaalBAL->setGeometry(20, 102, 587, 440);
  LBjournaalBAL->setRootIsDecorated(false);
  LBjournaalBAL->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LBjournaalBAL->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBjournaalBAL->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LBjournaalBAL->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LBjournaalBAL->setColumnCount(1);
  LBjournaalBAL->setHeaderHidden(true);
  LBjournaalBAL->setContextMenuPolicy(Qt::CustomContextMenu);
  PBannuleren = new QPushButton(QStringLiteral("OK"), this);
  PBannuleren->setGeometry(466, 569, 132, 20);
  PBannuleren->setAutoDefault(false);
  // Tab goes from the list to the button, then to the company menu and on to the year menu.
  setTabOrder(LBjournaalBAL, PBannuleren);
  setTabOrder(PBannuleren, PMcompanyID);
  setTabOrder(PMcompanyID, PMyear);

  // Closing is all this button does, as each change has been stored by then.
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::close);
  connect(PMcompanyID, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(); });
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(); });
  // The row under the pointer at the double-click; a click beside the rows
  // reaches no item.
  connect(LBjournaalBAL, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* row, int) { RenameRow(row); });
  connect(LBjournaalBAL, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowContextMenu(at); });

  EventOpen();
}

void WindowJOURNAL::ShowModal() {
  WindowJOURNAL window;
  window.exec();
}

// bStart keeps ChoiceChanged quiet while the menus are filled; otherwise each signal could start a
// load for a half-filled pair of menus. The single load follows once both are complete.
void WindowJOURNAL::EventOpen() {
  bStart = true;
  FillCompanyYearMenus(PMcompanyID, PMyear, editors::LoadJournalChoices(WorkingDatabase()));
  bStart = false;
  TakeChoice();
  LoadJOURNAAL();
}

// Keeps the text and index of both menus. Loading and renaming use the remembered texts, so this
// has to run before LoadJOURNAAL.
void WindowJOURNAL::TakeChoice() {
  const MenuChoice company = ChosenEntry(PMcompanyID), year = ChosenEntry(PMyear);
  sSELcompanyID = company.text, iSELcompanyID = company.index;
  sSELyear = year.text, iSELyear = year.index;
}

// Reloads without asking anything first, since no unsaved edits can be lost.
void WindowJOURNAL::ChoiceChanged() {
  if (bStart) return;
  TakeChoice();
  LoadJOURNAAL();
}

// Builds the list anew from the database. The old row items and the selection do not survive, so
// callers must not hold on to a row across this call.
void WindowJOURNAL::LoadJOURNAAL() {
  ResetList(LBjournaalBAL, {QStringLiteral("Dagboeknr."), QStringLiteral("Dagboeknaam"), QStringLiteral("Dagboektype")},
            {80, 200, 30});
  for (const auto& j : editors::LoadJournals(WorkingDatabase(), sSELcompanyID, sSELyear)) {
    auto* row = new QTreeWidgetItem(LBjournaalBAL, {QString::fromStdString(j.jrnID), QString::fromStdString(j.desc),
                                                    QString::fromStdString(j.jrnTp)});
    // The type's name as the tooltip of its cell.
    const auto name = editors::JournalTypeName(j.jrnTp);
    // Passing the length along with the pointer means the name needs no terminating zero. A type
    // without a name gets no tooltip.
    if (!name.empty()) row->setToolTip(2, QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  }
}

// Finds the journal by the number in column 0 together with the remembered company and year. An
// empty answer leaves the name alone, and the cell changes only after the database has accepted
// the new text.
void WindowJOURNAL::RenameRow(QTreeWidgetItem* row) {
  if (!row) return;
  const std::string old = Text(row, 1);
  const std::string answer = AskTextInput("Pas omschrijving aan:", old);
  if (answer.empty()) return;
  if (auto failure = editors::UpdateJournalName(WorkingDatabase(), Text(row, 0), sSELcompanyID, sSELyear, answer)) {
    // The row keeps the stored name rather than one that was refused.
    Notifier().Message("Fout bij opslaan: " + *failure);
    return;
  }
  row->setText(1, QString::fromStdString(answer));
}

// The position merely places the menu; the deletion works on the selected rows. A dismissed menu
// returns null and so deletes nothing.
void WindowJOURNAL::ShowContextMenu(const QPoint& at) {
  QMenu menu(this);
  QAction* remove = menu.addAction(QString::fromUtf8(kDeleteEntry));
  if (menu.exec(LBjournaalBAL->viewport()->mapToGlobal(at)) == remove) DeleteSelectedJournals();
}

void WindowJOURNAL::DeleteSelectedJournals() {
  // Collected first: a deletion rebuilds the list, which drops the selection.
  std::vector<std::string> selected;
  for (int i = 0; i < LBjournaalBAL->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = LBjournaalBAL->topLevelItem(i);
    // The numbers are stripped of surrounding spaces before they are used to find the journals.
    if (row->isSelected()) selected.push_back(row->text(0).trimmed().toStdString());
  }
  if (selected.empty()) return;
  // The year goes before the company here, the reverse of LoadJournals. Both are strings, so
  // swapping them would compile without complaint.
  const bool deleted = editors::DeleteJournalsWithTransactions(
      WorkingDatabase(), selected, PMyear->currentText().toStdString(), PMcompanyID->currentText().toStdString(),
      Notifier(), [this](const std::string& explanation) { return ConfirmJournalDeletion(this, explanation); });
  // One reload after the whole batch; when nothing was deleted the list and its selection stay as
  // they are.
  if (deleted) LoadJOURNAAL();
}

// Deletes a single journal named by the caller, whose year and company need not be those in the
// menus. The reload still shows the menus' remembered choice. Returns whether the deletion took
// place, after the same confirmation as the batch.
bool WindowJOURNAL::VerwijderDagboekMetTransacties(const std::string& jrnID, const std::string& fiscalYear,
                                                   const std::string& companyIdent) {
  const bool deleted = editors::DeleteJournalWithTransactions(
      WorkingDatabase(), jrnID, fiscalYear, companyIdent, Notifier(),
      [this](const std::string& explanation) { return ConfirmJournalDeletion(this, explanation); });
  if (deleted) LoadJOURNAAL();
  return deleted;
}

bool ConfirmJournalDeletion(QWidget* parent, const std::string& explanation) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setText(QStringLiteral("Bevestiging verwijderen"));
  box.setInformativeText(QString::fromStdString(explanation));
  QPushButton* remove = box.addButton(QStringLiteral("Verwijderen"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Annuleren"), QMessageBox::RejectRole);
  // Enter and Escape both land on "Annuleren", so a deletion takes a deliberate choice of the
  // other button.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  // Compares the button itself, so any other way of closing the box counts as a refusal.
  return box.clickedButton() == remove;
}

}  // namespace sorvex::ui
