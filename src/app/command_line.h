#pragma once
// The batch conversion run when the program is started with arguments:
//   <input file>   -e <type> -o <output file>
//   <input folder> -e <type> -m <output file>
// It reads the input into the working database with the readers of an
// interactive import, writes the import summary and writes the output, all
// on the calling thread and without a display.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

class RAVavide;


namespace sorvex::app {

// Exit statuses of the conversion.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // nothing (or nothing usable) was written
inline constexpr int kExitUsage = 2;       // the arguments hold no conversion
inline constexpr int kExitWithErrors = 3;  // written, but the error report holds rows

// The argument text: the arguments joined by single blanks, every double
// quote removed (not trimmed).
std::string sArgumenten(int argc, const char* const* argv);

struct CommandLine {
  enum class Form { None, File, Folder } form = Form::None;
  std::string input, outputType, output;
};

// Splits the trimmed argument text at the first " -e ", " -o " and " -m "
// (any case). " -o " wins over " -m "; a second marker before " -e " gives
// no form.
CommandLine ParseCommandLine(std::string_view text);

// A lone path of an existing file and nothing else: the program is opened
// with that file (as from the file manager) instead of converting.
bool IsFileToOpen(std::string_view text);

// Runs the conversion with a fresh engine object against the data folder
// DECLenFUNCTIES::fappDATA and returns the exit status; messages and the
// error report go to err.
int CommandlineExecute(const CommandLine& cl, RAVavide& engine, std::ostream& err);

// What the program does with a non-empty argument text that is not a file
// to open: prepares the data folder and settings, converts, and answers the
// exit status.
int RunCommandLine(std::string_view text, std::ostream& err);

inline constexpr const char* kUsage =
    "Gebruik: sorvex <auditfile> -e <type> -o <uitvoerbestand>\n"
    "     of: sorvex <map met auditfiles> -e <type> -m <uitvoerbestand>\n"
    "Uitvoertypen: ADF10, XAF20, XAF31, XAF32, EXCEL, 96, CSV00, DBASE.\n"
    "Met alleen een bestandsnaam opent Sorvex dat bestand.";

}  // namespace sorvex::app
