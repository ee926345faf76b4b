// Payroll and point-of-sale figures of an administration, whatever is read
// beside it or twice in one file. The expected figures come from the XML
// itself, read here with a few patterns, never from the program's tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/job_worker.h"
#include "support/dataset_lines.h"
#include "support/temp_dir.h"
#include "support/text_swaps.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using jobs::JobEnd;

// Every payroll text in these tests is derived from this one document by cutting it or swapping
// literal strings. Its exact tags and amounts are therefore part of the tests: editing the fixture
// can break a swap or an expected total elsewhere.
std::string Fixture() { return ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml"); }

// Returns the first capture group of each match, in document order, so a pattern needs one pair of
// parentheses. In this regex grammar a dot does not match a line break: an element asked for with
// ".*?" is found only if it stands on a single line.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  // The iterator keeps a pointer to the regex, so it must be a named object that outlives the loop
  // and not a temporary in the call.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

// An absent element gives an empty string, which AddUp uses as it is: a relation without an end
// date gets an empty last field.
std::string First(const std::string& text, const std::string& pattern) {
  const auto all = All(text, pattern);
  return all.empty() ? std::string() : all.front();
}

// The file's parts: head up to the first employee, the employees, the tail.
struct PayrollText {
  // The head stops just before the first opening employee tag and the tail starts just after the
  // last closing one. Whatever stands between two employees is dropped, so a rebuilt file has to
  // add its own separators.
  std::string head, tail;
  std::vector<std::string> employees;
};
// Walks from one employee to the next. A text without employees ends up wholly in the head, with
// an empty tail.
PayrollText Cut(const std::string& xml) {
  PayrollText p;
  std::size_t at = xml.find("<Wrknmr>");
  p.head = xml.substr(0, at);
  while (at != std::string::npos) {
    // 9 is the length of the closing tag, so the piece includes it.
    const std::size_t end = xml.find("</Wrknmr>", at) + 9;
    p.employees.push_back(xml.substr(at, end - at));
    at = xml.find("<Wrknmr>", end);
    // Only the last employee finds no successor, so the tail is set once, from the end of that
    // employee.
    if (at == std::string::npos) p.tail = xml.substr(end);
  }
  return p;
}

// One employee's income relations, and the employee with only some of them.
std::vector<std::string> Relations(const std::string& employee) {
  std::vector<std::string> out;
  // 12 is the length of the closing tag. Relations do not nest, so searching on from the next
  // character finds the following one.
  for (std::size_t at = employee.find("<InkVrhVst>"); at != std::string::npos;
       at = employee.find("<InkVrhVst>", at + 1))
    out.push_back(employee.substr(at, employee.find("</InkVrhVst>", at) + 12 - at));
  return out;
}
// The indexes count from 0, must exist, and are written in the order given. With {1} the result
// holds the employee's own data and the second relation only. Text after the last relation is lost
// and the closing tag is put back by hand, so the employee needs at least one relation to cut at.
std::string WithRelations(const std::string& employee, const std::vector<int>& keep) {
  const auto all = Relations(employee);
  std::string out = employee.substr(0, employee.find("<InkVrhVst>"));
  for (int k : keep) out += all[static_cast<std::size_t>(k)] + "\n";
  return out + "</Wrknmr>";
}

// What the XML says, added up: net pay (code 52) per employee and per
// period, every wage component's line count and sum, every net-pay line,
// every income relation. The sums are per administration (the employer's
// payroll tax number and the payroll year follow the key), as the overviews
// end in them.
struct Expected {
  // A key looks like "id|001234567L01|2025", the same form KeyOf builds from a report row. The two
  // must change together.
  std::map<std::string, double> netPerEmployee, netPerPeriod, componentSum;
  std::map<std::string, int> componentLines;
  std::vector<std::string> netLines;   // Persnr|Prdnr|Ingdat|Enddat|Bdr
  std::vector<std::string> relations;  // Persnr|Ingdat|Enddat
};
// Adds to what is already in the given totals, so calling it for several files gives their joint
// truth. Sums of different administrations stay apart by key, while the detail lines carry no
// administration and simply pile up.
void AddUp(const std::string& xml, Expected& e) {
  // A wage line carries only the component's id, not its code. The definitions are therefore read
  // first, to tell later which lines are net pay.
  std::map<std::string, std::string> code;
  for (const std::string& c : All(xml, "(<Lncmp>.*?</Lncmp>)"))
    code[First(c, "<IdLncmp>(.*?)</IdLncmp>")] = First(c, "<LncmpCd>(.*?)</LncmpCd>");
  const std::string adm = "|" + First(xml, "<Lhnr>(.*?)</Lhnr>") + "|" + First(xml, "<Bljr>(.*?)</Bljr>");
  for (const std::string& w : Cut(xml).employees) {
    const std::string persnr = First(w, "<Persnr>(.*?)</Persnr>");
    for (const std::string& r : Relations(w)) {
      // Only the part before the first wage period or car is the relation's own. Without this cut,
      // a relation lacking an end date would take the one of a wage period inside it. A tag that
      // is absent gives npos, the largest value, so the minimum picks the other tag, or the whole
      // relation if both are absent.
      const std::string own = r.substr(0, std::min(r.find("<Lntdvk>"), r.find("<Auto>")));
      e.relations.push_back(persnr + "|" + First(own, "<Ingdat>(.*?)</Ingdat>") + "|" +
                            First(own, "<Enddat>(.*?)</Enddat>"));
      for (const std::string& p : All(r, "(<Lntdvk>.*?</Lntdvk>)")) {
        const std::string prdnr = First(p, "<Prdnr>(.*?)</Prdnr>");
        for (const std::string& l : All(p, "(<LnPrLncmp>.*?</LnPrLncmp>)")) {
          const std::string id = First(l, "<IdLncmp>(.*?)</IdLncmp>");
          // The text is kept beside the number, because the net-pay lines are compared as text
          // with two decimals.
          const std::string amount = First(l, "<Bdr>(.*?)</Bdr>");
          const double bdr = std::stod(amount);
          e.componentSum[id + adm] += bdr;
          ++e.componentLines[id + adm];
          // Component sums and line counts above include every wage line; from here on only net
          // pay counts. An id without a definition has an empty code and is skipped as well.
          if (code[id] != "52") continue;
          e.netPerEmployee[persnr + adm] += bdr;
          e.netPerPeriod[prdnr + adm] += bdr;
          e.netLines.push_back(persnr + "|" + prdnr + "|" + First(p, "<Ingdat>(.*?)</Ingdat>") + "|" +
                               First(p, "<Enddat>(.*?)</Enddat>") + "|" + amount);
        }
      }
    }
  }
}

// An empty cell counts as zero. Other text that is not a number makes stod throw, which fails the
// test.
double Number(const std::string& cell) { return cell.empty() ? 0.0 : std::stod(cell); }

// Amounts as the XML writes them, so whole lines compare as text.
std::string BesideCents(const std::string& cell) {
  // Two fixed decimals give a cell holding 2100 or 2100.0 the same text as the XML's 2100.00.
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", Number(cell));
  return out;
}

// Each test writes its texts to files, reads them into the working database, and asks the reports
// for their figures from that same database.
class FiguresBeside : public WindowReadTest {
 protected:
  void SetUp() override {
    WindowReadTest::SetUp();
    // These settings live outside the fixture, so they are set for each test and do not depend on
    // what ran before.
    ADF::bCheckRelaties = true;
    ADF::bDeleteSpecial = false;
    ADF::bOPTIONaddrelationType = false;
  }

  // Files are named after their position, bestand_1.xml first. In reversed order the same text
  // thus gets another name, and the header test relies on these names in the report. The last
  // argument is true only for more than one file; whether the files are parts of one set is the
  // caller's choice.
  JobEnd Read(const std::vector<std::string>& texts, bool parts) {
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      files.push_back(dir / ("bestand_" + std::to_string(i + 1) + ".xml"));
      WriteFile(files.back(), texts[i]);
    }
    return ReadAsTheWindow(files, working, parts, texts.size() > 1);
  }
  Dataset Payroll(std::int64_t number) const {
    ADFanalyse a;
    a.fDatabase = working;
    return a.DSanalyseXAS(number);
  }
  Dataset PointOfSale(std::int64_t number) const {
    ADFanalyse a;
    a.fDatabase = working;
    return a.DSanalyseXAA(number);
  }
};

