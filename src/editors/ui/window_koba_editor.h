#pragma once
// "Externe kolommenbalans editor": the external trial balance of one company
// and fiscal year beside the codes of a mapping group; rows are edited,
// added, deleted, corrected in bulk, imported, and mapped by dragging them
// onto a code.
#include <QDialog>
#include <QTreeWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/trial_balance_key.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvex::ui {

class WindowKOBAeditor;

// The trial balance list: a drag carries the accounts of the selected rows.
class KobaList : public QTreeWidget {
 public:
  KobaList(WindowKOBAeditor* window, QWidget* parent);

 protected:
  void startDrag(Qt::DropActions actions) override;

 private:
  WindowKOBAeditor* window_;
};

// The mapping tree: takes drops from the trial balance list only.
class MappingTree : public QTreeWidget {
 public:
  MappingTree(WindowKOBAeditor* window, QWidget* parent);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  WindowKOBAeditor* window_;
};

class WindowKOBAeditor : public QDialog {
 public:
  explicit WindowKOBAeditor(QWidget* parent = nullptr);

  static void ShowModal();
  // Reads a trial balance file for "company|year|group" into the table (the
  // manual import's column mapping); set by the program.
  static std::function<void(const std::filesystem::path& file, const TrialBalanceKey& key)>& TrialBalanceImporter();

  // The MIME type of a drag from the trial balance list.
  static constexpr const char* kDragFormat = "application/x-sorvex-kolommenbalans";

  void SHOWkobaInLB();
  void VulLBmapgroupMetMappings(const std::string& group);
  void ExpandRow(QTreeWidgetItem* row);
  void CollapseRow(QTreeWidgetItem* row);
  void EditCell(QTreeWidgetItem* row, int column);
  void DeleteSelectedRow();
  void AddRow();
  void ImportFile(const std::filesystem::path& file);
  void PadAccounts();
  void MultiplyAmounts();
  // The drag state: false when nothing can be dragged.
  bool DragRows(int startRow);
  void EndDrag();
  // Maps the dragged accounts onto the row's code; false when refused.
  bool DropOnRow(QTreeWidgetItem* row);

  std::string Company() const;
  std::string Year() const;
  std::string Group() const;

  KobaList* LBkoba = nullptr;
  QPushButton* PBok = nullptr;
  QComboBox* PMcompanyID = nullptr;
  QLabel* LBcompanyID = nullptr;
  QLabel* LByear = nullptr;
  QComboBox* PMyear = nullptr;
  QPushButton* PBimporteerKOBA = nullptr;
  QLabel* LBmapping = nullptr;
  QComboBox* PMgroup = nullptr;
  QLabel* OvalCY = nullptr;
  QLabel* LBCY = nullptr;
  QLabel* OvalPY = nullptr;
  QLabel* LBPY = nullptr;
  QPushButton* PBaanvullenNUL = nullptr;
  QPushButton* PBgetallen1000 = nullptr;
  MappingTree* LBmapgroup = nullptr;

  double dCurrentYR = 0, dPreviousYR = 0;
  std::vector<std::int64_t> mDragRows;
  std::vector<std::string> mDragAccIDs;

  // Item data of the tree rows.
  static constexpr int kCodeRole = Qt::UserRole, kLevelRole = Qt::UserRole + 1, kLoadedRole = Qt::UserRole + 2,
                       kGroupRole = Qt::UserRole + 3;

 private:
  void EventOpen();
  void UpdateBoxen();
  void UpdatePMgroup();
  void AddCodes(QTreeWidgetItem* parent, const std::string& group, std::int64_t level, const std::string& code);
  bool filling_ = false;
};

// "Untitled": one new row of the trial balance for "company|year".
class WindowKOBAeditNWregel : public QDialog {
 public:
  WindowKOBAeditNWregel(const std::string& companyIdent, const std::string& fiscalYear, QWidget* parent = nullptr);

  QLineEdit* TFaccID = nullptr;
  QLineEdit* TFaccDESC = nullptr;
  QLineEdit* TFmappingnr = nullptr;
  QLineEdit* TFhuidig = nullptr;
  QLineEdit* TFvorig = nullptr;
  QPushButton* PBtoevoegen = nullptr;
  QPushButton* PBannuleren = nullptr;

 private:
  std::string company_, year_;
};

}  // namespace sorvex::ui
