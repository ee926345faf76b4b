// Payroll and point-of-sale files written as the producing software writes
// them, read through the window's job and shown by the probe in a process of
// its own: two employers that number their staff alike, two years of one
// employer, two shops with the same registers, sales on the credit side and
// returns on the debit side. Every table is compared whole with the sums
// this test makes of what it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/current_file.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/job_worker.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using jobs::JobEnd;

// Works in whole cents, so no rounding enters the expected values. The sign is set apart because
// -5 / 100 is 0 and would lose it: -5 becomes "-0.05".
std::string Cents(std::int64_t c) {
  const std::int64_t a = c < 0 ? -c : c;
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (c < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// ---- payroll ----

struct Wage {
  // One pay period of one employee. The same persnr may return in other periods of a payroll and,
  // for another person, in another payroll.
  std::string persnr, name;
  int period;
  std::int64_t gross, net;  // cents
  int days;
};
// One administration: lhnr and year together tell it apart, and the expected tables are keyed on
// both.
struct Payroll {
  std::string employer, lhnr, year;
  std::vector<Wage> wages;
};

// Writes a payroll as XML with two pay components, L001 for gross and L052 for net pay.
// PayrollExpected repeats their descriptions and codes, so a change here has to be made there too.
std::string Xas(const Payroll& p) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.odb.belastingdienst.nl/"
       "Belastingdienst/SDM/0.2/structures/AuditfileSalaris-Versie2025_1.0\">\n<BrAlg><BrCd>00001</BrCd>"
       "<AandatAud>2026-01-15</AandatAud><Bljr>"
    << p.year << "</Bljr><AudfileBstmdVCd>01</AudfileBstmdVCd></BrAlg>\n<Inhpl><Nm>" << p.employer
    << "</Nm><Lnadm><Lhnr>" << p.lhnr
    << "</Lhnr><ValCd>EUR</ValCd><NmAppl>Loonpakket</NmAppl><VerAppl>1</VerAppl>"
       "<Lncmp><IdLncmp>L001</IdLncmp><OmsLncmp>Salaris</OmsLncmp><LncmpCd>03</LncmpCd><WzBlCd>B</WzBlCd>"
       "<BrutoNetto>J</BrutoNetto><LncmpTypeCd>01</LncmpTypeCd></Lncmp>"
       "<Lncmp><IdLncmp>L052</IdLncmp><OmsLncmp>Nettoloon</OmsLncmp><LncmpCd>52</LncmpCd><WzBlCd>B</WzBlCd>"
       "<BrutoNetto>N</BrutoNetto></Lncmp></Lnadm></Inhpl>\n";
  // The file nests periods inside a person, so the wages are grouped first. The pointers refer to
  // p.wages, which stays unchanged for the whole call.
  std::map<std::string, std::vector<const Wage*>> byEmployee;
  // Keeps the employees in the order they first appear, which the sorted map would lose.
  std::vector<std::string> order;
  for (const Wage& w : p.wages) {
    if (!byEmployee.count(w.persnr)) order.push_back(w.persnr);
    byEmployee[w.persnr].push_back(&w);
  }
  for (const auto& persnr : order) {
    const auto& ws = byEmployee[persnr];
    // The name comes from the employee's first wage, so all wages of one persnr in a payroll
    // should carry the same name.
    x << "<Wrknmr><Persnr>" << persnr << "</Persnr><SignNm>" << ws.front()->name
      << "</SignNm><InkVrhVst><NumIV>1</NumIV><Ingdat>" << p.year
      << "-01-01</Ingdat><SrtInkCd>15</SrtInkCd>\n";
    for (const Wage* w : ws) {
      const std::string mm = (w->period < 10 ? "0" : "") + std::to_string(w->period);
      // Every period ends on the 28th, a day that exists in each month; the expected rows use the
      // same end date.
      x << "<Lntdvk><Prdnr>" << w->period << "</Prdnr><Ingdat>" << p.year << "-" << mm << "-01</Ingdat><Enddat>"
        << p.year << "-" << mm << "-28</Enddat><AantSV>" << w->days << "</AantSV><LnPrLncmp><IdLncmp>L001</IdLncmp>"
        << "<Bdr>" << Cents(w->gross) << "</Bdr></LnPrLncmp><LnPrLncmp><IdLncmp>L052</IdLncmp><IbanRknr>NL"
        << persnr << "</IbanRknr><Bdr>" << Cents(w->net) << "</Bdr></LnPrLncmp></Lntdvk>\n";
    }
    x << "</InkVrhVst></Wrknmr>\n";
  }
  x << "</auditfile>\n";
  return x.str();
}

// Both employers number their staff from 1001; the earlier year of the
// first has the same staff with other pay.
const Payroll kVries{"Vries BV", "111111111L01", "2024",
                     {{"1001", "Vries", 1, 400000, 300012, 20}, {"1001", "Vries", 2, 400000, 300034, 21},
                      {"1002", "Bakker", 1, 250050, 190001, 19}}};
// Employee 1001 is another person here than in the first payroll. The net amounts differ down to
// the cent, so a sum across both employers cannot pass for either one.
const Payroll kJansen{"Jansen BV", "222222222L01", "2024",
                      {{"1001", "Jansen", 1, 900000, 650099, 22}, {"1001", "Jansen", 2, 900000, 650001, 20},
                       {"1003", "Smit", 2, 120000, 100000, 5}}};
// Has the same lhnr as kVries, which leaves the year as the sole difference between the two
// administrations. Bakker is paid in period 2 here and in period 1 there.
const Payroll kVriesEarlier{"Vries BV", "111111111L01", "2023",
                            {{"1001", "Vries", 1, 380000, 285050, 22}, {"1001", "Vries", 2, 380000, 285070, 20},
                             {"1002", "Bakker", 2, 240000, 180000, 18}}};

// ---- point of sale ----

struct SaleLine {
  // The underscore is needed because register is a reserved word in C++.
  std::string trans, register_, emp, art, hour;
  int qnt;
  std::int64_t ex, in;  // cents, as written
  // 'C' for credit or 'D' for debit; it is written on both the transaction and its line.
  char side;
};
// One administration, told apart by ident and year; the shop name serves the file panel.
struct Shop {
  std::string ident, name, year;
  std::vector<SaleLine> lines;
};

// Writes a shop's sales as XML. The employees E1 and E2 and the articles A1 and A2 are fixed, so a
// SaleLine has to use these codes: the expected names are looked up with at(), which throws on
// another one.
std::string Xaa(const Shop& s) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
       "<header><fiscalYear>"
    << s.year << "</fiscalYear><startDate>" << s.year << "-01-01</startDate><endDate>" << s.year
    << "-12-31</endDate><curCode>EUR</curCode><dateCreated>" << s.year
    << "-12-31</dateCreated><softwareDesc>Kassa</softwareDesc><softwareVersion>1</softwareVersion></header>"
       "<company><companyIdent>"
    << s.ident << "</companyIdent><companyName>" << s.name
    << "</companyName><employees><employee><empID>E1</empID><firstName>Anna</firstName><surname>Aa</surname>"
       "</employee><employee><empID>E2</empID><firstName>Bob</firstName><surname>Bb</surname></employee>"
       "</employees><articles><article><artID>A1</artID><artGroupID>G1</artGroupID><artDesc>Brood</artDesc>"
       "</article><article><artID>A2</artID><artGroupID>G1</artGroupID><artDesc>Koek</artDesc></article>"
       "</articles><location><name>Winkel</name>";
  // Registers come out in the order of their codes, with the lines of each register in the order
  // of the shop's list.
  std::map<std::string, std::vector<const SaleLine*>> byRegister;
  for (const SaleLine& l : s.lines) byRegister[l.register_].push_back(&l);
  for (const auto& [reg, lines] : byRegister) {
    x << "<cashregister><registerID>" << reg << "</registerID><regDesc>Kassa " << reg << "</regDesc>";
    // One transaction per line: its side is the line's.
    for (const SaleLine* l : lines) {
      // The minutes are fixed at ten past, so the hour in the SaleLine alone decides which hour
      // the sale counts under.
      x << "<cashtransaction><nr>" << l->trans << "</nr><transID>" << l->trans << "</transID><transType>V"
        << "</transType><amntTp>" << l->side << "</amntTp><empID>" << l->emp << "</empID><transDate>" << s.year
        << "-03-01</transDate><transTime>" << l->hour << ":10:00</transTime><ctLine><nr>1</nr><lineID>1</lineID>"
        << "<artGroupID>G1</artGroupID><artID>" << l->art << "</artID><qnt>" << l->qnt << "</qnt><lineAmntIn>"
        << Cents(l->in) << "</lineAmntIn><lineAmntEx>" << Cents(l->ex) << "</lineAmntEx><amntTp>" << l->side
        << "</amntTp><empID>" << l->emp << "</empID><lineDate>" << s.year << "-03-01</lineDate><lineTime>"
        << l->hour << ":10:00</lineTime></ctLine></cashtransaction>";
    }
    x << "</cashregister>";
  }
  x << "</location></company></auditfile>\n";
  return x.str();
}

