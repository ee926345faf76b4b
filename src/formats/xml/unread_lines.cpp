/*
 * Follows one candidate element at a time and tallies it by name. The reader announces it with
 * candidate(); from then on passStart() and passEnd() swallow what it holds, tracked by depth_,
 * until its own end tag settles the tally in finish(). Every start tag swallowed needs its
 * matching end tag passed in, or the depth stays off. After the file, report() lists the tallies
 * and refusal() decides whether the file can be accepted at all.
 */
#include "formats/xml/unread_lines.h"

#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

void UnreadLineElements::candidate(std::string_view name, bool inLineList) {
  pending_ = name.empty() ? std::string_view("?") : name;
  pendingCounted_ = false;
  pendingAmount_ = IsAmountName(pending_);
  if (inLineList) count(pending_);
}

bool UnreadLineElements::passStart(std::string_view name) {
  if (depth_ > 0) {
    ++depth_;
    if (!pendingAmount_ && IsAmountName(name)) pendingAmount_ = true;
    return true;
  }
  if (pending_.empty()) return false;
  // A candidate beside a transaction's fields is counted only here, at its first child; one
  // without children ends uncounted, as a plain field. In a list of lines it was counted already,
  // and the test prevents a second count.
  if (!pendingCounted_) count(pending_);  // its line is that of its first element, near its own
  if (IsAmountName(name)) pendingAmount_ = true;
  depth_ = 1;
  return true;
}

// For <x><amnt/></x> with x as candidate, the end of amnt takes the depth from 1 to 0 and is
// swallowed; the end of x then finds depth 0, closes the tally and returns false, so the reader
// gets it.
bool UnreadLineElements::passEnd() {
  if (depth_ > 0) {
    --depth_;
    return true;
  }
  // The candidate itself ends (or no candidate was open): the reader sees it.
  if (pendingCounted_) finish();
  pending_.clear();
  pendingCounted_ = false;
  return false;
}

void UnreadLineElements::count(std::string_view name) {
  pendingCounted_ = true;
  ++total_;
  // Constant time per element: a file may hold a million distinct names.
  if (const auto it = index_.find(name); it != index_.end()) {
    pendingFirst_ = false;
    pendingEntry_ = it->second;
    return;
  }
  pendingFirst_ = true;
  pendingEntry_ = entries_.size();
  // The line is 0 when no callback was given, and report() then leaves the place out.
  entries_.push_back(Entry{std::string(name), 0, 0, line_ && *line_ ? (*line_)() : 0, false});
  // The key views the name inside the deque, not the parameter, which may not outlast this call.
  // Entries are only appended, so the views hold.
  index_.emplace(entries_.back().name, pendingEntry_);
}

void UnreadLineElements::finish() {
  Entry& e = entries_[pendingEntry_];
  // Waits for the end tag because an amount may turn up in any child, however deep.
  ++(pendingAmount_ ? e.withAmounts : e.withoutAmounts);
  if (pendingFirst_) e.firstHeldAmount = pendingAmount_;
}

bool UnreadLineElements::IsAmountName(std::string_view name) {
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Compared whole, unlike the fragments below: "Debit" counts, but a name that merely contains
  // it, such as "debitLines", does not.
  if (lower == "debit" || lower == "credit" || lower == "debet") return true;
  // A side (amntTp) or a kind (AmountType) of an amount is none.
  if (lower.ends_with("tp") || lower.ends_with("type")) return false;
  return lower.find("amount") != std::string::npos || lower.find("amnt") != std::string::npos ||
         lower.find("montant") != std::string::npos || lower.find("bedrag") != std::string::npos;
}

void UnreadLineElements::report(ImportNotes& notes, std::string_view fileName) const {
  ReportListing with, without;
  for (const Entry& e : entries_) {
    const auto entry = [&](std::int64_t n, bool heldAmount) {
      std::string text = "<" + e.name + ">: " + CountOf(n, "keer", "keer") + ", bestand " + std::string(fileName);
      // One name can appear in both listings, but its first line goes only to the one that first
      // element belongs to: with 3 with amounts, 2 without and the first without, only the second
      // listing gives the line.
      if (e.firstLine > 0 && e.firstHeldAmount == heldAmount)
        text += ", het eerste op regel " + std::to_string(e.firstLine);
      return text;
    };
    if (e.withAmounts > 0) with.add([&] { return entry(e.withAmounts, true); });
    if (e.withoutAmounts > 0) without.add([&] { return entry(e.withoutAmounts, false); });
  }
  notes.named(kHeading, with);
  notes.named(kHeadingWithoutAmounts, without);
}

std::string UnreadLineElements::refusal() const {
  // One line taken by the reader is enough to accept the file; the passed-over elements are then
  // only reported.
  if (lines_ > 0 || entries_.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < entries_.size() && i < kRefusalNames; ++i) {
    const Entry& e = entries_[i];
    if (!names.empty()) names += ", ";
    names += "<" + e.name + "> " + CountOf(e.withAmounts + e.withoutAmounts, "keer", "keer");
  }
  // With 13 names, ten are written out and the other 3 are given as a number.
  if (entries_.size() > kRefusalNames)
    names += " en " + CountOf(static_cast<std::int64_t>(entries_.size() - kRefusalNames), "andere naam",
                              "andere namen");
  return "Het bestand bevat " + CountOf(total_, "element", "elementen") + " op de plaats van boekingsregels (" +
         names +
         ") en geen enkele regel in een vorm die gelezen wordt: alle boekingsregels zouden ontbreken. Het bestand "
         "is niet ingelezen.";
}

}  // namespace sorvex::xmlimport