// A row's key followed by its administration (the last two columns).
std::string KeyOf(const Dataset& ds, std::int64_t r, int key) {
  // Columns count from 1, so colcount is the last column and colcount - 1 the one before it.
  return ds.GetCell(r, key) + "|" + ds.GetCell(r, ds.colcount - 1) + "|" + ds.GetCell(r, ds.colcount);
}

// Compares both ways: no key may occur twice, the number of keys must match, and each expected key
// must have its sum. The duplicate check comes before the assignment because the map would
// otherwise overwrite the first row unnoticed. The margin of 0.001 is well under a cent and only
// absorbs binary rounding. A failing ASSERT leaves this helper, not the calling test.
void ExpectSums(const Dataset& ds, int key, int sum, const std::map<std::string, double>& want,
                const std::string& what) {
  std::map<std::string, double> got;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    EXPECT_FALSE(got.count(KeyOf(ds, r, key))) << what << ": " << KeyOf(ds, r, key) << " twice";
    got[KeyOf(ds, r, key)] = Number(ds.GetCell(r, sum));
  }
  ASSERT_EQ(got.size(), want.size()) << what;
  for (const auto& [k, v] : want) EXPECT_NEAR(got[k], v, 0.001) << what << ": " << k;
}

TEST_F(FiguresBeside, PayrollFiguresAreThoseOfTheFiles) {
  const std::string whole = Fixture();
  const PayrollText cut = Cut(whole);
  ASSERT_EQ(cut.employees.size(), 2u);
  const std::string p001 = cut.employees[0], p002 = cut.employees[1];
  ASSERT_EQ(Relations(p001).size(), 2u);
  // Same employees and component ids under another payroll tax number, with two amounts changed.
  // If the two administrations were merged or one replaced the other, the sums per key would
  // differ.
  const std::string other = Swapped(whole, {{"001234567L01", "009876543L01"},
                                            {"Voorbeeld Loon BV", "Ander Loon BV"},
                                            {"<Bdr>2100.00</Bdr>", "<Bdr>2150.40</Bdr>"},
                                            {"<Bdr>1500.25</Bdr>", "<Bdr>1499.75</Bdr>"}});
  // Here the employer's number stays the same, so only the payroll year keeps the two files apart.
  const std::string earlier = Swapped(whole, {{"2025-", "2024-"},
                                              {"<Bljr>2025</Bljr>", "<Bljr>2024</Bljr>"},
                                              {"<Bdr>2100.00</Bdr>", "<Bdr>2005.10</Bdr>"}});
  // Removes the relations' sequence numbers, so that repeats have to be recognised by other data.
  // AddUp does not read NumIV, so the expected figures stay the same.
  const std::vector<std::pair<std::string, std::string>> noNumbers = {{"<NumIV>1</NumIV>", ""},
                                                                      {"<NumIV>2</NumIV>", ""}};
  // Builds a document from any choice of employees, repeats included, around the original head and
  // tail.
  const auto file = [&](const std::vector<std::string>& employees) {
    std::string text = cut.head;
    for (const std::string& e : employees) text += e + "\n";
    return text + cut.tail;
  };
  struct Case {
    std::string what;
    std::vector<std::string> files;
    bool parts;
    std::vector<std::string> truth;  // the files without their repeats
  };
  // Repeats are in the files but not in the truth. With the second employee written twice, the
  // expected net pay is still that of the whole fixture; a repeat counted again would double that
  // employee's sums and lines.
  const std::vector<Case> cases = {
      {"one file", {whole}, false, {whole}},
      {"an employee twice in one file", {file({p001, p002, p002})}, false, {whole}},
      {"an employee twice in one file, its relations without NumIV",
       {Swapped(file({p001, p002, p002}), noNumbers)}, false, {Swapped(whole, noNumbers)}},
      {"a split set of relations without NumIV, an employee in both parts",
       {Swapped(file({p001}), noNumbers), Swapped(file({p002}), noNumbers)}, true, {Swapped(whole, noNumbers)}},
      {"a split set, an employee twice in its first part",
       {file({WithRelations(p001, {0}), WithRelations(p001, {0})}), file({WithRelations(p001, {1}), p002})},
       true,
       {whole}},
      {"a split set, each part with the employee's one relation",
       {file({WithRelations(p001, {0})}), file({WithRelations(p001, {1}), p002})},
       true,
       {whole}},
      {"a split set, the second relation in the first part",
       {file({WithRelations(p001, {1})}), file({WithRelations(p001, {0}), p002})},
       true,
       {whole}},
      {"two employers with the same numbers", {whole, other}, false, {whole, other}},
      {"two years of one employer", {whole, earlier}, false, {whole, earlier}},
  };
  for (const Case& k : cases) {
    Expected want;
    for (const std::string& t : k.truth) AddUp(t, want);
    std::vector<std::vector<std::string>> orders = {k.files};
    // A single file has no other order, so it is read twice; two files are read four times, twice
    // in each order. The expected figures are the same for all of these reads.
    if (k.files.size() > 1) orders.push_back({k.files.rbegin(), k.files.rend()});
    for (const auto& files : orders)
      for (int run = 0; run < 2; ++run) {
        const std::string what =
            k.what + (files == k.files ? "" : ", other order") + (run ? ", again" : "");
        ASSERT_EQ(Read(files, k.parts), JobEnd::Completed) << what << ": " << ErrorModule::ReportText();
        // A completed job can still report problems, as the header test below shows, so the report
        // is checked for dropped rows and mismatched totals too.
        EXPECT_THAT(ErrorModule::ReportText(), ::testing::Not(::testing::HasSubstr("Rijen niet opgeslagen")))
            << what;
        EXPECT_THAT(ErrorModule::ReportText(), ::testing::Not(::testing::HasSubstr("Totalen in de kop"))) << what;
        // The two numbers after the dataset are the key column and the sum column, which differ
        // per report.
        ExpectSums(Payroll(21), 1, 3, want.netPerEmployee, what + ": nettoloon per werknemer");
        ExpectSums(Payroll(2), 1, 4, want.netPerPeriod, what + ": nettoloon per periode");
        ExpectSums(Payroll(4), 1, 4, want.componentSum, what + ": looncomponenten");
        const Dataset components = Payroll(4);
        // The line count catches a repeated or missing line that leaves the sum unchanged, such as
        // one with amount zero.
        for (std::int64_t r = 1; r <= components.rowcount; ++r)
          EXPECT_EQ(std::stoi(components.GetCell(r, 3)), want.componentLines[KeyOf(components, r, 1)])
              << what << ": lines of " << components.GetCell(r, 1);
        std::vector<std::string> lines, relations;
        const Dataset net = Payroll(29);
        // The columns are picked to give the same field order as the expected net-pay lines.
        for (std::int64_t r = 1; r <= net.rowcount; ++r)
          lines.push_back(net.GetCell(r, 1) + "|" + net.GetCell(r, 3) + "|" + net.GetCell(r, 5) + "|" +
                          net.GetCell(r, 6) + "|" + BesideCents(net.GetCell(r, 7)));
        // Both sides are sorted because row order is not under test. A line that occurs twice
        // still has to occur twice on the other side.
        EXPECT_EQ(Sorted(lines), Sorted(want.netLines)) << what << ": nettoloon details";
        const Dataset employees = Payroll(6);
        for (std::int64_t r = 1; r <= employees.rowcount; ++r)
          relations.push_back(employees.GetCell(r, 1) + "|" + employees.GetCell(r, 11) + "|" +
                              employees.GetCell(r, 12));
        EXPECT_EQ(Sorted(relations), Sorted(want.relations)) << what << ": werknemers details";
      }
  }
}