// A sale credits revenue; a debit line is a return or a purchase; a negative
// amount turns the side.
std::int64_t Turnover(const SaleLine& l, std::int64_t amount) { return l.side == 'D' ? -amount : amount; }
// The comparison acts as an exclusive or: a debit of 5.00 and a credit of -5.00 both reduce
// turnover, while a debit of -5.00 adds to it. It settles the direction of the quantity, whose
// written sign the sums ignore.
bool Reduces(const SaleLine& l) { return (l.side == 'D') != (l.ex < 0); }

// A day of the first shop: a sale of 10.00, a refund of 5.00, a correction
// written as a sale of -5.00 and a sale of 7.00 is 7.00 of turnover; then
// a purchase from a customer at the other register.
const Shop kOost{"K1", "Bakkerij Oost", "2025",
                 {{"1", "1", "E1", "A1", "09", 4, 1000, 1210, 'C'},
                  {"2", "1", "E1", "A1", "10", 2, 500, 605, 'D'},
                  {"3", "1", "E2", "A1", "10", -2, -500, -605, 'C'},
                  {"4", "1", "E2", "A2", "11", 1, 700, 847, 'C'},
                  {"5", "2", "E1", "A2", "11", 3, 900, 1089, 'D'}}};
// The other shop has the same registers, employees and articles.
const Shop kWest{"K2", "Bakkerij West", "2025",
                 {{"1", "1", "E1", "A1", "09", 10, 5000, 6050, 'C'},
                  {"2", "1", "E2", "A2", "09", 1, 250, 303, 'C'},
                  {"3", "2", "E1", "A1", "10", 1, 500, 605, 'D'}}};

