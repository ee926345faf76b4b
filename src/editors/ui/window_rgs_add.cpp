/*
 * Lets the user give ledger accounts a reference code by dragging them onto a tree, with RgsEditor
 * holding the data, the selections and the unsaved state. List and tree items carry dataset row
 * numbers; a drop passes them through DropAccounts to the editor, after which the account list is
 * redrawn. A change of company, year or version goes through Switch, which settles unsaved work
 * before the editor moves on. One window exists at a time, and it deletes itself on closing.
 */
#include "editors/ui/window_rgs_add.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeWidget>

#include "core/ui/save_file_dialog.h"
#include "core/module_state.h"
#include "core/ui/unsaved_changes_guard.h"
#include "core/resources.h"
#include "core/settings_store.h"
#include "core/ui/anchor_layout.h"
#include "core/ui/fit_captions.h"
#include "core/user_folders.h"
#include "core/user_notifier.h"

namespace sorvex::editors::ui {

// A QPointer becomes null by itself when the window is deleted, so Instance can tell that a new
// one is needed and Current does not return a dangling pointer.
QPointer<WindowRGSadd> WindowRGSadd::instance_;

namespace {

// Holds a dataset row number: a row of grbDataset on account items, a row of rgsDataset on tree
// items. The two must not be mixed up.
constexpr int kRowRole = Qt::UserRole;

// Passes the length along because a string_view need not end in a zero byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The account list: a drag carries the account rows in the editor's own
// MIME type, so nothing else can be dropped as accounts.
class AccountList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  QStringList mimeTypes() const override { return {kAccountRowsMime}; }
  // Writes the dataset rows as decimal text, one per line: rows 3 and 7 become "3" and "7" with a
  // line break between them. These are not list positions, so they stay right when the list is
  // filtered. The caller takes ownership of the result.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    QStringList rows;
    for (const QTreeWidgetItem* item : items) rows << QString::number(item->data(0, kRowRole).toLongLong());
    auto* data = new QMimeData;
    data->setData(kAccountRowsMime, rows.join('\n').toUtf8());
    return data;
  }
};

// The reference tree: takes only the editor's own drags and opens a code
// the drag hovers over.
class RgsTree : public QTreeWidget {
 public:
  RgsTree(QWidget* parent, WindowRGSadd* window) : QTreeWidget(parent), window_(window) {}

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasFormat(kAccountRowsMime))
      e->acceptProposedAction();
    else
      e->ignore();
  }
  // A position is accepted just when it lies on an item, as a drop needs a code to assign.
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (!e->mimeData()->hasFormat(kAccountRowsMime)) {
      e->ignore();
      return;
    }
    if (QTreeWidgetItem* item = itemAt(e->position().toPoint())) {
      // Expanding emits itemExpanded, which makes ExpandRow load the children, so a drag can work
      // its way down to codes that were not in the tree yet.
      if (!item->isExpanded()) item->setExpanded(true);
      e->acceptProposedAction();
    } else {
      e->ignore();
    }
  }
  // Parses the whole payload before anything is assigned, so one unreadable number refuses the
  // drop instead of assigning part of the accounts. An empty payload splits into one empty line
  // and is refused as well.
  void dropEvent(QDropEvent* e) override {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (!item || !e->mimeData()->hasFormat(kAccountRowsMime)) {
      e->ignore();
      return;
    }
    std::vector<std::int64_t> rows;
    for (const QByteArray& line : e->mimeData()->data(kAccountRowsMime).split('\n')) {
      bool ok = false;
      const qlonglong row = line.toLongLong(&ok);
      if (!ok) {
        e->ignore();
        return;
      }
      rows.push_back(row);
    }
    window_->DropAccounts(rows, item);
    e->acceptProposedAction();
  }

 private:
  WindowRGSadd* window_;
};

QLabel* BoldLabel(const char* text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setGeometry(x, y, 100, 20);
  return label;
}

// Prefers the stored folder if it still exists, then the documents folder, then an empty path. The
// error code overload keeps is_directory from throwing on an unreachable path.
std::filesystem::path StartFolder(const char* setting) {
  const std::string stored = DECLenFUNCTIES::sGetALGEMEEN(setting);
  std::error_code ec;
  if (!stored.empty() && std::filesystem::is_directory(stored, ec)) return stored;
  return platform::DocumentsFolder().value_or(std::filesystem::path());
}

}  // namespace

// Creates the window on first use and again after the previous one was deleted.
WindowRGSadd* WindowRGSadd::Instance() {
  if (!instance_) instance_ = new WindowRGSadd(DECLenFUNCTIES::fappDATA / "data.sqlite", ResourceFolder());
  return instance_;
}

