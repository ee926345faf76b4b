#include "database/administration_identity.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "core/module_state.h"
#include "core/period_date.h"
#include "core/text.h"
#include "database/migration.h"

namespace sorvex::database {

namespace {

// Where each kind keeps its header, its company, its period and its lines.
struct KindLayout {
  const char* kind;
  const char* header;        // table of header rows
  const char* identCol;      // code column of the header ("" : one administration)
  const char* yearCol;       // fiscal year column of the header ("" : from the period)
  const char* startCol;
  const char* endCol;
  const char* companyIdSql;  // the stored company identifier (of the header row)
  const char* companyNameSql;
  const char* lines;         // table of lines
  const char* lineCols;      // the columns that make a line's content
};

constexpr KindLayout kLayouts[] = {
    {"FIN", "Algemeen", "companyIdent", "fiscalYear", "startDate", "endDate", "ifnull(companyIdent, '')",
     "ifnull(companyName, '')", "Transactieregels",
     // What a booking is, as every format carries it: line numbers,
     // descriptions and references are renumbered, filled in or cut to a
     // field's width by a conversion, so they are no part of it.
     "Trnr, jrnID, trDt, accID, amnt, amntTp, custSupID, effDate"},
    {"POS", "Algemeen", "companyIdent", "fiscalYear", "startDate", "endDate", "ifnull(companyIdent, '')",
     "ifnull(companyName, '')", "Kassatransacties", "nr, transID, transType, transAmntIn, transAmntEx, transDate, "
     "transTime, registerID, locationName"},
    {"RIT", "Algemeen", "", "", "reportingStartDateTime", "reportingEndDateTime", "ifnull(registrationNr, '')",
     "ifnull(employerName, '')", "Ritdetailpunten", "tripID, pointDateTime, lat, lon, odo"},
    {"SAL", "Algemeen", "", "Bljr", "", "", "ifnull(Lhnr, '')", "trim(ifnull(Nm, '') || ' ' || ifnull(TwDlNm, ''))",
     "wknrLooncomponent",
     "SofiNr, Persnr, Prdnr, inkVnr, IdLncmp, LnOverPrdnr, Bdr"},
};

const KindLayout* LayoutOf(std::string_view kind) {
  for (const auto& l : kLayouts)
    if (EqualsNoCase(l.kind, kind)) return &l;
  return nullptr;
}


std::uint64_t Fnv(std::string_view text, std::uint64_t h) {
  for (const unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Per administration: the number of lines and the sum of their hashes, so
// the fingerprint does not depend on the order in which lines were stored.
struct Tally {
  std::int64_t count = 0;
  std::uint64_t sum = 0;
};

std::string FingerprintText(const Tally& t) {
  if (t.count == 0) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld-%016llx", static_cast<long long>(t.count),
                static_cast<unsigned long long>(t.sum));
  return buf;
}

// The hash of one line: its columns from `from` on, after `context` (what
// the line's own columns leave out, such as the payroll year).
std::uint64_t LineHash(db::Statement& st, int from, int columns, std::string_view context = {}) {
  std::uint64_t h = 14695981039346656037ULL;
  if (!context.empty()) h = Fnv("\x1e", Fnv(context, h));
  for (int i = from; i < columns; ++i) {
    // A value left out and one given empty are the same: formats differ in
    // which of the two they store.
    h = Fnv(st.getOptText(i).value_or(""), h);
    h = Fnv("\x1f", h);
  }
  return h;
}

std::map<std::pair<std::string, std::string>, Tally> LineTallies(db::Connection& conn, const KindLayout& l) {
  std::map<std::pair<std::string, std::string>, Tally> out;
  if (!conn.tableExists(l.lines)) return out;
  const bool perCompany = *l.identCol && conn.columnExists(l.lines, "companyIdent");
  const std::string key = perCompany ? "ifnull(companyIdent, ''), ifnull(fiscalYear, '')" : "'', ''";
  auto st = conn.prepare("SELECT " + key + ", " + l.lineCols + " FROM " + db::quoteIdent(l.lines));
  const int columns = st.columnCount();
  while (st.step()) {
    const std::uint64_t h = LineHash(st, 2, columns);
    Tally& t = out[{st.getText(0), st.getText(1)}];
    ++t.count;
    t.sum += h;
  }
  return out;
}

void CreateTable(db::Connection& conn) {
  conn.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kIdentityTable +
            " (headerRow INTEGER, kind TEXT, companyIdent TEXT, fiscalYear TEXT, companyKey TEXT, companyName TEXT, "
            "periodStart TEXT, periodEnd TEXT, fingerprint TEXT, lineRow INTEGER, ownIdent TEXT, administratie INTEGER, "
            "codeMadeUp INTEGER)");
  if (!conn.columnExists(kIdentityTable, "lineRow"))
    conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN lineRow INTEGER");
  if (!conn.columnExists(kIdentityTable, "ownIdent"))
    conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN ownIdent TEXT");
  if (!conn.columnExists(kIdentityTable, "administratie"))
    conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN administratie INTEGER");
  if (!conn.columnExists(kIdentityTable, "codeMadeUp"))
    conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN codeMadeUp INTEGER");
}

// Whether a recorded row's code is made up: its mark, or for a row recorded
// before the mark was kept, a code other than the file's own identifier.
// (Payroll and trip rows carry no code: nothing of theirs is made up.)
constexpr const char* kMadeUpCondition =
    "ifnull(codeMadeUp, kind IN ('FIN', 'POS') AND trim(ifnull(ownIdent, '')) <> trim(ifnull(companyIdent, '')))";
constexpr const char* kMadeUpConditionUnmarked =
    "(kind IN ('FIN', 'POS') AND trim(ifnull(ownIdent, '')) <> trim(ifnull(companyIdent, '')))";

// The condition of a made-up code for the table as it is; "" when it keeps
// nothing to tell one by.
std::string MadeUpSql(db::Connection& conn) {
  if (!conn.tableExists(kIdentityTable) || !conn.columnExists(kIdentityTable, "ownIdent")) return {};
  return conn.columnExists(kIdentityTable, "codeMadeUp") ? kMadeUpCondition : kMadeUpConditionUnmarked;
}

// The identities the stored header rows tell; the company from `header`
// where given, the fingerprint only when `withFingerprint`.
struct Recorded {
  std::int64_t headerRow = 0;
  AdministrationIdentity id;
  std::int64_t lineRow = 0;  // the last line of it (payroll and trips)
  std::optional<std::int64_t> administration;  // the number its rows carry (not financial)
};

// The number the header row's administration gives its rows, when the
// table keeps one.
std::optional<std::int64_t> AdministrationOf(db::Connection& conn, const char* header, std::int64_t row) {
  if (!conn.columnExists(header, "administratie")) return std::nullopt;
  auto st = conn.prepare(std::string("SELECT administratie FROM ") + db::quoteIdent(header) + " WHERE rowid = ?");
  st.bind(1, row);
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.getInt(0);
}

std::vector<Recorded> FromRows(db::Connection& conn, const KindLayout& l, const HeaderCompany* header,
                               bool withFingerprint, std::int64_t afterRow = 0) {
  std::vector<Recorded> out;
  if (!conn.tableExists(l.header)) return out;
  if (*l.identCol && !conn.columnExists(l.header, l.identCol)) return out;
  const auto col = [&](const char* name) {
    return *name && conn.columnExists(l.header, name) ? "ifnull(" + std::string(name) + ", '')" : std::string("''");
  };
  std::string company = l.companyIdSql, name = l.companyNameSql;
  if (!conn.columnExists(l.header, "companyIdent")) company = "''";
  if (!conn.columnExists(l.header, "companyName")) name = "''";
  auto st = conn.prepare("SELECT " + col(l.identCol) + ", " + col(l.yearCol) + ", " + col(l.startCol) + ", " +
                         col(l.endCol) + ", " + company + ", " + name + ", rowid, " + col("sourceFileName") +
                         " FROM " + l.header + " WHERE rowid > ? ORDER BY rowid");
  st.bind(1, afterRow);
  // The read just made: parts of one set each bring a header row of the same
  // code and year (point of sale), and are one administration. The same
  // code and year twice in one file stays twice: that is a repeat.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> filesOf;
  while (st.step()) {
    if (header) {
      auto& files = filesOf[{st.getText(0), st.getText(1)}];
      const std::string file = st.getText(7);
      const bool otherPart = !files.empty() && !file.empty() && files.count(file) == 0;
      files.insert(file);
      if (otherPart) continue;
    }
    AdministrationIdentity id;
    id.kind = l.kind;
    id.companyIdent = st.getText(0);
    id.fiscalYear = st.getText(1);
    id.periodStart = PeriodDay(st.getText(2));
    id.periodEnd = PeriodDay(st.getText(3));
    std::string companyId = st.getText(4);
    id.companyName = st.getText(5);
    // The file's own header names its company; the code stored on the rows
    // is made up by the reader where the read marked it so (a header without
    // an identifier, one number per file under "Unieke CompanyID", an
    // identifier another company of the read has). Without the header (an
    // existing database) the code is all there is, and it is taken as it is.
    if (header) {
      id.codeMadeUp = header->madeUpCodes.count(id.companyIdent) > 0;
      if (const std::string own = Trim(header->companyId); !own.empty())
        companyId = own;
      else if (id.codeMadeUp)
        companyId.clear();
    }
    if (header && id.companyName.empty()) id.companyName = header->companyName;
    id.ownIdent = Trim(companyId);
    id.companyKey = CompanyKey(companyId, id.companyName);
    if (id.fiscalYear.empty() && id.periodStart.size() >= 4) id.fiscalYear = id.periodStart.substr(0, 4);
    out.push_back({st.getInt(6), std::move(id)});
    out.back().administration = AdministrationOf(conn, l.header, out.back().headerRow);
  }
  if (withFingerprint && !out.empty()) {
    const auto tallies = LineTallies(conn, l);
    for (auto& r : out) {
      const auto at = tallies.find({r.id.companyIdent, r.id.fiscalYear});
      if (at != tallies.end()) r.id.fingerprint = FingerprintText(at->second);
    }
  }
  return out;
}

// Payroll and trips carry no company code on their rows: each file read adds
// its header row (payroll also its employer row) and its lines after those
// of the files read before it. `header`: the file just read, whose
// administration is everything added after `afterRow` (its parts too, read
// in one pass), its lines those after `afterLine`. Without it (an existing
// database) every header row is one administration, the employer rows
// matched by their order; the lines are told apart only when there is one.
std::vector<Recorded> FromFileRows(db::Connection& conn, const KindLayout& l, const HeaderCompany* header,
                                   bool withFingerprint, std::int64_t afterRow, std::int64_t afterLine) {
  std::vector<Recorded> out;
  if (!conn.tableExists(l.header)) return out;
  const bool payroll = EqualsNoCase(l.kind, "SAL");
  const auto col = [&](const std::string& table, const char* name) {
    return *name && conn.columnExists(table, name) ? "ifnull(" + std::string(name) + ", '')" : std::string("''");
  };
  // The employer of a header row: the one its read stored under the same
  // administration number (a split set stores its employer once, however
  // many header rows its parts bring); by position only in a database that
  // keeps no such number.
  std::vector<std::pair<std::string, std::string>> employers;
  std::map<std::int64_t, std::pair<std::string, std::string>> employerOf;
  const bool numbered = payroll && conn.tableExists("Inhoudingsplichtige") &&
                        conn.columnExists("Inhoudingsplichtige", "administratie") &&
                        conn.columnExists(l.header, "administratie");
  if (payroll && conn.tableExists("Inhoudingsplichtige")) {
    auto st = conn.prepare("SELECT " + col("Inhoudingsplichtige", "Lhnr") + ", " +
                           "trim(" + col("Inhoudingsplichtige", "Nm") + " || ' ' || " +
                           col("Inhoudingsplichtige", "TwDlNm") + "), " +
                           (numbered ? "administratie" : "NULL") + " FROM Inhoudingsplichtige ORDER BY rowid");
    while (st.step()) {
      employers.emplace_back(st.getText(0), st.getText(1));
      if (numbered && !st.isNull(2)) employerOf.emplace(st.getInt(2), employers.back());
    }
  }
  const std::string company = payroll ? "''" : col(l.header, "registrationNr");
  const std::string name = payroll ? "''" : col(l.header, "employerName");
  auto st = conn.prepare("SELECT " + col(l.header, l.yearCol) + ", " + col(l.header, l.startCol) + ", " +
                         col(l.header, l.endCol) + ", " + company + ", " + name + ", rowid FROM " + l.header +
                         " ORDER BY rowid");
  std::size_t position = 0;
  std::int64_t headers = 0;
  for (; st.step(); ++position) {
    ++headers;
    const std::int64_t row = st.getInt(5);
    if (row <= afterRow) continue;
    // The file just read is one administration, however many header rows
    // its parts brought.
    if (header && !out.empty()) continue;
    AdministrationIdentity id;
    id.kind = l.kind;
    id.fiscalYear = Trim(st.getText(0));
    id.periodStart = PeriodDay(st.getText(1));
    id.periodEnd = PeriodDay(st.getText(2));
    std::string companyId = st.getText(3);
    id.companyName = st.getText(4);
    const auto administration = AdministrationOf(conn, l.header, row);
    const auto own = administration ? employerOf.find(*administration) : employerOf.end();
    if (own != employerOf.end())
      std::tie(companyId, id.companyName) = own->second;
    else if (payroll && !numbered && position < employers.size())
      std::tie(companyId, id.companyName) = employers[position];
    if (header && Trim(companyId).empty()) companyId = header->companyId;
    if (header && Trim(id.companyName).empty()) id.companyName = header->companyName;
    id.ownIdent = Trim(companyId);
    id.companyKey = CompanyKey(companyId, id.companyName);
    if (payroll && !id.fiscalYear.empty() && id.periodStart.empty()) {
      id.periodStart = PeriodDay(id.fiscalYear + "-01-01");
      id.periodEnd = PeriodDay(id.fiscalYear + "-12-31");
    }
    if (id.fiscalYear.empty() && id.periodStart.size() >= 4) id.fiscalYear = id.periodStart.substr(0, 4);
    out.push_back({row, std::move(id)});
    out.back().administration = administration;
  }
  if (out.empty() || !conn.tableExists(l.lines)) return out;
  std::int64_t lastLine = afterLine;
  Tally tally;
  // A wage line names its period by number only: the year makes it another
  // year's booking.
  const std::string context = payroll ? out.back().id.fiscalYear : std::string();
  {
    auto lines = conn.prepare(std::string("SELECT rowid, ") + l.lineCols + " FROM " + db::quoteIdent(l.lines) +
                              " WHERE rowid > ? ORDER BY rowid");
    lines.bind(1, afterLine);
    const int columns = lines.columnCount();
    while (lines.step()) {
      lastLine = lines.getInt(0);
      if (!withFingerprint) continue;
      ++tally.count;
      tally.sum += LineHash(lines, 1, columns, context);
    }
  }
  out.back().lineRow = lastLine;
  if (withFingerprint && (header || headers == 1)) out.back().id.fingerprint = FingerprintText(tally);
  return out;
}

}  // namespace

std::string FoldedName(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : TrimView(text)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return ToLowerUtf8(out);
}

std::string NormalisedIdent(std::string_view ident) {
  std::string out;
  for (const char c : ident) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') out += c;
    else if (u >= 'a' && u <= 'z') out += static_cast<char>(u - 'a' + 'A');
    else if (u >= 'A' && u <= 'Z') out += c;
    else if (u >= 0x80) out += c;  // other letters as they are
  }
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (out.size() > 2 && letter(out[0]) && letter(out[1]) && out[2] >= '0' && out[2] <= '9') out.erase(0, 2);
  const auto digit = out.find_first_not_of('0');
  if (digit == std::string::npos) return out.empty() ? out : std::string("0");
  return out.substr(digit);
}

