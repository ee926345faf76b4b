// Draws the program's eight pictures (button icons and the two logos) into
// the resources folder at build time, so the images are our own drawings.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cstdio>

namespace {

const QColor kInk(0x1f, 0x3a, 0x5f);
const QColor kTeal(0x1b, 0x8a, 0x8f);
const QColor kRed(0xc6, 0x28, 0x28);

// A QImage made from a size and format starts with undefined pixels, so the fill must come before
// any painting. The transparent default leaves the area around an icon see-through; a picture
// saved as JPG has to pass a solid colour, because that format stores no transparency.
QImage Canvas(int w, int h, const QColor& background = Qt::transparent) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(background);
  return img;
}

void Smooth(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); }

QImage Filter() {
  QImage img = Canvas(48, 48);
  QPainter p(&img);
  Smooth(p);
  QPolygonF funnel;
  // The cone runs from x 5 to 43 at the top and narrows to a spout between 20 and 28. The spout's
  // left side ends at y 44 and its right side at 40, which gives the slanted lower edge.
  funnel << QPointF(5, 7) << QPointF(43, 7) << QPointF(28, 25) << QPointF(28, 40) << QPointF(20, 44)
         << QPointF(20, 25);
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x5b, 0x9b, 0xd5));
  p.drawPolygon(funnel);
  return img;
}

QImage ArrowInCircle(bool right) {
  QImage img = Canvas(56, 56);
  QPainter p(&img);
  Smooth(p);
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  p.drawEllipse(QRectF(2, 2, 52, 52));
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The arrowhead is an open path, and drawPath would fill it with the current brush. Left at
  // teal, that fill would cover the end of the white shaft drawn just before it.
  p.setBrush(Qt::NoBrush);
  // Every horizontal offset from the centre is multiplied by this sign, so one set of numbers
  // serves both directions: the tip lies at x 28 + 13 = 41 for right and 28 - 13 = 15 for left.
  const qreal dir = right ? 1 : -1;
  const QPointF c(28, 28);
  p.drawLine(c + QPointF(-13 * dir, 0), c + QPointF(12 * dir, 0));
  QPainterPath head;
  head.moveTo(c + QPointF(2 * dir, -11));
  head.lineTo(c + QPointF(13 * dir, 0));
  head.lineTo(c + QPointF(2 * dir, 11));
  p.drawPath(head);
  return img;
}

QImage Arrow(bool up) {
  QImage img = Canvas(64, 64);
  QPainter p(&img);
  Smooth(p);
  QPolygonF arrow;
  arrow << QPointF(32, 6) << QPointF(56, 32) << QPointF(41, 32) << QPointF(41, 58) << QPointF(23, 58)
        << QPointF(23, 32) << QPointF(8, 32);
  // The points describe the upward arrow; down is its mirror image in a 64 pixel high canvas, so
  // the tip moves from y 6 to 58 and the foot from 58 to 6. A change of canvas height must change
  // the 64 here too.
  if (!up) {
    for (auto& pt : arrow) pt.setY(64 - pt.y());
  }
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x4c, 0xaf, 0x50));
  p.drawPolygon(arrow);
  return img;
}

QImage Delete() {
  QImage img = Canvas(64, 64);
  QPainter p(&img);
  Smooth(p);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(QRectF(4, 4, 56, 56));
  p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(21, 21), QPointF(43, 43));
  p.drawLine(QPointF(43, 21), QPointF(21, 43));
  return img;
}

// Painted from back to front: disc, page, grey lines, rising line. Each step covers what lies
// under it, so the order matters.
QImage ProductLogo() {
  QImage img = Canvas(289, 297);
  QPainter p(&img);
  Smooth(p);
  QLinearGradient g(0, 0, 0, 240);
  g.setColorAt(0, QColor(0x2e, 0x6d, 0xa4));
  g.setColorAt(1, kInk);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(34, 10, 220, 220));
  // A ledger page with a rising line: reading and analysing audit files.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(92, 52, 104, 136), 8, 8);
  p.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), 4, Qt::SolidLine, Qt::RoundCap));
  // The upper bound is included: five lines, at y 78, 99, 120, 141 and 162, inside the page that
  // spans 52 to 188.
  for (int y = 78; y <= 162; y += 21) p.drawLine(QPointF(106, y), QPointF(182, y));
  p.setPen(QPen(kTeal, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath rise;
  rise.moveTo(104, 170);
  rise.lineTo(130, 140);
  rise.lineTo(150, 152);
  rise.lineTo(184, 104);
  p.drawPath(rise);
  QFont f("DejaVu Sans");
  // A size in pixels keeps the text the same height whatever screen resolution Qt assumes; a point
  // size would depend on it. The text box starts at y 238, just below the disc, which ends at 230.
  f.setPixelSize(40);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kInk);
  p.drawText(QRectF(0, 238, 289, 52), Qt::AlignCenter, "Sorvex");
  return img;
}

QImage MakerLogo() {
  QImage img = Canvas(98, 79, Qt::white);
  QPainter p(&img);
  Smooth(p);
  QPolygonF v;
  v << QPointF(26, 6) << QPointF(40, 6) << QPointF(49, 36) << QPointF(58, 6) << QPointF(72, 6)
    << QPointF(55, 52) << QPointF(43, 52);
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  p.drawPolygon(v);
  QFont f("DejaVu Sans");
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kInk);
  p.drawText(QRectF(0, 54, 98, 22), Qt::AlignCenter, "Varnoko");
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures <output folder>\n");
    return 2;
  }
  // Qt reads this variable while the application object is built, so it must be set first. The
  // offscreen platform lets the build run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  struct Item {
    const char* name;
    QImage image;
    const char* format;
  };
  // The pictures are painted while this array is initialised. The two logos draw text, which needs
  // a living QGuiApplication, so the array cannot move above it.
  const Item items[] = {
      {"iconfinder_filter_1608702.png", Filter(), "PNG"},
      {"Varnoko.jpg", MakerLogo(), "JPG"},
      {"Sorvex.png", ProductLogo(), "PNG"},
      {"delete64.png", Delete(), "PNG"},
      {"down64.png", Arrow(false), "PNG"},
      {"up64.png", Arrow(true), "PNG"},
      {"arrowrightcirclefill.png", ArrowInCircle(true), "PNG"},
      {"arrowleftcirclefill.png", ArrowInCircle(false), "PNG"},
  };
  for (const auto& item : items) {
    const QString file = out.filePath(QString::fromLatin1(item.name));
    // The quality of 90 costs detail only in the JPG, as PNG is lossless. Saving does not create
    // the folder; the first failure ends the run with 1, and pictures already written stay.
    if (!item.image.save(file, item.format, 90)) {
      std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
