#pragma once
// The sections of the XAF 4.0 writer, in document order, over the write
// context, column lookup and error blocks the XAF writers share.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xaf4 {

using xafwrite::Columns;
using xafwrite::EmptyText;
using xafwrite::StoredNumber;
using xafwrite::Text;

struct WriteContext : xafwrite::WriteContext {
  using xafwrite::WriteContext::WriteContext;

  std::int64_t postalLeftOut = 0;  // XAF 4.0 knows street addresses only

  // The line writer's elements (each value fitted to the schema there).
  void Element(std::int64_t depth, std::string_view tag, std::string_view value) { out.Element(depth, tag, value); }
  void Optional(std::int64_t depth, std::string_view tag, std::string_view value) { out.Optional(depth, tag, value); }
  void ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value) {
    out.ElementOrEmptyTag(depth, tag, value);
  }
};

namespace ns {
inline constexpr std::string_view kXaf40 =
    "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";
inline constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kSchemaFile = "XmlAuditfileXAF_4.0.xsd";
}  // namespace ns

// The administration the company element describes: the first header row.
struct Administration {
  std::string company;
  std::string year;
};

Administration WriteHeaderAndCompany(WriteContext& ctx);
void WriteCustomersSuppliers(WriteContext& ctx);
void WriteGeneralLedger(WriteContext& ctx);
void WriteVatCodes(WriteContext& ctx);
void WritePeriods(WriteContext& ctx);
void WriteTransactions(WriteContext& ctx);

// An amount column: the stored number with two decimals; a stored text that
// is no number is reported with `site` rows and not written.
void WriteStoredAmount(WriteContext& ctx, const db::Statement& row, int col, std::int64_t depth,
                       std::string_view tag, std::initializer_list<std::string> site);

}  // namespace sorvex::xaf4
