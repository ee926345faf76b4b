/*
 * Turns the ticked company and year entries into IN conditions and renames a company in the
 * working database. Entries are split into fields, the ticked values are gathered, and these
 * become the conditions or a refusal. The overload that takes loaded rows starts from that result
 * and then tries several code and year lists against the rows until one selects exactly the chosen
 * ones. A rename runs in one transaction and drops the cached datasets after the commit;
 * RenamedEntry makes the matching change to a list entry.
 */
#include "filters/main_filter.h"

#include <algorithm>
#include <optional>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/administration_identity.h"

namespace sorvex::filters {

namespace {

// Splits at the first two "|"; the rest stays whole.
std::vector<std::string> Fields(const std::string& entry, std::size_t count) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Stops one field short of count, so the last field keeps any further bars: with count 3,
  // "1|A|B|C" gives "1", "A" and "B|C".
  while (out.size() + 1 < count) {
    const std::size_t bar = entry.find('|', start);
    if (bar == std::string::npos) break;
    out.push_back(entry.substr(start, bar - start));
    start = bar + 1;
  }
  out.push_back(entry.substr(std::min(start, entry.size())));
  // Pads a short or empty entry with empty fields, so callers may index up to count - 1 without a
  // check.
  out.resize(count);
  return out;
}

}  // namespace

CompanyOption ParseCompanyOption(const std::string& entry) {
  const auto f = Fields(entry, 3);
  return {f[0] == "1", f[1], f[2]};
}

YearOption ParseYearOption(const std::string& entry) {
  // Fields after the year are ignored.
  const auto f = Fields(entry, 3);
  return {f[0] == "1", f[1]};
}

std::string WithFlag(const std::string& entry, bool ticked) {
  // substr(1) throws on an empty string, hence the test; an empty entry becomes the flag alone.
  return (ticked ? "1" : "0") + (entry.empty() ? std::string() : entry.substr(1));
}

MainFilterChoice MainFilterConditions(const std::vector<std::string>& companyEntries,
                                      const std::vector<std::string>& yearEntries) {
  MainFilterChoice out;
  std::vector<std::string> idents, years;
  for (const std::string& e : companyEntries)
    if (CompanyOption o = ParseCompanyOption(e); o.ticked) idents.push_back(o.ident);
  for (const std::string& e : yearEntries)
    if (YearOption o = ParseYearOption(e); o.ticked) years.push_back(o.year);
  if (!companyEntries.empty() && idents.empty()) {
    out.refusal = "Vink minstens één entiteit aan.";
    return out;
  }
  if (!yearEntries.empty() && years.empty()) {
    out.refusal = "Vink minstens één jaar aan.";
    return out;
  }
  {
    // Two company rows may carry one code under different names; the code then goes into the
    // condition once, at its first position.
    std::vector<std::string> once;
    for (const auto& i : idents)
      if (std::find(once.begin(), once.end(), i) == once.end()) once.push_back(i);
    idents.swap(once);
  }
  // The ticked entries are counted again because idents has lost its duplicates: two rows with
  // code A, both ticked, leave one ident, and comparing 1 with 2 would write a condition although
  // everything is ticked.
  if (std::count_if(companyEntries.begin(), companyEntries.end(),
                    [](const std::string& e) { return ParseCompanyOption(e).ticked; }) <
      static_cast<std::ptrdiff_t>(companyEntries.size())) {
    out.entity = DeclaratiesADF::BuildInCondition("companyIdent", idents);
    out.codes = idents;
  }
  // years still holds its duplicates, so its size is the number of ticked rows and can be compared
  // directly.
  if (years.size() < yearEntries.size()) {
    out.year = DeclaratiesADF::BuildInCondition("fiscalYear", years);
    out.years = years;
  }
  return out;
}