std::string ComparableName(std::string_view name) {
  std::string out;
  for (const char c : FoldedName(name)) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || u >= 0x80) out += c;
  }
  return out;
}

bool NamesDiffer(std::string_view nameA, std::string_view nameB) {
  const std::string a = ComparableName(nameA), b = ComparableName(nameB);
  return !a.empty() && !b.empty() && a != b;
}

CompanyMatch CompareCompanies(std::string_view identA, std::string_view nameA, std::string_view identB,
                              std::string_view nameB) {
  const std::string a = NormalisedIdent(identA), b = NormalisedIdent(identB);
  if (!a.empty() && !b.empty()) return a == b && !NamesDiffer(nameA, nameB) ? CompanyMatch::Same : CompanyMatch::Other;
  const std::string na = ComparableName(nameA), nb = ComparableName(nameB);
  if (!na.empty() && !nb.empty()) return na == nb ? CompanyMatch::Same : CompanyMatch::Other;
  return CompanyMatch::Unknown;
}

std::string ComparableCompanyKey(std::string_view key) {
  if (key.substr(0, 3) == "id:") return "id:" + NormalisedIdent(key.substr(3));
  if (key.substr(0, 5) == "naam:") return "naam:" + ComparableName(key.substr(5));
  return std::string(key);
}

