#pragma once
// "Details": the header data of every loaded company and fiscal year in a
// list whose rows fold open, with the import summary last. The company name,
// tax and software fields and the chamber-of-commerce number are edited by
// a double-click on their value, a company identifier by a double-click on
// it; the context menu copies the list, a row or a cell.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/dataset.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvex::viewer::ui {

class ADFWindowINFO : public QDialog {
 public:
  // The open window, or a new one (loaded and filled).
  static ADFWindowINFO* Instance(QWidget* parent = nullptr);
  static void ShowModal(QWidget* parent = nullptr);

  std::filesystem::path fDatabase;
  std::string sOld;
  Dataset DSdetails;
  std::int64_t iColClick = 0;
  std::int64_t iRowClick = 0;

  QTreeWidget* LBdetails = nullptr;
  QLabel* LBuitleg = nullptr;
  QPushButton* PBok = nullptr;

  void Laadgegevens();
  void ADDinfoTOlistbox();
  // The edit of the item's cell in column (as a double-click does).
  void EditCell(QTreeWidgetItem* item, int column);
  // "Alle regels naar klembord", "Regel naar klembord", "Cel naar klembord".
  void CopyToClipboard(const QString& command);

 private:
  explicit ADFWindowINFO(QWidget* parent);
  void RowExpanded(QTreeWidgetItem* item);
  void Shade(QTreeWidgetItem* item);
  QTreeWidgetItem* ItemAt(std::int64_t row) const;

  static QPointer<ADFWindowINFO> instance_;
};

}  // namespace sorvex::viewer::ui
