/*
 * Reads the first worksheet of a zipped XML workbook into a SheetCells. ReadXlsxFirstSheet goes
 * through the parts in order of dependence: package relations, workbook, shared strings, styles
 * and then the sheet, whose cells point into the two before it. ParseEntry unpacks a part block by
 * block, checks it against the limits and passes it through expat to callbacks that the caller
 * fills in. The thread's tRead carries the limits, the progress poll and the running byte count
 * from part to part, so it must be reset before the first part is read. Failures travel back as
 * Dutch text, and the result is handed over only after the last check.
 */
#include "manualimport/xlsx_sheet.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "core/text.h"

namespace sorvex::manualimport {

namespace {

// Owns the archive handle, so the many early returns need no cleanup of their own. zip_discard
// closes without writing anything back. A copy of this struct would close the same handle twice.
struct ZipArchive {
  zip_t* z = nullptr;
  ~ZipArchive() {
    if (z) zip_discard(z);
  }
};

// The parser joins namespace and name with a colon, and a namespace may hold colons itself, so the
// cut is at the last one: "urn:x:row" gives "row". A name without a colon comes back whole.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// expat passes attributes as name, value, name, value, closed by a null pointer, hence the step of
// two. Prefixes are ignored, so "id" also finds a namespaced r:id, but not "sheetId". The value
// belongs to the parser and must be copied if it is needed after the callback.
const char* Attribute(const char** attrs, std::string_view name) {
  for (int i = 0; attrs[i]; i += 2)
    if (LocalName(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

// Streams one package entry through expat to the callbacks. A callback
// that finds a limit exceeded sets `stop`; the entry then ends with it.
struct XmlEvents {
  // Each of the three callbacks may be left unset; ParseEntry tests them before calling.
  std::function<void(std::string_view, const char**)> start;
  std::function<void(std::string_view)> end;
  std::function<void(std::string_view)> text;
  // Doubles as the error message: ParseEntry copies it to `why`, except for kDoctypeStop, which it
  // replaces with a full sentence.
  std::string stop;
};

// Missing is kept apart from Failed because some parts are optional: the callers carry on without
// relations, shared strings or styles, but not without the workbook or the sheet.
enum class EntryResult { Ok, Missing, Failed };

// What the XML parser found wrong, in Dutch; its own words follow in the
// message.
std::string_view XmlFaultText(XML_Error code) {
  switch (code) {
    case XML_ERROR_NO_MEMORY: return "te weinig werkgeheugen";
    case XML_ERROR_SYNTAX: return "een fout in de opbouw";
    case XML_ERROR_NO_ELEMENTS: return "het onderdeel is leeg of afgebroken";
    case XML_ERROR_INVALID_TOKEN: return "een teken dat daar niet mag staan";
    case XML_ERROR_UNCLOSED_TOKEN: return "een element dat niet is afgesloten (het onderdeel is afgebroken)";
    case XML_ERROR_PARTIAL_CHAR: return "een onvolledig teken";
    case XML_ERROR_TAG_MISMATCH: return "een sluitend element dat niet bij het geopende past";
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return "een attribuut dat twee keer voorkomt";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "tekst na het einde van het document";
    case XML_ERROR_UNDEFINED_ENTITY: return "een verwijzing naar een onbekende entiteit";
    case XML_ERROR_RECURSIVE_ENTITY_REF: return "een entiteit die naar zichzelf verwijst";
    case XML_ERROR_UNKNOWN_ENCODING: return "een onbekende tekenset";
    case XML_ERROR_INCORRECT_ENCODING: return "tekens die niet in de opgegeven tekenset staan";
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return "een CDATA-blok dat niet is afgesloten";
    case XML_ERROR_UNBOUND_PREFIX: return "een naamruimte-voorvoegsel zonder naamruimte";
    case XML_ERROR_INVALID_ARGUMENT: return "een ongeldige aanroep";
    default: return "ongeldige XML";
  }
}

// A sheet part with a document type declaration: entities would put text
// in cells that the part itself does not hold, or none at all.
constexpr std::string_view kDoctypeStop = "\x01doctype";

// The XML parser holds a whole tag (with its attributes), comment or
// processing instruction before it hands it on, so their length is bounded
// here, on the bytes as they stream in, before the parser gets them.
class MarkupBound {
 public:
  explicit MarkupBound(std::uint64_t most) : most_(most) {}

  // False once one of them is longer than the bound.
  bool Feed(std::string_view bytes) {
    // State and length outlive the call, so a tag split over two blocks is still measured as one.
    for (const char ch : bytes) {
      switch (state_) {
        case State::Text:
          // The '<' is counted here as 1, since `continue` skips the count at the bottom of the
          // loop.
          if (ch == '<') state_ = State::Open, length_ = 1, seen_.clear();
          continue;
        case State::Open:
          if (ch == '!') {
            state_ = State::Bang;
          } else if (ch == '?') {
            state_ = State::Instruction;
          } else {
            state_ = State::Tag;
            Step(ch);
          }
          break;
        case State::Bang:
          // Collects what follows "<!" until it is "--" or "[CDATA[". The first byte that can lead
          // to neither makes it a declaration: the D of "<!DOCTYPE" does so at once.
          seen_ += ch;
          if (seen_ == "--") {
            state_ = State::Comment, seen_.clear();
          } else if (seen_ == "[CDATA[") {
            state_ = State::CData, seen_.clear();
            continue;  // its text is counted as text is
          } else if (std::string_view("[CDATA[").substr(0, seen_.size()) != seen_ && seen_ != "-") {
            state_ = State::Tag;  // a declaration
            Step(ch);
          }
          break;
        case State::Tag:
        case State::Quoted:
          Step(ch);
          break;
        case State::Comment:
        case State::Instruction:
        case State::CData: {
          const char* end = state_ == State::Comment ? "-->" : state_ == State::Instruction ? "?>" : "]]>";
          // A sliding window of the last three bytes, enough for the longest end mark. It starts
          // empty after the opening mark, so the dashes of "<!--" cannot count towards "-->".
          seen_ += ch;
          if (seen_.size() > 3) seen_.erase(0, 1);
          const std::string_view tail(seen_);
          if (tail.size() >= std::strlen(end) && tail.substr(tail.size() - std::strlen(end)) == end) state_ = State::Text;
          if (state_ == State::CData) continue;
          break;
        }
      }
      // The closing '>' has already set the state to Text and is not counted. With a bound of 5,
      // "<abcd>" passes at length 5 and "<abcde>" fails at 6.
      if (state_ != State::Text && ++length_ > most_) return false;
    }
    return true;
  }

 private:
  enum class State { Text, Open, Bang, Tag, Quoted, Comment, Instruction, CData };
  // Follows quotes inside a tag, because a '>' within an attribute value does not end it. Only the
  // quote character that opened the value closes it.
  void Step(char ch) {
    if (state_ == State::Quoted) {
      if (ch == quote_) state_ = State::Tag;
    } else if (ch == '"' || ch == '\'') {
      state_ = State::Quoted, quote_ = ch;
    } else if (ch == '>') {
      state_ = State::Text;
    }
  }
  std::uint64_t most_;
  State state_ = State::Text;
  std::uint64_t length_ = 0;
  std::string seen_;
  char quote_ = '"';
};

// One workbook read: its limits, the cancel poll and the bytes unpacked
// from all parts so far. The parts are read on one thread.
struct ReadContext {
  // A copy of the caller's limits, whereas `progress` below only points at the caller's function
  // and is valid for the length of the call.
  SheetLimits limits;
  const SheetProgress* progress = nullptr;
  std::uint64_t unpacked = 0;
};
// One per thread, so workbooks read at the same time on different threads do not add to each
// other's byte count.
thread_local ReadContext tRead;

std::string TooLarge(const std::string& name) {
  return "het werkboek pakt uit tot meer dan " + SizeText(tRead.limits.unpackedBytes) + " (bij onderdeel " + name +
         "); zo'n werkboek wordt niet ingelezen";
}

EntryResult ParseEntry(zip_t* z, const std::string& name, XmlEvents& events, std::string& why) {
  // A stated size beyond the limit is refused before anything is unpacked;
  // a stated size is never trusted otherwise: the bytes really unpacked are
  // counted, over all parts of the package together.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0) return EntryResult::Missing;
  // The subtraction cannot wrap: a part that takes the count past the limit ends the whole read.
  // With a limit of 100 and 60 already unpacked, a stated size of 50 is refused because only 40
  // are left.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > tRead.limits.unpackedBytes - tRead.unpacked) {
    why = TooLarge(name);
    return EntryResult::Failed;
  }
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) return EntryResult::Missing;
  XML_Parser p = XML_ParserCreateNS(nullptr, ':');
  XML_SetUserData(p, &events);
  XML_SetElementHandler(
      p,
      [](void* u, const char* n, const char** a) {
        auto* e = static_cast<XmlEvents*>(u);
        // expat may go on delivering events from the same block after a callback has set `stop`;
        // they are dropped here and in the other handlers.
        if (e->start && e->stop.empty()) e->start(LocalName(n), a);
      },
      [](void* u, const char* n) {
        auto* e = static_cast<XmlEvents*>(u);
        if (e->end && e->stop.empty()) e->end(LocalName(n));
      });
  XML_SetStartDoctypeDeclHandler(p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* e = static_cast<XmlEvents*>(u);
    if (e->stop.empty()) e->stop = std::string(kDoctypeStop);
  });
  // expat may deliver the text of one element in several pieces, so the text callbacks must append
  // and leave any interpretation to the end of the element.
  XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) {
    auto* e = static_cast<XmlEvents*>(u);
    if (e->text && e->stop.empty()) e->text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  std::vector<char> buffer(1 << 16);
  MarkupBound markup(tRead.limits.markupBytes);
  EntryResult result = EntryResult::Ok;
  for (;;) {
    // Polled before each block of at most 64 KB, so a cancel takes effect within a large part too.
    // Both the pointer and the function it points at may be empty.
    if (tRead.progress && *tRead.progress && !(*tRead.progress)(tRead.unpacked)) {
      why = std::string(kSheetReadStopped);
      result = EntryResult::Failed;
      break;
    }
    const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
    if (n < 0) {
      why = "onderdeel " + name + " is beschadigd";
      result = EntryResult::Failed;
      break;
    }
    // Counted and checked before the block is parsed, so bytes over the limit never reach the
    // callbacks.
    tRead.unpacked += static_cast<std::uint64_t>(n);
    if (tRead.unpacked > tRead.limits.unpackedBytes) {
      why = TooLarge(name);
      result = EntryResult::Failed;
      break;
    }
    if (!markup.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      why = "onderdeel " + name + " bevat een element of opmerking van meer dan " + SizeText(tRead.limits.markupBytes) +
            "; zo'n werkboek wordt niet ingelezen";
      result = EntryResult::Failed;
      break;
    }
    // A read of 0 bytes is still passed on, as the final call: only then can expat report a part
    // that breaks off halfway. That is why the loop ends on n == 0 further down and not right
    // after the read.
    const bool parsed = XML_Parse(p, buffer.data(), static_cast<int>(n), n == 0) != XML_STATUS_ERROR;
    // Tested before the parse error, since the same block may hold both and the declaration is the
    // reason to report.
    if (events.stop == kDoctypeStop) {
      why = "onderdeel " + name +
            " bevat een documenttypedeclaratie (DOCTYPE), die een werkboek niet hoort te hebben; zo'n werkboek "
            "wordt niet ingelezen";
      result = EntryResult::Failed;
      break;
    }
    if (!parsed) {
      const XML_Error code = XML_GetErrorCode(p);
      why = "onderdeel " + name + " is geen geldige XML: " + std::string(XmlFaultText(code)) + " op regel " +
            std::to_string(XML_GetCurrentLineNumber(p)) + ", kolom " +
            std::to_string(XML_GetCurrentColumnNumber(p) + 1) + " (melding van de XML-lezer: " +
            XML_ErrorString(code) + ")";
      result = EntryResult::Failed;
      break;
    }
    if (!events.stop.empty()) {
      why = events.stop;
      result = EntryResult::Failed;
      break;
    }
    if (n == 0) break;
  }
  // The failures above leave the loop with break and not with return, so that the parser and the
  // entry are released here.
  XML_ParserFree(p);
  zip_fclose(f);
  return result;
}

// The size of a sheet; a reference beyond it is no cell of a workbook.
constexpr std::int64_t kMaxRows = 1048576;
// The last column is "XFD": 24 * 676 + 6 * 26 + 4 = 16384.
constexpr std::int64_t kMaxColumns = 16384;

// "AB12" to row 11 and column 27 (from 0).
bool ParseReference(std::string_view ref, std::int64_t& row, std::int64_t& col) {
  // Letters count in base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28, column 27 from 0. The loop
  // stops once the value passes kMaxColumns, so a long run of letters cannot overflow.
  std::size_t i = 0;
  std::int64_t c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= kMaxColumns) c = c * 26 + (ref[i++] - 'A' + 1);
  std::int64_t r = 0;
  const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  // The whole reference must be used up, so "A1:B2" and "A1x" fail, as do "12" (no letters) and
  // "A0". On failure `row` and `col` keep the values the caller gave them.
  if (c == 0 || c > kMaxColumns || res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r < 1 || r > kMaxRows)
    return false;
  row = r - 1;
  col = c - 1;
  return true;
}

// from_chars ignores the locale but refuses a leading '+', hence the trimming. " +12.5 " gives
// 12.5; "12,5", an empty text, an overflow, "nan" and "inf" give nothing.
std::optional<double> ParseDouble(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '+')) t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  double v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Strings of the workbook write characters XML cannot carry as "_xHHHH_"
// (a line end as "_x000D_"); "_x005F_" escapes an underscore.
std::string DecodeEscapes(std::string text) {
  std::size_t at = text.find("_x");
  if (at == std::string::npos) return text;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = text.find("_x", at + 1)) {
    // `at < from` skips an underscore that the previous escape already used up. In "_x005F_x000D_"
    // the first seven characters become "_" and the match at 6 lies before `from` (7), so the
    // result is the literal "_x000D_" and not a line end.
    if (at < from || at + 7 > text.size() || text[at + 6] != '_' ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at + 2), text.begin() + static_cast<std::ptrdiff_t>(at + 6), IsHex))
      continue;
    // stoul cannot throw here, as the four characters were just checked to be hexadecimal.
    const unsigned code = static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
    if (code >= 0xD800 && code <= 0xDFFF) continue;  // half a character: kept as written
    out.append(text, from, at - from);
    AppendUtf8(out, code);
    from = at + 7;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// Resolves a relationship target against the folder of its source part.
