/*
 * Reads the cells of a binary Excel 97-2003 workbook. ReadXls loads the file, CompoundFile takes
 * the Workbook stream out of it, and SheetReader walks the records of that stream: first the
 * workbook-wide ones with the sheet offsets, date formats and shared texts, then the cells of each
 * wanted sheet, which depend on those. Records and Parts hold views into the stream, so it must
 * stay in place while they are used. Damage, passwords, older formats and exceeded limits are
 * thrown as Failure, and ReadXls turns them into the text it returns; an empty text means success.
 */
#include "manualimport/xls_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/encoding.h"

namespace sorvex::manualimport {

namespace {

// Ends a chain of sectors. A test for a start below this value also turns away 0xFFFFFFFF, so it
// covers every way of saying that there is no chain.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr char kDamaged[] = "het Excel 97-2003 werkboek is beschadigd";

// Joins two bytes, low byte first, whatever the byte order of the machine: 09 08 gives 0x0809.
// Without the casts a byte from 0x80 up could be sign-extended into the high bits. The caller must
// know that two bytes are there.
std::uint16_t U16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}
std::uint32_t U32(const char* p) { return U16(p) | (static_cast<std::uint32_t>(U16(p + 2)) << 16); }

// Thrown from any depth of the reading and caught in ReadXls, which hands the reason to its caller
// as plain text.
struct Failure {
  std::string why;
};

// The streams of a compound file ([MS-CFB]), read from the whole file.
class CompoundFile {
 public:
  // Takes over the bytes of the file. Open must run before Stream, because it fills the tables
  // that Stream follows.
  explicit CompoundFile(std::string bytes) : bytes_(std::move(bytes)) {}

