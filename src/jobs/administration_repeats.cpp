#include "jobs/administration_repeats.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "database/migration.h"
#include "jobs/job_codes.h"

namespace sorvex::jobs {

namespace {

bool IsSqliteFile(const std::filesystem::path& file) {
  constexpr std::string_view kMagic("SQLite format 3\0", 16);
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  return in.gcount() == sizeof head && std::string_view(head, sizeof head) == kMagic;
}

// One company as far as two headers tell: the same identifier after
// normalising, the same name after folding, or neither naming a company.
bool OneCompany(const std::string& identA, const std::string& nameA, const std::string& identB,
                const std::string& nameB) {
  const std::string a = database::NormalisedIdent(identA), b = database::NormalisedIdent(identB);
  if (!a.empty() && a == b) return true;
  const std::string na = database::ComparableName(nameA), nb = database::ComparableName(nameB);
  if (!na.empty() && na == nb) return true;
  return a.empty() && b.empty() && na.empty() && nb.empty();
}

std::string CompanyText(const std::string& ident, const std::string& name) {
  // "Kiwi BV (zonder bedrijfsnummer)" reads as a company; the identifier
  // leads where there is one.
  if (ident.empty()) return name.empty() ? std::string("een bedrijf zonder bedrijfsnummer of naam")
                                         : name + " (zonder bedrijfsnummer)";
  return name.empty() ? ident : ident + " (" + name + ")";
}

}  // namespace

std::string RecordReadIdentities(const std::filesystem::path& database, const std::string& kind,
                                 const xmlimport::FileIdentity& header) {
  // What is no database at all is reported by the steps that need one.
  if (!IsSqliteFile(database)) return {};
  try {
    db::Connection c(database);
    db::Transaction tx(c);
    // The codes the reader made up for this read are marked as its own.
    const database::HeaderCompany company{header.companyId, header.companyName, database::TakeMadeUpCodes()};
    // The next administration of the read never gets the same code ("ONB"
    // for two split clients without an identifier).
    database::ReserveForTheRead(company.madeUpCodes);
    database::RecordIdentities(c, kind, &company);
    tx.commit();
  } catch (const db::Error& e) {
    return "De identiteit van de ingelezen administratie kon niet worden vastgelegd: " + db::UserCause(e);
  }
  return {};
}

std::string AdministrationsRead::AfterFile(const std::filesystem::path& database, const std::filesystem::path& file,
                                           const std::function<bool(const std::string&)>& readBoth) {
  if (!IsSqliteFile(database)) return {};
  db::Connection c(database, db::OpenMode::ReadOnly);
  // Compared by the identity recorded when the file was read: the codes in
  // companyIdent may be made up by the file's position in the read.
  if (!c.tableExists(database::kIdentityTable)) return {};
  const std::string own = c.columnExists(database::kIdentityTable, "ownIdent") ? "ifnull(ownIdent, '')" : "''";
  auto st = c.prepare(std::string("SELECT rowid, ifnull(companyIdent, ''), ifnull(fiscalYear, ''), "
                                  "ifnull(companyName, ''), ifnull(companyKey, ''), ifnull(kind, ''), "
                                  "ifnull(periodStart, '') || ' ' || ifnull(periodEnd, ''), ifnull(fingerprint, ''), ") +
                      own + " FROM " + database::kIdentityTable + " WHERE rowid > ? ORDER BY rowid");
  st.bind(1, lastRow_);
  std::string problem;
  while (st.step()) {
    lastRow_ = st.getInt(0);
    Seen now{st.getText(1), st.getText(3), st.getText(2), file,          st.getText(4),
             st.getText(5), st.getText(6), st.getText(7), st.getText(8)};
    const auto samePeriod = [&now](const Seen& earlier) {
      if (earlier.kind != now.kind) return false;
      const bool byDays = now.kind != "FIN" && now.days.size() > 2 && earlier.days.size() > 2;
      return byDays ? earlier.days == now.days : earlier.year == now.year;
    };
    const auto namesDiffer = [&now](const Seen& earlier) { return database::NamesDiffer(earlier.name, now.name); };
    // A financial administration is stored by company and fiscal year; the
    // other kinds by their period as days. A company is its identifier and
    // its name. Without a company key the code (within one file) still
    // tells.
    const auto same = [&](const Seen& earlier) {
      if (!samePeriod(earlier)) return false;
      if (!now.key.empty() && !earlier.key.empty())
        return database::ComparableCompanyKey(earlier.key) == database::ComparableCompanyKey(now.key) &&
               !namesDiffer(earlier);
      return earlier.company == now.company;
    };
    const auto sharedIdent = [&](const Seen& earlier) {
      return samePeriod(earlier) && !now.own.empty() && !earlier.own.empty() &&
             database::NormalisedIdent(now.own) == database::NormalisedIdent(earlier.own) && namesDiffer(earlier);
    };
    const std::string year = now.year.empty() ? std::string("(geen)") : now.year;
    for (const Seen& earlier : seen_) {
      if (!problem.empty()) break;
      const std::string both = earlier.file.filename().string() + " en " + file.filename().string();
      // The same bookings are one administration, whatever the headers say
      // of the company.
      if (earlier.file != file && !now.print.empty() && earlier.kind == now.kind && earlier.print == now.print) {
        const std::string lines = now.print.substr(0, now.print.find('-'));
        const std::string companies = CompanyText(earlier.own, earlier.name) + " en " + CompanyText(now.own, now.name);
        if (OneCompany(earlier.own, earlier.name, now.own, now.name)) {
          problem = "De bestanden " + both + " bevatten dezelfde boekingen (" + lines +
                    " regels): het is twee keer dezelfde administratie, ook al noemen de koppen haar " + companies +
                    ". Samen ingelezen zou elke boeking twee keer worden geteld. Er is niets ingelezen; de geladen "
                    "gegevens zijn ongewijzigd. Lees elk bestand één keer in.";
          continue;
        }
        // Two companies whose bookings coincide (an opening balance alone,
        // wage lines of one scheme): the user knows whether they are two.
        const std::string shared = "De bestanden " + both + " bevatten dezelfde boekingen (" + lines +
                                   " regels), maar hun koppen noemen twee verschillende bedrijven: " + companies + ".";
        if (readBoth && readBoth(shared + " Is het één administratie, dan zou elke boeking twee keer worden geteld. "
                                          "Wilt u beide bestanden als aparte administraties inlezen?")) {
          notices_.push_back(shared + " Ze zijn op uw verzoek als twee administraties ingelezen.");
        } else if (readBoth) {
          // Asked and answered: what was done, in the window's own words.
          problem = shared + " U koos \"" + std::string(kReadNeither) +
                    "\": er is niets ingelezen; de geladen gegevens zijn ongewijzigd.";
          continue;
        } else {
          problem = shared +
                    " Ze zijn niet samen ingelezen: is het één administratie, dan zou elke boeking twee keer worden "
                    "geteld. Er is niets ingelezen; de geladen gegevens zijn ongewijzigd. Lees elk bestand apart in, "
                    "of lees ze samen in vanuit het venster en kies daar \"" + std::string(kReadBoth) + "\".";
          continue;
        }
      }
      if (same(earlier)) {
        // Payroll and trip rows carry no code: the file's own number names them.
        const bool coded = now.kind == "FIN" || now.kind == "POS";
        const std::string what = "De administratie van " + CompanyText(coded ? now.company : now.own, earlier.name) +
                                 " over boekjaar " + year;
        const std::string where =
            earlier.file == file ? " komt twee keer voor in het bestand " + file.filename().string() + "."
                                 : " komt in twee bestanden voor: " + both + ".";
        problem = what + where +
                  " Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in de "
                  "saldibalans). Er is niets ingelezen; de geladen gegevens zijn ongewijzigd." +
                  (earlier.file == file ? std::string() : std::string(kReadAsParts));
        continue;
      }
      // Two companies under one code and year would be one administration in
      // every table: refused where they could not be kept apart.
      // (Payroll and trip rows carry no company code: each file keeps its own.)
      const bool coded = now.kind == "FIN" || now.kind == "POS";
      if (coded && earlier.company == now.company && samePeriod(earlier)) {
        problem = "De bestanden " + both + " geven hun bedrijven (" + CompanyText(earlier.own, earlier.name) +
                  " en " + CompanyText(now.own, now.name) + ") over boekjaar " + year +
                  " dezelfde code " + (now.company.empty() ? std::string("(leeg)") : now.company) +
                  "; ze kunnen niet naast elkaar worden ingelezen. Er is niets ingelezen; de geladen gegevens zijn "
                  "ongewijzigd. Lees elk bestand apart in.";
        continue;
      }
      if (!sharedIdent(earlier)) continue;
      notices_.push_back("De bestanden " + both + " geven hetzelfde bedrijfsnummer " + now.own +
                         " aan twee bedrijven met andere boekingen: " + earlier.name + " en " + now.name +
                         " (boekjaar " + year + "). Ze zijn als twee administraties ingelezen; " + now.name +
                         " heeft in Sorvex de code " + now.company + ", " + earlier.name + " de code " +
                         earlier.company + ". In wat Sorvex schrijft staat bij beide het bedrijfsnummer " + now.own +
                         ".");
    }
    seen_.push_back(std::move(now));
  }
  return problem;
}

void AdministrationsRead::ReportNotices(std::string_view adfType, std::string_view software) const {
  if (notices_.empty()) return;
  ErrorModule::AddBlockHeading(kRead, adfType, software);
  for (const auto& notice : notices_) ErrorModule::AddERRORrow(notice);
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
  ErrorModule::bIsError.store(true);
}

}  // namespace sorvex::jobs

