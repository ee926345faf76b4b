#pragma once
// "Grootboekrekening soort bewerken": the ledger accounts of one company and
// fiscal year in a balance and a result list; moves between them are written
// as account types on "Update auditfile", renames and renumbers at once.
#include <QDialog>
#include <string>
#include "core/ui/unsaved_changes_guard.h"

class QComboBox;
class QLabel;
class QPoint;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvex::ui {

class WindowACCTP : public QDialog {
 public:
  explicit WindowACCTP(QWidget* parent = nullptr);

  static void ShowModal();

  void LoadGrootboek();
  // True when the types were written (the changes mark is then cleared);
  // says so, or why not.
  bool UpdateACCtp();
  // The button "Update auditfile": asks first, like the other corrections.
  bool UpdateAuditfile();
  void RenameRow(QTreeWidgetItem* row);
  void RenumberRow(QTreeWidgetItem* row);
  void MoveSelected(QTreeWidget* from, QTreeWidget* to);

  QLabel* LBmapnotmap = nullptr;
  QLabel* LBcompanyID = nullptr;
  QLabel* LByear = nullptr;
  QLabel* LBuitleg = nullptr;
  QComboBox* PMgrbtoonkeuze = nullptr;
  QComboBox* PMcompanyID = nullptr;
  QComboBox* PMyear = nullptr;
  QLabel* LBgrbbal = nullptr;
  QLabel* LBgrbres = nullptr;
  QTreeWidget* LBgrootboekBAL = nullptr;
  QTreeWidget* LBgrootboekRES = nullptr;
  QPushButton* PBremoveField = nullptr;
  QPushButton* PBaddField = nullptr;
  QPushButton* PBopslaan = nullptr;
  QPushButton* PBannuleren = nullptr;

  bool bChanged = false;
  // Escape and the close box on moves not yet written.
  UnsavedChangesGuard* closeGuard = nullptr;
  std::string sSELcompanyID, sSELyear;
  long long iSELcompanyID = 0, iSELyear = 0;

  static constexpr const char* kUpdateQuestion =
      "Hiermee wordt van elke getoonde grootboekrekening vastgelegd of het een balans- of resultaatrekening is. "
      "Weet u zeker dat u wilt doorgaan?";
  static constexpr const char* kUpdated = "Succesvol grootboeksoorten bijgewerkt";
  static constexpr const char* kRenumberEntry = "Pas AccID aan";
  static constexpr const char* kCopyEntry = "Cel naar klembord";

 private:
  void EventOpen();
  void ChoiceChanged(QComboBox* menu);
  void TakeChoice();
  void ShowContextMenu(const QPoint& at);

  bool bStart = false;
};

}  // namespace sorvex::ui