  // Throws Failure with the Dutch reason.
  void Open() {
    if (bytes_.size() < 512 || std::memcmp(bytes_.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
      throw Failure{"geen leesbaar Excel 97-2003 werkboek"};
    const char* h = bytes_.data();
    // Sizes are stored as powers of two: 9 stands for 512 bytes and 12 for 4096. The small sectors
    // must be 64 bytes, the size that Stream passes to Chain.
    const unsigned shift = U16(h + 0x1E), miniShift = U16(h + 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) throw Failure{kDamaged};
    sector_ = std::size_t{1} << shift;
    miniCutoff_ = U32(h + 0x38);
    // The sectors of the allocation table: 109 in the header, the rest in
    // the chain of DIFAT sectors.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = U32(h + 0x2C);
    // The list starts at byte 76, and 109 entries of four bytes end exactly at 512, which the size
    // test above has ensured. Stopping at fatCount keeps the unused entries out.
    for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(U32(h + 0x4C + 4 * i));
    std::uint32_t difat = U32(h + 0x44);
    for (std::size_t guard = 0; fatSectors.size() < fatCount && difat < kEndOfChain; ++guard) {
      // Each round reads one sector, so more rounds than the file has sectors means that the chain
      // runs in a circle.
      if (guard > SectorCount()) throw Failure{kDamaged};
      const char* s = Sector(difat);
      // The last four bytes of such a sector are the number of the next one, not an entry: 512
      // bytes hold 127 entries and the link.
      for (std::size_t i = 0; i + 1 < sector_ / 4 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(U32(s + 4 * i));
      difat = U32(s + sector_ - 4);
    }
    if (fatSectors.size() < fatCount || fatCount > SectorCount()) throw Failure{kDamaged};
    for (std::uint32_t s : fatSectors) {
      const char* p = Sector(s);
      // The table sectors are joined in the order listed, so that fat_[n] names the sector that
      // follows sector n. Another order would lead chains astray.
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(U32(p + 4 * i));
    }
    // The area begins one sector into the file, because sector 0 comes after the header. SIZE_MAX
    // means that no length is known and the chain is read to its end mark.
    directory_ = Chain(U32(h + 0x30), fat_, sector_, std::string_view(bytes_).substr(sector_), SIZE_MAX);
    if (directory_.size() < 128) throw Failure{kDamaged};
    const char* root = directory_.data();
    const std::uint32_t miniFatStart = U32(h + 0x3C);
    // A file without small streams has no small table. Both members then stay empty, and asking
    // for a small stream that is not empty ends as damage in Chain.
    if (miniFatStart < kEndOfChain) {
      const std::string miniFat = Chain(miniFatStart, fat_, sector_, std::string_view(bytes_).substr(sector_), SIZE_MAX);
      for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4) miniFatTable_.push_back(U32(miniFat.data() + i));
      // The first directory entry owns one ordinary stream in which all small streams are packed;
      // small sector n begins at byte 64 * n of it.
      miniStream_ = Chain(U32(root + 116), fat_, sector_, std::string_view(bytes_).substr(sector_), U32(root + 120));
    }
  }

  // The stream of the directory entry with this name (letter case ignored),
  // or nothing.
  std::optional<std::string> Stream(std::string_view name) const {
    for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
      const char* e = directory_.data() + at;
      const std::uint16_t nameBytes = U16(e + 64);
      // Type 2 is a stream. The length counts bytes including a closing zero: "Workbook" has 8
      // characters and is stored as 18, and 18 / 2 - 1 = 8. The limit of 64 keeps the comparison
      // below inside the name field.
      if (e[66] != 2 || nameBytes < 2 || nameBytes > 64 || static_cast<std::size_t>(nameBytes / 2 - 1) != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) {
        const std::uint16_t c = U16(e + 2 * i);
        // The names looked for are ASCII, so a code from 128 up cannot match, and leaving it out
        // keeps tolower within the values it accepts.
        same = c < 128 && std::tolower(c) == std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (!same) continue;
      const std::uint32_t start = U32(e + 116), size = U32(e + 120);
      // The size alone tells where a stream lies. With a cutoff of 4096, one of 4095 bytes is in
      // the small sectors and one of 4096 in the ordinary ones.
      if (size < miniCutoff_) return Chain(start, miniFatTable_, 64, miniStream_, size);
      return Chain(start, fat_, sector_, std::string_view(bytes_).substr(sector_), size);
    }
    return std::nullopt;
  }

 private:
  std::size_t SectorCount() const { return bytes_.size() / sector_; }
  // Sector n begins at (n + 1) times the sector size, as the header takes the first place. Sector
  // 0 of 512 bytes covers 512 to 1023, so the file must have at least 2 * 512 bytes.
  const char* Sector(std::uint32_t n) const {
    if (n >= kEndOfChain - 0xF || (static_cast<std::size_t>(n) + 2) * sector_ > bytes_.size()) throw Failure{kDamaged};
    return bytes_.data() + (static_cast<std::size_t>(n) + 1) * sector_;
  }
  // The bytes of a chain of sectors of `size` each within `area`, cut to
  // `length`. A chain that loops or leaves the area is damage.
  static std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t size,
                           std::string_view area, std::size_t length) {
    std::string out;
    // Grown once: doubling a large stream would hold half as much again.
    if (length != SIZE_MAX) out.reserve(std::min(length, area.size()) + size);
    // With a given length the walk stops once enough is read, whatever the chain does after that;
    // otherwise only the end mark stops it.
    for (std::uint32_t s = start; s != kEndOfChain && out.size() < length;) {
      // More bytes collected than the area holds means that some sector was read twice, which is
      // how a loop shows itself.
      if (s >= table.size() || (static_cast<std::size_t>(s) + 1) * size > area.size() || out.size() > area.size())
        throw Failure{kDamaged};
      out.append(area.substr(static_cast<std::size_t>(s) * size, size));
      s = table[s];
    }
    if (length != SIZE_MAX) {
      if (out.size() < length) throw Failure{kDamaged};
      out.resize(length);
    }
    return out;
  }

  std::string bytes_;
  std::size_t sector_ = 512;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_, miniFatTable_;
  std::string directory_, miniStream_;
};

// A record with the CONTINUE records after it, read as one body whose
// strings may break between the parts ([MS-XLS] 2.1.4, 2.5.293).
class Parts {
 public:
  explicit Parts(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(parts_[part_][at_++]);
  }
  std::uint16_t U16v() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
  std::uint32_t U32v() { return U16v() | (static_cast<std::uint32_t>(U16v()) << 16); }
  // Runs on across the breaks between parts without expecting a flag byte there, unlike
  // Characters. The count has 64 bits because ReadStrings adds a 32-bit length to four bytes per
  // run.
  void Skip(std::uint64_t n) {
    while (n > 0) {
      Need(1);
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - at_));
      at_ += step;
      n -= step;
    }
  }
  // cch characters, one or two bytes each by the flag; at a break between
  // parts the next part begins with a fresh flag byte.
  void Characters(std::size_t cch, bool wide, std::string& out) {
    for (std::size_t i = 0; i < cch;) {
      if (at_ == parts_[part_].size()) {
        if (part_ + 1 >= parts_.size()) throw Failure{kDamaged};
        ++part_, at_ = 0;
        wide = (U8() & 1) != 0;
      }
      if (!wide) {
        // A one-byte character is a Unicode code whose high byte is zero: 0xE9 is é and becomes
        // two bytes of UTF-8.
        AppendCode(out, U8());
        ++i;
        continue;
      }
      std::uint32_t unit = U16v();
      ++i;
      if (unit >= 0xD800 && unit < 0xDC00 && i < cch) {
        // The low half may stand in the next part, after its flag byte.
        const std::string_view here = parts_[part_];
        const bool split = at_ == here.size() && part_ + 1 < parts_.size() && parts_[part_ + 1].size() >= 3 &&
                           (parts_[part_ + 1][0] & 1) != 0;
        // Only looks at the following unit. If it is not a low half, at_ must still stand before
        // it, so that the next round reads it as a character of its own.
        const char* next = at_ + 2 <= here.size() ? here.data() + at_ : split ? parts_[part_ + 1].data() + 1 : nullptr;
        const std::uint16_t low = next ? U16(next) : 0;
        if (low >= 0xDC00 && low < 0xE000) {
          if (at_ + 2 <= here.size()) {
            at_ += 2;
          } else {
            // Position 3 is behind the flag byte and the two bytes of the low half.
            ++part_, at_ = 3;
            wide = true;
          }
          // cch counts 16-bit units, and a pair uses two of them. Counting one would read beyond
          // the end of the string.
          ++i;
          // For example 0xD83D and 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
      }
      AppendCode(out, unit);
    }
  }

 private:
  // A lone half of a surrogate pair is no character.
  static void AppendCode(std::string& out, std::uint32_t c) { AppendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c); }
  // Moves on to the next part that still has bytes, passing over empty ones, so that at_ is a
  // valid index afterwards. Running out of parts is damage.
  void Need(std::size_t) {
    while (at_ >= parts_[part_].size()) {
      if (part_ + 1 >= parts_.size()) throw Failure{kDamaged};
      ++part_, at_ = 0;
    }
  }
  std::vector<std::string_view> parts_;
  std::size_t part_ = 0, at_ = 0;
};

