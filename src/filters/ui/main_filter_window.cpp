/*
 * Shows companies and fiscal years as tick lists and turns the ticks into the conditions of the
 * main filter. The shared option lists in F hold the state: Filtervullen draws one row per entry
 * in the same order, so a row number is also the index by which a tick or a rename is written
 * back. Ticks reach those lists at once, but the filter conditions are written only by OK. A
 * rename goes to data.sqlite first, then to the entry, after which both tables are drawn again.
 */
#include "filters/ui/main_filter_window.h"

#include <optional>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "core/db.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "filters/main_filter.h"

namespace sorvex::filters::ui {

namespace ADF = DeclaratiesADF;
namespace F = DECLenFUNCTIES;

namespace {

QTableWidget* CheckList(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* l = new QTableWidget(parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, h);
  l->setColumnCount(1);
  l->horizontalHeader()->hide();
  l->verticalHeader()->hide();
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  l->setSortingEnabled(false);
  l->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  return l;
}

// Empties the table and sizes its columns by percentage, holding back room for a vertical scroll
// bar even when none shows. The last column takes what is left, so rounding leaves no gap: with
// 395 pixels inside and 10, 30, 60 the widths are 39, 118 and 238, where a plain 60 percent would
// give 237.
void SetColumns(QTableWidget* l, const QStringList& headings, const std::vector<int>& percents) {
  l->setRowCount(0);
  l->setColumnCount(static_cast<int>(headings.size()));
  l->setHorizontalHeaderLabels(headings);
  l->horizontalHeader()->show();
  const int inner = l->width() - l->verticalScrollBar()->sizeHint().width() - 2;
  int used = 0;
  for (std::size_t c = 0; c < percents.size(); ++c) {
    const int w = c + 1 == percents.size() ? inner - used : inner * percents[c] / 100;
    l->setColumnWidth(static_cast<int>(c), w);
    used += w;
  }
}

// Column 0 gets the tick box and the texts follow from column 1. LBentity_DoubleClick relies on
// this: for a company, column 1 is the identifier and column 2 the name.
void AddRow(QTableWidget* l, bool ticked, const std::vector<std::string>& texts) {
  const int row = l->rowCount();
  l->insertRow(row);
  auto* box = new QTableWidgetItem();
  box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  box->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  l->setItem(row, 0, box);
  int col = 1;
  for (const std::string& t : texts) {
    auto* item = new QTableWidgetItem(QString::fromStdString(t));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    l->setItem(row, col++, item);
  }
}

}  // namespace

void WindowMultipleFilter::ShowModal(QWidget* parent) {
  WindowMultipleFilter w(parent);
  w.exec();
}

WindowMultipleFilter::WindowMultipleFilter(QWidget* parent, TextAsker askText)
    : QDialog(parent), askText_(std::move(askText)) {
  // An empty asker is replaced here by the ordinary text window, so the double-click handler can
  // call askText_ without testing it.
  if (!askText_) askText_ = [](const std::string& p, const std::string& s) { return sorvex::ui::AskTextInput(p, s); };
  setObjectName("WindowMultipleFilter");
  setWindowTitle("Entiteit en jaarselectie");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  LBentiteit = new QLabel("Entiteiten:", this);
  LBentiteit->setObjectName("LBentiteit");
  LBentiteit->setGeometry(20, 20, 100, 20);
  LBentity = CheckList(this, "LBentity", 20, 41, 417, 275);
  LBjaar = new QLabel("Jaren:", this);
  LBjaar->setObjectName("LBjaar");
  LBjaar->setGeometry(449, 20, 100, 20);
  LByear = CheckList(this, "LByear", 449, 41, 227, 275);
  PBok = new QPushButton("OK", this);
  PBok->setObjectName("PBok");
  PBok->setGeometry(44, 349, 100, 20);
  PBok->setAutoDefault(false);
  setTabOrder(LBentity, LByear);
  setTabOrder(LByear, PBok);

  // The signal is raised for text cells as well, and only column 0 carries a tick.
  connect(LBentity, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 0) BoxChanged(LBentity, item->row());
  });
  connect(LByear, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 0) BoxChanged(LByear, item->row());
  });
  connect(LBentity, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { LBentity_DoubleClick(r, c); });
  connect(PBok, &QPushButton::clicked, this, [this] { PBok_Action(); });
  Filtervullen();
}

