/*
 * Runs the dialog that keeps search groups in one list and the selected group's terms in the
 * other. The widgets hold no state of their own beyond what is displayed: an edit takes the names
 * from the selected rows, asks for text or confirmation, calls a settings_lists function, passes
 * its outcome to Tell and then reads the list back from storage. Selecting a group drives the term
 * list, so the term actions need a selected group first. Groups that IsStandardSearchGroup
 * recognises can be switched on or off, but not renamed, deleted or given other terms.
 */
#include "editors/ui/window_zoektermen.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "core/text.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "editors/settings_lists.h"

namespace sorvex::editors::ui {

// A QPointer turns null by itself when the dialog is destroyed, so Instance() builds a new window
// after a close instead of returning a dead one.
QPointer<WindowZoektermen> WindowZoektermen::instance_;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An outcome without a message stays silent.
void Tell(const EditOutcome& out) {
  if (!out.message.empty()) Notifier().Message(out.message);
}

// An answer of blanks only counts as cancelled.
bool Cancelled(const std::string& answer) { return Trim(answer).empty(); }

QTreeWidget* List(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setGeometry(x, y, w, h);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  return list;
}

}  // namespace

// Creates the dialog on first use and hands out the same one while it lives; Current() only looks
// and may return null.
WindowZoektermen* WindowZoektermen::Instance() {
  if (!instance_) instance_ = new WindowZoektermen();
  return instance_;
}

WindowZoektermen* WindowZoektermen::Current() { return instance_; }

void WindowZoektermen::ShowModal(QWidget* parent) {
  WindowZoektermen* w = Instance();
  // The flags are passed along because setParent with a parent alone drops the window type, which
  // would embed the dialog in its parent. A dialog that already has a parent keeps it.
  if (parent && !w->parentWidget()) w->setParent(parent, w->windowFlags());
  // With WA_DeleteOnClose set, exec() deletes the dialog before it returns, so w must not be used
  // after this line.
  w->exec();
}

WindowZoektermen::WindowZoektermen() : QDialog(nullptr) {
  setObjectName("WindowZoektermen");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Zoektermen bewerken");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(690, 550);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    // Centres on the primary screen: at 1920 x 1080 the corner lands on (615, 265).
    move(static_cast<int>((r.width() - 690) / 2.0), static_cast<int>((r.height() - 550) / 2.0));
  }

  auto* groups = new QGroupBox("Zoektermgroepen", this);
  groups->setGeometry(20, 20, 296, 475);
  auto* terms = new QGroupBox("Zoektermen", this);
  terms->setGeometry(340, 20, 330, 475);
  LBgroup = List(this, "LBgroup", 31, 56, 273, 419);
  LBgroup->setColumnCount(2);
  LBgroup->setHeaderLabels({"Actief", "Groepsnaam"});
  LBgroup->setColumnWidth(0, 60);
  LBzoekterm = List(this, "LBzoekterm", 352, 56, 298, 412);
  LBzoekterm->setColumnCount(1);
  LBzoekterm->setHeaderHidden(true);
  PBok = new QPushButton("OK", this);
  PBok->setGeometry(537, 507, 120, 30);
  // Push buttons in a dialog are auto-default, so Enter in a list could otherwise press OK and
  // close the window.
  PBok->setAutoDefault(false);

  // A replaceable default: every text question goes through ask, so a caller can supply answers
  // without a window.
  ask = [](const std::string& prompt, const std::string& start) { return sorvex::ui::AskTextInput(prompt, start); };

  connect(PBok, &QPushButton::clicked, this, &QDialog::accept);
  connect(LBgroup, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (LBgroup->selectedItems().isEmpty()) return;
    ToonZoektermenVoorGroep(SelectedGroup());
  });
  // Only column 0 carries the check box. The new state is stored under the name in column 1,
  // without a reload.
  connect(LBgroup, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column != 0) return;
    Tell(SwitchSearchGroup(item->text(1).toStdString(), item->checkState(0) == Qt::Checked));
  });
  connect(LBgroup, &QTreeWidget::itemDoubleClicked, this, [this] { RenameGroup(); });
  connect(LBzoekterm, &QTreeWidget::itemDoubleClicked, this, [this] { RenameTerm(); });
  connect(LBgroup, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    for (const char* e : {"Nieuwe groep toevoegen", "Groep verwijderen"}) menu.addAction(e);
    // The position comes in viewport coordinates, hence the mapping through viewport(). A
    // dismissed menu gives null; a chosen entry is passed on by its text, which must match the
    // strings compared in GroupMenuAction.
    if (QAction* chosen = menu.exec(LBgroup->viewport()->mapToGlobal(at)))
      GroupMenuAction(chosen->text().toStdString());
  });
  connect(LBzoekterm, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    for (const char* e : {"Zoekterm toevoegen", "Zoekterm verwijderen"}) menu.addAction(e);
    if (QAction* chosen = menu.exec(LBzoekterm->viewport()->mapToGlobal(at)))
      TermMenuAction(chosen->text().toStdString());
  });

  VulLBgroupMetZoekgroepen();
}

