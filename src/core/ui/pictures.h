#pragma once
// The pictures shipped in the resources folder. Each accessor loads its file
// on first use and hands out the same picture for the rest of the run; a
// file that gives no picture leaves the slot empty (a null pixmap is
// returned) and is tried again at the next call.
#include <QPixmap>

namespace Pictures {

QPixmap iconfinder_filter_1608702();
QPixmap Varnoko();
QPixmap Sorvex();
QPixmap delete64();
QPixmap down64();
QPixmap up64();
QPixmap arrowrightcirclefill();
QPixmap arrowleftcirclefill();

}  // namespace Pictures
