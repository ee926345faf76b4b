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

// How a value that the XAF 4.0 schema cannot hold is written: names and
// descriptions longer than allowed are cut to the allowed length, codes
// outside their list are left out, and identifiers (references between
// the sections) are written as stored. Each case is counted per element
// and named in the error report when the file is written.
class SchemaFit {
 public:
  // The value to write for `tag`, or nullopt when it is left out.
  std::optional<std::string_view> Fit(std::string_view tag, std::string_view value);
  // One block per element that needed it; sets ErrorModule::bIsError.
  void Report(std::string_view adfType, std::string_view software) const;

 private:
  struct Seen {
    std::string tag;
    std::string how;
    std::int64_t count = 0;
    std::string first;
  };
  void note(std::string_view tag, std::string_view how, std::string_view value);
  std::vector<Seen> seen_;
  std::string cut_;
};

struct WriteContext : xafwrite::WriteContext {
  using xafwrite::WriteContext::WriteContext;

  SchemaFit fit;
  std::int64_t postalLeftOut = 0;  // XAF 4.0 knows street addresses only

  // The line writer's elements, with the value fitted to the schema.
  void Element(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (auto v = fit.Fit(tag, value)) out.Element(depth, tag, *v);
  }
  void Optional(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (!value.empty()) Element(depth, tag, value);
  }
  void ElementOrEmptyTag(std::int64_t depth, std::string_view tag, std::string_view value) {
    if (value.empty())
      out.ElementOrEmptyTag(depth, tag, value);
    else
      Element(depth, tag, value);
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
