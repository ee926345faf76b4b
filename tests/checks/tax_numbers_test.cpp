/*
 * Checks how tax numbers are found in free text, decoded, and computed or completed. A search
 * fills one of two number fields; the decoding methods then read that field and write kind, year,
 * number and period to other fields of the same object. The decoding tests set the number field
 * themselves and so skip the search. Each case works on a fresh object, because results stay in
 * its fields, and the last test runs the whole path from cell text to one line of details.
 */
#include "checks/tax_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// With both flags false, number is empty; otherwise it holds the exact text the search must store,
// blanks between groups of four included.
struct Found {
  const char* text;
  bool betaal, aanslag;
  const char* number;
};

TEST(TaxNumbers, SearchFindsTheFirstKindThatMatches) {
  // A payment reference wins even when an assessment number stands earlier in the text. After the
  // letter six digits are taken if present, else two: B10123 gives B10. The digits before the
  // letter end up as exactly nine: 0123456789 loses its leading 0, 1234567 becomes 001234567.
  const Found cases[] = {
      {"1234.5678.9012.3456", true, false, "1234567890123456"},
      {"ref 1234 5678 9012 3456 x", true, false, "1234 5678 9012 3456"},
      {"1234  5678 9012 3456", false, false, ""},
      {"12345678901234567", true, false, "1234567890123456"},
      {"aanslag 123456789V4621 en 1234567890123456", true, false, "1234567890123456"},
      {"0123456789H401", false, true, "123456789H40"},
      {"123456789B10123", false, true, "123456789B10"},
      {"123456789B101230", false, true, "123456789B101230"},
      {"12345678B101230", false, true, "012345678B101230"},
      {"1234567B101230", false, true, "001234567B101230"},
      {"123456789b101230", false, false, ""},
      {"", false, false, ""},
  };
  for (const auto& k : cases) {
    BelastingdienstCHECKS c;
    c.ZoekBelastingNummerInSTRING(k.text);
    EXPECT_EQ(c.bFoundBetaalkenmerk, k.betaal) << k.text;
    EXPECT_EQ(c.bFoundAanslagnummer, k.aanslag) << k.text;
    // Rows without a payment reference look at the assessment field, so a row that finds nothing
    // also proves that this field stayed empty.
    EXPECT_EQ(k.betaal ? c.sBELDbetaalkenmerk : c.sBELDaanslagnummer, k.number) << k.text;
  }
}

TEST(TaxNumbers, AssessmentNumbersDecodeByLetterAndPeriod) {
  struct Case {
    const char *number, *letter, *name, *bsn, *year, *belNR, *type, *period, *periodName;
  };
  // Read 123456789B401210 as nine digits, letter B, year digit 4, part 01 and period code 210,
  // which gives K and 01. The year digit is not part of belNR: 123456789B01. An unknown letter
  // such as Z gives an empty name but still yields the other fields, and the short V46 has no
  // period code, so its period is 00.
  const Case cases[] = {
      {"123456789B401210", "B", "Omzetbelasting", "123456789", "2024 (2014)", "123456789B01", "K", "01", "Kwartaal"},
      {"123456789L301300", "L", "Loonbelasting", "123456789", "2023 (2013)", "123456789L01", "K", "04", "Kwartaal"},
      {"123456789b401400", "B", "Omzetbelasting", "123456789", "2024 (2014)", "123456789B01", "Y", "01", "Jaar"},
      {"123456789W401750", "W", "Zorgverzekeringswet (ZVW)", "123456789", "2024 (2014)", "123456789W01", "W", "05",
       "Week"},
      {"123456789A401050", "A", "Loonbelasting naheffing", "123456789", "2024 (2014)", "123456789A01", "M", "05",
       "Maand"},
      {"123456789E401500", "E", "????????Dividendbelasting", "123456789", "2024 (2014)", "123456789E01", "", "00", ""},
      {"123456789Z401600", "Z", "", "123456789", "2024 (2014)", "123456789Z01", "", "00", ""},
      {"123456789V46", "V", "Vennootschapsbelasting", "123456789", "2024 (2014)", "123456789V6", "", "00", ""},
  };
  for (const auto& k : cases) {
    BelastingdienstCHECKS c;
    // Set directly, so the lower-case b that the search does not find is accepted here and comes
    // out as B.
    c.sBELDaanslagnummer = k.number;
    c.BELASTINGvanAanslagnummer();
    EXPECT_EQ(c.sBELDsoortBEL, k.letter) << k.number;
    EXPECT_EQ(c.sBELDsoortBELnaam, k.name) << k.number;
    EXPECT_EQ(c.sBELDbsn, k.bsn) << k.number;
    EXPECT_EQ(c.sBELDbelJaar, k.year) << k.number;
    EXPECT_EQ(c.sBELDbelNR, k.belNR) << k.number;
    EXPECT_EQ(c.sBELDperiodeType, k.type) << k.number;
    EXPECT_EQ(c.sBELDperiode, k.period) << k.number;
    EXPECT_EQ(c.sBELDperiodeNaam, k.periodName) << k.number;
  }
}

