// Writes a synthetic XAF 4.0 file: gen_xaf40 FILE [LINES] [--prefix=P]
// (LINES transaction lines, default 1,000,000; with --prefix every element
// name carries the prefix P). Prints what the file holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "../support/generator_args.h"
#include "../support/xaf40_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_xaf40 FILE [LINES] [--prefix=P]\n"
    "  writes a synthetic XAF 4.0 file of LINES transaction lines (default 1000000);\n"
    "  --prefix=P puts the namespace prefix P on every element name\n";

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = sorvex::bench::ParseGeneratorArgs(argc, argv, "gen_xaf40", kUsage, true);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& [file, prefix, lines] = std::get<sorvex::bench::GeneratorArgs>(parsed);
  try {
    const auto g = sorvex::bench::GenerateXaf40(file, lines, prefix);
    std::printf("%s: %lld transactieregels, %lld beginbalansregels, debet %s, credit %s, %lld bytes\n", file.c_str(),
                static_cast<long long>(g.trLines), static_cast<long long>(g.obLines),
                sorvex::bench::Cents(g.debitCents).c_str(), sorvex::bench::Cents(g.creditCents).c_str(),
                static_cast<long long>(g.bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_xaf40: %s\n", e.what());
    return 1;
  }
  return 0;
}
