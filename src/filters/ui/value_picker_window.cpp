/*
 * Offers the distinct values of the field chosen in the filter dialog and hands the user's pick
 * back as one text in the dialog's sFilter. The constructor reads the values, so the table and the
 * field must be set before the window opens. The buttons move rows between the two lists, and OK
 * builds the answer from what the lists then hold. Cancelling leaves sFilter as it was.
 */
#include "filters/ui/value_picker_window.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QPushButton>

#include "core/module_state.h"
#include "core/ui/placed_widgets.h"
#include "filters/filter_dialog_state.h"
#include "filters/ui/filter_dialog.h"
#include "filters/value_picker.h"

namespace sorvex::filters::ui {

namespace {

// An undecorated tree serves as a flat list. Extended selection lets Move carry several rows at
// once.
QTreeWidget* ValueList(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, h);
  l->setColumnCount(1);
  l->setHeaderHidden(true);
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Thirty thousand rows stay quick with rows of one height.
  l->setUniformRowHeights(true);
  return l;
}

// The list takes ownership of the new item.
void Append(QTreeWidget* list, const QString& text) { list->addTopLevelItem(new QTreeWidgetItem(QStringList{text})); }

using sorvex::ui::PlacedButton;

// Returns the texts from top to bottom: the whole list, or just its selected rows.
std::vector<std::string> Rows(const QTreeWidget* list, bool selectedOnly) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if (!selectedOnly || item->isSelected()) out.push_back(item->text(0).toStdString());
  }
  return out;
}

// Copies first, from the top down, so the rows keep their order, and then removes from the bottom
// up. Taking a row shifts those below it: with rows 0 and 1 selected, an upward count would take
// row 0, find the old row 1 in its place and skip it. A taken item belongs to the caller, hence
// the delete.
void Move(QTreeWidget* from, QTreeWidget* to) {
  for (int i = 0; i < from->topLevelItemCount(); ++i)
    if (from->topLevelItem(i)->isSelected()) Append(to, from->topLevelItem(i)->text(0));
  for (int i = from->topLevelItemCount() - 1; i >= 0; --i)
    if (from->topLevelItem(i)->isSelected()) delete from->takeTopLevelItem(i);
}

}  // namespace

void WindowFilterSelWaarde::ShowModal(Filter* dialog) {
  WindowFilterSelWaarde picker(dialog);
  picker.exec();
}

WindowFilterSelWaarde::WindowFilterSelWaarde(Filter* dialog) : QDialog(dialog), dialog_(dialog) {
  setObjectName("WindowFilterSelWaarde");
  // Named after the button that opens it, never "Untitled".
  setWindowTitle("Selecteer waarden");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  Label1 = new QLabel("Waarden", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(20, 34, 100, 20);
  LBuniekwaarde = ValueList(this, "LBuniekwaarde", 20, 56, 190, 365);
  PBremoveField = PlacedButton(this, "PBremoveField", ">>", 231, 66, 80, 22);
  PBaddField = PlacedButton(this, "PBaddField", "<<", 231, 111, 80, 22);
  Label2 = new QLabel("Filter", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(333, 34, 100, 20);
  LBfilter = ValueList(this, "LBfilter", 333, 56, 197, 365);
  PBok = PlacedButton(this, "PBok", "OK", 70, 463, 140, 42);
  PBannuleren = PlacedButton(this, "PBannuleren", "Annuleren", 315, 463, 140, 42);
  setTabOrder(LBuniekwaarde, LBfilter);
  setTabOrder(LBfilter, PBok);
  setTabOrder(PBok, PBannuleren);
  setTabOrder(PBannuleren, PBremoveField);
  setTabOrder(PBremoveField, PBaddField);

  connect(PBremoveField, &QPushButton::clicked, this, [this] { Move(LBuniekwaarde, LBfilter); });
  connect(PBaddField, &QPushButton::clicked, this, [this] { Move(LBfilter, LBuniekwaarde); });
  connect(PBok, &QPushButton::clicked, this, [this] { PBok_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] { reject(); });

  // Open event: centred over the dialog, then the values of its field.
  if (dialog_) {
    const QRect g = dialog_->geometry();
    move(CentredEdge(g.left(), g.width(), kWidth, 0), CentredEdge(g.top(), g.height(), kHeight, 0));
  }
  for (QTreeWidget* l : {LBuniekwaarde, LBfilter}) {
    l->setHeaderLabels({"Veld"});
    l->setHeaderHidden(false);
  }
  // Without a dialog there is no field to read, so both lists stay empty.
  if (!dialog_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The leading colons matter: inside this namespace a bare Filter is the dialog class, while
  // sTabel belongs to the global Filter.
  const auto values = DistinctValues(DECLenFUNCTIES::fappDATA / "data.sqlite", DeclaratiesADF::sADFmainType.get(),
                                     ::Filter::sTabel, dialog_->SelectedField());
  // The rows are gathered first and added in one call, so the view handles one insertion and not
  // one per value.
  QList<QTreeWidgetItem*> rows;
  rows.reserve(static_cast<qsizetype>(values.size()));
  for (const std::string& v : values) rows << new QTreeWidgetItem(QStringList{QString::fromStdString(v)});
  LBuniekwaarde->addTopLevelItems(rows);
  QApplication::restoreOverrideCursor();
}

// Passes on everything in the right list plus the rows still selected on the left. With 100 and
// 200 on the right and 300 selected on the left, PickerAnswer receives {100, 200} and {300}. The
// answer is set before accept, so it is in place when ShowModal returns.
void WindowFilterSelWaarde::PBok_Action() {
  if (dialog_) dialog_->sFilter = PickerAnswer(Rows(LBfilter, false), Rows(LBuniekwaarde, true));
  accept();
}

}  // namespace sorvex::filters::ui