// Read loads files into the working database the way the window does; Probe then asks a separate
// process for one table of that database and parses its output. Read therefore has to come before
// Probe in each test.
class AdministrationRows : public WindowReadTest {
 protected:
  // As the window reads several files, each its own administration.
  void Read(const std::vector<std::pair<std::string, std::string>>& files) {
    // The paths keep the order of the argument, and the tests expect the administrations to be
    // named in that same order.
    std::vector<fs::path> paths;
    for (const auto& [name, text] : files) {
      WriteFile(dir / name, text);
      paths.push_back(dir / name);
    }
    // A fatal assertion requires a function that returns void, and it ends Read alone: the calling
    // test goes on after it.
    ASSERT_EQ(ReadAsTheWindow(paths, working, false, true), JobEnd::Completed) << ErrorModule::ReportText();
  }

  // The probe's table: heads as name:type, then every row with amounts in
  // cents and whole numbers without decimals, cells joined by "|".
  struct Table {
    std::vector<std::string> heads;
    std::vector<std::string> rows;
  };
  // Each call overwrites out.txt and err.txt, so a table has to be parsed before the next probe
  // runs, as happens here.
  Table Probe(const std::string& args) {
    const int status = RunProbe(dir.path(), "--db " + ShellQuote(working) + " " + args,
                                ">" + ShellQuote(dir / "out.txt") + " 2>" + ShellQuote(dir / "err.txt"));
    // The function returns a value, so the fatal ASSERT form would not compile here. A failed run
    // is recorded with its error output, and whatever it printed is still parsed.
    EXPECT_EQ(status, 0) << args << ": " << ReadFile(dir / "err.txt");
    std::istringstream in(ReadFile(dir / "out.txt"));
    Table t;
    std::string line;
    std::vector<std::string> types;
    for (bool first = true; std::getline(in, line); first = false) {
      // Lines from "#extra" on are not part of the table.
      if (line.rfind("#extra", 0) == 0) break;
      std::vector<std::string> cells;
      std::size_t from = 0;
      for (std::size_t at; (at = line.find('\t', from)) != std::string::npos; from = at + 1)
        cells.push_back(line.substr(from, at - from));
      // The text after the last tab is added separately, so an empty last cell still counts as a
      // cell.
      cells.push_back(line.substr(from));
      if (first) {
        for (const auto& c : cells) {
          // The type follows the last colon, so a heading may hold colons of its own: "a:b:2"
          // gives the head "a:b" and the type "2".
          t.heads.push_back(c.substr(0, c.rfind(':')));
          types.push_back(c.substr(c.rfind(':') + 1));
        }
        continue;
      }
      std::string row;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        const std::string type = i < types.size() ? types[i] : "";
        // Rounding to whole cents evens out floating-point output: 3000.4600000001 becomes 300046
        // and then "3000.46". Empty cells are left alone because stod throws on them.
        if (type == "2" && !cell.empty()) cell = Cents(std::llround(std::stod(cell) * 100));
        if (type == "5" && !cell.empty()) cell = std::to_string(std::llround(std::stod(cell)));
        row += (i ? "|" : "") + cell;
      }
      t.rows.push_back(row);
    }
    return t;
  }
  // Takes a copy, so the caller's rows keep their order. Comparing sorted lists ignores the order
  // of rows but still notices a missing or doubled one.
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