void WindowMultipleFilter::Filtervullen() {
  // Placing items in the tables raises itemChanged too. The flag keeps BoxChanged from writing
  // back to the entries while they are being read.
  filling_ = true;
  SetColumns(LByear, {"C", "Jaar"}, {10, 90});
  for (const std::string& e : F::sFILTERoptionsYEAR) {
    const YearOption o = ParseYearOption(e);
    AddRow(LByear, o.ticked, {o.year});
  }
  SetColumns(LBentity, {"C", "CompanyId", "Bedrijfsnaam"}, {10, 30, 60});
  for (const std::string& e : F::sFILTERoptionsENTITY) {
    const CompanyOption o = ParseCompanyOption(e);
    AddRow(LBentity, o.ticked, {o.ident, o.name});
  }
  filling_ = false;
}

// The list pointer decides which of the two entry lists is written. Ticking the third year, for
// example, gives row 2 and rewrites sFILTERoptionsYEAR[2] with its new flag. Rows outside the list
// are ignored.
void WindowMultipleFilter::BoxChanged(QTableWidget* list, int row) {
  if (filling_) return;
  auto& entries = list == LBentity ? F::sFILTERoptionsENTITY : F::sFILTERoptionsYEAR;
  if (row < 0 || row >= static_cast<int>(entries.size())) return;
  auto& entry = entries[static_cast<std::size_t>(row)];
  entry = WithFlag(entry, list->item(row, 0)->checkState() == Qt::Checked);
}

// Column 0 is left to the tick box. An empty cell or an empty answer renames nothing, yet the
// tables are refilled all the same.
void WindowMultipleFilter::LBentity_DoubleClick(int row, int column) {
  if (column != 1 && column != 2) return;
  if (row < 0 || row >= static_cast<int>(F::sFILTERoptionsENTITY.size())) return;
  const RenameField field = column == 1 ? RenameField::Ident : RenameField::Name;
  const QTableWidgetItem* cell = LBentity->item(row, column);
  const std::string oldValue = cell ? cell->text().toStdString() : std::string();
  if (!oldValue.empty()) {
    const std::string answer = askText_(RenamePrompt(field), oldValue);
    if (!answer.empty()) {
      std::string& entry = F::sFILTERoptionsENTITY[static_cast<std::size_t>(row)];
      // The identifier is taken from the entry, since the clicked cell may hold the name. The
      // entry follows only when the database reports a change, which keeps the list in step with
      // what is stored.
      const RenameOutcome r =
          RenameCompany(F::fappDATA / "data.sqlite", field, ParseCompanyOption(entry).ident, oldValue, answer);
      if (!r.message.empty()) Notifier().Message(r.message);
      if (r.changed) entry = RenamedEntry(entry, field, answer);
    }
  }
  Filtervullen();
}

// Opens the database read-only, but can go on without it: the conditions are then worked out from
// the ticks and an empty set of administration rows. A refusal is shown and leaves the window open
// with nothing written.
void WindowMultipleFilter::PBok_Action() {
  std::optional<db::Connection> conn;
  try {
    conn.emplace(F::fappDATA / "data.sqlite", db::OpenMode::ReadOnly);
  } catch (const db::Error&) {
    conn.reset();
  }
  const MainFilterChoice c = MainFilterConditions(F::sFILTERoptionsENTITY, F::sFILTERoptionsYEAR,
                                                  conn ? LoadedAdministrationRows(*conn)
                                                       : std::vector<LoadedAdministrationRow>{});
  if (!c.refusal.empty()) {
    Notifier().Message(c.refusal);
    return;
  }
  // Kept as the identities of the ticked administrations, so that a later
  // load selects the same ones whatever codes they then carry.
  bool kept = false;
  // The flag is set after the call, so an error while choosing leads to the fallback below.
  if (conn) try {
      database::ChooseMainFilter(*conn, c.codes, c.years);
      kept = true;
    } catch (const db::Error&) {
      kept = false;
    }
  // Sets codes and years directly when no choice could be kept. The clearing comes first, so that
  // no earlier choice remains beside the new conditions.
  if (!kept) {
    database::ClearMainFilter();
    database::SetMainFilterConditions(c.codes, c.years);
  }
  accept();
}

}  // namespace sorvex::filters::ui
