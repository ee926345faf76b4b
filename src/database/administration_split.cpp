#include "database/administration_split.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "database/administration_identity.h"

namespace sorvex::database {

namespace {

constexpr const char* kColumn = "administratie";

// One administration as the identity table recorded it.
struct Recorded {
  std::int64_t headerRow = 0;
  std::optional<std::int64_t> lineRow;
  std::string company, year;
};

std::vector<Recorded> RecordedAdministrations(db::Connection& conn, std::string_view kind) {
  std::vector<Recorded> out;
  if (!conn.tableExists(kIdentityTable)) return out;
  const std::string line = conn.columnExists(kIdentityTable, "lineRow") ? "lineRow" : "NULL";
  auto st = conn.prepare("SELECT headerRow, " + line +
                         ", ifnull(companyIdent, ''), ifnull(fiscalYear, ''), ifnull(kind, '') FROM " +
                         std::string(kIdentityTable) + " ORDER BY rowid");
  while (st.step()) {
    if (!st.getText(4).empty() && !EqualsNoCase(st.getText(4), kind)) continue;
    Recorded r;
    r.headerRow = st.isNull(0) ? 0 : st.getInt(0);
    if (!st.isNull(1)) r.lineRow = st.getInt(1);
    r.company = st.getText(2);
    r.year = st.getText(3);
    out.push_back(std::move(r));
  }
  return out;
}

// The rows of a table in the order stored: each with the key it is known by
// in its file and the key of what it belongs to (its employee, its period).
struct Rows {
  std::vector<std::int64_t> rowids;
  std::vector<std::string> keys, parents;
};

std::string KeyOf(db::Connection& conn, const std::string& table, const std::vector<std::string>& columns) {
  if (columns.empty()) return "''";
  std::string sql;
  for (const auto& c : columns) {
    if (!sql.empty()) sql += " || char(31) || ";
    sql += conn.columnExists(table, c) ? "ifnull(CAST(" + db::quoteIdent(c) + " AS TEXT), '')" : std::string("''");
  }
  return sql;
}

Rows Load(db::Connection& conn, const std::string& table, const std::vector<std::string>& key,
          const std::vector<std::string>& parent) {
  Rows r;
  auto st = conn.prepare("SELECT rowid, " + KeyOf(conn, table, key) + ", " + KeyOf(conn, table, parent) + " FROM " +
                         db::quoteIdent(table) + " ORDER BY rowid");
  while (st.step()) {
    r.rowids.push_back(st.getInt(0));
    r.keys.push_back(st.getText(1));
    r.parents.push_back(st.getText(2));
  }
  return r;
}

using KeySets = std::vector<std::unordered_set<std::string>>;  // per administration

// Where a table's rows of each administration begin: bounds[k] is the index
// of the first row of administration k, bounds[m] the number of rows.
using Bounds = std::vector<std::size_t>;

// What every administration's rows of a table must hold and may hold.
struct Rules {
  const KeySets* needed = nullptr;   // keys the administration's rows hold each at least once
  const KeySets* allowed = nullptr;  // keys of what they belong to that the administration has
  bool unique = false;               // no key twice within one administration
};

// A cut of the rows into the administrations' runs; `doubtful`: the rules
// left more than one, and the rows between the earliest and the latest cut,
// which no line of either administration uses, were given to the earlier.
struct Cutting {
  Bounds cut;
  bool doubtful = false;
};

// The one way to cut the rows into the administrations' runs that the rules
// leave, or none when they leave none at all. Every rule moves a cut only one
// way (holding what is needed pushes it later, holding nothing twice or
// foreign earlier), so the earliest and the latest cut each rule allows, from
// either end, bound every way there is. With `mayDoubt`, where several ways
// are left the latest is taken and said to be doubtful; without it, none.
std::optional<Cutting> Cut(const Rows& rows, std::size_t m, const Rules& rules, bool mayDoubt = false) {
  const std::size_t n = rows.keys.size();
  const auto bad = [&](std::size_t k, std::size_t i, std::unordered_set<std::string>& seen) {
    if (rules.allowed && (*rules.allowed)[k].count(rows.parents[i]) == 0) return true;
    return rules.unique && !seen.insert(rows.keys[i]).second;
  };
  // From a start: the end by which everything needed is held, and the end
  // up to which nothing breaks a rule.
  const auto covered = [&](std::size_t k, std::size_t start) -> std::optional<std::size_t> {
    if (!rules.needed || (*rules.needed)[k].empty()) return start;
    std::unordered_set<std::string> left = (*rules.needed)[k];
    for (std::size_t i = start; i < n; ++i)
      if (left.erase(rows.keys[i]) && left.empty()) return i + 1;
    return std::nullopt;
  };
  const auto clean = [&](std::size_t k, std::size_t start) {
    std::unordered_set<std::string> seen;
    for (std::size_t i = start; i < n; ++i)
      if (bad(k, i, seen)) return i;
    return n;
  };
  // The same from an end, backwards.
  const auto coveredBack = [&](std::size_t k, std::size_t end) -> std::optional<std::size_t> {
    if (!rules.needed || (*rules.needed)[k].empty()) return end;
    std::unordered_set<std::string> left = (*rules.needed)[k];
    for (std::size_t i = end; i-- > 0;)
      if (left.erase(rows.keys[i]) && left.empty()) return i;
    return std::nullopt;
  };
  const auto cleanBack = [&](std::size_t k, std::size_t end) {
    std::unordered_set<std::string> seen;
    for (std::size_t i = end; i-- > 0;)
      if (bad(k, i, seen)) return i + 1;
    return std::size_t{0};
  };
  // The cut keeps every rule.
  const auto keeps = [&](const Bounds& cut) {
    for (std::size_t k = 0; k < m; ++k) {
      if (cut[k] > cut[k + 1]) return false;
      std::unordered_set<std::string> seen;
      for (std::size_t i = cut[k]; i < cut[k + 1]; ++i)
        if (bad(k, i, seen)) return false;
      if (rules.needed) {
        std::unordered_set<std::string> left = (*rules.needed)[k];
        for (std::size_t i = cut[k]; i < cut[k + 1] && !left.empty(); ++i) left.erase(rows.keys[i]);
        if (!left.empty()) return false;
      }
    }
    return true;
  };

  Bounds low(m + 1, 0), high(m + 1, 0), lowBack(m + 1, n), highBack(m + 1, n);
  for (std::size_t k = 0; k + 1 < m; ++k) {
    const auto c = covered(k, low[k]);
    if (!c) return std::nullopt;
    low[k + 1] = *c;
    high[k + 1] = clean(k, high[k]);
  }
  for (std::size_t k = m - 1; k >= 1; --k) {
    const auto c = coveredBack(k, highBack[k + 1]);
    if (!c) return std::nullopt;
    highBack[k] = *c;
    lowBack[k] = cleanBack(k, lowBack[k + 1]);
  }
  Bounds earliest(m + 1, 0), latest(m + 1, 0);
  earliest[m] = latest[m] = n;
  bool several = false;
  for (std::size_t k = 1; k < m; ++k) {
    const std::size_t lo = std::max(low[k], lowBack[k]), hi = std::min(high[k], highBack[k]);
    if (lo > hi || (lo != hi && !mayDoubt)) return std::nullopt;
    several = several || lo != hi;
    earliest[k] = lo;
    latest[k] = hi;
  }
  if (keeps(latest)) return Cutting{std::move(latest), several};
  if (several && keeps(earliest)) return Cutting{std::move(earliest), true};
  return std::nullopt;
}

// The keys of each administration's rows.
KeySets SetsOf(const std::vector<std::string>& keys, const Bounds& cut) {
  KeySets out(cut.size() - 1);
  for (std::size_t k = 0; k + 1 < cut.size(); ++k)
    for (std::size_t i = cut[k]; i < cut[k + 1]; ++i) out[k].insert(keys[i]);
  return out;
}

class Splitter {
 public:
  Splitter(db::Connection& conn, std::size_t m) : conn_(conn), m_(m) {}