// The parts of a split set may carry the totals of the whole set or their
// own; a header that is neither is named, by its file.
TEST_F(FiguresBeside, HeaderTotalsOfTheParts) {
  const std::string whole = Fixture();
  const PayrollText cut = Cut(whole);
  // Makes one part of a set and overwrites the two header totals, which in the fixture are those
  // of the whole: wage 9000.50 and 3 relations.
  const auto part = [&](const std::vector<std::string>& employees, const std::string& wage, const std::string& count) {
    std::string text = cut.head;
    for (const std::string& e : employees) text += e + "\n";
    text = Swapped(text + cut.tail, {{"<TotLnLbPh>9000.50</TotLnLbPh>", "<TotLnLbPh>" + wage + "</TotLnLbPh>"},
                                     {"<TotAantInkVrhVast>3</TotAantInkVrhVast>",
                                      "<TotAantInkVrhVast>" + count + "</TotAantInkVrhVast>"}});
    return text;
  };
  // The first relation has a wage of 6000.00 and the remaining two relations together 3000.50,
  // which adds up to the 9000.50 of the whole set.
  const std::string one = WithRelations(cut.employees[0], {0}), two = WithRelations(cut.employees[0], {1});
  struct Case {
    std::string what;
    std::vector<std::string> parts;
    std::vector<std::string> named;
  };
  // Wage and count are judged separately, so a part may carry its own wage beside the set's count.
  // The difference in a message is header minus stored: 5000.00 - 6000.00 = -1000.00. For a file
  // read alone the set is that file, so 9000.50 is off by 3000.50.
  const std::vector<Case> cases = {
      {"the whole set's totals on each part",
       {part({one}, "9000.50", "3"), part({two, cut.employees[1]}, "9000.50", "3")},
       {}},
      {"each part its own totals", {part({one}, "6000.00", "1"), part({two, cut.employees[1]}, "3000.50", "2")}, {}},
      {"one of each", {part({one}, "6000.00", "3"), part({two, cut.employees[1]}, "9000.50", "2")}, {}},
      {"a part whose totals are neither",
       {part({one}, "5000.00", "2"), part({two, cut.employees[1]}, "9000.50", "3")},
       {"Bestand bestand_1.xml: TotLnLbPh 5000.00, de som van de opgeslagen LnLbPh is 6000.00 (verschil -1000.00)",
        "Bestand bestand_1.xml: TotAantInkVrhVast 2, opgeslagen 1 inkomstenverhouding (InkVrhVst)"}},
      {"the whole set's totals on one file alone", {part({one}, "9000.50", "3")},
       {"Bestand bestand_1.xml: TotLnLbPh 9000.50, de som van de opgeslagen LnLbPh is 6000.00 (verschil 3000.50)",
        "Bestand bestand_1.xml: TotAantInkVrhVast 3, opgeslagen 1 inkomstenverhouding (InkVrhVst)"}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(Read(k.parts, true), JobEnd::Completed) << k.what << ": " << ErrorModule::ReportText();
    const std::string report = ErrorModule::ReportText();
    std::vector<std::string> named;
    // Picks the report lines that start with two spaces and a file name and whose text after the
    // colon begins with "Tot". The two spaces are left out of the result, so it can be compared
    // with the expected messages directly.
    for (std::size_t at = report.find("  Bestand "); at != std::string::npos; at = report.find("  Bestand ", at + 1))
      if (report.compare(report.find(": ", at) + 2, 3, "Tot") == 0)
        named.push_back(report.substr(at + 2, report.find('\n', at) - at - 2));
    EXPECT_EQ(named, k.named) << k.what << "\n" << report;
    // A wrong header total raises the error flag even though the job itself ends as completed.
    EXPECT_EQ(ErrorModule::bIsError.load(), !k.named.empty()) << k.what;
  }
}

// A point-of-sale day as a till writes it: registers by location, sales on
// the credit side and returns on the debit side.
struct Line {
  // Both values are written without a sign; whether the line adds or subtracts follows from the
  // returned flag alone.
  double qnt, amount;
  bool returned;
};
// An empty id leaves the registerID element out altogether. Transactions are numbered from 1 in
// each register, so different registers share the same numbers and cannot be told apart by them.
std::string Register(const std::string& id, const std::vector<Line>& lines) {
  std::string out = "<cashregister>" + (id.empty() ? std::string() : "<registerID>" + id + "</registerID>") +
                    "<regDesc>Kassa</regDesc>";
  int nr = 0;
  for (const Line& l : lines) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", l.amount);
    // The quantity is cut to a whole number, so test lines should use whole quantities. The
    // amounts with and without tax are equal.
    out += "<cashtransaction><nr>" + std::to_string(++nr) + "</nr><ctLine><nr>1</nr><qnt>" +
           std::to_string(static_cast<int>(l.qnt)) + "</qnt><lineAmntIn>" + amount + "</lineAmntIn><lineAmntEx>" +
           amount + "</lineAmntEx><amntTp>" + (l.returned ? "D" : "C") + "</amntTp></ctLine></cashtransaction>";
  }
  return out + "</cashregister>";
}
// The second string of a location is finished register XML. Joining two registers there puts both
// in the same location.
std::string Day(const std::string& company, const std::vector<std::pair<std::string, std::string>>& locations) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header>"
      "<fiscalYear>2024</fiscalYear></header><company><companyIdent>" +
      company + "</companyIdent><companyName>Winkel " + company + "</companyName>";
  for (const auto& [name, registers] : locations) out += "<location><name>" + name + "</name>" + registers + "</location>";
  return out + "</company></auditfile>\n";
}

