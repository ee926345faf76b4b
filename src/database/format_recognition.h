#pragma once
// Tells an input file's format from its first bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::database {

// Bytes of the root element and after it that the content marks are sought in.
inline constexpr std::size_t kRecognitionSampleSize = 5000;

// Why a file has no root element to recognise, when its head tells.
enum class HeadProblem {
  None,              // no XML, or not looked at
  Empty,             // 0 bytes
  Blank,             // white space only
  BomOnly,           // a byte-order mark (and white space) only
  DeclarationOnly,   // an XML declaration (comments, a document type) and no element
  NoElement,         // comments or processing instructions and no element
  CutBeforeRoot,     // ends inside the declaration, a comment or the document type
  CutInRootTag,      // ends inside the first element's start tag
  BrokenBeforeRoot,  // not well-formed before its first element
};

struct Recognition {
  std::string code;      // format code, "00" when not recognised
  std::string mainType;  // "FIN", "SAL", "POS" or "RIT"; empty with "00"
  // With "00" and no root element: why, and where (from 1) the file ends or
  // breaks; cutName is the name of the start tag the file ends in.
  HeadProblem problem = HeadProblem::None;
  std::string cutName;
  std::int64_t line = 0, column = 0;
};

inline constexpr std::string_view kNotRecognised = "Bestand werd niet herkend als een auditfile!";
// The sentence that says what a file without a root element is, naming the
// file as `name`; empty when the head tells nothing (HeadProblem::None).
std::string HeadProblemText(const Recognition& r, std::string_view name);
// What the user is told about a file that was not recognised ("00"): the
// head's problem when it has one, else kNotRecognised followed by the name.
std::string NotRecognisedMessage(const Recognition& r, std::string_view name);

// The mark of XAF 4.0. A file whose root's namespace holds it is taken for
// XAF 4.0, and the reader takes any namespace that holds it for XAF 4.0's,
// so that every file recognised as XAF 4.0 is also read as one (the
// published namespace ends in it; files also write it with a "/" after it).
inline constexpr std::string_view kXaf4Mark = "structures/XmlauditfileXAF_4.0";
bool HoldsXaf4Mark(std::string_view text);

// A namespace of SAF-T (the OECD's and the national ones, such as
// "urn:StandardAuditFile-Taxation-Financial:NO" and
// "urn:OECD:StandardAuditFile-Tax:PT_1.04_01", and Romania's D406). The
// SAF-T reader reads a root in these only.
bool IsSaftNamespace(std::string_view ns);

// A byte-order mark is passed over. The flat layout is told by its first
// bytes; an XML file by its root element's name and namespace, found by an
// XML parser (so a declaration, comments, processing instructions and a
// document type with its internal subset are passed over as XML defines
// them, whatever their literals hold), and for the formats without a
// namespace by marks in the sample after the root. Markers are compared as
// single bytes, ignoring the case of ASCII letters. A sample is taken as the
// whole file.
Recognition RecogniseSample(std::string_view sample);
// Reads up to the root element and the sample size after it, however long
// the prolog; a missing or unreadable file gives "00".
Recognition RecogniseFile(const std::filesystem::path& file);

// UTF-16 files are not read (their markers are never found, since they are
// compared as single bytes). A file that begins with a UTF-16 byte-order mark,
// with "<" and "?" each beside a zero byte, or with six printable ASCII
// characters each beside a zero byte, is told apart from a file of
// an unknown kind so that the user learns how to convert it.
bool LooksLikeUtf16(std::string_view sample);
bool IsUtf16File(const std::filesystem::path& file);
inline constexpr std::string_view kUtf16NotRead =
    "Dit bestand is opgeslagen als UTF-16; Sorvex leest geen UTF-16-bestanden. "
    "Zet het bestand eerst om naar UTF-8, bijvoorbeeld met \"iconv -f UTF-16 -t UTF-8 invoer.xaf > uitvoer.xaf\" "
    "of door het in een teksteditor op te slaan als UTF-8, verander in de eerste regel encoding=\"UTF-16\" in "
    "encoding=\"UTF-8\" en lees het daarna opnieuw in.";

}  // namespace sorvex::database
