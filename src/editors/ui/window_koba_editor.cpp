/*
 * Shows the external trial balance of one company and year beside a lazily loaded tree of mapping
 * codes, and turns user actions into calls on the editors functions for the working database.
 * Changes go straight to the database and the list is then read again, except after a drop, which
 * updates the mapped cells in place. A drag leaves its row numbers and account IDs in mDragRows
 * and mDragAccIDs of the window, where the drop handler of the tree picks them up. While the
 * window opens, filling_ keeps the combo boxes from triggering reloads.
 */
#include "editors/ui/window_koba_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

#include "core/module_state.h"
#include "core/ui/fit_captions.h"
#include "core/ui/unsaved_changes_guard.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "core/ui/widget_makers.h"
#include "editors/company_year_choices.h"
#include "editors/ui/company_year_menus.h"
#include "editors/trial_balance_editor.h"

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

// Built anew at each call, so it follows the current value of fappDATA.
std::filesystem::path WorkingDatabase() { return DF::fappDATA / "data.sqlite"; }

// A radius of 12 on a 25 by 25 label rounds the square into a circle. It stays white until SetLamp
// gives it a colour.
QLabel* Lamp(QWidget* parent, int x, int y) {
  auto* l = new QLabel(parent);
  l->setGeometry(x, y, 25, 25);
  l->setStyleSheet(QStringLiteral("border: 2px solid black; border-radius: 12px; background: white;"));
  return l;
}

// A new style sheet replaces the old one as a whole, so the border and radius are repeated here;
// without them the lamp would become a plain coloured square.
void SetLamp(QLabel* lamp, bool green) {
  lamp->setStyleSheet(QStringLiteral("border: 2px solid black; border-radius: 12px; background: %1;")
                          .arg(green ? QStringLiteral("rgb(0,180,0)") : QStringLiteral("rgb(255,0,0)")));
}

// Halves the space around the window: on a 1920 by 1080 screen the 1158 by 684 editor lands at x =
// (1920 - 1158) / 2 = 381 and y = (1080 - 684) / 2 = 198. The window must have its final size
// before the call.
void Centre(QWidget* w) {
  const QScreen* screen = QApplication::primaryScreen();
  if (!screen) return;
  const QSize s = screen->size();
  w->move(static_cast<int>((s.width() - w->width()) / 2.0), static_cast<int>((s.height() - w->height()) / 2.0));
}

}  // namespace

// ---- the lists ----

KobaList::KobaList(WindowKOBAeditor* window, QWidget* parent) : QTreeWidget(parent), window_(window) {
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

// DragRows collects the accounts first, and no drag starts when it finds none. The row number of
// the current item is its fallback; -1 stands for no current item and makes it refuse.
void KobaList::startDrag(Qt::DropActions) {
  QTreeWidgetItem* current = currentItem();
  if (!window_->DragRows(current ? indexOfTopLevelItem(current) : -1)) return;
  auto* mime = new QMimeData;
  const auto& ids = window_->mDragAccIDs;
  // One account travels under its own ID, three accounts as "3 rekeningen".
  mime->setText(ids.size() == 1 ? QString::fromStdString(ids.front())
                                : QString::number(ids.size()) + QStringLiteral(" rekeningen"));
  // The payload is just a count. The tree tests that the format is present and takes the accounts
  // from the window, so both vectors must stay filled until the drop is handled.
  mime->setData(WindowKOBAeditor::kDragFormat, QByteArray::number(static_cast<qlonglong>(ids.size())));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // exec returns after the drag has ended, so a drop on the tree runs DropOnRow inside this call,
  // before the EndDrag below.
  drag->exec(Qt::CopyAction);
  // A drag that ended anywhere else leaves nothing behind for a later drop.
  window_->EndDrag();
}

MappingTree::MappingTree(WindowKOBAeditor* window, QWidget* parent) : QTreeWidget(parent), window_(window) {
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

// The source is checked as well as the format, because the accounts are held by the window whose
// list began the drag. For a drag from another application source() is null and the test fails.
void MappingTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(WindowKOBAeditor::kDragFormat) && event->source() == window_->LBkoba)
    event->acceptProposedAction();
  else
    event->ignore();
}

