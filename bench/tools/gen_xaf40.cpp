// Writes a synthetic XAF 4.0 file: gen_xaf40 FILE [LINES] [--prefix=P]
// (LINES transaction lines, default 1,000,000; with --prefix every element
// name carries the prefix P). Prints what the file holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "../support/xaf40_generator.h"

int main(int argc, char** argv) {
  std::string file, prefix;
  long long lines = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--prefix=", 0) == 0)
      prefix = a.substr(9);
    else if (file.empty())
      file = a;
    else
      lines = std::atoll(a.c_str());
  }
  if (file.empty() || lines < 1) {
    std::fprintf(stderr, "gebruik: gen_xaf40 BESTAND [REGELS] [--prefix=P]\n");
    return 2;
  }
  try {
    const auto g = sorvex::bench::GenerateXaf40(file, lines, prefix);
    std::printf("%s: %lld transactieregels, %lld beginbalansregels, debet %s, credit %s, %lld bytes\n", file.c_str(),
                static_cast<long long>(g.trLines), static_cast<long long>(g.obLines),
                sorvex::bench::Cents(g.debitCents).c_str(), sorvex::bench::Cents(g.creditCents).c_str(),
                static_cast<long long>(g.bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
