#pragma once
// How the point-of-sale, trip and payroll readers state their format as
// data. A reader lists its record kinds: the element that opens each one in
// which phase of the element tree, the row it fills, the values carried
// into that row from records around it, and a field table (element ->
// column, normaliser). RecordReader applies these lists; what is left in a
// reader are the few rules its format alone has, as named hooks.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "formats/xml/name_table.h"

namespace sorvex::xmlimport {

// How the text of a field is taken before it fills its column.
enum class Take : std::uint8_t {
  AsColumn,      // amounts and dates read as such, other text as written
  Trimmed,       // white space around it dropped (keys)
  AccountId,     // trimmed as every reader's ids are; ids that become one
  RelationId,    // that way are named
  TransactionId,
  CountryCode,   // a country's name becomes its two-letter code
  PeriodNumber,  // two digits when the import asks for it
  CompanyIdent,  // the company identifier rule (an empty one is "ONB")
  Own,           // the reader's hook takes it (a rule of its format alone)
};

// What one element fills in the open record.
struct Field {
  int column = -1;  // -1: the element fills nothing
  Take take = Take::AsColumn;
  int carry = -1;  // the carried value that remembers what was stored, -1 for none
};

// Element names of one record kind to what they fill.
using FieldTable = NameTable<Field>;

// A carried value goes into a column of a row (the company, the location's
// name, the employee's numbers).
struct Stamp {
  int value = -1;  // -1 ends the list
  int column = -1;
};

// One kind of element that the reader follows: a record (with a row) or a
// list of records (without one).
struct RecordKind {
  std::array<int, 3> tags{};  // the elements that open it and whose end closes it (0: none)
  int parent = 0;             // the phase it opens in, and returns to when it ends
  int phase = 0;              // the phase while it is open
  int row = -1;               // the reader's row it fills, -1 for a list
  const FieldTable* fields = nullptr;
  std::array<Stamp, 4> atOpen{};   // carried values put in the row when it opens
  std::array<Stamp, 2> atStore{};  // and when it is stored
  bool pended = false;             // the element that opens it is pended as a field too
  bool fresh = true;               // the row starts empty; else the reader's hook prepares it
  bool stored = true;              // stored when it ends, unless the hook says otherwise
  bool counted = false;            // each stored row counts in the job window
  bool byDepth = false;            // ends with the element that opened it, whatever it is named
  bool hooked = false;             // the reader's hook sees each of its fields
};

// A field whose element has the column's name, and one with another name;
// the optional rest is the Field's take and carried value.
#define SVX_FIELD(ns, name, ...)                                \
  ::std::pair<::std::string_view, ::sorvex::xmlimport::Field> { \
#name, { ns::name, __VA_ARGS__ }                            \
  }
#define SVX_FIELD_AS(element, ns, name, ...)                    \
  ::std::pair<::std::string_view, ::sorvex::xmlimport::Field> { \
    element, { ns::name, __VA_ARGS__ }                          \
  }

}  // namespace sorvex::xmlimport