  // Rows numbered by ranges of rowid that the identity table gives: the
  // first rowid of each administration.
  void byFirstRow(const std::string& table, const std::vector<std::int64_t>& firsts) {
    if (!present(table)) return;
    Rows rows = Load(conn_, table, {}, {});
    Bounds cut(m_ + 1, 0);
    cut[m_] = rows.rowids.size();
    for (std::size_t k = 1; k < m_; ++k)
      cut[k] = static_cast<std::size_t>(std::lower_bound(rows.rowids.begin(), rows.rowids.end(), firsts[k]) -
                                        rows.rowids.begin());
    if (rows.rowids.empty() || rows.rowids.front() < firsts[0]) return unsure(table);
    for (std::size_t k = 0; k < m_; ++k)
      if (cut[k] > cut[k + 1]) return unsure(table);
    keep(table, std::move(rows), std::move(cut));
  }
  // Rows numbered by the last rowid of each administration.
  void byLastRow(const std::string& table, const std::vector<std::optional<std::int64_t>>& lasts,
                 const std::vector<std::string>& key) {
    if (!present(table)) return;
    Rows rows = Load(conn_, table, key, {});
    Bounds cut(m_ + 1, 0);
    for (std::size_t k = 0; k < m_; ++k) {
      if (!lasts[k]) return unsure(table);
      cut[k + 1] = static_cast<std::size_t>(std::upper_bound(rows.rowids.begin(), rows.rowids.end(), *lasts[k]) -
                                            rows.rowids.begin());
      if (cut[k + 1] < cut[k]) return unsure(table);
    }
    if (cut[m_] != rows.rowids.size()) return unsure(table);
    keep(table, std::move(rows), std::move(cut));
  }
  // Rows matched one by one with the rows of another table.
  void byPosition(const std::string& table, const std::string& other) {
    if (!present(table)) return;
    Rows rows = Load(conn_, table, {}, {});
    const auto it = cuts_.find(other);
    if (it == cuts_.end() || it->second.back() != rows.rowids.size()) return unsure(table);
    keep(table, std::move(rows), it->second);
  }
  // Rows cut by the rules. `key`: what a row is known by; `parent`: the key
  // of the row of `parentTable` it belongs to.
  // The keys are tried in turn, the first that leaves one way wins: a
  // coarse key (an employee's address of one kind) repeats from one file to
  // the next where a finer one (with its start date) may not.
  // `needed`: a master table, whose rows each administration's lines name;
  // its own file may list more (a wage component paid only in the other
  // year, a car it did not drive), so what its run may hold is not bound,
  // only that it holds what its lines name, each once. Rows no line of
  // either neighbour uses may still leave the cut open: they go with the
  // earlier administration and the table is named as doubtful.
  void byRules(const std::string& table, const std::vector<std::vector<std::string>>& keys, const KeySets* needed,
               const std::string& parentTable = {}, const std::vector<std::string>& parent = {}) {
    if (!present(table)) return;
    for (const auto& key : keys) {
      Rows rows = Load(conn_, table, key, parent);
      Rules rules;
      rules.unique = true;
      rules.needed = needed;
      if (!needed && !parentTable.empty()) {
        const auto it = keys_.find(parentTable);
        if (it == keys_.end()) {
          if (present(parentTable)) return unsure(table);
        } else {
          rules.allowed = &it->second;
        }
      }
      if (auto cut = Cut(rows, m_, rules, needed != nullptr)) {
        // What belongs to a row is known by its first key.
        if (key != keys.front()) rows = Load(conn_, table, keys.front(), parent);
        if (cut->doubtful) doubtful_.push_back(table);
        keep(table, std::move(rows), std::move(cut->cut));
        return;
      }
    }
    unsure(table);
  }
  // POS: every row names its company and year.
  void byCompany(const std::string& table, const std::vector<Recorded>& admins) {
    if (!present(table)) return;
    if (!conn_.columnExists(table, "companyIdent") || !conn_.columnExists(table, "fiscalYear")) return unsure(table);
    std::map<std::pair<std::string, std::string>, std::size_t> number;
    for (std::size_t k = 0; k < admins.size(); ++k)
      if (!number.emplace(std::make_pair(admins[k].company, admins[k].year), k).second) return unsure(table);
    auto st = conn_.prepare("SELECT rowid, ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM " +
                            db::quoteIdent(table) + " ORDER BY rowid");
    std::vector<std::pair<std::int64_t, std::size_t>> rows;
    while (st.step()) {
      const auto it = number.find({st.getText(1), st.getText(2)});
      if (it == number.end()) return unsure(table);
      rows.emplace_back(st.getInt(0), it->second);
    }
    byRow_[table] = std::move(rows);
  }

