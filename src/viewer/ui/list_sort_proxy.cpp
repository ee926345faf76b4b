/*
 * Orders rows by keys worked out per column, either inside the proxy through lessThan or as a
 * plain list of row numbers through OrderOf. Both use doubles for numeric types and type 7, and
 * case-folded display text for the rest. A sort request goes to the whole-list hook first, and the
 * proxy compares rows itself when the hook is absent or answers false. lessThan has Fill supply
 * keys that are lacking, and a reset or data change in the source drops them through Forget.
 */
#include "viewer/ui/list_sort_proxy.h"

#include <algorithm>
#include <numeric>

#include "viewer/list_display.h"
#include "viewer/ui/dataset_model.h"

namespace sorvex::ui {

ListSortProxy::ListSortProxy(DatasetModel* source, QObject* parent) : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(source);
  connect(source, &QAbstractItemModel::modelReset, this, [this] { Forget(); });
  connect(source, &QAbstractItemModel::dataChanged, this, [this] { Forget(); });
}

void ListSortProxy::sort(int column, Qt::SortOrder order) {
  if (column >= 0 && wholeSort_ && wholeSort_(column, order)) {
    // Column -1 puts the proxy back in source order, so the order the hook has just made shows
    // through unchanged.
    QSortFilterProxyModel::sort(-1, order);
    return;
  }
  QSortFilterProxyModel::sort(column, order);
}

namespace {

QString TextKey(std::int64_t type, std::string_view stored) {
  const std::string shown = viewer::DisplayText(type, stored);
  // Folding case once per key leaves a plain comparison for the many calls a sort makes.
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())).toCaseFolded();
}

}  // namespace

std::vector<std::int64_t> ListSortProxy::OrderOf(std::int64_t type, const std::vector<std::string>& stored,
                                                 Qt::SortOrder order) {
  return OrderOf(type, static_cast<std::int64_t>(stored.size()),
                 [&stored](std::int64_t i) { return std::string_view(stored[static_cast<std::size_t>(i)]); }, order);
}

namespace {

constexpr std::int64_t kProgressRows = 4096;

template <typename Key>
std::vector<std::int64_t> SortedBy(const std::vector<Key>& keys, bool down) {
  std::vector<std::int64_t> rows(keys.size());
  std::iota(rows.begin(), rows.end(), std::int64_t{0});
  std::stable_sort(rows.begin(), rows.end(), [&](std::int64_t a, std::int64_t b) {
    // Descending swaps the operands instead of reversing the result, so equal keys keep their
    // source order both ways: keys 5, 7, 5 give rows 1, 0, 2.
    return down ? keys[static_cast<std::size_t>(b)] < keys[static_cast<std::size_t>(a)]
                : keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
  return rows;
}

}  // namespace

std::vector<std::int64_t> ListSortProxy::OrderOf(std::int64_t type, std::int64_t count,
                                                 const std::function<std::string_view(std::int64_t)>& stored,
                                                 Qt::SortOrder order,
                                                 const std::function<void(std::int64_t)>& progress) {
  if (count <= 0) return {};
  const bool down = order == Qt::DescendingOrder;
  const auto tick = [&progress](std::int64_t i) {
    // For 10000 rows this reports 0, 4096 and 8192. The final 10000 follows once the keys are
    // done, before the sorting itself, which reports nothing.
    if (progress && i % kProgressRows == 0) progress(i);
  };
  if (viewer::IsNumericType(type) || type == 7) {
    std::vector<double> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
      tick(i);
      const std::string_view s = stored(i);
      // Ticks become 1 and 0, so unticked rows come first in ascending order.
      keys.push_back(type == 7 ? (viewer::IsTicked(s) ? 1.0 : 0.0) : viewer::ShownValue(type, s));
    }
    if (progress) progress(count);
    return SortedBy(keys, down);
  }
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    tick(i);
    keys.push_back(TextKey(type, stored(i)));
  }
  if (progress) progress(count);
  return SortedBy(keys, down);
}

void ListSortProxy::Forget() {
  // No real column equals -1, so the next comparison makes Fill start afresh.
  column_ = -1;
  numbers_.clear();
  texts_.clear();
}

void ListSortProxy::Fill(int column) const {
  // Keys of one column are held at a time; a change of column discards them and decides again
  // which of the two vectors is in use.
  if (column != column_) {
    numbers_.clear();
    texts_.clear();
    column_ = column;
    const std::int64_t type = source_->Types()[static_cast<std::size_t>(column)];
    numeric_ = viewer::IsNumericType(type) || type == 7;
  }
  // Rows added by paging after the last sort get their keys here.
  const int rows = source_->rowCount();
  const std::int64_t type = source_->Types()[static_cast<std::size_t>(column)];
  if (numeric_) {
    // Starts at the number of keys already held: with 500 keys and 800 source rows, rows 500 to
    // 799 are worked out. Keys are indexed by source row, while the value is read through
    // ResultRowOf.
    for (int r = static_cast<int>(numbers_.size()); r < rows; ++r)
      numbers_.push_back(type == 7 ? (source_->Ticked(static_cast<int>(source_->ResultRowOf(r)), column) ? 1.0 : 0.0)
                                   : viewer::ShownValue(type, source_->Stored(source_->ResultRowOf(r), column)));
  } else {
    for (int r = static_cast<int>(texts_.size()); r < rows; ++r)
      texts_.push_back(TextKey(type, source_->Stored(source_->ResultRowOf(r), column)));
  }
}

bool ListSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int column = left.column();
  // A column outside the source's types makes no row less than another, so such rows count as
  // equal.
  if (column < 0 || column >= static_cast<int>(source_->Types().size())) return false;
  const auto l = static_cast<std::size_t>(left.row());
  const auto r = static_cast<std::size_t>(right.row());
  // The size checks catch rows that were loaded after the keys were made; without them the lookups
  // below would read past the end.
  if (column != column_ || l >= (numeric_ ? numbers_.size() : texts_.size()) ||
      r >= (numeric_ ? numbers_.size() : texts_.size()))
    Fill(column);
  if (numeric_) return numbers_[l] < numbers_[r];
  return texts_[l] < texts_[r];
}

}  // namespace sorvex::ui