namespace {

bool Has(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

void AddOnce(std::vector<std::string>& list, const std::string& v) {
  if (!Has(list, v)) list.push_back(v);
}

std::string Describe(const LoadedAdministrationRow& row) {
  return row.ident + " \"" + row.name + "\" " + row.year;
}

}  // namespace

std::vector<LoadedAdministrationRow> LoadedAdministrationRows(db::Connection& conn) {
  std::vector<LoadedAdministrationRow> out;
  try {
    if (!conn.tableExists("Algemeen") || !conn.columnExists("Algemeen", "companyIdent") ||
        !conn.columnExists("Algemeen", "companyName") || !conn.columnExists("Algemeen", "fiscalYear"))
      return out;
    // Grouping merges identical header rows and MIN(rowid) orders them by first appearance; a NULL
    // becomes empty text, so it compares like any other value.
    db::Statement st = conn.prepare(
        "SELECT ifnull(companyIdent, ''), ifnull(companyName, ''), ifnull(fiscalYear, '') FROM Algemeen "
        "GROUP BY 1, 2, 3 ORDER BY MIN(rowid)");
    while (st.step()) out.push_back({st.getText(0), st.getText(1), st.getText(2)});
  } catch (const db::Error&) {
    // A failure halfway through the steps would otherwise leave a partial list, which the caller
    // could not tell from a complete one.
    out.clear();
  }
  return out;
}

MainFilterChoice MainFilterConditions(const std::vector<std::string>& companyEntries,
                                      const std::vector<std::string>& yearEntries,
                                      const std::vector<LoadedAdministrationRow>& loaded) {
  MainFilterChoice asTicked = MainFilterConditions(companyEntries, yearEntries);
  if (!asTicked.refusal.empty() || loaded.empty()) return asTicked;
  // Companies are matched on code and name together, because the code alone cannot separate two
  // names that share it.
  std::vector<std::pair<std::string, std::string>> companies;
  std::vector<std::string> years;
  bool everyCompany = true, everyYear = true;
  for (const std::string& e : companyEntries) {
    const CompanyOption o = ParseCompanyOption(e);
    if (o.ticked)
      companies.emplace_back(o.ident, o.name);
    else
      everyCompany = false;
  }
  for (const std::string& e : yearEntries) {
    const YearOption o = ParseYearOption(e);
    if (o.ticked)
      years.push_back(o.year);
    else
      everyYear = false;
  }
  // A row the lists do not show (loaded after they were filled) is not
  // left out by a list that is wholly ticked.
  std::vector<bool> chosen;
  std::vector<std::string> chosenCodes, chosenYears;
  for (const auto& row : loaded) {
    const bool company =
        everyCompany || std::find(companies.begin(), companies.end(), std::pair{row.ident, row.name}) != companies.end();
    const bool year = everyYear || Has(years, row.year);
    // Gets one element per loaded row, in the same order, since wrongly compares the two by index.
    chosen.push_back(company && year);
    if (company && year) {
      AddOnce(chosenCodes, row.ident);
      AddOnce(chosenYears, row.year);
    }
  }
  // The first of these that selects exactly the chosen rows; nullopt: that
  // list is not narrowed.
  using List = std::optional<std::vector<std::string>>;
  // Gives the index of the first loaded row on which the lists and the choice disagree, whether
  // taken in or left out by mistake; nullopt means an exact match.
  const auto wrongly = [&](const List& codes, const List& ys) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      const bool selected =
          (!codes || Has(*codes, loaded[i].ident)) && (!ys || Has(*ys, loaded[i].year));
      if (selected != chosen[i]) return i;
    }
    return std::nullopt;
  };
  // An empty condition means no narrowing and so becomes an absent list; an empty list would
  // select no row at all.
  const List tickedCodes = asTicked.entity.empty() ? List() : List(asTicked.codes);
  const List tickedYears = asTicked.year.empty() ? List() : List(asTicked.years);
  // The order is the preference, with the lists as ticked first. Example: A "X" 2021 and A "Y"
  // 2022 are loaded, only X is ticked and so are both years. Code A without a year list also takes
  // in 2022, so the first two forms fail; the third, A with 2021, fits.
  const std::pair<List, List> forms[] = {
      {tickedCodes, tickedYears}, {List(chosenCodes), tickedYears}, {tickedCodes, List(chosenYears)},
      {List(chosenCodes), List()}, {List(), List(chosenYears)},   {List(chosenCodes), List(chosenYears)}};
  // Must come before the forms are tried: an empty code list selects no row, which would then
  // count as an exact match.
  if (chosenCodes.empty()) {
    // Nothing loaded is chosen: kept as ticked where that selects nothing
    // either (the writers refuse it), else said.
    if (!wrongly(tickedCodes, tickedYears)) return asTicked;
    MainFilterChoice out;
    out.refusal = "De aangevinkte entiteiten en jaren horen bij geen enkele geladen administratie samen. Het filter "
                  "is niet gewijzigd.";
    return out;
  }
  std::optional<std::size_t> firstWrong;
  for (const auto& [codes, ys] : forms) {
    const auto wrong = wrongly(codes, ys);
    if (!wrong) {
      MainFilterChoice out;
      if (codes) {
        out.codes = *codes;
        out.entity = DeclaratiesADF::BuildInCondition("companyIdent", *codes);
      }
      if (ys) {
        out.years = *ys;
        out.year = DeclaratiesADF::BuildInCondition("fiscalYear", *ys);
      }
      return out;
    }
    if (!firstWrong) firstWrong = wrong;
  }
  // Only a name tells these apart, and the lines carry none.
  const auto wrong = wrongly(List(chosenCodes), List(chosenYears)).value_or(*firstWrong);
  // The chosen codes and years cover every chosen row, so the row found wrong is one taken in too
  // much, as the message says. With A "X" 2022 ticked and A "Y" 2022 not, it names Y.
  MainFilterChoice out;
  out.refusal = "Deze keuze is niet precies te filteren: de regels dragen alleen CompanyId en jaar, en dan zou ook " +
                Describe(loaded[wrong]) + " meetellen. Het filter is niet gewijzigd.";
  return out;
}