TEST(TaxNumbers, CheckDigits) {
  // The last digit weighs 2, so "1" gives 2. "5" gives 10, which no single digit can express,
  // hence -1.
  EXPECT_EQ(BelastingdienstCHECKS::CalculateControlDigit("1"), 2);
  EXPECT_EQ(BelastingdienstCHECKS::CalculateControlDigit("5"), -1);
  // 11-test: 9*1+8*2+7*3+6*4+5*5+4*6+3*7+2*8 = 156, 156 mod 11 = 2.
  EXPECT_EQ(BelastingdienstCHECKS::CalculateControlDigit("12345678"), 2);
  BelastingdienstCHECKS c;
  // The check digit goes in front of the 15 digits. The results fit a last digit weighing 2 and 11
  // minus the remainder: 1 gives 11 - 2 = 9, 5 gives 11 - 10 = 1, and 6 gives 12 mod 11 = 1, so
  // 10, written as 1.
  EXPECT_EQ(c.CalculateBetaalkenmerk("000000000000001"), "9000000000000001");
  EXPECT_EQ(c.CalculateBetaalkenmerk("000000000000005"), "1000000000000005");
  EXPECT_EQ(c.CalculateBetaalkenmerk("000000000000006"), "1000000000000006");
  // Exactly 15 digits are required: 14, 16, a letter or nothing at all gives the text ERR.
  for (const char* bad : {"00000000000001", "0000000000000001", "00000000000001A", ""})
    EXPECT_EQ(c.CalculateBetaalkenmerk(bad), "ERR") << bad;
  // The second reference has 8 where the check digit is 9, and the third lacks it. Blanks are not
  // skipped by this check, unlike in the decoding below.
  const std::pair<const char*, bool> refs[] = {{"9000000000000001", true},
                                               {"8000000000000001", false},
                                               {"000000000000001", false},
                                               {"9000 0000 0000 0001", false}};
  for (const auto& [ref, ok] : refs) {
    c.sBELDbetaalkenmerk = ref;
    EXPECT_EQ(c.bCHECKbetaalkenmerkGELDIG(), ok) << ref;
  }
}

