#include "jobs/administration_repeats.h"

#include <fstream>
#include <string_view>

#include "core/db.h"

namespace sorvex::jobs {

namespace {

bool IsSqliteFile(const std::filesystem::path& file) {
  constexpr std::string_view kMagic("SQLite format 3\0", 16);
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  return in.gcount() == sizeof head && std::string_view(head, sizeof head) == kMagic;
}

std::string CompanyText(const std::string& ident, const std::string& name) {
  std::string text = ident.empty() ? std::string("zonder bedrijfsnummer") : ident;
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

}  // namespace

std::string AdministrationsRead::AfterFile(const std::filesystem::path& database, const std::filesystem::path& file) {
  if (!IsSqliteFile(database)) return {};
  db::Connection c(database, db::OpenMode::ReadOnly);
  // The payroll tables keep no company and year per administration.
  if (!c.tableExists("Algemeen") || !c.columnExists("Algemeen", "companyIdent") ||
      !c.columnExists("Algemeen", "fiscalYear"))
    return {};
  const bool named = c.columnExists("Algemeen", "companyName");
  auto st = c.prepare(std::string("SELECT rowid, ifnull(companyIdent, ''), ifnull(fiscalYear, ''), ") +
                      (named ? "ifnull(companyName, '')" : "''") + " FROM Algemeen WHERE rowid > ? ORDER BY rowid");
  st.bind(1, lastRow_);
  std::string problem;
  while (st.step()) {
    lastRow_ = st.getInt(0);
    Seen now{st.getText(1), st.getText(3), st.getText(2), file};
    for (const Seen& earlier : seen_) {
      if (!problem.empty() || earlier.company != now.company || earlier.year != now.year) continue;
      const std::string what = "De administratie van " + CompanyText(now.company, earlier.name) + " over boekjaar " +
                               (now.year.empty() ? std::string("(geen)") : now.year);
      const std::string where =
          earlier.file == file ? " komt twee keer voor in het bestand " + file.filename().string() + "."
                               : " komt in twee bestanden voor: " + earlier.file.filename().string() + " en " +
                                     file.filename().string() + ".";
      problem = what + where +
                " Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in de "
                "saldibalans). Er is niets ingelezen; de geladen gegevens zijn ongewijzigd. Zijn het delen van "
                "één administratie, lees ze dan in met \"Opgedeelde auditfiles samenvoegen\"; anders elk bestand "
                "apart.";
    }
    seen_.push_back(std::move(now));
  }
  return problem;
}

}  // namespace sorvex::jobs
