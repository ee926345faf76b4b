#pragma once
// The names of the client that anonymising looks for: the company names
// the loaded administrations' headers give, and what the program takes from
// the path of the file read: the client's folder (the folder above the
// first folder naming a year, however deep the file lies below it) and the
// file's stem where it is not a common word. The last two are the
// program's own guess and are kept apart as such.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "tools/privacy/names_left.h"

namespace sorvex::tools {

struct ClientName {
  enum class From { Header, Folder, FileName };
  std::string name;
  From from = From::Header;
  bool operator==(const ClientName&) const = default;
};

// "administratie", "map", "bestandsnaam".
const char* ClientNameSource(ClientName::From from);

// Whether a folder's name names a year ("2024", "Boekjaar 2024", "FY2024",
// "2024 Q4", "2023-2024") and nothing else.
bool NamesAYear(std::string_view folder);

// Whether every word of a file stem or folder is a common word, a number or
// a date ("export", "Auditfile 2024", "grootboek_def").
bool IsCommonWording(std::string_view text);
// The part of a file's stem that names someone, common words, numbers and
// the words in `alsoCommon` (lower case) around it dropped; empty when none
// is left.
std::string NameInStem(const std::string& stem, const std::set<std::string>& alsoCommon = {});

// The names one input path gives (a path written on Windows too).
std::vector<ClientName> NamesFromPath(std::string_view path, const std::set<std::string>& alsoCommon = {});

// The names the working database gives before anonymising: the headers'
// company names and the input paths the program recorded. Each once, in
// this order; the program's own placeholders are none.
std::vector<ClientName> ClientNames(db::Connection& c);

// The names that anonymising the relations overwrites: the relations'
// names (Relaties.custSupName), their contact persons (as persons, looked
// for by the parts of their names too: "Cees Van Bekkum" is "Van Bekkum"
// and "Bekkum" with its capital), the part of their e-mail addresses that
// names someone ("j.jansen@", not "info@") and the domain of their e-mail
// and web addresses ("dewit" of "www.dewit.nl", not "gmail"); none of the
// program's own placeholders ("Relatie " and the number).
std::vector<SomeonesName> RelationNames(db::Connection& c);

// The descriptions of the sub-ledger accounts that anonymising the ledger
// accounts overwrites: an account numbered as a relation whose description
// names that relation ("Van Bekkum" on account 21000 of relation 21000,
// contact "Cees Van Bekkum") or a person ("P. de Wit"). A cash, bank or
// interim account that shares its number with a relation ("Kas" on 1000
// of the debtor 1000) names nobody.
std::vector<std::string> SubledgerAccountNames(db::Connection& c);

// The same, opening the database read-only; none when it cannot be read.
std::vector<ClientName> ClientNamesOf(const std::string& dataFile);

// The names as the window shows them: "Jansen Makelaars (map)", ...
std::string ClientNamesText(const std::vector<ClientName>& names);

}  // namespace sorvex::tools
