#pragma once
// The result list's model: a Dataset shown page by page. The model keeps no
// copy of the cells; each cell is formatted when the list asks for it, so a
// result of millions of rows opens as fast as one of ten.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/dataset.h"
#include "viewer/list_pager.h"

namespace sorvex::ui {

class DatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The row's tag, or its row number when the result has none.
  enum Role { RowTagRole = Qt::UserRole + 1 };

  static const QColor kDrillTint;  // background of a drill-down cell, light appearance
  static const QColor kDrillText;  // its text, dark appearance

  explicit DatasetModel(QObject* parent = nullptr);

  // Builds the columns from the result and loads the first page.
  void Show(std::shared_ptr<const Dataset> data, std::string title);
  // The same result with its rows in another order (row i of `data` is row
  // `order[i]` of the one shown): the first page again, and every check box
  // the user toggled still toggled on its own row.
  void ShowReordered(std::shared_ptr<const Dataset> data, const std::vector<std::int64_t>& order);
  // Shows the same result's rows in the given order (list row i is result
  // row order[i], every row once), or in their own order for none. The
  // result itself, its row numbers and the ticks stay as they were.
  void SetOrder(std::vector<std::int64_t> order);
  bool Reordered() const { return !order_.empty(); }
  // The result row behind a row of the model (the list's order).
  std::int64_t ResultRowOf(std::int64_t row) const {
    return order_.empty() || row < 0 || row >= static_cast<std::int64_t>(order_.size())
               ? row
               : order_[static_cast<std::size_t>(row)];
  }
  // Drops the result (the viewer closes).
  void Release();

  // Adds up to `count` further rows; answers how many.
  std::int64_t AddRows(std::int64_t count);
  // The paging check with the list's top visible row; answers rows added.
  std::int64_t ScrollCheck(std::int64_t topRow);
  const viewer::ListPager& Pager() const { return pager_; }

  const std::vector<std::int64_t>& Types() const { return types_; }
  const std::vector<std::string>& Headings() const { return headings_; }
  // The stored text of a cell of a result row ("" outside the cell store).
  std::string_view Stored(std::int64_t row, std::int64_t col) const;
  bool IsDrillDownCell(int row, int col) const;
  bool Ticked(int row, int col) const;
  // Whether the user toggled the box of a result row's cell in the list.
  bool Flipped(int row, int col) const { return flipped_.count(CellKey(row, col)) > 0; }
  // The result with every check-box cell as the list shows it ("true" or
  // "false"), ticks the user changed included: what a saved copy holds.
  std::shared_ptr<const Dataset> AsShown() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  std::uint64_t CellKey(int row, int col) const {
    return static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(types_.size()) + static_cast<std::uint64_t>(col);
  }
  const std::vector<bool>& DrillColumns() const;
  std::int64_t OriginOf(std::int64_t row) const {
    return row >= 0 && row < static_cast<std::int64_t>(origin_.size()) ? origin_[static_cast<std::size_t>(row)] : row;
  }
  // Names once, after the paint, the rows of a fed list that had gone from
  // the database when their page was read.
  void NameGoneRows() const;

  std::shared_ptr<const Dataset> data_;
  std::string title_;
  std::vector<std::int64_t> types_;
  std::vector<std::string> headings_;
  std::vector<QString> qHeadings_;
  viewer::ListPager pager_;
  std::unordered_set<std::uint64_t> flipped_;  // check boxes the user toggled (by result row)
  std::vector<std::int64_t> order_;            // result row of each list row; empty: their own order
  std::vector<std::int64_t> origin_;           // row number each row had when shown, after a reorder
  mutable bool goneNamed_ = false;  // rows of a fed list found gone were named
  mutable bool changeNamed_ = false;  // a change of the database under a fed list was named
  mutable std::string drillKind_;
  mutable std::vector<bool> drillColumns_;
};

}  // namespace sorvex::ui
