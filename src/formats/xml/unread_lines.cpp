#include "formats/xml/unread_lines.h"

#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

void UnreadLineElements::candidate(std::string_view name, bool inLineList) {
  pending_ = name.empty() ? std::string_view("?") : name;
  pendingCounted_ = inLineList;
  if (inLineList) add(pending_);
}

bool UnreadLineElements::passStart() {
  if (depth_ > 0) {
    ++depth_;
    return true;
  }
  if (pending_.empty()) return false;
  if (!pendingCounted_) {
    add(pending_);  // its line is that of its first element, near its own
    pendingCounted_ = true;
  }
  depth_ = 1;
  return true;
}

bool UnreadLineElements::passEnd() {
  if (depth_ > 0) {
    --depth_;
    return true;
  }
  // The candidate itself ends (or no candidate was open): the reader sees it.
  pending_.clear();
  return false;
}

void UnreadLineElements::add(std::string_view name) {
  for (Entry& e : entries_)
    if (e.name == name) {
      ++e.count;
      return;
    }
  entries_.push_back(Entry{std::string(name), 1, line_ && *line_ ? (*line_)() : 0});
}

std::int64_t UnreadLineElements::count() const {
  std::int64_t n = 0;
  for (const Entry& e : entries_) n += e.count;
  return n;
}

void UnreadLineElements::report(ImportNotes& notes, std::string_view fileName) const {
  for (const Entry& e : entries_) {
    std::string entry = "<" + e.name + ">: " + CountOf(e.count, "keer", "keer") + ", bestand " +
                        std::string(fileName);
    if (e.firstLine > 0) entry += ", het eerste op regel " + std::to_string(e.firstLine);
    notes.named(kHeading, std::move(entry));
  }
}

std::string UnreadLineElements::refusal() const {
  if (lines_ > 0 || entries_.empty()) return {};
  std::string names;
  for (const Entry& e : entries_) {
    if (!names.empty()) names += ", ";
    names += "<" + e.name + "> " + CountOf(e.count, "keer", "keer");
  }
  const std::int64_t n = count();
  return "Het bestand bevat " + CountOf(n, "element", "elementen") +
         " op de plaats van boekingsregels (" + names +
         ") en geen enkele regel in een vorm die gelezen wordt: alle boekingsregels zouden ontbreken. Het "
         "bestand is niet ingelezen.";
}

}  // namespace sorvex::xmlimport