std::string CompanyKey(std::string_view companyId, std::string_view companyName) {
  const std::string id = FoldedName(companyId);
  if (!id.empty()) return "id:" + id;
  const std::string name = FoldedName(companyName);
  return name.empty() ? std::string() : "naam:" + name;
}

std::string KindOfDatabase(db::Connection& conn) {
  if (conn.tableExists("Kassatransacties")) return "POS";
  if (conn.tableExists("Ritdetailpunten")) return "RIT";
  if (conn.tableExists("wknrLooncomponent")) return "SAL";
  if (conn.tableExists("Transactieregels")) return "FIN";
  return {};
}

void RecordIdentities(db::Connection& conn, std::string_view mainType, const HeaderCompany* header) {
  const KindLayout* l = LayoutOf(mainType);
  if (!l) return;
  CreateTable(conn);
  std::int64_t last = conn.queryInt(std::string("SELECT ifnull(max(headerRow), 0) FROM ") + kIdentityTable);
  // A set read in one pass may bring a header row per part, and its
  // identity names only the first. Where every read numbers its rows, each
  // header row of an administration recorded before is passed, not only
  // that first one.
  if (conn.tableExists(l->header) && conn.columnExists(l->header, "administratie")) {
    const std::string recordedNumbers =
        std::string("SELECT administratie FROM ") + kIdentityTable + " WHERE administratie IS NOT NULL";
    const bool numberedPerRead =
        conn.queryInt(std::string("SELECT count(*) FROM (SELECT administratie FROM ") + l->header +
                      " ORDER BY rowid DESC LIMIT 1) WHERE administratie IS NOT NULL AND administratie NOT IN (" +
                      recordedNumbers + ")") == 1;
    if (numberedPerRead)
      last = std::max(last, conn.queryInt(std::string("SELECT ifnull(max(rowid), 0) FROM ") + l->header +
                                          " WHERE administratie IN (" + recordedNumbers + ")"));
  }
  const std::int64_t lastLine = conn.queryInt(std::string("SELECT ifnull(max(lineRow), 0) FROM ") + kIdentityTable);
  auto insert = conn.prepare(std::string("INSERT INTO ") + kIdentityTable +
                             " (headerRow, kind, companyIdent, fiscalYear, companyKey, companyName, periodStart, "
                             "periodEnd, fingerprint, lineRow, ownIdent, administratie, codeMadeUp) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const auto recorded = *l->identCol ? FromRows(conn, *l, header, true, last)
                                     : FromFileRows(conn, *l, header, true, last, lastLine);
  for (const auto& r : recorded) {
    const auto& id = r.id;
    insert.bindAll(r.headerRow, id.kind, id.companyIdent, id.fiscalYear, id.companyKey, id.companyName,
                   id.periodStart, id.periodEnd, id.fingerprint, r.lineRow, id.ownIdent, r.administration,
                   id.codeMadeUp ? 1 : 0);
    insert.step();
    insert.reset();
  }
}

std::vector<AdministrationIdentity> LoadIdentities(db::Connection& conn, std::string_view mainType) {
  if (!conn.tableExists(kIdentityTable)) {
    const KindLayout* l = LayoutOf(mainType);
    std::vector<AdministrationIdentity> out;
    if (l)
      for (auto& r : *l->identCol ? FromRows(conn, *l, nullptr, false) : FromFileRows(conn, *l, nullptr, false, 0, 0))
        out.push_back(std::move(r.id));
    return out;
  }
  std::vector<AdministrationIdentity> out;
  const bool hasOwn = conn.columnExists(kIdentityTable, "ownIdent");
  const std::string own = hasOwn ? "ifnull(ownIdent, '')" : "''";
  const std::string madeUp = hasOwn ? MadeUpSql(conn) : std::string("0");
  auto st = conn.prepare(std::string("SELECT ifnull(kind, ''), ifnull(companyIdent, ''), ifnull(fiscalYear, ''), "
                                     "ifnull(companyKey, ''), ifnull(companyName, ''), ifnull(periodStart, ''), "
                                     "ifnull(periodEnd, ''), ifnull(fingerprint, ''), ") +
                         own + ", " + madeUp + " FROM " + kIdentityTable + " ORDER BY rowid");
  while (st.step())
    out.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5),
                   st.getText(6), st.getText(7), st.getText(8), st.getInt(9) != 0});
  return out;
}

