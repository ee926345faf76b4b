/*
 * Builds the filter dialog, fills it from the remembered state and collects its widgets into one
 * DialogDefinition for running or saving. The table choice drives the rest: POPMtabel_Change reads
 * the columns, empties the conditions and refills the lists and boxes, so opening and loading set
 * the table first and what depends on it afterwards. Work outside the dialog goes through the four
 * services, and texts and results pass through shared values such as sSHARE, Dshare and sFilter.
 * Closing goes through done, which stores what has to be remembered.
 */
#include "filters/ui/filter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <algorithm>

#include "core/module_state.h"
#include "core/ui/placed_widgets.h"
#include "core/ui/text_input_window.h"
#include "core/user_notifier.h"
#include "filters/saved_filter_json.h"
#include "filters/ui/saved_filter_window.h"
#include "filters/ui/value_picker_window.h"
#include "filters/ui/window_status_general.h"

namespace sorvex::filters::ui {

namespace ADF = DeclaratiesADF;
namespace F = DECLenFUNCTIES;

// A QPointer, so it reads as null once the dialog is destroyed; the constructor sets it and the
// destructor clears it.
QPointer<Filter> Filter::current_;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Text(const QComboBox* box) { return box->currentIndex() < 0 ? std::string() : box->currentText().toStdString(); }

// Top to bottom, so an order the user made by dragging rows ends up in the definition.
std::vector<std::string> Rows(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

void SetRows(QListWidget* list, const std::vector<std::string>& rows) {
  list->clear();
  for (const std::string& r : rows) list->addItem(Q(r));
}

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// A row position that the box does not have selects nothing.
void Select(QComboBox* box, std::int64_t index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
}

// Moves the selected rows (all when `all`) to the end of the other list.
void Move(QListWidget* from, QListWidget* to, bool all) {
  // Works on copies of the texts and then refills both lists, which also drops the selection. With
  // no rows to move it returns early and leaves both lists as they are.
  std::vector<std::string> a = Rows(from), b = Rows(to);
  std::vector<std::int64_t> positions;
  for (int i = 0; i < from->count(); ++i)
    if (all || from->item(i)->isSelected()) positions.push_back(i);
  if (positions.empty()) return;
  MoveRows(a, b, positions);
  SetRows(from, a);
  SetRows(to, b);
}

using sorvex::ui::Placed;
using sorvex::ui::PlacedButton;

QLabel* Label(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return Placed(new QLabel(caption, parent), name, x, y, w, h);
}

QListWidget* FieldList(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* l = Placed(new QListWidget(parent), name, x, y, w, h);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows can be dragged within their own list only; the order matters, since Rows reads it back.
  l->setDragDropMode(QAbstractItemView::InternalMove);
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return l;
}

}  // namespace

Filter* Filter::Current() { return current_; }

void Filter::ShowModal(QWidget* owner, FilterDialogServices services) {
  // The dialog lives on the stack: exec runs its own event loop until the dialog closes, and the
  // destructor then clears current_.
  Filter dialog(owner, std::move(services));
  dialog.exec();
}

Filter::Filter(QWidget* owner, FilterDialogServices services) : QDialog(owner), services_(std::move(services)) {
  current_ = this;
  ::Filter::sTabel.clear();
  // Empty services get the real windows as default; a caller's own function is kept. The defaults
  // that capture this are stored in the dialog itself and so do not outlive it.
  if (!services_.askText) services_.askText = [](const std::string& p, const std::string& s) {
    return sorvex::ui::AskTextInput(p, s);
  };
  if (!services_.runTask) services_.runTask = [this] { RunTaskWindow(this); };
  if (!services_.pickValues) services_.pickValues = [this] { WindowFilterSelWaarde::ShowModal(this); };
  if (!services_.manageSavedFilters) services_.manageSavedFilters = [this] { FILTERwindow::ShowModal(this); };

  setObjectName("Filter");
  setWindowTitle("Sorvex - Filter");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);

