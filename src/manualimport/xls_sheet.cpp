#include "manualimport/xls_sheet.h"

#include <freexl.h>

namespace sorvex::manualimport {

namespace {

class XlsHandle {
 public:
  ~XlsHandle() {
    if (h_) freexl_close(h_);
  }
  const void** out() { return &h_; }
  const void* get() const { return h_; }

 private:
  const void* h_ = nullptr;
};

}  // namespace

std::string ReadXlsFirstSheet(const std::filesystem::path& file, SheetCells& out) {
  out.cells.clear();
  XlsHandle xls;
  if (freexl_open(file.c_str(), xls.out()) != FREEXL_OK)
    return "geen leesbaar Excel 97-2003 werkboek";
  if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK) return "het werkboek heeft geen werkblad";
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (freexl_worksheet_dimensions(xls.get(), &rows, &cols) != FREEXL_OK)
    return "de omvang van het eerste werkblad is niet te lezen";
  SheetCells sheet;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(xls.get(), r, c, &v) != FREEXL_OK)
        return "cel in rij " + std::to_string(r + 1) + ", kolom " + std::to_string(c + 1) + " is niet te lezen";
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_NULL:
          continue;
        case FREEXL_CELL_INT:
          text = CellNumberText(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = CellNumberText(v.value.double_value);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
          // "yyyy-mm-dd" with an optional time: the date alone.
          text = std::string(v.value.text_value ? v.value.text_value : "").substr(0, 10);
          break;
        default:
          text = v.value.text_value ? v.value.text_value : "";
          break;
      }
      sheet.cells.push_back({r, c, std::move(text)});
    }
  }
  out = std::move(sheet);
  return {};
}

}  // namespace sorvex::manualimport
