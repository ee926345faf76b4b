/*
 * Builds a copy of a shown result with one extra column, filled by looking up a key per row in a
 * map read from a database. Each of the three builders finds its source column, loads its map and
 * lets Widened do the copying; the ADD functions run a builder on the program's databases and open
 * what it returns. Map keys and row keys must be formed in the same way, or rows stay empty.
 * Database errors are told where they are caught and come back as nullopt, so Show stays silent on
 * them.
 */
#include "viewer/country_columns.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/main_filter_selection.h"
#include "viewer/opener_pattern.h"
#include "viewer/result_enrichment.h"

namespace sorvex::viewer {

namespace {

using ValueMap = std::unordered_map<std::string, std::string>;

// The last column with the head, or -1 (position from 1).
std::int64_t LastColumn(const Dataset& d, std::string_view head) {
  std::int64_t found = -1;
  for (std::int64_t c = 1; c <= d.colcount; ++c)
    if (EqualsNoCase(d.GetHead(c), head)) found = c;
  return found;
}

// Where a result holds Country more than once, the leftmost column is the one read.
std::int64_t FirstColumn(const Dataset& d, std::string_view head) {
  for (std::int64_t c = 1; c <= d.colcount; ++c)
    if (EqualsNoCase(d.GetHead(c), head)) return c;
  return -1;
}

std::string CellOf(const Dataset& d, std::int64_t r, std::int64_t c) {
  return c > 0 ? std::string(d.Cell(r, c)) : std::string();
}

// The shown table with one column after position; key(r) is a row's key.
template <typename Key>
Dataset Widened(const Dataset& shown, std::int64_t position, const std::string& head, std::int64_t type,
                const ValueMap& values, Key&& key) {
  // Heads and cells test the same position, which keeps as many cells in a row as there are heads.
  // With three columns and position 2 the order becomes 1, 2, new, 3.
  Dataset out;
  for (std::int64_t c = 1; c <= shown.colcount; ++c) {
    out.AddHead(shown.GetHead(c), shown.GetType(c));
    if (c == position) out.AddHead(head, type);
  }
  for (std::int64_t r = 1; r <= shown.rowcount; ++r) {
    const std::string k = key(r);
    // An empty key is not looked up. A row whose key has no value is kept, with an empty cell.
    const auto it = k.empty() ? values.end() : values.find(k);
    for (std::int64_t c = 1; c <= shown.colcount; ++c) {
      out.sData.push_back(shown.Cell(r, c));
      if (c == position) out.sData.push_back(it == values.end() ? std::string_view() : std::string_view(it->second));
    }
    const auto ri = static_cast<std::size_t>(r - 1);
    // Keeps one tag per row: where the source has fewer tags than rows, the rest become empty.
    if (shown.bRowtag) out.sRowtag.push_back(ri < shown.sRowtag.size() ? TrimView(shown.sRowtag[ri]) : std::string_view());
  }
  out.rowcount = shown.rowcount;
  out.bRowtag = shown.bRowtag;
  return out;
}

std::optional<db::Connection> OpenOrTell(const std::filesystem::path& file) {
  try {
    return db::Connection(file, db::OpenMode::ReadOnly);
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    return std::nullopt;
  }
}

// Code (upper-cased, trimmed; empty ones skipped) to value, the last row of
// a code winning; nullopt after telling why the database could not be read.
std::optional<ValueMap> CodeMap(const std::filesystem::path& file, const std::string& sql,
                                std::optional<std::int64_t> year) {
  auto c = OpenOrTell(file);
  if (!c) return std::nullopt;
  ValueMap values;
  try {
    db::Statement st = c->prepare(sql);
    if (year) st.bind(1, *year);
    while (st.step()) {
      // The row keys of the country name and CPI columns are trimmed and upper-cased too, so "nl"
      // in one place meets "NL" in the other. Changing this on one side only would leave cells
      // empty.
      const std::string key = ToUpperUtf8(TrimView(st.getTextView(0)));
      if (!key.empty()) values[key] = st.getText(1);
    }
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    return std::nullopt;
  }
  return values;
}

void Show(std::optional<Dataset> table, const std::string& title) {
  if (!table) return;
  // The function passed on refers to this call's own table and moves it out, so it can deliver the
  // table once, and only while Show is still running.
  OpenResult([&] { return std::move(*table); }, title);
}

}  // namespace

std::optional<Dataset> CountryColumn(const Dataset& shown, std::int64_t position, const std::filesystem::path& workingDb) {
  const std::int64_t relCol = LastColumn(shown, "custSupID");
  // Without a relation column there is nothing to look up, and the database is not opened.
  if (relCol < 0) return std::nullopt;
  const std::int64_t companyCol = LastColumn(shown, "companyIdent"), yearCol = LastColumn(shown, "fiscalYear");
  auto c = OpenOrTell(workingDb);
  if (!c) return std::nullopt;
  std::vector<std::string> relations;
  {
    std::set<std::string> seen;
    for (std::int64_t r = 1; r <= shown.rowcount; ++r) {
      // Each relation is asked for once, however many rows it has.
      std::string rel = Trim(shown.Cell(r, relCol));
      if (!rel.empty() && seen.insert(rel).second) relations.push_back(std::move(rel));
    }
  }
  // The key holds what the table says of the row's administration; what it
  // does not say is taken from the administrations the main filter selects.
  const auto keyOf = [&](std::string rel, std::string_view company, std::string_view year) {
    // Used for database rows and shown rows alike, so that both give the same key. If the result
    // has fiscalYear but no companyIdent, relation C10 in 2024 becomes "C10|2024", and the
    // countries two companies hold for it end up under that one key.
    if (companyCol > 0) rel += "|" + Trim(company);
    if (yearCol > 0) rel += "|" + Trim(year);
    return rel;
  };
  std::unordered_map<std::string, std::vector<std::string>> countries;
  try {
    std::string filter = database::MainFilterWhere();
    // The filter has to join the IN condition already in the query, so its leading " WHERE" is cut
    // off: " WHERE x = 1" becomes " AND x = 1".
    if (!filter.empty()) filter = " AND" + filter.substr(std::string_view(" WHERE").size());
    // The relations go in batches because a statement can hold only a limited number of bound
    // values; the last batch takes what is left.
    for (std::size_t start = 0; start < relations.size(); start += kLookupBatch) {
      const std::size_t n = std::min(kLookupBatch, relations.size() - start);
      std::string sql =
          "SELECT custSupID, companyIdent, fiscalYear, taxRegistrationCountry FROM Relaties WHERE custSupID IN (";
      for (std::size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
      db::Statement st = c->prepare(sql + ")" + filter);
      for (std::size_t i = 0; i < n; ++i) st.bind(static_cast<int>(i) + 1, relations[start + i]);
      while (st.step()) {
        const std::string key = keyOf(Trim(st.getTextView(0)), st.getTextView(1), st.getTextView(2));
        // Collects the different countries of a key over all matching rows. An empty country
        // counts as a value of its own.
        auto& list = countries[key];
        const std::string country = Trim(st.getTextView(3));
        if (std::find(list.begin(), list.end(), country) == list.end()) list.push_back(country);
      }
    }
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    return std::nullopt;
  }
  // One country per key; where administrations the row may belong to differ,
  // the cell names them all rather than pick one.
  ValueMap values;
  for (auto& [key, list] : countries) {
    if (list.size() == 1) {
      values.emplace(key, list.front());
      continue;
    }
    // Sorting makes the text independent of the order in which the rows were read. "NL" and an
    // empty country give "meerdere administraties: (leeg), NL", as the empty one sorts first.
    std::sort(list.begin(), list.end());
    std::string text = std::string(kCountryNotOneAdministration);
    for (std::size_t i = 0; i < list.size(); ++i)
      text += (i ? ", " : " ") + (list[i].empty() ? std::string("(leeg)") : list[i]);
    values.emplace(key, std::move(text));
  }
  return Widened(shown, position, "Country", kTypeCode, values, [&](std::int64_t r) {
    // A row without a relation gets an empty key, so its cell stays empty even when company and
    // year are filled.
    const std::string rel = Trim(shown.Cell(r, relCol));
    if (rel.empty()) return std::string();
    return keyOf(rel, companyCol > 0 ? shown.Cell(r, companyCol) : "", yearCol > 0 ? shown.Cell(r, yearCol) : "");
  });
}

std::optional<Dataset> CountryNameColumn(const Dataset& shown, std::int64_t position,
                                         const std::filesystem::path& countryDb) {
  const std::int64_t col = FirstColumn(shown, "Country");
  if (col < 0) return std::nullopt;
  // The shipped list holds the code in `iso` and the Dutch name in `land`.
  auto values = CodeMap(countryDb, "SELECT iso, land FROM \"ISO landen\"", std::nullopt);
  // A failed read gives no table at all, where a country missing from the list only leaves its own
  // cell empty.
  if (!values) return std::nullopt;
  return Widened(shown, position, "countryname", kTypeCode, *values,
                 [&](std::int64_t r) { return ToUpperUtf8(TrimView(CellOf(shown, r, col))); });
}

std::optional<Dataset> CpiIndexColumn(const Dataset& shown, std::int64_t year, std::int64_t position,
                                      const std::filesystem::path& cpiDb) {
  const std::int64_t col = FirstColumn(shown, "Country");
  if (col < 0) return std::nullopt;
  // The cast makes the score a whole number, dropping any decimals. The year is bound to the one
  // placeholder and also ends up in the column's head, as in CPIscore_2024.
  auto values = CodeMap(cpiDb, "SELECT ISO2, CAST(CPIscore AS INTEGER) FROM CPIindex WHERE YEAR = ?", year);
  if (!values) return std::nullopt;
  // Text, not a whole number: a country without a score must show empty,
  // and the list would show an empty whole number as 0, the worst score.
  return Widened(shown, position, "CPIscore_" + std::to_string(year), kTypeText, *values,
                 [&](std::int64_t r) { return ToUpperUtf8(TrimView(CellOf(shown, r, col))); });
}

void ADDcountry(const Dataset& shown, std::int64_t position, const std::string& title) {
  Show(CountryColumn(shown, position, DECLenFUNCTIES::fappDATA / "data.sqlite"), title + " MET COUNTRY");
}

void ADDcountryname(const Dataset& shown, std::int64_t position, const std::string& title) {
  Show(CountryNameColumn(shown, position, ResourceFolder() / "countryiso.db"), title + " MET COUNTRYNAME");
}

void ADDcpiindex(const Dataset& shown, const std::string& year, std::int64_t position, const std::string& title) {
  // The year arrives as the text kept in the menu entry, such as "2023", and is made a whole
  // number for the query.
  Show(CpiIndexColumn(shown, static_cast<std::int64_t>(ReadNumber(year)), position, ResourceFolder() / "cpiindex.db"),
       title + " MET CPI-INDEX");
}

}  // namespace sorvex::viewer
