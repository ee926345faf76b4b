/*
 * Lets the user map the rows held in the shared ModuleManualImport state before they are written.
 * The constructor clears the roles and fills the table from DSdata; ticks then go back into DSdata
 * and chosen roles into sHEAD, both at once, so the widgets hold no pending edits. A press or
 * right-click first sets iColPRESS, and the role menu works on that column. "Inlezen" checks sHEAD
 * for the needed roles, then runs the write pass and closes the window only when that succeeds.
 */
#include "manualimport/ui/window_manual_imp_mutations.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/number_text.h"
#include "core/user_notifier.h"
#include "manualimport/column_roles.h"
#include "manualimport/manual_import_run.h"
#include "manualimport/manual_import_state.h"

namespace sorvex::manualimport::ui {

namespace M = ModuleManualImport;

namespace {

const QColor kCurrentColumn(0, 249, 0);

// 25000 as "25.000".
QString Thousands(std::int64_t n) { return QString::fromStdString(FormatDutch(static_cast<double>(n), 0)); }

// Rows past the shown ones cannot be ticked off here; the user is told so,
// and a message of the writer names such a row as one to fix in the file.
QString ShownRowsText(std::int64_t shown, std::int64_t total) {
  if (shown >= total) return "Alle " + Thousands(total) + " regels getoond.";
  // With 1000 of 25000 rows shown, the text starts with "1.000 van 25.000 regels getoond."
  return Thousands(shown) + " van " + Thousands(total) +
         " regels getoond. De overige regels worden ook ingelezen, maar zijn hier niet uit te zetten.";
}

}  // namespace

WindowMANUALimpMutations::WindowMANUALimpMutations(QWidget* parent, std::function<filters::TaskResult()> runTask)
    : QDialog(parent), runTask_(std::move(runTask)) {
  setWindowTitle("Manuele import");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(1220, 682);
  setMinimumSize(64, 64);
  if (parent) {
    // Centred across the main window, a third of the height difference below its top.
    const QRect main = parent->window()->geometry();
    // A main window of 1420 by 982 at (0, 0) puts this 1220 by 682 window at (100, 100).
    move(main.x() + (main.width() - width()) / 2, main.y() + (main.height() - height()) / 3);
  }

  LBinfo = new QLabel(QString::fromUtf8(KindCaption(M::sIMPtype).data(), static_cast<int>(KindCaption(M::sIMPtype).size())), this);
  QFont big = LBinfo->font();
  big.setPointSize(20);
  big.setBold(true);
  LBinfo->setFont(big);
  LBinfo->setAlignment(Qt::AlignCenter);
  LBregelsGetoond = new QLabel(this);
  LBdataIN = new QTableWidget(this);
  LBdataIN->setSelectionMode(QAbstractItemView::SingleSelection);
  LBdataIN->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBdataIN->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBdataIN->verticalHeader()->setVisible(false);
  LBdataIN->setContextMenuPolicy(Qt::CustomContextMenu);
  LBdataIN->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  LBdataIN->horizontalHeader()->setSectionsClickable(true);
  LBuitleg = new QLabel("Uitleg:", this);
  QFont bold = LBuitleg->font();
  bold.setBold(true);
  LBuitleg->setFont(bold);
  LBuitlegRegels = new QLabel(
      "Check regels uit welke geen (transactie/informatie)regels zijn.\n\n"
      "Met rechtermuisklik op kolom wordt deze groen en kun je aangeven wat de kolom betreft. Daarna kunt u kiezen "
      "voor inlezen.",
      this);
  LBuitlegRegels->setWordWrap(true);
  PBconverteer = new QPushButton("Inlezen", this);
  PBannuleer = new QPushButton("Annuleren", this);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Return would then press
  // one of them.
  for (QPushButton* b : {PBconverteer, PBannuleer}) b->setAutoDefault(false), b->setDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LBinfo);
  layout->addWidget(LBdataIN, 1);
  layout->addWidget(LBregelsGetoond);
  auto* bottom = new QHBoxLayout;
  auto* text = new QVBoxLayout;
  text->addWidget(LBuitleg);
  text->addWidget(LBuitlegRegels);
  bottom->addLayout(text, 1);
  bottom->addWidget(PBconverteer);
  bottom->addWidget(PBannuleer);
  layout->addLayout(bottom);

  connect(PBannuleer, &QPushButton::clicked, this, &QDialog::reject);
  connect(PBconverteer, &QPushButton::clicked, this, [this] { PBconverteer_Pressed(); });
  connect(LBdataIN, &QTableWidget::cellPressed, this, [this](int, int column) { SetCurrentColumn(column); });
  connect(LBdataIN->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int c) { SetCurrentColumn(c); });
  // itemChanged also fires for changes made by code, not just for a user's tick, so the handler
  // depends on filling_ to tell them apart.
  connect(LBdataIN, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { LBdataIN_CellAction(item); });
  connect(LBdataIN, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    ShowRoleMenu(LBdataIN->viewport()->mapToGlobal(p), LBdataIN->columnAt(p.x()));
  });
  connect(LBdataIN->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    ShowRoleMenu(LBdataIN->horizontalHeader()->mapToGlobal(p), LBdataIN->horizontalHeader()->logicalIndexAt(p));
  });

  // No role survives from an earlier pass; every column can get one.
  const auto table = M::DSdata.get();
  // The list gets at least 101 empty entries, or one per column when there are more: 12 columns
  // give 101, 150 columns give 150.
  M::sHEAD.assign(static_cast<std::size_t>(std::max<std::int64_t>(101, table ? table->colcount : 0)), std::string());
  iColPRESS = 0;
  if (!M::fManualFiles.empty()) SHOWdataLB();
}

