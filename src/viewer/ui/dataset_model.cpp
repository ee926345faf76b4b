/*
 * Serves a shared Dataset to a Qt list, announcing only as many rows as the pager has released.
 * Two row numberings meet here: Qt passes list rows, while cells, ticks and tags go by result row,
 * and ResultRowOf() leads from the first to the second. Show() rebuilds all state, after which
 * AddRows() and ScrollCheck() let the list grow. Ticks the user changes are kept apart in flipped_
 * and never written to the result; AsShown() merges them into a copy.
 */
#include "viewer/ui/dataset_model.h"

#include <QTimer>

#include "core/module_state.h"
#include "core/user_notifier.h"
#include "core/platform.h"
#include "viewer/drill_down_cells.h"
#include "viewer/list_display.h"

namespace sorvex::ui {

const QColor DatasetModel::kDrillTint(240, 251, 254);
const QColor DatasetModel::kDrillText(255, 255, 0);

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

// State of the previous result is cleared inside the reset, since its ticks, order and cached
// drill columns would otherwise be applied to the new rows. A null result leaves a model without
// columns.
void DatasetModel::Show(std::shared_ptr<const Dataset> data, std::string title) {
  beginResetModel();
  data_ = std::move(data);
  title_ = std::move(title);
  types_.clear();
  headings_.clear();
  qHeadings_.clear();
  flipped_.clear();
  order_.clear();
  origin_.clear();
  goneNamed_ = false;
  changeNamed_ = false;
  drillKind_.clear();
  drillColumns_.clear();
  pager_ = viewer::ListPager();
  if (data_) {
    // Dataset numbers its columns from 1, the vectors here from 0. A missing heading becomes empty
    // and a missing type becomes 1, so all three vectors end up with colcount entries and can
    // share an index.
    for (std::int64_t c = 1; c <= data_->colcount; ++c) {
      headings_.push_back(c <= static_cast<std::int64_t>(data_->sHead.size()) ? data_->GetHead(c) : std::string());
      types_.push_back(c <= static_cast<std::int64_t>(data_->stype.size()) ? data_->GetType(c) : 1);
      qHeadings_.push_back(ToQ(headings_.back()));
    }
    pager_.Start(static_cast<std::int64_t>(data_->CellCount()), data_->colcount, data_->rowcount);
  }
  endResetModel();
}

// Everything carried over is worked out before Show(), which empties flipped_ and origin_. Order
// {2, 0, 1} gives place {1, 2, 0}: with three columns, a toggled box at row 2, column 1 has key 7
// and moves to row 0, key 1. The new data must have the same columns, as the keys are built on
// their number.
void DatasetModel::ShowReordered(std::shared_ptr<const Dataset> data, const std::vector<std::int64_t>& order) {
  // Untagged rows keep the number they had, through every reorder.
  std::vector<std::int64_t> origin(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) origin[i] = OriginOf(order[i]);
  std::vector<std::int64_t> place(order.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] >= 0 && static_cast<std::size_t>(order[i]) < place.size()) place[static_cast<std::size_t>(order[i])] = static_cast<std::int64_t>(i);
  const std::uint64_t width = types_.size();
  std::unordered_set<std::uint64_t> flipped;
  for (std::uint64_t key : flipped_) {
    const std::uint64_t row = width ? key / width : 0;
    // Keys of rows beyond the given order are dropped.
    if (row < place.size()) flipped.insert(static_cast<std::uint64_t>(place[row]) * width + key % width);
  }
  Show(std::move(data), title_);
  // Only now, because Show() has just cleared both.
  flipped_ = std::move(flipped);
  origin_ = std::move(origin);
}

// The pager is left alone, so as many rows stay loaded as before. A full reset is used because any
// row may now show another one's cells.
void DatasetModel::SetOrder(std::vector<std::int64_t> order) {
  beginResetModel();
  order_ = std::move(order);
  endResetModel();
}

void DatasetModel::Release() {
  beginResetModel();
  data_.reset();
  types_.clear();
  headings_.clear();
  qHeadings_.clear();
  flipped_.clear();
  order_.clear();
  origin_.clear();
  pager_ = viewer::ListPager();
  endResetModel();
}

