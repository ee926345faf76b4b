#pragma once
// The RGS code editor "RGScodes bewerken": the ledger accounts of one
// company and year on the left, the reference chart as a tree on the right;
// dragging accounts onto a code assigns it. The work itself is RgsEditor's.
#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/ui/unsaved_changes_guard.h"
#include "editors/rgs_editor.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvex::editors::ui {

// The MIME type of the editor's own drags: the account rows, one number a line.
inline constexpr const char* kAccountRowsMime = "application/x-sorvex-rgs-accounts";

class WindowRGSadd : public QDialog {
 public:
  // The open editor, or a new one on the working database of the data folder.
  static WindowRGSadd* Instance();
  static WindowRGSadd* Current();
  static void ShowModal(QWidget* parent = nullptr);

  // The answer to the unsaved-changes question.
  enum class SaveAnswer { Save, DontSave, Cancel };
  std::function<SaveAnswer()> askSave;
  // The mask file to write or read; an empty path means cancelled.
  std::function<std::filesystem::path()> chooseMaskToSave;
  std::function<std::filesystem::path()> chooseMaskToOpen;
  // Escape and the close box on unsaved codes.
  sorvex::ui::UnsavedChangesGuard* closeGuard = nullptr;

  RgsEditor& editor() { return *editor_; }
  // Assigns the code of a tree item to the account rows (as a drop does).
  void DropAccounts(const std::vector<std::int64_t>& accountRows, QTreeWidgetItem* target);

  QTreeWidget* LBgrootboek = nullptr;
  QTreeWidget* LBrgs = nullptr;
  QPushButton* PBopslaan = nullptr;
  QPushButton* PBannuleren = nullptr;
  QComboBox* PMgrbtoonkeuze = nullptr;
  QComboBox* PMrgsSoort = nullptr;
  QPushButton* PBopenMask = nullptr;
  QPushButton* PBopslaanMask = nullptr;
  QComboBox* PMcompanyID = nullptr;
  QComboBox* PMyear = nullptr;

 private:
  WindowRGSadd(std::filesystem::path data, std::filesystem::path resources);
  void FillChoices();
  void toevoegenGRB();
  void ToevoegenRGS();
  void Refresh();
  void ExpandRow(QTreeWidgetItem* item);
  // A switch of company, year or version, asked about first when unsaved.
  void Switch(QComboBox* box, std::int64_t& accepted, const std::function<void(std::int64_t)>& accept);
  void PBopslaan_Action();
  void PBopenMask_Action();
  void PBopslaanMask_Action();

  std::unique_ptr<RgsEditor> editor_;
  static QPointer<WindowRGSadd> instance_;
};

}  // namespace sorvex::editors::ui
