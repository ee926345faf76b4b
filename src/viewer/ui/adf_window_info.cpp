/*
 * Shows the contents of data.sqlite in a modal dialog, as folder rows that open into detail rows,
 * with editing by double-click and copying to the clipboard. Laadgegevens reads the file into
 * DSdetails and must run before ADDinfoTOlistbox, which builds the folder rows from it; opening a
 * folder builds its detail rows from the same table. Each list row carries its DSdetails row
 * number, which is how an edit finds its record. A value edit goes to the database first and then
 * into the list and DSdetails, while a rename reloads everything.
 */
#include "viewer/ui/adf_window_info.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/db.h"
#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "viewer/file_information.h"

namespace sorvex::viewer::ui {

// Turns null by itself when the dialog is deleted, so Instance can test it and build a new one.
QPointer<ADFWindowINFO> ADFWindowINFO::instance_;

namespace {

// Column 0 of each list row holds its DSdetails row number under this role; those numbers start at
// 1.
constexpr int kTagRole = Qt::UserRole;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string S(const QString& s) { return s.toStdString(); }

// Visible rows in list order: folder rows and the detail rows of open ones.
std::vector<QTreeWidgetItem*> VisibleRows(const QTreeWidget* list) {
  // With a first folder open on three detail rows, the second folder is at index 4. Opening or
  // closing a folder shifts the indexes after it.
  std::vector<QTreeWidgetItem*> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = list->topLevelItem(i);
    out.push_back(top);
    if (top->isExpanded())
      for (int c = 0; c < top->childCount(); ++c) out.push_back(top->child(c));
  }
  return out;
}

}  // namespace

ADFWindowINFO::ADFWindowINFO(QWidget* parent) : QDialog(parent) {
  setObjectName("ADFWindowINFO");
  setWindowTitle("Details");
  setFixedSize(762, 545);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);
  LBdetails = new QTreeWidget(this);
  LBdetails->setObjectName("LBdetails");
  LBdetails->setGeometry(8, 13, 734, 470);
  LBdetails->setSelectionMode(QAbstractItemView::SingleSelection);
  LBdetails->setContextMenuPolicy(Qt::CustomContextMenu);
  LBdetails->setRootIsDecorated(true);
  LBuitleg = new QLabel("Ge-arceerde velden zijn met dubbelklikken aan te passen.", this);
  LBuitleg->setObjectName("LBuitleg");
  LBuitleg->setGeometry(8, 505, 569, 20);
  PBok = new QPushButton("OK", this);
  PBok->setObjectName("PBok");
  PBok->setGeometry(589, 505, 139, 20);
  // Push buttons in a dialog are auto-default, so Enter in the list would otherwise press OK and
  // close the window.
  PBok->setAutoDefault(false);
  setTabOrder(PBok, LBdetails);
  connect(PBok, &QPushButton::clicked, this, &QDialog::close);
  connect(LBdetails, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { RowExpanded(item); });
  connect(LBdetails, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
    // Folding closed drops the detail rows; opening reads them afresh.
    qDeleteAll(item->takeChildren());
  });
  connect(LBdetails, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
    const auto rows = VisibleRows(LBdetails);
    // An item that is not found gives the list's size as its index, which ItemAt turns into
    // nullptr.
    iRowClick = std::find(rows.begin(), rows.end(), item) - rows.begin();
    iColClick = column;
  });
  connect(LBdetails, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int column) { EditCell(item, column); });
  connect(LBdetails, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    // CopyToClipboard picks its action by comparing these exact texts, so a label changed here
    // must change there too.
    for (const char* text : {"Alle regels naar klembord", "Regel naar klembord", "Cel naar klembord"})
      menu.addAction(text);
    if (QAction* chosen = menu.exec(LBdetails->viewport()->mapToGlobal(at))) CopyToClipboard(chosen->text());
  });
  fDatabase = DECLenFUNCTIES::fappDATA / "data.sqlite";
  Laadgegevens();
  ADDinfoTOlistbox();
}

ADFWindowINFO* ADFWindowINFO::Instance(QWidget* parent) {
  // The parent counts only when a dialog is built; an existing one keeps its own.
  if (!instance_) instance_ = new ADFWindowINFO(parent);
  return instance_;
}

// Blocks until the dialog closes. As WA_DeleteOnClose is set, exec also deletes the dialog, so a
// pointer from Instance must not be used afterwards.
void ADFWindowINFO::ShowModal(QWidget* parent) { Instance(parent)->exec(); }

void ADFWindowINFO::Laadgegevens() {
  const auto file = DECLenFUNCTIES::fappDATA / "data.sqlite";
  try {
    // When loading throws, the assignment does not happen: DSdetails keeps its earlier contents
    // and fADFdb is left alone.
    DSdetails = LoadFileInformation(file, DeclaratiesADF::sADFmainType.get());
    if (std::filesystem::exists(file)) DeclaratiesADF::fADFdb = file;
  } catch (const db::Error& e) {
    Notifier().Message(std::string("De gegevens van het bestand konden niet worden gelezen: ") + e.what());
  }
}