std::string PartPath(std::string_view folder, std::string_view target) {
  // A target with a leading slash counts from the package root, while entry names in the archive
  // have no such slash.
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  std::string path(folder);
  while (target.substr(0, 3) == "../") {
    target.remove_prefix(3);
    // The search starts before the closing slash of the folder: "xl/worksheets/" with
    // "../styles.xml" gives "xl/styles.xml". A "../" at the root leaves the path empty.
    const auto slash = path.find_last_of('/', path.size() >= 2 ? path.size() - 2 : 0);
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }
  return path + std::string(target);
}

// Relationship targets of a part by id, and the first target by type suffix.
struct Relations {
  std::map<std::string, std::string> byId;
  std::map<std::string, std::string> byType;
};

// A relations part that is absent is no error: `rels` stays empty and the caller falls back on the
// usual part names.
std::string ReadRelations(zip_t* z, const std::string& relsName, std::string_view folder, Relations& rels) {
  XmlEvents ev;
  ev.start = [&](std::string_view n, const char** a) {
    if (n != "Relationship") return;
    const char* id = Attribute(a, "Id");
    const char* type = Attribute(a, "Type");
    const char* target = Attribute(a, "Target");
    if (!target) return;
    const std::string path = PartPath(folder, target);
    if (id) rels.byId[id] = path;
    if (type) {
      std::string_view t(type);
      const auto slash = t.rfind('/');
      // Only the last segment of the type is the key, so "officeDocument" is found whatever
      // namespace precedes it. emplace keeps the first target of a type, while byId above keeps
      // the last of a repeated id.
      rels.byType.emplace(std::string(slash == std::string_view::npos ? t : t.substr(slash + 1)), path);
    }
  };
  std::string why;
  if (ParseEntry(z, relsName, ev, why) == EntryResult::Failed) return why;
  return {};
}

