/*
 * Makes transaction numbers that do not clash with the ones already held. OwnNumbers counts up per
 * form and skips held numbers. JournalNumbers feeds it the held numbers of one journal at a time
 * from the database, so Journal must be called before Next whenever the lines of another journal
 * start.
 */
#include "formats/xaf_write/own_numbers.h"

#include <cstdio>

#include "core/text.h"

namespace sorvex::xafwrite {

namespace {

// Every number made starts with '*': only held numbers that do (once the
// blanks before them are dropped) can be equal to one, and the index on
// journal and number finds just those.
constexpr const char* kHeldInJournal =
    "SELECT DISTINCT Trnr FROM Transactieregels WHERE jrnID IS ?1 "
    "AND ((Trnr >= '*' AND Trnr < '+') OR Trnr < '!')";

}  // namespace

std::string OwnNumbers::ReadBack(std::string_view number) { return ToUpperUtf8(TrimView(number)); }

void OwnNumbers::Hold(std::string_view number) {
  // Only a number that starts with '*' after trimming can equal a made one, so others are left out
  // of the set.
  const std::string_view t = TrimView(number);
  if (t.empty() || t.front() != '*') return;
  held_.insert(ReadBack(t));
}

std::string OwnNumbers::Next(Form form) {
  const bool blank = form == Form::Blank;
  // Each form has its own counter, which ReleaseHeld leaves alone, so numbers stay unique over all
  // journals. With "*000001*" held, the first Blank call gives "*000002*". Six digits is a minimum
  // width: number 1000000 simply gets longer.
  std::int64_t& counter = counters_[blank ? 0 : 1];
  char buf[32];
  for (;;) {
    std::snprintf(buf, sizeof buf, blank ? "*%06lld*" : "*T%06lld*", static_cast<long long>(++counter));
    if (!held_.count(buf)) return buf;
  }
}

std::string ReadBackFromXml(std::string_view number) {
  std::string out;
  out.reserve(number.size());
  for (std::size_t i = 0; i < number.size(); ++i) {
    const auto c = static_cast<unsigned char>(number[i]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < number.size() && number[i + 1] == '\n') ++i;
    } else if (c >= 0x20 || c == '\t' || c == '\n') {
      out += static_cast<char>(c);
    }
  }
  return std::string(TrimView(out));
}

JournalNumbers::JournalNumbers(db::Connection& conn) : held_(conn.prepare(kHeldInJournal)) {}

void JournalNumbers::Journal(const std::optional<std::string>& jrnID) {
  jrnID_ = jrnID;
  loaded_ = false;
}

std::string JournalNumbers::Next(OwnNumbers::Form form) {
  if (!loaded_) {
    // Held numbers of the previous journal go first, while the counters run on.
    numbers_.ReleaseHeld();
    held_.reset();
    held_.bind(1, jrnID_);
    while (held_.step()) numbers_.Hold(held_.isNull(0) ? std::string_view() : held_.getTextView(0));
    held_.reset();
    loaded_ = true;
  }
  return numbers_.Next(form);
}

}  // namespace sorvex::xafwrite
