#pragma once
// The fixed-width flat audit file (CLAIR 1.00.00): one header record on the
// first line, then one journal-line record per line. Positions are 1-based
// and count characters (code points), never bytes.
#include <cstddef>
#include <string_view>

namespace sorvex::clair {

struct Field {
  std::size_t start;  // 1-based character position
  std::size_t width;  // characters
};

inline constexpr std::string_view kVersionMark = "CLAIR1.00.00";
// Every line is composed in a buffer of this many bytes: the record, then
// NUL bytes up to the end, then CR LF.
inline constexpr std::size_t kLineBufferBytes = 510;
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::size_t kHeaderLength = 274;
inline constexpr std::size_t kLineLength = 496;
// A line holds at most a buffer's worth of characters, each in at most four
// bytes of UTF-8; a longer one is no line of this format.
inline constexpr std::size_t kMaxLineBytes = 4 * kLineBufferBytes;
// A journal line shorter than this lacks part of its amounts.
inline constexpr std::size_t kShortLine = 316;

inline constexpr std::string_view kUnknownJournal = "UNKNOWN";
inline constexpr std::string_view kUnknownJournalDesc = "Onbekend / geen dagboek omschrijving";
inline constexpr std::string_view kCompanyAddressID = "****";
inline constexpr std::string_view kZeroAmount = "0,00";
inline constexpr std::string_view kUnitRate = "1,000000";

namespace header {
inline constexpr Field kSoftware{13, 50};
inline constexpr Field kCompanyIdent{63, 20};
inline constexpr Field kFiscalYear{83, 15};
inline constexpr Field kTaxRegIdent{98, 15};
inline constexpr Field kCompanyName{113, 50};
inline constexpr Field kStreet{163, 30};
inline constexpr Field kCity{193, 30};
inline constexpr Field kLineCount{223, 10};
inline constexpr Field kDateCreated{233, 10};
inline constexpr Field kDebitTotal{243, 16};
inline constexpr Field kCreditTotal{259, 16};
}  // namespace header

namespace line {
inline constexpr Field kJournal{1, 20};
inline constexpr Field kJournalDesc{21, 30};
inline constexpr Field kPeriod{51, 5};
inline constexpr Field kTransaction{56, 10};
inline constexpr Field kLineNumber{66, 5};
inline constexpr Field kFiller1{71, 20};
inline constexpr Field kDate{91, 10};
inline constexpr Field kAccount{101, 15};
inline constexpr Field kAccountType{116, 5};
inline constexpr Field kLeadCode{121, 15};
inline constexpr Field kAccountDesc{136, 30};
inline constexpr Field kEffDate{166, 10};
inline constexpr Field kDocRef{176, 15};
inline constexpr Field kFiller2{191, 20};
inline constexpr Field kCostCentre{211, 15};
inline constexpr Field kProject{226, 15};
inline constexpr Field kProduct{241, 15};
inline constexpr Field kDescription{256, 30};
inline constexpr Field kDebit{286, 16};
inline constexpr Field kCredit{302, 16};
inline constexpr Field kVat{318, 5};
inline constexpr Field kCurrency{323, 10};
inline constexpr Field kRate{333, 13};
inline constexpr Field kRelation{346, 15};
inline constexpr Field kRelationKind{361, 5};
inline constexpr Field kRelationTax{366, 16};
inline constexpr Field kRelationName{382, 30};
inline constexpr Field kRelationStreet{412, 30};
inline constexpr Field kRelationPostal{442, 10};
inline constexpr Field kRelationCity{452, 30};
inline constexpr Field kRelationCountry{482, 15};
}  // namespace line

}  // namespace sorvex::clair
