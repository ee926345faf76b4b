// Writes a synthetic XAF 4.0 file: gen_xaf40 FILE [LINES] [--prefix=P]
// (LINES transaction lines, default 1,000,000; with --prefix every element
// name carries the prefix P). Prints what the file holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "../support/xaf40_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_xaf40 FILE [LINES] [--prefix=P]\n"
    "  writes a synthetic XAF 4.0 file of LINES transaction lines (default 1000000);\n"
    "  --prefix=P puts the namespace prefix P on every element name\n";

}  // namespace

int main(int argc, char** argv) {
  std::string file, prefix;
  long long lines = 1000000;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a.rfind("--prefix=", 0) == 0) {
      prefix = a.substr(9);
      continue;
    }
    // An option is never taken for the output file.
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gen_xaf40: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    if (positional == 0) {
      file = a;
    } else if (positional == 1) {
      char* end = nullptr;
      lines = std::strtoll(a.c_str(), &end, 10);
      if (*end != '\0' || lines < 1) {
        std::fprintf(stderr, "gen_xaf40: LINES must be a positive number, not %s\n", a.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "gen_xaf40: too many arguments\n%s", kUsage);
      return 2;
    }
    ++positional;
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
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
