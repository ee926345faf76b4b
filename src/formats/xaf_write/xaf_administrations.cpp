/*
 * Splits one database into administrations, a company and a fiscal year each, and gives each its
 * own output file and its own view of the rows. ChooseAdministrations reads the pairs from
 * Algemeen under the main filter, AdministrationOutputs turns them into distinct file names, and
 * ScopeToAdministration narrows a connection to one pair. Scoping works through temporary views
 * that carry the names of the real tables, so queries with unqualified table names need no change.
 * A missing company or year counts as an empty string throughout.
 */
#include "formats/xaf_write/xaf_administrations.h"

#include <cctype>
#include <set>
#include <system_error>

#include "core/module_state.h"
#include "core/output_target.h"

namespace sorvex::xafwrite {

namespace ADF = DeclaratiesADF;

AdministrationChoice ChooseAdministrations(db::Connection& conn) {
  AdministrationChoice choice;
  const std::string entity = ADF::sFILTERentity.get(), year = ADF::sFILTERyear.get();
  // Each filter is a complete SQL condition, so the two are joined with AND, and an empty one adds
  // nothing.
  std::string where;
  if (!entity.empty()) where = " WHERE " + entity;
  if (!year.empty()) where += (where.empty() ? " WHERE " : " AND ") + year;
  choice.filtered = !where.empty();
  // Not every kind of data names its software version.
  const std::string version = conn.columnExists("Algemeen", "softwareVersion") ? "softwareVersion" : "''";
  const std::string software = conn.columnExists("Algemeen", "softwareDesc") ? "softwareDesc" : "''";
  // Grouping by company and year gives one entry per pair, even when Algemeen has several rows for
  // it. The order by company also matters further down, where the rows of one company must stand
  // next to each other.
  auto st = conn.prepare("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, ''), ifnull(companyName, ''), trim(ifnull(" +
                         software + ", '') || ' ' || ifnull(" + version + ", '')) FROM Algemeen" + where +
                         " GROUP BY 1, 2 ORDER BY 1, 2");
  while (st.step())
    choice.chosen.push_back({std::string(st.getTextView(0)), std::string(st.getTextView(1)),
                             std::string(st.getTextView(2)), std::string(st.getTextView(3))});
  // A line without a year belongs to every year of its company (the scope),
  // so with several of them it is written more than once.
  if (choice.chosen.size() > 1 && conn.columnExists("Transactieregels", "fiscalYear") &&
      conn.columnExists("Transactieregels", "companyIdent")) {
    auto lines = conn.prepare(
        "SELECT count(*) FROM Transactieregels WHERE ifnull(companyIdent, '') = ?1 AND ifnull(fiscalYear, '') = ''");
    // Takes the companies one run at a time: j ends just past the last entry of the company at i.
    // An entry always matches itself, so j moves at least one place and the loop ends.
    for (std::size_t i = 0; i < choice.chosen.size();) {
      std::size_t j = i;
      std::string years;
      for (; j < choice.chosen.size() && choice.chosen[j].company == choice.chosen[i].company; ++j)
        if (!choice.chosen[j].year.empty()) years += (years.empty() ? "" : ", ") + choice.chosen[j].year;
      // A comma shows that at least two years were joined, as in "2022, 2023". A company with only
      // 2023, or with 2023 and an empty year, gives "2023" and no report row.
      if (years.find(',') != std::string::npos) {
        lines.reset();
        lines.bind(1, choice.chosen[i].company);
        const std::int64_t n = lines.step() ? lines.getInt(0) : 0;
        if (n > 0)
          choice.linesInEveryYear.push_back("Regels zonder boekjaar         : " + std::to_string(n) + " regels van " +
                                            choice.chosen[i].company + ", in het bestand van elk boekjaar (" + years +
                                            ") geschreven");
      }
      i = j;
    }
  }
  return choice;
}

std::string AdministrationLabel(const Administration& admin) {
  std::string label = admin.company + " " + admin.year;
  if (!admin.name.empty()) label += " (" + admin.name + ")";
  return label;
}

namespace {

// Works byte by byte, so a character outside ASCII can become more than one "_". "B.V. 1" becomes
// "B.V._1". Leading dots are dropped, so ".." ends up empty and comes back as "_", as an empty
// input does. At most 40 bytes remain, which means different names can come out the same;
// AdministrationOutputs settles that.
std::string safePart(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) out += (std::isalnum(ch) || ch == '-' || ch == '.') ? static_cast<char>(ch) : '_';
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  if (out.size() > 40) out.resize(40);
  return out.empty() ? "_" : out;
}

}  // namespace

