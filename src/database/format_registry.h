#pragma once
// Readers and writers of the audit-file formats, keyed by format code. The
// engine object RAVavide looks them up here; a format folder adds itself in
// RegisterBuiltInFormats with one line, so nothing else changes when a
// format arrives. That function is defined above the formats and the export
// writers (src/wiring/builtin_format_table.cpp), the one place that knows
// every reader and writer; this folder only declares it. Codes are compared without regard to case.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class RAVavide;

namespace sorvex::database {

// Reading codes (as recognition returns them).
namespace readcode {
inline constexpr std::string_view kADF = "10";
inline constexpr std::string_view kXAF2 = "20";
inline constexpr std::string_view kXAF3 = "30";
inline constexpr std::string_view kXAF4 = "40";
inline constexpr std::string_view kSAFT = "saft";
inline constexpr std::string_view kFECxml = "fecxml";
inline constexpr std::string_view kXAS = "XAS";
inline constexpr std::string_view kXAA = "XAA";
inline constexpr std::string_view kXAR = "XAR";
inline constexpr std::string_view kUnknown = "00";
}  // namespace readcode

// Writer keys: the writing codes, except that the spreadsheet code "95" is
// split into its two writers, chosen by the ODS setting.
namespace writecode {
inline constexpr std::string_view kADF = "10";
inline constexpr std::string_view kXAF2 = "20";
inline constexpr std::string_view kXAF31 = "31";
inline constexpr std::string_view kXAF32 = "32";
inline constexpr std::string_view kXAF4 = "40";
inline constexpr std::string_view kSpreadsheet = "95";
inline constexpr std::string_view kODS = "ods";
inline constexpr std::string_view kXLSX = "xlsx";
inline constexpr std::string_view kFECflat = "96";
inline constexpr std::string_view kCSV = "97";
inline constexpr std::string_view kGDPdU = "98";
}  // namespace writecode

struct ReadRequest {
  bool addRelationType = false;  // flat audit file: also store the relation's debtor/creditor type
};

// A reader or writer returns true when it finished without failure; failures
// are added to the error report (ErrorModule) by the reader or writer itself.
using ReaderFn = std::function<bool(RAVavide&, const ReadRequest&)>;
using WriterFn = std::function<bool(RAVavide&, std::string_view code)>;

class FormatRegistry {
 public:
  // The process-wide registry, with the built-in formats registered.
  static FormatRegistry& Instance();

  // An empty function removes the entry. Returns the entry it replaced.
  ReaderFn SetReader(std::string_view code, ReaderFn fn);
  WriterFn SetWriter(std::string_view code, WriterFn fn);
  ReaderFn Reader(std::string_view code) const;
  WriterFn Writer(std::string_view code) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, ReaderFn, std::less<>> readers_;
  std::map<std::string, WriterFn, std::less<>> writers_;
};

// Registers every reader and writer that is built into the program.
void RegisterBuiltInFormats(FormatRegistry& registry);

// Puts a reader or writer in place for the life of the object and restores the
// previous one afterwards (tests, and callers that override a format).
class ScopedReader {
 public:
  ScopedReader(std::string_view code, ReaderFn fn);
  ~ScopedReader();
  ScopedReader(const ScopedReader&) = delete;
  ScopedReader& operator=(const ScopedReader&) = delete;

 private:
  std::string code_;
  ReaderFn previous_;
};

class ScopedWriter {
 public:
  ScopedWriter(std::string_view code, WriterFn fn);
  ~ScopedWriter();
  ScopedWriter(const ScopedWriter&) = delete;
  ScopedWriter& operator=(const ScopedWriter&) = delete;

 private:
  std::string code_;
  WriterFn previous_;
};

}  // namespace sorvex::database
