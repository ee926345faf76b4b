#pragma once
// The two windows a read of several audit files shows before it starts:
// whether the files are parts of one administration, and in which order
// they are read.
#include <QDialog>
#include <optional>
#include <filesystem>
#include <vector>

class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace sorvex::ui {

// "Soort multiple import": OK writes DeclaratiesADF::bMultipleOpgedeeld;
// the close box leaves it as the caller set it.
class WindowSoortMultipleKeuze : public QDialog {
 public:
  explicit WindowSoortMultipleKeuze(QWidget* parent = nullptr);

  QRadioButton* RBopgedeeld = nullptr;
  QRadioButton* RBsamenvoegen = nullptr;
  QPushButton* PBok = nullptr;
};

// "Sorteer bestanden": orders, sorts and drops the files of
// DeclaratiesADF::fADFfile; every change is written back at once.
class WindowSortFiles : public QDialog {
 public:
  explicit WindowSortFiles(QWidget* parent = nullptr);

  QListWidget* LBfiles = nullptr;
  QToolButton* BBup = nullptr;
  QToolButton* BBdelete = nullptr;
  QToolButton* BBdown = nullptr;
  QPushButton* PBoplopend = nullptr;
  QPushButton* PBaflopend = nullptr;
  QPushButton* PBok = nullptr;

 private:
  void Show(std::optional<std::size_t> select);
  std::optional<std::size_t> Selected() const;
  std::vector<std::filesystem::path> files_;
};

}  // namespace sorvex::ui