// Repeats the test of dragEnterEvent, since the base class would judge by the MIME types of its
// own model, which do not include kDragFormat.
void MappingTree::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(WindowKOBAeditor::kDragFormat) && event->source() == window_->LBkoba)
    event->acceptProposedAction();
  else
    event->ignore();
}

void MappingTree::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasFormat(WindowKOBAeditor::kDragFormat) || event->source() != window_->LBkoba) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* row = itemAt(event->position().toPoint());
  // Only a drop on a row itself, not between rows.
  if (row && dropIndicatorPosition() == QAbstractItemView::OnItem) window_->DropOnRow(row);
  event->acceptProposedAction();
}

// ---- the window ----

WindowKOBAeditor::WindowKOBAeditor(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Externe kolommenbalans editor"));
  setFixedSize(1158, 684);
  setModal(true);
  // CustomizeWindowHint removes the default title bar buttons, so just the title and the close
  // button remain beside the fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  LBkoba = new KobaList(this, this);
  LBkoba->setGeometry(20, 175, 837, 455);
  LBkoba->setRootIsDecorated(false);
  LBkoba->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Keeps Qt from opening its own cell editor on a double click, which would change the text
  // without the database; EditCell handles the double click instead.
  LBkoba->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBkoba->setColumnCount(1);
  LBkoba->setHeaderHidden(true);
  LBkoba->setContextMenuPolicy(Qt::CustomContextMenu);
  PBok = MakeButton(this, "OK", 1029, 642, 109, 22);
  PMcompanyID = new QComboBox(this);
  PMcompanyID->setGeometry(20, 30, 173, 20);
  LBcompanyID = MakeLabel(this, "CompanyID:", 20, 7, 100, 20, true);
  LByear = MakeLabel(this, "Boekjaar:", 20, 62, 100, 20, true);
  PMyear = new QComboBox(this);
  PMyear->setGeometry(20, 87, 173, 20);
  PBimporteerKOBA = MakeButton(this, "Importeer KOBA", 246, 22, 184, 22);
  QFont bold = PBimporteerKOBA->font();
  bold.setBold(true);
  PBimporteerKOBA->setFont(bold);
  LBmapping = MakeLabel(this, "Mapping soort:", 20, 119, 100, 20, true);
  PMgroup = new QComboBox(this);
  PMgroup->setGeometry(20, 143, 173, 20);
  for (QComboBox* m : {PMcompanyID, PMyear, PMgroup})
    m->addItems({QStringLiteral("Alles"), QStringLiteral("Niet gemapt")});
  OvalCY = Lamp(this, 713, 20);
  LBCY = MakeLabel(this, "", 751, 23, 138, 20, false);
  OvalPY = Lamp(this, 713, 62);
  LBPY = MakeLabel(this, "", 751, 63, 138, 20, false);
  PBaanvullenNUL = MakeButton(this, "Voorloopnullen toevoegen", 246, 55, 184, 34);
  PBgetallen1000 = MakeButton(this, "Getallen x 1.000", 246, 112, 184, 34);
  LBmapgroup = new MappingTree(this, this);
  LBmapgroup->setGeometry(869, 175, 277, 455);
  LBmapgroup->setHeaderHidden(true);
  LBmapgroup->setColumnCount(1);
  LBmapgroup->setSelectionMode(QAbstractItemView::SingleSelection);
  LBmapgroup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // Closing needs no save step, because changes are handed to the database functions as they are
  // made.
  connect(PBok, &QPushButton::clicked, this, &QDialog::close);
  connect(PMcompanyID, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) SHOWkobaInLB();
  });
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) SHOWkobaInLB();
  });
  // Another group shows its own codes.
  connect(PMgroup, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    VulLBmapgroupMetMappings(Group());
    SHOWkobaInLB();
  });
  connect(LBkoba, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int col) { EditCell(row, col); });
  // The position arrives in viewport coordinates, hence the mapping through the viewport. A
  // dismissed menu returns null, which matches neither action.
  connect(LBkoba, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Regel verwijderen"));
    QAction* add = menu.addAction(QStringLiteral("Regel toevoegen"));
    QAction* chosen = menu.exec(LBkoba->viewport()->mapToGlobal(at));
    if (chosen == remove) DeleteSelectedRow();
    if (chosen == add) AddRow();
  });
  connect(LBmapgroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { ExpandRow(row); });
  connect(LBmapgroup, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) { CollapseRow(row); });
  connect(PBimporteerKOBA, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Selecteer kolommenbalans (mapping) bestand"), QString(),
        QStringLiteral("Comma Separated Values (*.csv);;Excel 97-2003 (*.xls);;Excel Workbook (*.xlsx)"));
    if (file.isEmpty()) {
      Notifier().Message("Geen bestand geselecteerd.");
      SHOWkobaInLB();
      return;
    }
    ImportFile(file.toStdString());
  });
  connect(PBaanvullenNUL, &QPushButton::clicked, this, [this] { PadAccounts(); });
  connect(PBgetallen1000, &QPushButton::clicked, this, [this] { MultiplyAmounts(); });

  new UnsavedChangesGuard(this, {}, {});  // Escape presses no button
  // Has to come last: it fills and reads the widgets created above.
  EventOpen();
}

