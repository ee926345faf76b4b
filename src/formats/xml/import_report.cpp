/*
 * Writes the blocks that tell why an import failed: parser errors, cut off, missing or unreadable
 * files, database errors and cancelling. Each Report function opens with heading, which also sets
 * the global error flag, and closes with a row of dashes, so the blocks stay apart in the report.
 * The other functions prepare what such blocks show: the text around an error position, with or
 * without long numbers masked, its base64 form, the column at the end of a file, and wording for
 * error codes. Nothing is kept between calls.
 */
#include "formats/xml/import_report.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/text_utilities.h"

namespace sorvex::xmlimport {

namespace {

constexpr std::string_view kFileLabel = "Bestand               : ";

void heading(std::string_view adfType) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", adfType, DeclaratiesADF::sADFsoftware.get());
}

void row(std::string_view text) { ErrorModule::AddERRORrow(text); }

// Only the name of the file goes into the report, without its directories.
void fileRow(const std::filesystem::path& file) {
  row(std::string(kFileLabel) + file.filename().string());
}

}  // namespace

std::string Base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Four characters for each started group of three bytes, plus one for the zero that
  // EVP_EncodeBlock writes at the end. Five bytes need 4 * 2 + 1 = 9; the call returns 8 and the
  // resize drops the zero. The length is passed as an int, so the input has to fit in one.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Beyond position 30 the window runs from 30 bytes before it to 30 after: p = 100 gives bytes 70
