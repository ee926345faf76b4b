#include "database/consistency_checks.h"

#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "database/temp_storage.h"

namespace sorvex::database {

namespace {

struct Check {
  const char* source;       // table of the lines
  const char* column;       // referenced id
  const char* master;       // table that should hold the id
  const char* known;        // temporary set of the ids the master holds
  bool skipEmpty;           // an empty id is passed over
  const char* placeholder;  // INSERT ... of the placeholder rows; ?1 is the selected missing ids
};

// The master's ids are kept in an indexed temporary set, so each check is one
// scan of its line table with an index probe per line, whatever the sizes.
constexpr const char* kRelationInsert =
    "INSERT INTO main.Relaties (custSupID, CUSTstatus, custSupName, fiscalYear, companyIdent) "
    "SELECT id, 'C', '** RELATION NUMBER: ' || id || ' MISSING IN RELATION TABLE', fy, ci FROM missing";
constexpr const char* kJournalInsert =
    "INSERT INTO main.Dagboek (jrnID, \"desc\", fiscalYear, companyIdent) "
    "SELECT id, '** jrnID: ' || id || ' MISSING IN JOURNAL ID TABLE', fy, ci FROM missing";
constexpr const char* kAccountInsert =
    "INSERT INTO main.Grootboek (accID, accDesc, accTp, fiscalYear, companyIdent) "
    "SELECT id, '**** MISSING ACCOUNT NAME ****', 'B', fy, ci FROM missing";

// The transaction lines are by far the largest table: they are scanned once,
// for the lines that miss any of their three masters, and the checks of
// those lines run over that (usually empty) selection. Its checks only see
// the masters as they were before any check (the checks between them add
// to other masters), so the selection holds every line they can find.
constexpr const char* kSuspectLines = "temp.svx_suspect_lines";
constexpr const char* kSelectSuspectLines =
    "CREATE TEMP TABLE svx_suspect_lines AS SELECT t.custSupID AS custSupID, t.jrnID AS jrnID, t.accID AS accID, "
    "t.fiscalYear AS fiscalYear, t.companyIdent AS companyIdent FROM %s AS t WHERE "
    "(t.custSupID IS NOT NULL AND t.custSupID <> '' AND "
    "NOT EXISTS (SELECT 1 FROM temp.svx_known_rel AS k WHERE k.id = t.custSupID)) OR "
    "(t.jrnID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM temp.svx_known_jrn AS k WHERE k.id = t.jrnID)) OR "
    "(t.accID IS NOT NULL AND t.accID <> '' AND "
    "NOT EXISTS (SELECT 1 FROM temp.svx_known_acc AS k WHERE k.id = t.accID))";

constexpr Check kChecks[] = {
    {kSuspectLines, "custSupID", "Relaties", "svx_known_rel", true, kRelationInsert},
    {"main.Subadmregel", "custSupID", "Relaties", "svx_known_rel", true, kRelationInsert},
    {kSuspectLines, "jrnID", "Dagboek", "svx_known_jrn", false, kJournalInsert},
    {"main.Subadmregel", "jrnID", "Dagboek", "svx_known_jrn", false, kJournalInsert},
    {kSuspectLines, "accID", "Grootboek", "svx_known_acc", true, kAccountInsert},
};

void fillKnown(db::Connection& conn, const Check& c, std::int64_t fromRowid) {
  conn.execute("INSERT OR IGNORE INTO temp." + std::string(c.known) + " (id) SELECT " + c.column + " FROM main." +
                   c.master + " WHERE " + c.column + " IS NOT NULL AND rowid > ?",
               fromRowid);
}

std::int64_t runCheck(db::Connection& conn, const Check& c) {
  const std::string col = c.column;
  const std::int64_t lastRowid = conn.queryInt(std::string("SELECT ifnull(max(rowid), 0) FROM main.") + c.master);
  // Distinct after turning NULL into "", so a year that is NULL on one line and
  // empty on another gives one placeholder instead of a key clash.
  std::string sql = std::string("WITH missing AS (SELECT DISTINCT CAST(t.") + col + " AS TEXT) AS id, " +
                    "ifnull(CAST(t.fiscalYear AS TEXT), '') AS fy, ifnull(CAST(t.companyIdent AS TEXT), '') AS ci " +
                    "FROM " + c.source + " AS t WHERE t." + col + " IS NOT NULL" +
                    (c.skipEmpty ? " AND t." + col + " <> ''" : std::string()) + " AND NOT EXISTS (SELECT 1 FROM temp." +
                    c.known + " AS k WHERE k.id = t." + col + ")) " + c.placeholder;
  conn.exec(sql);
  const std::int64_t inserted = conn.changes();
  // Later checks see these placeholders as present.
  if (inserted > 0) fillKnown(conn, c, lastRowid);
  return inserted;
}

}  // namespace

void LineReferences::add(std::optional<std::string_view> custSupID, std::optional<std::string_view> jrnID,
                         std::optional<std::string_view> accID, std::optional<std::string_view> year,
                         std::optional<std::string_view> company) {
  ++lineCount_;
  if (overflowed_) return;
  const std::string_view y = year.value_or(std::string_view());
  const std::string_view c = company.value_or(std::string_view());
  // The same ids the checks pass over: an empty relation or account is none.
  if (custSupID && !custSupID->empty()) addOne(Kind::Relation, *custSupID, y, c);
  if (jrnID) addOne(Kind::Journal, *jrnID, y, c);
  if (accID && !accID->empty()) addOne(Kind::Account, *accID, y, c);
}

namespace {

std::uint64_t HashOf(LineReferences::Kind kind, std::string_view id, std::string_view year,
                     std::string_view company) {
  std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
  const auto step = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ULL; };
  step(static_cast<unsigned char>(kind));
  for (const std::string_view part : {id, year, company}) {
    for (const char c : part) step(static_cast<unsigned char>(c));
    step(0xFF);  // never inside UTF-8 text: parts cannot run into each other
  }
  return h;
}

bool Same(const LineReferences::Entry& e, LineReferences::Kind kind, std::string_view id, std::string_view year,
          std::string_view company) {
  return e.kind == kind && e.id == id && e.year == year && e.company == company;
}

}  // namespace

