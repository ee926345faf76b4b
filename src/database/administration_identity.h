#pragma once
// Who an administration in the working database is, decided once when it is
// read and kept in its own table beside it: the kind of data, the company
// (its identifier as the file gives it, trimmed and case-folded, or else its
// name), the fiscal year, the period as days, and a fingerprint of its
// lines. The codes the rows carry in companyIdent may be made up by the
// program (a company without an identifier, one whose identifier another
// company of the read has, one number per file); the identity marks such a
// code as made up where it is recorded, and is never made up itself.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db.h"

namespace sorvex::database {

inline constexpr const char* kIdentityTable = "Administraties";

struct AdministrationIdentity {
  std::string kind;          // FIN, SAL, POS, RIT
  std::string companyIdent;  // the code the rows of this administration carry
  std::string fiscalYear;
  std::string companyKey;    // "id:" + folded identifier, or "naam:" + folded name
  std::string companyName;
  std::string periodStart;   // yyyy-mm-dd, or ""
  std::string periodEnd;
  std::string fingerprint;   // of the lines; "" when it has none
  std::string ownIdent;      // the identifier as the file gave it, trimmed; "" when it gave none
  bool codeMadeUp = false;   // companyIdent is the program's own, not the file's
  bool operator==(const AdministrationIdentity&) const = default;
};

// Trimmed, blanks collapsed, lower case (Unicode-aware).
std::string FoldedName(std::string_view text);

// An identifier as compared between files: letters and digits only, in
// capitals, without a leading two-letter country prefix before a digit and
// without leading zeros ("NL0123", "01.23" and "123" are one).
std::string NormalisedIdent(std::string_view ident);

// A company name as compared between files: folded, and without blanks and
// punctuation, so "Berg B.V." and "Berg BV" are one spelling apart, not two
// names.
std::string ComparableName(std::string_view name);

// The one rule for "the same company", wherever two are compared (parts,
// repeats, the main filter): by the normalised identifier where both give
// one, provided their names do not differ beyond spelling; else by the name.
// Unknown where neither pair is given.
enum class CompanyMatch { Same, Other, Unknown };
CompanyMatch CompareCompanies(std::string_view identA, std::string_view nameA, std::string_view identB,
                              std::string_view nameB);
// Both names given, and they differ beyond spelling.
bool NamesDiffer(std::string_view nameA, std::string_view nameB);

// The company part of an identity: the identifier where there is one.
std::string CompanyKey(std::string_view companyId, std::string_view companyName);
// A recorded company key as compared: the identifier normalised, the name
// by its spelling ("id:nl0123" and "id:123" are one company).
std::string ComparableCompanyKey(std::string_view key);

// What the header of the file just read says of its company, before any code
// was made up for it.
struct HeaderCompany {
  std::string companyId;
  std::string companyName;
  // The codes the program made up for the rows of this read (the mark: a
  // code is made up only when it is one of these, whatever it looks like).
  std::set<std::string> madeUpCodes;
};

// Records the identity of every administration in `conn` that has none yet
// (the table is created when missing). `header`: the header of the file just
// read, which tells whether a code was the file's own or made up by the
// reader (a code other than the header's identifier is made up); null for an
// existing database, whose codes are taken as they stand.
void RecordIdentities(db::Connection& conn, std::string_view mainType, const HeaderCompany* header);

// The identities in the order recorded. A database without the table gives
// the identities its stored rows tell (without fingerprints), unrecorded.
std::vector<AdministrationIdentity> LoadIdentities(db::Connection& conn, std::string_view mainType);

// The company identifier an output may give for the administration whose
// rows carry `code` in `year`: `code` itself, unless it is recorded as made
// up by the program; then the file's own identifier where it had one (its
// rows got another code because a second company of the read had the same),
// else "": a company without an identifier of its own has none to write.
// Decided by the mark recorded with the identity, never by the code's look.
std::string OwnCompanyIdent(db::Connection& conn, std::string_view code, std::string_view year);

// After the user renamed a company to `ident` (its rows carry it already):
// the identifier is the company's own from now on, never a code of the
// program's, so every writer writes it and it is compared as the file's.
void TakeAsOwnIdentifier(db::Connection& conn, std::string_view ident);

// Every (code, year) recorded as made up, with the identifier it stands for
// ("" for none).
std::map<std::pair<std::string, std::string>, std::string> MadeUpCodes(db::Connection& conn);

// The kind of data of a working database ("FIN", "SAL", "POS", "RIT"), from
// its tables; "" when unknown.
std::string KindOfDatabase(db::Connection& conn);

}  // namespace sorvex::database