TEST(TaxNumbers, PaymentReferencesDecodeByTaxDigit) {
  {
    // Tax digit 1, fiscal digits 12345678 (control 2), year 4, part 01, period 210.
    BelastingdienstCHECKS c;
    c.sBELDbetaalkenmerk = "0123 4567 8140 1210";
    c.BELASTINGvanBetaalkenmerk();
    // The decoding writes the reference back without its blanks.
    EXPECT_EQ(c.sBELDbetaalkenmerk, "0123456781401210");
    EXPECT_EQ(c.sBELDsoortBEL, "B");
    // The reference carries only eight fiscal digits; the ninth is their control digit, 156 mod 11
    // = 2.
    EXPECT_EQ(c.sBELDbsn, "123456782");
    EXPECT_EQ(c.sBELDbelJaar, "2024 (2014)");
    EXPECT_EQ(c.sBELDbelNR, "123456782B01");
    EXPECT_EQ(c.sBELDperiodeType, "K");
    EXPECT_EQ(c.sBELDperiode, "01");
    EXPECT_FALSE(c.bBELDerror);
  }
  for (const auto& [status, name] : {std::pair{'3', "voorlopige"}, std::pair{'0', "definitieve"},
                                     std::pair{'6', "definitieve"}}) {
    BelastingdienstCHECKS c;
    // With tax digit 7 the year digit comes one place later, after a 0, and the last digit is the
    // status. The status also ends the assessment number, and its name takes the place of a period
    // name.
    c.sBELDbetaalkenmerk = std::string("012345678") + "7" + "0" + "4" + "000" + status;
    c.BELASTINGvanBetaalkenmerk();
    EXPECT_EQ(c.sBELDsoortBEL, "H");
    EXPECT_EQ(c.sBELDperiodeNaam, name);
    EXPECT_EQ(c.sBELDvolgnr, std::string(1, status));
    EXPECT_EQ(c.sBELDaanslagnummer, std::string("123456782H40") + "0" + status);
    EXPECT_EQ(c.sBELDperiodeType, "");
    EXPECT_EQ(c.sBELDperiode, "00");
  }
  {
    BelastingdienstCHECKS c;
    c.sBELDbetaalkenmerk = "0123456788021011";
    c.BELASTINGvanBetaalkenmerk();
    EXPECT_EQ(c.sBELDsoortBEL, "V");
    // With tax digit 8 only six fiscal digits are filled in. Stars hold the two places before and
    // the one after, so the number keeps its full length and no error is set.
    // CalculateMissingDigits uses the same layout.
    EXPECT_EQ(c.sBELDbsn, "**123456*");
    EXPECT_FALSE(c.bBELDerror);
    EXPECT_EQ(c.sBELDaanslagnummer.size(), 16u);
    EXPECT_EQ(c.sBELDaanslagnummer, "**123456*V702101");
  }
  {
    // Fiscal digits without a control digit (sum mod 11 = 10).
    BelastingdienstCHECKS c;
    c.sBELDbetaalkenmerk = "0000000051401210";
    c.BELASTINGvanBetaalkenmerk();
    EXPECT_TRUE(c.bBELDerror);
    // 2 * 5 = 10 leaves no control digit, so the number stays at eight digits.
    EXPECT_EQ(c.sBELDbsn, "00000005");
  }
}

TEST(TaxNumbers, MissingDigitsAreReturnedNotLogged) {
  BelastingdienstCHECKS c;
  const auto found = c.CalculateMissingDigits("345678");
  ASSERT_FALSE(found.empty());
  for (const auto& n : found) {
    // Must stop the test on failure, since the lines below index up to the ninth digit.
    ASSERT_EQ(n.size(), 9u);
    EXPECT_EQ(n.substr(2, 6), "345678");
    int sum = 0;
    for (int i = 0; i < 8; ++i) sum += (9 - i) * (n[i] - '0');
    // The last digit has to equal the weighted sum modulo 11. For 123456782 that is 156 - 2 = 154
    // = 14 * 11. Leading pairs with remainder 10 yield no number.
    EXPECT_EQ((sum - (n[8] - '0')) % 11, 0) << n;
  }
  // Every pair of leading digits has at most one last digit that fits.
  EXPECT_LE(found.size(), 100u);
  EXPECT_NE(std::find(found.begin(), found.end(), "123456782"), found.end());
}

TEST(TaxNumbers, DetailsOfACellForTheExtraInfoWindow) {
  // Dots inside the number are ignored and the words before it are skipped. The bars separate the
  // fields.
  EXPECT_EQ(TaxNumberDetails("Aanslag 1234.56.789.B.40.1210"),
            "Omzetbelasting|Fiscaalnummer : 123456789|jaar : 2024 (2014)|Aanslagnummer: 123456789B401210|"
            "Periode: 01 K (Kwartaal)");
  // For this V number, status and sequence number lines replace the period line, and stay even
  // when they are empty.
  EXPECT_EQ(TaxNumberDetails("123456789V46"),
            "Vennootschapsbelasting|Fiscaalnummer : 123456789|jaar : 2024 (2014)|Aanslagnummer: 123456789V46|"
            "Status: |Volgnummer :");
  // The search does find a payment reference here, but details are given for assessment numbers
  // only.
  EXPECT_EQ(TaxNumberDetails("1234567890123456"), std::nullopt);
  EXPECT_EQ(TaxNumberDetails("geen nummer"), std::nullopt);
}

}  // namespace
