// The folders under src/ stand in floors and a file never includes a header
// of a floor above its own: core, then database, then formats and analysis,
// then export (whose writers use the formats' line rules), then the table of
// built-in formats (wiring) and the windows' subsystems, then the program.
// Inside formats the streaming XML loop sits lowest, the XAF writers' shared
// pieces above it, the format folders above those and the table of XML
// readers on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path SourceRoot() { return fs::path(SORVEX_TEST_FIXTURES).parent_path().parent_path(); }

struct Floor {
  int main = 0;
  int inFormats = 0;  // only compared between two places inside formats/
};

// The floor of a path relative to src/ ("formats/xml/row_queue.h"), or
// nothing for a folder the table does not know.
std::optional<Floor> FloorOf(const std::string& relative) {
  static const std::map<std::string, int> kFloors{
      {"core", 0},   {"database", 1}, {"formats", 2}, {"analysis", 2},     {"export", 3},
      {"wiring", 4}, {"jobs", 4},     {"viewer", 4},  {"filters", 4},      {"editors", 4},
      {"manualimport", 4}, {"tools", 4}, {"checks", 4}, {"app", 5},
  };
  std::vector<std::string> parts;
  for (const auto& p : fs::path(relative)) parts.push_back(p.string());
  if (parts.size() < 2) return std::nullopt;
  const auto it = kFloors.find(parts[0]);
  if (it == kFloors.end()) return std::nullopt;
  Floor f{it->second, 0};
  if (parts[0] == "formats") {
    if (parts.size() == 2) f.inFormats = 3;
    else if (parts[1] == "xml") f.inFormats = 0;
    else if (parts[1] == "xaf_write") f.inFormats = 1;
    else f.inFormats = 2;
  }
  return f;
}

bool Above(const Floor& target, const Floor& own, bool bothInFormats) {
  if (target.main != own.main) return target.main > own.main;
  return bothInFormats && target.inFormats > own.inFormats;
}

// Every include of a header above the including file's floor, as
// "file: header"; a source file in a folder without a floor is named too.
std::vector<std::string> UpwardIncludes(const fs::path& src) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string own = entry.path().lexically_relative(src).generic_string();
    const auto ownFloor = FloorOf(own);
    if (!ownFloor) {
      found.push_back(own + ": no floor");
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, kInclude)) continue;
      std::string header = m[1].str();
      if (header.rfind("src/", 0) == 0) header.erase(0, 4);
      const auto target = FloorOf(header);
      const bool bothInFormats = own.rfind("formats/", 0) == 0 && header.rfind("formats/", 0) == 0;
      if (target && Above(*target, *ownFloor, bothInFormats)) found.push_back(own + ": " + header);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Layers, NoFileIncludesAHeaderOfAFloorAboveIt) {
  const auto found = UpwardIncludes(SourceRoot() / "src");
  std::string list;
  for (const auto& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << "upward includes:" << list;
}

TEST(Layers, TheScanNamesEveryUpwardIncludeAndNothingElse) {
  sorvex::test::TempDir dir;
  const fs::path src = dir.path() / "src";
  struct File {
    std::string path;
    std::string text;
  };
  const std::vector<File> files{
      // Upward.
      {"database/registry.cpp", "#include \"formats/xaf3/xaf3_writer.h\"\n"},
      {"core/db.h", "  #  include <database/migration.h>\n"},
      {"export/ui/window.cpp", "#include \"src/app/ui/choice_dialogs.h\"\n"},
      {"analysis/ui/risk.cpp", "#include \"filters/ui/window_status_general.h\"\n"},
      {"formats/xml/table.cpp", "#include \"formats/xaf3/xaf3_reader.h\"\n"},
      {"formats/xaf_write/run.h", "#include \"formats/builtin_formats.h\"\n"},
      {"formats/xml/loop.h", "#include \"formats/xaf_write/xaf_write_context.h\"\n"},
      {"formats/xaf2/writer.cpp", "#include \"jobs/job_codes.h\"\n"},
      {"misc/helper.cpp", "#include \"core/db.h\"\n"},
      // A format that wires a writer of the export floor, the way the table
      // of built-in formats once did from inside formats/.
      {"formats/builtin_formats.cpp", "#include \"export/gdpdu_export.h\"\n#include \"formats/fec/fec_xml_reader.h\"\n"},
      {"analysis/report.cpp", "#include \"export/dataset_spreadsheet.h\"\n"},
      {"export/table.cpp", "#include \"wiring/builtin_format_table.h\"\n"},
      // Level or downward.
      {"formats/xaf4/writer.cpp",
       "#include \"formats/xaf_write/xaf_write_run.h\"\n#include \"formats/xml/xml_line_writer.h\"\n"
       "#include \"formats/xaf3/xaf3_tags.h\"\n#include \"database/ravavide.h\"\n"},
      {"wiring/table.cpp", "#include \"export/gdpdu_export.h\"\n#include \"formats/fec/fec_xml_reader.h\"\n"},
      {"export/gdpdu.cpp", "#include \"formats/clair/flat_line_query.h\"\n#include \"analysis/runner.h\"\n"},
      {"app/ui/main.cpp", "#include \"filters/ui/window_status_general.h\"\n#include <QDialog>\n#include \"core/db.h\"\n"},
      {"viewer/ui/list.cpp", "#include \"tools/anonymise.h\"\n#include \"core/ui/pictures.h\"\n"},
      {"jobs/worker.cpp", "// #include \"app/command_line.h\" is only mentioned\n#include <string>\n"},
      {"app/notes.txt", "#include \"app/anything.h\"\n"},
  };
  for (const auto& f : files) {
    fs::create_directories((src / f.path).parent_path());
    std::ofstream(src / f.path) << f.text;
  }
  const std::vector<std::string> expected{
      "analysis/report.cpp: export/dataset_spreadsheet.h",
      "analysis/ui/risk.cpp: filters/ui/window_status_general.h",
      "core/db.h: database/migration.h",
      "database/registry.cpp: formats/xaf3/xaf3_writer.h",
      "export/table.cpp: wiring/builtin_format_table.h",
      "export/ui/window.cpp: app/ui/choice_dialogs.h",
      "formats/builtin_formats.cpp: export/gdpdu_export.h",
      "formats/xaf2/writer.cpp: jobs/job_codes.h",
      "formats/xaf_write/run.h: formats/builtin_formats.h",
      "formats/xml/loop.h: formats/xaf_write/xaf_write_context.h",
      "formats/xml/table.cpp: formats/xaf3/xaf3_reader.h",
      "misc/helper.cpp: no floor",
  };
  EXPECT_EQ(UpwardIncludes(src), expected);
}

}  // namespace
