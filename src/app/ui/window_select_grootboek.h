#pragma once
// The ledger-account picker: the accounts of the working database under a
// filter row; OK answers the first selected row's account number in
// sHuidig, "Annuleren" answers the cancel mark, the close box answers
// nothing. One shared instance, discarded when it closes.
#include <QDialog>
#include <QPointer>
#include <array>
#include <map>

class QPushButton;
class QTableWidget;

class WindowSelectgrootboek : public QDialog {
 public:
  // The open picker, or a new one.
  static WindowSelectgrootboek* Instance();
  // The open picker, or null.
  static WindowSelectgrootboek* Current();
  // Shows the shared picker modally; returns when it has closed.
  static void ShowModal(QWidget* parent = nullptr);

  QTableWidget* LBselectGrootboek = nullptr;
  QPushButton* PBok = nullptr;
  QPushButton* PBannuleren = nullptr;

 private:
  WindowSelectgrootboek();
  void toevoegen();
  void FilterEdited(int row);
  void HeaderPressed(int column);
  void AddFilterRow(const std::array<QString, 3>& texts);
  void PBok_Action();
  void PBannuleren_Action();

  std::map<int, Qt::SortOrder> sortOrders_;
  static QPointer<WindowSelectgrootboek> instance_;
};
