#include "jobs/numbered_parts.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "core/text.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kEndingSize = 4;
// More digits than a 64-bit number holds are no part number.
constexpr std::size_t kMostDigits = 18;
// A split export numbers its parts 1, 2, 3 ...; a larger number standing
// alone after the "_" is a year, a date or an account ("appel_2020.xaf"
// beside "appel_1.xaf" is last year's file, not part 2020).
constexpr std::size_t kMostPartDigits = 3;

struct Series {
  fs::path folder;
  std::string stem, ending;
  std::map<std::int64_t, std::vector<std::string>> names;  // number -> file names
};

// An ending in another case (".XAF" beside ".xaf", as files copied from
// another system come) is the same kind of file: its part is not passed over.
bool SameEnding(const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }

bool SameSeries(const Series& s, const fs::path& folder, const NumberedName& n) {
  return s.folder == folder && s.stem == n.stem && SameEnding(s.ending, n.ending);
}

// Every file of the folder that belongs to the series, the chosen one too
// (even when it cannot be listed: its read then says what is wrong).
void Collect(Series& s, const std::string& chosenName, std::int64_t chosenNumber) {
  std::error_code ec;
  for (fs::directory_iterator it(s.folder.empty() ? fs::path(".") : s.folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    const std::string name = it->path().filename().string();
    const auto n = ParseNumberedName(name);
    if (!n || n->stem != s.stem || !SameEnding(n->ending, s.ending)) continue;
    s.names[n->number].push_back(name);
  }
  auto& own = s.names[chosenNumber];
  if (std::find(own.begin(), own.end(), chosenName) == own.end()) own.push_back(chosenName);
  for (auto& [number, names] : s.names) std::sort(names.begin(), names.end());
}

std::string NameOf(const Series& s, std::int64_t number) {
  std::size_t width = 0;
  for (const auto& [n, names] : s.names)
    for (const auto& name : names)
      if (const auto parsed = ParseNumberedName(name); parsed && parsed->padded())
        width = std::max(width, parsed->width);
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return s.stem + digits + s.ending;
}

// Why the series cannot be read as a whole, or "".
std::string Problem(const Series& s) {
  for (const auto& [number, names] : s.names)
    if (names.size() > 1)
      return "De delen " + names[0] + " en " + names[1] + " hebben hetzelfde nummer (" + std::to_string(number) +
             "): het is niet duidelijk welk van beide het deel is. Houd van elk deel één bestand in de map.";
  const std::int64_t lowest = s.names.begin()->first;
  const std::string& first = s.names.begin()->second.front();
  std::int64_t expected = lowest;
  for (const auto& [number, names] : s.names) {
    if (number != expected)
      return "Het deel " + NameOf(s, expected) + " ontbreekt: naast " + first +
             " staan delen met een hoger nummer, maar dit deel is er niet.";
    ++expected;
  }
  // Parts are counted from 0 or 1; a lone numbered file is no series.
  if (s.names.size() > 1 && lowest > 1)
    return "Het deel " + NameOf(s, 1) + " ontbreekt: de delen beginnen bij " + first +
           ", maar het eerste deel is er niet.";
  return {};
}

}  // namespace

bool NumberedName::padded() const { return paddedWithZero; }

std::optional<NumberedName> ParseNumberedName(const std::string& fileName) {
  if (fileName.size() <= kEndingSize) return std::nullopt;
  const std::string front = fileName.substr(0, fileName.size() - kEndingSize);
  const std::size_t underscore = front.rfind('_');
  const std::size_t start = underscore == std::string::npos ? 0 : underscore + 1;
  const std::string digits = front.substr(start);
  if (digits.empty() || digits.size() > kMostDigits || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t significant = digits.find_first_not_of('0');
  if (significant != std::string::npos && digits.size() - significant > kMostPartDigits) return std::nullopt;
  NumberedName out;
  out.stem = front.substr(0, start);
  out.ending = fileName.substr(fileName.size() - kEndingSize);
  out.number = std::stoll(digits);
  out.width = digits.size();
  out.paddedWithZero = digits.size() > 1 && digits.front() == '0';
  return out;
}

std::vector<PartSeries> FindPartSeries(const std::vector<fs::path>& chosen) {
  std::vector<PartSeries> out;
  std::vector<std::pair<Series, std::size_t>> series;  // with its place in `out`
  std::set<fs::path> taken;
  const auto take = [&](PartSeries& into, const fs::path& file) {
    if (taken.insert(file.lexically_normal()).second) into.files.push_back(file);
  };
  for (const fs::path& file : chosen) {
    const std::string name = file.filename().string();
    const auto numbered = ParseNumberedName(name);
    if (!numbered) {
      if (taken.count(file.lexically_normal())) continue;
      PartSeries& alone = out.emplace_back();
      take(alone, file);
      alone.chosen.push_back(file);
      continue;
    }
    const fs::path folder = file.parent_path();
    const auto known = std::find_if(series.begin(), series.end(),
                                    [&](const auto& s) { return SameSeries(s.first, folder, *numbered); });
    if (known != series.end()) {
      auto& own = out[known->second].chosen;
      if (std::find(own.begin(), own.end(), file) == own.end()) own.push_back(file);
      continue;
    }
    Series s{folder, numbered->stem, numbered->ending, {}};
    Collect(s, name, numbered->number);
    PartSeries& set = out.emplace_back();
    set.numbered = true;
    set.chosen.push_back(file);
    set.problem = Problem(s);
    for (const auto& [number, names] : s.names) take(set, folder / names.front());
    series.emplace_back(std::move(s), out.size() - 1);
  }
  return out;
}

PartsToRead FindPartsToRead(const std::vector<fs::path>& chosen) {
  PartsToRead out;
  for (auto& s : FindPartSeries(chosen)) {
    if (!s.problem.empty()) {
      out.problem = std::move(s.problem);
      out.files.clear();
      return out;
    }
    out.files.insert(out.files.end(), s.files.begin(), s.files.end());
  }
  return out;
}

}  // namespace sorvex::jobs