void WindowMANUALimpMutations::SHOWdataLB() {
  const auto table = M::DSdata.get();
  if (!table) return;
  // Stays set while items are created and filled, so that no change made here is written back to
  // the dataset as a tick.
  filling_ = true;
  const int cols = static_cast<int>(table->colcount);
  // Caps only what is displayed; the dataset keeps all its rows.
  const int rows = static_cast<int>(std::min(table->rowcount, M::iManualImpMaxRow));
  LBdataIN->clear();
  LBdataIN->setColumnCount(cols);
  LBdataIN->setRowCount(rows);
  LBregelsGetoond->setText(ShownRowsText(rows, table->rowcount));
  for (int c = 0; c < cols; ++c) {
    LBdataIN->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(table->sHead[static_cast<std::size_t>(c)])));
    LBdataIN->setColumnWidth(c, table->stype[static_cast<std::size_t>(c)] == kTypeYesNo ? 30 : 250);
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Cell() counts rows and columns from 1, while sHead, stype and the table widget count from
      // 0.
      const std::string_view cell = table->Cell(r + 1, c + 1);
      auto* item = new QTableWidgetItem;
      if (table->stype[static_cast<std::size_t>(c)] == kTypeYesNo) {
        // A tick cell can be checked but not selected. Any value other than "1" shows as unticked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(cell == "1" ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setText(QString::fromUtf8(cell.data(), static_cast<int>(cell.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      LBdataIN->setItem(r, c, item);
    }
  }
  filling_ = false;
}

// Makes a column the target of the next role choice and repaints every cell, which also clears the
// previous green column. Column 0 becomes current as well but is never painted. Setting a
// background raises itemChanged, hence the filling_ guard.
void WindowMANUALimpMutations::SetCurrentColumn(int column) {
  iColPRESS = column;
  filling_ = true;
  for (int r = 0; r < LBdataIN->rowCount(); ++r)
    for (int c = 0; c < LBdataIN->columnCount(); ++c)
      if (QTableWidgetItem* item = LBdataIN->item(r, c))
        item->setBackground(c == column && column != 0 ? QBrush(kCurrentColumn) : QBrush());
  filling_ = false;
}

void WindowMANUALimpMutations::LBdataIN_CellAction(QTableWidgetItem* item) {
  if (filling_ || !item) return;
  const auto table = M::DSdata.get();
  const int c = item->column();
  if (!table || table->stype[static_cast<std::size_t>(c)] != kTypeYesNo) return;
  // sData is one flat list, row after row, so with 5 columns the tick of the third row (row 2,
  // column 0) is at index 10.
  table->sData.set(static_cast<std::size_t>(item->row() * table->colcount + c),
                   item->checkState() == Qt::Checked ? "1" : "0");
}

QMenu* WindowMANUALimpMutations::RoleMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const RoleGroup& group : manualimport::RoleMenu(M::sIMPtype)) {
    QMenu* sub = menu->addMenu(QString::fromUtf8(group.caption.data(), static_cast<int>(group.caption.size())));
    for (const RoleItem& item : group.items) {
      // An item without a role stands for a separator line.
      if (item.role.empty()) {
        sub->addSeparator();
        continue;
      }
      const QString caption = QString::fromUtf8(item.caption.data(), static_cast<int>(item.caption.size()));
      // The action hands back its caption, which is turned into a role again on selection, so a
      // caption must be one that RoleOfCaption knows.
      connect(sub->addAction(caption), &QAction::triggered, this,
              [this, caption] { LBdataIN_ContextualMenuItemSelected(caption); });
    }
  }
  return menu;
}

void WindowMANUALimpMutations::ShowRoleMenu(const QPoint& global, int column) {
  // A right-click beside the columns gives -1; the current column then stays as it was and the
  // menu still opens for it.
  if (column >= 0) SetCurrentColumn(column);
  QMenu* menu = RoleMenu(this);
  // exec() blocks until the menu closes.
  menu->exec(global);
  menu->deleteLater();
}

// True means that the caption names a role, even if iColPRESS lies outside the table and nothing
// is stored. Otherwise the role replaces the column's header text and goes into sHEAD at the same
// index, overwriting an earlier choice.
bool WindowMANUALimpMutations::LBdataIN_ContextualMenuItemSelected(const QString& caption) {
  const auto role = RoleOfCaption(caption.toStdString());
  if (!role) return false;
  if (iColPRESS >= 0 && iColPRESS < LBdataIN->columnCount()) {
    LBdataIN->horizontalHeaderItem(static_cast<int>(iColPRESS))->setText(QString::fromStdString(*role));
    if (static_cast<std::size_t>(iColPRESS) >= M::sHEAD.size()) M::sHEAD.resize(static_cast<std::size_t>(iColPRESS) + 1);
    M::sHEAD[static_cast<std::size_t>(iColPRESS)] = *role;
  }
  return true;
}

void WindowMANUALimpMutations::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Accepting the event without passing it on keeps QDialog from closing on Escape or clicking
      // a default button on Return.
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void WindowMANUALimpMutations::PBconverteer_Pressed() {
  // Checked before the pass starts, so a missing role costs only a message and the window stays
  // open.
  if (!bCheckVerplichteKolommen(M::sIMPtype, M::sHEAD)) {
    Notifier().Message(MissingRolesMessage(M::sIMPtype));
    return;
  }
  // When the pass returns false the window stays open with its ticks and roles, ready for another
  // attempt.
  if (WritePass(runTask_, Notifier())) accept();
}

}  // namespace sorvex::manualimport::ui
