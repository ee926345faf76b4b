/*
 * Reads an XLSX package with libzip and walks its XML parts with expat, so tests can look at cells
 * without a spreadsheet library. ReadXlsx takes the parts in a fixed order: shared strings and
 * styles first, because a cell holds only indexes into them, then the workbook for the sheet
 * names, then one worksheet part per name. Each part gets its own Walker, whose handlers keep
 * their state in local variables captured by reference.
 */
#include "support/xlsx_cells.h"

#include <expat.h>
#include <zip.h>

#include <functional>
#include <stdexcept>

namespace sorvex::test {

namespace {

// Gives empty text for a missing entry as well as for an empty one. ReadZipEntry asks zip_stat
// itself to tell the two apart.
std::string entry(zip_t* z, const std::string& name) {
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) != 0) return {};
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) return {};
  std::string data(st.size, '\0');
  zip_fread(f, data.data(), st.size);
  zip_fclose(f);
  return data;
}

// Calls back on start elements, end elements and text, with local names.
struct Walker {
  std::function<void(const std::string&, const char**)> start;
  std::function<void(const std::string&)> end;
  std::function<void(const std::string&)> text;

  static std::string local(const char* n) {
    std::string s(n);
    // Cuts a namespace prefix: "x:row" becomes "row", and a name without a colon stays whole.
    auto p = s.find(':');
    return p == std::string::npos ? s : s.substr(p + 1);
  }
  void parse(const std::string& xml) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    // Expat takes plain C function pointers, so the handlers cannot capture anything; the Walker
    // reaches them as user data.
    XML_SetUserData(p, this);
    XML_SetElementHandler(
        p,
        [](void* u, const char* n, const char** a) {
          auto* w = static_cast<Walker*>(u);
          if (w->start) w->start(local(n), a);
        },
        [](void* u, const char* n) {
          auto* w = static_cast<Walker*>(u);
          if (w->end) w->end(local(n));
        });
    // Expat may deliver one run of text in several calls, so a text handler has to append, not
    // assign.
    XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) {
      auto* w = static_cast<Walker*>(u);
      if (w->text) w->text(std::string(s, static_cast<size_t>(len)));
    });
    // The final 1 marks the end of the input, so XML that is cut short, or empty, is an error
    // here.
    if (XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
      XML_ParserFree(p);
      throw std::runtime_error("XML error");
    }
    XML_ParserFree(p);
  }
};

// Expat lists attributes as name, value, name, value and a closing null, hence the steps of two.
// An absent attribute gives empty text.
std::string attr(const char** a, const char* name) {
  for (int i = 0; a[i]; i += 2)
    if (std::string(a[i]) == name) return a[i + 1];
  return {};
}

}  // namespace

std::string ReadZipEntry(const std::filesystem::path& file, const std::string& name) {
  int err = 0;
  zip_t* z = zip_open(file.string().c_str(), ZIP_RDONLY, &err);
  if (!z) throw std::runtime_error("not a zip: " + file.string());
  zip_stat_t st;
  const bool there = zip_stat(z, name.c_str(), 0, &st) == 0;
  std::string data = there ? entry(z, name) : std::string();
  zip_close(z);
  if (!there) throw std::runtime_error("no entry " + name + " in " + file.string());
  return data;
}

XlsxContent ReadXlsx(const std::filesystem::path& file) {
  int err = 0;
  zip_t* z = zip_open(file.string().c_str(), ZIP_RDONLY, &err);
  if (!z) throw std::runtime_error("not a zip: " + file.string());
  XlsxContent out;

  std::vector<std::string> shared;
  {
    Walker w;
    bool inSi = false;
    std::string cur;
    w.start = [&](const std::string& n, const char**) {
      // One item can hold several formatted runs, whose texts are joined here. Empty items are
      // stored too, as cells refer to them by position.
      if (n == "si") inSi = true, cur.clear();
    };
    w.end = [&](const std::string& n) {
      if (n == "si") inSi = false, shared.push_back(cur);
    };
    w.text = [&](const std::string& t) {
      if (inSi) cur += t;
    };
    std::string xml = entry(z, "xl/sharedStrings.xml");
    if (!xml.empty()) w.parse(xml);
  }

  std::vector<int> xfNumFmt, xfFont;
  std::vector<bool> fontBold;
  {
    Walker w;
    std::string section;
    w.start = [&](const std::string& n, const char** a) {
      // Both cellStyleXfs and cellXfs contain xf elements, but a cell's style counts only those in
      // cellXfs.
      if (n == "fonts" || n == "cellXfs" || n == "cellStyleXfs") section = n;
      if (section == "fonts" && n == "font") fontBold.push_back(false);
      if (section == "fonts" && n == "b") fontBold.back() = true;
      if (section == "cellXfs" && n == "xf") {
        // The leading "0" turns an absent attribute into 0 and changes no other value: "014" still
        // reads as 14.
        xfNumFmt.push_back(std::stoi("0" + attr(a, "numFmtId")));
        xfFont.push_back(std::stoi("0" + attr(a, "fontId")));
      }
    };
    w.end = [&](const std::string& n) {
      if (n == section) section.clear();
    };
    w.parse(entry(z, "xl/styles.xml"));
  }

  {
    Walker w;
    w.start = [&](const std::string& n, const char** a) {
      if (n == "sheet") out.sheetNames.push_back(attr(a, "name"));
    };
    w.parse(entry(z, "xl/workbook.xml"));
  }

  for (size_t i = 0; i < out.sheetNames.size(); ++i) {
    // Parts are taken by position: the first sheet name goes with sheet1.xml, the second with
    // sheet2.xml.
    std::string xml = entry(z, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    out.sheetXml.push_back(xml);
    std::map<std::string, XlsxCell> cells;
    Walker w;
    std::string ref, type, text;
    int style = 0;
    bool inValue = false;
    w.start = [&](const std::string& n, const char** a) {
      if (n == "c") {
        ref = attr(a, "r");
        type = attr(a, "t");
        style = std::stoi("0" + attr(a, "s"));
        text.clear();
      }
      if (n == "v" || n == "t") inValue = true;
    };
    w.text = [&](const std::string& t) {
      if (inValue) text += t;
    };
    w.end = [&](const std::string& n) {
      if (n == "v" || n == "t") inValue = false;
      if (n != "c") return;
      XlsxCell c;
      c.isNumber = type.empty() || type == "n";
      // For type "s" the text is an index into the shared strings; at() throws when it lies past
      // the end.
      c.value = type == "s" ? shared.at(static_cast<size_t>(std::stoi(text))) : text;
      if (static_cast<size_t>(style) < xfNumFmt.size()) {
        c.numFmt = xfNumFmt[static_cast<size_t>(style)];
        size_t font = static_cast<size_t>(xfFont[static_cast<size_t>(style)]);
        c.bold = font < fontBold.size() && fontBold[font];
      }
      cells[ref] = c;
    };
    w.parse(xml);
    out.sheets.push_back(std::move(cells));
  }
  zip_close(z);
  return out;
}

}  // namespace sorvex::test
