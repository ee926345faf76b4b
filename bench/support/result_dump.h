#pragma once
// SORVEX_BENCH_DUMP names a folder that receives each result as text, so a
// faster query can be checked against the old one's output with diff.
#include <string>

#include "core/dataset.h"

namespace sorvex::bench {

// Heads with their types, then each row with its tag, tab-separated, into
// <dump folder>/<name>.tsv; `extra`, where given, as a last line. Nothing
// without SORVEX_BENCH_DUMP.
void DumpResult(const std::string& name, const Dataset& ds, const std::string* extra = nullptr);

}  // namespace sorvex::bench
