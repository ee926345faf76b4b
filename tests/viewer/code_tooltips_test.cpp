/*
 * Checks which tooltip a table cell gets from the kind of file, the column heading and the cell
 * text. Some codes are explained from fixed tables, others through a CodeLookups object, which the
 * tests replace by one that echoes its arguments. The answer shows in this way which lookup was
 * called and with what. The last test uses the built-in lookups and fills the global ISO lists for
 * it.
 */
#include "viewer/code_tooltips.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/iso_lists.h"

using namespace sorvex::viewer;

namespace {

// Answers every lookup with a text naming the call.
class EchoLookups : public CodeLookups {
 public:
  // ZZ stands for a country that is not found. It lets the tests tell an empty tooltip from no
  // tooltip at all.
  std::string CountryName(std::string_view c) override { return c == "ZZ" ? "" : "land:" + std::string(c); }
  std::string CurrencyName(std::string_view c) override { return "munt:" + std::string(c); }
  std::string RgsDescription(std::string_view c) override { return "rgs:" + std::string(c); }
  std::string WeekdayName(std::string_view t) override { return "dag:" + std::string(t); }
  std::string PayrollInfo(std::string_view tag, std::string_view c) override {
    return "xas:" + std::string(tag) + "=" + std::string(c);
  }
};

// The parameters follow what the tests vary most, not the order of the fields in the input, where
// title comes before heading and text after the column numbers.
std::optional<std::string> Tip(std::string kind, std::string heading, std::string text, std::string title = "x",
                               std::int64_t col = 0, std::int64_t count = 1, std::string col6 = "") {
  EchoLookups l;
  return CodeTooltip({kind, title, heading, col, count, text, col6}, l);
}

}  // namespace

TEST(CodeTooltips, FinancialTablesAndLookups) {
  struct Case { std::string heading; std::string text; std::optional<std::string> want; };
  // No value means that no rule applied, an empty text that a lookup ran and found nothing.
  // Headings match in any capitals and also on a part: country_accTp meets both rules, so B first
  // gives land:B and then Balansrekening, while Q is no account type and stays land:Q.
  const std::vector<Case> cases = {
      {"jrnTp", "b", "Bankboek"},
      {"jrnTp", "Z", "Ongedefineerd"},
      {"accTp", "B", "Balansrekening"},
      {"accTp", "X", std::nullopt},
      {"custSupTp", "b", "Debiteur en crediteur"},
      {"sbType", "cs", "Debiteuren en crediteuren"},
      {"sbType", "C", std::nullopt},
      {"invPurSalTp", "S", "Verkoop"},
      {"mutTp", "P", "Betaling"},
      {"mutTp", "p", "Betaling"},
      {"taxRegistrationCountry", "NL", "land:NL"},
      {"COUNTRY", "ZZ", ""},
      {"curCode", "EUR", "munt:EUR"},
      {"RGScode", "BLimKas", "rgs:BLimKas"},
      {"leadRGScode", "BLim", "rgs:BLim"},
      {"trDt", "2024-02-29", "dag:2024-02-29"},
      {"effDate", "2024-02-29", std::nullopt},
      {"accDesc", "B", std::nullopt},
      // A later test overwrites an earlier one; one that finds nothing keeps it.
      {"country_accTp", "B", "Balansrekening"},
      {"country_accTp", "Q", "land:Q"},
  };
  for (const auto& k : cases) EXPECT_EQ(Tip("FIN", k.heading, k.text), k.want) << k.heading << " " << k.text;
}

TEST(CodeTooltips, PayrollLookups) {
  // The tag reaches the lookup in a fixed spelling, whatever the capitals of the heading: gesl
  // becomes Gesl and NAT becomes nat.
  EXPECT_EQ(Tip("SAL", "Gesl", "M"), "xas:Gesl=M");
  EXPECT_EQ(Tip("SAL", "gesl", "M"), "xas:Gesl=M");
  EXPECT_EQ(Tip("SAL", "CdRdnGnBijt", "3"), "xas:CdRdnGnBijt=3");
  EXPECT_EQ(Tip("SAL", "NAT", "0001"), "xas:nat=0001");
  EXPECT_EQ(Tip("SAL", "CAOCd", "123"), "xas:CAOCd=123");
  EXPECT_EQ(Tip("SAL", "jrnTp", "B"), std::nullopt) << "financial tables do not apply";
  EXPECT_EQ(Tip("SAL", "country", "NL"), std::nullopt);

  // The payroll details window: columns 8 and higher use column 6 as the tag.
  const std::string title = "Loondetails per werknemer en periode";
  for (int col = 0; col < 12; ++col) {
    const auto tip = Tip("SAL", "P" + std::to_string(col), "5", title, col, 12, "SrtInkCd");
    if (col >= 8) {
      EXPECT_EQ(tip, "xas:SrtInkCd=5") << col;
    } else {
      EXPECT_EQ(tip, std::nullopt) << col;
    }
  }
  EXPECT_EQ(Tip("SAL", "Gesl", "M", title, 9, 12, "Element"), "xas:Element=M") << "the window rule overwrites";
  // The window is recognised by its whole title, so with " 2" behind it column 9 gets nothing.
  EXPECT_EQ(Tip("SAL", "x", "5", title + " 2", 9, 12, "SrtInkCd"), std::nullopt);
}

TEST(CodeTooltips, OtherKindsGetNone) {
  EXPECT_EQ(Tip("POS", "jrnTp", "B"), std::nullopt);
  EXPECT_EQ(Tip("RIT", "country", "NL"), std::nullopt);
  EXPECT_EQ(Tip("", "jrnTp", "B"), std::nullopt);
}

TEST(CodeTooltips, BuiltInLookupsUseTheIsoLists) {
  // Code and name belong together by their position in the two lists. The lists are global and are
  // emptied again at the end of the test.
  ISOloader::sLANDISOCODE = {"NL"};
  ISOloader::sLANDISONAME = {"Nederland"};
  auto lookups = ActiveCodeLookups();
  EXPECT_EQ(CodeTooltip({"FIN", "x", "taxRegistrationCountry", 0, 1, "nl", ""}, *lookups), "Nederland");
  EXPECT_EQ(CodeTooltip({"FIN", "x", "country", 0, 1, "XX", ""}, *lookups), "");
  ISOloader::sLANDISOCODE.clear();
  ISOloader::sLANDISONAME.clear();
}
