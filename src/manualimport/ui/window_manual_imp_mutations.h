#pragma once
// The column mapping window of a pass: the rows read (at most 1000 shown,
// and a line that says how many of how many), a tick for the rows to leave
// out, a role per column from a right-click menu, and "Inlezen" that writes
// the pass once the needed roles are there.
#include <QDialog>
#include <cstdint>
#include <functional>

#include "filters/task_runner.h"

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace sorvex::manualimport::ui {

class WindowMANUALimpMutations : public QDialog {
  Q_OBJECT

 public:
  // runTask: shows the task window for the code in iTaskprogressBar.
  explicit WindowMANUALimpMutations(QWidget* parent = nullptr, std::function<filters::TaskResult()> runTask = {});

  QTableWidget* LBdataIN;
  QPushButton* PBannuleer;
  QPushButton* PBconverteer;
  QLabel* LBuitleg;
  QLabel* LBuitlegRegels;
  QLabel* LBinfo;
  QLabel* LBregelsGetoond;
  std::int64_t iColPRESS = 0;

  // The role menu of the pass's kind (owned by the caller).
  QMenu* RoleMenu(QWidget* parent);
  // A caption chosen from the role menu; false when it names no role.
  bool LBdataIN_ContextualMenuItemSelected(const QString& caption);
  void SetCurrentColumn(int column);
  void PBconverteer_Pressed();

 protected:
  // Return and Escape press neither button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SHOWdataLB();
  void LBdataIN_CellAction(QTableWidgetItem* item);
  void ShowRoleMenu(const QPoint& global, int column);

  std::function<filters::TaskResult()> runTask_;
  bool filling_ = false;
};

}  // namespace sorvex::manualimport::ui
