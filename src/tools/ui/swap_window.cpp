/*
 * Lists the parked copies of the database and lets the user park the loaded one, put a copy back
 * or delete one. Row 0 of the table is a filter: an edit there becomes a condition in ADF::sWHERE
 * with its values in WHEREwaarden, and UpdateLBswapFiles passes both to ListParked to refill the
 * rows below. Parking and restoring run behind a copy window, and their outcome is read once that
 * has returned. A successful restore closes the dialog; parking and deleting leave it open with a
 * fresh list.
 */
#include "tools/ui/swap_window.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <array>

#include "core/module_state.h"
#include "core/text.h"
#include "core/ui/anchor_layout.h"
#include "core/ui/copy_wait_window.h"
#include "core/ui/fit_captions.h"
#include "core/ui/window_show_error.h"
#include "core/user_notifier.h"
#include "tools/parked_databases.h"

namespace sorvex::tools::ui {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 542;
constexpr int kColumns = 5;
const QColor kFilterColour(204, 229, 255);

// Table items are editable unless told otherwise, so the flags are set in full: the filter cells
// accept typing, the cells of a parked copy can only be selected.
QTableWidgetItem* Cell(const std::string& text, bool editable) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  return item;
}

// A cell that never got an item has a null pointer and reads as empty text.
std::string Text(const QTableWidget& list, int row, int column) {
  const QTableWidgetItem* item = list.item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Returns the widget in its own type, so that a control can be made, named, placed and assigned in
// one expression.
template <typename T>
T* Place(T* w, const char* name, QRect geometry) {
  w->setObjectName(name);
  w->setGeometry(geometry);
  return w;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* b = Place(new QPushButton(QString::fromUtf8(caption), parent), name, geometry);
  // Enter is typed here to finish a filter or the name; as auto-default buttons these could be
  // pressed by it.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

}  // namespace

SWAPwindow::SWAPwindow(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("SWAPwindow");
  setWindowTitle(QStringLiteral("SWAP database"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  if (mainWindow) {
    const QRect g = mainWindow->geometry();
    // Centred as the error report is, never above or left of the screen.
    move(WindowSHOWerror::CentredStart(g.x(), g.width(), kWidth),
         WindowSHOWerror::CentredStart(g.y(), g.height(), kHeight));
  }

  LBswapFiles = Place(new QTableWidget(this), "LBswapFiles", {29, 30, 594, 305});
  PBaddSWAP = Button(this, "PBaddSWAP", "Toevoegen", {186, 365, 116, 32});
  PBchooseSWAP = Button(this, "PBchooseSWAP", "Kiezen", {29, 365, 116, 32});
  PBdeleteSWAP = Button(this, "PBdeleteSWAP", "Verwijderen", {345, 364, 116, 32});
  LBnaam = Place(new QLabel(QStringLiteral("Naam huidige auditfile:"), this), "LBnaam", {44, 425, 200, 20});
  TFnaam = Place(new QLineEdit(this), "TFnaam", {283, 425, 309, 22});
  PBannuleren = Button(this, "PBannuleren", "Annuleren", {508, 365, 116, 32});
  LBboekjaar = Place(new QLabel(QStringLiteral("Boekjaar auditfile:"), this), "LBboekjaar", {44, 457, 200, 20});
  TFjaar = Place(new QLineEdit(this), "TFjaar", {283, 456, 147, 22});
  TFjaar->setEnabled(false);
  LBsoort = Place(new QLabel(QStringLiteral("Soort:"), this), "LBsoort", {450, 457, 68, 20});
  TFsoort = Place(new QLineEdit(this), "TFsoort", {508, 456, 84, 22});
  TFsoort->setEnabled(false);
  {
    // Resizing keeps each control at its distance to the edges it is tied to.
    using sorvex::ui::kAnchorBottom, sorvex::ui::kAnchorLeft, sorvex::ui::kAnchorRight, sorvex::ui::kAnchorTop;
    sorvex::ui::FitCaptions(this);
    // The size is the one the geometries above were written for, so it has to change along with
    // them.
    auto* anchors = new sorvex::ui::AnchorLayout(this, QSize(kWidth, kHeight));
    anchors->Anchor(LBswapFiles, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
    for (QWidget* w : {static_cast<QWidget*>(PBaddSWAP), static_cast<QWidget*>(PBchooseSWAP),
                       static_cast<QWidget*>(LBnaam), static_cast<QWidget*>(TFnaam), static_cast<QWidget*>(LBboekjaar),
                       static_cast<QWidget*>(TFjaar), static_cast<QWidget*>(LBsoort), static_cast<QWidget*>(TFsoort)})
      anchors->Anchor(w, kAnchorLeft | kAnchorBottom);
    anchors->Anchor(PBdeleteSWAP, kAnchorRight | kAnchorBottom);
    anchors->Anchor(PBannuleren, kAnchorRight | kAnchorBottom);
  }

  LBswapFiles->setColumnCount(kColumns);
  LBswapFiles->setHorizontalHeaderLabels({"ID.", "Naam", "Jaar", "Toev. datum", "Soort"});
  LBswapFiles->verticalHeader()->hide();
  LBswapFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  LBswapFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBswapFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LBswapFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Multiplied before dividing, since shares[c] / 100 alone is 0 in whole numbers. Of 592 the
  // columns get 88, 236, 88, 118 and 59, together 589. The sections are fixed, so these widths
  // stay when the table grows with the window.
  const int inner = 594 - 2;
  const int shares[kColumns] = {15, 40, 15, 20, 10};
  for (int c = 0; c < kColumns; ++c) LBswapFiles->setColumnWidth(c, inner * shares[c] / 100);
  {
    const QSignalBlocker quiet(LBswapFiles);
    LBswapFiles->setRowCount(1);
    for (int c = 0; c < kColumns; ++c) {
      auto* item = Cell("", true);
      item->setBackground(kFilterColour);
      LBswapFiles->setItem(0, c, item);
    }
  }

  connect(PBaddSWAP, &QPushButton::clicked, this, [this] { PBaddSWAP_Action(); });
  connect(PBchooseSWAP, &QPushButton::clicked, this, [this] { PBchooseSWAP_Action(); });
  connect(PBdeleteSWAP, &QPushButton::clicked, this, [this] { PBdeleteSWAP_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::reject);
  connect(LBswapFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { FilterEdited(item->row()); });

  // The condition is kept outside the window and outlives it. The filter row starts empty, so an
  // old condition has to go before the first fill, or the list would be narrowed by a filter
  // nobody sees.
  ADF::sWHERE.clear();
  WHEREwaarden.clear();
  UpdateLBswapFiles();

  // Only the name can be changed by the user; year and kind are shown in disabled fields. Parking
  // takes the name and year from these fields, but the kind from sADFmainType.
  const auto loaded = DescribeLoaded(DF::fappDATA / "data.sqlite", ADF::sADFmainType.get());
  TFnaam->setText(QString::fromStdString(loaded.name));
  TFjaar->setText(QString::fromStdString(loaded.year));
  TFsoort->setText(QString::fromStdString(loaded.kind));
}

void SWAPwindow::ShowModal(QWidget* mainWindow) {
  SWAPwindow window(mainWindow);
  window.exec();
}

void SWAPwindow::UpdateLBswapFiles() {
  // Without a result the table keeps the rows it had.
  const auto rows = ListParked({ADF::sWHERE, WHEREwaarden});
  if (!rows) return;
  // setItem makes the table emit itemChanged, which would call FilterEdited for each cell filled
  // below.
  const QSignalBlocker quiet(LBswapFiles);
  // Going back to one row first drops the old copies but keeps row 0, with the filter text and its
  // colour. Three copies then give four rows, the copies in rows 1 to 3.
  LBswapFiles->setRowCount(1);
  LBswapFiles->setRowCount(static_cast<int>(rows->size()) + 1);
  int r = 1;
  for (const auto& row : *rows) {
    // The order is that of the headers, and other methods rely on it: SelectedCode reads column 0
    // and SelectedKind column 4.
    const std::string cells[kColumns] = {row.Code, row.Naam, row.Jaar, row.Datum, row.Soort};
    for (int c = 0; c < kColumns; ++c) LBswapFiles->setItem(r, c, Cell(cells[c], false));
    ++r;
  }
}

void SWAPwindow::FilterEdited(int row) {
  // itemChanged reports changes in all rows, but only row 0 holds the filter.
  if (row != 0) return;
  std::array<std::string, kColumns> cells;
  // All five cells are read, not just the edited one, so that filters in several columns work
  // together.
  for (int c = 0; c < kColumns; ++c) cells[static_cast<std::size_t>(c)] = Text(*LBswapFiles, 0, c);
  const SwapFilter f = BuildSwapFilter(cells);
  // The condition and its values belong together and are replaced as a pair before the list is
  // read again.
  ADF::sWHERE = f.where;
  WHEREwaarden = f.values;
  UpdateLBswapFiles();
}

// Empty when nothing or the filter row is selected; choosing and deleting both stop on an empty
// code, so the filter text is never taken for one.
std::string SWAPwindow::SelectedCode() const {
  const auto rows = LBswapFiles->selectionModel()->selectedRows();
  if (rows.isEmpty() || rows.front().row() == 0) return {};
  return Text(*LBswapFiles, rows.front().row(), 0);
}

std::string SWAPwindow::SelectedKind() const {
  const auto rows = LBswapFiles->selectionModel()->selectedRows();
  if (rows.isEmpty() || rows.front().row() == 0) return {};
  return Text(*LBswapFiles, rows.front().row(), 4);
}

void SWAPwindow::PBaddSWAP_Action() {
  // What the copy needs of the window is taken here; it runs on a thread of
  // its own behind a wait window.
  const std::filesystem::path folder = ADF::fSWAPfolder;
  const std::string name = TFnaam->text().toStdString(), year = TFjaar->text().toStdString(),
                    kind = ADF::sADFmainType.get(),
                    today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  // Filled through the reference in the lambda below, so it has to outlive the copy and is read
  // only after RunCopyWindow returns.
  ParkOutcome out;
  sorvex::ui::RunCopyWindow(this, "Database parkeren",
                    [&](CopyControl& control) { out = Park(folder, name, year, kind, today, &control); });
  // Only a failed copy is reported; the list is refilled whatever the outcome.
  if (out.end == ParkEnd::CopyFailed)
    Notifier().Message("De database kon niet worden geparkeerd; er is niets toegevoegd.\n" + out.error);
  // Has to come before the search below, which looks for the new code in the table. If the filter
  // leaves the new copy out, no row matches and none is selected.
  UpdateLBswapFiles();
  // The new copy is shown selected: the park is done.
  if (out.end == ParkEnd::Parked)
    for (int r = 1; r < LBswapFiles->rowCount(); ++r)
      if (Text(*LBswapFiles, r, 0) == out.code) LBswapFiles->selectRow(r);
}

void SWAPwindow::PBchooseSWAP_Action() {
  const std::string code = SelectedCode();
  if (code.empty()) return;
  std::error_code ec;
  // Loaded data is replaced only when the user says so.
  if (std::filesystem::exists(DF::fappDATA / "data.sqlite", ec) &&
      !Notifier().Confirm("De huidige database wordt vervangen door de gekozen kopie. Gegevens die niet geparkeerd "
                          "zijn gaan verloren. Weet u zeker dat u wilt doorgaan?"))
    return;
  // Read from the same selected row as the code, before the copy starts, because it is needed once
  // the restore has succeeded.
  const std::string kind = SelectedKind();
  const std::filesystem::path folder = ADF::fSWAPfolder;
  RestoreOutcome out;
  sorvex::ui::RunCopyWindow(this, "Geparkeerde database terugzetten",
                    [&](CopyControl& control) { out = Restore(folder, code, &control); });
  // Only Restored closes the window; after the other outcomes it stays open for another choice.
  switch (out.end) {
    case RestoreEnd::Restored:
      // The case of the kind does not matter, so "onb" counts too. For other kinds sSHARE keeps
      // its value.
      if (EqualsNoCase(kind, "ONB")) ADF::sSHARE = code;
      accept();
      return;
    case RestoreEnd::Missing:
      Notifier().Message("Bestand is niet meer aanwezig!");
      // Reads the parked copies again, now that the chosen one proved to be gone.
      UpdateLBswapFiles();
      return;
    // These two end without a message from this window.
    case RestoreEnd::NoSettings:
    case RestoreEnd::Cancelled:
      return;
    case RestoreEnd::NotADatabase:
    case RestoreEnd::CopyFailed:
      Notifier().Message("De kopie kon niet worden teruggezet; de huidige database is ongewijzigd.\n" + out.error);
      return;
  }
}

void SWAPwindow::PBdeleteSWAP_Action() {
  const std::string code = SelectedCode();
  if (code.empty()) return;
  if (!DeleteParked(ADF::fSWAPfolder, code))
    Notifier().Message("De geparkeerde kopie " + code + " kon niet worden verwijderd.");
  // Refilled after a failure too, so the list shows what ListParked gives now.
  UpdateLBswapFiles();
  // When the selected row is removed the table can move the selection to another row; clearing it
  // makes the user pick a copy again before the next action.
  LBswapFiles->clearSelection();
}

}  // namespace sorvex::tools::ui
