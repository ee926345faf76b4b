#pragma once
// Sorting of the loaded rows by a click on a column head: amounts and whole
// numbers by the number they show, check boxes by their tick, everything
// else by its text without regard to case. The keys of the sorted column are
// worked out once per row, so sorting a million loaded rows stays quick.
#include <QSortFilterProxyModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::ui {

class DatasetModel;

class ListSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ListSortProxy(DatasetModel* source, QObject* parent = nullptr);

  // Called before a sort by a column head; answers true when it has put
  // the whole list in that order itself (a fed list, reordered by its
  // keys), so the proxy keeps the source's order; false lets the proxy sort
  // the rows the list holds (which the hook first makes all of them).
  using WholeSort = std::function<bool(int column, Qt::SortOrder order)>;
  void SetWholeSort(WholeSort hook) { wholeSort_ = std::move(hook); }
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // The rows of stored texts of one column (of the given type) in the order
  // a sort by that column gives, stable as the proxy sorts: the same keys.
  static std::vector<std::int64_t> OrderOf(std::int64_t type, const std::vector<std::string>& stored,
                                           Qt::SortOrder order);
  // The same for `count` rows whose stored texts `stored(i)` gives (a check
  // box as "true" or "false"); `progress(done)` is called every few thousand
  // rows while the keys are worked out, and may throw to stop. Safe on a
  // worker thread when `stored` is.
  static std::vector<std::int64_t> OrderOf(std::int64_t type, std::int64_t count,
                                           const std::function<std::string_view(std::int64_t)>& stored,
                                           Qt::SortOrder order,
                                           const std::function<void(std::int64_t)>& progress = {});

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  void Forget();
  void Fill(int column) const;

  DatasetModel* source_;
  WholeSort wholeSort_;
  mutable int column_ = -1;
  mutable bool numeric_ = false;
  mutable std::vector<double> numbers_;
  mutable std::vector<QString> texts_;
};

}  // namespace sorvex::ui
