/*
 * Shows a result in a list window and runs the menu commands that derive further results from it.
 * The constructor builds the controls and then picks up the result, title, notes and mapping level
 * from shared slots of DeclaratiesADF; a command fills the same slots again before it opens the
 * next viewer. Rows have three numbers here: the list row the user sees, the model row behind the
 * sorting proxy, and the result row that the stored cells are read by. The list holds only part of
 * a long result until it is scrolled or sorted, so commands work on the result itself and take the
 * order from ListOrder where it matters. Work on long results goes to the task window, which is
 * told its task by number and runs a body that must stay in scope until it returns.
 */
#include "viewer/ui/adf_window_details.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include "core/module_state.h"
#include "core/platform.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "core/ui/save_file_dialog.h"
#include "core/ui/text_input_window.h"
#include "checks/ui/window_check_vat.h"
#include "database/rowid_feed.h"
#include "filters/task_runner.h"
#include "filters/ui/window_status_general.h"
#include "viewer/code_tooltips.h"
#include "viewer/column_entries.h"
#include "viewer/context_menu.h"
#include "viewer/drill_openers.h"
#include "viewer/drill_windows.h"
#include "viewer/ledger_chart.h"
#include "viewer/passing_rows.h"
#include "viewer/pivot_note.h"
#include "viewer/result_reshape.h"
#include "viewer/web_openers.h"
#include "viewer/ui/number_choice_windows.h"
#include "viewer/list_display.h"
#include "viewer/result_commands.h"
#include "viewer/ui/dataset_model.h"
#include "viewer/ui/drill_down_wiring.h"
#include "viewer/ui/list_sort_proxy.h"
#include "viewer/ui/rounded_box.h"
#include "viewer/viewer_opening.h"

namespace sorvex::ui {

namespace {

// The rectangles in _CreateControls0 are drawn for a window of this size, and Layout makes it the
// smallest size too, so the controls never get less room than they were drawn for.
constexpr int kDesignWidth = 754;
constexpr int kDesignHeight = 400;
// A result of 255 columns is still shown in the list; from 256 on Event_Open skips Showdata and
// starts the timer that leads to ToMuchColsSaveAsExcel.
constexpr int kMaxColumns = 255;
constexpr int kWideResultDelayMs = 1500;
// Lists up to this many rows are sorted, copied and pivoted at once; longer
// ones in the task window, since those take over a tenth of a second.
constexpr std::int64_t kQuickRows = 20000;
const QColor kCountFill(247, 253, 213);

// The static inside the function is made on first use, so a handler can be set before there is a
// viewer. The reference lets the setter replace it for all viewers at once; the writer and the
// text asker below work the same way.
ADFWindowDetails::DoubleClickHandler& DoubleClickHook() {
  static ADFWindowDetails::DoubleClickHandler h = DrillDownDoubleClick;
  return h;
}

// Task 2 of the task window writes Dshare to Fshare; it reports a failure
// or a cancel itself and leaves no file under the name then.
bool WriteWithTaskWindow(ADFWindowDetails& viewer) {
  return sorvex::filters::ui::RunTaskWindow(&viewer).end == sorvex::database::TaskEnd::Completed;
}

ADFWindowDetails::SpreadsheetWriter& WriterHook() {
  static ADFWindowDetails::SpreadsheetWriter w = WriteWithTaskWindow;
  return w;
}

// The program's own input window: Dutch buttons, blanks only is a cancel.
std::string AskWithInputDialog(QWidget* parent, const std::string& prompt) {
  return sorvex::ui::AskTextInput(parent, prompt, "");
}

ADFWindowDetails::TextAsker& AskerHook() {
  static ADFWindowDetails::TextAsker a = AskWithInputDialog;
  return a;
}

// Reads the bytes as UTF-8 by their length, so a zero byte inside the text does not end it.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// An empty handler is stored as it is and turns double clicks off, because LBdetails_DoubleClick
// tests the hook before calling it. The two setters below put their default back instead.
void ADFWindowDetails::SetDoubleClickHandler(DoubleClickHandler handler) { DoubleClickHook() = std::move(handler); }
void ADFWindowDetails::SetSpreadsheetWriter(SpreadsheetWriter writer) {
  WriterHook() = writer ? std::move(writer) : SpreadsheetWriter(WriteWithTaskWindow);
}
void ADFWindowDetails::SetTextAsker(TextAsker asker) {
  AskerHook() = asker ? std::move(asker) : TextAsker(AskWithInputDialog);
}

// The order is fixed: Event_Open fills and moves the controls that CreateControls makes. opened_
// comes last, since Event_Resized starts the timer that stores the size only when it is set; a
// resize handled during construction is thus not taken for a choice of the user.
ADFWindowDetails::ADFWindowDetails(QWidget* parent) : QDialog(parent) {
  Layout();
  CreateControls();
  Event_Open();
  opened_ = true;
}

ADFWindowDetails::~ADFWindowDetails() = default;

// Runs an event loop of its own and returns once the viewer is closed, so a caller may keep the
// viewer on its stack.
int ADFWindowDetails::ShowModal() { return exec(); }

void ADFWindowDetails::Layout() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(viewer::kLayoutTitle);
  setMinimumSize(kDesignWidth, kDesignHeight);
  setMaximumSize(32000, 32000);
  resize(kDesignWidth, kDesignHeight);
  setSizeGripEnabled(false);
}

void ADFWindowDetails::CreateControls() { _CreateControls0(); }

// Each control goes to a lock set with its design rectangle, the edges it is tied to and the size
// that rectangle was drawn for; Event_Resized later applies the current size. The labels inside
// the two boxes have lock sets of their own, because they are measured against their box and not
// against the window.
void ADFWindowDetails::_CreateControls0() {
  const QSize design(kDesignWidth, kDesignHeight);

  LBdetails_ = new QTableView(this);
  model_ = new DatasetModel(this);
  sorted_ = new ListSortProxy(model_, this);
  LBdetails_->setModel(sorted_);
  // setSortingEnabled sorts at once by the column the indicator names. With the indicator on -1,
  // no column, the list starts in the order of the result.
  LBdetails_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  sorted_->SetWholeSort([this](int column, Qt::SortOrder order) { return SortWhole(column, order); });
  LBdetails_->setSortingEnabled(true);  // a click on a column head sorts the whole list
  LBdetails_->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBdetails_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LBdetails_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBdetails_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LBdetails_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LBdetails_->setWordWrap(false);
  LBdetails_->setTextElideMode(Qt::ElideRight);
  LBdetails_->setShowGrid(false);
  LBdetails_->setAlternatingRowColors(false);
  LBdetails_->setContextMenuPolicy(Qt::CustomContextMenu);
  LBdetails_->verticalHeader()->hide();
  LBdetails_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  LBdetails_->verticalHeader()->setDefaultSectionSize(LBdetails_->fontMetrics().height() + 8);
  LBdetails_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  LBdetails_->horizontalHeader()->setHighlightSections(false);
  LBdetails_->horizontalHeader()->setStretchLastSection(false);
  LBdetails_->horizontalHeader()->setVisible(false);  // switched on when data is shown
  // Mouse and tooltip events of a table arrive at its viewport and not at the table itself, so the
  // filter has to sit there.
  LBdetails_->viewport()->installEventFilter(this);
  locks_.Place(LBdetails_, {0, 0, 754, 225}, kAllEdges, design);

  PBok_ = new QPushButton("OK", this);
  // A push button in a QDialog is auto-default unless told otherwise, and Enter would then press
  // one of the two buttons.
  PBok_->setAutoDefault(false);
  PBok_->setDefault(false);
  locks_.Place(PBok_, {37, 337, 164, 32}, kLeft | kBottom, design);

  PBopslaanODS_ = new QPushButton("Opslaan Excel/ODS", this);
  PBopslaanODS_->setAutoDefault(false);
  PBopslaanODS_->setDefault(false);
  locks_.Place(PBopslaanODS_, {546, 337, 168, 32}, kRight | kBottom, design);

  // The labels sit inside their boxes; their design places are given in
  // window coordinates, so they are placed relative to the box here.
  const QRect showBox(231, 325, 283, 63);
  RoundRectangleShow_ = new RoundedBox(kCountFill, this);
  locks_.Place(RoundRectangleShow_, showBox, kLeft | kRight | kBottom, design);
  LBshowed_ = new QLabel("Getoonde records:", RoundRectangleShow_);
  QFont bold = LBshowed_->font();
  bold.setBold(true);
  LBshowed_->setFont(bold);
  LBshowed_->setAlignment(Qt::AlignCenter);
  // Taking off the corner of the box turns window coordinates into box coordinates: 294, 325 less
  // 231, 325 gives 63, 0. The size passed along is therefore that of the box too.
  showLocks_.Place(LBshowed_, QRect(294, 325, 152, 20).translated(-showBox.topLeft()), kLeft | kRight | kBottom,
                   showBox.size());
  LBnrShows_ = new QLabel(viewer::ListPager::kEmptyCounter, RoundRectangleShow_);
  QFont big = bold;
  big.setPointSize(15);
  LBnrShows_->setFont(big);
  LBnrShows_->setAlignment(Qt::AlignCenter);
  showLocks_.Place(LBnrShows_, QRect(251, 357, 243, 20).translated(-showBox.topLeft()), kLeft | kRight | kBottom,
                   showBox.size());

  const QRect extraBox(8, 237, 739, 76);
  RoundRecEXTRA_ = new RoundedBox(Qt::white, this);
  locks_.Place(RoundRecEXTRA_, extraBox, kLeft | kRight | kBottom, design);
  LBextra_ = new QLabel("info", RoundRecEXTRA_);
  LBextra_->setWordWrap(true);
  LBextra_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  extraLocks_.Place(LBextra_, QRect(21, 244, 715, 69).translated(-extraBox.topLeft()), kLeft | kRight | kBottom,
                    extraBox.size());

  for (QLabel* l : {LBshowed_, LBnrShows_, LBextra_}) {
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
  }

  // Starting a running timer begins its time anew, so a series of resize steps ends in one call of
  // StoreSize, 300 ms after the last step.
  sizeStore_ = new QTimer(this);
  sizeStore_->setSingleShot(true);
  sizeStore_->setInterval(300);
  connect(sizeStore_, &QTimer::timeout, this, [this] { StoreSize(); });

  // Event_Open stops this timer first thing, and starts it again only for a result with too many
  // columns.
  TimerMelding_ = new QTimer(this);
  TimerMelding_->setInterval(1000);
  TimerMelding_->start();

  setTabOrder(LBdetails_, PBok_);
  setTabOrder(PBok_, PBopslaanODS_);

  connect(LBdetails_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { LBdetails_DoubleClick(i.row(), i.column()); });
  // Scrolling is what brings in further rows: with each new position of the bar the list checks
  // how far it has come since the last load.
  connect(LBdetails_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { LBdetails_CellBackgroundPaint(); });
  // setModel gives a view a new selection model, so this connection has to be made after it; one
  // made earlier would listen to the old object.
  connect(LBdetails_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { LBdetails_Change(); });
  // The actions belong to the menu, which ends with this function, so the chosen one is carried
  // out before that. exec answers null when the user closes the menu without a choice.
  connect(LBdetails_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    LBdetails_ConstructContextualMenu(&menu, pos.x(), pos.y());
    if (menu.isEmpty()) return;
    if (QAction* chosen = menu.exec(LBdetails_->viewport()->mapToGlobal(pos))) LBdetails_ContextualMenuAction(chosen);
  });
  connect(PBok_, &QPushButton::clicked, this, [this] { PBok_Action(); });
  connect(PBopslaanODS_, &QPushButton::clicked, this, [this] { PBopslaanODS_Action(); });
  connect(TimerMelding_, &QTimer::timeout, this, [this] { TimerMelding_Action(); });
}

