/*
 * Builds and shows the about window as a single shared object. ShowShared gets the window from
 * Instance, which constructs it only when none is open, then brings it to the front. The
 * constructor places every control at fixed coordinates, centres the window over the main window
 * and sets its title and background. Closing deletes the object and so empties the shared pointer,
 * which lets the next request start afresh. MakerSite supplies the address both for the link's
 * text and for the press on it.
 */
#include "app/ui/info_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <functional>

#include "app/picture_fit.h"
#include "app/ui/hoofdscherm.h"
#include "core/module_state.h"
#include "core/platform.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "core/ui/pictures.h"
#include "core/update_check.h"

// Becomes null by itself when the window is deleted, so Instance and Current never see a dangling
// pointer.
QPointer<info> info::instance_;

namespace {

constexpr int kWidth = 576;
constexpr int kHeight = 350;

// A picture area: draws its picture by the fitting rule, no background.
class PictureArea : public QWidget {
 public:
  // The picture comes from a function that is called at each paint, so the area keeps no pixmap of
  // its own.
  PictureArea(QWidget* parent, std::function<QPixmap()> picture) : QWidget(parent), picture_(std::move(picture)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QPixmap p = picture_();
    const auto place = sorvex::app::FitPicture(width(), height(), p.width(), p.height());
    // Without a place from the fitting rule nothing is drawn and the window's background stays
    // visible.
    if (!place) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(place->x, place->y, place->width, place->height), p, QRectF(p.rect()));
  }

 private:
  std::function<QPixmap()> picture_;
};

// The link text: translucent red under the mouse, black otherwise; a press
// opens the maker's site.
class LinkLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    // The alpha is 255 - 164 = 91, roughly one third opaque.
    SetColour(QColor(255, 0, 0, 255 - 164));
    QLabel::mouseMoveEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    SetColour(Qt::black);
    QLabel::leaveEvent(e);
  }
  void mousePressEvent(QMouseEvent*) override {
    // The site is looked up again at the press, so a setting changed while the window is open
    // counts here, although the text still shows the earlier address.
    const QString site = info::MakerSite();
    if (!site.isEmpty()) QDesktopServices::openUrl(QUrl(site));
  }

 private:
  void SetColour(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
  }
};

}  // namespace

QString info::MakerSite() {
  std::string site = DECLenFUNCTIES::sGetALGEMEEN("MakerSite");
  // Trim serves the test here, so a setting of only spaces counts as absent; the value itself is
  // trimmed on return.
  if (sorvex::Trim(site).empty()) site = DECLenFUNCTIES::sGetALGEMEEN(DECLenFUNCTIES::kUpdateServerSetting);
  // A build without either still names a site rather than "kijk op .".
  if (sorvex::Trim(site).empty()) site = kDefaultMakerSite;
  return QString::fromStdString(site).trimmed();
}

info* info::Instance() {
  if (!instance_) instance_ = new info();
  return instance_;
}

info* info::Current() { return instance_; }

void info::ShowShared() {
  info* w = Instance();
  w->show();
  w->raise();
  w->activateWindow();
}

info::info() : QWidget(nullptr) {
  setObjectName("info");
  // OK merely closes the window; this attribute turns that into deletion. Callers should therefore
  // not keep the raw pointer from Instance beyond a close.
  setAttribute(Qt::WA_DeleteOnClose);
  // CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back just
  // the title, which leaves OK as the window's own way to close.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);

  auto* band = new QFrame(this);
  band->setObjectName("Rectangle1");
  band->setGeometry(0, 0, kWidth, 53);
  band->setStyleSheet("background-color: rgb(192, 0, 0); border: 1px solid black;");

  // Made after the band, because later siblings are stacked on top; its transparent background
  // lets the red show through.
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(11, 4, 565, 36);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setStyleSheet("color: rgb(255, 255, 128); background: transparent; font-weight: bold; font-size: 25px;");

  Canvas1 = new PictureArea(this, [] { return Pictures::Sorvex(); });
  Canvas1->setObjectName("Canvas1");
  Canvas1->setGeometry(0, 51, 289, 297);
  Canvas2 = new PictureArea(this, [] { return Pictures::Varnoko(); });
  Canvas2->setObjectName("Canvas2");
  Canvas2->setGeometry(384, 62, 98, 79);

  Label3 = new QLabel(QString::fromUtf8("\u00a9 Varnoko Software"), this);
  Label3->setObjectName("Label3");
  Label3->setGeometry(339, 156, 195, 20);
  Label3->setStyleSheet("color: black; font-weight: bold;");

  const QString site = MakerSite();
  Label2 = new LinkLabel(
      "Voor meer informatie over de maker en voor andere programma's kijk op " + site + ".", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(317, 198, 226, 92);
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setWordWrap(true);
  // Without tracking, Qt reports moves only while a button is held down, and the label would not
  // turn red on hovering.
  Label2->setMouseTracking(true);
  QPalette linkPalette = Label2->palette();
  linkPalette.setColor(QPalette::WindowText, Qt::black);
  Label2->setPalette(linkPalette);

  OKknop = new QPushButton("OK", this);
  OKknop->setObjectName("OKknop");
  OKknop->setGeometry(357, 310, 152, 22);
  OKknop->setAutoDefault(false);
  connect(OKknop, &QPushButton::clicked, this, &QWidget::close);

  // Opening: centred over the main window, name and version, background.
  if (QWidget* main = Hoofdscherm::Current()) {
    const QRect g = main->geometry();
    // For a main window of 740 by 460 at (100, 100) the offsets are (740 - 576) / 2 = 82 and (460
    // - 350) / 2 = 55, which puts this window at (182, 155). Without a main window the position is
    // left to the system.
    move(static_cast<int>((g.width() - kWidth) / 2.0 + g.x()), static_cast<int>((g.height() - kHeight) / 2.0 + g.y()));
  }
  const QString name = "Sorvex " + QString::fromStdString(DECLenFUNCTIES::sProgvers);
  Label1->setText(name);
  setWindowTitle(name);
  QPalette p = palette();
  // Dark mode is read once, at construction; a later change shows only in the next window made.
  p.setColor(QPalette::Window, sorvex::platform::darkMode.load() ? Qt::black : Qt::white);
  setPalette(p);
}
