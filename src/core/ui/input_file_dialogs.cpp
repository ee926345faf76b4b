/*
 * Builds two fixed-size modal dialogs for importing several files: one asks what kind of multiple
 * import is meant, the other orders the list of files. The first stores its answer in shared state
 * only on OK. In the second, each button changes files_ through InputFileOrder and then calls
 * Show, which writes the list back to the shared state and refills the list box.
 */
#include "core/ui/input_file_dialogs.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "core/input_file_order.h"
#include "core/module_state.h"

namespace ADF = DeclaratiesADF;

namespace sorvex::ui {

namespace {

void Fixed(QDialog& d, const char* title, int w, int h) {
  d.setWindowTitle(QString::fromUtf8(title));
  d.setFixedSize(w, h);
  d.setModal(true);
  // Changing the flags hides a window that is already visible, so this belongs in the constructor,
  // before the dialog is shown.
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Centres on the primary screen: a width of 343 on a screen 1920 wide gives x = 788.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    d.move(static_cast<int>((s->geometry().width() - w) / 2.0), static_cast<int>((s->geometry().height() - h) / 2.0));
}

QPushButton* Button(QDialog& d, const char* name, const char* caption, QRect place) {
  auto* b = new QPushButton(QString::fromUtf8(caption), &d);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(place);
  // Return and Escape press none of the buttons.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QToolButton* Picture(QDialog& d, const char* name, QStyle::StandardPixmap icon, QRect place) {
  auto* b = new QToolButton(&d);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(place);
  b->setIcon(d.style()->standardIcon(icon));
  b->setIconSize(QSize(40, 40));
  return b;
}

}  // namespace

WindowSoortMultipleKeuze::WindowSoortMultipleKeuze(QWidget* parent) : QDialog(parent) {
  Fixed(*this, "Soort multiple import", 343, 182);
  auto* group = new QGroupBox(QStringLiteral("Soort multiple import"), this);
  group->setGeometry(9, 11, 324, 127);
  RBopgedeeld = new QRadioButton(QStringLiteral("Opgedeelde auditfiles samenvoegen"), group);
  RBopgedeeld->setGeometry(12, 36, 285, 20);
  RBopgedeeld->setChecked(true);
  RBsamenvoegen = new QRadioButton(QStringLiteral("Meerdere entiteiten / jaren inlezen"), group);
  RBsamenvoegen->setGeometry(12, 68, 285, 20);
  PBok = Button(*this, "PBok", "OK", QRect(120, 150, 103, 22));
  connect(PBok, &QPushButton::clicked, this, [this] {
    // Closing the window by its title bar skips this handler, so the earlier choice stays in
    // place.
    ADF::bMultipleOpgedeeld = RBopgedeeld->isChecked();
    accept();
  });
}

WindowSortFiles::WindowSortFiles(QWidget* parent) : QDialog(parent), files_(ADF::fADFfile.get()) {
  Fixed(*this, "Sorteer bestanden", 435, 546);
  LBfiles = new QListWidget(this);
  LBfiles->setObjectName(QStringLiteral("LBfiles"));
  LBfiles->setGeometry(20, 20, 309, 398);
  LBfiles->setSelectionMode(QAbstractItemView::SingleSelection);
  BBup = Picture(*this, "BBup", QStyle::SP_ArrowUp, QRect(349, 71, 66, 63));
  BBdelete = Picture(*this, "BBdelete", QStyle::SP_TrashIcon, QRect(349, 185, 66, 63));
  BBdown = Picture(*this, "BBdown", QStyle::SP_ArrowDown, QRect(349, 297, 66, 63));
  PBoplopend = Button(*this, "PBoplopend", "Oplopend", QRect(33, 446, 157, 25));
  PBaflopend = Button(*this, "PBaflopend", "Aflopend", QRect(33, 493, 157, 25));
  PBok = Button(*this, "PBok", "OK", QRect(237, 493, 157, 25));
  // Each call puts its second widget right after its first, so the chain has to be built in this
  // order.
  setTabOrder(LBfiles, PBok);
  setTabOrder(PBok, PBoplopend);
  setTabOrder(PBoplopend, PBaflopend);
  setTabOrder(PBaflopend, BBup);
  setTabOrder(BBup, BBdown);
  setTabOrder(BBdown, BBdelete);

  connect(PBoplopend, &QPushButton::clicked, this, [this] {
    // This keeps a row number, not a file: after sorting, the same row is selected, whichever file
    // now stands there.
    const auto keep = Selected();
    InputFileOrder(files_).SortAscending();
    Show(keep);
  });
  connect(PBaflopend, &QPushButton::clicked, this, [this] {
    const auto keep = Selected();
    InputFileOrder(files_).SortDescending();
    Show(keep);
  });
  // Selected is read before Show clears the list box, and the row that Up returns becomes the new
  // selection.
  connect(BBup, &QToolButton::clicked, this, [this] { Show(InputFileOrder(files_).Up(Selected())); });
  connect(BBdown, &QToolButton::clicked, this, [this] { Show(InputFileOrder(files_).Down(Selected())); });
  connect(BBdelete, &QToolButton::clicked, this, [this] {
    InputFileOrder(files_).Remove(Selected());
    // No row stays selected after a removal, so Selected gives nothing until the user picks
    // another.
    Show(std::nullopt);
  });
  connect(PBok, &QPushButton::clicked, this, &QDialog::accept);
  // Fills the list box for the first time, once all controls exist.
  Show(std::nullopt);
}

std::optional<std::size_t> WindowSortFiles::Selected() const {
  const int row = LBfiles->currentRow();
  // A list can have a current row without a selected one, so both are checked.
  if (row < 0 || LBfiles->selectedItems().isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void WindowSortFiles::Show(std::optional<std::size_t> select) {
  // The shared list follows every change: the window has no cancel.
  ADF::fADFfile = files_;
  LBfiles->clear();
  for (const auto& name : InputFileOrder(files_).Names()) LBfiles->addItem(QString::fromStdString(name));
  // A row past the end selects nothing: with three files only 0 to 2 are valid. Row -1 clears the
  // current row, which Selected reports as no choice.
  if (select && *select < files_.size())
    LBfiles->setCurrentRow(static_cast<int>(*select));
  else
    LBfiles->setCurrentRow(-1);
}

}  // namespace sorvex::ui