// The paging is tried on a copy, because Qt must hear which rows are coming before rowCount()
// changes. With 100 rows shown and 50 added it announces 100 to 149, and pager_ changes between
// the begin and end calls.
std::int64_t DatasetModel::AddRows(std::int64_t count) {
  if (!data_) return 0;
  viewer::ListPager next = pager_;
  const std::int64_t added = next.AddRows(count);
  if (added > 0) {
    const int first = static_cast<int>(pager_.ShownRows());
    beginInsertRows({}, first, first + static_cast<int>(added) - 1);
    pager_ = next;
    endInsertRows();
  } else {
    pager_ = next;  // the count text is written again
  }
  return added;
}

std::int64_t DatasetModel::ScrollCheck(std::int64_t topRow) {
  // Returns early until the top row is more than kScrollDistance past the last noted position,
  // which keeps frequent scroll calls cheap.
  if (!data_ || topRow <= pager_.LastScrollPos() + viewer::ListPager::kScrollDistance) return 0;
  viewer::ListPager next = pager_;
  const std::int64_t before = next.ShownRows();
  const std::int64_t added = next.ScrollCheck(topRow);
  if (added > 0) {
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(before + added) - 1);
    pager_ = next;
    endInsertRows();
  } else {
    pager_ = next;
  }
  return added;
}

// Cells lie row after row in one run: with 5 columns, row 2, column 3 is cell 13. The column is
// checked on its own, as one too large would land in the next row.
std::string_view DatasetModel::Stored(std::int64_t row, std::int64_t col) const {
  if (!data_ || row < 0 || col < 0 || col >= data_->colcount) return {};
  const std::int64_t i = row * data_->colcount + col;
  if (i >= static_cast<std::int64_t>(data_->CellCount())) return {};
  return data_->CellAt(static_cast<std::size_t>(i));
}

const std::vector<bool>& DatasetModel::DrillColumns() const {
  // The main kind cannot change while a viewer is open, but the rule is
  // still worked out again whenever it does.
  const std::string kind = DeclaratiesADF::sADFmainType.get();
  // The title is not compared here; Show() empties the cache when a new one comes in.
  if (drillColumns_.size() != headings_.size() || kind != drillKind_) {
    drillKind_ = kind;
    drillColumns_.assign(headings_.size(), false);
    for (std::size_t c = 0; c < headings_.size(); ++c)
      drillColumns_[c] = viewer::IsDrillDownColumn(kind, title_, headings_, static_cast<std::int64_t>(c));
  }
  return drillColumns_;
}

// Takes a list row, unlike Ticked() and Stored(). The row is only checked against the rows loaded
// so far; the column alone decides.
bool DatasetModel::IsDrillDownCell(int row, int col) const {
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return false;
  return DrillColumns()[static_cast<std::size_t>(col)];
}

// A toggle reverses the stored state: a stored tick with its key in flipped_ shows as empty, and
// an unticked one shows as ticked.
bool DatasetModel::Ticked(int row, int col) const {
  return viewer::IsTicked(Stored(row, col)) != (flipped_.count(CellKey(row, col)) > 0);
}

std::shared_ptr<const Dataset> DatasetModel::AsShown() const {
  if (!data_) return data_;
  std::vector<std::size_t> boxes;
  for (std::size_t c = 0; c < types_.size(); ++c)
    if (types_[c] == 7) boxes.push_back(c);
  // Without check-box columns nothing can differ, so the shared result itself is handed out and no
  // copy is made.
  if (boxes.empty()) return data_;
  auto copy = std::make_shared<Dataset>(*data_);
  copy->FetchAll();  // its cells are written below
  const auto width = static_cast<std::size_t>(data_->colcount);
  // Counted after FetchAll(), from the cells really present. Rows keep the result's own order;
  // order_ plays no part.
  const std::size_t rows = width ? copy->sData.size() / width : 0;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c : boxes)
      copy->sData[r * width + c] = Ticked(static_cast<int>(r), static_cast<int>(c)) ? "true" : "false";
  return copy;
}

