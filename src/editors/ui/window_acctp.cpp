/*
 * Sorts the ledger accounts of one company and fiscal year into a balance list and a result list
 * and writes that division to the working database. The constructor builds the controls and ends
 * in EventOpen, which fills the two menus and loads the lists. Moves between the lists exist on
 * screen alone and set bChanged until UpdateACCtp stores them, while renames and renumbers go to
 * the database first and then to the row. The remembered choice (sSEL..., iSEL...) tells which
 * company and year the lists show, so pending moves must be saved or dropped before TakeChoice
 * replaces it. bStart silences the menu handlers while code changes the menus.
 */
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
#include "core/ui/anchor_layout.h"
#include "core/ui/fit_captions.h"
#include "core/ui/unsaved_changes_guard.h"
#include "core/ui/text_input_window.h"
#include "core/ui/widget_makers.h"
#include "core/user_notifier.h"
#include "editors/account_editor.h"
#include "editors/ui/company_year_menus.h"

namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

std::filesystem::path WorkingDatabase() { return DF::fappDATA / "data.sqlite"; }

QTreeWidget* List(QWidget* parent, int x, int y, int w, int h) {
  auto* list = new QTreeWidget(parent);
  list->setGeometry(x, y, w, h);
  list->setRootIsDecorated(false);
  // Several rows can be selected at once, which is what MoveSelected works on.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnCount(1);
  list->setHeaderHidden(true);
  return list;
}

// Collects column 0, the account number, in row order; an empty list gives an empty vector.
// UpdateACCtp relies on that column holding the number as the database knows it.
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

  LBmapnotmap = MakeLabel(this, "Gemapt Ja/Nee:", 20, 11, 100, 20, true);
  LBcompanyID = MakeLabel(this, "CompanyID:", 227, 11, 100, 20, true);
  LByear = MakeLabel(this, "Boekjaar:", 434, 11, 100, 20, true);
  LBuitleg = MakeLabel(this, "Dubbelklikken om omschrijving aan te passen.", 703, 20, 261, 20, false, true);
  PMgrbtoonkeuze = new QComboBox(this);
  PMgrbtoonkeuze->setGeometry(20, 38, 174, 20);
  PMgrbtoonkeuze->addItems({QStringLiteral("Alles"), QStringLiteral("Zonder Tp P/B")});
  PMcompanyID = new QComboBox(this);
  PMcompanyID->setGeometry(227, 38, 173, 20);
  PMyear = new QComboBox(this);
  PMyear->setGeometry(434, 38, 173, 20);
  // Added before the connects below, so these entries do not reach ChoiceChanged.
  for (QComboBox* m : {PMcompanyID, PMyear}) m->addItems({QStringLiteral("Alles"), QStringLiteral("Niet gemapt")});
  LBgrbbal = MakeLabel(this, "Balansrekeningen:", 20, 79, 225, 20, false);
  LBgrbres = MakeLabel(this, "Resultaatrekeningen:", 553, 79, 225, 20, false);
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
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one of them.
  for (QPushButton* b : {PBremoveField, PBaddField, PBopslaan, PBannuleren}) b->setAutoDefault(false);
  {
    // Resizing keeps each control at its distance to the edges it is tied to.
    FitCaptions(this);
    // The size must be the one the geometries above were laid out for, since the edge distances
    // follow from it.
    auto* anchors = new AnchorLayout(this, QSize(1046, 616));
    for (QWidget* w : {static_cast<QWidget*>(LBmapnotmap), static_cast<QWidget*>(LBcompanyID),
                       static_cast<QWidget*>(LByear), static_cast<QWidget*>(LBuitleg),
                       static_cast<QWidget*>(PMgrbtoonkeuze), static_cast<QWidget*>(PMcompanyID),
                       static_cast<QWidget*>(PMyear), static_cast<QWidget*>(LBgrbbal), static_cast<QWidget*>(LBgrbres),
                       static_cast<QWidget*>(PBremoveField), static_cast<QWidget*>(PBaddField)})
      anchors->Anchor(w, kAnchorLeft | kAnchorTop);
    anchors->Anchor(LBgrootboekBAL, kAnchorLeft | kAnchorTop | kAnchorBottom);
    // Tied to both sides, this list takes up the extra width: its right edge stays 1046 - (553 +
    // 450) = 43 from the window's, so a window 100 wider gives a list of 550 instead of 450. The
    // balance list keeps its 438 and grows in height only, which leaves the move buttons fitting
    // between the two.
    anchors->Anchor(LBgrootboekRES, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
    anchors->Anchor(PBopslaan, kAnchorRight | kAnchorBottom);
    anchors->Anchor(PBannuleren, kAnchorRight | kAnchorBottom);
  }

  // The handler gets the menu that moved, so that it can put that one back when the user cancels.
  connect(PMcompanyID, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(PMcompanyID); });
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(PMyear); });
  for (QTreeWidget* list : {LBgrootboekBAL, LBgrootboekRES})
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) { RenameRow(row); });
  connect(LBgrootboekBAL, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowContextMenu(at); });
  connect(PBremoveField, &QPushButton::clicked, this, [this] { MoveSelected(LBgrootboekBAL, LBgrootboekRES); });
  connect(PBaddField, &QPushButton::clicked, this, [this] { MoveSelected(LBgrootboekRES, LBgrootboekBAL); });
  connect(PBopslaan, &QPushButton::clicked, this, [this] { UpdateAuditfile(); });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::close);
  // Both callbacks look at the window at the moment they are called. Saving goes through
  // UpdateACCtp and not UpdateAuditfile, so kUpdateQuestion is not put on top of the guard's own
  // handling.
  closeGuard = new UnsavedChangesGuard(this, [this] { return bChanged; }, [this] { return UpdateACCtp(); });

  // Comes last because it uses the menus and lists created above.
  EventOpen();
}

