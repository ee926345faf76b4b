/*
 * Compares a whole input text, ignoring case, with fixed word tables and returns the code of the
 * row that matches. Four of the functions write their table inside the call to lookup and choose
 * their own fallback when it gives nullptr; the wage-component function walks a static table
 * instead. The country function first builds a cleaned key, and the journal function puts
 * substring tests around its lookup, so there the order of the steps decides the result. Nothing
 * is kept between calls.
 */
#include "core/normalisers.h"

#include <initializer_list>

#include "core/text.h"
#include "core/text_utilities.h"

namespace DeclaratiesADF {

namespace {

using sorvex::ContainsNoCase;
using sorvex::EqualsNoCase;

// One row of a table. The list does not own its words: they live in temporary arrays that end with
// the statement calling lookup, so a Group must not be stored beyond it. The code is a string
// literal and may be returned.
struct Group {
  const char* code;
  std::initializer_list<const char*> words;
};

// The code of the first group holding a word equal to the text, or nullptr.
const char* lookup(std::string_view text, std::initializer_list<Group> groups) {
  // The text must equal a word completely, so "balans 2020" does not match "balans". Rows are
  // tried from top to bottom: a word put in two rows gets the code of the upper one.
  for (const auto& g : groups)
    for (const char* w : g.words)
      if (EqualsNoCase(text, w)) return g.code;
  return nullptr;
}

}  // namespace

// An entry such as "balans, activa" is one text with a comma in it, not two words. The input is
// not trimmed here.
std::string sGrootboeksoort(std::string_view kind) {
  const char* code = lookup(
      kind, {
                {"B", {"b", "blns", "balan", "bal", "activa", "passiva", "balansrekening", "balans", "debiteur",
                       "crediteur", "balans, activa", "balans, passiva", "debiteuren", "crediteuren"}},
                {"P", {"w",         "w&v",       "v/w",    "v w",       "kosten",          "opbrengsten",
                       "resultatenrekening",    "avw",    "winst en verlies", "winst & verlies", "resultaat",
                       "p",         "wenv",      "resultaten", "r",       "verli",           "vw",
                       "v&w",       "baten",     "v/w, kosten", "v/w, omzet", "verlies/winst", "I",
                       "verlies winst"}},
                {"M", {"m"}},
            });
  return code ? code : std::string(kind);
}

// The letters cross over: "d" gives "C" and "c" gives "S". Apply it once to a source text, because
// a stored "C" fed in again would become "S", and a stored "S" would become "B".
std::string sRelatiesoort(std::string_view kind) {
  const char* code = lookup(kind, {{"C", {"d", "deb", "debiteur"}}, {"S", {"c", "cred", "crediteur"}}});
  return code ? code : "B";
}

std::string sLand(std::string_view country) {
  // Two characters are taken as a code already and come back as they are: "nl" stays in small
  // letters, and the pair is not checked against the table. Characters are counted, not bytes, and
  // before any trimming.
  if (sorvex::CharCount(country) == 2) return std::string(country);
  const std::string key = sorvex::Trim(NonASCIIReplace(sorvex::ToLowerUtf8(country)));
  // Since only whole texts match, damaged spellings need entries of their own: a lost or replaced
  // last letter ("belgi", "belgi?"), a lost first letter ("etherlands"), or a name cut at 15
  // characters ("united states o", "verenigd konink").
  const char* code = lookup(
      key, {
               {"AF", {"afghanistan"}},
               {"AL", {"albanie", "albani", "albani?", "albania"}},
               {"DZ", {"algerije", "algeria"}},
               {"AD", {"andorra"}},
               {"AO", {"angola"}},
               {"AR", {"argentinie", "argentina"}},
               {"AW", {"aruba"}},
               {"AU", {"australie", "australia", "australi?"}},
               {"AZ", {"azerbeidzjan", "azerbaijan"}},
               {"BH", {"bahrain"}},
               {"BE", {"belgie", "belgi", "belgi?", "belgium"}},
               {"CA", {"canada"}},
               {"CN", {"china", "people's republic of china"}},
               {"DK", {"denemarken", "denmark"}},
               {"DE", {"duitsland", "germany"}},
               {"EG", {"egypt", "egypte"}},
               {"FI", {"finland"}},
               {"FR", {"frankrijk", "france", "rankrijk"}},
               {"GR", {"griekenland"}},
               {"HK", {"hong kong", "hongkong"}},
               {"HU", {"hongarije"}},
               {"IE", {"ierland"}},
               {"IN", {"india"}},
               {"IT", {"italie", "itali", "itali?", "italy"}},
               {"JO", {"jordanie", "jordani?"}},
               {"LT", {"litouwen"}},
               {"LU", {"luxemburg"}},
               {"NL", {"nederland", "netherlands", "etherlands"}},
               {"NP", {"nepal"}},
               {"NO", {"noorwegen"}},
               {"AT", {"austria", "oostenrijk"}},
               {"PL", {"polen"}},
               {"PT", {"portugal"}},
               {"PR", {"puerto rico"}},
               {"QA", {"quatar"}},
               {"SG", {"singapore"}},
               {"SK", {"slowakije"}},
               {"ES", {"spanje", "spain"}},
               {"TW", {"taiwan"}},
               {"TH", {"thailand"}},
               {"CZ", {"tsjechi", "tsjechi?"}},
               {"RO", {"roemenie", "roemeni", "roemeni?"}},
               {"VE", {"venezuela"}},
               {"GB", {"verenigd koninkrijk", "united kingdom", "engeland", "verenigd konink"}},
               {"US", {"verenigde staten", "united states o", "united states", "verenigde state",
                       "verenigde staten van amerika"}},
               {"AE", {"verenigde arabische emiraten", "unie van Arabis", "united arab emirates"}},
               {"KR", {"zuid-korea", "south-korea"}},
               {"SE", {"zweden"}},
               {"CH", {"zwitserland", "switzerland"}},
           });
  // The fallback is the text as it came in, not the key, so an unlisted country keeps its
  // capitals, accents and blanks.
  return code ? code : std::string(country);
}

std::string sDagboektype(std::string_view kind) {
  // Goes before everything else, so that "Beginbalans bank" is an opening balance and not a bank
  // journal.
  if (ContainsNoCase(kind, "beginbalans")) return "O";
  // Whole texts go before the substring tests below: "goederen memoriaal" gives "G" here, while
  // its "memo" would make it "M" further down.
  if (const char* code = lookup(
          kind, {
                    {"C", {"kas", "c", "kasboek"}},
                    {"S", {"verkoop", "verkoopboek", "verkoopboek contant", "sale", "s", "verkoopfactuur",
                           "verkoop/debiteuren", "debiteuren", "verkopen"}},
                    {"O", {"begin balans", "o"}},
                    {"B", {"bank", "giro", "bankboek", "financieel", "b", "giroboek", "bankafschrift"}},
                    {"P", {"inkoop", "inkoopboek", "inkopen", "pchs", "p", "inkoopfactuur", "inkoop/crediteuren",
                           "crediteuren"}},
                    {"M", {"memo", "memoriaal", "journaalposten", "vaste activa", "afschrijvingen", "mem", "m",
                           "algemeen"}},
                    {"G", {"goederen memoriaal", "g"}},
                    {"Y", {"y", "salaris", "loon", "loon journaal", "salarissen"}},
                }))
    return code;
  // From here on a part of the text is enough, as in "Rabobank 123". The bank names come before
  // "kas", so a text holding both becomes "B".
  if (ContainsNoCase(kind, "giro") || ContainsNoCase(kind, "abn amro") || ContainsNoCase(kind, "rabobank") ||
      ContainsNoCase(kind, "bankrekening"))
    return "B";
  // The bank ING only in capitals, and only at the first "ing" of the text:
  // "Boekingen ING" is not a bank journal.
  if (const auto p = sorvex::FindNoCase(kind, "ing"); p != std::string_view::npos && kind.substr(p, 3) == "ING")
    return "B";
  // Tested before the purchase words: "Inkoopboek kas" is a cash journal.
  if (ContainsNoCase(kind, "kas")) return "C";
  if (ContainsNoCase(kind, "inkoopboek") || ContainsNoCase(kind, "inkoopfacturen") ||
      ContainsNoCase(kind, "inkopen"))
    return "P";
  if (ContainsNoCase(kind, "journaalpost") || ContainsNoCase(kind, "memo") || ContainsNoCase(kind, "afboeken"))
    return "M";
  return "Z";
}

// Codes are compared as text, so the leading zero counts: "03" has a label and "3" has none.
// Labels are returned exactly as written in the table, including a leading blank.
std::string sXASlooncomponent(std::string_view code) {
  static constexpr std::pair<const char*, const char*> kLabels[] = {
      {"03", "Loon in geld"},
      {"04", "Loon anders dan in geld"},
      {"05", "Fooien en uitk."},
      {"07", "Aftrekposten"},
      {"08", "loon tbv wrknrs verz."},
      {"09", "loon tbv loonh."},
      {"10", "Loon anders, alleen tbv LB/ZFW"},
      {"11", "Ingehouden premie WW"},
      {"12", " loon voor zorgverzek"},
      {"13", "loon uitsl. tbv LB"},
      {"14", "loon voor LB"},
      {"15", "ingh. loonbelasting"},
      {"16", "ingh. bijdrage Zvw"},
      {"18", "verr. arbeidskrt"},
      {"19", "Levensloopverlofkrt"},
      {"50", "Netto uitkeringen"},
      {"51", "Netto inhoudingen"},
      {"52", "Loonbetalingen"},
      {"60", "Gewerkte uren"},
      {"99", "Overige"},
  };
  for (const auto& [c, label] : kLabels)
    if (EqualsNoCase(code, c)) return label;
  return {};
}

}  // namespace DeclaratiesADF