// Gives null when no window exists; unlike Instance it does not create one.
WindowRGSadd* WindowRGSadd::Current() { return instance_; }

void WindowRGSadd::ShowModal(QWidget* parent) {
  WindowRGSadd* w = Instance();
  // The flags are passed again because setParent with just a parent resets them and would embed
  // the dialog in the parent instead of keeping it a window.
  if (parent && !w->parentWidget()) w->setParent(parent, w->windowFlags());
  // With WA_DeleteOnClose set, exec deletes the window when it ends, so w must not be used after
  // this line.
  w->exec();
}

WindowRGSadd::WindowRGSadd(std::filesystem::path data, std::filesystem::path resources)
    : QDialog(nullptr), editor_(std::make_unique<RgsEditor>(std::move(data), std::move(resources))) {
  setObjectName("WindowRGSadd");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("RGScodes bewerken");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  resize(1088, 616);
  setMinimumSize(64, 64);

  BoldLabel("Gemapt Ja/Nee:", this, 20, 11);
  BoldLabel("CompanyID:", this, 227, 11);
  BoldLabel("Boekjaar:", this, 434, 11);
  BoldLabel("RGS soort:", this, 730, 11);

  PMgrbtoonkeuze = new QComboBox(this);
  PMgrbtoonkeuze->setObjectName("PMgrbtoonkeuze");
  PMgrbtoonkeuze->addItems({"Alles", "Niet gemapt"});
  PMgrbtoonkeuze->setGeometry(20, 38, 174, 20);
  PMcompanyID = new QComboBox(this);
  PMcompanyID->setObjectName("PMcompanyID");
  PMcompanyID->setGeometry(227, 38, 173, 20);
  PMyear = new QComboBox(this);
  PMyear->setObjectName("PMyear");
  PMyear->setGeometry(434, 38, 173, 20);
  PMrgsSoort = new QComboBox(this);
  PMrgsSoort->setObjectName("PMrgsSoort");
  // The position of an entry is also the version number given to VersionShipped and SelectVersion,
  // so the order must match that of the editor.
  for (const auto& v : RgsVersionEntries()) PMrgsSoort->addItem(Q(v));
  // Versions whose reference is not shipped cannot be chosen.
  if (auto* versions = qobject_cast<QStandardItemModel*>(PMrgsSoort->model())) {
    for (int i = 0; i < versions->rowCount(); ++i) {
      if (editor_->VersionShipped(i)) continue;
      QStandardItem* item = versions->item(i);
      item->setEnabled(false);
      item->setToolTip("Niet beschikbaar: de referentietabel van deze versie wordt niet meegeleverd.");
    }
  }
  // Preselects the last entry. This happens before the handlers are connected, so it does not run
  // Switch.
  PMrgsSoort->setCurrentIndex(PMrgsSoort->count() - 1);
  PMrgsSoort->setGeometry(730, 38, 240, 20);

  LBgrootboek = new AccountList(this);
  LBgrootboek->setObjectName("LBgrootboek");
  LBgrootboek->setGeometry(20, 79, 659, 463);
  LBgrootboek->setColumnCount(5);
  LBgrootboek->setHeaderLabels({"Grbnr.", "Grootboeknaam", "Balans/Resultaat", "RGScode", "RGSomschrijving"});
  LBgrootboek->setRootIsDecorated(false);
  LBgrootboek->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LBgrootboek->setDragEnabled(true);
  LBgrootboek->setDragDropMode(QAbstractItemView::DragOnly);
  // The widths are doubled below to 100, 200, 60, 100 and 200, together 660 for a list that is 659
  // wide.
  const int widths[] = {50, 100, 30, 50, 100};
  for (int c = 0; c < 5; ++c) LBgrootboek->setColumnWidth(c, widths[c] * 2);

  LBrgs = new RgsTree(this, this);
  LBrgs->setObjectName("LBrgs");
  LBrgs->setGeometry(730, 79, 338, 463);
  LBrgs->setColumnCount(1);
  LBrgs->setHeaderHidden(true);
  LBrgs->setSelectionMode(QAbstractItemView::SingleSelection);
  LBrgs->setAcceptDrops(true);
  LBrgs->setDropIndicatorShown(true);
  LBrgs->setDragDropMode(QAbstractItemView::DropOnly);

  PBopslaan = new QPushButton("Update auditfile", this);
  PBopslaan->setGeometry(730, 569, 132, 20);
  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setGeometry(936, 569, 132, 20);
  PBopenMask = new QPushButton("Open masker", this);
  PBopenMask->setGeometry(34, 569, 143, 20);
  PBopslaanMask = new QPushButton("Opslaan masker", this);
  PBopslaanMask->setGeometry(261, 569, 139, 20);
  // Buttons in a QDialog are auto-default from the start, so pressing Enter could otherwise
  // trigger one of them.
  for (QPushButton* b : {PBopslaan, PBannuleren, PBopenMask, PBopslaanMask}) b->setAutoDefault(false);
  {
    // Resizing keeps each control at its distance to the edges it is tied to.
    using sorvex::ui::kAnchorBottom, sorvex::ui::kAnchorLeft, sorvex::ui::kAnchorRight, sorvex::ui::kAnchorTop;
    sorvex::ui::FitCaptions(this);
    // This must be the size given to resize above, since the coordinates of the controls are
    // written for it.
    auto* anchors = new sorvex::ui::AnchorLayout(this, QSize(1088, 616));
    anchors->Anchor(LBgrootboek, kAnchorLeft | kAnchorTop | kAnchorBottom);
    anchors->Anchor(LBrgs, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
    anchors->Anchor(PBopslaan, kAnchorRight | kAnchorBottom);
    anchors->Anchor(PBannuleren, kAnchorRight | kAnchorBottom);
    anchors->Anchor(PMgrbtoonkeuze, kAnchorLeft | kAnchorTop);
    anchors->Anchor(PMrgsSoort, kAnchorRight | kAnchorTop);
    anchors->Anchor(PBopenMask, kAnchorLeft | kAnchorBottom);
    anchors->Anchor(PBopslaanMask, kAnchorLeft | kAnchorBottom);
    anchors->Anchor(PMcompanyID, kAnchorLeft | kAnchorTop);
    anchors->Anchor(PMyear, kAnchorLeft | kAnchorTop);
    // The labels have no members and are told apart by position: those at 20, 227 and 434 stay on
    // the left, the one at 730 moves with the right edge like the version box below it.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      anchors->Anchor(label, label->x() >= 730 ? kAnchorRight | kAnchorTop : kAnchorLeft | kAnchorTop);
  }

  // Kept in a replaceable function, as are the two file choosers below; callers check for an empty
  // one.
  askSave = [this] {
    QMessageBox box(QMessageBox::Warning, QString(), "U heeft wijzigingen gemaakt. Wilt u eerst de Auditfile updaten?",
                    QMessageBox::NoButton, this);
    box.setInformativeText("Als u niet aanpast dan raakt u wijzigingen kwijt. ");
    QAbstractButton* save = box.addButton("Opslaan", QMessageBox::AcceptRole);
    QAbstractButton* dont = box.addButton("Niet opslaan", QMessageBox::DestructiveRole);
    // Closing the box in any way other than the two buttons above ends as Cancel, the answer that
    // changes nothing.
    box.addButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveAnswer::Save;
    if (box.clickedButton() == dont) return SaveAnswer::DontSave;
    return SaveAnswer::Cancel;
  };
  chooseMaskToSave = [this] {
    const QString file = sorvex::ui::AskSaveFileName(
        this, "RGS masker opslaan als", QString::fromStdString((StartFolder("SaveFolder") / "masker.rgs").string()),
        "RGS masker (*.rgs)");
    return std::filesystem::path(file.toStdString());
  };
  chooseMaskToOpen = [this] {
    // A cancelled dialog gives an empty string and so an empty path, which PBopenMask_Action takes
    // as no choice.
    const QString file = QFileDialog::getOpenFileName(this, "Selecteer een RGS masker",
                                                      QString::fromStdString(StartFolder("OpenFolder").string()),
                                                      "RGS masker (*.rgs)");
    return std::filesystem::path(file.toStdString());
  };

  // The guard gets a test for unsaved work and a way to save it. The save function returns false
  // after a failure, once the reason has been shown.
  closeGuard = new sorvex::ui::UnsavedChangesGuard(
      this, [this] { return editor_->bChanged; },
      [this] {
        if (const auto failure = editor_->UpdateRGSADF()) {
          Notifier().Message(*failure);
          return false;
        }
        return true;
      });

  connect(LBrgs, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ExpandRow(item); });
  // The filter changes which accounts are shown, not what is being edited, so it bypasses Switch
  // and leaves the tree alone.
  connect(PMgrbtoonkeuze, &QComboBox::currentIndexChanged, this, [this] {
    editor_->SetShowAll(PMgrbtoonkeuze->currentText().compare("Alles", Qt::CaseInsensitive) == 0);
    toevoegenGRB();
  });
  connect(PMcompanyID, &QComboBox::currentIndexChanged, this, [this] {
    // The accepted index is passed by reference to the field of the editor, so Switch compares
    // with the selection in force at that moment.
    Switch(PMcompanyID, editor_->iSELcompanyID, [this](std::int64_t p) { editor_->SelectCompany(p); });
  });
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] {
    Switch(PMyear, editor_->iSELyear, [this](std::int64_t p) { editor_->SelectYear(p); });
  });
  connect(PMrgsSoort, &QComboBox::currentIndexChanged, this, [this] {
    Switch(PMrgsSoort, editor_->iSELRGSversion, [this](std::int64_t p) { editor_->SelectVersion(p); });
  });
  connect(PBopslaan, &QPushButton::clicked, this, [this] { PBopslaan_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::reject);
  connect(PBopenMask, &QPushButton::clicked, this, [this] { PBopenMask_Action(); });
  connect(PBopslaanMask, &QPushButton::clicked, this, [this] { PBopslaanMask_Action(); });

  // The editor has to be opened first: the choices and both views below are read from it.
  editor_->Open();
  FillChoices();
  Refresh();
}

