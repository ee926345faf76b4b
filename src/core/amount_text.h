#pragma once
// The one reading of an amount (or other decimal number) from an input file.
// A file's amount is a decimal number with a decimal point; what is not is
// either repaired (a plain decimal comma, an exponent) or refused, and the
// reader says so: a value is never changed without a word.
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

struct AmountReading {
  enum class Kind {
    Empty,     // nothing but blanks: no value
    Number,    // a decimal number; `text` is its plain form
    Repaired,  // read as `text`, but written otherwise in the file
    Refused,   // not a number that can be taken: no value is stored
  };
  Kind kind = Kind::Empty;
  // The number as stored: an optional "-", digits, optionally "." and
  // digits ("12,50" gives "12.50", "+.5" gives "0.5"). Empty unless the kind
  // is Number or Repaired.
  std::string text;
  // Why a value was repaired or refused (Dutch, for the error report).
  std::string_view reason;
};

// Blanks around the text are ignored. Accepted as they stand: an optional
// sign, digits with an optional "." and decimals. Repaired: one decimal
// comma followed by one or two digits and nothing else ("12,50"); exponent
// notation with a result below 10^15. Refused: everything else, among which
// grouping separators ("1.234,56", "1,234.56"), a comma followed by three
// digits ("1,234": thousands or decimals?), "NaN", "abc", numbers out of
// range ("1e309") and numbers with more digits than a stored number keeps.
AmountReading ReadAmount(std::string_view raw);

// ReadAmount, and where it refuses a number whose grouping leaves no doubt
// which sign is the decimal one, that number as Repaired: digits grouped in
// threes by one sign and followed by the other with the decimals
// ("1.050,00", "-1,050.5"), or grouped more than once without decimals
// ("1.050.000"). "1.050" and "1,050" stay refused: either sign could be the
// decimal one. Spaced groups are read as ReadSpaceGroupedAmount reads them.
AmountReading ReadGroupedAmount(std::string_view raw);

// The number with the spaces that group its whole digits in threes taken out:
// an optional sign, one to three digits, then one or more groups of a space
// and three digits, then optionally "." or "," and decimals ("1 050,00",
// "-12 345 678.9", "1 050"). A no-break space (U+00A0) or narrow no-break
// space (U+202F) may stand for the space, the same one between all groups.
// Nothing when the text is not so written; blanks around it are ignored.
std::optional<std::string> WithoutSpaceGroups(std::string_view raw);

// ReadAmount, and where it refuses a number grouped by spaces as
// WithoutSpaceGroups takes them, that number as Repaired: a space can be no
// decimal sign, so whichever of "." and "," follows the groups is.
AmountReading ReadSpaceGroupedAmount(std::string_view raw);

// An amount as people type it in a spreadsheet or CSV file, Dutch or
// English: "1.234,56", "1,234.56", "12,5", "-2,5", "100-", "(100)", a
// currency sign or code before or after ("€ 12,50", "12.50 EUR"). Grouping
// must come in threes; a single separator followed by exactly three digits
// after one to three leading digits ("1.234", "1,234") could be either and
// is refused, as is everything that is no number. Kind is Number (the
// plain stored form in `text`), Empty or Refused.
AmountReading ReadUserAmount(std::string_view raw);

// A number as a Dutch user types it in a field of the program (a filter
// condition, a range, a count, a threshold): the comma is the decimal sign,
// a dot before a group of exactly three digits groups thousands ("1.000" is
// one thousand, "1.000.000,50" a million and a half euro cent more), blanks
// may group thousands too ("10 000"). A dot before any other number of
// digits can only be a decimal point ("1.5", "12.34"), and a text with both
// signs takes the last one for the decimal sign. "1,000" could be one
// (Dutch) or a thousand (English) and is refused with
// kTypedNumberAmbiguous; a sign, brackets or a currency are taken as
// ReadUserAmount takes them. Kind is Number, Empty or Refused.
AmountReading ReadTypedNumber(std::string_view raw);
inline constexpr std::string_view kTypedNumberAmbiguous = "duizendtal of decimalen is niet zeker";

// The ways to write a number that ReadTypedNumber refused as ambiguous, for
// a message: "schrijf 1000 of 1.000 voor duizendtallen, of 1,0 voor het
// getal met decimalen".
std::string TypedNumberAdvice(std::string_view raw);

// The form of a stored number (a point, no grouping) that ReadTypedNumber
// reads back as the same number: "1234.5" gives "1234,5", "1.234" gives
// "1,2340" (three decimals alone would be ambiguous).
std::string TypedNumberForm(std::string_view plain);

}  // namespace sorvex