  POPMtabel = Placed(new QComboBox(this), "POPMtabel", 215, 20, 161, 22);
  LBtabel = Label(this, "LBtabel", "Selecteer tabel", 33, 21, 119, 20);
  LBfilter = Placed(new QTableWidget(this), "LBfilter", 33, 136, 687, 195);
  LBfilter->setColumnCount(1);
  LBfilter->horizontalHeader()->hide();
  LBfilter->verticalHeader()->hide();
  LBfilter->setSelectionMode(QAbstractItemView::SingleSelection);
  LBfilter->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cells are not edited in place; LBfilter_DoubleClick asks for a new value instead.
  LBfilter->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBfilter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LBfilter->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  POPMveld = Placed(new QComboBox(this), "POPMveld", 33, 86, 170, 22);
  LBveld = Label(this, "LBveld", "Veld:", 33, 60, 100, 20);
  POPMbewerking = Placed(new QComboBox(this), "POPMbewerking", 253, 86, 170, 22);
  for (const char* op : kOperators) POPMbewerking->addItem(op);
  TFfilterwaarde = Placed(new QLineEdit(this), "TFfilterwaarde", 457, 86, 239, 22);
  LBsoort = Label(this, "LBsoort", "Operator:", 253, 60, 100, 20);
  LBfilters = Label(this, "LBfilters", "Filter:", 457, 60, 100, 20);
  PBtoevoegen = PlacedButton(this, "PBtoevoegen", "Toevoegen", 749, 136, 139, 33);
  PBremove = PlacedButton(this, "PBremove", "Verwijderen", 749, 188, 139, 33);
  PBuitvoeren = PlacedButton(this, "PBuitvoeren", "Uitvoeren", 682, 480, 158, 37);
  PBannuleren = PlacedButton(this, "PBannuleren", "Annuleren", 682, 529, 158, 34);
  PBselWaarde = PlacedButton(this, "PBselWaarde", "Selecteer waarden", 708, 86, 132, 22);
  CBamt2saldo = Placed(new QCheckBox("amnt naar Saldo", this), "CBamt2saldo", 658, 352, 200, 20);
  CBamt2saldo->setChecked(true);
  PPFilterDraai = Placed(new QStackedWidget(this), "PPFilterDraai", 20, 343, 626, 252);
  auto* page0 = new QWidget(PPFilterDraai);
  auto* page1 = new QWidget(PPFilterDraai);
  PPFilterDraai->addWidget(page0);
  PPFilterDraai->addWidget(page1);
  // Places on the pages are given in the window's coordinates.
  constexpr int px = 20, py = 343;
  // px and py are the place of PPFilterDraai, so 40 - px puts this list at 20 and 384 - py at 41
  // on its page.
  ListBveldenAAN = FieldList(page0, "ListBveldenAAN", 40 - px, 384 - py, 225, 190);
  LBveldaan = Label(page0, "LBveldaan", "Geselecteerde velden:", 40 - px, 352 - py, 184, 20);
  PBremoveField = PlacedButton(page0, "PBremoveField", ">>", 283 - px, 398 - py, 80, 22);
  PBaddField = PlacedButton(page0, "PBaddField", "<<", 283 - px, 435 - py, 80, 22);
  PBremoveall = PlacedButton(page0, "PBremoveall", ">>>>", 283 - px, 471 - py, 80, 22);
  PBaddAll = PlacedButton(page0, "PBaddAll", "<<<<", 284 - px, 508 - py, 80, 22);
  LBvelduit = Label(page0, "LBvelduit", "Niet geselecteerde velden:", 379 - px, 352 - py, 184, 20);
  ListBveldenUIT = FieldList(page0, "ListBveldenUIT", 379 - px, 384 - py, 226, 191);
  LBkolom = Label(page1, "LBkolom", "Selecteer kolomveld", 40 - px, 378 - py, 165, 20);
  LBrij = Label(page1, "LBrij", "Selecteer rijveld", 40 - px, 425 - py, 165, 20);
  LBwaarde = Label(page1, "LBwaarde", "Selecteer waarde", 40 - px, 474 - py, 165, 20);
  LBberwerking = Label(page1, "LBberwerking", "Selecteer bewerking", 40 - px, 520 - py, 165, 20);
  PMdraaiCOL = Placed(new QComboBox(page1), "PMdraaiCOL", 217 - px, 377 - py, 200, 20);
  PMdraaiROW = Placed(new QComboBox(page1), "PMdraaiROW", 217 - px, 424 - py, 200, 20);
  PMdraaiVALUE = Placed(new QComboBox(page1), "PMdraaiVALUE", 217 - px, 473 - py, 200, 20);
  PMdraaiBEWERKING = Placed(new QComboBox(page1), "PMdraaiBEWERKING", 217 - px, 519 - py, 200, 20);
  for (const char* a : kAggregates) PMdraaiBEWERKING->addItem(a);
  RBfilter = Placed(new QRadioButton("Filtermodus", this), "RBfilter", 471, 21, 199, 20);
  RBdraaitabel = Placed(new QRadioButton("Draaitabelmodus", this), "RBdraaitabel", 689, 21, 151, 20);
  for (QRadioButton* rb : {RBfilter, RBdraaitabel}) {
    QFont f = rb->font();
    f.setBold(true);
    rb->setFont(f);
  }
  // Checked before the toggled signals are connected, so no page switch follows; a QStackedWidget
  // shows its first page by itself, which is the one for this mode.
  RBfilter->setChecked(true);
  PBsaveFILTER = PlacedButton(this, "PBsaveFILTER", "Filter opslaan", 749, 247, 139, 33);
  PBloadFILTER = PlacedButton(this, "PBloadFILTER", "Filter laden", 749, 292, 139, 33);
  CBaddAccIDdesc = Placed(new QCheckBox("AccID details toevoegen", this), "CBaddAccIDdesc", 658, 384, 200, 20);
  CBaddAccIDdesc->setChecked(true);

