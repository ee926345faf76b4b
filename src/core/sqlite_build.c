/* SQLite compiled in one unit with the row reader below, so the compiler can
   inline the public functions it calls per value: reading every column of
   millions of rows, the calls themselves cost more than the copying. */
#include "sqlite3.c"

#include "core/sqlite_row_values.h"

__attribute__((flatten)) void svx_row_values(sqlite3_stmt* stmt, int columns, svx_row_value* out) {
  for (int c = 0; c < columns; ++c) {
    sqlite3_value* value = sqlite3_column_value(stmt, c);
    svx_row_value* v = &out[c];
    v->type = sqlite3_value_type(value);
    v->bytes = 0;
    v->size = 0;
    switch (v->type) {
      case SQLITE_INTEGER: v->integer = sqlite3_value_int64(value); break;
      case SQLITE_FLOAT: v->real = sqlite3_value_double(value); break;
      case SQLITE_TEXT:
        v->bytes = sqlite3_value_text(value);
        v->size = sqlite3_value_bytes(value);
        break;
      case SQLITE_BLOB:
        v->bytes = sqlite3_value_blob(value);
        v->size = sqlite3_value_bytes(value);
        break;
      default: break;
    }
  }
}