RenameOutcome RenameCompany(const std::filesystem::path& dataFile, RenameField field, const std::string& ident,
                            const std::string& oldValue, const std::string& newValue) {
  RenameOutcome out;
  if (newValue.empty() || newValue == oldValue) return out;
  // The bar separates the fields of an entry: with identifier "A|B", the entry "1|A|B|Name" would
  // read back as identifier A and name "B|Name".
  if (field == RenameField::Ident && newValue.find('|') != std::string::npos) {
    out.message = "Een CompanyId mag geen \"|\" bevatten; er is niets gewijzigd.";
    return out;
  }
  std::error_code ec;
  // With the error_code overload a failing file check gives false and ends in this message instead
  // of an exception.
  if (!std::filesystem::is_regular_file(dataFile, ec)) {
    out.message = "De werkdatabase (data.sqlite) is niet gevonden; er is niets gewijzigd.";
    return out;
  }
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(dataFile);
    db::Transaction t(c);
    if (field == RenameField::Name) {
      // Matching on the old name as well leaves other names under the same identifier as they are.
      c.execute("UPDATE Algemeen SET companyName = ? WHERE companyIdent = ? AND companyName = ?", newValue, ident,
                oldValue);
    } else {
      // Taking over an existing identifier would merge two companies, whose rows could not be told
      // apart afterwards. In this branch oldValue holds the identifier to replace and ident is not
      // used.
      if (c.queryInt("SELECT COUNT(*) FROM Algemeen WHERE companyIdent = ?", newValue) > 0) {
        out.message = "CompanyId \"" + newValue + "\" bestaat al; er is niets gewijzigd.";
        return out;
      }
      // The names are collected in full first, so the schema query is no longer being stepped when
      // the updates begin.
      std::vector<std::string> tables;
      db::Statement st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
      while (st.step()) tables.push_back(st.getText(0));
      for (const std::string& table : tables)
        if (c.columnExists(table, "companyIdent"))
          c.execute("UPDATE " + db::quoteIdent(table) + " SET companyIdent = ? WHERE companyIdent = ?", newValue,
                    oldValue);
      // Done on the same connection before the commit, so that it belongs to the same transaction
      // as the table updates.
      database::TakeAsOwnIdentifier(c, newValue);
    }
    t.commit();
  } catch (const db::Error& e) {
    out.message = std::string("Hernoemen is mislukt; er is niets gewijzigd: ") + e.what();
    return out;
  }
  // Reached only after the commit; every earlier return leaves changed false.
  out.changed = true;
  // Cached reports would still show the old identifier or name.
  DatasetCACHE::DatasetCacheDelete();
  return out;
}

std::string RenamedEntry(const std::string& entry, RenameField field, const std::string& newValue) {
  auto f = Fields(entry, 3);
  // Fields gives three elements even for a short entry, so both indexes exist. A name may hold a
  // bar because it goes last and is read back whole.
  f[field == RenameField::Ident ? 1 : 2] = newValue;
  return f[0] + "|" + f[1] + "|" + f[2];
}

std::string RenamePrompt(RenameField field) {
  return std::string("Geef waarde voor ") + (field == RenameField::Ident ? "companyIdent" : "companyName") + " veld :";
}

}  // namespace sorvex::filters
