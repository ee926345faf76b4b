#pragma once
// "Automatiseren": the option form of the automated export, the output
// folder, the opening-balance period and the mapping level; "Exporteren"
// has a worker write the ticked reports while a timer shows its progress.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "export/auto_export.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sorvex::ui {

class ccForm;

class WindowAutomatiseren : public QDialog {
 public:
  explicit WindowAutomatiseren(QWidget* parent = nullptr, autoexport::Writers writers = autoexport::DefaultWriters());
  ~WindowAutomatiseren() override;

  // The menu command: form width 390, a fresh window shown modally, and what
  // the run has to say once it has closed.
  static void ShowModal();

  void PBkiesOutputFolder_Pressed();
  // Takes the folder as if chosen in the folder dialog ("" for a cancel).
  void ChooseOutputFolder(const QString& folder);
  void Butexporteren_Pressed();
  void ButkiesnIveau_Pressed();
  void TimerExport_Action();

  // What the last run said ("" when all went well); set when it ends.
  std::string Report() const { return report_; }
  bool Ran() const { return ran_; }

  ccForm* ccForm1 = nullptr;
  QPushButton* Butannuleren = nullptr;
  QPushButton* PBkiesOutputFolder = nullptr;
  QProgressBar* ProgressBarFiles = nullptr;
  QTimer* TimerExport = nullptr;
  QPushButton* Butexporteren = nullptr;
  QLabel* LabOpties = nullptr;
  QLabel* LbstatusFiles = nullptr;
  QProgressBar* ProgressTransactions = nullptr;
  QLabel* LBstatinfo = nullptr;
  QLabel* LBvantot = nullptr;
  QFrame* Rectangle1 = nullptr;
  QLabel* TFfolder = nullptr;
  QComboBox* PMperiode = nullptr;
  QLabel* LBbeginperiode = nullptr;
  QLabel* LBmappingsniveau = nullptr;
  QLineEdit* TFniveau = nullptr;
  QPushButton* ButkiesnIveau = nullptr;

  std::int64_t iAMfase = 0;
  std::optional<std::filesystem::path> fOutputFolder;
  std::int64_t iMappingNiveau = 2;
  std::string sBBperiode;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void EventOpening();
  void UpdatePeriodePM();
  void StartWorker();
  void ShowProgress();
  void StopWorker();
  void EndRun();

  autoexport::Writers writers_;
  autoexport::Progress progress_;
  std::thread worker_;
  std::atomic<bool> finished_{false};
  autoexport::Outcome outcome_;
  std::string report_;
  bool ran_ = false;
};

}  // namespace sorvex::ui
