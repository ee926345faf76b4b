/*
 * Manages mapping groups and the mappings inside them through two dialogs: the editor itself and a
 * small one that collects a new mapping. Selecting a group fills the table below it, and the
 * buttons and context menus lead to the same add and delete methods. Those methods pass the change
 * to the functions of settings_lists.h, report the outcome through Tell and read the lists back,
 * so the screen follows what is stored. Refilling the group list drops its selection without a
 * signal, so methods copy the group name before they change anything. One editor exists at a time,
 * tracked by instance_.
 */
#include "editors/ui/window_eigen_mapping.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "core/resources.h"
#include "core/text.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "editors/settings_lists.h"

namespace sorvex::editors::ui {

// The window deletes itself on closing, and a QPointer turns null at that moment, so Instance()
// then makes a new window instead of returning a dangling pointer.
QPointer<WindowSETUPeigenMapping> WindowSETUPeigenMapping::instance_;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty message means there is nothing to report, and no notification appears.
void Tell(const EditOutcome& out) {
  if (!out.message.empty()) Notifier().Message(out.message);
}

QLabel* Label(const char* text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, 133, 20);
  return label;
}

}  // namespace

// ---- the add-mapping dialog ----

WindowADDmapping::WindowADDmapping(QWidget* parent) : QDialog(parent) {
  setObjectName("WindowADDmapping");
  setWindowTitle("Mapping toevoegen");
  // Without a close button in the title bar the dialog is left through its two buttons or Escape.
  // Escape rejects it while answer is still empty, which counts as cancelled.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(568, 276);
  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setGeometry(380, 231, 108, 25);
  Label("Mappingnr.", this, 20, 66);
  TFmapnr = new QLineEdit(this);
  TFmapnr->setGeometry(196, 64, 250, 22);
  Label("Balans / Resultaat", this, 20, 109);
  PMbp = new QComboBox(this);
  PMbp->addItems({"Balans", "Resultaat"});
  PMbp->setGeometry(196, 111, 152, 20);
  Label("Omschrijving", this, 20, 150);
  TFomschrijving = new QLineEdit(this);
  TFomschrijving->setGeometry(196, 143, 343, 62);
  PBtoevoegen = new QPushButton("Toevoegen", this);
  PBtoevoegen->setGeometry(67, 231, 108, 25);
  for (QPushButton* b : {PBannuleren, PBtoevoegen}) b->setAutoDefault(false);
  connect(PBtoevoegen, &QPushButton::clicked, this, [this] {
    // The menu text is reduced to a one-letter kind: "Balans" gives "B", the other entry "R".
    NewMapping typed{TFmapnr->text().toStdString(), PMbp->currentText() == "Balans" ? "B" : "R",
                     TFomschrijving->text().toStdString()};
    // Refused here, so the dialog stays open with what was typed.
    if (typed.number.find('|') != std::string::npos || typed.description.find('|') != std::string::npos) {
      Notifier().Message("Het teken | is niet toegestaan in mappingnr of omschrijving.");
      return;
    }
    // Set only after the check has passed, so a refused entry such as "10|20" never reaches the
    // caller.
    answer = std::move(typed);
    accept();
  });
  connect(PBannuleren, &QPushButton::clicked, this, [this] {
    answer.reset();
    reject();
  });
}

// The result of exec() is not needed: answer holds a value only after "Toevoegen" went through. It
// is copied out before the local dialog is destroyed.
std::optional<NewMapping> WindowADDmapping::Ask(QWidget* parent) {
  WindowADDmapping dialog(parent);
  dialog.exec();
  return dialog.answer;
}

// ---- the editor ----

WindowSETUPeigenMapping* WindowSETUPeigenMapping::Instance() {
  if (!instance_) instance_ = new WindowSETUPeigenMapping();
  return instance_;
}

// Gives null when no editor is open and, unlike Instance(), does not create one.
WindowSETUPeigenMapping* WindowSETUPeigenMapping::Current() { return instance_; }

void WindowSETUPeigenMapping::ShowModal(QWidget* parent) {
  WindowSETUPeigenMapping* w = Instance();
  // The flags are passed along because setParent with a parent alone clears the window flags and
  // would embed the editor in that parent. A parent it already has is kept.
  if (parent && !w->parentWidget()) w->setParent(parent, w->windowFlags());
  // With WA_DeleteOnClose set, exec() deletes the window before it returns, so w must not be used
  // after this.
  w->exec();
}

