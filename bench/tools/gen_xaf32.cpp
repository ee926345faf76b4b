// gen_xaf32 FILE [LINES]: writes a synthetic, valid XAF 3.2 file with about
// LINES transaction lines (default 1,000,000) and prints what it holds.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "../support/xaf32_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_xaf32 FILE [LINES]\n");
    return 2;
  }
  const long long lines = argc > 2 ? std::atoll(argv[2]) : 1000000;
  try {
    const auto g = sorvex::bench::GenerateXaf32(argv[1], lines);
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
