#pragma once
// The French FEC flat file: a line of 18 column names, then one line per
// journal line, fields separated by "|". Values never add fields or lines:
// a "|", carriage return or line feed inside a value becomes a space.
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::fec {

inline constexpr std::string_view kHeaderLine =
    "JournalCode|JournalLib|EcritureNum|EcritureDate|CompteNum|CompteLib|CompAuxNum|CompAuxLib|PieceRef|PieceDate|"
    "EcritureLib|Montant|Sens|EcritureLet|DateLet|ValidDate|Montantdevise|Idevise";

// A value as one field: "|", CR and LF become spaces.
std::string FieldValue(std::string_view text);

// Writes the working database `database` to `output`. True when the file was
// written (DeclaratiesADF::bADFklaar is set then).
bool WriteFecFlat(const std::filesystem::path& database, const std::filesystem::path& output);

// Puts the writer under the code "96".
void RegisterFecFlatWriter(database::FormatRegistry& registry);

}  // namespace sorvex::fec