  const KeySets* sets(const std::string& table) {
    const auto it = keys_.find(table);
    return it == keys_.end() ? nullptr : &it->second;
  }
  const std::vector<std::string>& unsureTables() const { return unsure_; }
  const std::vector<std::string>& doubtfulTables() const { return doubtful_; }

  // Writes every table's numbers.
  void apply() {
    for (const auto& [table, cut] : cuts_) {
      const Rows& rows = rows_.at(table);
      auto update = conn_.prepare("UPDATE " + db::quoteIdent(table) + " SET " + kColumn +
                                  " = ?1 WHERE rowid >= ?2 AND rowid <= ?3");
      for (std::size_t k = 0; k < m_; ++k) {
        if (cut[k] == cut[k + 1]) continue;
        update.bindAll(static_cast<std::int64_t>(k + 1), rows.rowids[cut[k]], rows.rowids[cut[k + 1] - 1]);
        update.run();
        update.reset();
      }
    }
    for (const auto& [table, rows] : byRow_) {
      auto update = conn_.prepare("UPDATE " + db::quoteIdent(table) + " SET " + kColumn + " = ?1 WHERE rowid = ?2");
      for (const auto& [rowid, k] : rows) {
        update.bindAll(static_cast<std::int64_t>(k + 1), rowid);
        update.run();
        update.reset();
      }
    }
  }