  QWidget* order[] = {POPMtabel,      LBfilter,       POPMveld,      POPMbewerking, TFfilterwaarde, PBtoevoegen,
                      PBremove,       PBuitvoeren,    PBannuleren,   PBselWaarde,   CBamt2saldo,    ListBveldenAAN,
                      PBremoveField,  PBaddField,     PBremoveall,   PBaddAll,      ListBveldenUIT, PMdraaiCOL,
                      PMdraaiROW,     PMdraaiVALUE,   PMdraaiBEWERKING, RBfilter,   RBdraaitabel,   PBsaveFILTER,
                      PBloadFILTER,   CBaddAccIDdesc};
  // setTabOrder links pairs, so each widget is chained to the one before it in the array:
  // POPMtabel to LBfilter, LBfilter to POPMveld and so on.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // Connected before Event_Open, which counts on this signal to read the remembered table's
  // columns.
  connect(POPMtabel, &QComboBox::currentIndexChanged, this, [this] { POPMtabel_Change(); });
  connect(LBfilter, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { LBfilter_DoubleClick(row); });
  connect(PBtoevoegen, &QPushButton::clicked, this, [this] { PBtoevoegen_Action(); });
  connect(PBremove, &QPushButton::clicked, this, [this] { PBremove_Action(); });
  connect(PBuitvoeren, &QPushButton::clicked, this, [this] { PBuitvoeren_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] { PBannuleren_Action(); });
  connect(PBselWaarde, &QPushButton::clicked, this, [this] { PBselWaarde_Action(); });
  connect(PBremoveField, &QPushButton::clicked, this, [this] { Move(ListBveldenAAN, ListBveldenUIT, false); });
  connect(PBaddField, &QPushButton::clicked, this, [this] { Move(ListBveldenUIT, ListBveldenAAN, false); });
  connect(PBremoveall, &QPushButton::clicked, this, [this] { Move(ListBveldenAAN, ListBveldenUIT, true); });
  connect(PBaddAll, &QPushButton::clicked, this, [this] { Move(ListBveldenUIT, ListBveldenAAN, true); });
  // toggled comes for switching off as well; only the button that goes on picks the page.
  connect(RBfilter, &QRadioButton::toggled, this, [this](bool on) {
    if (on) PPFilterDraai->setCurrentIndex(0);
  });
  connect(RBdraaitabel, &QRadioButton::toggled, this, [this](bool on) {
    if (on) PPFilterDraai->setCurrentIndex(1);
  });
  connect(PBsaveFILTER, &QPushButton::clicked, this, [this] { PBsaveFILTER_Action(); });
  connect(PBloadFILTER, &QPushButton::clicked, this, [this] { PBloadFILTER_Action(); });

