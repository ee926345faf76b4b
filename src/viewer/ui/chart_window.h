#pragma once
// The chart window: one line chart of the chart table handed over in
// Dshare, drawn at the canvas's size, saved as PNG or copied as a picture;
// and the chart options dialog that comes before it.
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "core/dataset.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace sorvex::ui {



class ADFWindowGrafisch : public QDialog {
  Q_OBJECT
 public:
  explicit ADFWindowGrafisch(QWidget* parent = nullptr);

  // Where "Opslaan" writes; "" cancelled. Tests put in their own.
  using FileAsker = std::function<QString(QWidget* parent, const QString& folder)>;
  static void SetFileAsker(FileAsker asker);

  std::shared_ptr<Dataset> DataSetAdd;
  QImage pGrafiek;
  bool bTrend = false;

  QWidget* CanvasMAIN;  // draws itself through Paint()
  QPushButton* PBok;
  QPushButton* PBsavePIC;
  QPushButton* PBpictoCLIPBORD;

  // Draws the chart into pGrafiek at the canvas's size.
  void Paint();
  void PBsavePIC_Action();
  void PBpictoCLIPBORD_Action();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class WindowGraphKeuze : public QDialog {
  Q_OBJECT
 public:
  explicit WindowGraphKeuze(QWidget* parent = nullptr);
  QGroupBox* GBdateType;
  QRadioButton* RBtrdt;
  QRadioButton* RBeffdate;
  QCheckBox* CBcumulatief;
  QCheckBox* CBsignAmnt;
  QCheckBox* CBtrendlijn;
  QPushButton* PBok;
};

}  // namespace sorvex::ui
