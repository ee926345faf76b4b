// The numbered payroll overviews. Every row belongs to one administration and
// says which (the employer's payroll tax number, else its name, and the
// payroll year), and every join and group stays within it: two employers
// that number their staff alike, or two years of one employer, give two rows
// for 1001 or for period 1, never one row of both.
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/normalisers.h"

using namespace sorvex::analysis;

namespace {

// A wage line meets its pay period on period, employee and income relation,
// so an employee with two income relations is not counted twice. IS keeps
// lines without a relation number joined to periods without one.
// IS on the administration: rows of a database read before it was kept
// carry none and still meet each other.
constexpr const char* kPeriodJoin =
    " INNER JOIN loontijdvak ON loontijdvak.Prdnr = wknrLooncomponent.Prdnr"
    " AND loontijdvak.Persnr = wknrLooncomponent.Persnr"
    " AND loontijdvak.inkVnr IS wknrLooncomponent.inkVnr"
    " AND loontijdvak.administratie IS wknrLooncomponent.administratie";
constexpr const char* kComponentJoin =
    " FROM wknrLooncomponent INNER JOIN looncomponent ON looncomponent.IdLncmp = wknrLooncomponent.IdLncmp"
    " AND looncomponent.administratie IS wknrLooncomponent.administratie";
constexpr const char* kEmployeeJoin =
    " INNER JOIN werknemer ON werknemer.Persnr = wknrLooncomponent.Persnr"
    " AND werknemer.administratie IS wknrLooncomponent.administratie";

// One row per administration: who it is, as the rows show it. Parts of one
// set each bring a header row; the first one read names it.
constexpr const char* kAdministrations =
    "(SELECT x.administratie, (SELECT COALESCE(NULLIF(TRIM(IFNULL(i.Lhnr, '')), ''), "
    "NULLIF(TRIM(TRIM(IFNULL(i.Nm, '')) || ' ' || TRIM(IFNULL(i.TwDlNm, ''))), '')) FROM Inhoudingsplichtige i "
    "WHERE i.administratie IS x.administratie ORDER BY i.rowid LIMIT 1) AS companyIdent, "
    "(SELECT TRIM(g.Bljr) FROM Algemeen g WHERE g.administratie IS x.administratie ORDER BY g.rowid LIMIT 1) "
    "AS fiscalYear FROM (SELECT administratie FROM Algemeen UNION SELECT administratie FROM Inhoudingsplichtige) x)";

std::string AdministrationOf(const char* table) { return AdministrationJoin(kAdministrations, table); }

std::string WageLines() {
  return std::string(kComponentJoin) + kPeriodJoin + kEmployeeJoin + AdministrationOf("wknrLooncomponent");
}

// The administration a drill-down asked for, as its row showed it.
void OneAdministration(Query& q, const ADFanalyse& in) {
  if (in.CompanyIdent.empty() && in.FiscalYear.empty()) return;
  q << " AND IFNULL(adm.companyIdent, '') = ";
  q.bind(in.CompanyIdent);
  q << " AND IFNULL(adm.fiscalYear, '') = ";
  q.bind(in.FiscalYear);
}

constexpr const char* kNetPayCode = "52";

// 1: the codes become columns under neutral aliases with their values bound;
// the heads are set from the codes afterwards. The lines are first summed
// per employee and component (in the order of the employee index), so the
// pivot adds up a few sums per employee instead of every line.
// Stored after the read (svx_pay_sheet, its codes in svx_pay_sheet_codes)
// while its lines are current.
thread_local bool storedSheet = false;

Built PayrollSheet(sorvex::db::Connection& c) {
  std::vector<std::string> codes;
  {
    auto st = c.prepare(storedSheet ? std::string("SELECT code FROM svx_pay_sheet_codes ORDER BY rowid")
                                    : std::string("SELECT DISTINCT looncomponent.LncmpCd") + kComponentJoin +
                                          " ORDER BY looncomponent.LncmpCd");
    while (st.step()) codes.push_back(st.getText(0));
  }
  Query q;
  if (storedSheet) {
    q << "SELECT * FROM svx_pay_sheet ORDER BY rowid";
    q.letters = "CCC" + std::string(codes.size(), 'R') + "CC";
    q.heads.assign(3, std::nullopt);
    for (const auto& code : codes) q.heads.emplace_back(code + " - " + DeclaratiesADF::sXASlooncomponent(code));
    q.heads.insert(q.heads.end(), 2, std::nullopt);
    return q;
  }
  q << "SELECT werknemer.Persnr, werknemer.SignNm, werknemer.Voorl";
  q.letters = "CCC";
  q.heads.assign(3, std::nullopt);
  for (size_t i = 0; i < codes.size(); ++i) {
    q << ", exact_sum(CASE WHEN looncomponent.LncmpCd = ";
    q.bind(codes[i]);
    q << " THEN wknrLooncomponent.Bdr ELSE 0 END) AS c" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.emplace_back(codes[i] + " - " + DeclaratiesADF::sXASlooncomponent(codes[i]));
  }
  q << kAdministrationColumns;
  q.letters += "CC";
  q.heads.insert(q.heads.end(), 2, std::nullopt);
  q << " FROM (SELECT Persnr, administratie, IdLncmp, exact_sum(Bdr) AS Bdr FROM wknrLooncomponent GROUP BY Persnr, "
       "administratie, IdLncmp) wknrLooncomponent INNER JOIN looncomponent ON looncomponent.IdLncmp = "
       "wknrLooncomponent.IdLncmp AND looncomponent.administratie IS wknrLooncomponent.administratie"
    << kEmployeeJoin << AdministrationOf("wknrLooncomponent")
    << " GROUP BY wknrLooncomponent.Persnr, wknrLooncomponent.administratie";
  return q;
}

Built NetPayPerPeriod() {
  Query q;
  q << "SELECT wknrLooncomponent.Prdnr, loontijdvak.Ingdat, loontijdvak.Enddat, "
       "exact_sum(wknrLooncomponent.Bdr) AS Nettoloon"
    << kAdministrationColumns << kComponentJoin << kPeriodJoin << AdministrationOf("wknrLooncomponent")
    << " WHERE looncomponent.LncmpCd = ";
  q.bind(std::string(kNetPayCode));
  q << " GROUP BY wknrLooncomponent.Prdnr, wknrLooncomponent.administratie ORDER BY CAST(wknrLooncomponent.Prdnr "
       "AS INTEGER), adm.companyIdent, adm.fiscalYear, wknrLooncomponent.administratie";
  q.letters = "CCCRCC";
  return q;
}

Built ComponentCodeLines(const ADFanalyse& in) {
  Query q;
  q << "SELECT werknemer.Persnr, werknemer.SignNm, werknemer.Voorl, wknrLooncomponent.Prdnr, "
       "wknrLooncomponent.LnOverPrdnr, wknrLooncomponent.IdLncmp, looncomponent.OmsLncmp, "
       "wknrLooncomponent.Bdr, wknrLooncomponent.IbanRknr"
    << kAdministrationColumns << WageLines() << " WHERE looncomponent.LncmpCd = ";
  q.bind(in.XASlooncomp);
  if (!in.XASwknrNR.empty()) {
    q << " AND werknemer.Persnr = ";
    q.bind(in.XASwknrNR);
  }
  OneAdministration(q, in);
  q.letters = "CSCCCCSRCCC";
  return q;
}

// Stored after the read (svx_pay_components) while its lines are current.
thread_local bool storedComponents = false;

Built ComponentSummary() {
  Query q;
  if (storedComponents) {
    q << "SELECT IdLncmp, OmsLncmp, LinesCount, Saldo, WzBlCd, BrutoNetto, LncmpTypeCd, companyIdent, fiscalYear "
         "FROM svx_pay_components ORDER BY rowid";
    q.letters = "CSIRCCCCC";
    return q;
  }
  q << "SELECT wknrLooncomponent.IdLncmp, looncomponent.OmsLncmp, COUNT(wknrLooncomponent.Bdr) AS LinesCount, "
       "exact_sum(wknrLooncomponent.Bdr) AS Saldo, looncomponent.WzBlCd, looncomponent.BrutoNetto, "
       "looncomponent.LncmpTypeCd"
    << kAdministrationColumns << WageLines()
    << " GROUP BY wknrLooncomponent.IdLncmp, wknrLooncomponent.administratie";
  q.letters = "CSIRCCCCC";
  return q;
}

Built ComponentLines(const ADFanalyse& in) {
  Query q;
  q << "SELECT werknemer.Persnr, werknemer.SignNm, werknemer.Voorl, wknrLooncomponent.Prdnr, "
       "wknrLooncomponent.LnOverPrdnr, wknrLooncomponent.IdLncmp, looncomponent.OmsLncmp, "
       "wknrLooncomponent.Bdr, looncomponent.WzBlCd, looncomponent.BrutoNetto, looncomponent.LncmpTypeCd, "
       "wknrLooncomponent.IbanRknr"
    << kAdministrationColumns << WageLines() << " WHERE looncomponent.IdLncmp = ";
  q.bind(in.XASlooncomp);
  OneAdministration(q, in);
  q.letters = "CSCCCCSRCCCCCC";
  return q;
}

Built EmployeesWithRelations() {
  Query q;
  q << "SELECT werknemer.Persnr, werknemer.SofiNr, werknemer.SignNm, werknemer.Voorl, werknemer.Voorv, "
       "werknemer.Gebdat, werknemer.Gesl, werknemer.Nat, v.inkVnr AS inkVastnr, v.BrpOms, v.Ingdat, "
       "v.Enddat, v.RdEndDnstvbndOm, v.CdRdnEindArbov, v.SrtInkCd, v.CAOCd, v.CdCaoInl, v.JrlnTbBzBel, "
       "v.AanslnrUWV"
    << kAdministrationColumns
    << " FROM werknemer INNER JOIN inkomstenverhoudingVast v ON v.Persnr = werknemer.Persnr "
       "AND v.administratie IS werknemer.administratie"
    << AdministrationOf("werknemer")
    << " ORDER BY werknemer.Persnr, adm.companyIdent, adm.fiscalYear, werknemer.administratie";
  q.letters = "CCSCCCCCCSDDSCCCCRCCC";
  return q;
}

Built InsuranceDays() {
  Query q;
  q << "SELECT loontijdvak.Persnr, werknemer.SignNm, exact_sum(CAST(loontijdvak.AantSV AS INTEGER)) AS SVdagen"
    << kAdministrationColumns
    << " FROM loontijdvak INNER JOIN werknemer ON werknemer.Persnr = loontijdvak.Persnr "
       "AND werknemer.administratie IS loontijdvak.administratie"
    << AdministrationOf("loontijdvak") << " GROUP BY loontijdvak.Persnr, loontijdvak.administratie";
  q.letters = "CSICC";
  return q;
}

// "Current year" is the payroll year of the car's own file.
Built CompanyCars() {
  Query q;
  q << "SELECT auto.Persnr, werknemer.SignNm, auto.Ingdat, auto.Enddat, "
       "CASE WHEN auto.Enddat IS NULL THEN 'JA' "
       "WHEN substr(auto.Enddat, 1, 4) = (SELECT Bljr FROM Algemeen WHERE Algemeen.administratie IS "
       "auto.administratie LIMIT 1) THEN 'JA' ELSE 'NEE' END "
       "AS InCurYear, auto.Kenteken, auto.GebrAuto, auto.CatprijsAuto, auto.Bijtelperc, auto.WrdPrGebrAut, "
       "auto.WrknBijdrAut, auto.CdRdnGnBijt, auto.LandCd"
    << kAdministrationColumns
    << " FROM auto INNER JOIN werknemer "
       "ON werknemer.Persnr = auto.Persnr AND werknemer.administratie IS auto.administratie"
    << AdministrationOf("auto");
  q.letters = "CSCCCCCRRRRCCCC";
  return q;
}

Built NetPayPerEmployee() {
  Query q;
  q << "SELECT wknrLooncomponent.Persnr, werknemer.SignNm, exact_sum(wknrLooncomponent.Bdr) AS Nettoloon, "
       "wknrLooncomponent.IbanRknr"
    << kAdministrationColumns << WageLines() << " WHERE looncomponent.LncmpCd = ";
  q.bind(std::string(kNetPayCode));
  q << " GROUP BY wknrLooncomponent.Persnr, wknrLooncomponent.administratie ORDER BY wknrLooncomponent.Persnr, "
       "adm.companyIdent, adm.fiscalYear, wknrLooncomponent.administratie";
  q.letters = "CSRSCC";
  return q;
}

Built NetPayLines(const ADFanalyse& in) {
  Query q;
  q << "SELECT wknrLooncomponent.Persnr, werknemer.SignNm, wknrLooncomponent.Prdnr, "
       "wknrLooncomponent.LnOverPrdnr, loontijdvak.Ingdat, loontijdvak.Enddat, wknrLooncomponent.Bdr, "
       "wknrLooncomponent.IbanRknr, looncomponent.LncmpTypeCd, looncomponent.OmsLncmp"
    << kAdministrationColumns << WageLines() << " WHERE looncomponent.LncmpCd = ";
  q.bind(std::string(kNetPayCode));
  if (!in.XASwknrNR.empty()) {
    q << " AND wknrLooncomponent.Persnr = ";
    q.bind(in.XASwknrNR);
  }
  if (!in.period.empty()) {
    q << " AND wknrLooncomponent.Prdnr = ";
    q.bind(in.period);
  }
  OneAdministration(q, in);
  q << " ORDER BY wknrLooncomponent.Persnr, adm.companyIdent, adm.fiscalYear, wknrLooncomponent.administratie, "
       "CAST(wknrLooncomponent.Prdnr AS INTEGER)";
  q.letters = "CSCCDDRSCSCC";
  return q;
}

Built PayrollAnalysis(const ADFanalyse& in, sorvex::db::Connection& c, std::int64_t number) {
  switch (number) {
    case 1: return PayrollSheet(c);
    case 2: return NetPayPerPeriod();
    case 3: return ComponentCodeLines(in);
    case 4: return ComponentSummary();
    case 5: return ComponentLines(in);
    case 6: return EmployeesWithRelations();
    case 7: return InsuranceDays();
    case 9: return CompanyCars();
    case 21: return NetPayPerEmployee();
    case 29: return NetPayLines(in);
    default: return std::nullopt;
  }
}

}  // namespace