TEST_F(FiguresBeside, EachRegisterCountsItsOwnLines) {
  // Per register (location, id, company): items and turnover as its lines
  // add up, a return (a debit line) reducing both.
  struct Want {
    std::string location, id, company;
    double items, turnover;
  };
  struct Case {
    std::string what;
    std::vector<std::string> files;
    std::vector<Want> want;
  };
  // This register nets to 12 - 2 = 10 items and 36.00 - 6.00 = 30.00 turnover, the figures
  // expected wherever it is used below.
  const std::string noIdA = Register("", {{12, 36.0, false}, {2, 6.0, true}});
  const std::string noIdB = Register("", {{5, 10.0, false}});
  const std::string oneA = Register("K1", {{3, 9.0, false}});
  const std::string oneB = Register("K1", {{4, 20.0, false}, {1, 5.0, true}});
  // Registers stay apart by administration and by location, with or without an id. The last case
  // writes the same register twice in one location and expects 10 items and 30.00, not 20 and
  // 60.00.
  const std::vector<Case> cases = {
      {"a register without id in two administrations",
       {Day("W1", {{"Filiaal", noIdA}}), Day("W2", {{"Filiaal", noIdB}})},
       {{"Filiaal", "", "W1", 10, 30.0}, {"Filiaal", "", "W2", 5, 10.0}}},
      {"registers without id in two locations of one file",
       {Day("W1", {{"Noord", noIdA}, {"Zuid", noIdB}})},
       {{"Noord", "", "W1", 10, 30.0}, {"Zuid", "", "W1", 5, 10.0}}},
      {"one register id in two locations of one file",
       {Day("W1", {{"Noord", oneA}, {"Zuid", oneB}})},
       {{"Noord", "K1", "W1", 3, 9.0}, {"Zuid", "K1", "W1", 3, 15.0}}},
      {"a register without id twice in one location",
       {Day("W1", {{"Filiaal", noIdA + noIdA}})},
       {{"Filiaal", "", "W1", 10, 30.0}}},
  };
  for (const Case& k : cases) {
    std::vector<std::vector<std::string>> orders = {k.files};
    if (k.files.size() > 1) orders.push_back({k.files.rbegin(), k.files.rend()});
    for (const auto& files : orders)
      for (int run = 0; run < 2; ++run) {
        const std::string what = k.what + (files == k.files ? "" : ", other order") + (run ? ", again" : "");
        ASSERT_EQ(Read(files, false), JobEnd::Completed) << what << ": " << ErrorModule::ReportText();
        // Stored sums, then the lines themselves once a change empties them.
        for (int from = 0; from < 2; ++from) {
          // The update gives a line its own value, so no figure changes, yet it counts as a change
          // to the table. The connection goes out of scope before the report is asked for, and the
          // result must equal that of the first pass.
          if (from == 1) {
            db::Connection c(working, db::OpenMode::ReadWrite);
            c.exec("UPDATE Kassatransactieregels SET qnt = qnt WHERE rowid = 1");
          }
          const Dataset registers = PointOfSale(2);
          std::vector<std::string> got, want;
          // Puts the columns in the order location, id, company, items, turnover, as the expected
          // lines below have them.
          for (std::int64_t r = 1; r <= registers.rowcount; ++r)
            got.push_back(registers.GetCell(r, 3) + "|" + registers.GetCell(r, 1) + "|" + registers.GetCell(r, 8) +
                          "|" + BesideCents(registers.GetCell(r, 6)) + "|" + BesideCents(registers.GetCell(r, 7)));
          for (const Want& w : k.want) {
            // Formats the numbers the same way BesideCents does, so 10 items read as 10.00 on both
            // sides.
            char tail[64];
            std::snprintf(tail, sizeof tail, "|%.2f|%.2f", w.items, w.turnover);
            want.push_back(w.location + "|" + w.id + "|" + w.company + tail);
          }
          EXPECT_EQ(Sorted(got), Sorted(want)) << what << (from ? ", from the lines" : ", stored");
        }
      }
  }
}

}  // namespace
}  // namespace sorvex::test