void LineReferences::addOne(Kind kind, std::string_view id, std::string_view year, std::string_view company) {
  if (overflowed_) return;
  // Lines of one transaction mostly repeat the reference of the line before.
  std::uint32_t& last = last_[kind == Kind::Relation ? 0 : kind == Kind::Journal ? 1 : 2];
  if (last != 0 && Same(entries_[last - 1], kind, id, year, company)) return;
  const std::uint64_t h = HashOf(kind, id, year, company);
  if (slots_.empty()) slots_.assign(1024, 0);
  std::size_t at = h & (slots_.size() - 1);
  for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
    const std::uint32_t index = slots_[at] - 1;
    if (hashes_[index] == h && Same(entries_[index], kind, id, year, company)) {
      last = index + 1;
      return;
    }
  }
  if (entries_.size() >= limit_) {
    overflowed_ = true;
    entries_ = {};
    hashes_ = {};
    slots_ = {};
    last_ = {};
    return;
  }
  entries_.push_back(Entry{kind, std::string(id), std::string(year), std::string(company)});
  hashes_.push_back(h);
  last = static_cast<std::uint32_t>(entries_.size());
  slots_[at] = last;
  if (entries_.size() * 2 > slots_.size()) {
    // Half full: twice the slots, every entry placed again.
    slots_.assign(slots_.size() * 2, 0);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t s = hashes_[e] & (slots_.size() - 1);
      while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
      slots_[s] = static_cast<std::uint32_t>(e + 1);
    }
  }
}

namespace {

// The gathered references as rows shaped like the lines the checks read:
// each row holds one id, with its year and company.
void LoadGathered(db::Connection& conn, const LineReferences& lines) {
  conn.exec("DROP TABLE IF EXISTS temp.svx_line_refs; CREATE TEMP TABLE svx_line_refs (custSupID TEXT, jrnID TEXT, "
            "accID TEXT, fiscalYear TEXT, companyIdent TEXT)");
  auto st = conn.prepare(
      "INSERT INTO temp.svx_line_refs (custSupID, jrnID, accID, fiscalYear, companyIdent) VALUES (?, ?, ?, ?, ?)");
  using Kind = LineReferences::Kind;
  for (const auto& e : lines.entries()) {
    const auto id = [&](Kind k) { return e.kind == k ? std::optional<std::string>(e.id) : std::nullopt; };
    st.bindAll(id(Kind::Relation), id(Kind::Journal), id(Kind::Account), e.year, e.company);
    st.run();
  }
}

}  // namespace