namespace sorvex::jobs {

namespace {

// Case and runs of white space do not make another company.
std::string Folded(std::string_view text) { return database::FoldedName(text); }

enum class Same { Yes, No, Unknown };

bool NamesDiffer(const xmlimport::FileIdentity& a, const xmlimport::FileIdentity& b) {
  return database::NamesDiffer(a.companyName, b.companyName);
}

// A company is its identifier and its name: by both where both files give
// them (one identifier under two names is two companies whose software gave
// them the same number); a file without an identifier by its name.
Same SameCompany(const xmlimport::FileIdentity& a, const xmlimport::FileIdentity& b) {
  switch (database::CompareCompanies(a.companyId, a.companyName, b.companyId, b.companyName)) {
    case database::CompanyMatch::Same: return Same::Yes;
    case database::CompanyMatch::Other: return Same::No;
    case database::CompanyMatch::Unknown: break;
  }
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

bool PartOfTheSameAdministration(const IdentifiedFile& first, const IdentifiedFile& part) {
  return PartDifference(first, part).empty();
}

std::string PartDifference(const IdentifiedFile& first, const IdentifiedFile& part) {
  std::string differs;
  // Identifier and name each, where both parts give them; a name spelled
  // otherwise ("Berg B.V.", "Berg BV") is the same name.
  const auto& a = first.identity;
  const auto& b = part.identity;
  const std::string ia = database::NormalisedIdent(a.companyId), ib = database::NormalisedIdent(b.companyId);
  const bool otherIdent = !ia.empty() && !ib.empty() && ia != ib;
  if (otherIdent || NamesDiffer(a, b)) differs = "bedrijf " + CompanyOf(b) + " tegenover " + CompanyOf(a);
  if (!a.period.empty() && !b.period.empty() && !SamePeriod(a, b))
    differs += (differs.empty() ? "" : ", ") + PeriodWord(first) + b.period + " tegenover " + a.period;
  return differs;
}

Refusal PartsOfOtherAdministration(const std::vector<IdentifiedFile>& parts, std::string_view advice,
                                   std::vector<std::string>* notes) {
  if (parts.size() < 2) return {};
  const IdentifiedFile& first = parts.front();
  std::vector<std::string> spellings, identSpellings;
  const std::string firstIdent = Trim(first.identity.companyId);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const IdentifiedFile& part = parts[i];
    if (const std::string differs = PartDifference(first, part); !differs.empty())
      return {"Het bestand " + part.path.filename().string() + " is geen deel van dezelfde administratie als het " +
                  "eerste deel " + first.path.filename().string() + ": " + differs +
                  ". Alleen delen van één administratie worden samengevoegd" + std::string(advice),
              i};
    const std::string& name = part.identity.companyName;
    if (!name.empty() && !first.identity.companyName.empty() && Folded(name) != Folded(first.identity.companyName) &&
        std::find(spellings.begin(), spellings.end(), name) == spellings.end())
      spellings.push_back(name);
    const std::string ident = Trim(part.identity.companyId);
    if (!firstIdent.empty() && ident != firstIdent &&
        std::find(identSpellings.begin(), identSpellings.end(), ident) == identSpellings.end())
      identSpellings.push_back(ident);
  }
  std::string files;
  for (std::size_t i = 0; i < parts.size(); ++i)
    files += (i == 0 ? "" : i + 1 == parts.size() ? " en " : ", ") + parts[i].path.filename().string();
  if (notes && !identSpellings.empty()) {
    // One company has one identifier in every table and every output: the
    // first part's, since a later part cannot say which spelling is right.
    std::string idents;
    for (const auto& ident : identSpellings) idents += ", \"" + (ident.empty() ? std::string("(geen)") : ident) + "\"";
    notes->push_back("De delen " + files + " schrijven het bedrijfsnummer verschillend (\"" + firstIdent + "\"" +
                     idents + "). Ze zijn als één administratie opgeslagen onder het bedrijfsnummer van het eerste "
                     "deel, " + first.path.filename().string() + ": " + firstIdent + ".");
  }
  if (notes && !spellings.empty()) {
    std::string names;
    for (const auto& name : spellings) names += ", \"" + name + "\"";
    notes->push_back("De delen " + files + " schrijven de bedrijfsnaam verschillend (\"" +
                     first.identity.companyName + "\"" + names +
                     "), met hetzelfde bedrijfsnummer en " + (Financial(first) ? "hetzelfde boekjaar" : "dezelfde periode") +
                     ". Ze zijn als delen van één administratie ingelezen.");
  }
  return {};
}

Refusal RepeatedAdministration(const std::vector<IdentifiedFile>& files, std::string_view advice) {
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
                    " komt in twee bestanden voor: " + names + "." + twice +
                    (SameContent(a.path, b.path) ? std::string(" Lees elk bestand één keer in.")
                                                 : std::string(advice)),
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

std::vector<bool> IdentifiersTaken(const std::vector<IdentifiedFile>& files) {
  std::vector<bool> taken(files.size(), false);
  for (std::size_t j = 1; j < files.size(); ++j) {
    const IdentifiedFile& b = files[j];
    if (b.identity.companyId.empty()) continue;
    for (std::size_t i = 0; i < j && !taken[j]; ++i) {
      const IdentifiedFile& a = files[i];
      taken[j] = EqualsNoCase(a.mainType, b.mainType) && SamePeriod(a.identity, b.identity) &&
                 Folded(a.identity.companyId) == Folded(b.identity.companyId) && NamesDiffer(a.identity, b.identity);
    }
  }
  return taken;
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
