#pragma once
// The sections of the XAF 3.1 and 3.2 writer, in document order, over the
// context the XAF writers share.
#include <cstdint>
#include <string_view>

#include "core/db.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xaf3 {

// The sections use the shared writer pieces unqualified.
using namespace xafwrite;

namespace ns {
inline constexpr std::string_view kXaf31 = "http://www.auditfiles.nl/XAF/3.1";
inline constexpr std::string_view kXaf32 = "http://www.auditfiles.nl/XAF/3.2";
inline constexpr std::string_view kStructures = "http://www.ec-design.nl/Abz/BCPP/1.0/structures";
inline constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kSchema31 = "..\\xml\\AuditfileFinancieelVersie3.1.xsd";
inline constexpr std::string_view kSchema32 = "XmlAuditfileFinancieel3.2.xsd";
}  // namespace ns

// The sections, in document order.
void WriteHeaderAndCompany(WriteContext& ctx);
void WriteCustomersSuppliers(WriteContext& ctx);
void WriteGeneralLedger(WriteContext& ctx);
void WriteVatCodes(WriteContext& ctx);
void WritePeriods(WriteContext& ctx);
void WriteTransactions(WriteContext& ctx);

// Column positions of an Adressen query.
struct AddressColumns {
  explicit AddressColumns(const db::Statement& st);
  int kind;
  int fields[8];
};

// The lines of one streetAddress or postalAddress element for the current
// row of an Adressen query, its start and end tags at depth `depth`.
void WriteAddressBlock(WriteContext& ctx, const db::Statement& row, const AddressColumns& cols, std::int64_t depth);

}  // namespace sorvex::xaf3