// to 129. Up to 30 it starts at p itself and takes 30 bytes: p = 10 gives 10 to 39. It counts
// bytes, so a multibyte character can be cut at either edge.
std::string ErrorWindow(std::string_view chunk, std::int64_t p) {
  const auto size = static_cast<std::int64_t>(chunk.size());
  std::int64_t from = p > 30 ? p - 30 : p;
  const std::int64_t length = p > 30 ? 60 : 30;
  // A negative position becomes 0, and a start past the end becomes the end, which gives an empty
  // window instead of a substr that throws.
  from = std::clamp<std::int64_t>(from, 0, size);
  const std::int64_t to = std::min(size, from + length);
  return std::string(chunk.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

bool CarriesPersonalNumbers(std::string_view adfType) {
  return EqualsNoCase(adfType, "XAS") || EqualsNoCase(adfType, "XAA") || EqualsNoCase(adfType, "XAR");
}

// Digit runs are measured in the whole chunk and not in the window. A nine-digit number of which
// only two digits fall inside the window still counts as nine, so the edge cannot make a long
// number look short.
std::string MaskedErrorWindow(std::string_view chunk, std::int64_t p) {
  std::string window = ErrorWindow(chunk, p);
  if (window.empty()) return window;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Where the window starts in the chunk (as ErrorWindow chooses it).
  const std::size_t from = static_cast<std::size_t>(
      std::clamp<std::int64_t>(p > 30 ? p - 30 : p, 0, static_cast<std::int64_t>(chunk.size())));
  std::size_t i = 0;
  while (i < window.size()) {
    if (!isDigit(window[i])) {
      ++i;
      continue;
    }
    std::size_t start = from + i, end = from + i;
    while (start > 0 && isDigit(chunk[start - 1])) --start;
    while (end < chunk.size() && isDigit(chunk[end])) ++end;
    // Turns the end of the run into a place in the window and stops at its edge. With the window
    // at 70 to 129 and digits at 125 to 133, i is 55 and end - from is 64, cut to 60: places 55 to
    // 59 get stars.
    const std::size_t runEndInWindow = std::min(window.size(), end - from);
    if (end - start >= kMaskedDigitRun)
      for (std::size_t k = i; k < runEndInWindow; ++k) window[k] = '*';
    // Jumps past the whole run, so each run is measured once; shorter runs stay readable.
    i = runEndInWindow;
  }
  return window;
}

// The code is the index into the table, so the order must stay that of expat: a text put in or
// taken out halfway would shift the meaning of all codes after it.
std::string ExpatErrorText(int n) {
  // Expat's codes (XML_Error) that a read can meet, numbered as expat does.
  static constexpr std::string_view kTexts[] = {
      "geen fout",
      "onvoldoende geheugen",
      "syntaxfout",
      "geen enkel element gevonden",
      "ongeldig teken of misvormde tag",
      "niet afgesloten tag, commentaar of declaratie",
      "onvolledig teken (de bytes houden midden in een teken op)",
      "begin- en eindtag horen niet bij elkaar",
      "attribuut komt twee keer voor",
      "tekst na het afsluitende hoofdelement",
      "ongeldige verwijzing naar een parameter-entiteit",
      "verwijzing naar een niet gedefinieerde entiteit",
      "entiteit verwijst naar zichzelf",
      "asynchrone entiteit",
      "verwijzing naar een ongeldig tekennummer",
      "verwijzing naar een binaire entiteit",
      "verwijzing naar een externe entiteit in een attribuut",
      "XML-declaratie staat niet aan het begin van het bestand",
      "onbekende tekencodering",
      "de tekens passen niet bij de opgegeven tekencodering",
      "niet afgesloten CDATA-sectie",
      "fout bij het verwerken van een externe entiteit",
      "het document is niet zelfstandig (standalone)",
      "onverwachte toestand van de parser",
      "entiteit gedeclareerd in een parameter-entiteit",
      "deze mogelijkheid vraagt DTD-ondersteuning",
      "instelling kan tijdens het lezen niet meer veranderen",
      "namespace-voorvoegsel is niet gedeclareerd",
      "een namespace-voorvoegsel mag niet worden opgeheven",
      "onvolledige parameter-entiteit",
      "misvormde XML-declaratie",
      "misvormde tekstdeclaratie",
      "ongeldige tekens in de public id",
      "de parser is gepauzeerd",
      "de parser was niet gepauzeerd",
      "het lezen is afgebroken",
      "het lezen was al klaar",
      "een parameter-entiteit kan niet worden gepauzeerd",
      "het voorvoegsel xml hoort bij een andere namespace",
      "het voorvoegsel xmlns is gereserveerd",
      "een gereserveerde namespace mag geen ander voorvoegsel krijgen",
      "ongeldig argument",
      "geen buffer voor de parser",
      "te veel tekst uit entiteiten (mogelijk een aanval met geneste entiteiten)",
  };
  // A negative code, or one past the table, gets the general text.
  if (n >= 0 && static_cast<std::size_t>(n) < std::size(kTexts)) return std::string(kTexts[n]);
  return "onbekende XML-fout";
}

void ReportParserFailure(std::string_view adfType, const ParserFailure& f, const std::filesystem::path& file) {
  heading(adfType);
  row("Foutcode / naam        : " + std::to_string(f.errorNumber) + "  --->  " + f.message);
  row("Regel / kolom              : " + std::to_string(f.line) + "    /   " + std::to_string(f.column));
  row("");
  row("Regel met fout leesbaar en als base64:");
  row(DECLenFUNCTIES::sCleanUFT8(f.window));
  row("");
  // The row above holds the window after cleaning; this one keeps its exact bytes, so that the
  // character that broke the parser can still be found.
  row(Base64(f.window));
  row("");
  // The same numbers as in ExpatErrorText: 2 a syntax error, 4 an invalid character or tag, 7 tags
  // that do not match. For other codes the message above has to do.
  switch (f.errorNumber) {
    case 2:
      row("Er is een fout opgetreden doordat syntax fout in het XAF bestand zit");
      row("");
      break;
    case 4:
      row("Er is een fout opgetreden doordat een niet toegestaan teken is gebruikt in de auditfile of XML tags "
          "zijn misvormd. Probeer de optie om speciale tekens te verwijderen bij import! De import is afgebroken.");
      row("");
      break;
    case 7:
      row("Bronbestand is corrupt en kan daarom niet worden ingelezen! De import is afgebroken.");
      row("");
      break;
    default: break;
  }
  // Without a root name there is no element to call unclosed, so headProblem is shown, or a
  // general text when that is empty. With one, the row names the place where the file stops and
  // the element left open.
  if (f.cutOff) {
    if (f.rootName.empty())
      row(f.headProblem.empty() ? std::string("Het bestand bevat geen enkel XML-element: het is leeg of afgekapt.")
                                : f.headProblem);
    else
      row("Het bestand houdt op bij regel " + std::to_string(f.line) + ", kolom " + std::to_string(f.column) +
          " voordat het hoofdelement <" + f.rootName + "> is afgesloten: het bestand is afgekapt.");
    row("Een afgekapt bestand is geen auditfile; er is niets van ingelezen en de vorige werkdatabase blijft staan.");
    row("");
  }
  fileRow(file);
  row(ErrorModule::kDashes);
}

// Counts the characters after the last line break and adds one: "ab", a line break and "cd" give
// 3. A file that is empty or ends in a line break gives 1, as does one that cannot be opened.
std::int64_t ColumnAfterLastCharacter(const std::filesystem::path& file, bool utf8) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return 1;
  // Backwards from the end, a block at a time, to the last line break.
  std::int64_t end = static_cast<std::int64_t>(in.tellg());
  std::int64_t characters = 0;
  constexpr std::int64_t kBlock = 1 << 16;
  std::string block;
  while (end > 0) {
    // Reads at most 65536 bytes at a time: a file of 100000 bytes without line breaks is read from
    // 34464 to the end, then from 0 to 34464.
    const std::int64_t from = std::max<std::int64_t>(0, end - kBlock);
    block.resize(static_cast<std::size_t>(end - from));
    in.seekg(from);
    if (!in.read(block.data(), static_cast<std::streamsize>(block.size()))) return characters + 1;
    for (std::size_t i = block.size(); i-- > 0;) {
      const char c = block[i];
      if (c == '\n' || c == '\r') return characters + 1;
      // In UTF-8 the bytes of the form 10xxxxxx continue a character and are not counted: of "é"
      // (C3 A9) only C3 counts. Each byte is judged by itself, so a character split over two
      // blocks still counts once.
      if (!utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    end = from;
  }
  return characters + 1;
}

void ReportMissingEndTag(std::string_view adfType, std::string_view rootName, const std::filesystem::path& file) {
  heading(adfType);
  row("Auditfile mist de afsluitende </" + std::string(rootName.empty() ? "auditfile" : rootName) +
      "> tag: het bestand is afgekapt en wordt niet ingelezen.");
  row("");
  fileRow(file);
  row(ErrorModule::kDashes);
}

void ReportMissingFile(std::string_view adfType, const std::filesystem::path& file) {
  heading(adfType);
  row("Het bestand bestaat niet of is geen bestand. Er is niets ingelezen.");
  row("");
  fileRow(file);
  row(ErrorModule::kDashes);
}

void ReportUnreadableFile(std::string_view adfType, const std::filesystem::path& file) {
  heading(adfType);
  row("Het bestand kon niet worden gelezen. De import is afgebroken.");
  row("");
  fileRow(file);
  row(ErrorModule::kDashes);
}

void ReportDatabaseNotOpened(std::string_view adfType, const std::filesystem::path& database,
                             std::string_view message) {
  heading(adfType);
  row("De werkdatabase kon niet worden geopend. Er is niets ingelezen.");
  row("Databasefout: " + std::string(message));
  row("");
  // Unlike fileRow, this gives the whole path.
  row("Database               : " + database.string());
  row(ErrorModule::kDashes);
}

// SQLite keeps the primary code in the low byte of an extended one, hence the mask: 778 & 0xff is
// 10 and gets the text for a failed write. Other codes, 0 among them, leave the wording to
// FullDiskText, which gets only the message.
std::string StoreFailureText(int code, std::string_view message) {
  // SQLite's primary codes: 13 full, 10 an input/output error (the form a
  // full disk takes when the file system refuses a write).
  if ((code & 0xff) == 13)
    return "De schijf is vol: de werkdatabase kon niet verder groeien (" + std::string(message) + ")";
  if ((code & 0xff) == 10)
    return "De werkdatabase kon niet worden geschreven; mogelijk is de schijf vol (" + std::string(message) + ")";
  return ErrorModule::FullDiskText(message);
}

void ReportStoreFailure(std::string_view adfType, int code, std::string_view message,
                        const std::filesystem::path& file) {
  heading(adfType);
  row("Foutcode / naam        : " + std::to_string(code) + "  --->  " + StoreFailureText(code, message));
  row("");
  row("Bij het opslaan van de gegevens in de werkdatabase is een fout opgetreden. De import is afgebroken;");
  row("de gegevens van dit bestand zijn niet opgeslagen.");
  row("");
  // An empty path means that there is no file to name, so the row is left out.
  if (!file.empty()) fileRow(file);
  row(ErrorModule::kDashes);
}

// The cast of a pointer gives null for other exceptions instead of throwing; those are reported
// with code 0, so that only their message decides the text.
void ReportStoreFailure(std::string_view adfType, const std::exception& e, const std::filesystem::path& file) {
  const auto* dbError = dynamic_cast<const db::Error*>(&e);
  ReportStoreFailure(adfType, dbError ? dbError->code() : 0, e.what(), file);
}

void ReportUnreadableContent(std::string_view adfType, std::string_view message, const std::filesystem::path& file) {
  heading(adfType);
  row(message);
  row("");
  row("De import is afgebroken; de gegevens van dit bestand zijn niet opgeslagen.");
  row("");
  fileRow(file);
  row(ErrorModule::kDashes);
}

// Goes through heading as well, so cancelling by the user also sets the error flag.
void ReportCancelled(std::string_view adfType, const std::filesystem::path& file) {
  heading(adfType);
  row("De import is afgebroken door de gebruiker; de gegevens van dit bestand zijn niet opgeslagen.");
  row("");
  fileRow(file);
  row(ErrorModule::kDashes);
}

}  // namespace sorvex::xmlimport
