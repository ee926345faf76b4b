// Writes a synthetic XAF 2.0 file: gen_xaf20 FILE [LINES] [--negative-credits]
// (LINES transaction lines, default 1,000,000; with --negative-credits every
// credit is written with a minus beside a zero debit). Prints what it holds.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../support/generator_args.h"
#include "../support/xaf20_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_xaf20 FILE [LINES] [--negative-credits]\n"
    "  writes a synthetic XAF 2.0 file of LINES transaction lines (default 1000000);\n"
    "  --negative-credits writes every credit with a minus beside a zero debit\n";

}  // namespace

int main(int argc, char** argv) {
  bool negative = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--negative-credits") == 0)
      negative = true;
    else
      rest.push_back(argv[i]);
  }
  const auto parsed =
      sorvex::bench::ParseGeneratorArgs(static_cast<int>(rest.size()), rest.data(), "gen_xaf20", kUsage, false);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& [file, prefix, lines] = std::get<sorvex::bench::GeneratorArgs>(parsed);
  try {
    const auto g = sorvex::bench::GenerateXaf20(file, lines, negative);
    std::printf("%s: %lld transactieregels, debet %s, credit %s, %lld bytes\n", file.c_str(),
                static_cast<long long>(g.trLines), sorvex::bench::Cents(g.debitCents).c_str(),
                sorvex::bench::Cents(g.creditCents).c_str(), static_cast<long long>(g.bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_xaf20: %s\n", e.what());
    return 1;
  }
  return 0;
}