CheckCounts RunConsistencyChecks(db::Connection& conn, const LineReferences* lines) {
  CheckCounts counts{};
  KeepTemporaryDataOnDisk(conn);
  for (const char* known : {"svx_known_rel", "svx_known_jrn", "svx_known_acc"})
    conn.exec(std::string("DROP TABLE IF EXISTS temp.") + known + "; CREATE TEMP TABLE " + known +
              " (id TEXT PRIMARY KEY) WITHOUT ROWID");
  conn.exec("DROP TABLE IF EXISTS temp.svx_suspect_lines");
  db::Transaction tx(conn);
  fillKnown(conn, kChecks[0], 0);
  fillKnown(conn, kChecks[2], 0);
  fillKnown(conn, kChecks[4], 0);
  const bool gathered = lines && lines->complete();
  if (gathered) LoadGathered(conn, *lines);
  std::string suspects = kSelectSuspectLines;
  suspects.replace(suspects.find("%s"), 2, gathered ? "temp.svx_line_refs" : "main.Transactieregels");
  conn.exec(suspects);
  for (std::size_t i = 0; i < std::size(kChecks); ++i) counts[i] = runCheck(conn, kChecks[i]);
  tx.commit();
  for (const char* known : {"svx_known_rel", "svx_known_jrn", "svx_known_acc", "svx_suspect_lines", "svx_line_refs"})
    conn.exec(std::string("DROP TABLE IF EXISTS temp.") + known);
  return counts;
}

void ReportConsistencyChecks(const CheckCounts& counts, std::string_view adfType, std::string_view software) {
  bool headerWritten = false;
  auto header = [&] {
    if (headerWritten) return;
    headerWritten = true;
    ErrorModule::bIsError.store(true);
    ErrorModule::AddBlockHeading("READ", adfType, software);
  };
  using ErrorModule::AddERRORrow;
  if (counts[0] > 0) {
    header();
    AddERRORrow("Sommige relaties die voorkomen in de transactieregels komen niet voor in de relatietabel.");
    AddERRORrow("Deze zijn in relatietabel zichtbaar als ** RELATION NUMBER: XXX MISSING IN RELATION TABLE");
    AddERRORrow("Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.");
    AddERRORrow("");
  }
  if (counts[1] > 0) {
    header();
    AddERRORrow("Sommige relaties die voorkomen in de subadministratie komen niet voor in de relatietabel.");
    AddERRORrow("Deze zijn in relatietabel zichtbaar als ** RELATION NUMBER: XXX MISSING IN RELATION TABLE");
    AddERRORrow("Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.");
    AddERRORrow("");
  }
  if (counts[2] > 0) {
    header();
    AddERRORrow("Sommige dagboeken die voorkomen in de transactieregels komen niet voor in de dagboekentabel.");
    AddERRORrow("Deze zijn in dagboeken zichtbaar als ** jrnID: XXX MISSING IN JOURNAL ID TABLE");
    AddERRORrow("");
    AddERRORrow("Deze fout komt vooralsnog alleen voor bij Exact Online door bug in hun Auditfile export.");
    AddERRORrow("Dit is door de SVX zo goed mogelijk hersteld. Wel ontbreken daardoor dagboekdetails zoals dagboekomschrijving.");
    AddERRORrow("");
  }
  if (counts[3] > 0) {
    header();
    AddERRORrow("Sommige dagboeken die voorkomen in de subadministratie komen niet voor in de dagboekentabel.");
    AddERRORrow("Deze zijn in dagboeken zichtbaar als ** jrnID: XXX MISSING IN JOURNAL ID TABLE");
    AddERRORrow("Deze fout heeft meestal geen grote gevolgen voor bruikbaarheid auditfile.");
    AddERRORrow("");
  }
  if (counts[4] > 0) {
    header();
    AddERRORrow("");
    AddERRORrow("Een of meer grootboekrekeningen die die in de transactieregels voorkomen staan niet in grootboektabel.");
    AddERRORrow("Deze hebben de volgende omschrijving gekregen: **** MISSING ACCOUNT NAME ****");
    AddERRORrow("Dit is bekend issue bij onder andere Exact Globe en Navision.");
    AddERRORrow("");
  }
}

}  // namespace sorvex::database