// Keeps the closing slash, which PartPath and the default part names need: "xl/workbook.xml" gives
// "xl/".
std::string FolderOf(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string RelsOf(const std::string& part) {
  const auto slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

}  // namespace

std::string ReadXlsxFirstSheet(const std::filesystem::path& file, SheetCells& out, const SheetLimits& limits,
                               const SheetProgress& progress) {
  // Must come before the first ParseEntry: the thread may still hold the count and limits of an
  // earlier workbook.
  tRead = ReadContext{limits, &progress, 0};
  out.clear();
  ZipArchive zip;
  int err = 0;
  zip.z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!zip.z) return "geen XLSX-werkboek (het ZIP-pakket kan niet worden geopend)";
  zip_t* z = zip.z;
  std::string why;
  // Two entries of one name: which of them a reader takes is up to it, so
  // the package says two things at once. Part names ignore letter case.
  {
    std::set<std::string> names;
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
      const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (!name) continue;
      std::string key(name);
      // Folds only the ASCII letters, independent of the locale; other bytes are compared as
      // stored.
      for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (!names.insert(std::move(key)).second)
        return "het pakket bevat onderdeel " + std::string(name) + " twee keer; zo'n werkboek wordt niet ingelezen";
    }
  }

  // The workbook part from the package relations (xl/workbook.xml as a rule).
  Relations root;
  if (!(why = ReadRelations(z, "_rels/.rels", "", root)).empty()) return why;
  std::string workbook = "xl/workbook.xml";
  if (auto it = root.byType.find("officeDocument"); it != root.byType.end()) workbook = it->second;
  Relations wbRels;
  if (!(why = ReadRelations(z, RelsOf(workbook), FolderOf(workbook), wbRels)).empty()) return why;

  bool date1904 = false, calculateOnOpen = false;
  std::string firstSheetId, sheetName;
  {
    XmlEvents ev;
    const auto yes = [](const char* v) { return v && (std::string_view(v) == "1" || std::string_view(v) == "true"); };
    ev.start = [&](std::string_view n, const char** a) {
      if (n == "workbookPr") {
        date1904 = yes(Attribute(a, "date1904"));
      } else if (n == "calcPr") {
        // The writer asks for every formula to be calculated on opening: the
        // values it stored (libraries write 0) are no results.
        calculateOnOpen = yes(Attribute(a, "fullCalcOnLoad"));
      } else if (n == "sheet" && firstSheetId.empty()) {
        // Finds the r:id attribute, the key into the workbook's relations; sheetId is a different
        // number and does not match.
        const char* id = Attribute(a, "id");
        const char* name = Attribute(a, "name");
        firstSheetId = id ? id : "";
        sheetName = name ? name : "";
      }
    };
    const EntryResult r = ParseEntry(z, workbook, ev, why);
    if (r == EntryResult::Missing) return "het werkboek (" + workbook + ") ontbreekt in het pakket";
    if (r == EntryResult::Failed) return why;
  }
  const auto sheetIt = wbRels.byId.find(firstSheetId);
  // Also the outcome when the sheet's id has no relation, for instance because the workbook has no
  // relations part.
  if (firstSheetId.empty() || sheetIt == wbRels.byId.end()) return "het werkboek heeft geen werkblad";

  // Cells refer to these texts by position, counted from 0 in the order of the si elements.
  CellStore shared;
  std::uint64_t sharedBytes = 0;
  {
    std::string part = FolderOf(workbook) + "sharedStrings.xml";
    if (auto it = wbRels.byType.find("sharedStrings"); it != wbRels.byType.end()) part = it->second;
    bool inSi = false, inT = false;
    int phonetic = 0;
    std::string cur;
    XmlEvents ev;
    ev.start = [&](std::string_view n, const char**) {
      if (n == "si") inSi = true, cur.clear();
      else if (n == "rPh") ++phonetic;
      else if (n == "t") inT = true;
    };
    ev.end = [&](std::string_view n) {
      if (n == "si") {
        // An empty si is stored as well; skipping it would shift the index of the strings after
        // it.
        inSi = false;
        if (shared.size() >= limits.sharedStrings) {
          ev.stop = OverSharedCountText(limits);
          return;
        }
        sharedBytes += cur.size();
        if (sharedBytes > limits.sharedBytes) {
          ev.stop = OverSharedBytesText(limits);
          return;
        }
        // Decoded only once the string is complete, because an escape may be split over two text
        // events or two runs.
        shared.push_back(DecodeEscapes(std::move(cur)));
        cur.clear();
      } else if (n == "rPh") {
        --phonetic;
      } else if (n == "t") {
        inT = false;
      }
    };
    ev.text = [&](std::string_view t) {
      // The t elements of a string's rich text runs are joined into one text; those within rPh,
      // which hold a reading aid for the characters, are left out.
      if (!inSi || !inT || phonetic != 0) return;
      if (cur.size() + t.size() > limits.cellBytes) {
        ev.stop = LongSharedText(shared.size() + 1, limits);
        return;
      }
      cur += t;
    };
    // An absent part is accepted here; a cell that then refers to a shared string is reported
    // through badShared.
    if (ParseEntry(z, part, ev, why) == EntryResult::Failed) return why;
  }

  // Indexed by the position of an xf within cellXfs, which is the number a cell carries in its "s"
  // attribute.
  std::vector<DateShow> styleIsDate;
  {
    std::string part = FolderOf(workbook) + "styles.xml";
    if (auto it = wbRels.byType.find("styles"); it != wbRels.byType.end()) part = it->second;
    std::map<int, DateShow> customDate;
    bool inCellXfs = false;
    XmlEvents ev;
    ev.start = [&](std::string_view n, const char** a) {
      if (n == "numFmt") {
        const char* id = Attribute(a, "numFmtId");
        const char* code = Attribute(a, "formatCode");
        if (id && code) customDate[std::atoi(id)] = DateFormatCode(code);
      } else if (n == "cellXfs") {
        // Other lists in the styles part hold xf elements too; counting those would shift the
        // indexes.
        inCellXfs = true;
      } else if (n == "xf" && inCellXfs) {
        const char* id = Attribute(a, "numFmtId");
        const int fmt = id ? std::atoi(id) : 0;
        const auto c = customDate.find(fmt);
        // A format code the workbook defines itself goes before the built-in meaning of the same
        // number.
        styleIsDate.push_back(c != customDate.end() ? c->second : BuiltInDateFormat(fmt));
      }
    };
    ev.end = [&](std::string_view n) {
      if (n == "cellXfs") inCellXfs = false;
    };
    if (ParseEntry(z, part, ev, why) == EntryResult::Failed) return why;
  }

  SheetCells sheet;
  sheet.sheetName = sheetName;
  sheet.calculateOnOpen = calculateOnOpen;
  {
    // Both start one before the first position, so a row or cell without a reference lands on 0
    // and later ones follow their predecessor.
    std::int64_t row = -1, col = -1;
    std::string type, value, inlineText;
    int style = 0;
    bool inCell = false, inV = false, inIs = false, inT = false, formula = false, sawValue = false;
    int phonetic = 0;
    bool badReference = false, badShared = false;
    XmlEvents ev;
    ev.start = [&](std::string_view n, const char** a) {
      if (n == "row") {
        const char* r = Attribute(a, "r");
        row = r ? std::atoll(r) - 1 : row + 1;
        if (row < 0 || row >= kMaxRows) badReference = true;
        col = -1;
      } else if (n == "c") {
        inCell = true;
        const char* ref = Attribute(a, "r");
        std::int64_t r = row, c = col + 1;
        // `r` and `c` start as the next position in the row, which holds if the cell has no
        // reference. A bad position is only flagged and reported after the part has been parsed.
        if (ref ? !ParseReference(ref, r, c) : r < 0 || c >= kMaxColumns) badReference = true;
        row = r;
        col = c;
        const char* t = Attribute(a, "t");
        type = t ? t : "n";
        const char* s = Attribute(a, "s");
        style = s ? std::atoi(s) : 0;
        value.clear();
        inlineText.clear();
        formula = sawValue = false;
      } else if (n == "mergeCell") {
        SheetCells::Range range;
        // Ranges beyond the first 100,000 are left out without an error.
        if (const char* ref = Attribute(a, "ref"); ref && ParseRange(ref, range) && sheet.merged.size() < 100'000)
          sheet.merged.push_back(range);
      } else if (inCell && n == "f") {
        formula = true;
      } else if (inCell && n == "v") {
        // sawValue tells a cell with an empty v element from one without any; `value` alone is
        // empty in both cases.
        inV = sawValue = true;
      } else if (inCell && n == "is") {
        inIs = true;
      } else if (inIs && n == "rPh") {
        ++phonetic;
      } else if (inIs && n == "t") {
        inT = true;
      }
    };
    ev.text = [&](std::string_view t) {
      // Text outside v and t, such as that of a formula, has no destination and is dropped.
      std::string* into = inV ? &value : inT && phonetic == 0 ? &inlineText : nullptr;
      if (!into) return;
      if (into->size() + t.size() > limits.cellBytes) {
        ev.stop = LongCellText(CellName(row, col), limits);
        return;
      }
      *into += t;
    };
    ev.end = [&](std::string_view n) {
      if (n == "v") inV = false;
      else if (n == "t") inT = false;
      else if (n == "rPh") --phonetic;
      else if (n == "is") inIs = false;
      else if (n == "c" && inCell) {
        inCell = false;
        std::string text;
        bool numberCell = false, noDate = false;
        if (type == "s" && !value.empty()) {
          // A reference to a string the workbook lacks is no empty cell.
          std::string_view v(value);
          while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
          while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
          std::size_t index = 0;
          const auto res = std::from_chars(v.data(), v.data() + v.size(), index);
          if (res.ec == std::errc() && res.ptr == v.data() + v.size() && index < shared.size())
            text = std::string(shared[index]);
          else
            badShared = true;
        } else if (type == "inlineStr") {
          text = DecodeEscapes(inlineText);
        } else if (type == "str") {
          text = value;
        } else if (type == "e") {
          text = value;
        } else if (type == "b") {
          text = BooleanText(TrimView(value) == "1" || TrimView(value) == "true");
        } else if (type == "d") {
          // Keeps the date of an ISO date and time: "2024-03-15T00:00:00" becomes "2024-03-15".
          text = value.substr(0, 10);
        } else if (type == "n") {
          if (const auto number = ParseDouble(value)) {
            const DateShow show = style >= 0 && static_cast<std::size_t>(style) < styleIsDate.size()
                                      ? styleIsDate[static_cast<std::size_t>(style)]
                                      : DateShow{};
            const bool isDate = show.kind != DateShow::None;
            // When the serial number yields no date, the cell shows the plain number and is listed
            // as NoDate further down, not among the numbers.
            const auto date = isDate ? SerialDateText(*number, date1904, show) : std::nullopt;
            text = date ? *date : CellNumberText(*number);
            noDate = isDate && !date;
            numberCell = !isDate;
          } else {
            text = value;  // "NaN" and the like are no 0
          }
        }
        // Must precede the casts: after a bad reference the position may be negative or beyond the
        // sheet. Nothing more is stored, as the read will fail anyway.
        if (badReference) return;
        const SheetCells::Place place{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
        // A formula whose value its writer never calculated is no empty cell
        // nor a 0: it is named when its value is needed. That is one without
        // a value, one with an empty value (a calculated empty text says
        // so by its type "str"), and every formula of a workbook that asks
        // to be calculated on opening. It stays in the table as an empty
        // text, so that its row and column are there to be mapped.
        const bool unvalued = formula && (calculateOnOpen || (inlineText.empty() && (!sawValue || (value.empty() && type != "str"))));
        // So a formula with an empty v counts as unvalued when its type is "n", but not when it is
        // "str", unless the workbook asks for calculation on opening. Clearing the flags keeps the
        // cell out of `numbers` and `held`.
        if (unvalued) {
          sheet.unvalued.push_back(place);
          value.clear(), inlineText.clear(), text.clear();
          numberCell = noDate = false;
        }
        // Booleans ("b") and errors ("e") are no empty cells, nor values.
        const bool held = (type == "b" || type == "e") && !unvalued;
        // Cells that carry only a style are dropped here and do not count towards the limit.
        if (unvalued || !value.empty() || !inlineText.empty() || held) {
          if (sheet.size() >= limits.cells) {
            ev.stop = OverCellsText(limits);
            return;
          }
          if (held) {
            if (text.empty()) text = type == "e" ? "#FOUT" : BooleanText(false);
            sheet.held.push_back({place, type == "e" ? SheetCells::HeldKind::Error : SheetCells::HeldKind::Boolean});
          } else if (noDate) {
            sheet.held.push_back({place, SheetCells::HeldKind::NoDate});
          } else if (numberCell) {
            sheet.numbers.push_back(place);
          }
          sheet.Add(place.row, place.col, text);
          // The memory estimate runs once per 4096 stored cells; the check after the parse covers
          // the remainder.
          if ((sheet.size() & 4095) == 0 && OverMemory(sheet, sharedBytes, shared.size(), limits))
            ev.stop = OverMemoryText(limits);
        }
      }
    };
    const EntryResult r = ParseEntry(z, sheetIt->second, ev, why);
    if (r == EntryResult::Missing) return "het eerste werkblad (" + sheetIt->second + ") ontbreekt in het pakket";
    if (r == EntryResult::Failed) return why;
    // Comes after the parse result, so damage to the part or an exceeded limit is reported first.
    if (badReference) return "het eerste werkblad heeft een ongeldige celverwijzing";
    if (badShared) return "het eerste werkblad verwijst naar een gedeelde tekst die niet in het werkboek staat";
    if (OverMemory(sheet, sharedBytes, shared.size(), limits)) return OverMemoryText(limits);
  }
  // `out` is filled only here, so it stays empty on each of the error returns above.
  out = std::move(sheet);
  return {};
}

}  // namespace sorvex::manualimport
