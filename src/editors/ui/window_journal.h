#pragma once
// "Journaalboeken bewerken": the journals of one company and fiscal year;
// a double-click renames one, the context menu deletes journals with their
// transactions. Every change is stored at once.
#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPoint;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvex::ui {

class WindowJOURNAL : public QDialog {
 public:
  explicit WindowJOURNAL(QWidget* parent = nullptr);

  // Shows a fresh window modally; returns when it has closed.
  static void ShowModal();

  void LoadJOURNAAL();
  // Asks for the row's new name and stores it.
  void RenameRow(QTreeWidgetItem* row);
  // Deletes each selected journal after its own confirmation.
  void DeleteSelectedJournals();
  bool VerwijderDagboekMetTransacties(const std::string& jrnID, const std::string& fiscalYear,
                                     const std::string& companyIdent);

  QLabel* LBcompanyID = nullptr;
  QLabel* LByear = nullptr;
  QComboBox* PMcompanyID = nullptr;
  QComboBox* PMyear = nullptr;
  QLabel* LBgrbbal = nullptr;
  QLabel* LBuitleg = nullptr;
  QTreeWidget* LBjournaalBAL = nullptr;
  QPushButton* PBannuleren = nullptr;

  std::string sSELcompanyID, sSELyear;
  long long iSELcompanyID = -1, iSELyear = -1;

  static constexpr const char* kDeleteEntry = "Dagboek en mutaties verwijderen";

 private:
  void EventOpen();
  void ChoiceChanged();
  void ShowContextMenu(const QPoint& at);

  bool bStart = false;
};

// The confirmation of a deletion: true only for "Verwijderen".
bool ConfirmJournalDeletion(QWidget* parent, const std::string& explanation);

}  // namespace sorvex::ui