void ADFWindowDetails::ApplyAppearance() {
  const bool dark = platform::darkMode.load();
  RoundRectangleShow_->setFill(dark ? QColor(Qt::black) : kCountFill);
  RoundRecEXTRA_->setFill(dark ? QColor(Qt::black) : QColor(Qt::white));
  // The box text follows the fill so that it stays readable.
  const QString color = dark ? "color: white;" : "color: black;";
  for (QLabel* l : {LBshowed_, LBnrShows_, LBextra_}) l->setStyleSheet(color);
}

// Takes over what the opener left in the shared slots. The notes are emptied and the mapping level
// is set to 0 once read, so that a later viewer does not inherit them. When ShowsResult turns the
// instruction down, the window still has its size, place and stored values, but no list is filled.
void ADFWindowDetails::Event_Open() {
  TimerMelding_->stop();

  const std::string extra = DeclaratiesADF::sExtraInfo.get();
  if (!extra.empty()) {
    LBextra_->setText(Q(extra));
    sNotes = extra;
    DeclaratiesADF::sExtraInfo = std::string();
  } else {
    RoundRecEXTRA_->hide();
    LBextra_->hide();
    // Without notes the list also takes the room of the hidden box. In the design it becomes 306
    // high instead of 225 and so ends 19 above the box with the count, which starts at 325.
    const QRect g = LBdetails_->geometry();
    locks_.Place(LBdetails_, {g.x(), g.y(), g.width(), 306}, kAllEdges, size());
  }

  const auto remembered = viewer::RememberedSize(DECLenFUNCTIES::sGetALGEMEEN(viewer::kWidthSetting),
                                                 DECLenFUNCTIES::sGetALGEMEEN(viewer::kHeightSetting));
  if (remembered) resize(static_cast<int>(remembered->width), static_cast<int>(remembered->height));
  // A hidden widget gets its resize event only when it is shown. The controls are moved here
  // already, because Showdata compares the width of the list with that of the window.
  locks_.Apply(size());
  // Only a viewer without a remembered size may widen itself to its columns in Showdata; a size
  // the user chose is left alone.
  fitToColumns_ = !remembered;
  PlaceOnScreen();

  ApplyAppearance();
  sShareStore = DeclaratiesADF::sVALUE.get();
  // Read and reset in one step. The value stays with this viewer, and OpenViewerOn puts it back in
  // the slot for the next one.
  iMappingLevelStore = DeclaratiesADF::iShareMappingLevel.exchange(0);
  const std::string suffix =
      viewer::FilterSuffix(DeclaratiesADF::sFILTERentity.get(), DeclaratiesADF::sFILTERyear.get());
  if (!viewer::ShowsResult(DeclaratiesADF::sInstruct)) return;

  setWindowTitle(Q(viewer::ViewerTitle(DeclaratiesADF::sWindowName, suffix)));
  sTitle = DeclaratiesADF::sWindowName;
  DataSetAdd = DeclaratiesADF::Dshare.get();
  if (DataSetAdd && DataSetAdd->colcount > kMaxColumns) {
    TimerMelding_->setInterval(kWideResultDelayMs);
    TimerMelding_->start();
  } else {
    bRowtag = DataSetAdd && DataSetAdd->bRowtag;
    Showdata();
  }
  // Independent of the branch above: the source is kept for a result with too many columns as
  // well.
  if (viewer::KeepsSource(DeclaratiesADF::sInstruct)) {
    bDSbron = true;
    DSbron = DeclaratiesADF::DsInput.get();
  }
}