  Event_Open(owner);
}

Filter::~Filter() {
  if (current_ == this) current_ = nullptr;
}

void Filter::Event_Open(QWidget* owner) {
  if (owner) {
    const QRect g = owner->geometry();
    move(CentredEdge(g.left(), g.width(), kWidth, 50), CentredEdge(g.top(), g.height(), kHeight, 50));
  }
  LBfilter->setColumnCount(3);
  LBfilter->setHorizontalHeaderLabels({"Veld", "Conditie", "Waarde"});
  LBfilter->horizontalHeader()->show();
  // The width left beside the vertical scroll bar, so the columns fit when it appears. An inner
  // width of 672 gives 134, 134 and 404: the last column takes what rounding leaves.
  const int inner = LBfilter->width() - LBfilter->verticalScrollBar()->sizeHint().width() - 2;
  LBfilter->setColumnWidth(0, inner * 20 / 100);
  LBfilter->setColumnWidth(1, inner * 20 / 100);
  LBfilter->setColumnWidth(2, inner - 2 * (inner * 20 / 100));

  {
    // Filling selects the first row by itself; the remembered one follows.
    const QSignalBlocker quiet(POPMtabel);
    for (const std::string& name : TableChoices(ADF::sADFmainType.get())) POPMtabel->addItem(Q(name));
    POPMtabel->setCurrentIndex(-1);
  }
  // Outside the block above, because its signal has to reach POPMtabel_Change, which fills the
  // boxes and columns_. With no valid position the index stays -1 and no signal comes.
  Select(POPMtabel, F::filterTABLElistindex);

  std::vector<FilterCondition> conditions = RememberedConditions();
  // Follows the table choice, which empties the conditions and fills the columns to compare with.
  // The field lists came from the table itself, so null stands for them and only the conditions
  // are checked.
  CheckFields(conditions, nullptr, nullptr);
  SetConditions(conditions);

  if (F::filterDRAAIproperties.size() > 1) {
    QComboBox* boxes[] = {PMdraaiCOL, PMdraaiROW, PMdraaiVALUE, PMdraaiBEWERKING};
    // Also after the table choice, which sets the first three boxes back to -1.
    for (std::size_t i = 0; i < 4 && i < F::filterDRAAIproperties.size(); ++i)
      Select(boxes[i], F::filterDRAAIproperties[i]);
  }
  // Switches to the pivot page through the toggled signal; RBfilter goes off by itself, as the two
  // buttons share a parent.
  if (F::filterDRAAIaan) RBdraaitabel->setChecked(true);
}

// accept, reject and the title bar's close button all end here, so the state is stored in one
// place, while the widgets still hold it.
void Filter::done(int result) {
  Event_Close();
  QDialog::done(result);
}

void Filter::Event_Close() {
  // A second call would store the state again; the flag keeps it to once per dialog.
  if (closed_) return;
  closed_ = true;
  RememberOnClose(POPMtabel->currentIndex(), Conditions());
}

