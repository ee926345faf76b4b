#pragma once
// Elements that stand where a format's lines stand but that no rule of the
// reader takes for a line. A reader names each such element as it meets it;
// the import loop passes over what it holds (its fields are not those of the
// transaction around it), and after the file names every one by its name and
// count, apart by whether it held an amount. A file that holds such elements
// and no line the reader took is refused: its lines would all be lost.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // Asked by the import loop before a start tag (of `name`) reaches the
  // reader: true when the element stands inside one passed over, and is not
  // handed on.
  bool passStart(std::string_view name);
  // The same for an end tag.
  bool passEnd();
  // True while the loop is inside a passed-over element.
  bool inside() const { return depth_ > 0; }
  // The reader opened a line of its own.
  void lineRead() { ++lines_; }

  std::int64_t count() const { return total_; }
  std::int64_t linesRead() const { return lines_; }
  // Names every element passed over, with its count and first place.
  void report(ImportNotes& notes, std::string_view fileName) const;
  // Why the file is refused: elements where lines stand, and no line read.
  // Empty when it is not.
  std::string refusal() const;

  // Whether an element of this name (a prefix allowed) carries an amount in
  // the formats read: amnt, curAmnt, Amount, DebitAmount, debitAmount, Debit,
  // Credit, Montant..., or a Dutch "bedrag".
  static bool IsAmountName(std::string_view name);

  static constexpr std::string_view kHeading =
      "Elementen op de plaats van boekingsregels die niet als regel gelezen zijn (hun bedragen ontbreken in de "
      "administratie), per elementnaam:";
  static constexpr std::string_view kHeadingWithoutAmounts =
      "Elementen op de plaats van boekingsregels die niet als regel gelezen zijn; ze bevatten geen bedrag (geen "
      "element als amnt, Amount, debitAmount of Debit), per elementnaam:";
  // Names listed in the refusal; the rest are counted.
  static constexpr std::size_t kRefusalNames = 10;

 private:
  struct Entry {
    std::string name;
    std::int64_t withAmounts = 0, withoutAmounts = 0;
    std::int64_t firstLine = 0;
    bool firstHeldAmount = false;
  };
  // The open candidate counts: its entry, found or made.
  void count(std::string_view name);
  // The open candidate ends: it counts in the class of what it held.
  void finish();
  const std::function<std::int64_t()>* line_;
  // In the order first met; a deque keeps the names in place for the index.
  std::deque<Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;  // name (in entries_) to its place
  std::string pending_;  // the open candidate, empty when none
  bool pendingCounted_ = false;
  std::size_t pendingEntry_ = 0;  // its entry, once counted
  bool pendingFirst_ = false;     // it is the first of its name
  bool pendingAmount_ = false;    // it holds an element that carries an amount
  int depth_ = 0;                 // elements open inside the candidate
  std::int64_t lines_ = 0;
  std::int64_t total_ = 0;
};

}  // namespace sorvex::xmlimport