// Puts DataSetAdd in the list and works out the column widths. The model gets the result first,
// since the types, the headings and the number of loaded rows used below all come from it;
// sort(-1) clears a sort column left in the proxy.
void ADFWindowDetails::Showdata() {
  model_->Show(DataSetAdd, sTitle);
  sorted_->sort(-1);
  iHead = model_->Types();
  LBdetails_->horizontalHeader()->setVisible(true);
  // The designed widths assume a narrow system font; a date column is widened
  // where the font in use would otherwise cut every date short.
  const int dateWidth = LBdetails_->fontMetrics().horizontalAdvance("0000-00-00") + 12;
  // No head and no short cell is cut: a column is at least as wide as its
  // head and, for the narrow kinds (codes, dates, numbers), as the texts of
  // its first rows, in the fonts they are drawn in.
  const QHeaderView* header = LBdetails_->horizontalHeader();
  const QFontMetrics headFont(header->font());
  const QFontMetrics cellFont(LBdetails_->font());
  const int headPadding = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) +
                          header->style()->pixelMetric(QStyle::PM_HeaderMarkSize) + 12;
  // rowCount is the number of rows loaded so far, not that of the whole result. The limit of 200
  // bounds the measuring, which is done for each cell of each narrow column.
  const int sampled = std::min(model_->rowCount(), 200);
  for (int c = 0; c < static_cast<int>(iHead.size()); ++c) {
    const std::int64_t type = iHead[static_cast<std::size_t>(c)];
    // From here the width can only grow. A designed width of 60 with a head that needs 85 and a
    // widest sampled cell of 78 ends at 85.
    int w = viewer::LookOfType(type).width;
    if (type == 3 && w < dateWidth) w = dateWidth;
    w = std::max(w, headFont.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + headPadding);
    // Text columns (1) can hold long texts and check boxes (7) show none, so neither is measured
    // by its cells; LBdetails_MouseMove gives a text that is cut off in full.
    if (type != 1 && type != 7) {
      for (int r = 0; r < sampled; ++r)
        w = std::max(w, cellFont.horizontalAdvance(model_->index(r, c).data().toString()) + 12);
    }
    LBdetails_->horizontalHeader()->resizeSection(c, w);
  }
  if (model_->Pager().ShownRows() > 0) showTotalRow();
  if (fitToColumns_) {
    // The first viewer has no size of the user's yet: wide enough for its
    // columns, up to the screen.
    fitToColumns_ = false;
    int columns = 0;
    for (int c = 0; c < model_->columnCount(); ++c) columns += LBdetails_->horizontalHeader()->sectionSize(c);
    const int rowHeads = LBdetails_->verticalHeader()->isHidden() ? 0 : LBdetails_->verticalHeader()->width();
    // What the list needs beside its columns: the scroll bar, the frame on both sides and 4 spare
    // pixels. Columns of 900 with a bar of 16 and a frame of 1 need 900 + 16 + 2 + 4 = 922, to
    // which the margins between list and window are added.
    const int chrome = rowHeads + LBdetails_->verticalScrollBar()->sizeHint().width() + 2 * LBdetails_->frameWidth() + 4;
    const int margins = width() - LBdetails_->width();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() : width();
    const auto fitted = viewer::FittedWidth(width(), columns + chrome + margins, room);
    if (fitted != width()) {
      // The new width changes both the places of the controls and the place on the screen, so both
      // are worked out again.
      resize(static_cast<int>(fitted), height());
      locks_.Apply(size());
      PlaceOnScreen();
    }
  }
}

// Counts the other visible viewers and lets CascadedOrigin choose the place from that number, the
// free screen size and the size of this window. It therefore has to run after each change of size
// made while opening.
void ADFWindowDetails::PlaceOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // Viewers already on screen: this one opens beside them, not over them.
  std::int64_t open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && qobject_cast<ADFWindowDetails*>(w)) ++open;
  // The free area need not start at 0, 0, for example with a task bar at the top or left, so its
  // corner is added to the origin below.
  const QRect s = screen->availableGeometry();
  const auto origin = viewer::CascadedOrigin({s.width(), s.height()}, {width(), height()}, open);
  move(s.x() + static_cast<int>(origin.width), s.y() + static_cast<int>(origin.height));
}

void ADFWindowDetails::addrows(std::int64_t count) {
  // With painting off the list is drawn once after all rows are in, instead of during the
  // insertion.
  LBdetails_->setUpdatesEnabled(false);
  model_->AddRows(count);
  LBdetails_->setUpdatesEnabled(true);
  showTotalRow();
}

void ADFWindowDetails::showTotalRow() { LBnrShows_->setText(Q(model_->Pager().CounterText())); }

std::int64_t ADFWindowDetails::iLastdata() const { return model_->Pager().LastData(); }
std::int64_t ADFWindowDetails::iRowShowCount() const { return model_->Pager().ShownRows(); }
std::int64_t ADFWindowDetails::iLastScrollpos() const { return model_->Pager().LastScrollPos(); }

void ADFWindowDetails::LBdetails_CellBackgroundPaint() {
  // rowAt answers -1 when there is no row at the top edge. The value of the scroll bar then stands
  // in, which is a row number as long as the list scrolls by whole rows.
  int top = LBdetails_->rowAt(0);
  if (top < 0) top = LBdetails_->verticalScrollBar()->value();
  // The top row must be more than kScrollDistance beyond the recorded scroll position before more
  // rows are asked for. Smaller steps, and scrolling back up, end here without switching the
  // painting off and on.
  if (top <= model_->Pager().LastScrollPos() + viewer::ListPager::kScrollDistance) return;
  LBdetails_->setUpdatesEnabled(false);
  model_->ScrollCheck(top);
  LBdetails_->setUpdatesEnabled(true);
  showTotalRow();
}