void Filter::POPMtabel_Change() {
  columns_.clear();
  const std::string display = Text(POPMtabel);
  const std::string table = TableOfDisplay(ADF::sADFmainType.get(), display);
  // An empty data folder passes an empty path; joining it would give the bare name data.sqlite,
  // relative to the working directory.
  const auto columns = TableColumns(F::fappDATA.empty() ? std::filesystem::path() : F::fappDATA / "data.sqlite", table);
  if (!columns) return;
  ::Filter::sTabel = table;
  ListBveldenAAN->clear();
  LBfilter->setRowCount(0);
  ListBveldenUIT->clear();
  for (QComboBox* box : {POPMveld, PMdraaiCOL, PMdraaiROW, PMdraaiVALUE}) box->clear();
  // A new table starts with its columns all selected, in the order TableColumns answers; the boxes
  // below get the sorted copy.
  SetRows(ListBveldenAAN, *columns);
  columns_ = *columns;
  std::sort(columns_.begin(), columns_.end());
  // Without a table name there are no columns to compare with, and CheckFields then skips its
  // check.
  tableRead_ = !table.empty();
  for (QComboBox* box : {POPMveld, PMdraaiCOL, PMdraaiROW, PMdraaiVALUE}) {
    for (const std::string& c : columns_) box->addItem(Q(c));
    // The first addItem selects row 0 by itself; -1 makes an unmade choice read as an empty text.
    box->setCurrentIndex(-1);
  }
}

void Filter::AddCondition(const FilterCondition& c) {
  const int row = LBfilter->rowCount();
  LBfilter->insertRow(row);
  int col = 0;
  for (const std::string* cell : {&c.field, &c.op, &c.value}) LBfilter->setItem(row, col++, new QTableWidgetItem(Q(*cell)));
}

std::vector<FilterCondition> Filter::Conditions() const {
  std::vector<FilterCondition> out;
  auto cell = [this](int r, int c) {
    const QTableWidgetItem* item = LBfilter->item(r, c);
    // A cell without an item reads as empty text instead of being dereferenced.
    return item ? item->text().toStdString() : std::string();
  };
  for (int r = 0; r < LBfilter->rowCount(); ++r) out.push_back({cell(r, 0), cell(r, 1), cell(r, 2)});
  return out;
}

void Filter::SetConditions(const std::vector<FilterCondition>& conditions) {
  LBfilter->setRowCount(0);
  for (const FilterCondition& c : conditions) AddCondition(c);
}

void Filter::CheckFields(std::vector<FilterCondition>& conditions, std::vector<std::string>* selected,
                         std::vector<std::string>* unselected) {
  // Without the table's columns, known field names would count as unknown and be dropped.
  if (!tableRead_ || ::Filter::sTabel.empty()) return;
  const auto dropped = DropUnknownFields(columns_, conditions, selected, unselected);
  if (!dropped.empty()) Notifier().Message(UnknownFieldsMessage(Text(POPMtabel), dropped));
}

// A snapshot of the widgets, whichever mode is on: the pivot choices are filled in filter mode
// too, so saving keeps both. Texts and positions of the pivot boxes are both taken; an unmade
// choice gives an empty text and -1.
DialogDefinition Filter::Definition() const {
  DialogDefinition d;
  d.filterMode = RBfilter->isChecked();
  d.amt2saldo = CBamt2saldo->isChecked();
  d.accIDdetails = CBaddAccIDdesc->isChecked();
  d.tableDisplay = Text(POPMtabel);
  d.colField = Text(PMdraaiCOL);
  d.rowField = Text(PMdraaiROW);
  d.valueField = Text(PMdraaiVALUE);
  d.aggregate = Text(PMdraaiBEWERKING);
  d.colIndex = PMdraaiCOL->currentIndex();
  d.rowIndex = PMdraaiROW->currentIndex();
  d.valueIndex = PMdraaiVALUE->currentIndex();
  d.aggregateIndex = PMdraaiBEWERKING->currentIndex();
  d.conditions = Conditions();
  d.selected = Rows(ListBveldenAAN);
  d.unselected = Rows(ListBveldenUIT);
  return d;
}

std::string Filter::SelectedField() const { return Text(POPMveld); }

void Filter::LBfilter_DoubleClick(int row) {
  // Column 2 holds the value, and it is the one changed whichever cell of the row was clicked. A
  // row with an empty value is not opened, and an empty answer keeps the old value.
  QTableWidgetItem* item = LBfilter->item(row, 2);
  if (!item || item->text().isEmpty()) return;
  const std::string answer = services_.askText("Pas filter waarde aan", item->text().toStdString());
  if (!answer.empty()) item->setText(Q(answer));
}

