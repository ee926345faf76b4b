#pragma once
// The own-mapping editor "Mapping(groep) beheer" with its add-mapping dialog
// "Mapping toevoegen": mapping groups and their mappings in main.sqlite,
// each change stored at once (settings_lists.h).
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace sorvex::editors::ui {

// The answer of the add-mapping dialog; nothing when cancelled.
struct NewMapping {
  std::string number, kind, description;
};

class WindowADDmapping : public QDialog {
 public:
  WindowADDmapping(QWidget* parent = nullptr);
  // Shows the dialog modally.
  static std::optional<NewMapping> Ask(QWidget* parent = nullptr);
  std::optional<NewMapping> answer;

  QLineEdit* TFmapnr = nullptr;
  QComboBox* PMbp = nullptr;
  QLineEdit* TFomschrijving = nullptr;
  QPushButton* PBtoevoegen = nullptr;
  QPushButton* PBannuleren = nullptr;
};

class WindowSETUPeigenMapping : public QDialog {
 public:
  static WindowSETUPeigenMapping* Instance();
  static WindowSETUPeigenMapping* Current();
  static void ShowModal(QWidget* parent = nullptr);

  // The dialogs, replaceable for tests: a group name ("" cancelled) and a
  // new mapping.
  std::function<std::string(const std::string& prompt)> askName;
  std::function<std::optional<NewMapping>()> askMapping;

  void GroupMenuAction(const std::string& entry);
  void ADDmappingGROUP();
  void ADDmapping();
  void DELmapping();

  void VulLBgroupMetMappinggroepen();
  void ToonMappingsVoorGroep(const std::string& group);
  std::string SelectedGroup() const;

  QTreeWidget* LBMappingGroup = nullptr;
  QTreeWidget* LBmapping = nullptr;
  QPushButton* PBaddgroep = nullptr;
  QPushButton* PBmapADD = nullptr;
  QPushButton* PBmapDEL = nullptr;

 private:
  WindowSETUPeigenMapping();
  static QPointer<WindowSETUPeigenMapping> instance_;
};

}  // namespace sorvex::editors::ui