// Net pay per employee and per period, the payroll sheet, the components
// and the social-insurance days, per administration, from what was written.
std::map<std::string, std::vector<std::string>> PayrollExpected(const std::vector<Payroll>& read) {
  // The keys hold company and year besides the code, so staff numbers shared by two employers or
  // two years never add up together.
  std::map<std::tuple<std::string, std::string, std::string>, std::tuple<std::string, std::int64_t, std::int64_t, int>>
      employees;  // (persnr, company, year) -> name, gross, net, days
  std::map<std::tuple<int, std::string, std::string>, std::int64_t> periods;
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<int, std::int64_t>> components;
  for (const Payroll& p : read) {
    for (const Wage& w : p.wages) {
      // The first use of a key creates an entry with all its numbers at zero, so the additions
      // need no separate start.
      auto& e = employees[{w.persnr, p.lhnr, p.year}];
      std::get<0>(e) = w.name;
      std::get<1>(e) += w.gross;
      std::get<2>(e) += w.net;
      std::get<3>(e) += w.days;
      // Adds up all employees of the period: period 1 of kVries is 3000.12 + 1900.01 = 4900.13.
      periods[{w.period, p.lhnr, p.year}] += w.net;
      // Each wage gives one line per component, so the count equals the number of wages. For
      // kVries, L001 has 3 lines and 4000.00 + 4000.00 + 2500.50 = 10500.50.
      auto& gross = components[{"L001", p.lhnr, p.year}];
      ++gross.first;
      gross.second += w.gross;
      auto& net = components[{"L052", p.lhnr, p.year}];
      ++net.first;
      net.second += w.net;
    }
  }
  // Keyed by the table number that the test passes to the probe; a table added here is checked
  // without further changes to the test.
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [k, e] : employees) {
    const auto& [persnr, company, year] = k;
    const std::string adm = "|" + company + "|" + year;
    // Employee 1001 of kVries gives "1001|Vries|6000.46|NL1001|111111111L01|2024". The account
    // number is made from persnr, as Xas writes it.
    out["21"].push_back(persnr + "|" + std::get<0>(e) + "|" + Cents(std::get<2>(e)) + "|NL" + persnr + adm);
    out["1"].push_back(persnr + "|" + std::get<0>(e) + "||" + Cents(std::get<1>(e)) + "|" + Cents(std::get<2>(e)) +
                       adm);
    out["7"].push_back(persnr + "|" + std::get<0>(e) + "|" + std::to_string(std::get<3>(e)) + adm);
  }
  for (const auto& [k, net] : periods) {
    const auto& [period, company, year] = k;
    const std::string mm = (period < 10 ? "0" : "") + std::to_string(period);
    out["2"].push_back(std::to_string(period) + "|" + year + "-" + mm + "-01|" + year + "-" + mm + "-28|" + Cents(net) +
                       "|" + company + "|" + year);
  }
  for (const auto& [k, c] : components) {
    const auto& [id, company, year] = k;
    // L001 ends in type code "01"; for L052 that cell is empty because Xas writes no type for it.
    out["4"].push_back(id + (id == "L001" ? "|Salaris|" : "|Nettoloon|") + std::to_string(c.first) + "|" +
                       Cents(c.second) + (id == "L001" ? "|B|J|01|" : "|B|N||") + company + "|" + year);
  }
  return out;
}

