#include "jobs/administration_repeats.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/text.h"
#include "database/administration_identity.h"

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

std::string RecordReadIdentities(const std::filesystem::path& database, const std::string& kind,
                                 const xmlimport::FileIdentity& header) {
  // What is no database at all is reported by the steps that need one.
  if (!IsSqliteFile(database)) return {};
  try {
    db::Connection c(database);
    db::Transaction tx(c);
    const database::HeaderCompany company{header.companyId, header.companyName};
    database::RecordIdentities(c, kind, &company);
    tx.commit();
  } catch (const db::Error& e) {
    return "De identiteit van de ingelezen administratie kon niet worden vastgelegd: " + db::UserCause(e);
  }
  return {};
}

std::string AdministrationsRead::AfterFile(const std::filesystem::path& database, const std::filesystem::path& file) {
  if (!IsSqliteFile(database)) return {};
  db::Connection c(database, db::OpenMode::ReadOnly);
  // Compared by the identity recorded when the file was read: the codes in
  // companyIdent may be made up by the file's position in the read.
  if (!c.tableExists(database::kIdentityTable)) return {};
  auto st = c.prepare(std::string("SELECT rowid, ifnull(companyIdent, ''), ifnull(fiscalYear, ''), "
                                  "ifnull(companyName, ''), ifnull(companyKey, ''), ifnull(kind, ''), "
                                  "ifnull(periodStart, '') || ' ' || ifnull(periodEnd, '') FROM ") +
                      database::kIdentityTable + " WHERE rowid > ? ORDER BY rowid");
  st.bind(1, lastRow_);
  std::string problem;
  while (st.step()) {
    lastRow_ = st.getInt(0);
    Seen now{st.getText(1), st.getText(3), st.getText(2), file, st.getText(4), st.getText(5), st.getText(6)};
    // A financial administration is stored by company and fiscal year; the
    // other kinds by their period as days. Without a company key the code
    // (within one file) still tells.
    const auto same = [&now](const Seen& earlier) {
      if (earlier.kind != now.kind) return false;
      const bool byDays = now.kind != "FIN" && now.days.size() > 2 && earlier.days.size() > 2;
      if (byDays ? earlier.days != now.days : earlier.year != now.year) return false;
      if (!now.key.empty() && !earlier.key.empty()) return earlier.key == now.key;
      return earlier.company == now.company;
    };
    for (const Seen& earlier : seen_) {
      if (!problem.empty() || !same(earlier)) continue;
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

namespace sorvex::jobs {

namespace {

// Case and runs of white space do not make another company.
std::string Folded(std::string_view text) { return database::FoldedName(text); }

enum class Same { Yes, No, Unknown };

// By identifier where both files give one; else by name.
Same SameCompany(const xmlimport::FileIdentity& a, const xmlimport::FileIdentity& b) {
  if (!a.companyId.empty() && !b.companyId.empty())
    return Folded(a.companyId) == Folded(b.companyId) ? Same::Yes : Same::No;
  if (!a.companyName.empty() && !b.companyName.empty())
    return Folded(a.companyName) == Folded(b.companyName) ? Same::Yes : Same::No;
  return Same::Unknown;
}

std::string CompanyOf(const xmlimport::FileIdentity& id) {
  if (id.companyId.empty() && id.companyName.empty()) return "(onbekend)";
  return CompanyText(id.companyId, id.companyName);
}

// By days where both files give their period as dates or moments, so one
// period written in two time zones is one; else by the text.
bool SamePeriod(const xmlimport::FileIdentity& a, const xmlimport::FileIdentity& b) {
  if (!a.firstDay.empty() && !b.firstDay.empty()) return a.firstDay == b.firstDay && a.lastDay == b.lastDay;
  return Folded(a.period) == Folded(b.period);
}

std::string PeriodOf(const xmlimport::FileIdentity& id) { return id.period.empty() ? "(geen)" : id.period; }

bool Financial(const IdentifiedFile& f) { return f.mainType.empty() || EqualsNoCase(f.mainType, "FIN"); }

// "De administratie van" / "boekjaar" and their payroll, point-of-sale and
// trip counterparts.
std::string Whose(const IdentifiedFile& f) {
  if (EqualsNoCase(f.mainType, "SAL")) return "De loonadministratie van de inhoudingsplichtige ";
  if (EqualsNoCase(f.mainType, "POS")) return "De kassa-administratie van ";
  if (EqualsNoCase(f.mainType, "RIT")) return "De rittenregistratie van ";
  return "De administratie van ";
}
std::string PeriodWord(const IdentifiedFile& f) { return Financial(f) ? "boekjaar " : "periode "; }

constexpr const char* kTwiceFinancial =
    " Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in de saldibalans).";
constexpr const char* kTwiceOther = " Samen ingelezen zou alles uit beide bestanden twee keer in de tabellen staan.";
constexpr const char* kNothingRead = " Er is niets ingelezen; de geladen gegevens zijn ongewijzigd.";
constexpr const char* kHowToRead =
    " Zijn het delen van één administratie, lees ze dan in met \"Opgedeelde auditfiles samenvoegen\"; anders "
    "elk bestand apart.";

}  // namespace

bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec1, ec2;
  if (std::filesystem::equivalent(a, b, ec1)) return true;
  const auto sizeA = std::filesystem::file_size(a, ec1), sizeB = std::filesystem::file_size(b, ec2);
  if (ec1 || ec2 || sizeA != sizeB) return false;
  std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
  if (!inA || !inB) return false;
  std::vector<char> blockA(1 << 16), blockB(1 << 16);
  for (;;) {
    inA.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
    inB.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
    const auto n = inA.gcount();
    if (n != inB.gcount()) return false;
    if (n == 0) return true;
    if (!std::equal(blockA.begin(), blockA.begin() + n, blockB.begin())) return false;
  }
}

Refusal PartsOfOtherAdministration(const std::vector<IdentifiedFile>& parts) {
  if (parts.size() < 2) return {};
  const IdentifiedFile& first = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const IdentifiedFile& part = parts[i];
    std::string differs;
    if (SameCompany(first.identity, part.identity) == Same::No)
      differs = "bedrijf " + CompanyOf(part.identity) + " tegenover " + CompanyOf(first.identity);
    if (!first.identity.period.empty() && !part.identity.period.empty() &&
        Folded(first.identity.period) != Folded(part.identity.period))
      differs += (differs.empty() ? "" : ", ") + PeriodWord(first) + part.identity.period + " tegenover " +
                 first.identity.period;
    if (differs.empty()) continue;
    return {"Het bestand " + part.path.filename().string() + " is geen deel van dezelfde administratie als het " +
           "eerste deel " + first.path.filename().string() + ": " + differs +
           ". Alleen delen van één administratie worden samengevoegd; lees aparte administraties in met "
           "\"Meerdere entiteiten / jaren inlezen\".",
            i};
  }
  return {};
}

Refusal RepeatedAdministration(const std::vector<IdentifiedFile>& files) {
  for (std::size_t j = 1; j < files.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const IdentifiedFile& a = files[i];
      const IdentifiedFile& b = files[j];
      const std::string names = a.path.filename().string() + " en " + b.path.filename().string();
      const std::string twice = std::string(Financial(a) ? kTwiceFinancial : kTwiceOther) + kNothingRead;
      if (EqualsNoCase(a.mainType, b.mainType) && SamePeriod(a.identity, b.identity) &&
          SameCompany(a.identity, b.identity) == Same::Yes) {
        // The name decides only where a file has no identifier.
        const std::string company = a.identity.companyId.empty() || b.identity.companyId.empty()
                                        ? CompanyText("", a.identity.companyName)
                                        : CompanyText(a.identity.companyId, a.identity.companyName);
        return {Whose(a) + company + " over " + PeriodWord(a) + PeriodOf(a.identity) +
                    " komt in twee bestanden voor: " + names + "." + twice + kHowToRead,
                j};
      }
      // Whatever the header says, or does not say.
      if (SameContent(a.path, b.path))
        return {"De bestanden " + names + " hebben dezelfde inhoud: het is twee keer dezelfde administratie." +
                    twice + " Lees elk bestand één keer in.",
                j};
    }
  }
  return {};
}

Refusal RepeatedParts(const std::vector<IdentifiedFile>& parts,
                      const std::vector<xmlimport::ContentFingerprint>& prints) {
  for (std::size_t j = 1; j < parts.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const IdentifiedFile& a = parts[i];
      const IdentifiedFile& b = parts[j];
      const std::string names = a.path.filename().string() + " en " + b.path.filename().string();
      const std::string twice = std::string(Financial(a) ? kTwiceFinancial : kTwiceOther) +
                                " Houd van elk deel één bestand in de map en lees opnieuw in.";
      if (SameContent(a.path, b.path))
        return {"De delen " + names + " hebben dezelfde inhoud: het is twee keer hetzelfde deel." + twice, j};
      if (i >= prints.size() || j >= prints.size() || !prints[i].whole || !prints[j].whole) continue;
      const xmlimport::ContentFingerprint &pa = prints[i], &pb = prints[j];
      if (pa.content == pb.content)
        return {"De delen " + names + " bevatten dezelfde gegevens; alleen de kop (datum, software, totalen) " +
                    "verschilt: het is twee keer hetzelfde deel." + twice,
                j};
      if (pa.bulkElements > 0 && pa.bulkElements == pb.bulkElements && pa.bulk == pb.bulk)
        return {"De delen " + names + " bevatten dezelfde boekingen: het is twee keer hetzelfde deel." + twice, j};
    }
  }
  return {};
}

}  // namespace sorvex::jobs
