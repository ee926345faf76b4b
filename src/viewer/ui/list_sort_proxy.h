#pragma once
// Sorting of the loaded rows by a click on a column head: amounts and whole
// numbers by the number they show, check boxes by their tick, everything
// else by its text without regard to case. The keys of the sorted column are
// worked out once per row, so sorting a million loaded rows stays quick.
#include <QSortFilterProxyModel>
#include <QString>
#include <vector>

namespace sorvex::ui {

class DatasetModel;

class ListSortProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ListSortProxy(DatasetModel* source, QObject* parent = nullptr);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  void Forget();
  void Fill(int column) const;

  DatasetModel* source_;
  mutable int column_ = -1;
  mutable bool numeric_ = false;
  mutable std::vector<double> numbers_;
  mutable std::vector<QString> texts_;
};

}  // namespace sorvex::ui
