#pragma once
// The main window: the current-file panel, the filter button, the open and
// export panel and the footer. Its opening event runs the program's start.
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/update_watch.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class EdgedRectangle;
class RoundRectangle;
namespace sorvex::jobs {
class DataFolderHold;
}

// What the main window calls outside itself; tests put in their own.
struct HoofdschermServices {
  std::filesystem::path exeFolder;  // where lokatie.ini is looked for
  // Each gets the main window, whose controls hold the user's choices.
  std::function<void(QWidget*)> openADF;   // read job (asks for the files unless one was handed over)
  std::function<void(QWidget*)> saveADF;   // export job for the selected format
  std::function<void(QWidget*)> mainFilterWindow;  // the entity and year filter, modal
  std::function<void(QWidget*)> swapWindow;        // the parked copies, modal
  std::function<void()> migrate;           // brings data.sqlite up to date
  std::function<bool()> uptodate;          // the update check (blocking)
  // OK/Cancel question before the working database is deleted; true for OK.
  std::function<bool(QWidget*, const QString&)> confirmDelete;
  int updatePollMs = 1000;
};

class Hoofdscherm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 740;
  static constexpr int kHeight = 460;

  // The open main window, or a new one made with the default services.
  static Hoofdscherm* Instance();
  // The open main window, or null; never makes one.
  static Hoofdscherm* Current() { return instance_; }
  // Services used by Instance(); set once at start-up.
  static HoofdschermServices& DefaultServices();
  // Makes a window: lays it out, makes its controls, shows it and runs the
  // opening sequence.
  static Hoofdscherm* Make(HoofdschermServices services);

  ~Hoofdscherm() override;

  // Controls, in creation order (also their stacking order).
  QPushButton* PBopen;
  QCheckBox* RBmultiple;
  QCheckBox* RBrelatie;
  EdgedRectangle* RectangleBodem;
  QLabel* LBbodem;
  QLabel* LBimp;
  QLabel* LBimp1;
  QRadioButton* RB1adf;
  QRadioButton* RBxaf2;
  QRadioButton* RBxaf31;
  QRadioButton* RBods;
  QPushButton* PBexport;
  QTimer* TimerUpdate;
  RoundRectangle* RRecHuidigeADF;
  QLabel* LBcurrentFile;
  QLabel* LBfilteractief;
  QLabel* LBcurrentSoort;
  QPushButton* PBdeleteDB;
  QPushButton* PBswap;
  QCheckBox* RBspecial;
  QPushButton* BevelBfilter;
  QRadioButton* RBcsv;
  QRadioButton* RBxaf32;
  QRadioButton* RBdatabase;
  QRadioButton* RBxaf40;

  // The radio button of the given name, or null.
  QRadioButton* ExportRadio(const std::string& name) const;
  // Name of the selected export radio button ("" when none).
  std::string SelectedExportRadio() const;

  void AcceptFileDrop(const std::string& fileType);
  void updateFileOpen();
  void updateOnOff();
  bool bBestaatKOLOMmain(const std::string& table, const std::string& column);

  // A document handed to the running program: read it when it exists,
  // then refresh the panel.
  void Event_OpenDocument(const std::filesystem::path& file);
  // A drop of files: the first one is read.
  void Event_DropObject(const std::filesystem::path& firstFile);

  // Handlers of the controls.
  void PBopen_Action();
  void PBexport_Action();
  void TimerUpdate_Action();
  void PBdeleteDB_Action();
  void PBswap_Action();
  void RBspecial_Action();
  void BevelBfilter_Action();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit Hoofdscherm(HoofdschermServices services);
  void Layout();
  void CreateControls();
  void Event_Open();
  void ApplyDarkColours();
  // No working database: no export may run.
  void DisableExport();
  // Refreshes again once the analyses' index build and any task of this
  // window on the database have ended (and the database is free).
  void RefreshWhenFree();

  HoofdschermServices services_;
  QButtonGroup* exportGroup_;
  bool acceptDrops_ = false;
  QTimer* buildWatch_ = nullptr;
  sorvex::app::UpdateWatch ThreadUpdate;
  // The data folder stays this window's for as long as it is open.
  std::shared_ptr<sorvex::jobs::DataFolderHold> folderHold_;

  static QPointer<Hoofdscherm> instance_;
};