void Filter::PBtoevoegen_Action() {
  AddCondition({Text(POPMveld), Text(POPMbewerking), TFfilterwaarde->text().toStdString()});
}

void Filter::PBremove_Action() {
  const auto rows = LBfilter->selectionModel()->selectedRows();
  if (!rows.isEmpty()) LBfilter->removeRow(rows.first().row());
}

void Filter::PBuitvoeren_Action() {
  // Taken once, so the run and the title come from the same definition. HandOver has to come
  // before runTask, so the task finds its input; accept closes the dialog after runTask has
  // returned.
  const DialogDefinition d = Definition();
  HandOver(d);
  services_.runTask();
  ADF::sWindowName = ResultTitle(d);
  accept();
}

void Filter::PBannuleren_Action() {
  // An empty dataset takes the place of an earlier result, so a cancel does not leave the old
  // table behind for the caller.
  ADF::Dshare = std::make_shared<Dataset>();
  reject();
}

void Filter::PBselWaarde_Action() {
  if (Text(POPMveld).empty()) return;
  // Cleared first, so an empty sFilter after the call means that nothing was picked, and the value
  // typed before stays.
  sFilter.clear();
  services_.pickValues();
  if (!sFilter.empty()) TFfilterwaarde->setText(Q(sFilter));
}

void Filter::SAVEfilter() { ADF::sSHARE = SaveFilterJson(Definition()); }

void Filter::LOADfilter() {
  // Keys missing from the text leave their widgets as they are, apart from what a table change
  // resets.
  LoadedFilter l = LoadFilterJson(ADF::sSHARE.get());
  if (l.filterMode) (*l.filterMode ? RBfilter : RBdraaitabel)->setChecked(true);
  if (l.amt2saldo) CBamt2saldo->setChecked(*l.amt2saldo);
  if (l.tableDisplay) {
    const std::int64_t index = IndexOfText(Items(POPMtabel), *l.tableDisplay);
    // The same row again still resets the lists, as a new choice does.
    if (index == POPMtabel->currentIndex())
      POPMtabel_Change();
    else
      Select(POPMtabel, index);
  }
  const std::pair<QComboBox*, std::optional<std::string>*> pivots[] = {
      {PMdraaiCOL, &l.colField}, {PMdraaiROW, &l.rowField}, {PMdraaiVALUE, &l.valueField}, {PMdraaiBEWERKING, &l.aggregate}};
  // After the table step, which empties three of these boxes and refills them from the new
  // columns.
  for (auto [box, text] : pivots)
    if (*text) Select(box, IndexOfText(Items(box), **text));
  std::vector<FilterCondition> conditions = l.conditions.value_or(std::vector<FilterCondition>{});
  std::vector<std::string> selected = l.selected.value_or(std::vector<std::string>{});
  std::vector<std::string> unselected = l.unselected.value_or(std::vector<std::string>{});
  // Null for a list the text did not set, so it is not checked. One call covers all three lists,
  // so the user gets at most one message about dropped fields.
  CheckFields(conditions, l.selected ? &selected : nullptr, l.unselected ? &unselected : nullptr);
  if (l.conditions) SetConditions(conditions);
  if (l.selected) SetRows(ListBveldenAAN, selected);
  if (l.unselected) SetRows(ListBveldenUIT, unselected);
  if (l.stopped) Notifier().Message(kFilterUnreadable);
}

void Filter::PBsaveFILTER_Action() {
  SAVEfilter();
  services_.manageSavedFilters();
}

void Filter::PBloadFILTER_Action() {
  // Emptied first: if the window puts nothing there, LoadFilterJson gets an empty text and
  // LOADfilter changes nothing.
  ADF::sSHARE = std::string();
  services_.manageSavedFilters();
  LOADfilter();
}

}  // namespace sorvex::filters::ui
