#pragma once
// The day of a stored date inside SQL, as the program's own reading of a
// stored date takes it (core/stored_date.h): the first ten characters when
// nothing, a "T" or a blank follows them. SQLite's date functions would move
// a date with a time zone ("2021-04-04T00:30:00+02:00") to UTC, and so to
// another day, weekday, month or year.
#include <string>
#include <string_view>

namespace sorvex::database {

// `column` is a column name of the program's own (never a value): the
// expression holds it as it is.
inline std::string StoredDaySql(std::string_view column) {
  const std::string c(column);
  return "(CASE WHEN substr(" + c + ", 11, 1) IN ('', 'T', ' ') THEN substr(" + c + ", 1, 10) END)";
}

}  // namespace sorvex::database
