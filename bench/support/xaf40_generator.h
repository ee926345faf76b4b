/*
 * Streams the file in one pass: first the master data, whose IDs follow plain formulas, then
 * random journals, transactions and lines that refer to those IDs. Tags go through ElementWriter,
 * which adds indent and prefix, into the XafWriter that buffers the text. Amounts come from
 * BalancedLines, which also keeps the totals. Opening and closing tags are paired by the order of
 * the calls alone. Each transaction is fitted to the room left in its journal, so the number of
 * lines written equals the number asked for.
 */
#pragma once
// Writes a synthetic, valid XAF 4.0 file of any size: header with RGS
// version, company with its address, relations with opening and closing
// balances and addresses, a ledger with RGS codes, VAT codes, periods, an
// opening balance, and journals of balanced transactions whose lines carry
// relations, dimensions (cost, product, project), settlement dates, VAT,
// foreign currency, some negative amounts, accented letters and entities.
// Every element name can carry a prefix. Deterministic: the same arguments
// give the same file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "xaf32_generator.h"

namespace sorvex::bench {

// Elements of an XAF file, indented by tabs, every name with the prefix.
class ElementWriter {
 public:
  // The colon is stored with the prefix, so an empty prefix adds nothing: "a" leads to a:header,
  // "" to header. The writer is held by reference and must outlive this object.
  ElementWriter(XafWriter& out, const std::string& prefix) : out_(out), prefix_(prefix.empty() ? "" : prefix + ":") {}

  // Adds no indent, prefix or line end; the caller supplies them where needed, as for the root
  // element.
  void raw(const std::string& s) { out_ << s; }
  // Nothing remembers which elements are open: the caller must close each with the same depth and
  // tag, innermost first.
  void open(int depth, std::string_view tag) { out_ << indent(depth) + "<" + prefix_ + std::string(tag) + ">\n"; }
  void close(int depth, std::string_view tag) { out_ << indent(depth) + "</" + prefix_ + std::string(tag) + ">\n"; }
  // An element with text (written as given: entities stay entities).
  void field(int depth, std::string_view tag, const std::string& text) {
    const std::string name = prefix_ + std::string(tag);
    out_ << indent(depth) + "<" + name + ">" + text + "</" + name + ">\n";
  }
  // Also takes the int arguments used below, which widen to 64 bits. Amounts in cents must go
  // through Cents first, or they would appear without a decimal point.
  void field(int depth, std::string_view tag, std::int64_t n) { field(depth, tag, std::to_string(n)); }
  // Includes the colon, unlike the prefix given to the constructor.
  const std::string& prefix() const { return prefix_; }

 private:
  static std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth), '\t'); }
  XafWriter& out_;
  std::string prefix_;
};

