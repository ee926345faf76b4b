/*
 * One static pixmap per accessor, made by the macro below, is filled from the resources folder
 * while it is still null, and from then on callers get the kept picture without another disk read.
 */
#include "core/ui/pictures.h"

#include <QString>

#include "core/resources.h"

namespace Pictures {

namespace {

QPixmap Cached(QPixmap& slot, const char* fileName) {
  if (slot.isNull()) {
    const auto file = sorvex::ResourceFolder() / fileName;
    slot.load(QString::fromStdString(file.string()));
  }
  return slot;
}

}  // namespace

// The static sits in the generated function, so no two accessors share a slot.
#define SORVEX_PICTURE(name, file) \
  QPixmap name() {                 \
    static QPixmap slot;           \
    return Cached(slot, file);     \
  }

SORVEX_PICTURE(iconfinder_filter_1608702, "iconfinder_filter_1608702.png")
SORVEX_PICTURE(Varnoko, "Varnoko.jpg")
SORVEX_PICTURE(Sorvex, "Sorvex.png")
SORVEX_PICTURE(delete64, "delete64.png")
SORVEX_PICTURE(down64, "down64.png")
SORVEX_PICTURE(up64, "up64.png")
SORVEX_PICTURE(arrowrightcirclefill, "arrowrightcirclefill.png")
SORVEX_PICTURE(arrowleftcirclefill, "arrowleftcirclefill.png")

#undef SORVEX_PICTURE

}  // namespace Pictures