// With signals live, the first addItem would make index 0 current and run Switch. If the accepted
// year were index 2, the window would move to year 0 before the line that restores the selection.
void WindowRGSadd::FillChoices() {
  // Filling the choices is no switch by the user.
  const QSignalBlocker a(PMcompanyID), b(PMyear);
  PMcompanyID->clear();
  for (const auto& c : editor_->Companies()) PMcompanyID->addItem(Q(c));
  PMcompanyID->setCurrentIndex(static_cast<int>(editor_->iSELcompanyID));
  PMyear->clear();
  for (const auto& y : editor_->Years()) PMyear->addItem(Q(y));
  PMyear->setCurrentIndex(static_cast<int>(editor_->iSELyear));
}

void WindowRGSadd::Refresh() {
  toevoegenGRB();
  ToevoegenRGS();
}

// Rebuilds the list from the rows the editor wants shown, which drops the selection of the user.
void WindowRGSadd::toevoegenGRB() {
  LBgrootboek->clear();
  const Dataset& grb = editor_->grbDataset;
  for (std::int64_t r : editor_->ShownAccounts()) {
    auto* item = new QTreeWidgetItem(LBgrootboek);
    // List column c shows dataset column c + 1, so the five columns take cells 1 to 5.
    for (int c = 0; c < 5; ++c) item->setText(c, Q(grb.Cell(r, c + 1)));
    item->setData(0, kRowRole, QVariant::fromValue<qlonglong>(r));
    // Without ItemIsEditable the cells cannot be typed in; codes change through a drop.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  }
}

namespace {

// The new item belongs to nothing yet, so the caller must attach it to the tree. The description
// is the visible text and the code appears as a tooltip. ItemIsDropEnabled marks it as a target
// for accounts.
QTreeWidgetItem* TreeItem(const Dataset& rgs, std::int64_t row) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, Q(rgs.Cell(row, kRgsDescription)));
  item->setData(0, kRowRole, QVariant::fromValue<qlonglong>(row));
  item->setToolTip(0, Q(rgs.Cell(row, kRgsCode)));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
  return item;
}

}  // namespace