// Returns a reference, so the program installs an importer by assigning to the result. The static
// is created on the first call and stays empty until then, which ImportFile tests for.
std::function<void(const std::filesystem::path&, const TrialBalanceKey&)>& WindowKOBAeditor::TrialBalanceImporter() {
  static std::function<void(const std::filesystem::path&, const TrialBalanceKey&)> importer;
  return importer;
}

void WindowKOBAeditor::ShowModal() {
  WindowKOBAeditor window;
  window.exec();
}

// The texts shown in the combo boxes are themselves the keys passed to the database functions, so
// changing how an entry is worded changes which rows are read and written.
std::string WindowKOBAeditor::Company() const { return PMcompanyID->currentText().toStdString(); }
std::string WindowKOBAeditor::Year() const { return PMyear->currentText().toStdString(); }
std::string WindowKOBAeditor::Group() const { return PMgroup->currentText().toStdString(); }

// The combo boxes are filled before the tree and the list are loaded, because both loads take
// their keys from the current selections.
void WindowKOBAeditor::EventOpen() {
  Centre(this);
  // Filling a combo box changes its index and fires its handler. With the flag set those handlers
  // return at once, and the two loads below run a single time with all selections in place.
  filling_ = true;
  UpdateBoxen();
  UpdatePMgroup();
  filling_ = false;
  VulLBmapgroupMetMappings(Group());
  SHOWkobaInLB();
}

void WindowKOBAeditor::UpdateBoxen() {
  FillCompanyYearMenus(PMcompanyID, PMyear, editors::LoadCompanyYearChoices(WorkingDatabase(), "Grootboek"));
}

// The old entries are cleared after the groups have been loaded, so a failed load leaves the combo
// box as it was.
void WindowKOBAeditor::UpdatePMgroup() {
  const auto groups = editors::LoadMappingGroups(Notifier());
  if (!groups) return;
  PMgroup->clear();
  for (const auto& g : *groups) PMgroup->addItem(QString::fromStdString(g));
  if (PMgroup->count() > 0) PMgroup->setCurrentIndex(0);
}

