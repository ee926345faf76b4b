/*
 * Reads, adds and deletes saved filters and makes the codes that identify them. AddSavedFilter
 * opens a transaction, lets NewFilterCode try numbers behind the prefix from FilterCodePrefix on
 * that same connection, then inserts the row and commits. The code it answers is the key for
 * SavedFilterJson and DeleteSavedFilter.
 */
#include "filters/saved_filters.h"

#include <ctime>

#include "core/settings_store.h"
#include "core/text.h"
#include "filters/filter_text.h"

namespace sorvex::filters {

std::vector<SavedFilterRow> ListSavedFilters() {
  db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
  db::Statement st = c.prepare("SELECT Code, Naam, Datum FROM Filters ORDER BY rowid");
  std::vector<SavedFilterRow> rows;
  while (st.step()) rows.push_back({st.getText(0), st.getText(1), st.getText(2)});
  return rows;
}

std::string FilterCodePrefix(std::string_view name) {
  std::string kept;
  for (char ch : name)
    if (ch != ' ' && ch != '&' && ch != '.' && ch != '\'' && ch != '-' && ch != '_') kept.push_back(ch);
  // Four characters, not bytes.
  std::size_t end = 0;
  // Takes a lead byte, then its continuation bytes (10xxxxxx), so "é" counts once and is not cut
  // in half.
  for (int n = 0; n < 4 && end < kept.size(); ++n) {
    ++end;
    while (end < kept.size() && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) ++end;
  }
  // For example "A&B bv" keeps "ABbv" and gives "ABBV"; "Jan" gives "JAN0" and an empty name
  // "0000".
  std::string prefix = ToUpperUtf8(kept.substr(0, end));
  return prefix + Repeat("0", 4 - CharLength(kept.substr(0, end)));
}

std::string NewFilterCode(db::Connection& settings, std::string_view name) {
  const std::string prefix = FilterCodePrefix(name);
  db::Statement count = settings.prepare("SELECT COUNT(*) FROM Filters WHERE Code = ?");
  for (std::int64_t n = 1;; ++n) {
    // The prefix "JAN0" gives "JAN001" first; after 99 comes "JAN0100", one character longer.
    const std::string candidate = prefix + (n < 10 ? "0" : "") + std::to_string(n);
    count.reset();
    count.bind(1, candidate);
    count.step();
    if (count.getInt(0) == 0) return candidate;
  }
}

std::string AddSavedFilter(std::string_view name, std::string_view json, std::string_view date) {
  db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
  db::Transaction t(c);
  const std::string code = NewFilterCode(c, name);
  c.execute("INSERT INTO Filters (Code, Naam, JSON, Datum) VALUES (?, ?, ?, ?)", code, name, json, date);
  t.commit();
  return code;
}

std::optional<std::string> SavedFilterJson(std::string_view code) {
  db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
  db::Statement st = c.prepare("SELECT JSON FROM Filters WHERE Code = ? ORDER BY rowid LIMIT 1");
  st.bind(1, code);
  if (!st.step()) return std::nullopt;
  // A row with a NULL text answers an empty string, so nullopt stays reserved for a missing row.
  return st.isNull(0) ? std::string() : st.getText(0);
}

void DeleteSavedFilter(std::string_view code) {
  db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
  c.execute("DELETE FROM Filters WHERE Code = ?", code);
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace sorvex::filters
