// gen_xaf32 FILE [LINES]: writes a synthetic, valid XAF 3.2 file with about
// LINES transaction lines (default 1,000,000) and prints what it holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "../support/generator_args.h"
#include "../support/xaf32_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_xaf32 FILE [LINES]\n"
    "  writes a synthetic XAF 3.2 file of about LINES transaction lines (default 1000000)\n";

}  // namespace

int main(int argc, char** argv) {
  // The result holds either an exit status or the parsed arguments; the last argument is false
  // here, where gen_xaf40, which takes --prefix, passes true.
  const auto parsed = sorvex::bench::ParseGeneratorArgs(argc, argv, "gen_xaf32", kUsage, false);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  // The status must be ruled out first: std::get throws on the other alternative, and this line
  // stands outside the try. The binding has to name all three members, though prefix goes unused.
  const auto& [file, prefix, lines] = std::get<sorvex::bench::GeneratorArgs>(parsed);
  try {
    const auto g = sorvex::bench::GenerateXaf32(file, lines);
    // The casts match %lld whatever the counters' integer type; the Cents temporaries live until
    // printf returns.
    std::printf("trLines %lld obLines %lld sbLines %lld bytes %lld debit %s credit %s\n",
                static_cast<long long>(g.trLines), static_cast<long long>(g.obLines),
                static_cast<long long>(g.sbLines), static_cast<long long>(g.bytes),
                sorvex::bench::Cents(g.debitCents).c_str(), sorvex::bench::Cents(g.creditCents).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_xaf32: %s\n", e.what());
    return 1;
  }
  return 0;
}
