// gen_xaf32 FILE [LINES]: writes a synthetic, valid XAF 3.2 file with about
// LINES transaction lines (default 1,000,000) and prints what it holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "../support/xaf32_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_xaf32 FILE [LINES]\n"
    "  writes a synthetic XAF 3.2 file of about LINES transaction lines (default 1000000)\n";

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  long long lines = 1000000;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An option is never taken for the output file.
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gen_xaf32: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    if (positional == 0) {
      file = a;
    } else if (positional == 1) {
      char* end = nullptr;
      lines = std::strtoll(a.c_str(), &end, 10);
      if (*end != '\0' || lines < 1) {
        std::fprintf(stderr, "gen_xaf32: LINES must be a positive number, not %s\n", a.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "gen_xaf32: too many arguments\n%s", kUsage);
      return 2;
    }
    ++positional;
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const auto g = sorvex::bench::GenerateXaf32(file, lines);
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
