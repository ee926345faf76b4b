/*
 * Checks the functions that turn free text into a fixed code or name, each with a table of inputs
 * and exact results. They differ in what they do with text they don't know: ledger accounts and
 * countries give it back unchanged, relations and journals fall back to one letter, and wage
 * components give an empty text. Code that uses a result has to allow for that difference.
 */
#include "core/normalisers.h"

#include <gtest/gtest.h>

using namespace DeclaratiesADF;

namespace {
// An input and the exact result expected for it; case and spaces in the result count too.
struct Case {
  std::string in, out;
};
}  // namespace

TEST(Normalisers, LedgerAccountKind) {
  for (const auto& k : std::vector<Case>{{"Balans", "B"},
                                         {"balans, passiva", "B"},
                                         {"Winst en verlies", "P"},
                                         {"W&V", "P"},
                                         {"I", "P"},
                                         {"i", "P"},
                                         {"verlies winst", "P"},
                                         {"M", "M"},
                                         {"b", "B"},
                                         {"X", "X"},
                                         {" balans", " balans"},
                                         {"Balans ", "Balans "},
                                         {"", ""}})
    EXPECT_EQ(sGrootboeksoort(k.in), k.out) << "[" << k.in << "]";
}

TEST(Normalisers, RelationKind) {
  // Input and output letters must not be mixed up: a debtor gives C, but c as input means a
  // creditor and gives S. Whatever is not recognised becomes B, including the empty text and "
  // deb" with its leading space.
  for (const auto& k : std::vector<Case>{{"Debiteur", "C"},
                                         {"d", "C"},
                                         {"CRED", "S"},
                                         {"c", "S"},
                                         {"leverancier", "B"},
                                         {" deb", "B"},
                                         {"", "B"}})
    EXPECT_EQ(sRelatiesoort(k.in), k.out) << "[" << k.in << "]";
}

TEST(Normalisers, Country) {
  // A text of two characters counts as a code already and is returned as it is, even xx, without a
  // change of case. Longer names are compared without regard to case or outer spaces, the no-break
  // space included. Names cut off at 15 characters, such as "United States o", are known too, and
  // so is a name whose ë has turned into a question mark. A miss returns the input with its own
  // spaces, as " Atlantis " shows.
  for (const auto& k : std::vector<Case>{{"nl", "nl"},
                                         {"xx", "xx"},
                                         {"ü1", "ü1"},  // two characters, four bytes
                                         {"Nederland", "NL"},
                                         {"  NEDERLAND ", "NL"},
                                         {"België", "BE"},
                                         {"Belgi?", "BE"},
                                         {"Tsjechië", "CZ"},
                                         {"Tsjechie", "Tsjechie"},
                                         {"United States of America", "United States of America"},
                                         {"United States o", "US"},
                                         {"Unie van Arabis", "AE"},
                                         {"People's Republic of China", "CN"},
                                         {"Nederland\xC2\xA0", "NL"},  // trailing no-break space
                                         {"Atlantis", "Atlantis"},
                                         {" Atlantis ", " Atlantis "},
                                         {"", ""}})
    EXPECT_EQ(sLand(k.in), k.out) << "[" << k.in << "]";
}

TEST(Normalisers, JournalKind) {
  // Many names hold words for more than one kind, and these rows fix which word wins: "kas giro"
  // gives B although Kas alone gives C, "memo inkopen" gives P and not M, and "Goederen memoriaal"
  // gives G. ING by itself does not make a bank, so "ing rekening" stays Z while "ING bank" gives
  // B. Changing the order of the rules can change these results.
  for (const auto& k : std::vector<Case>{{"Beginbalans 2023", "O"},
                                         {"Kas", "C"},
                                         {"Kas 2", "C"},
                                         {"Bank ING", "B"},
                                         {"Boekingen ING", "Z"},
                                         {"ING bank", "B"},
                                         {"ing rekening", "Z"},
                                         {"kas giro", "B"},
                                         {"memo inkopen", "P"},
                                         {"Memoriaal 2", "M"},
                                         {"bank ", "Z"},
                                         {"Diversen", "Z"},
                                         {"Verkoopboek contant", "S"},
                                         {"begin balans", "O"},
                                         {"Goederen memoriaal", "G"},
                                         {"Loon journaal", "Y"},
                                         {"ABN AMRO zakelijk", "B"},
                                         {"Inkoopfacturen 2024", "P"},
                                         {"journaalposten", "M"},
                                         {"Correcties afboeken", "M"},
                                         {"", "Z"}})
    EXPECT_EQ(sDagboektype(k.in), k.out) << "[" << k.in << "]";
}

TEST(Normalisers, WageComponent) {
  // The code is compared as text, not as a number: 03 is found and 3 is not, so a leading zero
  // must be kept. An unknown code such as 17 gives the same empty text as an empty input.
  for (const auto& k : std::vector<Case>{{"99", "Overige"},
                                         {"03", "Loon in geld"},
                                         {"12", " loon voor zorgverzek"},
                                         {"60", "Gewerkte uren"},
                                         {"17", ""},
                                         {"3", ""},
                                         {"", ""}})
    EXPECT_EQ(sXASlooncomponent(k.in), k.out) << "[" << k.in << "]";
}