WindowSETUPeigenMapping::WindowSETUPeigenMapping() : QDialog(nullptr) {
  setObjectName("WindowSETUPeigenMapping");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Mapping(groep) beheer");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(836, 700);

  auto* box = new QGroupBox("Mappinggroep", this);
  box->setGeometry(13, 8, 434, 202);
  LBMappingGroup = new QTreeWidget(this);
  LBMappingGroup->setObjectName("LBMappingGroup");
  LBMappingGroup->setGeometry(25, 32, 245, 171);
  LBMappingGroup->setHeaderHidden(true);
  LBMappingGroup->setRootIsDecorated(false);
  LBMappingGroup->setContextMenuPolicy(Qt::CustomContextMenu);
  PBaddgroep = new QPushButton("Groep toevoegen", this);
  PBaddgroep->setGeometry(282, 44, 153, 20);
  PBmapADD = new QPushButton("Mapping toevoegen", this);
  PBmapADD->setGeometry(282, 135, 153, 20);
  PBmapDEL = new QPushButton("Mapping verwijderen", this);
  PBmapDEL->setGeometry(282, 170, 153, 20);
  LBmapping = new QTreeWidget(this);
  LBmapping->setObjectName("LBmapping");
  LBmapping->setGeometry(11, 222, 805, 414);
  LBmapping->setColumnCount(3);
  LBmapping->setHeaderLabels({"Mappingnr", "B / P", "Omschrijving"});
  LBmapping->setRootIsDecorated(false);
  LBmapping->setContextMenuPolicy(Qt::CustomContextMenu);
  // Two columns of 20% are 805 * 20 / 100 = 161 each; the last one stretches over the remaining
  // 483 or so, less the frame.
  LBmapping->setColumnWidth(0, 805 * 20 / 100);
  LBmapping->setColumnWidth(1, 805 * 20 / 100);
  auto* ok = new QPushButton("OK", this);
  ok->setGeometry(683, 648, 105, 20);
  for (QPushButton* b : {PBaddgroep, PBmapADD, PBmapDEL, ok}) b->setAutoDefault(false);

  // Default dialogs, set before a button can call them. Replacing the functions lets the add
  // methods run without a dialog on screen.
  askName = [](const std::string& prompt) { return sorvex::ui::AskTextInput(prompt, ""); };
  askMapping = [this] { return WindowADDmapping::Ask(this); };

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(PBaddgroep, &QPushButton::clicked, this, [this] { ADDmappingGROUP(); });
  connect(PBmapADD, &QPushButton::clicked, this, [this] { ADDmapping(); });
  connect(PBmapDEL, &QPushButton::clicked, this, [this] { DELmapping(); });
  connect(LBMappingGroup, &QTreeWidget::itemSelectionChanged, this, [this] {
    const std::string group = SelectedGroup();
    // Losing the selection leaves the table as it is. The second test separates that from a
    // selected group whose name is empty, which is still loaded.
    if (!group.empty() || !LBMappingGroup->selectedItems().isEmpty()) ToonMappingsVoorGroep(group);
  });
  connect(LBMappingGroup, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    // GroupMenuAction recognises an entry by its text, so a changed caption here has to be changed
    // there too; otherwise the entry silently does nothing.
    for (const char* e : {"Nieuwe mappinggroep toevoegen", "Mappinggroep verwijderen", "CasewareWP groep vernieuwen"})
      menu.addAction(e);
    if (QAction* chosen = menu.exec(LBMappingGroup->viewport()->mapToGlobal(at)))
      GroupMenuAction(chosen->text().toStdString());
  });
  connect(LBmapping, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    QAction* add = menu.addAction("Mapping toevoegen");
    QAction* del = menu.addAction("Mapping verwijderen");
    // A dismissed menu returns null, which equals neither action.
    QAction* chosen = menu.exec(LBmapping->viewport()->mapToGlobal(at));
    if (chosen == add) ADDmapping();
    if (chosen == del) DELmapping();
  });

  // Needs the list and its connections in place. No group is selected afterwards, so the mapping
  // table starts empty.
  VulLBgroupMetMappinggroepen();
}

// An empty string stands for no selection, and the add and delete methods stop on it.
std::string WindowSETUPeigenMapping::SelectedGroup() const {
  const auto selected = LBMappingGroup->selectedItems();
  return selected.isEmpty() ? std::string() : selected.front()->text(0).toStdString();
}

