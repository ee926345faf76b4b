#pragma once
// The search-term editor "Zoektermen bewerken": the groups with a check box
// that switches them on or off, and the terms of the chosen group; context
// menus and double-clicks add, rename and delete. Every change is stored at
// once (settings_lists.h).
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

class QGroupBox;
class QPushButton;
class QTreeWidget;

namespace sorvex::editors::ui {

class WindowZoektermen : public QDialog {
 public:
  static WindowZoektermen* Instance();
  static WindowZoektermen* Current();
  static void ShowModal(QWidget* parent = nullptr);

  // Asks for a text with a prompt and a start text; "" means cancelled.
  std::function<std::string(const std::string& prompt, const std::string& start)> ask;

  // The context-menu entries and double-clicks, callable by name.
  void GroupMenuAction(const std::string& entry);
  void TermMenuAction(const std::string& entry);
  void RenameGroup();
  void RenameTerm();

  void VulLBgroupMetZoekgroepen();
  void ToonZoektermenVoorGroep(const std::string& group);
  std::string SelectedGroup() const;

  QTreeWidget* LBgroup = nullptr;
  QTreeWidget* LBzoekterm = nullptr;
  QPushButton* PBok = nullptr;

 private:
  WindowZoektermen();
  static QPointer<WindowZoektermen> instance_;
};

}  // namespace sorvex::editors::ui
