#pragma once
// Anonymisation of the loaded administration: the identifying texts of the
// working database overwritten with fixed placeholders, by group.
#include <array>
#include <filesystem>
#include <string>

namespace sorvex::tools {

// The groups in the order of the window's check boxes.
enum class AnonGroup { Header, Relations, Descriptions, LedgerNames, JournalBanks };
inline constexpr std::size_t kAnonGroups = 5;
using AnonChoice = std::array<bool, kAnonGroups>;

// Uncompacted: the change is committed, but freed pages may still hold old
// text (the file could not be rewritten). NamesLeft: a form of the input's
// folder or file name was still found in a cell after the replacement;
// nothing is changed. NamesLeftInFile: the change is committed, but such a
// form is still in the file's bytes.
enum class AnonEnd { Done, NoDatabase, Failed, Uncompacted, NamesLeft, NamesLeftInFile };

struct AnonOutcome {
  AnonEnd end = AnonEnd::Done;
  // The database's message when Failed or Uncompacted; the places found,
  // one a line, when NamesLeft or NamesLeftInFile.
  std::string error;
};

// The message after a run that committed.
extern const char* const kAnonDone;
// The starts of the messages when a form of the input's names was found
// again; the places follow, one a line.
extern const char* const kAnonNamesLeft;
extern const char* const kAnonNamesLeftInFile;

// A Dutch IBAN of the placeholder bank "INGB" with the given ten-digit
// account number and its check digits.
std::string PlaceholderIban(std::int64_t account);

// Runs the chosen groups on data.sqlite in one transaction: all of it or,
// when any statement fails, nothing. With the header group, every form of
// the input's paths, folder and file names is replaced in every table, and
// then looked for again in every cell and in the file's bytes. Tables the loaded kind of data lacks
// are skipped. Afterwards the result cache is dropped and the file is
// rewritten, so no old text stays in freed pages.
AnonOutcome Anonymise(const std::filesystem::path& data, const AnonChoice& groups);

}  // namespace sorvex::tools
