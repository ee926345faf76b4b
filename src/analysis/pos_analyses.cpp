// The numbered point-of-sale overviews: master data with the quantities and
// turnover of their sales lines, the sales lines and the turnover per hour.
#include <string>
#include <string_view>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "analysis/pos_lines_task.h"
#include "core/module_state.h"

using namespace sorvex::analysis;

namespace {

// A sale credits the revenue account: point-of-sale software writes sales on
// the credit side and returns and purchases on the debit side. A negative
// amount turns the side, so a correction written as a negative sale reduces
// the turnover as a return does. A line without a side counts as written.
std::string Debit(std::string_view k) {
  return "UPPER(TRIM(IFNULL(" + std::string(k) + ".amntTp, ''))) = 'D'";
}
std::string Amount(std::string_view k) {
  const std::string t(k);
  return "COALESCE(" + t + ".lineAmntEx, " + t + ".lineAmntIn, 0)";
}
// The line takes off the turnover: a debit line with a positive amount or a
// credit (or unmarked) line with a negative one.
std::string Reduces(std::string_view k) {
  return "((" + Debit(k) + ") <> (" + Amount(k) + " < 0))";
}
// An amount as turnover: positive for a sale, negative for a return.
std::string Signed(std::string_view k, std::string_view column) {
  const std::string v = std::string(k) + "." + std::string(column);
  return "CASE WHEN " + Debit(k) + " THEN -" + v + " ELSE " + v + " END";
}
// A quantity as sold: positive for a sale, negative for a return, whatever
// sign the file gave it.
std::string SignedQuantity(std::string_view k) {
  const std::string q = std::string(k) + ".qnt";
  return "CASE WHEN " + Reduces(k) + " THEN -ABS(" + q + ") ELSE ABS(" + q + ") END";
}
// Quantities sold and returned; a line of amount 0 is neither.
std::string Sold(std::string_view k) {
  return "CASE WHEN NOT " + Reduces(k) + " AND " + Amount(k) + " <> 0 THEN ABS(" + std::string(k) +
         ".qnt) ELSE 0 END";
}
std::string Returned(std::string_view k) {
  return "CASE WHEN " + Reduces(k) + " AND " + Amount(k) + " <> 0 THEN ABS(" + std::string(k) + ".qnt) ELSE 0 END";
}

const std::string kItems = "COALESCE(exact_sum(" + SignedQuantity("K") + "), 0) AS aantalItems";
const std::string kTurnoverEx = "COALESCE(exact_sum(" + Signed("K", "lineAmntEx") + "), 0) AS omzetExclBTW";
const std::string kIn = "COALESCE(exact_sum(" + Sold("K") + "), 0)";
const std::string kOut = "COALESCE(exact_sum(" + Returned("K") + "), 0)";

// A master row meets the lines of its own administration only (and of its
// company and year), so two loaded administrations that share a code are
// not mixed and each line counts once.
std::string LinesOf(std::string_view m, std::string_view condition) {
  const std::string a(m);
  return " LEFT JOIN Kassatransactieregels K ON " + std::string(condition) + " AND K.administratie IS " + a +
         ".administratie AND K.companyIdent IS " + a + ".companyIdent AND K.fiscalYear IS " + a + ".fiscalYear";
}

// The same totals from the stored sums of the lines per key (kind E, R, L,
// A, C: cashier, register, location, article, relation), when current.
thread_local bool useStoredSums = false;

struct Totals {
  std::string items, turnoverEx, in, out, turnoverIn, join;
};

// The totals of the master table `m` over the lines whose `column` holds
// its `key` (NOCASE: compared without regard to case).
// `place`: the master's column that the lines' locationName must hold as
// well, in any case as locations are matched (a register's code is its own
// only within its location).
Totals TotalsOf(std::string_view m, char kind, std::string_view key, std::string_view column, bool nocase = false,
                std::string_view place = {}) {
  const std::string a(m), k(key), c(column);
  if (!useStoredSums) {
    std::string on = nocase ? a + "." + k + " = K." + c + " COLLATE NOCASE" : "K." + c + " = " + a + "." + k;
    if (!place.empty()) on += " AND K.locationName IS " + a + "." + std::string(place) + " COLLATE NOCASE";
    return {kItems, kTurnoverEx, kIn, kOut, "COALESCE(exact_sum(" + Signed("K", "lineAmntIn") + "), 0)", LinesOf(m, on)};
  }
  return {"COALESCE(exact_sum(S.items), 0) AS aantalItems", "COALESCE(exact_sum(S.ex), 0) AS omzetExclBTW",
          "COALESCE(exact_sum(S.bij), 0)", "COALESCE(exact_sum(S.af), 0)", "COALESCE(exact_sum(S.incl), 0)",
          " LEFT JOIN svx_pos_sums S ON S.kind = '" + std::string(1, kind) + "' AND " + a + "." + k + " = S.key" +
              (nocase ? " COLLATE NOCASE" : "") +
              (place.empty() ? std::string() : " AND S.place IS " + a + "." + std::string(place) + " COLLATE NOCASE") +
              " AND S.administratie IS " + a + ".administratie AND S.companyIdent IS " + a +
              ".companyIdent AND S.fiscalYear IS " + a + ".fiscalYear"};
}

Built Employees() {
  const Totals t = TotalsOf("M", 'E', "empID", "empID");
  Query q;
  q << "SELECT M.empID, M.dateOfEntry, M.timeOfEntry, M.firstName, M.surname, M.roleType, " << t.items << ", "
    << t.turnoverEx << ", M.companyIdent, M.fiscalYear FROM Medewerkers M" << t.join
    << " GROUP BY M.empID, M.dateOfEntry, M.timeOfEntry, M.firstName, M.surname, M.roleType, M.companyIdent, "
       "M.fiscalYear, M.administratie ORDER BY M.empID, M.companyIdent, M.fiscalYear, M.administratie";
  q.letters = "CDDSSCIRCC";
  return q;
}

Built Registers() {
  const Totals t = TotalsOf("R", 'R', "registerID", "registerID", false, "locationName");
  Query q;
  q << "SELECT R.registerID, R.regDesc, R.locationName, R.totTransAmntIn, R.totTransAmntEx, " << t.items << ", "
    << t.turnoverEx << ", R.companyIdent, R.fiscalYear FROM Kassaregisters R" << t.join
    << " GROUP BY R.registerID, R.regDesc, R.locationName, R.totTransAmntIn, R.totTransAmntEx, R.companyIdent, "
       "R.fiscalYear, R.administratie ORDER BY R.registerID, R.companyIdent, R.fiscalYear, R.administratie";
  q.letters = "CSSRRIRCC";
  return q;
}

Built Locations() {
  const Totals t = TotalsOf("L", 'L', "name", "locationName", true);
  Query q;
  q << "SELECT L.name, L.streetname, L.number, L.numberExtension, L.property, L.city, L.postalCode, L.region, "
       "L.country, "
    << t.items << ", " << t.turnoverEx << ", L.companyIdent, L.fiscalYear FROM Locaties L" << t.join
    << " GROUP BY L.name, L.streetname, L.number, L.numberExtension, L.property, L.city, L.postalCode, "
       "L.region, L.country, L.companyIdent, L.fiscalYear, L.administratie ORDER BY L.name, L.companyIdent, "
       "L.fiscalYear, L.administratie";
  q.letters = "CSCCCCCCCIRCC";
  return q;
}

Built Articles() {
  const Totals t = TotalsOf("A", 'A', "artID", "artID");
  Query q;
  q << "SELECT A.artID, A.artDesc, A.dateOfEntry, A.artGroupID, " << t.in << " AS aantalBij, " << t.out
    << " AS aantalAf, " << t.in << " - " << t.out << " AS totaalAantal, " << t.turnoverEx << ", " << t.turnoverIn
    << " AS omzetInclBTW, A.companyIdent, A.fiscalYear FROM Artikelen A" << t.join
    << " GROUP BY A.artID, A.dateOfEntry, A.artGroupID, A.artDesc, A.companyIdent, A.fiscalYear, A.administratie "
       "ORDER BY A.artID, A.companyIdent, A.fiscalYear, A.administratie";
  q.letters = "CSDCIIIRRCC";
  return q;
}

Built Relations() {
  const Totals t = TotalsOf("R", 'C', "custSupID", "custSupID");
  Query q;
  q << "SELECT R.custSupID, R.custSupTp, R.custSupName, R.contact, R.telephone, R.fax, R.eMail, R.website, "
       "R.commerceNr, R.taxRegistrationCountry, R.taxRegIdent, "
    << t.items << ", " << t.turnoverEx << ", R.companyIdent, R.fiscalYear FROM Relaties R" << t.join
    << " GROUP BY R.custSupID, R.CUSTstatus, R.custSupName, R.contact, R.telephone, R.fax, R.eMail, R.website, "
       "R.commerceNr, R.taxRegistrationCountry, R.taxRegIdent, R.custSupTp, R.companyIdent, R.fiscalYear, "
       "R.administratie ORDER BY R.custSupName, R.companyIdent, R.fiscalYear, R.administratie";
  q.letters = "CCSSCCSSCCCIRCC";
  return q;
}

const char* const kLineColumns =
    "Trnr, transID, transType, lineDate, lineTime, nr, lineID, lineType, artGroupID, artID, qnt, "
    "lineAmntIn, lineAmntEx, totLineDscAmnt, totLineRaiseAmnt, amntTp, ppu, costPrice, costID, costObjID, "
    "projID, empID, lineAmntInAccID, stockAccID, costPriceAccID, cashTransLineDescr, jrnID, RGSRefExt, "
    "periodNumber, transDate, transTime, bookDate, bookTime, invoiceID, refID, \"desc\", custSupID, vatID, "
    "vatPerc, vatAmnt, vatAmntTp, vatBasAmnt, locationName, registerID, companyIdent, fiscalYear";

// The day a transaction belongs to: its own date, else its line's.
constexpr const char* kTransactionDay = "IFNULL(NULLIF(transDate, ''), IFNULL(lineDate, ''))";

// 10: the last set input in this order is the one filter.
Query SalesLines(const ADFanalyse& in) {
  const std::pair<const std::string*, const char*> filters[] = {
      {&in.Trnr, "Trnr = "},           {&in.empID, "empID = "}, {&in.registerID, "registerID = "},
      {&in.artGroupID, "artGroupID = "}, {&in.artID, "artID = "}, {&in.uur, "SUBSTR(lineTime, 1, 2) = "}};
  const std::pair<const std::string*, const char*>* chosen = nullptr;
  for (const auto& f : filters)
    if (!f.first->empty()) chosen = &f;
  Query q;  // the part after the select list
  q << " FROM Kassatransactieregels";
  const char* joiner = " WHERE ";
  if (chosen) {
    q << joiner << chosen->second;
    q.bind(*chosen->first);
    joiner = " AND ";
  }
  // The administration of the row the lines are opened from.
  if (!in.CompanyIdent.empty() || !in.FiscalYear.empty()) {
    q << joiner << "IFNULL(companyIdent, '') = ";
    q.bind(in.CompanyIdent);
    q << " AND IFNULL(fiscalYear, '') = ";
    q.bind(in.FiscalYear);
    joiner = " AND ";
  }
  // Where in it: the location as locations are matched, in any case.
  if (in.rowLocation) {
    q << joiner << "IFNULL(locationName, '') = ";
    q.bind(*in.rowLocation);
    q << " COLLATE NOCASE";
    joiner = " AND ";
  }
  if (in.rowTill) {
    q << joiner << "IFNULL(registerID, '') = ";
    q.bind(*in.rowTill);
    joiner = " AND ";
  }
  if (in.rowDay) {
    q << joiner << kTransactionDay << " = ";
    q.bind(*in.rowDay);
  }
  q << " ORDER BY lineDate, lineTime";
  const std::string tail = std::move(q.sql);
  q.sql = std::string("SELECT ") + kLineColumns + tail;
  // A large list: its lines' rowids first, their cells as they are shown.
  q.keysSql = "SELECT rowid" + tail;
  q.rowSql = std::string("SELECT ") + kLineColumns + " FROM Kassatransactieregels WHERE rowid = ?1";
  q.letters = "CCCDDCCCCCRRRRRCRRCCCCCSCSCCIDDDDCCSSCRRCRCCCC";
  return q;
}

// One row per hour and administration; stored with the administration's
// number, which orders rows of one company and year read twice.
// A transaction is counted once by its location, till, number and day, not
// by its identifier alone: tills that number from 1 each day, or two shops'
// tills, repeat identifiers, and those are separate transactions.
std::string HoursOf(bool withNumber) {
  const std::string transaction = std::string("IFNULL(LOWER(locationName), '') || char(31) || IFNULL(registerID, '') "
                                              "|| char(31) || IFNULL(Trnr, '') || char(31) || IFNULL(transID, '') || "
                                              "char(31) || ") + kTransactionDay;
  return "SELECT SUBSTR(lineTime, 1, 2) AS uur, COUNT(DISTINCT " + transaction + ") AS aantalTransacties, exact_sum(" +
         Signed("Kassatransactieregels", "lineAmntEx") + ") AS omzetExclBTW, companyIdent, fiscalYear" +
         (withNumber ? ", administratie" : "") +
         " FROM Kassatransactieregels GROUP BY SUBSTR(lineTime, 1, 2), administratie, companyIdent, fiscalYear "
         "ORDER BY uur, companyIdent, fiscalYear, administratie";
}

Built TurnoverPerHour() {
  Query q;
  q << (useStoredSums ? "SELECT uur, aantalTransacties, omzetExclBTW, companyIdent, fiscalYear FROM svx_pos_hours "
                        "ORDER BY uur, companyIdent, fiscalYear, administratie"
                      : HoursOf(false));
  q.letters = "CIRCC";
  return q;
}

Built PointOfSaleAnalysis(const ADFanalyse& in, std::int64_t number) {
  switch (number) {
    case 1: return Employees();
    case 2: return Registers();
    case 3: return Locations();
    case 4: return Articles();
    case 5: return Relations();
    case 10: return SalesLines(in);
    case 20: return TurnoverPerHour();
    default: return std::nullopt;
  }
}

}  // namespace