// The row is kept as a list position and not as a result row; the menu commands put it through
// ResultRow when they run.
bool ADFWindowDetails::LBdetails_CellClick(int row, int column, int, int) {
  iRowClick = row;
  iColClick = column;
  return false;
}

// Goes from list row to model row through the proxy, and from there to the result row through the
// model. Without a sort column the first two are equal and the proxy is passed over. Stored and
// Ticked expect the outcome of this method, so a bare list row may not be handed to them.
int ADFWindowDetails::ResultRow(int row) const {
  const int modelRow = sorted_->sortColumn() < 0 ? row : sorted_->mapToSource(sorted_->index(row, 0)).row();
  return static_cast<int>(model_->ResultRowOf(modelRow));
}

std::string ADFWindowDetails::StoredText(int row, int column) const {
  return std::string(model_->Stored(ResultRow(row), column));
}

QString ADFWindowDetails::RowTag(int row) const {
  // The model row: the model itself knows the result row behind it.
  const int modelRow = sorted_->sortColumn() < 0 ? row : sorted_->mapToSource(sorted_->index(row, 0)).row();
  return model_->data(model_->index(modelRow, 0), DatasetModel::RowTagRole).toString();
}

QString ADFWindowDetails::ColumnHeading(int column) const {
  return model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Takes a point in the viewport and tries three texts in turn: the explanation of a code, the sum
// of the selection, and the cell's own text where the column cuts it off. An empty answer means no
// tooltip.
QString ADFWindowDetails::LBdetails_MouseMove(int x, int y) {
  const int col = LBdetails_->columnAt(x);
  const int row = LBdetails_->rowAt(y);
  if (col < 0 || row < 0) return {};
  const int result = ResultRow(row);
  const auto display = [&](int c) {
    return viewer::DisplayText(iHead[static_cast<std::size_t>(c)], model_->Stored(result, c));
  };
  const std::string kind = DeclaratiesADF::sADFmainType.get();
  const std::string text = display(col);
  // Index 6 is the seventh column, so a list with six columns or fewer hands on an empty text
  // here.
  const std::string col6 = model_->columnCount() > 6 ? display(6) : std::string();
  viewer::TooltipCell cell{kind, sTitle, model_->Headings()[static_cast<std::size_t>(col)], col,
                           model_->columnCount(), text, col6};
  if (auto tip = viewer::CodeTooltip(cell, *viewer::ActiveCodeLookups())) return Q(*tip);
  // The sum answers with an empty text for an unselected cell in a counted column. That is an
  // answer too, so such a cell shows no tooltip, even when its text is cut off.
  if (auto sum = selectionSum_.TooltipFor(result, col)) return Q(*sum);
  // A text cut off by its column is readable whole in the tooltip (as rich
  // text, so a long explanation wraps instead of running off the screen).
  const QString shown = Q(text);
  constexpr int kCellMargin = 8;
  // A text of 95 pixels in a column of 100 counts as cut off, since 95 + 8 is more than 100. The
  // text is escaped because the tooltip is rich text, where a "<" in a cell would otherwise be
  // read as markup.
  if (!shown.isEmpty() &&
      LBdetails_->fontMetrics().horizontalAdvance(shown) + kCellMargin > LBdetails_->columnWidth(col))
    return "<p>" + shown.toHtmlEscaped() + "</p>";
  return {};
}

void ADFWindowDetails::LBdetails_Change() {
  // Event_Close drops the result before it releases the model, so a selection change caused by
  // that release finds nothing to read and ends here.
  if (!DataSetAdd) return;
  std::vector<std::int64_t> rows;
  for (const QItemSelectionRange& range : LBdetails_->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(ResultRow(r));
  const std::int64_t col = iColClick;
  // Recount itself turns down a column outside the list or without numbers, so iColClick needs no
  // test first. The rows are result rows, the same kind LBdetails_MouseMove asks for.
  selectionSum_.Recount(col, iHead, std::move(rows), [this, col](std::int64_t row) { return model_->Stored(row, col); });
}

void ADFWindowDetails::LBdetails_DoubleClick(int row, int column) {
  if (DoubleClickHook()) DoubleClickHook()(*this, row, column);
}

// Builds the menu from the entries for this result. The text of an action is its only link with
// the command behind it, as LBdetails_ContextualMenuAction compares texts; a text changed in one
// place has to be changed in the other.
bool ADFWindowDetails::LBdetails_ConstructContextualMenu(QMenu* base, int x, int) {
  viewer::MenuInput in;
  in.headings = model_->Headings();
  in.types = iHead;
  in.pointerColumn = LBdetails_->columnAt(x);
  in.clickedColumn = iColClick;
  in.rowTags = bRowtag;
  in.mainType = DeclaratiesADF::sADFmainType.get();
  for (const viewer::MenuEntry& e : viewer::ContextMenuEntries(in)) {
    if (e.text == "-") {
      base->addSeparator();
    } else if (!e.submenu.empty()) {
      QMenu* sub = base->addMenu(Q(e.text));
      for (const viewer::MenuEntry& s : e.submenu) {
        if (s.text == "-")
          sub->addSeparator();
        else
          sub->addAction(Q(s.text));
      }
    } else {
      base->addAction(Q(e.text));
    }
  }
  return false;
}

// Orders all rows of the result by one column, in one of two ways. A fed list that is only partly
// loaded gets a new result, fed in the new order, in place of the old one. Any other list loads
// the rest of its rows and receives the order as a list of row numbers, while the result stays as
// it is. True means the click was dealt with, also when the user cancelled; false means there was
// no such column to sort.
bool ADFWindowDetails::SortWhole(int column, Qt::SortOrder order) {
  if (!DataSetAdd || column < 0 || column >= DataSetAdd->colcount || column >= static_cast<int>(iHead.size()))
    return false;
  const std::int64_t type = iHead[static_cast<std::size_t>(column)];
  const auto feed = std::dynamic_pointer_cast<const database::RowidFeed>(DataSetAdd->FeedSource());
  // A fed list not yet all shown reads the column from the working database;
  // any other list orders the rows it holds.
  const bool fromDatabase = feed && model_->rowCount() < DataSetAdd->rowcount;
  const std::int64_t rowCount = fromDatabase ? feed->Rows() : DataSetAdd->rowcount;
  std::vector<std::int64_t> rows;
  // Shared by the quick way and the task: the quick way passes an empty progress function, the
  // task one that counts and throws on a cancel.
  const auto inMemory = [this, column, type, order, &rows](const std::function<void(std::int64_t)>& progress) {
    rows = ListSortProxy::OrderOf(
        type, DataSetAdd->rowcount,
        [this, column, type](std::int64_t r) -> std::string_view {
          // A check box is sorted by the state the list shows, with the ticks the user changed,
          // and not by its stored text.
          if (type == 7) return model_->Ticked(static_cast<int>(r), column) ? "true" : "false";
          return model_->Stored(r, column);
        },
        order, progress);
  };
  if (!fromDatabase && rowCount <= kQuickRows) {
    inMemory({});
  } else {
    filters::TaskBodyScope body(filters::kSortTask, [&](filters::TaskState& s) {
      // Reading the column (from the database) and working out its keys
      // are the two halves of the count.
      const std::int64_t half = fromDatabase ? rowCount : 0;
      // With 50,000 rows from the database the total is 100,000: reading the column counts up to
      // 50,000, and the count jumps to the end once the order is known. A list in memory has a
      // total of 50,000 and counts its keys only.
      s.control.iUITVtotaal = rowCount + half;
      const auto keysDone = [&s, half](std::int64_t done) {
        s.control.iUITVcount = half + done;
        database::ThrowIfCancelled(s.control);
      };
      try {
        if (fromDatabase) {
          std::vector<std::string> values = feed->ReadColumn(column, [&s](std::int64_t done) {
            s.control.iUITVcount = done;
            database::ThrowIfCancelled(s.control);
          });
          // A column of another length than the result cannot be matched with the rows. rows stays
          // empty then, and the size test after the task window keeps the old order.
          if (static_cast<std::int64_t>(values.size()) != rowCount) return database::TaskOutcome{};
          rows = ListSortProxy::OrderOf(type, values, order);
          s.control.iUITVcount = rowCount * 2;
        } else {
          inMemory(keysDone);
        }
      } catch (const database::TaskCancelled&) {
        // An order that was only partly worked out is thrown away, so that it cannot reach the
        // list.
        rows.clear();
        return database::TaskOutcome{database::TaskEnd::Cancelled, {}, 0};
      } catch (const db::Error& e) {
        rows.clear();
        return database::TaskOutcome{database::TaskEnd::Failed,
                                     std::string("de lijst kon niet uit de werkdatabase gelezen worden: ") + e.what(), 0};
      }
      return database::TaskOutcome{};
    });
    // The task window takes no task as argument and finds it through this number, so it has to be
    // set before each run.
    DECLenFUNCTIES::iTaskprogressBar = filters::kSortTask;
    if (filters::ui::RunTaskWindow(this).end != database::TaskEnd::Completed ||
        static_cast<std::int64_t>(rows.size()) != rowCount) {
      // The list keeps its order; the head says so once the click has ended.
      QTimer::singleShot(0, this, [this] { LBdetails_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); });
      return true;
    }
  }
  if (fromDatabase) {
    std::vector<std::int64_t> types;
    // GetType counts the columns from 1, where iHead and Stored count them from 0.
    for (std::int64_t c = 1; c <= DataSetAdd->colcount; ++c) types.push_back(DataSetAdd->GetType(c));
    auto next = std::make_shared<Dataset>(database::FedTable(feed->InOrder(rows), types, DataSetAdd->bRowtag));
    // The window and the model have to hold the same result: the commands read DataSetAdd with row
    // numbers that come from the model.
    DataSetAdd = next;
    model_->ShowReordered(std::move(next), rows);
  } else {
    // Every row in the list, in the new order; the result keeps its own.
    LBdetails_->setUpdatesEnabled(false);
    // Repeated until a call adds nothing, because the order set next names every row of the result
    // and the list must have them all.
    while (model_->AddRows(DataSetAdd->rowcount) > 0) {
    }
    model_->SetOrder(std::move(rows));
    LBdetails_->setUpdatesEnabled(true);
  }
  showTotalRow();
  return true;
}

// Gives the result row of every row, in the order of the list. When 3 of 5 rows are loaded, the
// rows behind list rows 0 to 2 come first and those behind model rows 3 and 4 after them.
std::vector<std::int64_t> ADFWindowDetails::ListOrder() const {
  std::vector<std::int64_t> rows;
  if (!DataSetAdd) return rows;
  const int shown = sorted_->rowCount();
  rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(DataSetAdd->rowcount, shown)));
  for (int r = 0; r < shown; ++r) rows.push_back(ResultRow(r));
  // Rows the list has not loaded yet follow in their own order.
  for (std::int64_t r = shown; r < DataSetAdd->rowcount; ++r) rows.push_back(model_->ResultRowOf(r));
  return rows;
}