void WindowACCTP::ShowModal() {
  WindowACCTP window;
  window.exec();
}

// Filling the menus can emit currentIndexChanged several times. With bStart set those signals are
// ignored, and the lists are loaded once, after both menus have their final entries.
void WindowACCTP::EventOpen() {
  bStart = true;
  FillCompanyYearMenus(PMcompanyID, PMyear, editors::LoadAccountChoices(WorkingDatabase()));
  bStart = false;
  TakeChoice();
  LoadGrootboek();
}

// Copies the menus' current entries into the fields. The texts select the records to read and
// write, the indexes let ChoiceChanged restore a menu. Between a menu change and this call the
// fields still describe the lists on screen.
void WindowACCTP::TakeChoice() {
  const MenuChoice company = ChosenEntry(PMcompanyID), year = ChosenEntry(PMyear);
  sSELcompanyID = company.text, iSELcompanyID = company.index;
  sSELyear = year.text, iSELyear = year.index;
}

// Rebuilds both lists from the database for the remembered choice, so moves not yet written
// disappear. bChanged is not touched here; ChoiceChanged settles it before calling.
void WindowACCTP::LoadGrootboek() {
  const QStringList heads{QStringLiteral("Grbnr."), QStringLiteral("Grootboeknaam"),
                          QStringLiteral("Balans/Resultaat")};
  for (QTreeWidget* list : {LBgrootboekBAL, LBgrootboekRES}) ResetList(list, heads, {80, 200, 30});
  const bool untypedOnly = PMgrbtoonkeuze->currentText() == QStringLiteral("Zonder Tp P/B");
  const auto lists = editors::LoadLedgerAccounts(WorkingDatabase(), sSELcompanyID, sSELyear, untypedOnly);
  // Pairs each set of rows with its list so one loop fills both. The new items belong to the list
  // given as their parent.
  for (const auto& [rows, list] : {std::pair{&lists.balance, LBgrootboekBAL}, std::pair{&lists.result, LBgrootboekRES}})
    for (const auto& r : *rows)
      new QTreeWidgetItem(list, {QString::fromStdString(r.accID), QString::fromStdString(r.accDesc),
                                 QString::fromStdString(r.accTp)});
}

// The list a row stands in decides its type, not the text in its third column: with 1000 on the
// left and 8000 on the right, the call receives {"1000"} as balance and {"8000"} as result
// accounts. Accounts that are not in the lists are not passed on.
bool WindowACCTP::UpdateACCtp() {
  if (auto failure = editors::WriteAccountTypes(WorkingDatabase(), sSELcompanyID, sSELyear, Numbers(LBgrootboekBAL),
                                                Numbers(LBgrootboekRES))) {
    // The moves stay in the lists and stay marked as not written.
    Notifier().Message("Er is een fout opgetreden bij het bijwerken: " + *failure);
    return false;
  }
  bChanged = false;
  Notifier().Message(kUpdated);
  return true;
}

bool WindowACCTP::UpdateAuditfile() {
  // Declining writes nothing and leaves bChanged as it was, so the moves still count as pending.
  if (!Notifier().Confirm(kUpdateQuestion)) return false;
  return UpdateACCtp();
}

