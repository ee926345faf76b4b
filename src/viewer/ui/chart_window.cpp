/*
 * Draws a line chart into one image, pGrafiek, which the canvas, the PNG save and the clipboard
 * copy all use. Each repaint of the canvas runs Paint(), which sizes the image to the canvas, lets
 * viewer::LineChart work out lines, circles and texts, and draws them; the canvas then puts the
 * image on screen. Saving and copying take the image as last painted. The table, trend flag and
 * titles arrive through DeclaratiesADF, so the opener fills those before it shows the window. The
 * options dialog works the other way round and leaves its choices in DeclaratiesADF::sVALUE as one
 * text.
 */
#include "viewer/ui/chart_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>

#include "core/ui/save_file_dialog.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/settings_store.h"
#include "core/staged_file.h"
#include "core/ui/placed_widgets.h"
#include "core/user_notifier.h"
#include "viewer/ledger_chart.h"
#include "viewer/line_chart.h"

namespace sorvex::ui {

// The window is both the parent and the target of window_, so Qt deletes the canvas with the
// window and the plain pointer needs no owner.
class ChartCanvas : public QWidget {
 public:
  ChartCanvas(ADFWindowGrafisch* window, QWidget* parent) : QWidget(parent), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // Must come first: it replaces pGrafiek by an image of the canvas's present size, which is
    // then drawn unscaled at the top left.
    window_->Paint();
    QPainter p(this);
    p.drawImage(0, 0, window_->pGrafiek);
  }

 private:
  ADFWindowGrafisch* window_;
};

namespace {

constexpr int kWidth = 890;
constexpr int kHeight = 538;

QString AskPngFile(QWidget* parent, const QString& folder) {
  return sorvex::ui::AskSaveFileName(parent, "Opslaan als PNG plaatje", folder + "/grafiek.png", "PNG/Picture (*.png)");
}

// A static inside the function is made on first use, so an asker can be set or read at any moment
// of start-up.
ADFWindowGrafisch::FileAsker& FileHook() {
  static ADFWindowGrafisch::FileAsker asker = AskPngFile;
  return asker;
}

// Black and any value outside the enum end in the last return, so a line always gets a colour.
QColor Colour(viewer::ChartColour c) {
  switch (c) {
    case viewer::ChartColour::Blue: return QColor(0, 0, 255);
    case viewer::ChartColour::Red: return QColor(255, 0, 0);
    case viewer::ChartColour::Black: break;
  }
  return QColor(0, 0, 0);
}

// On a primary screen of 1920 by 1080 a window of 890 by 538 goes to (515, 271). With no screen it
// stays where it is.
void CentreOnScreen(QWidget* w) {
  if (QScreen* s = QGuiApplication::primaryScreen())
    w->move(static_cast<int>((s->geometry().width() - w->width()) / 2.0),
            static_cast<int>((s->geometry().height() - w->height()) / 2.0));
}

}  // namespace

// An empty function brings the normal save dialog back, so the hook never holds something that
// cannot be called.
void ADFWindowGrafisch::SetFileAsker(FileAsker asker) { FileHook() = asker ? std::move(asker) : FileAsker(AskPngFile); }

ADFWindowGrafisch::ADFWindowGrafisch(QWidget* parent) : QDialog(parent) {
  setObjectName("ADFWindowGrafisch");
  setWindowTitle("Grafisch verloop grootboek");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(64, 64);
  // The canvas and buttons do not exist yet. Qt holds the resize event of a hidden widget back
  // until it is shown, so resizeEvent() finds them made.
  resize(kWidth, kHeight);
  CanvasMAIN = Placed(new ChartCanvas(this, this), "CanvasMAIN", 20, 20, 850, 450);
  CanvasMAIN->setFocusPolicy(Qt::NoFocus);
  PBok = PlacedButton(this, "PBok", "OK", 45, 496, 109, 22);
  PBsavePIC = PlacedButton(this, "PBsavePIC", "Opslaan", 721, 496, 109, 22);
  PBpictoCLIPBORD = PlacedButton(this, "PBpictoCLIPBORD", "Naar klembord", 580, 496, 109, 22);
  connect(PBok, &QPushButton::clicked, this, [this] { close(); });
  connect(PBsavePIC, &QPushButton::clicked, this, [this] { PBsavePIC_Action(); });
  connect(PBpictoCLIPBORD, &QPushButton::clicked, this, [this] { PBpictoCLIPBORD_Action(); });

  // Open event: the result viewer's last size, centred, the hand-over.
  const auto w = static_cast<int>(ReadNumber(DECLenFUNCTIES::sGetALGEMEEN("WDETwidth")));
  const auto h = static_cast<int>(ReadNumber(DECLenFUNCTIES::sGetALGEMEEN("WDETheight")));
  // A stored size counts only when both numbers are positive; otherwise the 890 by 538 set above
  // stays.
  if (w > 0 && h > 0) resize(w, h);
  // Comes after the resize, because the position follows from the final size.
  CentreOnScreen(this);
  bTrend = DeclaratiesADF::bTrendLineOn;
  // The table of the opener, kept for the window's life.
  DataSetAdd = DeclaratiesADF::Dshare.get();
  if (DeclaratiesADF::sInstruct == "1") setWindowTitle(QString::fromStdString("Details - " + DeclaratiesADF::sWindowName));
}

