#pragma once
// Writes a synthetic, valid XAF 2.0 file of any size: header, a ledger,
// relations with addresses, and journals of balanced transactions whose
// lines carry both amount columns (one of them zero, as the Banana software
// writes them), relations, dimensions, VAT and foreign currency. In the
// ordinary form one credit in sixteen is written as a negative debit; with
// negative credits every credit is written with a minus
// beside a zero debit. Deterministic: the same arguments give the same file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "xaf40_generator.h"

namespace sorvex::bench {

inline GeneratedXaf GenerateXaf20(const std::string& path, std::int64_t lines, bool negativeCredits = false) {
  GeneratedXaf g;
  XafWriter out(path);
  ElementWriter w(out, "");
  std::uint64_t state = 0x243F6A8885A308D3ULL;
  const auto rnd = [&state](std::int64_t n) {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<std::int64_t>((state * 0x2545F4914F6CDD1DULL) % static_cast<std::uint64_t>(n));
  };
  const std::int64_t relations = std::clamp<std::int64_t>(lines / 40, 10, 40000);
  constexpr int kAccounts = 250;
  constexpr const char* kTexts[] = {"Verkoop artikelen", "Inkoop Caf\xC3\xA9 De Kroon", "Huur &amp; servicekosten",
                                    "Bankafschrift", "Loonkosten &lt;periode&gt;"};

  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n");
  w.open(1, "header");
  w.field(2, "auditfileVersion", "CLAIR2.00.00");
  w.field(2, "companyID", "99998888");
  w.field(2, "taxRegistrationNr", "NL000099998B57");
  w.field(2, "companyName", "Generator &amp; Co B.V.");
  w.field(2, "companyAddress", "Kanaalweg 1");
  w.field(2, "companyCity", "Utrecht");
  w.field(2, "companyPostalCode", "3526KL");
  w.field(2, "fiscalYear", "2024");
  w.field(2, "startDate", "2024-01-01");
  w.field(2, "endDate", "2024-12-31");
  w.field(2, "currencyCode", "EUR");
  w.field(2, "dateCreated", "2025-02-01");
  w.field(2, "productID", "Sorvex generator");
  w.field(2, "productVersion", "1");
  w.close(1, "header");
  w.open(1, "generalLedger");
  for (int a = 0; a < kAccounts; ++a) {
    w.open(2, "ledgerAccount");
    w.field(3, "accountID", 1000 + a * 10);
    w.field(3, "accountDesc", "Rekening " + std::to_string(a));
    w.field(3, "accountType", a < 120 ? "Balans" : "Resultaat");
    w.field(3, "leadCode", 100 + a / 10);
    w.close(2, "ledgerAccount");
  }
  w.close(1, "generalLedger");
  w.open(1, "customersSuppliers");
  for (std::int64_t r = 1; r <= relations; ++r) {
    w.open(2, "customerSupplier");
    w.field(3, "custSupID", "R" + std::to_string(r));
    w.field(3, "type", r % 2 ? "Debiteur" : "Crediteur");
    w.field(3, "companyName", "Relatie " + std::to_string(r) + (r % 7 == 0 ? " &amp; Zonen" : ""));
    w.open(3, "streetAddress");
    w.field(4, "address", "Straat " + std::to_string(r));
    w.field(4, "city", r % 5 == 0 ? "Li\xC3\xA8ge" : "Plaats");
    w.field(4, "postalCode", "1234AB");
    w.field(4, "country", r % 5 == 0 ? "BE" : "NL");
    w.close(3, "streetAddress");
    w.close(2, "customerSupplier");
  }
  w.close(1, "customersSuppliers");

  w.open(1, "transactions");
  // Two to five lines a transaction by its number (never leaving a single
  // line for the journal's end), so that numberEntries is known first.
  const std::int64_t perJournal = std::max<std::int64_t>(1, lines / 8);
  const auto linesOf = [&](std::int64_t nr, std::int64_t done) {
    const std::int64_t journalEnd = std::min(lines, (done / perJournal + 1) * perJournal);
    const std::int64_t remaining = journalEnd - done;
    std::int64_t n = std::min<std::int64_t>(2 + nr % 4, remaining);
    if (remaining - n == 1) ++n;
    return n;
  };
  std::int64_t transactions = 0;
  for (std::int64_t done = 0; done < lines; ++transactions) done += linesOf(transactions + 1, done);
  w.field(2, "numberEntries", transactions);
  w.field(2, "totalDebit", "0.00");
  w.field(2, "totalCredit", "0.00");
  std::int64_t trNr = 0;
  while (g.trLines < lines) {
    const std::int64_t journal = g.trLines / perJournal;
    const std::int64_t journalEnd = std::min(lines, (journal + 1) * perJournal);
    w.open(2, "journal");
    w.field(3, "journalID", "J" + std::to_string(journal));
    w.field(3, "description", "Dagboek " + std::to_string(journal));
    w.field(3, "type", journal % 2 ? "Verkoop" : "Memoriaal");
    while (g.trLines < journalEnd) {
      ++trNr;
      const std::int64_t n = linesOf(trNr, g.trLines);
      const std::int64_t period = 1 + rnd(12);
      const char tens = static_cast<char>('1' + rnd(2));
      const char ones = static_cast<char>('1' + rnd(9));
      const std::string date =
          std::string("2024-") + (period < 10 ? "0" : "") + std::to_string(period) + "-" + tens + ones;
      const char* text = kTexts[rnd(5)];
      w.open(3, "transaction");
      w.field(4, "transactionID", trNr);
      w.field(4, "description", text);
      w.field(4, "period", period);
      w.field(4, "transactionDate", date);
      w.field(4, "sourceID", "S" + std::to_string(rnd(20)));
      BalancedLines amounts(g);
      for (std::int64_t l = 0; l < n; ++l) {
        const auto [cents, debit] = amounts.next(l, n, rnd);
        // In the ordinary form a credit may be written as a negative debit,
        // the same booking (a minus in the credit column would show the
        // other convention).
        const bool turned = rnd(16) == 0 && !negativeCredits && !debit;
        const bool inDebit = turned ? !debit : debit;
        const std::string amount = (turned || (negativeCredits && !debit) ? "-" : "") + Cents(cents);
        w.open(3, "line");
        w.field(4, "recordID", l + 1);
        w.field(4, "accountID", 1000 + rnd(kAccounts) * 10);
        if (l == 0) w.field(4, "custSupID", "R" + std::to_string(1 + rnd(relations)));
        w.field(4, "documentID", "D" + std::to_string(trNr));
        w.field(4, "effectiveDate", date);
        w.field(4, "description", std::string(text) + " " + std::to_string(l));
        w.field(4, "debitAmount", inDebit ? amount : "0.00");
        w.field(4, "creditAmount", inDebit ? "0.00" : amount);
        if (rnd(4) == 0) {
          w.field(4, "costDesc", "K" + std::to_string(rnd(10)));
          w.field(4, "productDesc", "P" + std::to_string(rnd(50)));
          w.field(4, "projectDesc", "PR" + std::to_string(rnd(30)));
        }
        if (l == 1) {
          w.open(4, "vat");
          w.field(5, "vatCode", "H21");
          w.field(5, "vatPercentage", "21.00");
          w.field(5, "vatAmount", Cents(cents * 21 / 100));
          w.close(4, "vat");
        }
        if (rnd(20) == 0) {
          w.open(4, "currency");
          w.field(5, "currencyCode", "USD");
          w.field(5, "currencyDebitAmount", inDebit ? Cents(cents * 108 / 100) : "0.00");
          w.field(5, "currencyCreditAmount", inDebit ? "0.00" : Cents(cents * 108 / 100));
          w.close(4, "currency");
        }
        w.close(3, "line");
        ++g.trLines;
      }
      w.close(3, "transaction");
    }
    w.close(2, "journal");
  }
  w.close(1, "transactions");
  w.raw("</auditfile>\n");
  out.close();
  g.bytes = out.bytes();
  return g;
}

}  // namespace sorvex::bench