std::vector<std::string> ADFWindowDetails::ShownCells(std::int64_t resultRow) const {
  std::vector<std::string> cells;
  ShownCellsInto(resultRow, cells);
  return cells;
}

// The vector gets one entry per column, so a caller can use it again for row after row.
// CopyAllRows makes its cells by the same rules from another source, so a change to these rules
// belongs there as well.
void ADFWindowDetails::ShownCellsInto(std::int64_t resultRow, std::vector<std::string>& cells) const {
  cells.resize(iHead.size());
  for (std::size_t c = 0; c < iHead.size(); ++c) {
    // A check box shows no text: a copy carries its state as the list shows it.
    if (iHead[c] == 7)
      cells[c] = model_->Ticked(static_cast<int>(resultRow), static_cast<int>(c)) ? "true" : "false";
    else
      cells[c] = viewer::CopyText(iHead[c], model_->Stored(resultRow, static_cast<std::int64_t>(c)));
  }
}

// Finds the command by the text of the action, ignoring case. Commands on a cell or row use
// iRowClick and iColClick, the last left click, and not the place of the pointer. A text that
// matches no command here is offered to ColumnEntryWork, and what that does not take goes to
// RunColumnEntry.
bool ADFWindowDetails::LBdetails_ContextualMenuAction(QAction* item) {
  const std::string what = item->text().toStdString();
  auto is = [&what](const char* text) { return EqualsNoCase(what, text); };
  if (!DataSetAdd) return false;
  const Dataset& shown = *DataSetAdd;
  const std::string heading = ColumnHeading(static_cast<int>(iColClick)).toStdString();
  const std::int64_t clickedRow = ResultRow(static_cast<int>(iRowClick));
  if (is("Alle regels naar klembord")) {
    CopyAllRows();
  } else if (is("Regel naar klembord")) {
    QGuiApplication::clipboard()->setText(Q(viewer::RowText(ShownCells(clickedRow))));
  } else if (is("Cel naar klembord")) {
    const auto cells = ShownCells(clickedRow);
    if (iColClick >= 0 && iColClick < static_cast<std::int64_t>(cells.size()))
      QGuiApplication::clipboard()->setText(Q(cells[static_cast<std::size_t>(iColClick)]));
  } else if (is("Som kolommen")) {
    sumCols();
  } else if (is("Zoek")) {
    const std::string answer = AskerHook()(this, "Geef zoekterm op :");
    if (!answer.empty()) SearchINdataSet(answer);
  } else if (is("QuickFilter")) {
    const std::string answer = AskerHook()(this, "Geef filter voor veld " + heading + ":");
    if (!answer.empty()) QuickFilterdataSet(answer, iColClick);
  } else if (is("Draaitabel")) {
    const std::int64_t column = iColClick;
    auto pivot = Derived(filters::kPivotTask, [&shown, column] { return viewer::PivotByColumn(shown, column); });
    if (!pivot) return false;
    // Said in the new viewer, as a trial balance over several says it.
    if (const std::string note = viewer::PivotNote(*pivot, DECLenFUNCTIES::fappDATA / "data.sqlite"); !note.empty())
      DeclaratiesADF::sExtraInfo = note;
    OpenViewerOn(std::move(pivot), viewer::PivotName(iColClick));
  } else if (is("Top 10")) {
    // The dialog hands its answer over in the slot sSHARE and not as a return value; when the
    // answer cannot be read as a choice, nothing is opened.
    WindowTOPBOTTOMkeuze dialog(this);
    dialog.exec();
    if (const auto c = viewer::ParseTopBottomAnswer(DeclaratiesADF::sSHARE.get()))
      if (auto top = Derived(filters::kListTask, [&shown, column = iColClick, c] {
            return viewer::TopBottom(shown, column, c->count, c->highest, c->lowest);
          }))
        OpenViewerOn(std::move(top), viewer::TopBottomName(heading));
  } else if (is("Getalbereik")) {
    WindowFiLTERBEREIKkeuze dialog(this);
    dialog.exec();
    const auto c = viewer::ParseRangeAnswer(DeclaratiesADF::sSHARE.get());
    if (c && !c->refused.empty())
      QMessageBox::warning(this, "Getalbereik filter", Q(c->refused));
    else if (c) {
      if (auto range = Derived(filters::kListTask,
                               [&shown, column = iColClick, &c] { return viewer::NumberRange(shown, column, *c); }))
        OpenViewerOn(std::move(range), viewer::RangeName(*c, heading));
    }
  } else if (is("Strepen")) {
    if (auto ticked = Derived(filters::kListTask, [&shown, column = iColClick] { return viewer::TickOff(shown, column); }))
      OpenViewerOn(std::move(ticked), viewer::kTickOffName);
  } else if (is("Verwijder matches")) {
    // Both lists are filled before Derived, which may move the work to another thread, and they
    // run side by side: ticked[i] belongs to rows[i].
    const std::vector<std::int64_t> rows = ListOrder();
    std::vector<bool> ticked;
    for (std::int64_t r : rows) ticked.push_back(model_->Ticked(static_cast<int>(r), static_cast<int>(iColClick)));
    if (auto left = Derived(filters::kListTask, [&] { return viewer::WithoutTicked(shown, rows, ticked); }))
      OpenViewerOn(std::move(left), viewer::kWithoutTickedName);
  } else if (is("Toon grootboekdetails")) {
    // Joins the first cell of each selected row with "|", whatever column was clicked: rows that
    // start with 1000 and 1300 give "1000|1300".
    std::string accounts;
    for (int r = 0; r < sorted_->rowCount(); ++r) {
      if (!LBdetails_->selectionModel()->isRowSelected(r, {})) continue;
      if (!accounts.empty()) accounts += "|";
      accounts += ShownCells(ResultRow(r)).front();
    }
    DeclaratiesADF::ShowLedger(accounts, "E", "");
  } else if (is("Toon grafisch verloop grootboek (accID)")) {
    const auto cells = ShownCells(clickedRow);
    for (std::size_t c = 0; c < cells.size(); ++c)
      if (EqualsNoCase(model_->Headings()[c], "accID")) DeclaratiesADF::ShowGraph(cells[c], false);
  } else if (is("Toon grafisch verloop transacties")) {
    // The dialog leaves the slot alone when closed: empty means no chart.
    DeclaratiesADF::sVALUE = std::string();
    viewer::Windows()->AskChartOptions();
    const auto options = viewer::ParseChartOptions(DeclaratiesADF::sVALUE.get());
    if (!options) return false;
    DeclaratiesADF::DsInput = std::make_shared<Dataset>(viewer::ChartInputFromResult(shown, *options));
    DeclaratiesADF::bTrendLineOn = options->trendLine;
    DeclaratiesADF::sInstruct = "1";
    DeclaratiesADF::sWindowName = "Verloop grafische mutaties - op basis (" + viewer::PlainTitle(sTitle) + ")";
    DeclaratiesADF::ShowGraph("", true);
  } else if (is("custSupID toevoegen") || is("custSupName toevoegen") || is("custSupTp toevoegen")) {
    // Task 92 adds the relation field beside the clicked column; a failed or
    // cancelled task opens nothing.
    DeclaratiesADF::sSHARE = std::to_string(iColClick) + "|" + what.substr(0, what.find(' '));
    // By now sSHARE reads "3|custSupID" for the entry "custSupID toevoegen" on column 3. The
    // result goes in through Dshare and the answer comes back in the same slot, so comparing the
    // pointers afterwards tells a new result from the old one.
    DeclaratiesADF::Dshare = DataSetAdd;
    DECLenFUNCTIES::iTaskprogressBar = 92;
    if (filters::ui::RunTaskWindow(this).end != database::TaskEnd::Completed) return false;
    const auto added = DeclaratiesADF::Dshare.get();
    if (added && added != DataSetAdd) OpenViewerOn(added, sTitle);
  } else if (is("Belastingnummer details")) {
    const auto cells = ShownCells(clickedRow);
    if (iColClick >= 0 && iColClick < static_cast<std::int64_t>(cells.size()))
      ShowTaxNumberDetails(this, cells[static_cast<std::size_t>(iColClick)]);
  } else if (is("Bereken route begin naar einde")) {
    const auto cells = ShownCells(clickedRow);
    if (iColClick >= 0 && iColClick < static_cast<std::int64_t>(cells.size())) {
      // The row's other cells pick the trip among administrations sharing its number.
      std::vector<std::pair<std::string, std::string>> row;
      const auto& heads = model_->Headings();
      for (std::size_t c = 0; c < cells.size() && c < heads.size(); ++c)
        if (static_cast<std::int64_t>(c) != iColClick) row.emplace_back(heads[c], cells[c]);
      DeclaratiesADF::ToonRouteVoorTripGoogle(cells[static_cast<std::size_t>(iColClick)], row);
    }
  } else if (auto work = viewer::ColumnEntryWork(what, {DataSetAdd, sTitle, bRowtag}, iColClick)) {
    // Seconds on a large list: on the task thread, with the task window.
    if (sizeStore_->isActive()) StoreSize();
    std::shared_ptr<Dataset> made;
    filters::TaskBodyScope body(filters::kColumnTask, [&made, &work](filters::TaskState&) {
      made = work();
      return database::TaskOutcome{};
    });
    DECLenFUNCTIES::iTaskprogressBar = filters::kColumnTask;
    // made is set by the body on the task thread and read only after the task window has returned.
    // It can still be empty when the task completed, and then nothing is opened.
    if (filters::ui::RunTaskWindow(this).end != database::TaskEnd::Completed || !made) return false;
    DeclaratiesADF::Dshare = std::move(made);
    DeclaratiesADF::sInstruct = "1";
    DeclaratiesADF::sWindowName = sTitle;
    viewer::Windows()->ShowResultViewer();
  } else {
    // The column entries and Benford; any other text does nothing.
    if (sizeStore_->isActive()) StoreSize();
    // This work runs directly in the handler of the menu. An exception may not travel on through
    // the event loop of Qt, so it ends here as a message.
    try {
      viewer::RunColumnEntry(what, {DataSetAdd, sTitle, bRowtag}, iColClick);
    } catch (const std::exception& e) {
      QMessageBox::warning(this, windowTitle(), Q("\"" + what + "\" is mislukt: " + e.what()));
    }
  }
  return false;
}

