#pragma once
// Who an administration in the working database is, decided once when it is
// read and kept in its own table beside it: the kind of data, the company
// (its identifier as the file gives it, trimmed and case-folded, or else its
// name), the fiscal year, the period as days, and a fingerprint of its
// lines. The codes the rows carry in companyIdent may be made up by the
// position of a file in a read; the identity never is.
#include <string>
#include <string_view>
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
  bool operator==(const AdministrationIdentity&) const = default;
};

// Trimmed, blanks collapsed, lower case (Unicode-aware).
std::string FoldedName(std::string_view text);

// The company part of an identity: the identifier where there is one.
std::string CompanyKey(std::string_view companyId, std::string_view companyName);

// What the header of the file just read says of its company, before any code
// was made up for it.
struct HeaderCompany {
  std::string companyId;
  std::string companyName;
};

// Records the identity of every administration in `conn` that has none yet
// (the table is created when missing). `header`: the header of the file just
// read, which tells whether a code was the file's own or made up by the
// reader; null for an existing database (codes of the made-up form count as
// made up).
void RecordIdentities(db::Connection& conn, std::string_view mainType, const HeaderCompany* header);

// The identities in the order recorded. A database without the table gives
// the identities its stored rows tell (without fingerprints), unrecorded.
std::vector<AdministrationIdentity> LoadIdentities(db::Connection& conn, std::string_view mainType);

// The company identifier an output may give for the administration whose
// rows carry `code` in `year`: `code` itself, unless the program made it up;
// then the file's own identifier where it had one (its rows got another code
// because a second company of the read had the same), else "": a company
// without an identifier of its own has none to write.
std::string OwnCompanyIdent(db::Connection& conn, std::string_view code, std::string_view year);

// The kind of data of a working database ("FIN", "SAL", "POS", "RIT"), from
// its tables; "" when unknown.
std::string KindOfDatabase(db::Connection& conn);

}  // namespace sorvex::database