// The offsets repeat the constructor's layout: at 890 by 538 they give a canvas of 850 by 450 and
// buttons at y 496. The floor at 0 matters for small windows: at the minimum height of 64 the
// canvas would get 64 - 88 = -24.
void ADFWindowGrafisch::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The canvas keeps its margins; the buttons keep their corners.
  CanvasMAIN->setGeometry(20, 20, std::max(0, width() - 40), std::max(0, height() - 88));
  PBok->move(45, height() - 42);
  PBsavePIC->move(width() - 169, height() - 42);
  PBpictoCLIPBORD->move(width() - 310, height() - 42);
}

void ADFWindowGrafisch::Paint() {
  // A second chance for a table that was not yet in Dshare when the window was constructed; once
  // found, it is kept.
  if (!DataSetAdd) DataSetAdd = DeclaratiesADF::Dshare.get();
  const int w = CanvasMAIN->width(), h = CanvasMAIN->height();
  // A QImage with a zero side is null and cannot be painted on, hence at least one pixel each way.
  pGrafiek = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  pGrafiek.fill(Qt::white);
  // Without a table the image stays plain white, but it is not null, so it can still be saved or
  // copied.
  if (!DataSetAdd) return;
  QFont f(viewer::kChartFont);
  f.setPointSize(viewer::kChartFontPoints);
  // Date labels are spaced by their width in the font they are drawn in.
  const double labelWidth = QFontMetricsF(f).horizontalAdvance(QStringLiteral("0000-00-00"));
  const viewer::ChartDrawing c = viewer::LineChart(*DataSetAdd, w, h, bTrend, DeclaratiesADF::sInstruct == "1",
                                                   DeclaratiesADF::sChartTitle.get(), labelWidth);
  QPainter p(&pGrafiek);
  for (const viewer::ChartLine& l : c.lines) {
    p.setPen(Colour(l.colour));
    p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  p.setPen(QColor(0, 0, 255));
  for (const viewer::ChartCircle& e : c.circles) p.drawEllipse(QRectF(e.left, e.top, e.size, e.size));
  p.setPen(Qt::black);
  p.setFont(f);
  for (const viewer::ChartText& t : c.texts) p.drawText(QPointF(t.x, t.baseline), QString::fromStdString(t.text));
  if (!c.title.text.empty()) {
    QFont bold = f;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QPointF(c.title.x, c.title.baseline), QString::fromStdString(c.title.text));
  }
}

// Both a cancelled dialog and an image that was never painted end this without a message.
void ADFWindowGrafisch::PBsavePIC_Action() {
  QString folder = QString::fromStdString(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"));
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString file = FileHook()(this, folder);
  if (file.isEmpty()) return;
  if (pGrafiek.isNull()) return;
  // The PNG is encoded in memory first, so the staged file receives the finished bytes in one
  // piece.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pGrafiek.save(&buffer, "PNG");
  try {
    // Under its name only once complete.
    StagedFile out(std::filesystem::path(file.toStdString()));
    out.Append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    out.Commit();
    // Reached only after Commit(), so a failed save leaves the remembered folder as it was.
    DECLenFUNCTIES::SetALGEMEEN("SaveFolder", QFileInfo(file).absolutePath().toStdString());
  } catch (const StagedFileError& e) {
    Notifier().Message(std::string("Het plaatje kon niet worden opgeslagen: ") + e.what());
  }
}

void ADFWindowGrafisch::PBpictoCLIPBORD_Action() {
  if (pGrafiek.isNull()) return;
  QGuiApplication::clipboard()->setImage(pGrafiek);
  Notifier().Message("Afbeelding is naar klembord gekopieerd!");
}

WindowGraphKeuze::WindowGraphKeuze(QWidget* parent) : QDialog(parent) {
  setObjectName("WindowGraphKeuze");
  setWindowTitle("Grafiek instellingen");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(418, 232);
  CentreOnScreen(this);
  GBdateType = Placed(new QGroupBox("Datum soort", this), "GBdateType", 20, 20, 177, 136);
  RBtrdt = Placed(new QRadioButton("trDt", GBdateType), "RBtrdt", 10, 36, 92, 20);
  RBeffdate = Placed(new QRadioButton("effDate", GBdateType), "RBeffdate", 10, 78, 92, 20);
  // Radio buttons under one parent exclude each other, so one of the two is set from here on and
  // the OK handler needs to test only RBtrdt.
  RBeffdate->setChecked(true);
  CBcumulatief = Placed(new QCheckBox("Cumulatief", this), "CBcumulatief", 229, 33, 137, 20);
  CBcumulatief->setChecked(true);
  CBsignAmnt = Placed(new QCheckBox("Teken wisselen", this), "CBsignAmnt", 229, 65, 137, 20);
  CBtrendlijn = Placed(new QCheckBox("Trendlijn", this), "CBtrendlijn", 229, 97, 137, 20);
  PBok = PlacedButton(this, "PBok", "OK", 153, 183, 112, 29);
  connect(PBok, &QPushButton::clicked, this, [this] {
    auto flag = [](QCheckBox* b) { return std::string(b->isChecked() ? "true" : "false"); };
    // The reader depends on this order: date kind, sign change, trend line, cumulative, which is
    // not the order on screen. Untouched defaults give "effDate|false|false|true". Only OK writes
    // it; closing the dialog leaves sVALUE as it was.
    DeclaratiesADF::sVALUE = std::string(RBtrdt->isChecked() ? "trDt" : "effDate") + "|" + flag(CBsignAmnt) + "|" +
                             flag(CBtrendlijn) + "|" + flag(CBcumulatief);
    accept();
  });
}

}  // namespace sorvex::ui