void TakeAsOwnIdentifier(db::Connection& conn, std::string_view ident) {
  if (!conn.tableExists(kIdentityTable)) return;
  CreateTable(conn);
  conn.execute(std::string("UPDATE ") + kIdentityTable +
                   " SET codeMadeUp = 0, ownIdent = ?1, companyKey = ?2 WHERE ifnull(companyIdent, '') = ?1",
               Trim(ident), CompanyKey(ident, ""));
}

std::map<std::pair<std::string, std::string>, std::string> MadeUpCodes(db::Connection& conn) {
  std::map<std::pair<std::string, std::string>, std::string> out;
  const std::string madeUp = MadeUpSql(conn);
  if (madeUp.empty()) return out;
  auto st = conn.prepare(std::string("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, ''), ifnull(ownIdent, '') "
                                     "FROM ") +
                         kIdentityTable + " WHERE " + madeUp + " ORDER BY rowid");
  while (st.step()) out.emplace(std::make_pair(st.getText(0), st.getText(1)), st.getText(2));
  return out;
}

std::string OwnCompanyIdent(db::Connection& conn, std::string_view code, std::string_view year) {
  const std::string madeUp = MadeUpSql(conn);
  if (madeUp.empty()) return std::string(code);
  // A made-up code stands for the file's own identifier only where the read
  // gave the rows another code because a second company had the same one.
  auto st = conn.prepare(std::string("SELECT ifnull(ownIdent, '') FROM ") + kIdentityTable +
                         " WHERE ifnull(companyIdent, '') = ?1 AND ifnull(fiscalYear, '') = ?2 AND " + madeUp +
                         " ORDER BY rowid LIMIT 1");
  st.bind(1, std::string(code));
  st.bind(2, std::string(year));
  return st.step() ? st.getText(0) : std::string(code);
}

}  // namespace sorvex::database
