// Numbered sets picked beside other administrations ("Meerdere entiteiten /
// jaren inlezen"): each set is grouped by its own headers, whatever else is
// chosen and in whatever order, payroll and point of sale as financial
// files. The invariant, counted by the test itself from the files it wrote:
// every administration loads once, each under its own year and employer or
// shop, every line of every part stored, none twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/job_worker.h"
#include "support/query_rows.h"
#include "support/test_data.h"
#include "support/temp_dir.h"
#include "support/text_swaps.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Rows;
using sorvex::test::WriteFile;

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Occurrences of `what` in `text`: the test's own count of what a file holds.
std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The payroll fixture of one employer (loonheffingennummer) and year, cut
// into parts by employee: part k holds the k-th employee (all parts repeat
// the header and the employer). `parts` 1: the whole file.
std::vector<std::string> PayrollParts(const std::string& lhnr, const std::string& year, int parts) {
  std::string all = sorvex::test::ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
  all = ReplacedAll(all, "001234567L01", lhnr);
  all = ReplacedAll(all, "2025-", year + "-");
  all = ReplacedAll(all, "<Bljr>2025<", "<Bljr>" + year + "<");
  if (parts == 1) return {all};
  const auto first = all.find("<Wrknmr>"), second = all.find("<Wrknmr>", first + 1),
             end = all.find("</auditfile>");
  const std::string head = all.substr(0, first);
  return {head + all.substr(first, second - first) + "</auditfile>\n", head + all.substr(second, end - second) +
                                                                           "</auditfile>\n"};
}

