#ifndef SORVEX_CORE_SQLITE_ROW_VALUES_H
#define SORVEX_CORE_SQLITE_ROW_VALUES_H
/* Every column of a statement's current row in one call; TEXT and BLOB
   bytes stay SQLite's, valid until the statement moves on. */
#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct svx_row_value {
  int type; /* as sqlite3_column_type gives it */
  sqlite3_int64 integer;
  double real;
  const void* bytes;
  int size;
} svx_row_value;

void svx_row_values(sqlite3_stmt* stmt, int columns, svx_row_value* out);

#ifdef __cplusplus
}
#endif

#endif