// Draws the rows, sums and lamps from a single LoadTrialBalance result, so they agree with each
// other. The chosen group plays no part in the query.
void WindowKOBAeditor::SHOWkobaInLB() {
  ResetList(LBkoba,
            {QStringLiteral("accID"), QStringLiteral("accDesc"), QStringLiteral("Mappingnr"),
             QStringLiteral("Bedrag BJ"), QStringLiteral("Bedrag VJ")},
            {100, 300, 150, 120, 120});
  const editors::TrialBalanceView view = editors::LoadTrialBalance(WorkingDatabase(), Company(), Year());
  for (const auto& r : view.rows) {
    auto* row = new QTreeWidgetItem(
        LBkoba, {QString::fromStdString(r.accID), QString::fromStdString(r.accDesc), QString::fromStdString(r.mapping),
                 QString::fromStdString(editors::TrialBalanceCell(r.current)),
                 QString::fromStdString(editors::TrialBalanceCell(r.previous))});
    // Columns 3 and 4 hold the amounts; right alignment keeps their digits in line.
    row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
  }
  dCurrentYR = view.sumCurrent;
  dPreviousYR = view.sumPrevious;
  LBCY->setText(QStringLiteral("Som huidig jaar: ") + QString::fromStdString(editors::TrialBalanceSum(dCurrentYR)));
  LBPY->setText(QStringLiteral("Som vorig jaar: ") + QString::fromStdString(editors::TrialBalanceSum(dPreviousYR)));
  FitCaption(LBCY);
  FitCaption(LBPY);
  // Each year is judged by its own sum, so one lamp can be green while the other is red.
  SetLamp(OvalCY, editors::Balanced(dCurrentYR));
  SetLamp(OvalPY, editors::Balanced(dPreviousYR));
}