namespace {

// The text goes straight into the bytes the clipboard keeps (UTF-8), so a
// copy holds it once instead of once in UTF-8 and again in UTF-16.
class ClipboardBytes : public viewer::TextSink {
 public:
  // Keeps a reference only, so the bytes have to outlive the sink.
  explicit ClipboardBytes(QByteArray& bytes) : bytes_(bytes) {}
  void Reserve(std::size_t n) override {
    if (n > static_cast<std::size_t>(bytes_.capacity())) bytes_.reserve(static_cast<qsizetype>(n));
  }
  void Append(std::string_view chunk) override { bytes_.append(chunk.data(), static_cast<qsizetype>(chunk.size())); }

 private:
  QByteArray& bytes_;
};

}  // namespace

// Fixes the row order first, then builds the whole text, and touches the clipboard last. The
// building is one function with two callers: directly up to kQuickRows rows, and on the task
// thread above that.
void ADFWindowDetails::CopyAllRows() {
  if (!DataSetAdd) return;
  const std::vector<std::int64_t> order = ListOrder();
  const auto rows = static_cast<std::int64_t>(order.size());
  if (rows == 0) return;
  QByteArray text;
  const auto build = [&](const std::function<void(std::int64_t)>& progress) {
    ClipboardBytes sink(text);
    // Rows the list never read are read for the copy only, not kept.
    viewer::PassingRows passing(*DataSetAdd);
    viewer::AllRowsTextTo(model_->Headings(), rows,
                          [&](std::int64_t i, std::vector<std::string>& cells) {
                            // Progress, and with it the test for a cancel, comes once in 4096
                            // rows. For 25,000 rows that is seven times, the last at row 24,576,
                            // so the full count is set separately after the building.
                            if (progress && i % 4096 == 0) progress(i);
                            const std::int64_t row = order[static_cast<std::size_t>(i)];
                            cells.resize(iHead.size());
                            for (std::size_t c = 0; c < iHead.size(); ++c) {
                              const std::string_view stored = passing.Cell(row, static_cast<std::int64_t>(c));
                              // Unequal means ticked: the box shows a tick when either the stored
                              // value has one or the user flipped it, but not both. A stored tick
                              // that was flipped gives "false".
                              if (iHead[c] == 7)
                                cells[c] = viewer::IsTicked(stored) != model_->Flipped(static_cast<int>(row), static_cast<int>(c))
                                               ? "true"
                                               : "false";
                              else
                                cells[c] = viewer::CopyText(iHead[c], stored);
                            }
                          },
                          sink);
  };
  if (rows <= kQuickRows) {
    build({});
  } else {
    // Seconds on a large list: on the task thread, with progress and a cancel.
    filters::TaskBodyScope body(filters::kCopyTask, [&](filters::TaskState& s) {
      s.control.iUITVtotaal = rows;
      try {
        build([&s](std::int64_t done) {
          s.control.iUITVcount = done;
          database::ThrowIfCancelled(s.control);
        });
      } catch (const database::TaskCancelled&) {
        return database::TaskOutcome{database::TaskEnd::Cancelled, {}, 0};
      }
      s.control.iUITVcount = rows;
      return database::TaskOutcome{};
    });
    DECLenFUNCTIES::iTaskprogressBar = filters::kCopyTask;
    // A cancelled or failed copy leaves the clipboard as it was.
    if (filters::ui::RunTaskWindow(this).end != database::TaskEnd::Completed) return;
  }
  // The reserved size was an estimate on the high side; this gives back what the text did not use
  // before the clipboard keeps it.
  text.squeeze();
  // The clipboard takes ownership of this object, so it is not deleted here.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/plain"), text);
  QGuiApplication::clipboard()->setMimeData(mime);
}