void ADFWindowINFO::Shade(QTreeWidgetItem* item) {
  const bool dark = platform::darkMode.load();
  const QColor shade = dark ? QColor(60, 60, 60) : QColor(0, 255, 250);
  const std::string field = S(item->text(2));
  // In dark mode an editable cell turns bold yellow even without a shaded background; in light
  // mode only the background marks it.
  const auto mark = [&](int column, bool shaded) {
    if (shaded) item->setBackground(column, shade);
    if (dark) {
      QFont f = item->font(column);
      f.setBold(true);
      item->setFont(column, f);
      item->setForeground(column, QColor(255, 255, 0));
    }
  };
  if (EditableField(field)) mark(3, ShadedField(field));
  if (RenamableCompany(S(item->text(0)))) mark(0, true);
  // The names of country and currency codes.
  const std::string value = S(item->text(3));
  if (FindNoCase(field, "country") != std::string::npos) item->setToolTip(3, Q(ISOloader::sISOcountryNAME(value)));
  if (FindNoCase(field, "curCode") != std::string::npos) item->setToolTip(3, Q(ISOloader::sISOcurNAME(value)));
}

void ADFWindowINFO::ADDinfoTOlistbox() {
  LBdetails->clear();
  LBdetails->setColumnCount(5);
  LBdetails->setHeaderLabels({"companyID", "year", "Veld", "Omschrijving", ""});
  LBdetails->header()->setVisible(true);
  const int width = LBdetails->width();
  // These add up to 110 percent: at a width of 734 the columns get 110, 110, 183 and 403 pixels,
  // 806 together, so they run past the list's edge.
  const int percents[] = {15, 15, 25, 55};
  for (int c = 0; c < 4; ++c) LBdetails->setColumnWidth(c, width * percents[c] / 100);
  for (std::int64_t r : FolderRows(DSdetails)) {
    auto* item = new QTreeWidgetItem(LBdetails);
    // Dataset columns count from 1, so list column 3 shows dataset column 4.
    for (int c = 0; c < 4; ++c) item->setText(c, Q(DSdetails.Cell(r, c + 1)));
    item->setData(0, kTagRole, QVariant::fromValue<qlonglong>(r));
    // A folder has no children until it is opened, and without this it would show no arrow to open
    // it with.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    Shade(item);
  }
}

void ADFWindowINFO::RowExpanded(QTreeWidgetItem* item) {
  if (item->parent()) return;
  qDeleteAll(item->takeChildren());
  // The folder's first two cells are the key that selects its detail rows.
  for (std::int64_t r : DetailRows(DSdetails, S(item->text(0)), S(item->text(1)))) {
    auto* child = new QTreeWidgetItem(item);
    // Columns 0 and 1 stay empty on a detail row, so EditCell takes those two values from
    // DSdetails through the tag.
    child->setText(2, Q(DSdetails.Cell(r, 3)));
    child->setText(3, Q(DSdetails.Cell(r, 4)));
    child->setData(0, kTagRole, QVariant::fromValue<qlonglong>(r));
    Shade(child);
  }
}

void ADFWindowINFO::EditCell(QTreeWidgetItem* item, int column) {
  if (!item) return;
  const std::int64_t tag = item->data(0, kTagRole).toLongLong();
  // An item without a tag reads as 0 and is refused here.
  if (tag < 1 || tag > DSdetails.rowcount) return;
  if (column == 3) {
    const auto field = EditableField(S(item->text(2)));
    if (!field) return;
    sOld = S(item->text(3));
    const std::string answer = sorvex::ui::AskTextInput("Geef waarde voor " + S(item->text(2)) + " veld :", sOld);
    // An empty answer counts as cancelled, so a value cannot be emptied this way.
    if (answer.empty()) return;
    const EditOutcome out = UpdateHeaderField(DECLenFUNCTIES::fappDATA / "data.sqlite", *field,
                                              DSdetails.GetCell(tag, 1), DSdetails.GetCell(tag, 2), answer);
    if (!out.ok) {
      Notifier().Message(out.message);
      return;
    }
    item->setText(3, Q(answer));
    // Keeps DSdetails in step with the database; a folder closed and reopened rebuilds its rows
    // from here and would otherwise show the old value.
    DSdetails.AddCell(answer, tag, 4);
  } else if (column == 0) {
    if (!RenamableCompany(S(item->text(0)))) return;
    sOld = S(item->text(0));
    const std::string answer = sorvex::ui::AskTextInput("Geef waarde voor companyIdent veld :", sOld);
    if (answer.empty()) return;
    const EditOutcome out = RenameCompany(DECLenFUNCTIES::fappDATA / "data.sqlite", sOld, answer);
    if (!out.ok) {
      Notifier().Message(out.message);
      return;
    }
    // The reload clears the list and deletes its items, so item must not be touched after this.
    Laadgegevens();
    ADDinfoTOlistbox();
  }
}

QTreeWidgetItem* ADFWindowINFO::ItemAt(std::int64_t row) const {
  const auto rows = VisibleRows(LBdetails);
  return row >= 0 && row < static_cast<std::int64_t>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

void ADFWindowINFO::CopyToClipboard(const QString& command) {
  const auto cells = [](const QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(S(item->text(c)));
    return out;
  };
  std::string text;
  if (command == "Alle regels naar klembord") {
    std::vector<std::vector<std::string>> rows;
    // Details of closed folders are not in the list and so are left out of the copy.
    for (const QTreeWidgetItem* item : VisibleRows(LBdetails)) rows.push_back(cells(item));
    if (rows.empty()) return;
    text = ListToClipboard(rows);
  } else if (const QTreeWidgetItem* item = ItemAt(iRowClick)) {
    // A row that is gone since the press copies nothing.
    if (command == "Regel naar klembord")
      text = RowToClipboard(cells(item));
    else if (command == "Cel naar klembord" && iColClick >= 0 && iColClick < 5)
      text = S(item->text(static_cast<int>(iColClick)));
    else
      return;
  } else {
    return;
  }
  QApplication::clipboard()->setText(Q(text));
}

}  // namespace sorvex::viewer::ui