// Signals are blocked because expanding the top items at the end would otherwise call ExpandRow
// for each of them, while their children are attached here.
void WindowRGSadd::ToevoegenRGS() {
  const QSignalBlocker block(LBrgs);
  LBrgs->clear();
  const Dataset& rgs = editor_->rgsDataset;
  QTreeWidgetItem* lastTop = nullptr;
  for (std::int64_t r : editor_->TreeTop()) {
    QTreeWidgetItem* item = TreeItem(rgs, r);
    // A row of level 1 starts a new top item and the rows after it hang below it: levels 1, 2, 2,
    // 1, 2 give two top items with two children and one. The test for lastTop puts a first row of
    // another level at the top, as there is no parent for it yet.
    if (rgs.Cell(r, kRgsLevel) == "1" || !lastTop) {
      LBrgs->addTopLevelItem(item);
      lastTop = item;
    } else {
      lastTop->addChild(item);
    }
    // The arrow depends on what the editor knows, not on the items present, because deeper levels
    // are not added until they are opened.
    item->setChildIndicatorPolicy(editor_->Children(r).empty() ? QTreeWidgetItem::DontShowIndicator
                                                               : QTreeWidgetItem::ShowIndicator);
  }
  for (int i = 0; i < LBrgs->topLevelItemCount(); ++i) LBrgs->topLevelItem(i)->setExpanded(true);
}