// Fills the slots that Event_Open of the new viewer reads and then stays here until that viewer is
// closed. A size still waiting for its timer is stored first, because the new viewer reads the
// remembered size while it opens.
void ADFWindowDetails::OpenViewerOn(std::shared_ptr<Dataset> result, const std::string& name) {
  if (sizeStore_->isActive()) StoreSize();
  DeclaratiesADF::Dshare = std::move(result);
  DeclaratiesADF::sInstruct = "1";
  DeclaratiesADF::sWindowName = name;
  // Sums, searches and filters keep the rows of this result, and so its level.
  DeclaratiesADF::iShareMappingLevel.store(iMappingLevelStore);
  ADFWindowDetails next(this);
  next.ShowModal();
}

// Runs the work and wraps its result; the answer is null when the task was cancelled or failed, so
// callers test it before opening a viewer. A list of 20,000 rows is done at once and one of 20,001
// on the task thread. The work can therefore run outside the window's thread and may not touch any
// control.
std::shared_ptr<Dataset> ADFWindowDetails::Derived(std::int64_t task, const std::function<Dataset()>& work) {
  if (!DataSetAdd || DataSetAdd->rowcount <= kQuickRows) return std::make_shared<Dataset>(work());
  // Seconds on a long list: on the task thread, the window kept alive.
  std::shared_ptr<Dataset> made;
  filters::TaskBodyScope body(task, [&made, &work](filters::TaskState&) {
    made = std::make_shared<Dataset>(work());
    return database::TaskOutcome{};
  });
  DECLenFUNCTIES::iTaskprogressBar = task;
  if (filters::ui::RunTaskWindow(this).end != database::TaskEnd::Completed) return nullptr;
  return made;
}

void ADFWindowDetails::sumCols() {
  if (!DataSetAdd) return;
  const Dataset& shown = *DataSetAdd;
  if (auto sums = Derived(filters::kListTask, [&] { return viewer::ColumnSums(shown, iHead); }))
    OpenViewerOn(std::move(sums), viewer::kColumnSumsName);
}

void ADFWindowDetails::SearchINdataSet(const std::string& term) {
  if (!DataSetAdd) return;
  const Dataset& shown = *DataSetAdd;
  if (auto found = Derived(filters::kListTask, [&] { return viewer::SearchRows(shown, term); }))
    OpenViewerOn(std::move(found), viewer::SearchName(term));
}

// The column counts from 0. Its heading is needed only for the name of the new viewer.
void ADFWindowDetails::QuickFilterdataSet(const std::string& value, std::int64_t column) {
  if (!DataSetAdd) return;
  const std::string heading = ColumnHeading(static_cast<int>(column)).toStdString();
  const Dataset& shown = *DataSetAdd;
  if (auto found = Derived(filters::kListTask, [&] { return viewer::QuickFilterRows(shown, value, column); }))
    OpenViewerOn(std::move(found), viewer::QuickFilterName(heading, value));
}