// Reads two payrolls together and checks them at four levels: whole tables, the lines behind one
// employee, the employee card and the file panel. Employee 1001 occurs in all the payrolls, which
// makes that number the test for mixing them up.
TEST_F(AdministrationRows, PayrollOfTwoEmployersAndOfTwoYearsKeepsEveryPersonAndPeriodApart) {
  struct Case {
    std::string what;
    std::vector<Payroll> read;
    std::string panel;
  };
  // The order within read matters: the panel text names the administrations in that order, and the
  // last one is used for the drill-down.
  const std::vector<Case> cases = {
      {"two employers", {kVries, kJansen}, "2 administraties: Vries BV 2024; Jansen BV 2024"},
      {"two years of one employer", {kVriesEarlier, kVries}, "2 administraties: Vries BV 2023; Vries BV 2024"},
  };
  // Both cases read into the same working path and compare tables whole, so rows left over from
  // the first case would make the second fail.
  for (const Case& k : cases) {
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < k.read.size(); ++i) files.emplace_back("loon" + std::to_string(i) + ".xml", Xas(k.read[i]));
    Read(files);
    const auto expected = PayrollExpected(k.read);
    for (const auto& [number, rows] : expected) {
      const Table t = Probe("DSanalyseXAS " + number);
      // Stops before the index below: with fewer than two heads, size() - 2 would wrap around to a
      // huge number.
      ASSERT_GE(t.heads.size(), 2u) << k.what << " " << number;
      EXPECT_EQ(t.heads[t.heads.size() - 2], "companyIdent") << k.what << " " << number;
      EXPECT_EQ(t.heads.back(), "fiscalYear") << k.what << " " << number;
      EXPECT_EQ(Sorted(t.rows), Sorted(rows)) << k.what << " " << number;
    }
    // The drill-down from one row: that administration's lines only.
    const Payroll& second = k.read.back();
    const Table lines = Probe("DSanalyseXAS 29 XASwknrNR=1001 CompanyIdent=" + second.lhnr +
                              " FiscalYear=" + second.year);
    std::vector<std::string> own;
    for (const Wage& w : second.wages) {
      if (w.persnr != "1001") continue;
      const std::string mm = (w.period < 10 ? "0" : "") + std::to_string(w.period);
      own.push_back("1001|" + w.name + "|" + std::to_string(w.period) + "||" + second.year + "-" + mm + "-01|" +
                    second.year + "-" + mm + "-28|" + Cents(w.net) + "|NL1001||Nettoloon|" + second.lhnr + "|" +
                    second.year);
    }
    EXPECT_EQ(Sorted(lines.rows), Sorted(own)) << k.what;
    // The employee card of 1001 names each administration it shows.
    const Table card = Probe("DSxasWerknemer 1001");
    // These rows are compared unsorted, so the card also has to name the administrations in the
    // order they were read.
    std::vector<std::string> named;
    for (const auto& row : card.rows)
      if (row.rfind("Administratie|", 0) == 0) named.push_back(row);
    EXPECT_EQ(named, (std::vector<std::string>{"Administratie|" + k.read[0].lhnr + " " + k.read[0].year + "|",
                                               "Administratie|" + second.lhnr + " " + second.year + "|"}))
        << k.what;
    EXPECT_EQ(app::ReadCurrentFile(working).fileLine.value_or(""), k.panel) << k.what;
  }
}