struct Record {
  std::uint16_t id = 0;
  std::string_view body;
};

// The records of the Workbook stream from an offset.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : s_(stream), at_(at) {}
  bool Next(Record& r) {
    // A record is two bytes of id, two of length and the body, so a body of 14 bytes moves the
    // position by 18. Fewer than four bytes left simply ends the reading, while a body that
    // reaches past the end is damage.
    if (at_ + 4 > s_.size()) return false;
    r.id = U16(s_.data() + at_);
    const std::size_t len = U16(s_.data() + at_ + 2);
    if (at_ + 4 + len > s_.size()) throw Failure{kDamaged};
    r.body = s_.substr(at_ + 4, len);
    at_ += 4 + len;
    return true;
  }
  // The CONTINUE records right after the current one.
  std::vector<std::string_view> WithContinues(std::string_view first) {
    std::vector<std::string_view> parts{first};
    // Looks at the next id before taking the record, so one of another kind stays for Next. Call
    // this directly after the Next that gave the first part, while the position is right behind
    // it.
    while (at_ + 4 <= s_.size() && U16(s_.data() + at_) == 0x003C) {
      Record c;
      Next(c);
      parts.push_back(c.body);
    }
    return parts;
  }
  std::size_t Offset() const { return at_; }

 private:
  std::string_view s_;
  std::size_t at_;
};