// By the time this runs the menu already shows the new entry, while the fields and lists still
// belong to the old one. Each path ends with them in agreement again: either the new choice is
// taken and loaded, or the menu goes back.
void WindowACCTP::ChoiceChanged(QComboBox* menu) {
  if (bStart) return;
  const bool company = menu == PMcompanyID;
  auto goBack = [&] {
    // Back to the choice the lists still show, without asking again.
    bStart = true;
    // Restoring the index emits the signal that leads here, hence bStart around it. Only the menu
    // that moved needs this; the other still matches its remembered index.
    menu->setCurrentIndex(static_cast<int>(company ? iSELcompanyID : iSELyear));
    bStart = false;
  };
  if (!bChanged) {
    TakeChoice();
    LoadGrootboek();
    return;
  }
  QMessageBox box(this);
  box.setIcon(QMessageBox::Warning);
  box.setText(QStringLiteral("U heeft wijzigingen gemaakt. Wilt u eerst de Auditfile updaten?"));
  box.setInformativeText(QStringLiteral("Als u niet aanpast dan raakt u wijzigingen kwijt. "));
  QPushButton* save = box.addButton(QStringLiteral("Opslaan"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Niet opslaan"), QMessageBox::DestructiveRole);
  // Cancel also serves as the answer to Escape, so closing the question ends in goBack.
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(save);
  box.exec();
  if (box.clickedButton() == save) {
    // A refused save keeps the moves on screen rather than losing them.
    if (!UpdateACCtp()) return goBack();
    // Must follow the save: UpdateACCtp writes under sSELcompanyID and sSELyear, and taking the
    // new choice first would store the moves under the wrong company or year.
    TakeChoice();
    LoadGrootboek();
  } else if (box.clickedButton() == discard) {
    // Cleared by hand because the reload leaves the mark alone; still set, it would make the next
    // menu change ask about moves that are gone.
    bChanged = false;
    TakeChoice();
    LoadGrootboek();
  } else {
    goBack();
  }
}

// An empty answer changes nothing. The database is updated first and the cell after it, so a
// failed update leaves the old name on screen. bChanged stays out of it, as nothing is left to
// write.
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

// The cell changes only on the outcome Renumbered, because later renames and UpdateACCtp use its
// text to find the account.
void WindowACCTP::RenumberRow(QTreeWidgetItem* row) {
  if (!row) return;
  const std::string answer = AskTextInput("Pas AccID aan:", row->text(0).toStdString());
  if (answer.empty()) return;
  if (editors::RenumberAccount(WorkingDatabase(), row->text(0).toStdString(), answer, sSELcompanyID, sSELyear,
                               Notifier()) == editors::RenumberOutcome::Renumbered)
    row->setText(0, QString::fromStdString(answer));
}

// The position is relative to the list's viewport, which is why that widget maps it to the screen.
// Below the last row itemAt gives null: the menu still appears, but its entries then do nothing. A
// dismissed menu returns null and matches neither entry.
void WindowACCTP::ShowContextMenu(const QPoint& at) {
  QTreeWidgetItem* row = LBgrootboekBAL->itemAt(at);
  const int column = LBgrootboekBAL->columnAt(at.x());
  QMenu menu(this);
  QAction* renumber = menu.addAction(QString::fromUtf8(kRenumberEntry));
  QAction* copy = menu.addAction(QString::fromUtf8(kCopyEntry));
  QAction* chosen = menu.exec(LBgrootboekBAL->viewport()->mapToGlobal(at));
  if (!row) return;
  if (chosen == renumber) RenumberRow(row);
  // columnAt gives -1 to the right of the last column, where there is no cell to copy.
  if (chosen == copy && column >= 0) QApplication::clipboard()->setText(row->text(column));
}

// Appends copies of the selected rows to the other list in their existing order, then removes the
// originals. Without a selection bChanged keeps its value.
void WindowACCTP::MoveSelected(QTreeWidget* from, QTreeWidget* to) {
  for (int i = 0; i < from->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = from->topLevelItem(i);
    if (!row->isSelected()) continue;
    new QTreeWidgetItem(to, {row->text(0), row->text(1), row->text(2)});
    bChanged = true;
  }
  // Runs backwards because each removal shifts the rows below it. With rows 1 and 2 selected it
  // removes 2, then 1; counting up, removing 1 would turn row 2 into row 1 and skip it.
  // takeTopLevelItem hands over ownership, so the item has to be deleted here.
  for (int i = from->topLevelItemCount() - 1; i >= 0; --i)
    if (from->topLevelItem(i)->isSelected()) delete from->takeTopLevelItem(i);
}

}  // namespace sorvex::ui