namespace sorvex::analysis {

std::string PayrollComponentSummary() { return ComponentSummary()->sql; }

std::string PayrollAdministrations() { return kAdministrations; }

void StorePayrollSheet(db::Connection& c) {
  const Built q = PayrollSheet(c);
  c.exec("CREATE TABLE svx_pay_sheet_codes (code TEXT)");
  auto code = c.prepare("INSERT INTO svx_pay_sheet_codes VALUES (?)");
  // The codes are the sheet's bound values, one per column in its order.
  for (const Param& p : q->params) {
    code.reset();
    code.bind(1, std::get<std::string>(p));
    code.step();
  }
  auto st = c.prepare("CREATE TABLE svx_pay_sheet AS " + q->sql);
  for (std::size_t i = 0; i < q->params.size(); ++i)
    std::visit([&](const auto& v) { st.bind(static_cast<int>(i) + 1, v); }, q->params[i]);
  st.step();
}

}  // namespace sorvex::analysis

Dataset ADFanalyse::DSanalyseXAS(std::int64_t number) {
  return RunNumbered(fDatabase, [&](sorvex::db::Connection& c) {
    const bool stored = (number == 1 || number == 4) && PayrollComponentsCurrent(c);
    storedComponents = stored && number == 4;
    storedSheet = stored && number == 1;
    Built q = PayrollAnalysis(*this, c, number);
    storedComponents = storedSheet = false;
    return q;
  });
}