// Loads one level at a time. Once added, children stay until ToevoegenRGS rebuilds the tree, so
// closing and reopening a code costs nothing.
void WindowRGSadd::ExpandRow(QTreeWidgetItem* item) {
  if (item->childCount() > 0) return;  // opened before: its children are there
  const Dataset& rgs = editor_->rgsDataset;
  for (std::int64_t r : editor_->Children(item->data(0, kRowRole).toLongLong())) {
    QTreeWidgetItem* child = TreeItem(rgs, r);
    item->addChild(child);
    // Looks one level further ahead, so a code without children gets no arrow.
    child->setChildIndicatorPolicy(editor_->Children(r).empty() ? QTreeWidgetItem::DontShowIndicator
                                                                : QTreeWidgetItem::ShowIndicator);
  }
}

// The list is redrawn just when Assign returns true. The tree shows descriptions of codes, not
// assignments, and needs no update.
void WindowRGSadd::DropAccounts(const std::vector<std::int64_t>& accountRows, QTreeWidgetItem* target) {
  if (!target) return;
  if (editor_->Assign(accountRows, target->data(0, kRowRole).toLongLong())) toevoegenGRB();
}

// Runs after the combo box has already moved, so a refusal must put it back. For example, with
// accepted 1 and chosen 3, Cancel sets the box to 1 again and accept is not called. The signals
// are blocked during that step so it does not count as another switch.
void WindowRGSadd::Switch(QComboBox* box, std::int64_t& accepted, const std::function<void(std::int64_t)>& accept) {
  const int chosen = box->currentIndex();
  // An index of -1 means the box has no selection, and an unchanged index needs no reload.
  if (chosen < 0 || chosen == accepted) return;
  // Disabled entries cannot be picked with the mouse, but code can still set them. Testing here,
  // ahead of the save question, avoids asking about a switch that cannot happen.
  if (box == PMrgsSoort && !editor_->VersionShipped(chosen)) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(static_cast<int>(accepted));
    Notifier().Message(editor_->NotShippedMessage(chosen));
    return;
  }
  if (editor_->bChanged) {
    // Without an askSave function the answer is Cancel, which keeps the unsaved work.
    switch (askSave ? askSave() : SaveAnswer::Cancel) {
      case SaveAnswer::Save: {
        // The codes are stored with the version they were taken from, the
        // one being left.
        if (const auto failure = editor_->UpdateRGSADF()) {
          // Nothing was stored: stay on the selection whose work is unsaved.
          Notifier().Message(*failure);
          const QSignalBlocker block(box);
          box->setCurrentIndex(static_cast<int>(accepted));
          return;
        }
        break;
      }
      case SaveAnswer::DontSave: break;
      case SaveAnswer::Cancel: {
        const QSignalBlocker block(box);
        box->setCurrentIndex(static_cast<int>(accepted));
        return;
      }
    }
  }
  // Reached when nothing was unsaved, after a successful save, or after DontSave. The editor must
  // change its selection before Refresh, which draws both views from its datasets.
  accept(chosen);
  Refresh();
}

// Shows a message on failure alone. The window stays open in both cases.
void WindowRGSadd::PBopslaan_Action() {
  if (const auto failure = editor_->UpdateRGSADF()) Notifier().Message(*failure);
}

// An empty path means no file was chosen and skips the reading. When the mask was applied but some
// lines could not be read, those lines are reported instead of a general failure.
void WindowRGSadd::PBopenMask_Action() {
  const std::filesystem::path file = chooseMaskToOpen ? chooseMaskToOpen() : std::filesystem::path();
  std::vector<std::int64_t> unread;
  if (!file.empty() && !editor_->ApplyMask(file, &unread)) Notifier().Message("Het masker kon niet worden gelezen.");
  else if (!unread.empty()) Notifier().Message(editors::MaskLinesNotReadMessage(unread));
  // The editor goes first, so the list and the tree are drawn from its refreshed data. Both calls
  // run after a cancelled choice or a failed read as well.
  editor_->Refresh();
  Refresh();
}

// No chosen file ends the action without a message; otherwise the user is told whether saving
// worked.
void WindowRGSadd::PBopslaanMask_Action() {
  const std::filesystem::path file = chooseMaskToSave ? chooseMaskToSave() : std::filesystem::path();
  if (file.empty()) return;
  if (editor_->SaveMask(file))
    Notifier().Message("Masker is opgeslagen");
  else
    Notifier().Message("Het masker kon niet worden opgeslagen.");
}

}  // namespace sorvex::editors::ui