// The groups are read before the list is cleared, so when reading fails the old entries stay
// visible next to the message.
void WindowSETUPeigenMapping::VulLBgroupMetMappinggroepen() {
  std::string message;
  const auto groups = MappingGroups(message);
  if (!groups) {
    Notifier().Message(message);
    return;
  }
  // Clearing a list with a selected row would signal a selection change; blocked, the refill does
  // not set off a reload of the mapping table.
  const QSignalBlocker block(LBMappingGroup);
  LBMappingGroup->clear();
  for (const auto& g : *groups) new QTreeWidgetItem(LBMappingGroup, QStringList{Q(g)});
  LBMappingGroup->clearSelection();
}

void WindowSETUPeigenMapping::ToonMappingsVoorGroep(const std::string& group) {
  // Cleared before reading, so a failure leaves an empty table and not the mappings of the
  // previously shown group.
  LBmapping->clear();
  std::string message;
  const auto mappings = Mappings(group, message);
  if (!mappings) {
    Notifier().Message(message);
    return;
  }
  for (const auto& m : *mappings)
    new QTreeWidgetItem(LBmapping, QStringList{Q(m.number), Q(m.kind), Q(m.description)});
}

void WindowSETUPeigenMapping::ADDmappingGROUP() {
  const std::string name = askName("Voer de naam van de nieuwe groep in:");
  // Trim serves the test alone: a name of just spaces is ignored, any other is passed on as typed.
  if (Trim(name).empty()) return;
  Tell(AddMappingGroup(name));
  VulLBgroupMetMappinggroepen();
}

// Carries out a context menu entry given by its caption, ignoring case; an unknown caption does
// nothing. It can be called without opening the menu.
void WindowSETUPeigenMapping::GroupMenuAction(const std::string& entry) {
  if (EqualsNoCase(entry, "Mappinggroep verwijderen")) {
    const std::string group = SelectedGroup();
    if (group.empty()) return;
    // Checked before the confirmation, so the user is not asked about a deletion that would be
    // refused anyway.
    if (IsStandardMappingGroup(group)) {
      Notifier().Message("Deze mappinggroep mag niet worden verwijderd.");
      return;
    }
    if (!Notifier().Confirm("Weet je zeker dat je de mappinggroep '" + group + "' wilt verwijderen?")) return;
    Tell(RemoveMappingGroup(group));
    VulLBgroupMetMappinggroepen();
    // The refill above sends no selection signal, so the removed group's mappings have to be
    // cleared here.
    LBmapping->clear();
  } else if (EqualsNoCase(entry, "CasewareWP groep vernieuwen")) {
    Tell(ReloadStandardMappingGroup(ResourceFolder() / "mappingCW.csv"));
    VulLBgroupMetMappinggroepen();
  } else if (EqualsNoCase(entry, "Nieuwe mappinggroep toevoegen")) {
    ADDmappingGROUP();
  }
}

void WindowSETUPeigenMapping::ADDmapping() {
  const std::string group = SelectedGroup();
  if (group.empty()) return;
  // Calling an empty std::function throws, so a missing askMapping is treated like a cancelled
  // dialog.
  const std::optional<NewMapping> m = askMapping ? askMapping() : std::nullopt;
  if (!m) return;
  const EditOutcome out = AddMapping(group, m->number, m->kind, m->description);
  Tell(out);
  if (out.changed) VulLBgroupMetMappinggroepen();
  // Uses the name copied at the start; after the refill above, SelectedGroup() would return an
  // empty string.
  ToonMappingsVoorGroep(group);
}

// Removes the selected mapping, identified by the group and the number in column 0. A refusal is
// reported and leaves the table and its selection alone. Success shows no message, only the
// reloaded table; with no mapping selected the table is just reloaded.
void WindowSETUPeigenMapping::DELmapping() {
  const std::string group = SelectedGroup();
  if (group.empty()) return;
  const auto selected = LBmapping->selectedItems();
  if (!selected.isEmpty()) {
    const EditOutcome out = RemoveMapping(group, selected.front()->text(0).toStdString());
    if (!out.changed) {
      Tell(out);
      return;
    }
  }
  ToonMappingsVoorGroep(group);
}

}  // namespace sorvex::editors::ui