void DatasetModel::NameGoneRows() const {
  if (!data_) return;
  if (!changeNamed_ && data_->FeedChanged()) {
    changeNamed_ = true;
    const std::string text =
        "De werkdatabase is gewijzigd nadat deze lijst werd geopend: regels die sindsdien gelezen zijn, tonen de "
        "gegevens van na die wijziging, de regels daarvoor die van ervoor. Open de lijst opnieuw voor de gegevens van "
        "nu.";
    // This runs while the list paints, so the message waits for the event loop. The text is
    // captured by value and does not need the model any more.
    QTimer::singleShot(0, [text] { Notifier().Message(text); });
  }
  if (goneNamed_) return;
  const std::int64_t gone = data_->GoneRows();
  if (gone == 0) return;
  // Set before the message is queued, so later paints do not queue it again. The number named is
  // the one at this moment; rows found gone afterwards are not reported until Show() clears the
  // flag.
  goneNamed_ = true;
  const std::string text =
      std::to_string(gone) + (gone == 1 ? " regel van deze lijst kon" : " regels van deze lijst konden") +
      " niet meer uit de database gelezen worden: verwijderd of gewijzigd nadat de lijst werd geopend. "
      "Die regels blijven leeg; open de lijst opnieuw voor de gegevens van nu.";
  QTimer::singleShot(0, [text] { Notifier().Message(text); });
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  // A table has no rows below its cells, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(pager_.ShownRows());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(types_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !data_) return {};
  // From here on row is a result row; the drill-down checks below deliberately take index.row(),
  // since they test against the list.
  const int row = static_cast<int>(ResultRowOf(index.row()));
  const int col = index.column();
  const std::int64_t type = types_[static_cast<std::size_t>(col)];
  switch (role) {
    case Qt::DisplayRole: {
      // The cell is read before NameGoneRows(), so that rows found missing by this very read are
      // already counted.
      const QString text = ToQ(viewer::DisplayText(type, Stored(row, col)));
      NameGoneRows();
      return text;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          (viewer::LookOfType(type).align == viewer::Align::Right ? Qt::AlignRight : Qt::AlignLeft) |
          Qt::AlignVCenter);
    case Qt::CheckStateRole:
      if (type != 7) return {};
      return Ticked(row, col) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      if (!platform::darkMode.load() && IsDrillDownCell(index.row(), col)) return kDrillTint;
      return {};
    case Qt::ForegroundRole:
      if (platform::darkMode.load() && IsDrillDownCell(index.row(), col)) return kDrillText;
      return {};
    // With tags in use, a row beyond the end of the tag list answers an empty text, not its
    // number. Without tags the number is the one the row had before any reorder.
    case RowTagRole:
      if (data_->bRowtag)
        return row < static_cast<int>(data_->sRowtag.size()) ? ToQ(data_->sRowtag[static_cast<std::size_t>(row)])
                                                              : QString();
      return QString::number(OriginOf(row));
    default:
      return {};
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(qHeadings_.size())) return {};
  if (role == Qt::DisplayRole) return qHeadings_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) {
    const auto look = viewer::LookOfType(types_[static_cast<std::size_t>(section)]);
    return QVariant::fromValue((look.align == viewer::Align::Right ? Qt::AlignRight : Qt::AlignLeft) |
                               Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (types_[static_cast<std::size_t>(index.column())] == 7) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || types_[static_cast<std::size_t>(index.column())] != 7)
    return false;
  // The tick lives only in the list; the result keeps its stored text.
  const bool want = value.toInt() == Qt::Checked;
  const int row = static_cast<int>(ResultRowOf(index.row()));
  if (want == Ticked(row, index.column())) return true;
  const auto key = CellKey(row, index.column());
  // Toggling twice cancels out: the first change inserts the key, the second erases it, and the
  // box follows the stored text again.
  if (!flipped_.erase(key)) flipped_.insert(key);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && pager_.HasMore();
}

// Announces the page through AddRows(), so paging asked for by Qt and paging by ScrollCheck()
// share one pager.
void DatasetModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid()) AddRows(viewer::ListPager::kPageRows);
}

}  // namespace sorvex::ui
