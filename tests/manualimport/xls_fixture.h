#pragma once
// A small Excel 97-2003 workbook (BIFF8 in a compound file) put together
// record by record, for the tests of the XLS line reader: one sheet with
// numbers (general or date format), shared strings, booleans, and formula
// cells with the value they last gave (a number, a text in a STRING record,
// an error).
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace sorvex::test {

struct XlsCell {
  std::uint16_t row, col;
  // WideText: a shared string stored as UTF-16; a `number` above 0 breaks
  // the string table into a CONTINUE record after that many code units.
  enum Kind { Number, Date, Text, Boolean, FormulaNumber, FormulaText, FormulaError, WideText } kind;
  double number = 0;
  std::string text;
};

// A merged range: first row, first column, last row, last column (from 0).
using XlsRange = std::array<std::uint16_t, 4>;

inline std::string XlsWorkbook(const std::vector<XlsCell>& cells, const std::vector<XlsRange>& merged = {}) {
  const auto u16 = [](std::string& s, std::uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); };
  const auto u32 = [&](std::string& s, std::uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  const auto record = [&](std::string& s, std::uint16_t id, const std::string& body) {
    u16(s, id), u16(s, static_cast<std::uint16_t>(body.size())), s += body;
  };
  const auto bof = [&](std::uint16_t kind) {
    std::string b;
    u16(b, 0x0600), u16(b, kind), u16(b, 0x0DBB), u16(b, 0x07CC), u32(b, 0), u32(b, 6);
    return b;
  };
  const auto xf = [&](std::uint16_t format) {
    std::string b;
    u16(b, 0), u16(b, format), u16(b, 0x0001);
    b.append(14, '\0');
    return b;
  };
  // Each text once in the shared strings, as a spreadsheet program keeps it.
  std::vector<std::string> strings;
  std::map<std::string, std::uint32_t> stringIndex;
  std::map<std::string, std::size_t> wideBreak;
  for (const auto& c : cells)
    if ((c.kind == XlsCell::Text || c.kind == XlsCell::WideText) &&
        stringIndex.emplace(c.text, static_cast<std::uint32_t>(strings.size())).second) {
      strings.push_back(c.text);
      if (c.kind == XlsCell::WideText) wideBreak[c.text] = static_cast<std::size_t>(c.number);
    }
  // UTF-8 to UTF-16 code units.
  const auto units = [](const std::string& t) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < t.size();) {
      const auto b = static_cast<unsigned char>(t[i]);
      const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::uint32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
      for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
      i += static_cast<std::size_t>(n);
      if (c >= 0x10000) {
        out.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        out.push_back(static_cast<std::uint16_t>(c));
      }
    }
    return out;
  };

  std::string globals;
  record(globals, 0x0809, bof(0x0005));
  record(globals, 0x0042, std::string("\xB0\x04", 2));  // UTF-16 code page
  record(globals, 0x0022, std::string(2, '\0'));        // 1900 date count
  for (int i = 0; i < 16; ++i) record(globals, 0x00E0, xf(0));
  record(globals, 0x00E0, xf(14));                       // XF 16: a date
  std::string sst;
  u32(sst, static_cast<std::uint32_t>(strings.size())), u32(sst, static_cast<std::uint32_t>(strings.size()));
  std::size_t sstBreak = 0;
  for (const auto& t : strings) {
    const auto wide = wideBreak.find(t);
    if (wide == wideBreak.end()) {
      u16(sst, static_cast<std::uint16_t>(t.size())), sst += '\0', sst += t;
      continue;
    }
    const auto code = units(t);
    u16(sst, static_cast<std::uint16_t>(code.size())), sst += '\1';
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (wide->second > 0 && i == wide->second) sstBreak = sst.size();
      u16(sst, code[i]);
    }
  }
  const std::size_t boundsheetAt = globals.size();
  std::string sheetEntry;
  u32(sheetEntry, 0), u16(sheetEntry, 0), sheetEntry += char(5), sheetEntry += '\0', sheetEntry += "Blad1";
  record(globals, 0x0085, sheetEntry);
  if (sstBreak == 0) {
    record(globals, 0x00FC, sst);
  } else {
    // A string broken between records goes on after a fresh flag byte.
    record(globals, 0x00FC, sst.substr(0, sstBreak));
    record(globals, 0x003C, "\1" + sst.substr(sstBreak));
  }
  record(globals, 0x000A, "");
  // The sheet's offset in the stream goes into BOUNDSHEET.
  const std::uint32_t sheetAt = static_cast<std::uint32_t>(globals.size());
  for (int i = 0; i < 4; ++i) globals[boundsheetAt + 4 + i] = char((sheetAt >> (8 * i)) & 0xFF);

  std::string sheet;
  record(sheet, 0x0809, bof(0x0010));
  std::uint16_t rows = 0, cols = 0;
  for (const auto& c : cells) rows = std::max<std::uint16_t>(rows, c.row + 1), cols = std::max<std::uint16_t>(cols, c.col + 1);
  std::string dim;
  u32(dim, 0), u32(dim, rows), u16(dim, 0), u16(dim, cols), u16(dim, 0);
  record(sheet, 0x0200, dim);
  for (const auto& c : cells) {
    std::string b;
    u16(b, c.row), u16(b, c.col), u16(b, c.kind == XlsCell::Date ? 16 : 15);
    if (c.kind == XlsCell::Text || c.kind == XlsCell::WideText) {
      u32(b, stringIndex.at(c.text));
      record(sheet, 0x00FD, b);
    } else if (c.kind == XlsCell::Boolean) {
      b += char(1), b += '\0';
      record(sheet, 0x0205, b);
    } else if (c.kind == XlsCell::FormulaText || c.kind == XlsCell::FormulaError) {
      // The value: a text (in the STRING record that follows) or error #DIV/0!.
      const bool text = c.kind == XlsCell::FormulaText;
      b += char(text ? 0 : 2), b += '\0', b += char(text ? 0 : 7), b.append(3, '\0'), u16(b, 0xFFFF);
      u16(b, 0), u32(b, 0), u16(b, 0);  // flags, cache, an empty formula
      record(sheet, 0x0006, b);
      if (text) {
        std::string str;
        u16(str, static_cast<std::uint16_t>(c.text.size())), str += '\0', str += c.text;
        record(sheet, 0x0207, str);
      }
    } else if (c.kind == XlsCell::FormulaNumber) {
      char d[8];
      std::memcpy(d, &c.number, 8);
      b.append(d, 8);
      u16(b, 0), u32(b, 0), u16(b, 0);
      record(sheet, 0x0006, b);
    } else {
      char d[8];
      std::memcpy(d, &c.number, 8);
      b.append(d, 8);
      record(sheet, 0x0203, b);
    }
  }
  if (!merged.empty()) {
    std::string b;
    u16(b, static_cast<std::uint16_t>(merged.size()));
    for (const XlsRange& m : merged) u16(b, m[0]), u16(b, m[2]), u16(b, m[1]), u16(b, m[3]);
    record(sheet, 0x00E5, b);
  }
  record(sheet, 0x000A, "");
  std::string stream = globals + sheet;
  // Streams below 4096 bytes would live in the mini stream; pad after the end.
  if (stream.size() < 4096) stream.resize(4096, '\0');
  const std::size_t streamSize = stream.size();
  stream.resize((stream.size() + 511) / 512 * 512, '\0');
  const std::uint32_t streamSectors = static_cast<std::uint32_t>(stream.size() / 512);

  std::string header;
  header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(16, '\0');
  u16(header, 0x003E), u16(header, 0x0003), u16(header, 0xFFFE), u16(header, 9), u16(header, 6);
  header.append(6, '\0');
  u32(header, 0), u32(header, 1), u32(header, 1), u32(header, 0), u32(header, 0x1000);
  u32(header, 0xFFFFFFFE), u32(header, 0), u32(header, 0xFFFFFFFE), u32(header, 0);
  u32(header, 0);  // the FAT is sector 0
  while (header.size() < 512) u32(header, 0xFFFFFFFF);

  std::string fat;
  u32(fat, 0xFFFFFFFD), u32(fat, 0xFFFFFFFE);
  for (std::uint32_t i = 0; i < streamSectors; ++i) u32(fat, i + 1 < streamSectors ? 3 + i : 0xFFFFFFFE);
  while (fat.size() < 512) u32(fat, 0xFFFFFFFF);

  const auto entry = [&](const std::string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                         std::uint32_t size) {
    std::string e;
    for (char ch : name) e += ch, e += '\0';
    e.resize(64, '\0');
    u16(e, static_cast<std::uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
    e += char(type), e += char(1);
    u32(e, 0xFFFFFFFF), u32(e, 0xFFFFFFFF), u32(e, child);
    e.append(16 + 4 + 16, '\0');
    u32(e, start), u32(e, size), u32(e, 0);
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, static_cast<std::uint32_t>(streamSize)) +
                    entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
  return header + fat + dir + stream;
}

}  // namespace sorvex::test