// Both shops use the same registers, employees, articles and location name, so just the shop code
// in each key keeps their sums apart. The expected rows are built from the same SaleLine lists the
// files were written from.
TEST_F(AdministrationRows, PointOfSaleTurnoverIsCreditAndEachShopKeepsItsOwnRows) {
  Read({{"oost.xml", Xaa(kOost)}, {"west.xml", Xaa(kWest)}});
  // The test's own sums per key and shop.
  struct Sums {
    // items is the net quantity, while sold and returned both grow upwards. Transactions are kept
    // as a set, so a number counts once per key.
    std::int64_t items = 0, ex = 0, in = 0, sold = 0, returned = 0;
    std::set<std::string> transactions;
  };
  std::map<std::string, Sums> employees, registers, articles, hours, locations;
  for (const Shop* s : {&kOost, &kWest}) {
    const std::string adm = "|" + s->ident + "|" + s->year;
    for (const SaleLine& l : s->lines) {
      // The written quantity may be negative, as in the correction of -2, so its size is taken
      // here and Reduces gives the direction.
      const int q = std::abs(l.qnt);
      // Each line goes into five groupings at once. The pointers stay good while entries are
      // added, because a map does not move its elements.
      for (auto* m : {&employees[l.emp + adm], &registers[l.register_ + adm], &articles[l.art + adm],
                      &hours[l.hour + adm], &locations["Winkel" + adm]}) {
        // Article A1 of the first shop: 4 sold, then 2 and 2 taken back, leaves 0 items, with 4
        // sold, 4 returned and 0.00 of turnover.
        m->items += Reduces(l) ? -q : q;
        m->ex += Turnover(l, l.ex);
        m->in += Turnover(l, l.in);
        (Reduces(l) ? m->returned : m->sold) += q;
        m->transactions.insert(l.trans);
      }
    }
  }
  // Cuts at the first bar and leaves it on the second part: "E1|K1|2025" becomes "E1" and
  // "|K1|2025", ready to be put behind a row.
  const auto split = [](const std::string& key) {
    const auto bar = key.find('|');
    return std::make_pair(key.substr(0, bar), key.substr(bar));
  };
  std::map<std::string, std::vector<std::string>> expected;
  const std::map<std::string, std::string> names = {{"E1", "Anna|Aa"}, {"E2", "Bob|Bb"}};
  for (const auto& [key, m] : employees) {
    const auto [id, adm] = split(key);
    expected["1"].push_back(id + "|||" + names.at(id) + "||" + std::to_string(m.items) + "|" + Cents(m.ex) + adm);
  }
  for (const auto& [key, m] : registers) {
    const auto [id, adm] = split(key);
    expected["2"].push_back(id + "|Kassa " + id + "|Winkel|||" + std::to_string(m.items) + "|" + Cents(m.ex) + adm);
  }
  for (const auto& [key, m] : locations) {
    const auto [id, adm] = split(key);
    expected["3"].push_back(id + "|||||||||" + std::to_string(m.items) + "|" + Cents(m.ex) + adm);
  }
  for (const auto& [key, m] : articles) {
    const auto [id, adm] = split(key);
    expected["4"].push_back(id + (id == "A1" ? "|Brood" : "|Koek") + "||G1|" + std::to_string(m.sold) + "|" +
                            std::to_string(m.returned) + "|" + std::to_string(m.sold - m.returned) + "|" +
                            Cents(m.ex) + "|" + Cents(m.in) + adm);
  }
  for (const auto& [key, m] : hours) {
    const auto [id, adm] = split(key);
    // Hour 10 of the first shop holds the refund and the correction, two transactions of -5.00
    // each: "10|2|-10.00|K1|2025".
    expected["20"].push_back(id + "|" + std::to_string(m.transactions.size()) + "|" + Cents(m.ex) + adm);
  }
  // The first shop's day is 7.00 of turnover, the purchase taken off.
  EXPECT_EQ(locations.at("Winkel|K1|2025").ex, 1000 - 500 - 500 + 700 - 900);
  for (const auto& [number, rows] : expected) {
    const Table t = Probe("DSanalyseXAA " + number);
    EXPECT_EQ(Sorted(t.rows), Sorted(rows)) << number;
  }
  // The lines behind the second shop's register 1 only.
  const Table lines = Probe("DSanalyseXAA 10 registerID=1 CompanyIdent=K2 FiscalYear=2025");
  // The second shop has two lines on its register 1 and the first shop has four on its own, so a
  // missing shop filter changes the count.
  ASSERT_EQ(lines.rows.size(), 2u);
  for (const auto& row : lines.rows) EXPECT_NE(row.find("|Winkel|1|K2|2025"), std::string::npos) << row;
  EXPECT_EQ(app::ReadCurrentFile(working).fileLine.value_or(""),
            "2 administraties: Bakkerij Oost (K1) 2025; Bakkerij West (K2) 2025");
}

