/*
 * Lists the saved filters and lets the user store, choose or delete one. The shared text sSHARE
 * carries the definition in and out, and its content at construction fixes the mode: with text
 * only storing is enabled, without it only choosing. The caller must therefore set it before the
 * window is built and read it after exec returns. Storing empties it, choosing fills it, and a
 * database error is reported while the window stays open.
 */
#include "filters/ui/saved_filter_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "core/module_state.h"
#include "core/ui/placed_widgets.h"
#include "core/user_notifier.h"
#include "filters/filter_dialog_state.h"
#include "filters/saved_filters.h"

namespace sorvex::filters::ui {

namespace ADF = DeclaratiesADF;

namespace {

using sorvex::ui::PlacedButton;

// The main window, over which the manager centres itself.
QWidget* MainWindow(QWidget* fallback) {
  // The class is matched by its name through Qt's meta-object, so its header is not needed here.
  // Without a match the fallback, which may be null, is returned.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("Hoofdscherm")) return w;
  return fallback;
}

}  // namespace

void FILTERwindow::ShowModal(QWidget* parent) {
  FILTERwindow w(parent);
  w.exec();
}

FILTERwindow::FILTERwindow(QWidget* parent) : QDialog(parent) {
  setObjectName("FILTERwindow");
  setWindowTitle("Filters beheer");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  LBfilters = new QTableWidget(this);
  LBfilters->setObjectName("LBfilters");
  LBfilters->setGeometry(29, 30, 630, 305);
  LBfilters->verticalHeader()->hide();
  LBfilters->setSelectionMode(QAbstractItemView::SingleSelection);
  LBfilters->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBfilters->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBfilters->setDragDropMode(QAbstractItemView::NoDragDrop);
  LBfilters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PBchooseFILTER = PlacedButton(this, "PBchooseFILTER", "Kiezen", 24, 365, 116, 32);
  PBaddFILTER = PlacedButton(this, "PBaddFILTER", "Toevoegen", 198, 365, 116, 32);
  PBdeleteFILTER = PlacedButton(this, "PBdeleteFILTER", "Verwijderen", 383, 365, 116, 32);
  PBannuleren = PlacedButton(this, "PBannuleren", "Annuleren", 544, 365, 116, 32);
  LBnaam = new QLabel("Naam filter:", this);
  LBnaam->setObjectName("LBnaam");
  LBnaam->setGeometry(37, 425, 264, 20);
  TFnaam = new QLineEdit(this);
  TFnaam->setObjectName("TFnaam");
  TFnaam->setGeometry(313, 423, 346, 22);
  setTabOrder(LBfilters, PBaddFILTER);
  setTabOrder(PBaddFILTER, PBchooseFILTER);
  setTabOrder(PBchooseFILTER, PBdeleteFILTER);
  setTabOrder(PBdeleteFILTER, TFnaam);
  setTabOrder(TFnaam, PBannuleren);

  connect(PBaddFILTER, &QPushButton::clicked, this, [this] { PBaddFILTER_Action(); });
  connect(PBchooseFILTER, &QPushButton::clicked, this, [this] { PBchooseFILTER_Action(); });
  connect(PBdeleteFILTER, &QPushButton::clicked, this, [this] { PBdeleteFILTER_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] {
    // Emptied before the dialog ends, so the caller finds no definition after Annuleren in either
    // mode.
    ADF::sSHARE = std::string();
    reject();
  });

  // Open event.
  if (QWidget* main = MainWindow(parent); main && main != this) {
    // The size is fixed, so the constants can stand for this window's own measures before it has
    // been shown.
    const QRect g = main->geometry();
    move(CentredEdge(g.left(), g.width(), kWidth, 0), CentredEdge(g.top(), g.height(), kHeight, 0));
  }
  LBfilters->setColumnCount(3);
  LBfilters->setHorizontalHeaderLabels({"ID", "Naam", "Toev. datum"});
  LBfilters->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Room for the scroll bar is held back, and the last column takes the remainder after rounding:
  // 611 pixels inside become 61, 427 and 123.
  const int inner = LBfilters->width() - LBfilters->verticalScrollBar()->sizeHint().width() - 2;
  LBfilters->setColumnWidth(0, inner * 10 / 100);
  LBfilters->setColumnWidth(1, inner * 70 / 100);
  LBfilters->setColumnWidth(2, inner - inner * 10 / 100 - inner * 70 / 100);
  // Read once, at opening; later changes to sSHARE do not switch the buttons. Deleting is possible
  // in both modes.
  const bool saving = !ADF::sSHARE.get().empty();
  PBaddFILTER->setEnabled(saving);
  PBchooseFILTER->setEnabled(!saving);
  UpdateLBfilters();
}

// Empties the table before reading, so a failed read leaves an empty list with a message and no
// outdated rows. Column 0 must stay the code, because SelectedCode reads it back from there.
void FILTERwindow::UpdateLBfilters() {
  LBfilters->setRowCount(0);
  std::vector<SavedFilterRow> rows;
  try {
    rows = ListSavedFilters();
  } catch (const db::Error& e) {
    Notifier().Message(std::string("De opgeslagen filters konden niet worden gelezen: ") + e.what());
    return;
  }
  for (const SavedFilterRow& r : rows) {
    const int row = LBfilters->rowCount();
    LBfilters->insertRow(row);
    int col = 0;
    for (const std::string* cell : {&r.code, &r.name, &r.date})
      LBfilters->setItem(row, col++, new QTableWidgetItem(QString::fromStdString(*cell)));
  }
}

// Returns the code of the one row that can be selected, or an empty string when there is none;
// choosing and deleting both stop on an empty code.
std::string FILTERwindow::SelectedCode() const {
  const auto rows = LBfilters->selectionModel()->selectedRows();
  if (rows.isEmpty()) return {};
  const QTableWidgetItem* item = LBfilters->item(rows.first().row(), 0);
  return item ? item->text().toStdString() : std::string();
}

// A name is required. The definition leaves sSHARE only after it has been stored, because a retry
// after an error needs it again.
void FILTERwindow::PBaddFILTER_Action() {
  const std::string name = TFnaam->text().toStdString();
  if (name.empty()) {
    Notifier().Message(kFilterNameMissing);
    return;
  }
  try {
    AddSavedFilter(name, ADF::sSHARE.get(), TodayText());
  } catch (const db::Error& e) {
    // Stays open with the definition, so the user can try again or cancel.
    Notifier().Message(std::string("Het filter kon niet worden opgeslagen: ") + e.what());
    return;
  }
  ADF::sSHARE = std::string();
  accept();
}

// With no row selected, or no text found for the code, the window stays open and sSHARE is
// untouched. Otherwise the text is put there before accept, ready for the caller.
void FILTERwindow::PBchooseFILTER_Action() {
  const std::string code = SelectedCode();
  if (code.empty()) return;
  try {
    const std::optional<std::string> json = SavedFilterJson(code);
    if (!json) return;
    ADF::sSHARE = *json;
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Het filter kon niet worden gelezen: ") + e.what());
    return;
  }
  accept();
}

void FILTERwindow::PBdeleteFILTER_Action() {
  const std::string code = SelectedCode();
  if (code.empty()) return;
  try {
    DeleteSavedFilter(code);
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Het filter kon niet worden verwijderd: ") + e.what());
  }
  // Refreshes after a failure too, so the list shows what is still stored. With the selection then
  // cleared, a second press finds no code and deletes nothing until the user picks another row.
  UpdateLBfilters();
  LBfilters->clearSelection();
}

}  // namespace sorvex::filters::ui