// The prefix is given without a colon. With zero lines the file still has its master data and
// opening balance, but no journals.
inline GeneratedXaf GenerateXaf40(const std::string& path, std::int64_t lines, const std::string& prefix = "") {
  constexpr std::string_view kNs =
      "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";
  GeneratedXaf g;
  XafWriter out(path);
  ElementWriter w(out, prefix);
  // Must not be zero, as the shifts and xors would then never leave zero.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  // Gives 0 to n - 1 for n above zero. The remainder is taken unsigned, since a signed one could
  // be negative. A draw added or moved changes the values drawn after it.
  const auto rnd = [&state](std::int64_t n) {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<std::int64_t>((state * 0x2545F4914F6CDD1DULL) % static_cast<std::uint64_t>(n));
  };
  // One relation per 40 lines within the bounds: 200 lines give 10, 100,000 lines give 2,500.
  const std::int64_t relations = std::clamp<std::int64_t>(lines / 40, 10, 40000);
  constexpr int kAccounts = 250;
  // The a % 7 that hands out these codes in turn must follow the length of the array, as must the
  // rnd(6) for the texts below.
  constexpr const char* kRgs[] = {"BLimKas", "BLimBan", "BVorDeb", "BSchCre", "WOmzNop", "WBedKan", "WBedHui"};
  constexpr const char* kTexts[] = {"Verkoop artikelen", "Inkoop Caf\xC3\xA9 De Kroon", "Huur &amp; servicekosten",
                                    "Cre\xC3\xAB" "ditnota \xE2\x82\xAC correctie", "Bankafschrift",
                                    "Loonkosten &lt;periode&gt;"};

  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<");
  // The root needs the prefix in two forms, with its colon in the tag and without it in the
  // namespace declaration. Prefix "a" gives a:auditfile with xmlns:a; an empty one gives auditfile
  // with a plain xmlns.
  w.raw(w.prefix());
  w.raw("auditfile xmlns");
  if (!prefix.empty()) w.raw(":" + prefix);
  w.raw("=\"");
  w.raw(std::string(kNs));
  w.raw("\">\n");
  w.open(1, "header");
  w.field(2, "fiscalYear", "2024");
  w.field(2, "startDate", "2024-01-01");
  w.field(2, "endDate", "2024-12-31");
  w.field(2, "curCode", "EUR");
  w.field(2, "dateCreated", "2025-02-01");
  w.field(2, "softwareDesc", "Sorvex generator");
  w.field(2, "softwareVersion", "1");
  w.field(2, "RGSVersion", "3.7");
  w.close(1, "header");
  w.open(1, "company");
  w.field(2, "Commercenr", "99998888");
  w.field(2, "companyName", "Generator &amp; Co B.V.");
  w.field(2, "taxRegistrationCountry", "NL");
  w.field(2, "taxRegIdent", "NL000099998B57");
  w.open(2, "streetAddress");
  w.field(3, "streetname", "Kanaalweg");
  w.field(3, "number", "1");
  w.field(3, "city", "Utrecht");
  w.field(3, "postalCode", "3526KL");
  w.field(3, "country", "NL");
  w.close(2, "streetAddress");

  w.open(2, "customersSuppliers");
  for (std::int64_t r = 1; r <= relations; ++r) {
    w.open(3, "customerSupplier");
    w.field(4, "custSupID", "R" + std::to_string(r));
    w.field(4, "custSupName", "Relatie " + std::to_string(r) + (r % 7 == 0 ? " &amp; Zonen" : ""));
    // Multiples of three are tested first, so relations 1 to 6 get C, S, B, S, C, B.
    w.field(4, "custSupTp", r % 3 == 0 ? "B" : (r % 2 ? "C" : "S"));
    // From 0.00 to 9999.99. The closing balance is a separate draw; neither is derived from the
    // journals.
    w.field(4, "opBalDesc", Cents(rnd(1000000)));
    w.field(4, "opBalTp", r % 2 ? "D" : "C");
    w.field(4, "clBalDesc", Cents(rnd(1000000)));
    w.field(4, "clBalTp", r % 2 ? "D" : "C");
    w.open(4, "streetAddress");
    w.field(5, "streetname", "Straat " + std::to_string(r));
    w.field(5, "city", r % 5 == 0 ? "Li\xC3\xA8ge" : "Plaats");
    w.field(5, "country", r % 5 == 0 ? "BE" : "NL");
    w.close(4, "streetAddress");
    w.close(3, "customerSupplier");
  }
  w.close(2, "customersSuppliers");

  w.open(2, "generalLedger");
  // Accounts 1000 to 3490 in steps of 10. The fixed accounts 1300, 1800 and 1810 used below are
  // among them, which needs kAccounts to be at least 82.
  for (int a = 0; a < kAccounts; ++a) {
    w.open(3, "ledgerAccount");
    w.field(4, "accID", 1000 + a * 10);
    w.field(4, "accDesc", "Rekening " + std::to_string(a));
    w.field(4, "accTp", a < 120 ? "B" : "P");
    w.field(4, "RGScode", kRgs[a % 7]);
    w.close(3, "ledgerAccount");
  }
  w.close(2, "generalLedger");
  w.open(2, "vatCodes");
  for (const char* id : {"H21", "L9"}) {
    w.open(3, "vatCode");
    w.field(4, "vatID", id);
    w.field(4, "vatDesc", std::string("BTW ") + id);
    w.field(4, "vatToPayAccID", "1800");
    w.field(4, "vatToClaimAccID", "1810");
    w.close(3, "vatCode");
  }
  w.close(2, "vatCodes");
  w.open(2, "periods");
  for (int p = 1; p <= 12; ++p) {
    w.open(3, "period");
    w.field(4, "periodNumber", p);
    w.field(4, "startDatePeriod", std::string("2024-") + (p < 10 ? "0" : "") + std::to_string(p) + "-01");
    w.field(4, "endDatePeriod", std::string("2024-") + (p < 10 ? "0" : "") + std::to_string(p) + "-28");
    w.close(3, "period");
  }
  w.close(2, "periods");

  // Must stay even, as the totals count half the lines on each side: 20 lines of 1000.00 make
  // 20000.00. With 41 there would be 21 debit lines and still a total for 20.
  constexpr int kObLines = 40;
  w.open(2, "openingBalance");
  w.field(3, "linesCount", kObLines);
  w.field(3, "totalDebit", Cents(kObLines / 2 * 100000));
  w.field(3, "totalCredit", Cents(kObLines / 2 * 100000));
  for (int i = 0; i < kObLines; ++i, ++g.obLines) {
    w.open(3, "obLine");
    w.field(4, "nr", i + 1);
    // The remainder keeps the opening balance on the first 120 accounts, those of type B.
    w.field(4, "accID", 1000 + (i % 120) * 10);
    w.field(4, "amnt", "1000.00");
    w.field(4, "amntTp", i % 2 ? "C" : "D");
    w.close(3, "obLine");
  }
  w.close(2, "openingBalance");

  w.open(2, "transactions");
  // Stands before the lines it counts, so it comes from the argument; the loops below must write
  // exactly that many.
  w.field(3, "linesCount", lines);
  w.field(3, "totalDebit", "0");
  w.field(3, "totalCredit", "0");
  std::int64_t trNr = 0;
  // At least 1, as it is a divisor below. A remainder becomes a ninth journal or more: 1,001 lines
  // give J0 to J7 of 125 lines and J8 with one.
  const std::int64_t perJournal = std::max<std::int64_t>(1, lines / 8);
  while (g.trLines < lines) {
    const std::int64_t journal = g.trLines / perJournal;
    const std::int64_t journalEnd = std::min(lines, (journal + 1) * perJournal);
    w.open(3, "journal");
    w.field(4, "jrnID", "J" + std::to_string(journal));
    w.field(4, "desc", "Dagboek " + std::to_string(journal));
    w.field(4, "jrnTp", journal % 2 ? "S" : "G");
    if (journal % 2) w.field(4, "offsetAccID", "1300");
    while (g.trLines < journalEnd) {
      ++trNr;
      // Two to five lines, never leaving a single line for the journal's end
      // (a last single line is a balanced 0.00).
      const std::int64_t remaining = journalEnd - g.trLines;
      std::int64_t n = std::min<std::int64_t>(2 + rnd(4), remaining);
      // With 3 left and 2 drawn n becomes 3; with 6 left and 5 drawn it becomes 6. So n is 1 only
      // where the whole journal has one line.
      if (remaining - n == 1) ++n;
      const std::int64_t period = 1 + rnd(12);
      // Days run from 11 to 29. The 29th can fall in February, which fits because 2024 is a leap
      // year; another year may need a lower limit.
      const std::string date = std::string("2024-") + (period < 10 ? "0" : "") + std::to_string(period) + "-" +
                               static_cast<char>('1' + rnd(2)) + static_cast<char>('1' + rnd(9));
      const char* text = kTexts[rnd(6)];
      w.open(4, "transaction");
      w.field(5, "nr", trNr);
      w.field(5, "desc", text);
      w.field(5, "periodNumber", period);
      w.field(5, "trDt", date);
      w.field(5, "Source", "S" + std::to_string(rnd(20)));
      w.field(5, "User", "U" + std::to_string(rnd(5)));
      BalancedLines amounts(g);
      for (std::int64_t l = 0; l < n; ++l) {
        // The totals in g are raised here, on the side of the booking, before the line may be
        // turned to the other side. They do not depend on how it is written.
        const auto [cents, debit] = amounts.next(l, n, rnd);
        // One line in sixteen is written as a negative amount on the other
        // side, which reads as the same booking.
        const bool negative = rnd(16) == 0;
        // A debit of 12.50 that is turned appears as -12.50 with type C.
        const bool writtenDebit = negative ? !debit : debit;
        w.open(5, "trLine");
        w.field(6, "nr", l + 1);
        w.field(6, "accID", 1000 + rnd(kAccounts) * 10);
        w.field(6, "docRef", "D" + std::to_string(trNr));
        w.field(6, "effDate", date);
        if (l == 0) w.field(6, "settDate", date);
        w.field(6, "desc", std::string(text) + " " + std::to_string(l));
        w.field(6, "amnt", (negative ? "-" : "") + Cents(cents));
        w.field(6, "amntTp", writtenDebit ? "D" : "C");
        if (l == 0) {
          // The draw covers R1 up to the last relation written above, so the reference has a
          // target.
          w.field(6, "custSupID", "R" + std::to_string(1 + rnd(relations)));
          w.field(6, "invRef", "F" + std::to_string(trNr));
        }
        // About one line in four. The three inner draws happen only then, so this outcome also
        // shifts the random values that follow.
        if (rnd(4) == 0) {
          w.field(6, "cost", "K" + std::to_string(rnd(10)));
          w.field(6, "product", "P" + std::to_string(rnd(50)));
          w.field(6, "project", "PR" + std::to_string(rnd(30)));
        }
        if (l == 1) {
          w.open(6, "vat");
          w.field(7, "vatID", "H21");
          w.field(7, "vatPerc", "21.000");
          // Here the amount is taken as excluding tax, unlike in GenerateXaf32: 100.00 gives
          // 21.00, rounded down to the cent.
          w.field(7, "vatAmnt", Cents(cents * 21 / 100));
          w.field(7, "vatAmntTp", writtenDebit ? "D" : "C");
          w.close(6, "vat");
        }
        if (rnd(20) == 0) {
          w.open(6, "currency");
          w.field(7, "curCode", "USD");
          // Multiplied before dividing, since 108 / 100 alone is 1 in integers: 50.00 gives 54.00.
          w.field(7, "curAmnt", Cents(cents * 108 / 100));
          w.close(6, "currency");
        }
        w.close(5, "trLine");
        // The loops end on this count and the journal number is derived from it, so it must rise
        // once per line written.
        ++g.trLines;
      }
      w.close(4, "transaction");
    }
    w.close(3, "journal");
  }
  w.close(2, "transactions");
  w.close(1, "company");
  w.raw("</" + w.prefix() + "auditfile>\n");
  // Writes out the rest of the buffer and reports a failure as an exception. bytes() still works
  // afterwards, as the writer keeps its count.
  out.close();
  g.bytes = out.bytes();
  return g;
}

}  // namespace sorvex::bench