std::filesystem::path AdministrationOutput(const std::filesystem::path& output, const Administration& admin) {
  const std::string name = output.stem().string() + "_" + safePart(admin.company) + "_" + safePart(admin.year) +
                           output.extension().string();
  return output.parent_path() / name;
}

std::vector<std::filesystem::path> AdministrationOutputs(const std::filesystem::path& output,
                                                         const std::vector<Administration>& chosen) {
  // Folds only the file name, since all outputs share one folder. The folded form serves the
  // comparison; the files keep their own letter case.
  const auto folded = [](const std::filesystem::path& p) {
    std::string name = p.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  std::vector<std::filesystem::path> files;
  std::set<std::string> taken;
  for (const auto& admin : chosen) {
    const std::filesystem::path plain = AdministrationOutput(output, admin);
    std::filesystem::path name = plain;
    // Each try starts again from the plain name, so suffixes do not pile up. For output audit.xaf,
    // company K1 in 2023 gets audit_K1_2023.xaf; k1 in 2023 folds to the same name and gets
    // audit_k1_2023_2.xaf. A suffixed name is entered in the set too, so a later plain name cannot
    // take it.
    for (int n = 2; !taken.insert(folded(name)).second; ++n)
      name = plain.parent_path() /
             (plain.stem().string() + "_" + std::to_string(n) + plain.extension().string());
    files.push_back(std::move(name));
  }
  return files;
}

std::string AdministrationOutputsProblem(const std::vector<std::filesystem::path>& outputs,
                                         const std::filesystem::path& database) {
  for (const auto& f : outputs)
    if (std::string problem = OutputTargetProblem(f, {database}); !problem.empty()) return problem;
  return {};
}

std::vector<std::filesystem::path> ExistingFiles(const std::vector<std::filesystem::path>& written) {
  std::vector<std::filesystem::path> files;
  for (const auto& f : written) {
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec)) continue;
    bool listed = false;
    for (const auto& seen : files) listed = listed || seen == f;
    if (!listed) files.push_back(f);
  }
  return files;
}

// Can be called again on the same connection for the next administration, since each view is
// dropped before it is made anew. The table names are gathered completely before the first view
// changes the schema.
void ScopeToAdministration(db::Connection& conn, const Administration& admin) {
  std::vector<std::string> tables;
  auto list = conn.prepare(
      "SELECT m.name FROM sqlite_schema AS m WHERE m.type = 'table' "
      "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'companyIdent') "
      "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'fiscalYear')");
  while (list.step()) tables.emplace_back(list.getTextView(0));
  const std::string company = ADF::BuildInCondition("ifnull(companyIdent, '')", {admin.company});
  // The empty string beside the year lets rows without a year through. When the administration
  // itself has no year, only those rows match.
  const std::string condition =
      " WHERE " + company + " AND " + ADF::BuildInCondition("ifnull(fiscalYear, '')", {admin.year, ""});
  for (const auto& t : tables) {
    const std::string q = db::quoteIdent(t);
    std::string where = condition;
    // A row without a year (the company's address) is stored once per year
    // read; each file holds it once. Journal lines are data, never merged.
    if (!admin.year.empty() && t != "Transactieregels") {
      // Rows without a year are grouped over all columns, and only the lowest rowid of each group
      // passes. An address stored identically at rowids 4 and 9 is seen once, as row 4; if one
      // column differs, both are seen.
      std::string columns;
      auto info = conn.prepare("SELECT name FROM pragma_table_info(?1)");
      info.bind(1, t);
      while (info.step()) columns += (columns.empty() ? "" : ", ") + db::quoteIdent(info.getTextView(0));
      where = " WHERE " + company + " AND (" + ADF::BuildInCondition("ifnull(fiscalYear, '')", {admin.year}) +
              " OR (ifnull(fiscalYear, '') = '' AND rowid IN (SELECT min(rowid) FROM main." + q + " WHERE " +
              company + " AND ifnull(fiscalYear, '') = '' GROUP BY " + columns + ")))";
    }
    // SQLite looks up an unqualified name in temp before main, which is what makes the view hide
    // the table. The view itself must read from main, or it would refer to itself.
    conn.exec("DROP VIEW IF EXISTS temp." + q);
    // rowid kept, since the writers order some sections by it.
    conn.exec("CREATE TEMP VIEW " + q + " AS SELECT rowid AS rowid, * FROM main." + q + where);
  }
}

}  // namespace sorvex::xafwrite
