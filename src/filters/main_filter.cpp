#include "filters/main_filter.h"

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"

namespace sorvex::filters {

namespace {

// Splits at the first two "|"; the rest stays whole.
std::vector<std::string> Fields(const std::string& entry, std::size_t count) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (out.size() + 1 < count) {
    const std::size_t bar = entry.find('|', start);
    if (bar == std::string::npos) break;
    out.push_back(entry.substr(start, bar - start));
    start = bar + 1;
  }
  out.push_back(entry.substr(std::min(start, entry.size())));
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
  if (idents.size() < companyEntries.size()) {
    out.entity = DeclaratiesADF::BuildInCondition("companyIdent", idents);
    out.codes = idents;
  }
  if (years.size() < yearEntries.size()) {
    out.year = DeclaratiesADF::BuildInCondition("fiscalYear", years);
    out.years = years;
  }
  return out;
}

RenameOutcome RenameCompany(const std::filesystem::path& dataFile, RenameField field, const std::string& ident,
                            const std::string& oldValue, const std::string& newValue) {
  RenameOutcome out;
  if (newValue.empty() || newValue == oldValue) return out;
  if (field == RenameField::Ident && newValue.find('|') != std::string::npos) {
    out.message = "Een CompanyId mag geen \"|\" bevatten; er is niets gewijzigd.";
    return out;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dataFile, ec)) {
    out.message = "De werkdatabase (data.sqlite) is niet gevonden; er is niets gewijzigd.";
    return out;
  }
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(dataFile);
    db::Transaction t(c);
    if (field == RenameField::Name) {
      c.execute("UPDATE Algemeen SET companyName = ? WHERE companyIdent = ? AND companyName = ?", newValue, ident,
                oldValue);
    } else {
      if (c.queryInt("SELECT COUNT(*) FROM Algemeen WHERE companyIdent = ?", newValue) > 0) {
        out.message = "CompanyId \"" + newValue + "\" bestaat al; er is niets gewijzigd.";
        return out;
      }
      std::vector<std::string> tables;
      db::Statement st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
      while (st.step()) tables.push_back(st.getText(0));
      for (const std::string& table : tables)
        if (c.columnExists(table, "companyIdent"))
          c.execute("UPDATE " + db::quoteIdent(table) + " SET companyIdent = ? WHERE companyIdent = ?", newValue,
                    oldValue);
    }
    t.commit();
  } catch (const db::Error& e) {
    out.message = std::string("Hernoemen is mislukt; er is niets gewijzigd: ") + e.what();
    return out;
  }
  out.changed = true;
  // Cached reports would still show the old identifier or name.
  DatasetCACHE::DatasetCacheDelete();
  return out;
}

std::string RenamedEntry(const std::string& entry, RenameField field, const std::string& newValue) {
  auto f = Fields(entry, 3);
  f[field == RenameField::Ident ? 1 : 2] = newValue;
  return f[0] + "|" + f[1] + "|" + f[2];
}

std::string RenamePrompt(RenameField field) {
  return std::string("Geef waarde voor ") + (field == RenameField::Ident ? "companyIdent" : "companyName") + " veld :";
}

}  // namespace sorvex::filters
