// The numbered point-of-sale overviews: master data with the quantities and
// turnover of their sales lines, the sales lines and the turnover per hour.
#include <string>
#include <string_view>

#include "analysis/adf_analyse.h"
#include "analysis/numbered_analyses.h"

using namespace sorvex::analysis;

namespace {

// A line reduces the sales when it is on the credit side (a return or a
// purchase) or has a negative amount: its amount counts as taken off and
// its quantity as returned, whichever of the two marks it carries.
std::string Reduces(std::string_view k) {
  const std::string t(k);
  return "(UPPER(TRIM(IFNULL(" + t + ".amntTp, ''))) = 'C' OR IFNULL(" + t + ".lineAmntEx, 0) < 0 OR IFNULL(" + t +
         ".lineAmntIn, 0) < 0)";
}
std::string Signed(std::string_view k, std::string_view column) {
  const std::string v = std::string(k) + "." + std::string(column);
  return "CASE WHEN " + Reduces(k) + " THEN -ABS(" + v + ") ELSE " + v + " END";
}

const std::string kItems = "COALESCE(SUM(" + Signed("K", "qnt") + "), 0) AS aantalItems";
const std::string kTurnoverEx = "COALESCE(SUM(" + Signed("K", "lineAmntEx") + "), 0) AS omzetExclBTW";
const std::string kIn =
    "COALESCE(SUM(CASE WHEN NOT " + Reduces("K") + " AND K.lineAmntEx > 0 THEN K.qnt ELSE 0 END), 0)";
const std::string kOut = "COALESCE(SUM(CASE WHEN " + Reduces("K") + " THEN ABS(K.qnt) ELSE 0 END), 0)";

// A master row meets the lines of its own administration only (and of its
// company and year), so two loaded administrations that share a code are
// not mixed and each line counts once.
std::string LinesOf(std::string_view m, std::string_view condition) {
  const std::string a(m);
  return " LEFT JOIN Kassatransactieregels K ON " + std::string(condition) + " AND K.administratie IS " + a +
         ".administratie AND K.companyIdent IS " + a + ".companyIdent AND K.fiscalYear IS " + a + ".fiscalYear";
}

Built Employees() {
  Query q;
  q << "SELECT M.empID, M.dateOfEntry, M.timeOfEntry, M.firstName, M.surname, M.roleType, " << kItems << ", "
    << kTurnoverEx << ", M.companyIdent, M.fiscalYear FROM Medewerkers M" << LinesOf("M", "K.empID = M.empID")
    << " GROUP BY M.empID, M.dateOfEntry, M.timeOfEntry, M.firstName, M.surname, M.roleType, M.companyIdent, "
       "M.fiscalYear ORDER BY M.empID";
  q.letters = "CDDSSCIRCC";
  return q;
}

Built Registers() {
  Query q;
  q << "SELECT R.registerID, R.regDesc, R.locationName, R.totTransAmntIn, R.totTransAmntEx, " << kItems << ", "
    << kTurnoverEx << ", R.companyIdent, R.fiscalYear FROM Kassaregisters R"
    << LinesOf("R", "K.registerID = R.registerID")
    << " GROUP BY R.registerID, R.regDesc, R.locationName, R.totTransAmntIn, R.totTransAmntEx, R.companyIdent, "
       "R.fiscalYear ORDER BY R.registerID";
  q.letters = "CSSRRIRCC";
  return q;
}

Built Locations() {
  Query q;
  q << "SELECT L.name, L.streetname, L.number, L.numberExtension, L.property, L.city, L.postalCode, L.region, "
       "L.country, "
    << kItems << ", " << kTurnoverEx << ", L.companyIdent, L.fiscalYear FROM Locaties L"
    << LinesOf("L", "L.name = K.locationName COLLATE NOCASE")
    << " GROUP BY L.name, L.streetname, L.number, L.numberExtension, L.property, L.city, L.postalCode, "
       "L.region, L.country, L.companyIdent, L.fiscalYear ORDER BY L.name";
  q.letters = "CSCCCCCCCIRCC";
  return q;
}

Built Articles() {
  Query q;
  q << "SELECT A.artID, A.artDesc, A.dateOfEntry, A.artGroupID, " << kIn << " AS aantalBij, " << kOut
    << " AS aantalAf, " << kIn << " - " << kOut << " AS totaalAantal, " << kTurnoverEx
    << ", COALESCE(SUM(" << Signed("K", "lineAmntIn") << "), 0) AS omzetInclBTW FROM Artikelen A" << LinesOf("A", "K.artID = A.artID")
    << " GROUP BY A.artID, A.dateOfEntry, A.artGroupID, A.artDesc ORDER BY A.artID";
  q.letters = "CSDCIIIRR";
  return q;
}

Built Relations() {
  Query q;
  q << "SELECT R.custSupID, R.custSupTp, R.custSupName, R.contact, R.telephone, R.fax, R.eMail, R.website, "
       "R.commerceNr, R.taxRegistrationCountry, R.taxRegIdent, "
    << kItems << ", " << kTurnoverEx << ", R.companyIdent, R.fiscalYear FROM Relaties R"
    << LinesOf("R", "K.custSupID = R.custSupID")
    << " GROUP BY R.custSupID, R.CUSTstatus, R.custSupName, R.contact, R.telephone, R.fax, R.eMail, R.website, "
       "R.commerceNr, R.taxRegistrationCountry, R.taxRegIdent, R.custSupTp, R.companyIdent, R.fiscalYear "
       "ORDER BY R.custSupName";
  q.letters = "CCSSCCSSCCCIRCC";
  return q;
}

// 10: the last set input in this order is the one filter.
Built SalesLines(const ADFanalyse& in) {
  const std::pair<const std::string*, const char*> filters[] = {
      {&in.Trnr, "Trnr = "},           {&in.empID, "empID = "}, {&in.registerID, "registerID = "},
      {&in.artGroupID, "artGroupID = "}, {&in.artID, "artID = "}, {&in.uur, "SUBSTR(lineTime, 1, 2) = "}};
  const std::pair<const std::string*, const char*>* chosen = nullptr;
  for (const auto& f : filters)
    if (!f.first->empty()) chosen = &f;
  Query q;
  q << "SELECT Trnr, transID, transType, lineDate, lineTime, nr, lineID, lineType, artGroupID, artID, qnt, "
       "lineAmntIn, lineAmntEx, totLineDscAmnt, totLineRaiseAmnt, amntTp, ppu, costPrice, costID, costObjID, "
       "projID, empID, lineAmntInAccID, stockAccID, costPriceAccID, cashTransLineDescr, jrnID, RGSRefExt, "
       "periodNumber, transDate, transTime, bookDate, bookTime, invoiceID, refID, \"desc\", custSupID, vatID, "
       "vatPerc, vatAmnt, vatAmntTp, vatBasAmnt, locationName, registerID, companyIdent, fiscalYear "
       "FROM Kassatransactieregels";
  if (chosen) {
    q << " WHERE " << chosen->second;
    q.bind(*chosen->first);
  }
  q << " ORDER BY lineDate, lineTime";
  q.letters = "CCCDDCCCCCRRRRRCRRCCCCCSCSCCIDDDDCCSSCRRCRCCCC";
  return q;
}

Built TurnoverPerHour() {
  Query q;
  q << "SELECT SUBSTR(lineTime, 1, 2) AS uur, COUNT(DISTINCT transID) AS aantalTransacties, SUM("
    << Signed("Kassatransactieregels", "lineAmntEx")
    << ") AS omzetExclBTW FROM Kassatransactieregels GROUP BY SUBSTR(lineTime, 1, 2) ORDER BY uur";
  q.letters = "CIR";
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

Dataset ADFanalyse::DSanalyseXAA(std::int64_t number) {
  return RunNumbered(fDatabase, [&](sorvex::db::Connection&) { return PointOfSaleAnalysis(*this, number); });
}
