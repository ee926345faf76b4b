#pragma once
// Tables of the payroll, point-of-sale and trip readers, declared by one
// list per table: X(column, holds a number). SVX_RECORD_TABLE makes a
// namespace with the column enum (indexes of a Record), the table name, the
// column names and the mask of the number columns.
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "formats/xml/row_inserter.h"

#define SVX_RECORD_ENUM(name, number) name,
#define SVX_RECORD_NAME(name, number) #name,
#define SVX_RECORD_NUMBER(name, number) | ((number) ? (std::uint64_t{1} << name) : std::uint64_t{0})
#define SVX_RECORD_TABLE(ns, table, LIST)                                                   \
  namespace ns {                                                                            \
  enum Column : int { LIST(SVX_RECORD_ENUM) kCount };                                       \
  inline constexpr std::string_view kTable = ::sorvex::xmlimport::TableName(#table);        \
  inline constexpr std::array<std::string_view, kCount> kColumns = {LIST(SVX_RECORD_NAME)}; \
  inline constexpr std::uint64_t kNumbers = std::uint64_t{0} LIST(SVX_RECORD_NUMBER);       \
  }

namespace sorvex::xmlimport {

// A namespace that would be a keyword carries a trailing underscore
// (`auto_`); its table's name does not.
constexpr std::string_view TableName(std::string_view ns) {
  return !ns.empty() && ns.back() == '_' ? ns.substr(0, ns.size() - 1) : ns;
}

// One table of a set: its prepared insert, its number columns, its date
// columns and its id columns (ids and references to one, by name).
struct RecordTable {
  RowInserter rows;
  std::uint64_t numbers = 0;
  std::uint64_t dates = 0;
  std::uint64_t ids = 0;
  std::span<const std::string_view> columns;
  bool isNumber(int column) const { return (numbers >> column) & 1u; }
  bool isDate(int column) const { return (dates >> column) & 1u; }
  bool isId(int column) const { return (ids >> column) & 1u; }
};

// Whether a column of these tables holds a date (or a date and time), by its
// name: "transDate", "dateCreated", "pointDateTime", "startDatePeriod",
// "DatAanvSect", "AandatAud", "Ingdat", "EnddatERDZW", ...
bool IsDateColumnName(std::string_view name);

// Whether a column of these tables holds an id or a reference to one, by its
// name: "tripID", "vehicleID", "custSupID", "vatToPayAccID", "empID", ...,
// and the payroll's keys ("SofiNr", "Persnr", "NumIV", "Prdnr", "IdLncmp").
// The table's own id, where it has one, is its first column.
bool IsIdColumnName(std::string_view name);

// The number of the administration a new run reads: one past the highest
// that a row of these tables holds (runs append their rows, so the last row
// of a table holds its highest), 1 in an empty database.
std::int64_t NextAdministration(db::Connection& conn, std::span<const std::string_view> tables);

template <typename Columns>
RecordTable MakeRecordTable(db::Connection& conn, std::string_view table, const Columns& columns,
                            std::uint64_t numbers, ImportNotes* notes,
                            std::optional<std::int64_t> administration = std::nullopt) {
  std::uint64_t dates = 0, ids = 0;
  for (std::size_t i = 0; i < columns.size() && i < 64; ++i) {
    if (!((numbers >> i) & 1u) && IsDateColumnName(columns[i])) dates |= std::uint64_t{1} << i;
    if (!((numbers >> i) & 1u) && IsIdColumnName(columns[i])) ids |= std::uint64_t{1} << i;
  }
  const std::span<const std::string_view> names(columns.data(), columns.size());
  return RecordTable{RowInserter(conn, table, names, notes, administration), numbers, dates, ids, names};
}

// A table as a reader names it: SVX_RECORD_SPEC(ns) of a namespace made by
// SVX_RECORD_TABLE.
struct RecordSpec {
  std::string_view table;
  std::span<const std::string_view> columns;
  std::uint64_t numbers = 0;
};
#define SVX_RECORD_SPEC(ns) \
  ::sorvex::xmlimport::RecordSpec { ns::kTable, ns::kColumns, ns::kNumbers }

// A set lists its tables once, as a macro LIST(T) of T(ns). Applied to
// SVX_RECORD_ROW it gives the reader's rows (an enumerator per table, named
// as its namespace), to SVX_RECORD_SPEC_OF their tables in the same order.
#define SVX_RECORD_ROW(ns) ns,
#define SVX_RECORD_SPEC_OF(ns) SVX_RECORD_SPEC(ns),

// The prepared inserts of one reader's tables, in the order of `Specs`,
// made once per import run (RunState::shared) and never moved after, since
// rows waiting for the store thread point at them. A run reads one
// administration (a file, or every part of a split set): its rows get the
// run's administration number.
template <const auto& Specs>
struct RecordTables {
  RecordTables(db::Connection& conn, ImportNotes* notes) {
    std::vector<std::string_view> names;
    for (const RecordSpec& s : Specs) names.push_back(s.table);
    administration = NextAdministration(conn, names);
    tables.reserve(std::size(Specs));
    for (const RecordSpec& s : Specs)
      tables.push_back(MakeRecordTable(conn, s.table, s.columns, s.numbers, notes, administration));
  }
  std::vector<RecordTable> tables;
  std::int64_t administration = 1;
};

}  // namespace sorvex::xmlimport
