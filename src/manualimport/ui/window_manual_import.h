#pragma once
// The two-page wizard of the manual import: company data, then the source
// files. Each page copies what the user enters into ModuleManualImport at
// once; "Start importeren" answers "ok" in DeclaratiesADF::sSHARE.
#include <QDialog>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace sorvex::manualimport::ui {

// What a file dialog of the source page asks; the answer is the chosen
// paths, empty when cancelled.
struct FileRequest {
  std::string title;
  bool multiple = false;
};
using FileChooser = std::function<std::vector<std::string>(QWidget* parent, const FileRequest&)>;

// The dialog filter of the source page, in Qt's notation.
QString ManualImportFileFilter();

// "" when every chosen file can be read; otherwise a message naming each
// one that cannot and why.
std::string UnreadableChoices(const std::vector<std::string>& files);

class ContainerWIZARD01 : public QWidget {
  Q_OBJECT

 public:
  // Fills the year, currency and country lists and empties the text
  // properties, as the page does when it opens.
  explicit ContainerWIZARD01(QWidget* parent = nullptr);

  QPushButton* PBannuleren;
  QLineEdit* TFcompanyName;
  QLineEdit* TFcompanyID;
  QLineEdit* TFcompanyKvK;
  QComboBox* PMyear;
  QDateEdit* DateStartpicker;
  QDateEdit* DateEndpicker;
  QComboBox* PMcur;
  QLabel* LBcurname;
  QLineEdit* TFfiscalID;
  QLineEdit* TFstreetname;
  QLineEdit* TFpc;
  QLineEdit* TFcity;
  QComboBox* PMcountry;
  QLabel* LBcountryname;
  QLineEdit* TFsoftware;

 private:
  void PMyear_Change();
  void PMcur_Change();
  void PMcountry_Change();
};

class ContainerWIZARD02 : public QWidget {
  Q_OBJECT

 public:
  explicit ContainerWIZARD02(FileChooser chooser, QWidget* parent = nullptr);

  QPushButton* PBselMUTATIES;
  QLineEdit* TFmutaties;
  QPushButton* PBselGROOTBOEK;
  QLineEdit* TFgrootboek;
  QPushButton* PBselRELATIES;
  QLineEdit* TFrelaties;
  QPushButton* PBstartImport;
  QCheckBox* CBmultipleBestanden;
  QCheckBox* CBskipfirstrow;
  QPushButton* PBannuleren;

 private:
  void PBselMUTATIES_Action();
  void PBselGROOTBOEK_Action();
  void PBselRELATIES_Action();
  void PBstartImport_Action();
  void PBannuleren_Action();
  std::vector<std::string> Choose(const std::string& title, bool multiple);

  FileChooser chooser_;
};

class WindowManualImport : public QDialog {
  Q_OBJECT

 public:
  // chooser: the file dialogs (tests give their own); the icons of the two
  // arrow buttons.
  explicit WindowManualImport(QWidget* parent = nullptr, FileChooser chooser = {}, QIcon left = {},
                              QIcon right = {});

  std::int64_t iPanel = 0;
  QStackedWidget* PagePanelWIZARD;
  QLabel* LBprogress;
  QToolButton* BBleft;
  QToolButton* BBright;
  ContainerWIZARD01* page1;
  ContainerWIZARD02* page2;

 private:
  void BBleft_Pressed();
  void BBright_Pressed();
  void UpdateProgress();
};

// The file dialog of the desktop.
std::vector<std::string> ChooseWithDialog(QWidget* parent, const FileRequest& request);

}  // namespace sorvex::manualimport::ui
