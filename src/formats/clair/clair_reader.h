#pragma once
// The flat audit file reader: the header becomes the Algemeen row (and the
// company's address), every later line a journal line; journals, accounts and
// relations are collected from the lines and stored after the last one. The
// whole file is one transaction: after a failure nothing of it is stored.
#include <filesystem>

#include "formats/clair/clair_encoding.h"

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::clair {

struct FlatReadResult {
  bool ok = false;         // read and committed (warnings may be in the report)
  bool monthFirst = false;  // the file wrote its dates month first; they were swapped
};

// Reads `file` into the working database `database`, which holds the
// financial tables. With `addRelationType` a relation number is stored with
// its kind in front ("C100"). Failures and warnings go to the error report.
FlatReadResult ReadFlatFile(const std::filesystem::path& database, const std::filesystem::path& file,
                            bool addRelationType);

// The encoding of a flat file, from all its lines up to the first that is
// longer than any line of the format (ReadFlatFile refuses the file there).
EncodingChoice ScanFlatFileEncoding(const std::filesystem::path& file);

// Puts the reader and the writer under the code "10".
void RegisterClair(database::FormatRegistry& registry);

}  // namespace sorvex::clair