namespace sorvex::analysis {

std::string PointOfSaleSums() {
  // place: the location a register's sums belong to; NULL for the other kinds.
  const auto per = [](char kind, const std::string& key, const std::string& where = {}) {
    const bool placed = kind == 'R';
    return std::string("SELECT '") + kind + "' AS kind, " + key + " AS key, " +
           (placed ? "locationName" : "NULL") + " AS place, administratie, companyIdent, fiscalYear, " +
           "exact_sum(" + SignedQuantity("K") + ") AS items, exact_sum(" + Signed("K", "lineAmntEx") + ") AS ex, " +
           "exact_sum(" + Sold("K") + ") AS bij, exact_sum(" + Returned("K") + ") AS af, exact_sum(" + Signed("K", "lineAmntIn") +
           ") AS incl FROM Kassatransactieregels K" + where + " GROUP BY " + key +
           (placed ? ", locationName COLLATE NOCASE" : "") + ", administratie, companyIdent, fiscalYear";
  };
  return per('E', "empID", " WHERE empID IS NOT NULL") + " UNION ALL " +
         per('R', "registerID", " WHERE registerID IS NOT NULL") + " UNION ALL " +
         per('L', "locationName COLLATE NOCASE", " WHERE locationName IS NOT NULL") + " UNION ALL " +
         per('A', "artID", " WHERE artID IS NOT NULL") + " UNION ALL " +
         per('C', "custSupID", " WHERE custSupID IS NOT NULL");
}

std::string PointOfSaleHours() { return HoursOf(true); }

Dataset PointOfSaleLines(db::Connection& c, const std::filesystem::path& file, const ADFanalyse& in,
                         const database::TaskControl* control) {
  return RunListQuery(c, file, SalesLines(in), control);
}

database::TaskOutcome RunPointOfSaleLinesTask(database::TaskControl& control) {
  const std::filesystem::path file = database::WorkingDatabaseFile();
  return database::RunOnDatabase(file, control, [&](db::Connection& c) {
    EnsureAnalysisIndexes(c);
    const ADFanalyse every;  // no cashier, article or hour chosen: all lines
    auto lines = std::make_shared<Dataset>(PointOfSaleLines(c, file, every, &control));
    // The first page is read here, beside the window, rather than at its first paint.
    if (lines->rowcount > 0 && lines->colcount > 0) (void)lines->Cell(1, 1);
    DeclaratiesADF::Dshare = std::move(lines);
    return database::TaskOutcome{};
  });
}

}  // namespace sorvex::analysis

Dataset ADFanalyse::DSanalyseXAA(std::int64_t number) {
  if (number == 10) {
    // Only the lines' rowids are read here; their cells as they are shown.
    try {
      sorvex::db::Connection c = OpenWorkingDatabase(fDatabase);
      EnsureAnalysisIndexes(c);
      return PointOfSaleLines(c, fDatabase, *this, nullptr);
    } catch (const sorvex::db::Error&) {
      return Dataset{};
    }
  }
  return RunNumbered(fDatabase, [&](sorvex::db::Connection& c) {
    // The stored sums hold the current lines, or the lines are read.
    useStoredSums = false;
    const bool stored = number != 10 && PointOfSaleSumsCurrent(c);
    useStoredSums = stored;
    Built q = PointOfSaleAnalysis(*this, number);
    useStoredSums = false;
    return q;
  });
}