void ADFWindowDetails::PBok_Action() { close(); }

void ADFWindowDetails::PBopslaanODS_Action() { ExportToExcel(); }

void ADFWindowDetails::TimerMelding_Action() {
  // The timer repeats, and the message below runs an event loop of its own in which the next tick
  // would open a second message. It is therefore stopped first.
  TimerMelding_->stop();
  ToMuchColsSaveAsExcel();
  close();
}

void ADFWindowDetails::ToMuchColsSaveAsExcel() {
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  "De export bevat teveel kolommen (>255). Tonen op het scherm is niet mogelijk. Wel kunt u "
                  "exporteren naar Excel!",
                  QMessageBox::NoButton, this);
  QPushButton* save = box.addButton("Opslaan", QMessageBox::AcceptRole);
  box.addButton("Annuleren", QMessageBox::RejectRole);
  box.exec();
  // Closing the box in any way other than with the save button counts as a refusal.
  if (box.clickedButton() == save) ExportToExcel();
}

// Asks for a file name and hands the job to the writer through shared slots: the result, the file,
// the notes and the task number. All of them are filled before the writer starts, and a cancelled
// file dialog returns before the first one is.
void ADFWindowDetails::ExportToExcel() {
  const bool ods = DeclaratiesADF::bODS.load();
  const QString title = ods ? "Opslaan als ODS/Excel" : "Opslaan als XLSX/Excel";
  const QString name = ods ? "ExportDetails.ods" : "ExportDetails.xlsx";
  const QString filter = ods ? "ODS/Excel (*.ods)" : "XLSX/Excel (*.xlsx)";
  QString folder = Q(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"));
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString file = sorvex::ui::AskSaveFileName(this, title, folder + "/" + name, filter);
  if (file.isEmpty()) return;
  // The ticks the user set are in the list only: the file gets them too,
  // and the rows come in the order the list shows them.
  std::shared_ptr<const Dataset> shown = model_->AsShown();
  // A list in its own order goes out as it is; only a changed order costs a rearranged copy. Both
  // tests are needed, since a sort can show as a sort column in the proxy or as a new order in the
  // model.
  if (shown && (sorted_->sortColumn() >= 0 || model_->Reordered()))
    shown = std::make_shared<Dataset>(viewer::RowsInOrderAsRead(shown, ListOrder()));
  DeclaratiesADF::Dshare = std::const_pointer_cast<Dataset>(shown);
  DeclaratiesADF::Fshare = std::filesystem::path(file.toStdString());
  // What the window says of the result goes into the file with it.
  DeclaratiesADF::sNotesShare = sNotes.empty() ? std::string() : windowTitle().toStdString() + "\n" + sNotes;
  DECLenFUNCTIES::iTaskprogressBar = 2;
  // The window counts the rows written from the job's count: this save's
  // own, not what an earlier task left there.
  DeclaratiesADF::iADFcurrent = 0;
  DeclaratiesADF::iADFtotal = 0;
  // The folder is remembered only when the file was written there.
  if (WriterHook()(*this)) DECLenFUNCTIES::SetALGEMEEN("SaveFolder", QFileInfo(file).absolutePath().toStdString());
}

void ADFWindowDetails::Event_Resized() {
  // The window goes first, because its lock set gives the two boxes their new size and the label
  // locks are worked out from that size.
  locks_.Apply(size());
  showLocks_.Apply(RoundRectangleShow_->size());
  extraLocks_.Apply(RoundRecEXTRA_->size());
  // Writing a setting waits for the disk, so a drag stores its last size
  // once it has settled (and at the latest when the viewer closes or opens
  // another one) instead of at every step.
  if (opened_) sizeStore_->start();
}

// Stopping the timer first keeps a direct call from being followed by a second one. Width and
// height are compared with the stored texts separately, so an unchanged one is not written again.
void ADFWindowDetails::StoreSize() {
  sizeStore_->stop();
  const std::string w = std::to_string(width());
  const std::string h = std::to_string(height());
  if (DECLenFUNCTIES::sGetALGEMEEN(viewer::kWidthSetting) != w) DECLenFUNCTIES::SetALGEMEEN(viewer::kWidthSetting, w);
  if (DECLenFUNCTIES::sGetALGEMEEN(viewer::kHeightSetting) != h) DECLenFUNCTIES::SetALGEMEEN(viewer::kHeightSetting, h);
}

// Lets go of the result in the window and in the model. The result is shared, so its memory is
// freed only when no slot or other holder still has it. From here on the commands find no result
// and do nothing.
void ADFWindowDetails::Event_Close() {
  if (sizeStore_->isActive()) StoreSize();
  DataSetAdd.reset();
  model_->Release();
}

void ADFWindowDetails::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Event_Resized();
}

void ADFWindowDetails::closeEvent(QCloseEvent* event) {
  // A window can get more than one close event; the flag makes the clean-up run once.
  if (!closed_) {
    closed_ = true;
    Event_Close();
  }
  QDialog::closeEvent(event);
}

void ADFWindowDetails::keyPressEvent(QKeyEvent* event) {
  // Neither button answers Enter or Escape, and Escape does not close.
  switch (event->key()) {
    case Qt::Key_Escape: case Qt::Key_Return: case Qt::Key_Enter:
      // An accepted key goes no further. Passed on to QDialog, Escape would reject the dialog and
      // Enter would look for a default button.
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// Sees the events of the list before the list does. Returning true keeps an event from the list,
// and the line at the end lets the others through. Positions are those of the viewport, as
// indexAt, columnAt and rowAt expect them.
bool ADFWindowDetails::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LBdetails_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      // Before the list moves its selection, so the selection sum counts
      // the column just clicked.
      const auto* me = static_cast<QMouseEvent*>(event);
      // Only a left click chooses the cell: the context menu of a right
      // click acts on the last left-clicked cell, so the selection stays.
      if (me->button() != Qt::LeftButton) return true;
      const QPoint p = me->position().toPoint();
      const QModelIndex i = LBdetails_->indexAt(p);
      // A click beside the last column or below the last row hits no cell and leaves the earlier
      // choice in place.
      if (i.isValid()) {
        const QRect r = LBdetails_->visualRect(i);
        LBdetails_CellClick(i.row(), i.column(), p.x() - r.x(), p.y() - r.y());
      }
    } else if (event->type() == QEvent::ToolTip) {
      const auto* he = static_cast<QHelpEvent*>(event);
      const QString tip = LBdetails_MouseMove(he->pos().x(), he->pos().y());
      if (tip.isEmpty()) {
        QToolTip::hideText();
      } else {
        const QModelIndex i = LBdetails_->indexAt(he->pos());
        // The tooltip is tied to the rectangle of the cell: it disappears when the pointer leaves
        // that, and the next cell asks for its own text.
        QToolTip::showText(he->globalPos(), tip, LBdetails_->viewport(), LBdetails_->visualRect(i));
      }
      // Reported as handled, so that the list does not look for a tooltip of its own in the model.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace sorvex::ui
