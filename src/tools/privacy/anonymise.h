#pragma once
// Anonymisation of the loaded administration: the identifying texts of the
// working database overwritten with fixed placeholders, by group, and the
// program's own records of the input's path with the header group. No other
// text is changed. Afterwards an independent check (tools/names_left.h)
// looks for the client's names in every text of every table.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/privacy/names_left.h"

namespace sorvex::tools {

// The groups in the order of the window's check boxes.
enum class AnonGroup { Header, Relations, Descriptions, LedgerNames, JournalBanks };
inline constexpr std::size_t kAnonGroups = 5;
using AnonChoice = std::array<bool, kAnonGroups>;

// Uncompacted: the change is committed, but freed pages may still hold old
// text (the file could not be rewritten). NamesLeft: the change is
// committed and the client's name can still be read at the places named
// (in groups left unticked, in other tables). Unchecked: the change is
// committed, but the check afterwards failed.
enum class AnonEnd { Done, NoDatabase, Failed, Uncompacted, NamesLeft, Unchecked };

struct AnonOutcome {
  AnonEnd end = AnonEnd::Done;
  // The database's message when Failed, Uncompacted or Unchecked.
  std::string error;
  // What the check found (NamesLeft, and with Uncompacted).
  NamesLeft left;
};

// The message after a run that committed and left no name to be read.
extern const char* const kAnonDone;
// The headline when a name can still be read (how many places, or that not
// everything could be searched); the places follow it.
std::string AnonNamesLeftHeadline(const NamesLeft& left);

// The message that the window shows for an outcome.
std::string AnonMessage(const AnonOutcome& outcome);

// A Dutch IBAN of the placeholder bank "INGB" with the given ten-digit
// account number and its check digits.
std::string PlaceholderIban(std::int64_t account);

// Runs the chosen groups on data.sqlite in one transaction: all of it or,
// when any statement fails, nothing. The client's names (tools/client_names.h)
// are remembered for the check first, and with the relations group the
// relations' names it overwrites. Tables the loaded kind of data lacks
// are skipped. Afterwards the result cache is dropped, the file is
// rewritten, so no old text stays in freed pages, and the check runs.
AnonOutcome Anonymise(const std::filesystem::path& data, const AnonChoice& groups);

// Called with each step's name as the run reaches it ("begonnen",
// "groep 1" .. "groep 5", "vastgelegd", "opgeschoond"), for tests that stop
// a run halfway as a crash would; none by default.
void SetAnonymiseStepHook(std::function<void(const char* step)> hook);

}  // namespace sorvex::tools
