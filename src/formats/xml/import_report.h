#pragma once
// The blocks the streaming import adds to the error report. Each block sets
// ErrorModule::bIsError.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::xmlimport {

struct ParserFailure {
  int errorNumber = 0;  // expat's error code
  std::string message;  // expat's own text
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string window;  // the bytes around the failure, as the parser saw them
  bool cutOff = false;   // the parser gave up at the end of the file: it stops before its root closes
  std::string rootName;  // the file's first element as written; empty when it has none
  std::string headProblem;  // cut off without a root: what the file's head is ("leeg", ...)
};

// The column (from 1) just after the last character of a file's last line,
// counting characters as the parser does: UTF-8 sequences as one, else bytes.
// Line breaks are "\r\n", "\r" and "\n". 1 for a file that cannot be read.
std::int64_t ColumnAfterLastCharacter(const std::filesystem::path& file, bool utf8);

// Expat's error code in Dutch, for the report.
std::string ExpatErrorText(int errorNumber);

// The bytes shown around a failure at position p of the chunk: 60 bytes from
// p - 30 when p is greater than 30, else 30 bytes from p; never past the chunk.
std::string ErrorWindow(std::string_view chunk, std::int64_t p);
// True for the formats whose files carry citizen service numbers (payroll,
// point of sale, trips): their error windows are masked.
bool CarriesPersonalNumbers(std::string_view adfType);
// ErrorWindow with every digit of a run of kMaskedDigitRun or more digits
// turned into "*"; a run is measured in the whole chunk, so one cut by the
// window's edge is masked too.
inline constexpr std::size_t kMaskedDigitRun = 8;
std::string MaskedErrorWindow(std::string_view chunk, std::int64_t p);

void ReportParserFailure(std::string_view adfType, const ParserFailure& failure, const std::filesystem::path& file);
// A file whose root element `rootName` is never closed: a failed read.
void ReportMissingEndTag(std::string_view adfType, std::string_view rootName, const std::filesystem::path& file);
void ReportMissingFile(std::string_view adfType, const std::filesystem::path& file);
void ReportUnreadableFile(std::string_view adfType, const std::filesystem::path& file);
void ReportDatabaseNotOpened(std::string_view adfType, const std::filesystem::path& database,
                             std::string_view message);
// A database error in words for the user: a full disk in Dutch ("De schijf
// is vol: ..."), other errors as the database gave them.
std::string StoreFailureText(int code, std::string_view message);
void ReportStoreFailure(std::string_view adfType, int code, std::string_view message,
                        const std::filesystem::path& file);
void ReportStoreFailure(std::string_view adfType, const std::exception& e, const std::filesystem::path& file);
// A file that parsed but is not an audit file of its format, or one that
// the reader refused: `message` says why.
void ReportUnreadableContent(std::string_view adfType, std::string_view message, const std::filesystem::path& file);
void ReportCancelled(std::string_view adfType, const std::filesystem::path& file);

std::string Base64(std::string_view bytes);

}  // namespace sorvex::xmlimport