 private:
  bool present(const std::string& table) {
    return conn_.tableExists(table) && conn_.columnExists(table, kColumn);
  }
  void unsure(const std::string& table) {
    if (conn_.queryInt("SELECT EXISTS (SELECT 1 FROM " + db::quoteIdent(table) + ")")) unsure_.push_back(table);
  }
  void keep(const std::string& table, Rows rows, Bounds cut) {
    keys_[table] = SetsOf(rows.keys, cut);
    cuts_[table] = std::move(cut);
    rows_[table] = std::move(rows);
  }

  db::Connection& conn_;
  std::size_t m_;
  std::map<std::string, Bounds> cuts_;
  std::map<std::string, Rows> rows_;
  std::map<std::string, KeySets> keys_;
  std::map<std::string, std::vector<std::pair<std::int64_t, std::size_t>>> byRow_;
  std::vector<std::string> unsure_;
  std::vector<std::string> doubtful_;
};

// The keys of the lines, projected on some of their columns.
KeySets LineKeys(db::Connection& conn, const std::string& table, const std::vector<std::optional<std::int64_t>>& lasts,
                 const std::vector<std::string>& columns) {
  KeySets out(lasts.size());
  if (!conn.tableExists(table)) return out;
  auto st = conn.prepare("SELECT rowid, " + KeyOf(conn, table, columns) + " FROM " + db::quoteIdent(table) +
                         " ORDER BY rowid");
  std::size_t k = 0;
  while (st.step()) {
    while (k < lasts.size() && lasts[k] && st.getInt(0) > *lasts[k]) ++k;
    if (k < lasts.size()) out[k].insert(st.getText(1));
  }
  return out;
}

const std::vector<std::string> kEmployee = {"SofiNr", "Persnr"};
const std::vector<std::string> kRelation = {"SofiNr", "Persnr", "inkVnr"};
const std::vector<std::string> kPeriod = {"SofiNr", "Persnr", "Prdnr", "inkVnr"};

std::vector<std::string> With(std::vector<std::string> base, std::initializer_list<const char*> more) {
  for (const char* c : more) base.emplace_back(c);
  return base;
}

// Payroll and trips alike: the header rows the identities recorded cut the
// headers; gives each administration's last line row, which cuts its lines.
std::vector<std::optional<std::int64_t>> ByHeaderRows(Splitter& s, const std::vector<Recorded>& admins) {
  std::vector<std::int64_t> firsts;
  std::vector<std::optional<std::int64_t>> lasts;
  for (const auto& a : admins) {
    firsts.push_back(a.headerRow);
    lasts.push_back(a.lineRow);
  }
  s.byFirstRow("Algemeen", firsts);
  return lasts;
}

void SplitPayroll(Splitter& s, db::Connection& conn, const std::vector<Recorded>& admins) {
  const auto lasts = ByHeaderRows(s, admins);
  s.byPosition("Inhoudingsplichtige", "Algemeen");
  s.byLastRow("wknrLooncomponent", lasts, kPeriod);
  const KeySets employees = LineKeys(conn, "wknrLooncomponent", lasts, kEmployee);
  const KeySets relations = LineKeys(conn, "wknrLooncomponent", lasts, kRelation);
  const KeySets periods = LineKeys(conn, "wknrLooncomponent", lasts, kPeriod);
  const KeySets components = LineKeys(conn, "wknrLooncomponent", lasts, {"IdLncmp"});
  s.byRules("werknemer", {kEmployee}, &employees);
  s.byRules("inkomstenverhoudingVast", {kRelation}, &relations);
  s.byRules("loontijdvak", {kPeriod}, &periods);
  s.byRules("looncomponent", {{"IdLncmp"}}, &components);
  s.byRules("legitimatiebewijs", {With(kEmployee, {"SrtLegbCd"}), With(kEmployee, {"SrtLegbCd", "NrLegb"})}, nullptr,
            "werknemer", kEmployee);
  s.byRules("adressen", {With(kEmployee, {"SoortAdres"}), With(kEmployee, {"SoortAdres", "Ingdat"})}, nullptr,
            "werknemer", kEmployee);
  s.byRules("sector", {With(kRelation, {"Sect"}), With(kRelation, {"DatAanvSect", "Sect"})}, nullptr,
            "inkomstenverhoudingVast", kRelation);
  s.byRules("auto", {With(kRelation, {"Kenteken"}), With(kRelation, {"Ingdat", "Kenteken"})}, nullptr,
            "inkomstenverhoudingVast", kRelation);
  s.byRules("urenregistratie", {With(kPeriod, {"SrtUrnCd", "projID"})}, nullptr, "loontijdvak", kPeriod);
  s.byRules("inkomstenverhoudingVariabel", {kPeriod}, nullptr, "loontijdvak", kPeriod);
  s.byRules("VariabelDetailElement", {With(kPeriod, {"Element"})}, nullptr, "loontijdvak", kPeriod);
  s.byRules("wknrGrondslagPremieloon", {With(kPeriod, {"IdGrPrLn"})}, nullptr, "loontijdvak", kPeriod);
  s.byRules("InhoudingsplichtigeHeffing", {{"SoortHeffing"}}, nullptr);
  s.byRules("specPremieSectorfonds", {{"Sect", "RisGrp"}}, nullptr);
  s.byRules("Basics", {{"basicType", "basicID"}}, nullptr);
}

void SplitTrips(Splitter& s, db::Connection& conn, const std::vector<Recorded>& admins) {
  const auto lasts = ByHeaderRows(s, admins);
  s.byLastRow("Ritdetailpunten", lasts, {"tripID"});
  const KeySets trips = LineKeys(conn, "Ritdetailpunten", lasts, {"tripID"});
  s.byRules("Ritten", {{"tripID"}}, &trips);
  // What the trips of each administration name.
  KeySets drivers(admins.size()), vehicles(admins.size());
  if (const KeySets* own = s.sets("Ritten"); own && conn.tableExists("Ritten")) {
    std::unordered_map<std::string, std::size_t> tripAdministration;
    for (std::size_t k = 0; k < own->size(); ++k)
      for (const auto& t : (*own)[k]) tripAdministration[t] = k;
    auto st = conn.prepare("SELECT ifnull(tripID, ''), ifnull(driverID, ''), ifnull(vehicleID, '') FROM Ritten");
    while (st.step()) {
      const auto it = tripAdministration.find(st.getText(0));
      if (it == tripAdministration.end()) continue;
      drivers[it->second].insert(st.getText(1));
      vehicles[it->second].insert(st.getText(2));
    }
  }
  s.byRules("Bestuurders", {{"driverID"}}, &drivers);
  s.byRules("Voertuigen", {{"vehicleID"}}, &vehicles);
  s.byRules("Gebruiksperioden", {{"usePeriodID"}}, nullptr, "Voertuigen", {"vehicleID"});
  s.byRules("VoertuigEnSysteem", {{"vehicleAndVehicleSystemID"}}, nullptr, "Voertuigen", {"vehicleID"});
  s.byRules("Voertuigsystemen", {{"vehicleSystemID"}}, nullptr);
  s.byRules("Events", {{"eventID"}}, nullptr, "Voertuigsystemen", {"vehicleSystemID"});
  s.byRules("Pois", {{"poiID"}}, nullptr);
  s.byRules("CustomEventTypes", {{"customEventTypeID"}}, nullptr);
}

}  // namespace

bool InseparableMark(std::string_view tables) { return tables.empty() || tables == "*"; }

std::string MixedAdministrationsNotice(std::string_view tables) {
  const std::string intro =
      "Deze werkdatabase is gemaakt met een eerdere versie van Sorvex en bevat meer dan één administratie. ";
  // Figures of rows that stay together are not summed per administration:
  // joined with each other's rows they may count more than once.
  if (InseparableMark(tables))
    return intro +
           "De gegevens zijn niet meer per administratie uit elkaar te halen: de bedragen en aantallen in de "
           "overzichten zijn niet te vertrouwen, want werknemers, kassa's, ritten en perioden met hetzelfde nummer "
           "lopen door elkaar en kunnen meer dan eens geteld worden. Lees de auditfiles opnieuw in voordat u de "
           "overzichten gebruikt; er is niets van de gegevens verloren gegaan.";
  return intro + "De gegevens zijn per administratie gescheiden, behalve die in " + std::string(tables) +
         ": die staan alle bij de eerste administratie. Lees de auditfiles opnieuw in om elke administratie apart "
         "te zien; er is niets van de gegevens verloren gegaan.";
}

std::string DoubtfulRowsNotice(std::string_view tables) {
  return "Deze werkdatabase is gemaakt met een eerdere versie van Sorvex en bevat meer dan één administratie. In " +
         std::string(tables) +
         " staan rijen die geen enkele regel gebruikt en waarvan niet vast te stellen is bij welke van twee "
         "administraties ze horen: ze staan bij de administratie die eerder is ingelezen. De bedragen en aantallen "
         "tellen ze niet mee. Lees de auditfiles opnieuw in om ze zeker bij hun eigen administratie te zien.";
}

namespace {

std::string KindCode(TableSetKind kind) { return std::string(MainTypeCode(kind)); }

SplitOutcome Split(db::Connection& conn, TableSetKind kind) {
  SplitOutcome out;
  const std::string kindCode = KindCode(kind);
  std::vector<Recorded> admins = RecordedAdministrations(conn, kindCode);
  if (admins.empty() && conn.tableExists("Algemeen")) {
    // Before identities were kept: a point-of-sale header names its company
    // and year; the other kinds have one administration per header row.
    if (kind == TableSetKind::PointOfSale && conn.columnExists("Algemeen", "companyIdent") &&
        conn.columnExists("Algemeen", "fiscalYear")) {
      auto st = conn.prepare(
          "SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM Algemeen GROUP BY 1, 2 ORDER BY min(rowid)");
      while (st.step()) admins.push_back({0, std::nullopt, st.getText(0), st.getText(1)});
    } else if (conn.queryInt("SELECT count(*) FROM Algemeen") > 1) {
      out.administrations = conn.queryInt("SELECT count(*) FROM Algemeen");
      out.apart = false;
      out.unsure.push_back("Algemeen");
      return out;
    }
  }
  out.administrations = std::max<std::int64_t>(1, static_cast<std::int64_t>(admins.size()));
  if (admins.size() <= 1) return out;

  const std::size_t m = admins.size();
  Splitter s(conn, m);
  if (kind == TableSetKind::PointOfSale) {
    for (const TableDef& t : TableSet(kind))
      if (!EqualsNoCase(t.name, "Generiek")) s.byCompany(std::string(t.name), admins);
  } else {
    for (std::size_t k = 1; k < m; ++k)
      if (admins[k].headerRow <= admins[k - 1].headerRow) {
        out.apart = false;
        out.unsure.push_back(kIdentityTable);
        return out;
      }
    if (kind == TableSetKind::Payroll)
      SplitPayroll(s, conn, admins);
    else
      SplitTrips(s, conn, admins);
  }
  if (!s.unsureTables().empty()) {
    out.apart = false;
    out.unsure = s.unsureTables();
    // Without its header, its lines and what they join on, no table of an
    // administration can be shown apart: all stay of the first. Details
    // (addresses, cars, points of interest) that cannot be told apart stay
    // of the first while the rest is given back.
    static const char* const kCore[] = {"Algemeen", "Inhoudingsplichtige", "wknrLooncomponent", "werknemer",
                                        "inkomstenverhoudingVast", "loontijdvak", "looncomponent", "Ritdetailpunten",
                                        "Ritten", "Bestuurders", "Voertuigen"};
    for (const auto& t : out.unsure)
      for (const char* core : kCore)
        if (kind == TableSetKind::PointOfSale || EqualsNoCase(t, core)) {
          out.unsure = {"*"};
          return out;
        }
  }
  out.doubtful = s.doubtfulTables();
  s.apply();
  if (conn.tableExists(kIdentityTable)) {
    if (!conn.columnExists(kIdentityTable, kColumn))
      conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN " + kColumn + " INTEGER");
    auto ids = conn.prepare(std::string("SELECT rowid, ifnull(kind, '') FROM ") + kIdentityTable + " ORDER BY rowid");
    std::vector<std::int64_t> rowids;
    while (ids.step())
      if (ids.getText(1).empty() || EqualsNoCase(ids.getText(1), kindCode)) rowids.push_back(ids.getInt(0));
    auto update = conn.prepare(std::string("UPDATE ") + kIdentityTable + " SET " + kColumn + " = ?1 WHERE rowid = ?2");
    for (std::size_t k = 0; k < rowids.size() && k < m; ++k) {
      update.bindAll(static_cast<std::int64_t>(k + 1), rowids[k]);
      update.run();
      update.reset();
    }
  }
  return out;
}

}  // namespace

SplitOutcome NumberOldAdministrations(db::Connection& conn, TableSetKind kind) {
  SplitOutcome out = Split(conn, kind);
  // Decided once: the identity rows say which number their rows carry, the
  // first's where they could not be told apart.
  if (conn.tableExists(kIdentityTable)) {
    if (!conn.columnExists(kIdentityTable, kColumn))
      conn.exec(std::string("ALTER TABLE ") + kIdentityTable + " ADD COLUMN " + kColumn + " INTEGER");
    conn.execute(std::string("UPDATE ") + kIdentityTable + " SET " + kColumn +
                     " = 1 WHERE administratie IS NULL AND (ifnull(kind, '') = '' OR upper(kind) = ?1)",
                 std::string(KindCode(kind)));
  }
  return out;
}

bool NumberedAsOne(db::Connection& conn, TableSetKind kind) {
  if (kind == TableSetKind::Financial || !conn.tableExists(kIdentityTable) || !conn.tableExists("Algemeen") ||
      !conn.columnExists("Algemeen", kColumn))
    return false;
  const std::string code = KindCode(kind);
  const std::string mine = " WHERE (ifnull(kind, '') = '' OR upper(kind) = ?1)";
  if (conn.queryInt(std::string("SELECT count(*) FROM ") + kIdentityTable + mine, code) < 2) return false;
  if (conn.columnExists(kIdentityTable, kColumn) &&
      conn.queryInt(std::string("SELECT count(*) FROM ") + kIdentityTable + mine + " AND administratie IS NOT NULL",
                    code) > 0)
    return false;
  return conn.queryInt("SELECT count(*) FROM Algemeen WHERE administratie IS NOT 1") == 0;
}

}  // namespace sorvex::database
