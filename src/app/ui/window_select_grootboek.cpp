#include "app/ui/window_select_grootboek.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <optional>
#include <vector>

#include "app/account_picker.h"
#include "core/module_state.h"

namespace app = sorvex::app;

QPointer<WindowSelectgrootboek> WindowSelectgrootboek::instance_;

namespace {

constexpr int kWidth = 808;
constexpr int kHeight = 574;
constexpr const char* kFilterTag = "invul";
const QColor kFilterColour(204, 229, 255);

QTableWidgetItem* Cell(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  return item;
}

QString Text(const QTableWidget& list, int row, int column) {
  const QTableWidgetItem* item = list.item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

WindowSelectgrootboek* WindowSelectgrootboek::Instance() {
  if (!instance_) instance_ = new WindowSelectgrootboek();
  return instance_;
}

WindowSelectgrootboek* WindowSelectgrootboek::Current() { return instance_; }

void WindowSelectgrootboek::ShowModal(QWidget* parent) {
  WindowSelectgrootboek* w = Instance();
  if (parent && !w->parentWidget()) w->setParent(parent, w->windowFlags());
  w->exec();
}

WindowSelectgrootboek::WindowSelectgrootboek() : QDialog(nullptr) {
  setObjectName("WindowSelectgrootboek");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Selecteer Grootboekrekening");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);

  LBselectGrootboek = new QTableWidget(this);
  LBselectGrootboek->setObjectName("LBselectGrootboek");
  LBselectGrootboek->setGeometry(0, 0, kWidth, 525);
  // The fourth column shows only when the list holds accounts of more than
  // one administration: one number may then name different accounts.
  LBselectGrootboek->setColumnCount(4);
  LBselectGrootboek->setHorizontalHeaderLabels({"Grbnr.", "Grootboeknaam", "Balans/Resultaat", "Administratie"});
  LBselectGrootboek->setColumnHidden(3, true);
  LBselectGrootboek->verticalHeader()->hide();
  LBselectGrootboek->setSelectionMode(QAbstractItemView::SingleSelection);
  LBselectGrootboek->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBselectGrootboek->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LBselectGrootboek->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  auto* header = LBselectGrootboek->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionsClickable(true);
  const int inner = kWidth - LBselectGrootboek->verticalScrollBar()->sizeHint().width() - 2;
  LBselectGrootboek->setColumnWidth(0, inner * 10 / 100);
  LBselectGrootboek->setColumnWidth(1, inner * 55 / 100);
  LBselectGrootboek->setColumnWidth(2, inner - inner * 10 / 100 - inner * 55 / 100);
  LBselectGrootboek->setColumnWidth(3, inner * 20 / 100);

  PBok = new QPushButton("OK", this);
  PBok->setObjectName("PBok");
  PBok->setGeometry(78, 537, 110, 22);
  PBok->setAutoDefault(false);
  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setObjectName("PBannuleren");
  PBannuleren->setGeometry(633, 537, 92, 22);
  PBannuleren->setAutoDefault(false);

  connect(PBok, &QPushButton::clicked, this, [this] { PBok_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] { PBannuleren_Action(); });
  connect(LBselectGrootboek, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { FilterEdited(item->row()); });
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { HeaderPressed(column); });

  // Every showing starts with an empty filter and the whole list.
  AddFilterRow({});
  DeclaratiesADF::sWHERE.clear();
  toevoegen();
}

void WindowSelectgrootboek::AddFilterRow(const std::array<QString, 3>& texts) {
  const QSignalBlocker quiet(LBselectGrootboek);
  LBselectGrootboek->insertRow(0);
  for (int c = 0; c < 4; ++c) {
    auto* item = Cell(c < 3 ? texts[static_cast<std::size_t>(c)] : QString(), c < 3);
    item->setBackground(kFilterColour);
    item->setData(Qt::UserRole, QString(kFilterTag));
    LBselectGrootboek->setItem(0, c, item);
  }
}

void WindowSelectgrootboek::toevoegen() {
  const std::array<std::string, 3> cells{Text(*LBselectGrootboek, 0, 0).toStdString(),
                                         Text(*LBselectGrootboek, 0, 1).toStdString(),
                                         Text(*LBselectGrootboek, 0, 2).toStdString()};
  const auto rows = app::LoadAccounts(DECLenFUNCTIES::fappDATA / "data.sqlite", app::BuildAccountFilter(cells));
  if (!rows) return;
  const QSignalBlocker quiet(LBselectGrootboek);
  LBselectGrootboek->setRowCount(1);
  LBselectGrootboek->setRowCount(static_cast<int>(rows->size()) + 1);
  int r = 1;
  bool severalCompanies = false;
  for (const auto& row : *rows) {
    LBselectGrootboek->setItem(r, 0, Cell(QString::fromStdString(row.accID), false));
    LBselectGrootboek->setItem(r, 1, Cell(QString::fromStdString(row.accDesc), false));
    LBselectGrootboek->setItem(r, 2, Cell(QString::fromStdString(row.accTp), false));
    LBselectGrootboek->setItem(r, 3, Cell(QString::fromStdString(row.companyIdent), false));
    severalCompanies = severalCompanies || row.companyIdent != rows->front().companyIdent;
    ++r;
  }
  LBselectGrootboek->setColumnHidden(3, !severalCompanies);
}

void WindowSelectgrootboek::FilterEdited(int row) {
  if (row != 0) return;
  const std::array<std::string, 3> cells{Text(*LBselectGrootboek, 0, 0).toStdString(),
                                         Text(*LBselectGrootboek, 0, 1).toStdString(),
                                         Text(*LBselectGrootboek, 0, 2).toStdString()};
  DeclaratiesADF::sWHERE = app::BuildAccountFilter(cells).where;
  toevoegen();
}

void WindowSelectgrootboek::HeaderPressed(int column) {
  auto it = sortOrders_.find(column);
  const Qt::SortOrder order =
      it == sortOrders_.end() || it->second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  sortOrders_[column] = order;
  // The filter row stays on top whatever the order.
  const int n = LBselectGrootboek->rowCount();
  std::vector<std::array<QString, 4>> rows;
  for (int r = 1; r < n; ++r)
    rows.push_back({Text(*LBselectGrootboek, r, 0), Text(*LBselectGrootboek, r, 1), Text(*LBselectGrootboek, r, 2),
                    Text(*LBselectGrootboek, r, 3)});
  std::stable_sort(rows.begin(), rows.end(), [column, order](const auto& a, const auto& b) {
    const int cmp = a[static_cast<std::size_t>(column)].compare(b[static_cast<std::size_t>(column)]);
    return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
  });
  const QSignalBlocker quiet(LBselectGrootboek);
  for (int r = 1; r < n; ++r)
    for (int c = 0; c < 4; ++c)
      LBselectGrootboek->setItem(r, c, Cell(rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)], false));
  LBselectGrootboek->horizontalHeader()->setSortIndicatorShown(true);
  LBselectGrootboek->horizontalHeader()->setSortIndicator(column, order);
}

void WindowSelectgrootboek::PBok_Action() {
  std::optional<std::string> picked;
  const auto selected = LBselectGrootboek->selectionModel()->selectedRows();
  int first = -1;
  for (const auto& index : selected)
    if (first < 0 || index.row() < first) first = index.row();
  std::string company;
  if (first >= 0) {
    picked = Text(*LBselectGrootboek, first, 0).toStdString();
    // The filter row names no administration.
    if (first > 0) company = Text(*LBselectGrootboek, first, 3).toStdString();
  }
  app::AnswerPicked(picked, company);
  accept();
}

void WindowSelectgrootboek::PBannuleren_Action() {
  app::AnswerCancelled();
  reject();
}