// Two employers' trip files built from the published example, with the
// same driver, vehicle and trip codes: each row of the drivers, vehicles
// and trips is one employer's, with its own distance.
TEST_F(AdministrationRows, TripsOfTwoEmployersWithTheSameCodesStayApart) {
  const fs::path sample = fs::path(SORVEX_TESTDATA_DIR) / "xar" / "XmlAuditfileEnvelopeRrs1.2_example.xml";
  // Without the sample there is nothing to build the files from, so the test is reported as
  // skipped and not as failed.
  if (!fs::exists(sample)) GTEST_SKIP() << "no " << sample;
  struct Employer {
    // The distance is kept without decimals: the files get ".00" behind it, and the expected rows
    // use it as it is.
    std::string registration, year, distance;
  };
  const std::vector<Employer> employers = {{"12345678", "2024", "12"}, {"87654321", "2025", "40"}};
  std::vector<std::pair<std::string, std::string>> files;
  for (const Employer& e : employers) {
    std::string text = ReadFile(sample);
    // Replaces every occurrence and searches on behind the inserted text, so a replacement that
    // contains the searched text cannot repeat forever.
    const auto swap = [&text](const std::string& from, const std::string& to) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    // The "<" at the end makes the whole element value match. The driver, vehicle and trip codes
    // are left as the sample has them, which gives both employers the same ones.
    swap("<registrationNr>Stringaaaaaa<", "<registrationNr>" + e.registration + "<");
    swap("2001-12-17T09:30:47-05:00", e.year + "-03-01T09:30:00+01:00");
    swap("<tripDistance>-0.00<", "<tripDistance>" + e.distance + ".00<");
    swap("<businessDistance>-0.00<", "<businessDistance>" + e.distance + ".00<");
    files.emplace_back("rit_" + e.registration + ".xml", text);
  }
  Read(files);
  std::map<std::string, std::vector<std::string>> expected;
  for (const Employer& e : employers) {
    const std::string adm = "|" + e.registration + "|" + e.year, km = e.distance;
    // Driver and vehicle: their one trip, its distance all business (the
    // distances are whole numbers, as the overviews show them).
    expected["1"].push_back("String|1|" + km + "|0|" + km + "|0|0" + adm);
    // For the first employer this is "String|1|12|0|12|0|0|12345678|2024": one trip, and the same
    // 12 as total and as business distance.
    expected["2"].push_back("String|1|" + km + "|0|" + km + "|0|0" + adm);
    expected["3"].push_back("String|" + km + adm);
  }
  for (const auto& [number, rows] : expected) {
    const Table t = Probe("DSanalyseXAR " + number);
    std::vector<std::string> got;
    for (const auto& row : t.rows) {
      std::vector<std::string> cells;
      std::size_t from = 0;
      for (std::size_t at; (at = row.find('|', from)) != std::string::npos; from = at + 1)
        cells.push_back(row.substr(from, at - from));
      cells.push_back(row.substr(from));
      // Keeps n - 8 below from wrapping around on a short row.
      ASSERT_GE(cells.size(), 8u) << row;
      const std::size_t n = cells.size();
      // The key, the totals (trips: the distance) and the administration.
      std::string line = cells[0];
      if (number == "3") {
        line += "|" + cells[9];
      } else {
        // Takes the six totals in front of the two administration columns. Counting from the end
        // makes the number of descriptive columns after the key irrelevant.
        for (std::size_t c = n - 8; c < n - 2; ++c) line += "|" + cells[c];
      }
      got.push_back(line + "|" + cells[n - 2] + "|" + cells[n - 1]);
    }
    EXPECT_EQ(Sorted(got), Sorted(rows)) << number;
  }
  // Both companies are called "String" in the sample, so the registration number identifies the
  // one that is named; the other is merely counted. The time stamp is the one put in above.
  EXPECT_EQ(app::ReadCurrentFile(working).fileLine.value_or(""),
            "2 administraties: String (12345678) 2024-03-01T09:30:00+01:00 en nog 1 in \"Auditfile Info\"");
}

}  // namespace
}  // namespace sorvex::test