// Adds one level of codes under the parent, or at the top of the tree when parent is null. Each
// row stores its code, level and group, so ExpandRow can load the next level from the row alone.
void WindowKOBAeditor::AddCodes(QTreeWidgetItem* parent, const std::string& group, std::int64_t level,
                                const std::string& code) {
  for (const auto& m : editors::LoadMappingChildren(group, code, level, Notifier())) {
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(LBmapgroup);
    row->setText(0, QString::fromStdString(m.description));
    row->setData(0, kCodeRole, QString::fromStdString(m.code));
    // Top rows are recorded as level 1 whatever the loaded record says, because ExpandRow derives
    // the next level from this number.
    row->setData(0, kLevelRole, static_cast<qlonglong>(parent ? m.level : 1));
    row->setData(0, kGroupRole, QString::fromStdString(group));
    // Levels 1 to 3 can be opened and level 4 is the last. The forced indicator is needed because
    // Qt shows no arrow on a row whose children have not been loaded yet.
    const bool folder = (parent ? m.level : 1) < 4;
    row->setData(0, kLoadedRole, false);
    if (folder) row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

void WindowKOBAeditor::VulLBmapgroupMetMappings(const std::string& group) {
  LBmapgroup->clear();
  AddCodes(nullptr, group, 1, "");
}

// Loads the children on the first expansion. A level 2 row, for example, asks for level 3 under
// its own code. The row is marked as loaded even when nothing was found, so a repeated signal does
// not query again.
void WindowKOBAeditor::ExpandRow(QTreeWidgetItem* row) {
  if (!row || row->data(0, kLoadedRole).toBool()) return;
  const std::int64_t level = row->data(0, kLevelRole).toLongLong();
  if (level >= 1 && level <= 3)
    AddCodes(row, row->data(0, kGroupRole).toString().toStdString(), level + 1,
             row->data(0, kCodeRole).toString().toStdString());
  row->setData(0, kLoadedRole, true);
}

void WindowKOBAeditor::CollapseRow(QTreeWidgetItem* row) {
  if (!row) return;
  // Read again at the next expansion, so codes changed meanwhile show.
  qDeleteAll(row->takeChildren());
  // Without this reset the next expansion would return early and show an empty branch.
  row->setData(0, kLoadedRole, false);
}

// Columns 0 to 2 can be edited; a double click on an amount does nothing. The check also keeps the
// index within the three prompts.
void WindowKOBAeditor::EditCell(QTreeWidgetItem* row, int column) {
  if (!row || column < 0 || column > 2) return;
  static const char* prompts[] = {"Pas rekeningnummer aan:", "Pas rekeningomschrijving aan:", "Pas mapping aan:"};
  const std::string answer = AskTextInput(prompts[column], row->text(column).toStdString());
  // An empty answer leaves the row as it is, so a cell cannot be blanked this way.
  if (answer.empty()) return;
  const auto field = column == 0   ? editors::TrialBalanceField::AccID
                     : column == 1 ? editors::TrialBalanceField::AccDesc
                                   : editors::TrialBalanceField::Mapping;
  // The row is found by the account ID still shown in column 0. When the ID itself is edited, that
  // is the old ID and answer is the new one.
  editors::UpdateTrialBalanceRow(WorkingDatabase(), Company(), Year(), row->text(0).toStdString(), field, answer,
                                 Notifier());
  SHOWkobaInLB();
}

// Deletes one row even when more are selected. selectedItems promises no list order, so the lowest
// index is searched for: with rows 7, 2 and 5 selected, row 2 goes.
void WindowKOBAeditor::DeleteSelectedRow() {
  const auto selected = LBkoba->selectedItems();
  if (!selected.isEmpty()) {
    // The first selected row in list order.
    QTreeWidgetItem* first = selected.front();
    for (QTreeWidgetItem* r : selected)
      if (LBkoba->indexOfTopLevelItem(r) < LBkoba->indexOfTopLevelItem(first)) first = r;
    editors::DeleteTrialBalanceRow(WorkingDatabase(), Company(), Year(), first->text(0).toStdString(), Notifier());
  }
  SHOWkobaInLB();
}

// The dialog stores the row itself. The list is read again after a cancel too, since the result of
// exec is not examined.
void WindowKOBAeditor::AddRow() {
  WindowKOBAeditNWregel dialog(Company(), Year(), this);
  dialog.exec();
  SHOWkobaInLB();
}

// Hands the file to the installed importer with the current company, year and group as its key; an
// empty importer leads to the message instead.
void WindowKOBAeditor::ImportFile(const std::filesystem::path& file) {
  if (auto& importer = TrialBalanceImporter())
    importer(file, TrialBalanceKey{Company(), Year(), Group()});
  else
    Notifier().Message("Deze functie is in deze versie nog niet beschikbaar.");
  SHOWkobaInLB();
}

void WindowKOBAeditor::PadAccounts() {
  const std::string answer = AskTextInput("Wat is de lengte van AccID?", "0", "INT");
  // An empty answer or one without leading digits counts as 0, and the test below then skips the
  // padding. An answer of "8" gives a length of 8.
  const long long length = answer.empty() ? 0 : std::atoll(answer.c_str());
  if (length > 0) editors::PadTrialBalanceAccounts(WorkingDatabase(), Company(), Year(), length, Notifier());
  SHOWkobaInLB();
}

// The list is read again just when the function returns true; otherwise it stays as shown,
// selection included.
void WindowKOBAeditor::MultiplyAmounts() {
  if (editors::MultiplyTrialBalanceAmounts(WorkingDatabase(), Company(), Year(), Notifier())) SHOWkobaInLB();
}

// Fills both vectors in step: entry i of mDragRows is the list position of the account in entry i
// of mDragAccIDs. With rows 1 and 3 selected they become {1, 3} and the two matching IDs. Rows
// with a blank ID are skipped.
bool WindowKOBAeditor::DragRows(int startRow) {
  if (startRow < 0) return false;
  mDragRows.clear();
  mDragAccIDs.clear();
  for (int i = 0; i < LBkoba->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = LBkoba->topLevelItem(i);
    const std::string acc = row->text(0).trimmed().toStdString();
    if (row->isSelected() && !acc.empty()) {
      mDragRows.push_back(i);
      mDragAccIDs.push_back(acc);
    }
  }
  // With no usable selected row, the row the drag began on is taken alone, provided its ID is not
  // blank.
  if (mDragRows.empty()) {
    const std::string acc = LBkoba->topLevelItem(startRow)->text(0).trimmed().toStdString();
    if (acc.empty()) return false;
    mDragRows.push_back(startRow);
    mDragAccIDs.push_back(acc);
  }
  return true;
}

void WindowKOBAeditor::EndDrag() {
  mDragRows.clear();
  mDragAccIDs.clear();
}

// Maps the dragged accounts one by one. The result true means the drop was handled, not that each
// account was stored. A missing target or one with a blank code gives a beep and changes nothing.
bool WindowKOBAeditor::DropOnRow(QTreeWidgetItem* target) {
  const std::string mapping = target ? target->data(0, kCodeRole).toString().trimmed().toStdString() : std::string();
  if (mapping.empty()) {
    QApplication::beep();
    return false;
  }
  if (mDragRows.empty()) return false;
  for (size_t i = 0; i < mDragRows.size(); ++i) {
    // A returned text means failure. That account is reported and keeps its old mapping in the
    // list, while the loop goes on with the rest.
    if (auto failure = editors::SetTrialBalanceMapping(WorkingDatabase(), Company(), Year(), mDragAccIDs[i], mapping)) {
      Notifier().Message("Fout bij opslaan mapping: " + *failure);
      continue;
    }
    // The list shows a mapping only once it is stored.
    if (QTreeWidgetItem* row = LBkoba->topLevelItem(static_cast<int>(mDragRows[i])))
      row->setText(2, QString::fromStdString(mapping));
  }
  // Selects the dragged rows again, including a row that was dragged without being selected. This
  // must precede EndDrag, which empties mDragRows.
  LBkoba->clearSelection();
  for (auto r : mDragRows)
    if (QTreeWidgetItem* row = LBkoba->topLevelItem(static_cast<int>(r))) row->setSelected(true);
  EndDrag();
  return true;
}

// ---- the new-row dialog ----

WindowKOBAeditNWregel::WindowKOBAeditNWregel(const std::string& companyIdent, const std::string& fiscalYear,
                                             QWidget* parent)
    : QDialog(parent), company_(companyIdent), year_(fiscalYear) {
  setWindowTitle(QStringLiteral("Regel toevoegen"));
  setFixedSize(462, 302);
  setModal(true);
  // There is no close button in the title bar, so the dialog ends through its own buttons or
  // Escape.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  const char* labels[] = {"Rekeningnr (AccID)", "Rekeningomschrijving", "Mappingnr", "Saldo huidig jaar",
                          "Saldo vorig jaar"};
  // The four arrays run in parallel. For i = 1 the label sits at y = 87 with height 20 and its
  // field at y = 86 with height 22, so the field extends one pixel above and below.
  const int tops[] = {43, 87, 130, 172, 212};
  const int widths[] = {135, 249, 135, 135, 135};
  // Holds the addresses of the member pointers, so the loop sets the members themselves. A new
  // field needs an entry in each array and a higher loop limit.
  QLineEdit** fields[] = {&TFaccID, &TFaccDESC, &TFmappingnr, &TFhuidig, &TFvorig};
  for (int i = 0; i < 5; ++i) {
    MakeLabel(this, labels[i], 20, tops[i], 121, 20, false);
    *fields[i] = new QLineEdit(this);
    (*fields[i])->setGeometry(178, tops[i] - 1, widths[i], 22);
  }
  PBtoevoegen = MakeButton(this, "Toevoegen", 304, 260, 101, 22);
  PBannuleren = MakeButton(this, "Annuleren", 72, 260, 101, 22);
  FitCaptions(this);
  Centre(this);
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::reject);
  // The five texts are passed on as typed; AddTrialBalanceRow decides whether they make a valid
  // row.
  connect(PBtoevoegen, &QPushButton::clicked, this, [this] {
    const bool added = editors::AddTrialBalanceRow(
        WorkingDatabase(), company_, year_, TFaccID->text().toStdString(), TFaccDESC->text().toStdString(),
        TFmappingnr->text().toStdString(), TFhuidig->text().toStdString(), TFvorig->text().toStdString(), Notifier());
    if (added) accept();
    // A refused row keeps the dialog open with what was typed.
  });
}

}  // namespace sorvex::ui
