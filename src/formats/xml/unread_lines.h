#pragma once
// Elements that stand where a format's lines stand but that no rule of the
// reader takes for a line. A reader names each such element as it meets it;
// the import loop passes over what it holds (its fields are not those of the
// transaction around it), and after the file names every one by its name and
// count. A file that holds such elements and no line the reader took is
// refused: its lines would all be lost.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::xmlimport {

class ImportNotes;

class UnreadLineElements {
 public:
  // `line` gives the file's line at the event being handled; asked only for
  // the first element of a name, so a file without such elements pays nothing.
  explicit UnreadLineElements(const std::function<std::int64_t()>* line = nullptr) : line_(line) {}

  // At the start tag of an element where lines stand that the reader does
  // not take for a line. In a list of lines (`inLineList`) it counts as it
  // is; beside the fields of a transaction it counts once it shows to hold
  // elements of its own (a field holds text only).
  void candidate(std::string_view name, bool inLineList);
  // Asked by the import loop before a start tag reaches the reader: true
  // when the element stands inside one passed over, and is not handed on.
  bool passStart();
  // The same for an end tag.
  bool passEnd();
  // True while the loop is inside a passed-over element.
  bool inside() const { return depth_ > 0; }
  // The reader opened a line of its own.
  void lineRead() { ++lines_; }

  std::int64_t count() const;
  std::int64_t linesRead() const { return lines_; }
  // Names every element passed over, with its count and first place.
  void report(ImportNotes& notes, std::string_view fileName) const;
  // Why the file is refused: elements where lines stand, and no line read.
  // Empty when it is not.
  std::string refusal() const;

  static constexpr std::string_view kHeading =
      "Elementen op de plaats van boekingsregels die niet als regel gelezen zijn (hun bedragen ontbreken in de "
      "administratie), per elementnaam:";

 private:
  struct Entry {
    std::string name;
    std::int64_t count = 0;
    std::int64_t firstLine = 0;
  };
  void add(std::string_view name);
  const std::function<std::int64_t()>* line_;
  std::vector<Entry> entries_;
  std::string pending_;  // the open candidate, empty when none
  bool pendingCounted_ = false;
  int depth_ = 0;  // elements open inside the candidate
  std::int64_t lines_ = 0;
};

}  // namespace sorvex::xmlimport