// An empty string means no group is selected, and the callers stop on it.
std::string WindowZoektermen::SelectedGroup() const {
  const auto selected = LBgroup->selectedItems();
  return selected.isEmpty() ? std::string() : selected.front()->text(1).toStdString();
}

// Reads before clearing, so a failed read leaves the old rows standing. Afterwards no group is
// selected.
void WindowZoektermen::VulLBgroupMetZoekgroepen() {
  std::string message;
  const auto groups = SearchGroups(message);
  if (!groups) {
    Notifier().Message(message);
    return;
  }
  // Without the blocker, setCheckState would fire itemChanged for the rows being filled and store
  // each state again through SwitchSearchGroup.
  const QSignalBlocker block(LBgroup);
  LBgroup->clear();
  for (const auto& g : *groups) {
    auto* item = new QTreeWidgetItem(LBgroup);
    item->setText(1, Q(g.name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, g.on ? Qt::Checked : Qt::Unchecked);
  }
  LBgroup->clearSelection();
}

void WindowZoektermen::ToonZoektermenVoorGroep(const std::string& group) {
  // Cleared before the read, so a failure cannot leave another group's terms under the selected
  // one.
  LBzoekterm->clear();
  std::string message;
  const auto terms = SearchTerms(group, message);
  if (!terms) {
    Notifier().Message(message);
    return;
  }
  for (const auto& t : *terms) new QTreeWidgetItem(LBzoekterm, QStringList{Q(t)});
}

void WindowZoektermen::GroupMenuAction(const std::string& entry) {
  if (EqualsNoCase(entry, "Nieuwe groep toevoegen")) {
    const std::string name = ask("Voer de naam van de nieuwe groep in:", "");
    if (Cancelled(name)) return;
    Tell(AddSearchGroup(name));
    VulLBgroupMetZoekgroepen();
  } else if (EqualsNoCase(entry, "Groep verwijderen")) {
    const std::string group = SelectedGroup();
    if (group.empty()) return;
    if (IsStandardSearchGroup(group)) {
      Notifier().Message("Deze groep mag niet worden verwijderd.");
      return;
    }
    if (!Notifier().ConfirmAs("Weet je zeker dat je de groep '" + group + "' wilt verwijderen?",
                              "Ja", "Annuleer"))
      return;
    Tell(DeleteSearchGroup(group));
    VulLBgroupMetZoekgroepen();
    // The reload dropped the selection with its signals blocked, so the terms of the former group
    // have to be removed here.
    LBzoekterm->clear();
  }
}

void WindowZoektermen::RenameGroup() {
  const std::string group = SelectedGroup();
  if (group.empty()) return;
  if (IsStandardSearchGroup(group)) {
    Notifier().Message("Standaardgroepen mogen niet worden aangepast.");
    return;
  }
  const std::string name = ask("Voer een nieuwe naam in voor de groep:", group);
  // Names are compared without case, so changing "Kosten" to "kosten" counts as no change and
  // nothing is stored.
  if (Cancelled(name) || EqualsNoCase(name, group)) return;
  Tell(RenameSearchGroup(group, name));
  VulLBgroupMetZoekgroepen();
  LBzoekterm->clear();
}

// The group is checked before the entry is looked at, so both adding and deleting are refused for
// a standard group.
void WindowZoektermen::TermMenuAction(const std::string& entry) {
  const std::string group = SelectedGroup();
  if (group.empty()) return;
  if (IsStandardSearchGroup(group)) {
    Notifier().Message("Standaardgroepen kunnen niet worden aangepast.");
    return;
  }
  if (EqualsNoCase(entry, "Zoekterm toevoegen")) {
    const std::string term = ask("Voer de zoekterm in die je wilt toevoegen:", "");
    if (Cancelled(term)) return;
    Tell(AddSearchTerm(group, term));
    ToonZoektermenVoorGroep(group);
  } else if (EqualsNoCase(entry, "Zoekterm verwijderen")) {
    const auto selected = LBzoekterm->selectedItems();
    if (selected.isEmpty()) return;
    const std::string term = selected.front()->text(0).toStdString();
    if (!Notifier().ConfirmAs("Weet je zeker dat je deze zoekterm wilt verwijderen: " + term,
                              "Ja", "Annuleer"))
      return;
    Tell(DeleteSearchTerm(group, term));
    // Only the term list is refilled; the group stays selected and further terms can be edited
    // straight away.
    ToonZoektermenVoorGroep(group);
  }
}

// Needs a selected row in both lists, since a term is addressed by its group and its old text.
void WindowZoektermen::RenameTerm() {
  const std::string group = SelectedGroup();
  const auto selected = LBzoekterm->selectedItems();
  if (group.empty() || selected.isEmpty()) return;
  if (IsStandardSearchGroup(group)) {
    Notifier().Message("Zoektermen in standaardgroepen mogen niet worden aangepast.");
    return;
  }
  const std::string term = selected.front()->text(0).toStdString();
  const std::string answer = ask("Voer een nieuwe zoekterm in:", term);
  if (Cancelled(answer) || EqualsNoCase(answer, term)) return;
  Tell(RenameSearchTerm(group, term, answer));
  ToonZoektermenVoorGroep(group);
}

}  // namespace sorvex::editors::ui
