#pragma once
// The forms in which a Dutch bookkeeper writes a name, as the check
// compares them. From the name as given: its legal form written otherwise
// or dropped, a leading organisational form ("Maatschap", "Stg.") or kind
// of business ("Bakkerij") dropped; and where it holds a person's name
// (a title, initials, a prefix such as "de" or "van der", a surname): the
// surname with its prefix, with the initials, after a form of address
// ("de heer", "Fam."). A part that stands for the name only as a name is
// written (the surname without its prefix, one word left of a business)
// counts only with its capital: "Groot" in "fa. Groot", not in "groot
// onderhoud".
#include <string_view>
#include <vector>

#include "tools/privacy/names_left.h"

namespace sorvex::tools {

struct NameForm {
  NameKey key;
  bool capital = false;  // counts only where its first word is written with a capital
};

// Each form once; `person` where the text names a person whatever its words
// (a contact field): "Jansen, Piet", "Cees Van Bekkum".
std::vector<NameForm> FormsOfName(std::string_view name, bool person = false);

// Whether a text names a person by a sign of one: a form of address, a
// title or initials before a surname ("P. de Wit", "Dhr. Jansen").
bool NamesAPerson(std::string_view text);

}  // namespace sorvex::tools
