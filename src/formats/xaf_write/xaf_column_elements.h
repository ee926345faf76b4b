#pragma once
// Columns of a row written as elements, as the ledger, VAT and period
// sections of the XAF 3 and XAF 4.0 writers do. An element the schema
// requires, and allows empty, is written also when its value is empty (the
// file stays valid); the others only with a value.
#include <cstddef>
#include <cstdint>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

struct ColumnField {
  const char* column;
  bool required = false;
  const char* tag = nullptr;  // the column's name when not given
};

template <std::size_t N>
class ColumnElements {
 public:
  ColumnElements(const db::Statement& st, const ColumnField (&fields)[N]) : fields_(fields) {
    const Columns cols(st);
    for (std::size_t i = 0; i < N; ++i) cols_[i] = cols[fields[i].column];
  }
  // The first `count` fields of the current row into `sink` (the line
  // writer, or a context that fits values to its schema).
  template <class Sink>
  void Write(Sink& sink, const db::Statement& row, std::int64_t depth, std::size_t count = N) const {
    for (std::size_t i = 0; i < count && i < N; ++i) {
      const char* tag = fields_[i].tag ? fields_[i].tag : fields_[i].column;
      if (fields_[i].required)
        sink.Element(depth, tag, Text(row, cols_[i]));
      else
        sink.Optional(depth, tag, Text(row, cols_[i]));
    }
  }

 private:
  const ColumnField (&fields_)[N];
  int cols_[N];
};

}  // namespace sorvex::xafwrite
