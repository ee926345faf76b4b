#pragma once
// Lines that the flat writers (the CLAIR file, the GDPdU archive) write
// without a transaction number, as they are stored: counted per journal and
// named once the file is written, as the XML writers name theirs, with the
// journal whose lines without a number do not balance together.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "formats/xaf_write/xaf_fit_notes.h"

namespace sorvex::xafwrite {

namespace linekind {
inline constexpr std::string_view kWithoutNumber =
    "regels zonder transactienummer: zonder nummer geschreven (een lezer neemt de regels van een dagboek zonder "
    "nummer samen als één transactie)";
inline constexpr std::string_view kWithoutNumberUnbalanced =
    "de regels zonder transactienummer van een dagboek zijn samen niet in evenwicht";
}  // namespace linekind

class LinesWithoutNumber {
 public:
  // A written line without a number; `signedCents` debit positive.
  void Add(std::string_view jrnID, std::int64_t signedCents) {
    auto it = journals_.find(jrnID);
    if (it == journals_.end()) it = journals_.emplace(std::string(jrnID), Journal{}).first;
    ++it->second.lines;
    it->second.cents += signedCents;
  }
  // Into `notes`, per journal in id order.
  void Note(FitNotes& notes) const;

 private:
  struct Journal {
    std::int64_t lines = 0, cents = 0;
  };
  std::map<std::string, Journal, std::less<>> journals_;
};

}  // namespace sorvex::xafwrite