// A number held in 30 bits ([MS-XLS] 2.5.217 RkNumber).
double RkValue(std::uint32_t rk) {
  double v;
  // Bit 1 says that the upper 30 bits are a signed whole number, and bit 0 that the value is to be
  // divided by 100: 4939 has both set, 4939 >> 2 is 1234, and the result is 12.34.
  if (rk & 2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Otherwise they are the top of a double whose lower bits are zero: 0x3FF00000 gives 1.0, and
    // 0x3FF00001 gives 0.01.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

class SheetReader {
 public:
  SheetReader(const SheetLimits& limits, const SheetProgress& progress) : limits_(limits), progress_(progress) {}

  void Read(const std::string& stream, SheetCells& sheet) {
    std::vector<SheetCells> sheets(1);
    Read(stream, sheets, false);
    sheet = std::move(sheets.front());
  }

  // The first worksheet into sheets[0], or (every) each worksheet in turn.
  void Read(const std::string& stream, std::vector<SheetCells>& sheets, bool every) {
    SheetCells& sheet = sheets.front();
    held_ = stream.capacity();
    CheckMemory(sheet);
    Records globals(stream, 0);
    Record r;
    // The stream must open with a begin record, whose first two bytes are the version. The record
    // layouts used below belong to version 0x0600, so older ones are refused before anything is
    // taken from them.
    if (!globals.Next(r) || r.id != 0x0809 || r.body.size() < 4) throw Failure{"geen leesbaar Excel 97-2003 werkboek"};
    if (U16(r.body.data()) != 0x0600)
      throw Failure{"een werkboek van Excel 5.0/95 of ouder wordt niet gelezen; sla het op als Excel 97-2003 of XLSX"};
    std::optional<std::uint32_t> sheetAt;
    std::vector<std::pair<std::uint32_t, std::string>> worksheets;  // of the others, with every
    std::map<int, DateShow> customDate;
    std::uint64_t count = 0;
    while (globals.Next(r)) {
      Poll(++count, globals.Offset());
      const char* b = r.body.data();
      const std::size_t n = r.body.size();
      // The end of the workbook-wide records. The sheets are reached through their offsets, not by
      // reading on.
      if (r.id == 0x000A) break;
      // What follows this record is encrypted, so reading on would yield nonsense instead of
      // cells.
      if (r.id == 0x002F) throw Failure{"het werkboek is met een wachtwoord beveiligd"};
      if (r.id == 0x0022 && n >= 2) {
        date1904_ = U16(b) == 1;
      } else if (r.id == 0x041E && n >= 5) {
        Parts p({r.body.substr(2)});
        const std::uint16_t cch = p.U16v();
        const bool wide = p.U8() & 1;
        std::string code;
        p.Characters(cch, wide, code);
        // Kept under the format number, which the 0x00E0 records use to refer to it. A format
        // defined in the workbook goes before the built-in one with the same number.
        customDate[U16(b)] = DateFormatCode(code);
      } else if (r.id == 0x00E0 && n >= 4) {
        const int format = U16(b + 2);
        const auto c = customDate.find(format);
        // One entry for each of these records in stream order, because a cell names its format by
        // position in this list. A changed order would show numbers as dates and dates as numbers.
        xfIsDate_.push_back(c != customDate.end() ? c->second : BuiltInDateFormat(format));
      } else if (r.id == 0x0085 && n >= 8 && !sheetAt) {
        // The first of these records supplies sheets[0]. Its body holds the offset of the sheet in
        // four bytes, two more bytes, and then the name with a one-byte length.
        sheetAt = U32(b);
        Parts p({r.body.substr(6)});
        const std::uint8_t cch = p.U8();
        const bool wide = p.U8() & 1;
        p.Characters(cch, wide, sheet.sheetName);
      } else if (r.id == 0x0085 && n >= 8 && every && static_cast<std::uint8_t>(b[5]) == 0) {
        Parts p({r.body.substr(6)});
        const std::uint8_t cch = p.U8();
        const bool wide = p.U8() & 1;
        std::string name;
        p.Characters(cch, wide, name);
        // Only noted for now, since the cells need the date formats and shared texts, which may
        // still follow in later records.
        worksheets.emplace_back(U32(b), std::move(name));
      } else if (r.id == 0x00FC) {
        ReadStrings(globals.WithContinues(r.body));
      }
    }
    if (!sheetAt) throw Failure{"het werkboek heeft geen werkblad"};
    if (*sheetAt >= stream.size()) throw Failure{kDamaged};
    ReadCells(Records(stream, *sheetAt), sheet);
    for (auto& [at, name] : worksheets) {
      if (at >= stream.size()) throw Failure{kDamaged};
      // Growing the vector can move its elements, which would leave the reference named sheet
      // dangling. The first sheet is therefore finished before this loop and not touched in it.
      sheets.emplace_back();
      sheets.back().sheetName = std::move(name);
      ReadCells(Records(stream, at), sheets.back());
    }
  }

 private:
  void Poll(std::uint64_t count, std::size_t offset) {
    // Asks at every 1024th record only, to keep the cost low. An answer of false ends the reading
    // with its own text, which sets a stop apart from damage.
    if ((count & 1023) == 0 && progress_ && !progress_(offset)) throw Failure{std::string(kSheetReadStopped)};
  }

  // The stream being read is held too.
  void CheckMemory(const SheetCells& sheet) const {
    if (OverMemory(sheet, sharedBytes_ + held_, shared_.size(), limits_)) throw Failure{OverMemoryText(limits_)};
  }

  void ReadStrings(std::vector<std::string_view> parts) {
    Parts p(std::move(parts));
    // The number of uses of the texts is read only to get past it; the number of different texts
    // after it controls the loop.
    p.U32v();
    const std::uint32_t unique = p.U32v();
    // Tested before the loop, so an excessive count is refused before a single text is stored.
    if (unique > limits_.sharedStrings) throw Failure{OverSharedCountText(limits_)};
    for (std::uint32_t i = 0; i < unique; ++i) {
      const std::uint16_t cch = p.U16v();
      const std::uint8_t flags = p.U8();
      // The flags tell which counts are present: 0x08 for formatting runs, 0x04 for an extra
      // block. Both counts stand before the characters, but their data comes after them.
      const std::uint16_t runs = (flags & 0x08) ? p.U16v() : 0;
      const std::uint32_t ext = (flags & 0x04) ? p.U32v() : 0;
      std::string text;
      p.Characters(cch, flags & 1, text);
      // Two runs and an extra block of 10 bytes skip 4 * 2 + 10 = 18 bytes. Without this the next
      // text would be read from the middle of the formatting.
      p.Skip(std::uint64_t{4} * runs + ext);
      if (text.size() > limits_.cellBytes) throw Failure{LongSharedText(i + 1, limits_)};
      sharedBytes_ += text.size();
      if (sharedBytes_ > limits_.sharedBytes) throw Failure{OverSharedBytesText(limits_)};
      shared_.push_back(text);
      // Checked at 0, 4096, 8192 and so on. No cells have been read at this stage, so an empty
      // sheet stands in for them.
      if ((i & 4095) == 0) CheckMemory(SheetCells{});
    }
  }

  // Cells of every kind pass through here, so the limits hold for all of them. Length and count
  // are tested before the cell is stored; memory is measured only at each multiple of 4096 cells.
  void Add(SheetCells& sheet, std::uint32_t row, std::uint32_t col, std::string_view text) {
    if (text.size() > limits_.cellBytes) throw Failure{LongCellText(CellName(row, col), limits_)};
    if (sheet.size() >= limits_.cells) throw Failure{OverCellsText(limits_)};
    sheet.Add(row, col, text);
    if ((sheet.size() & 4095) == 0) CheckMemory(sheet);
  }

  // A boolean or an error: its text, and known as such.
  void AddHeld(SheetCells& sheet, std::uint32_t row, std::uint32_t col, bool error, std::uint8_t value) {
    Add(sheet, row, col, error ? XlsErrorText(value) : BooleanText(value != 0));
    sheet.held.push_back({{row, col}, error ? SheetCells::HeldKind::Error : SheetCells::HeldKind::Boolean});
  }

  // A number, or the date its format shows; a date the spreadsheet cannot
  // show keeps its serial and is known as such.
  void AddNumber(SheetCells& sheet, std::uint32_t row, std::uint32_t col, double v, std::uint16_t xf) {
    const DateShow show = xf < xfIsDate_.size() ? xfIsDate_[xf] : DateShow{};
    const bool isDate = show.kind != DateShow::None;
    const auto date = isDate ? SerialDateText(v, date1904_, show) : std::nullopt;
    Add(sheet, row, col, date ? *date : CellNumberText(v));
    // Only plain numbers are listed here. A serial that was turned into a date goes into neither
    // list and is just its text.
    if (!isDate) sheet.numbers.push_back({row, col});
    else if (!date) sheet.held.push_back({{row, col}, SheetCells::HeldKind::NoDate});
  }

  void ReadCells(Records records, SheetCells& sheet) {
    Record r;
    // The offset the workbook gives must be where the sheet begins: bytes
    // elsewhere would read as an empty sheet.
    {
      // Reads from a copy, so the loop below meets the begin record again and raises depth to 1.
      Records first = records;
      if (!first.Next(r) || r.id != 0x0809)
        throw Failure{"het eerste werkblad begint niet waar het werkboek het aangeeft; het werkboek is beschadigd"};
    }
    int depth = 0;
    std::uint64_t count = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pendingString;
    while (records.Next(r)) {
      Poll(++count, records.Offset());
      const char* b = r.body.data();
      const std::size_t n = r.body.size();
      // Depth is 1 in the sheet itself and 2 in something nested in it, such as an embedded chart,
      // whose records are passed over. The end record of the nested part brings it back to 1, that
      // of the sheet to 0, which ends the loop.
      if (r.id == 0x0809) {
        ++depth;
        continue;
      }
      if (r.id == 0x000A) {
        if (--depth <= 0) break;
        continue;
      }
      if (depth != 1) continue;
      // Cell records begin with row and column. A shorter record gets zeros here, but each case
      // that uses them tests the length first.
      const std::uint32_t row = n >= 4 ? U16(b) : 0, col = n >= 4 ? U16(b + 2) : 0;
      switch (r.id) {
        case 0x0203:  // NUMBER
          if (n < 14) throw Failure{kDamaged};
          {
            double v;
            // Copied byte by byte, because the value may stand at an address that is not aligned
            // for a double.
            std::memcpy(&v, b + 6, 8);
            AddNumber(sheet, row, col, v, U16(b + 4));
          }
          break;
        case 0x027E:  // RK
          if (n < 10) throw Failure{kDamaged};
          AddNumber(sheet, row, col, RkValue(U32(b + 6)), U16(b + 4));
          break;
        case 0x00BD:  // MULRK
          if (n < 12) throw Failure{kDamaged};
          // After row and first column come groups of six bytes, a format and a number, and the
          // last two bytes are the last column. A body of 18 bytes gives groups at 4 and 10, so
          // two cells side by side.
          for (std::size_t at = 4, c = col; at + 6 <= n - 2; at += 6, ++c)
            AddNumber(sheet, row, static_cast<std::uint32_t>(c), RkValue(U32(b + at + 2)), U16(b + at));
          break;
        case 0x00FD: {  // LABELSST
          if (n < 10) throw Failure{kDamaged};
          const std::uint32_t index = U32(b + 6);
          if (index >= shared_.size())
            throw Failure{"cel " + CellName(row, col) + " verwijst naar een gedeelde tekst die niet in het werkboek staat"};
          Add(sheet, row, col, shared_[index]);
          break;
        }
        case 0x0204:    // LABEL
        case 0x00D6: {  // RSTRING
          if (n < 9) throw Failure{kDamaged};
          // The text begins at byte 6, after row, column and format. Formatting behind the
          // characters is left unread; the record length already takes the reader past it.
          Parts p({r.body.substr(6)});
          const std::uint16_t cch = p.U16v();
          const bool wide = p.U8() & 1;
          std::string text;
          p.Characters(cch, wide, text);
          Add(sheet, row, col, text);
          break;
        }
        case 0x0205:  // BOOLERR
          if (n < 8) throw Failure{kDamaged};
          // Byte 7 tells an error from a boolean, and byte 6 holds the error code or the truth
          // value.
          AddHeld(sheet, row, col, b[7] != 0, static_cast<std::uint8_t>(b[6]));
          break;
        case 0x0006: {  // FORMULA with the value it last gave
          if (n < 20) throw Failure{kDamaged};
          // The value takes eight bytes. If the last two are FF FF it is no number, and its first
          // byte tells the kind: 0 for a text, 1 for a boolean, 2 for an error, and anything else
          // is stored as an empty text.
          if (U16(b + 12) != 0xFFFF) {
            double v;
            std::memcpy(&v, b + 6, 8);
            AddNumber(sheet, row, col, v, U16(b + 4));
          } else if (b[6] == 0) {
            pendingString = std::make_pair(row, col);  // the text follows in a STRING record
          } else if (b[6] == 1 || b[6] == 2) {
            AddHeld(sheet, row, col, b[6] == 2, static_cast<std::uint8_t>(b[8]));
          } else {
            Add(sheet, row, col, "");  // an empty text
          }
          break;
        }
        case 0x00E5:  // MERGEDCELLS
          for (std::size_t at = 2; n >= 2 && at + 8 <= n && sheet.merged.size() < 100'000; at += 8) {
            // The file gives first row, last row, first column, last column: 1, 3, 0, 2 means rows
            // 1 to 3 and columns 0 to 2. A range that runs backwards is dropped.
            const SheetCells::Range range{{U16(b + at), U16(b + at + 4)}, {U16(b + at + 2), U16(b + at + 6)}};
            if (range.first.row <= range.last.row && range.first.col <= range.last.col) sheet.merged.push_back(range);
          }
          break;
        case 0x0207: {  // STRING
          // This record has no position of its own, so the text goes to the cell of the formula
          // before it. Without such a formula it belongs to no cell and is passed over.
          if (!pendingString) break;
          Parts p(records.WithContinues(r.body));
          const std::uint16_t cch = p.U16v();
          const bool wide = p.U8() & 1;
          std::string text;
          p.Characters(cch, wide, text);
          Add(sheet, pendingString->first, pendingString->second, text);
          // Cleared so that one formula takes one text; a further record of this kind would
          // otherwise write to the same cell again.
          pendingString.reset();
          break;
        }
        default:
          break;
      }
    }
    // Covers the cells added since the last multiple of 4096.
    CheckMemory(sheet);
  }

  // Limits and progress are held by reference, so a reader must not outlive the call that passes
  // them; ReadXlsWorksheets even passes a temporary.
  const SheetLimits& limits_;
  const SheetProgress& progress_;
  bool date1904_ = false;
  std::vector<DateShow> xfIsDate_;
  CellStore shared_;
  std::uint64_t sharedBytes_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace

namespace {

// Returns an empty text on success and otherwise the reason. The sheets are built in a local list
// and moved out at the very end, so out stays empty after a failure.
std::string ReadXls(const std::filesystem::path& file, std::vector<SheetCells>& out, bool every,
                    const SheetLimits& limits, const SheetProgress& progress) {
  out.clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return "het bestand kan niet worden gelezen";
  // The file is held whole, and its Workbook stream once more.
  const std::uint64_t most = std::min(limits.unpackedBytes, limits.memoryBytes / 2);
  if (size > most) return "het werkboek is groter dan " + SizeText(most) + "; zo'n werkboek wordt niet ingelezen";
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return "het bestand kan niet worden gelezen";
  try {
    std::optional<std::string> stream;
    {
      // The file is let go once its stream is out: both together are held
      // only as long as that takes, and the file size allows for it.
      CompoundFile compound(std::move(bytes));
      compound.Open();
      stream = compound.Stream("Workbook");
      if (!stream) {
        // Excel 5.0/95 names its stream "Book". Looking for it lets the user hear that saving in a
        // newer format helps, instead of only that the file is unreadable.
        if (compound.Stream("Book"))
          return "een werkboek van Excel 5.0/95 of ouder wordt niet gelezen; sla het op als Excel 97-2003 of XLSX";
        return "geen leesbaar Excel 97-2003 werkboek";
      }
    }
    // Starts with one sheet because Read fills the first element without adding it.
    std::vector<SheetCells> sheets(1);
    SheetReader(limits, progress).Read(*stream, sheets, every);
    out = std::move(sheets);
  } catch (const Failure& f) {
    return f.why;
  }
  return {};
}

}  // namespace

std::string ReadXlsFirstSheet(const std::filesystem::path& file, SheetCells& out, const SheetLimits& limits,
                              const SheetProgress& progress) {
  // Emptied first, so that a failed read does not leave the cells of an earlier workbook behind.
  out.clear();
  std::vector<SheetCells> sheets;
  std::string why = ReadXls(file, sheets, false, limits, progress);
  if (why.empty()) out = std::move(sheets.front());
  return why;
}

std::string ReadXlsWorksheets(const std::filesystem::path& file, std::vector<SheetCells>& out,
                              const SheetLimits& limits) {
  // No progress function is passed, and Poll passes over an empty one, so this reading cannot be
  // stopped halfway.
  return ReadXls(file, out, true, limits, {});
}

}  // namespace sorvex::manualimport
