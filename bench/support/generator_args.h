#pragma once
// The command line of the file generators: FILE [LINES] and, where allowed,
// --prefix=P; --help prints the usage, and an option is never taken for the
// output file.
#include <cstdio>
#include <cstdlib>
#include <variant>
#include <string>

namespace sorvex::bench {

struct GeneratorArgs {
  std::string file, prefix;
  long long lines = 1000000;
};

// The arguments, or the exit status when the program ends here.
inline std::variant<GeneratorArgs, int> ParseGeneratorArgs(int argc, char** argv, const char* name,
                                                           const char* usage, bool prefixAllowed) {
  GeneratorArgs args;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (prefixAllowed && a.rfind("--prefix=", 0) == 0) {
      args.prefix = a.substr(9);
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n%s", name, a.c_str(), usage);
      return 2;
    }
    if (positional == 0) {
      args.file = a;
    } else if (positional == 1) {
      char* end = nullptr;
      args.lines = std::strtoll(a.c_str(), &end, 10);
      if (*end != '\0' || args.lines < 1) {
        std::fprintf(stderr, "%s: LINES must be a positive number, not %s\n", name, a.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "%s: too many arguments\n%s", name, usage);
      return 2;
    }
    ++positional;
  }
  if (args.file.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  return args;
}

}  // namespace sorvex::bench
