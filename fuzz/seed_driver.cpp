// Runs a fuzz target over each file of its seed folders, without mutation:
// where libFuzzer is not at hand (gcc), the sanitizer build still feeds every
// target what it starts from. Arguments are files or folders (a folder's
// files in name order); fails when a folder holds no file. Every file is run
// twice: as the input says, and read in large blocks with the XML readers'
// segments parsed on two worker threads (the input's own chunk sizes are too
// small to hold a segment).
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  // Copied into a buffer of its own exact size, so a read past the input's
  // end is found.
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  std::printf("%s (%zu bytes)\n", file.c_str(), input.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return true;
}

// Every input of the arguments, in order; false when one cannot be run.
bool RunAll(int argc, char** argv, int& ran) {
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) {
      if (!RunOne(arg)) return false;
      ++ran;
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (ec || files.empty()) {
      std::fprintf(stderr, "no seed files in %s\n", arg.c_str());
      return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      if (!RunOne(f)) return false;
      ++ran;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int ran = 0;
  std::printf("pass 1: chunk sizes as the inputs choose\n");
  if (!RunAll(argc, argv, ran)) return 1;
  std::printf("pass 2: 64 KiB blocks, segments on two worker threads\n");
  setenv("SORVEX_FUZZ_CHUNK", "65536", 1);
  setenv("SORVEX_XML_SEGMENT_WORKERS", "2", 1);
  setenv("SORVEX_XML_SEGMENT_BYTES", "1", 1);
  if (!RunAll(argc, argv, ran)) return 1;
  std::printf("%d inputs run\n", ran);
  return ran > 0 ? 0 : 1;
}