// A shop's sales as point-of-sale software writes them; the part `part`
// holds its own transactions.
std::string ShopPart(const std::string& ident, const std::string& name, int part, int sales) {
  std::string transactions;
  for (int i = 1; i <= sales; ++i) {
    const std::string nr = std::to_string(part * 100 + i);
    transactions += "<cashtransaction><nr>" + nr + "</nr><transID>X" + nr +
                    "</transID><transType>V</transType><transAmntIn>10.00</transAmntIn><amntTp>C</amntTp>"
                    "<transDate>2025-03-0" + std::to_string(part) +
                    "</transDate><transTime>09:00:00</transTime><ctLine><nr>1</nr><lineID>1</lineID><artID>A1"
                    "</artID><qnt>1</qnt><lineAmntIn>10.00</lineAmntIn><lineAmntEx>10.00</lineAmntEx><amntTp>C"
                    "</amntTp></ctLine></cashtransaction>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>2025</fiscalYear><startDate>2025-01-01</startDate><endDate>2025-12-31</endDate>"
         "<curCode>EUR</curCode><dateCreated>2026-01-03</dateCreated><softwareDesc>Kassa</softwareDesc>"
         "<softwareVersion>1</softwareVersion></header><company><companyIdent>" + ident +
         "</companyIdent><companyName>" + name + "</companyName><location><name>Winkel</name><cashregister>"
         "<registerID>1</registerID><regDesc>Kassa</regDesc>" + transactions +
         "</cashregister></location></company></auditfile>\n";
}

class NumberedSets : public sorvex::test::DataFolderReadTest {
 protected:
  void SetUp() override {
    DataFolderReadTest::SetUp();
    ADF::bOPTIONaddrelationType = false;
  }
  JobEnd ReadSeparate(const std::vector<std::string>& names) {
    std::vector<fs::path> files;
    for (const auto& n : names) files.push_back(dir / n);
    return sorvex::test::ReadAsTheWindow(std::move(files), working, false, true);
  }
  static std::string Report() { return ErrorModule::ReportText(); }
};

// A payroll year in two parts before, after and between another year of
// the same employer and a year of another employer: three administrations,
// each with its own year and loonheffingennummer and every wage line of its
// files, whatever the order.
TEST_F(NumberedSets, PayrollPartsLoadBesideOtherYearsAndEmployersInAnyOrder) {
  const auto split = PayrollParts("001234567L01", "2024", 2);
  const auto other = PayrollParts("001234567L01", "2025", 1);
  // Another employer: its own name and wages (the same wages under two
  // names would be one administration twice).
  auto employer = PayrollParts("009876543L02", "2024", 1);
  employer[0] = ReplacedAll(ReplacedAll(employer[0], "Voorbeeld Loon BV", "Ander Loon BV"), "<Bdr>3000.00<", "<Bdr>3100.00<");
  WriteFile(dir / "A2024_1.xml", split[0]);
  WriteFile(dir / "A2024_2.xml", split[1]);
  WriteFile(dir / "A2025.xml", other[0]);
  WriteFile(dir / "B2024.xml", employer[0]);
  // The other year in parts too: two numbered sets side by side.
  const auto otherSplit = PayrollParts("001234567L01", "2025", 2);
  WriteFile(dir / "A2025_1.xml", otherSplit[0]);
  WriteFile(dir / "A2025_2.xml", otherSplit[1]);
  // The test's own count: one wage line per <LnPrLncmp>.
  const std::map<std::string, std::size_t> lines = {
      {"001234567l01 2024", CountOf(split[0], "<LnPrLncmp>") + CountOf(split[1], "<LnPrLncmp>")},
      {"001234567l01 2025", CountOf(other[0], "<LnPrLncmp>")},
      {"009876543l02 2024", CountOf(employer[0], "<LnPrLncmp>")}};
  const std::vector<std::vector<std::string>> orders = {
      {"A2024_1.xml", "A2024_2.xml", "A2025.xml"},
      {"A2025.xml", "A2024_1.xml", "A2024_2.xml"},
      {"A2025.xml", "A2024_1.xml", "B2024.xml"},
      {"B2024.xml", "A2024_2.xml", "A2025.xml"},
      {"A2024_1.xml", "B2024.xml", "A2025.xml"},
      {"A2024_2.xml", "A2025.xml", "B2024.xml"},
      {"A2025_2.xml", "A2024_1.xml"},
      {"B2024.xml", "A2025_1.xml", "A2024_2.xml"},
  };
  for (const auto& order : orders) {
    std::string what;
    for (const auto& n : order) what += n + " ";
    ASSERT_NE(ReadSeparate(order), JobEnd::Failed) << what << "\n" << Report();
    std::map<std::string, std::size_t> expected;
    for (const auto& n : order) {
      const std::string key = n[0] == 'B' ? "009876543l02 2024" : n[1] == '2' && n[4] == '4' ? "001234567l01 2024"
                                                                                              : "001234567l01 2025";
      expected[key] = lines.at(key);
    }
    // Each administration's lines: those after the previous one's last line.
    const Rows admins = Query("SELECT substr(companyKey, 4) || ' ' || fiscalYear, lineRow FROM Administraties "
                              "ORDER BY rowid");
    ASSERT_EQ(admins.size(), expected.size()) << what << "\n" << Report();
    std::int64_t previous = 0;
    std::map<std::string, std::size_t> stored;
    for (const auto& a : admins) {
      const std::int64_t last = std::stoll(a[1]);
      stored[a[0]] = static_cast<std::size_t>(last - previous);
      previous = last;
    }
    EXPECT_EQ(stored, expected) << what;
    EXPECT_EQ(Query("SELECT count(*) FROM wknrLooncomponent"),
              (Rows{{std::to_string(previous)}}))
        << what;
  }
  // Two numbered sets joined as parts ("Opgedeelde auditfiles samenvoegen"):
  // each set its own administration.
  ASSERT_NE(sorvex::test::ReadAsTheWindow({dir / "A2025_2.xml", dir / "A2024_1.xml"}, working, true, true),
            JobEnd::Failed)
      << Report();
  EXPECT_EQ(Query("SELECT substr(companyKey, 4) || ' ' || fiscalYear FROM Administraties ORDER BY 1"),
            (Rows{{"001234567l01 2024"}, {"001234567l01 2025"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM wknrLooncomponent"),
            (Rows{{std::to_string(lines.at("001234567l01 2024") + lines.at("001234567l01 2025"))}}));

  // The same employer's 2024 once more, with other wages: refused, naming
  // the year and the number both files give, and nothing else.
  WriteFile(dir / "A2024b.xml", ReplacedAll(PayrollParts("001234567L01", "2024", 1)[0], "<Bdr>3000.00<", "<Bdr>3200.00<"));
  for (const auto& order : std::vector<std::vector<std::string>>{{"A2024_1.xml", "A2025.xml", "A2024b.xml"},
                                                                 {"A2025.xml", "A2024b.xml", "A2024_2.xml"}}) {
    ASSERT_EQ(ReadSeparate(order), JobEnd::Failed) << Report();
    const std::string report = Report();
    EXPECT_NE(report.find("001234567L01"), std::string::npos) << report;
    EXPECT_NE(report.find("2024"), std::string::npos) << report;
    EXPECT_NE(report.find("A2024b.xml"), std::string::npos) << report;
    EXPECT_EQ(report.find("A2025.xml"), std::string::npos) << report;
    EXPECT_EQ(report.find("zonder bedrijfsnummer"), std::string::npos) << report;
    EXPECT_EQ(report.find("2025"), report.find("2025.1")) << report;  // only the package's version
  }
}

// A numbered point-of-sale set alone (one part chosen, or both) and beside
// another shop: one administration per shop, every sale of every part.
TEST_F(NumberedSets, PointOfSalePartsLoadAloneAndBesideAnotherShop) {
  WriteFile(dir / "pos3_1.xml", ShopPart("W1", "Winkel Een", 1, 2));
  WriteFile(dir / "pos3_2.xml", ShopPart("W1", "Winkel Een", 2, 3));
  WriteFile(dir / "ander.xml", ShopPart("W2", "Winkel Twee", 4, 4));
  struct PosCase {
    std::vector<std::string> chosen;
    Rows perShop;  // code, sales
  };
  const std::vector<PosCase> cases = {
      {{"pos3_1.xml"}, {{"W1", "5"}}},
      {{"pos3_1.xml", "pos3_2.xml"}, {{"W1", "5"}}},
      {{"pos3_2.xml", "ander.xml"}, {{"W1", "5"}, {"W2", "4"}}},
      {{"ander.xml", "pos3_1.xml"}, {{"W1", "5"}, {"W2", "4"}}},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& n : c.chosen) what += n + " ";
    ASSERT_NE(ReadSeparate(c.chosen), JobEnd::Failed) << what << "\n" << Report();
    EXPECT_EQ(Query("SELECT companyIdent, count(*) FROM Kassatransacties GROUP BY 1 ORDER BY 1"), c.perShop) << what;
    EXPECT_EQ(Query("SELECT count(*) FROM Administraties"), (Rows{{std::to_string(c.perShop.size())}})) << what;
  }
}

}  // namespace
