/*
 * Builds a file of made-up bookings as one stream of text, from front to back, and returns what it
 * counted on the way. GenerateXaf32 sends each piece through XafWriter, which gathers text in a
 * buffer and writes it in blocks, while BalancedLines picks the amounts and adds them to the
 * totals in GeneratedXaf. Nothing already written is revisited. The number of lines written so far
 * steers the loops and the journal numbers. The helpers for output, amounts and balancing also
 * serve the generators of the other formats.
 */
#pragma once
// Writes a synthetic, valid XAF 3.2 file of any size: header, company with
// addresses, relations with bank accounts, a ledger, VAT codes, periods, an
// opening balance, journals of balanced transactions (some lines with VAT,
// currency and a relation, some texts with accented letters and entities)
// and a subledger. Deterministic: the same size gives the same file.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace sorvex::bench {

// Filled in while the file is written. debitCents and creditCents are equal after each finished
// transaction, because its last line closes the gap; the opening balance and the subledger are not
// in them.
struct GeneratedXaf {
  std::int64_t trLines = 0;
  std::int64_t obLines = 0;
  std::int64_t sbLines = 0;
  std::int64_t debitCents = 0;  // of the trLines
  std::int64_t creditCents = 0;
  std::int64_t bytes = 0;
};

// Owns the open file until close. The buffer of about 1 MiB (1 << 20 bytes) spares an fwrite per
// element and keeps memory flat however long the file gets.
class XafWriter {
 public:
  // Binary mode keeps a line end at one byte on Windows too, so that bytes() matches the file
  // size. An existing file at path is emptied.
  explicit XafWriter(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) throw std::runtime_error("cannot write " + path);
    buf_.reserve(1 << 20);
  }
  ~XafWriter() { close(); }
  // The flush needs the file still open, so it comes first. The null in f_ turns a second call
  // into a no-op, which the destructor relies on after an explicit close.
  void close() {
    if (!f_) return;
    flush();
    std::fclose(f_);
    f_ = nullptr;
  }
  XafWriter& operator<<(const std::string& s) { return put(s.data(), s.size()); }
  XafWriter& operator<<(const char* s) { return put(s, std::char_traits<char>::length(s)); }
  XafWriter& operator<<(std::int64_t v) { return *this << std::to_string(v); }
  // Includes the text still in the buffer, so the answer is the same just before and just after a
  // flush or close.
  std::int64_t bytes() const { return written_ + static_cast<std::int64_t>(buf_.size()); }

 private:
  XafWriter& put(const char* s, std::size_t n) {
    buf_.append(s, n);
    // The piece is added whole before the size is tested, so the buffer can pass 1 MiB by the
    // length of that piece.
    if (buf_.size() >= (1 << 20)) flush();
    return *this;
  }
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      throw std::runtime_error("write failed");
    written_ += static_cast<std::int64_t>(buf_.size());
    buf_.clear();
  }
  std::FILE* f_;
  std::string buf_;
  std::int64_t written_ = 0;
};

// Formats cents without floating point: 12345 gives 123.45 and 5 gives 0.05. c must be zero or
// more, since a negative remainder would put a minus after the point; callers write the sign
// themselves.
inline std::string Cents(std::int64_t c) {
  std::string s = std::to_string(c / 100) + ".";
  const auto r = c % 100;
  if (r < 10) s += '0';
  return s + std::to_string(r);
}

// The lines of one balanced transaction: each line a random amount on a
// random side, the last one what balances the others. Counts the totals.
class BalancedLines {
 public:
  // One object serves one transaction, as balance_ starts at zero. The totals run on across
  // transactions and must outlive the object.
  explicit BalancedLines(GeneratedXaf& totals) : totals_(totals) {}
  struct Line {
    std::int64_t cents;
    bool debit;
  };
  // Line l (from 0) of n; random(k) gives a number below k.
  template <typename Random>
  Line next(std::int64_t l, std::int64_t n, Random&& random) {
    Line line{};
    // Example with n = 3: 3.00 debit and 5.00 credit leave balance_ at -200, so the last line is
    // 2.00 debit and the sum is zero. With n = 1 the single line is 0.00 credit. Lines must be
    // asked for in order, from 0 to n - 1, with the same n.
    if (l + 1 < n) {
      // The added 1 keeps these amounts between 0.01 and 5000.00. The last line can still be 0.00,
      // when the others cancel out.
      line.cents = 1 + static_cast<std::int64_t>(random(500000));
      line.debit = random(2) == 0;
    } else {
      line.cents = balance_ >= 0 ? balance_ : -balance_;
      line.debit = balance_ < 0;
    }
    balance_ += line.debit ? line.cents : -line.cents;
    (line.debit ? totals_.debitCents : totals_.creditCents) += line.cents;
    return line;
  }

 private:
  GeneratedXaf& totals_;
  std::int64_t balance_ = 0;  // debit minus credit
};

// Relations and accounts get IDs that follow a formula, so a line can refer to one by drawing a
// number, with no list of them in memory.
inline GeneratedXaf GenerateXaf32(const std::string& path, std::int64_t lines) {
  GeneratedXaf g;
  XafWriter w(path);
  // Must not start at zero: the shifts and xors would then give zero forever.
  std::uint64_t seed = 0x2545F4914F6CDD1DULL;
  // Gives 0 to n - 1; n must not be zero. The order of the calls shapes the file: a draw added or
  // moved changes the values drawn after it.
  const auto rnd = [&](std::uint64_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<std::int64_t>(seed % n);
  };
  // One relation per 50 lines, kept between 10 and 50,000: 200 lines give 10, 100,000 lines give
  // 2,000.
  const std::int64_t relations = std::max<std::int64_t>(10, std::min<std::int64_t>(lines / 50, 50000));
  const int accounts = 300;
  // The writer does not escape, so an ampersand stands here as an entity already. The rnd(6) that
  // picks a text must follow the length of this array.
  const char* descs[] = {"Verkoop artikelen", "Inkoop Caf\xC3\xA9 De Kroon", "Huur &amp; servicekosten",
                         "Re\xC3\xABle waarde \xE2\x82\xAC correctie", "Bankafschrift", "Loonkosten periode"};

  w << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">\n"
       "  <header>\n    <fiscalYear>2023</fiscalYear>\n    <startDate>2023-01-01</startDate>\n"
       "    <endDate>2023-12-31</endDate>\n    <curCode>EUR</curCode>\n    <dateCreated>2024-02-01</dateCreated>\n"
       "    <softwareDesc>Sorvex generator</softwareDesc>\n    <softwareVersion>1</softwareVersion>\n  </header>\n"
       "  <company>\n    <companyIdent>GEN</companyIdent>\n    <companyName>Generator B.V.</companyName>\n"
       "    <taxRegistrationCountry>NL</taxRegistrationCountry>\n    <taxRegIdent>NL000099998B57</taxRegIdent>\n"
       "    <streetAddress>\n      <streetname>Kanaalweg</streetname>\n      <number>1</number>\n"
       "      <city>Utrecht</city>\n      <postalCode>3526KL</postalCode>\n      <country>NL</country>\n"
       "    </streetAddress>\n    <customersSuppliers>\n";
  for (std::int64_t r = 1; r <= relations; ++r) {
    // The remainder keeps the number after NL at two digits, 10 to 98: r = 1 gives
    // NL11BANK1000000001.
    w << "      <customerSupplier>\n        <custSupID>R" << r << "</custSupID>\n        <custSupName>Relatie " << r
      << (r % 7 == 0 ? " &amp; Zonen" : "") << "</custSupName>\n        <custSupTp>" << (r % 2 ? "C" : "S")
      << "</custSupTp>\n        <streetAddress>\n          <streetname>Straat " << r
      << "</streetname>\n          <city>Plaats</city>\n          <country>NL</country>\n        </streetAddress>\n"
         "        <bankAccount>\n          <bankAccNr>NL" << (10 + r % 89) << "BANK" << (1000000000 + r)
      << "</bankAccNr>\n        </bankAccount>\n      </customerSupplier>\n";
  }
  w << "    </customersSuppliers>\n    <generalLedger>\n";
  // Accounts 1000 to 3990 in steps of 10; the first 150, up to 2490, are of type B. The
  // transaction lines draw their account with the same formula.
  for (int a = 0; a < accounts; ++a)
    w << "      <ledgerAccount>\n        <accID>" << std::int64_t{1000 + a * 10} << "</accID>\n        <accDesc>Rekening "
      << std::int64_t{a} << "</accDesc>\n        <accTp>" << (a < 150 ? "B" : "P") << "</accTp>\n      </ledgerAccount>\n";
  w << "    </generalLedger>\n    <vatCodes>\n      <vatCode>\n        <vatID>H</vatID>\n        <vatDesc>Hoog</vatDesc>\n"
       "      </vatCode>\n    </vatCodes>\n    <periods>\n";
  for (int p = 1; p <= 12; ++p)
    w << "      <period>\n        <periodNumber>" << std::int64_t{p} << "</periodNumber>\n      </period>\n";
  // The count of 40 is fixed text and must match the bound of the loop below.
  w << "    </periods>\n    <openingBalance>\n      <opBalDate>2023-01-01</opBalDate>\n      <opBalDesc>Beginbalans 2023"
       "</opBalDesc>\n      <linesCount>40</linesCount>\n      <totalDebit>0</totalDebit>\n      <totalCredit>0</totalCredit>\n";
  for (int i = 0; i < 40; ++i, ++g.obLines)
    w << "      <obLine>\n        <nr>" << std::int64_t{i + 1} << "</nr>\n        <accID>" << std::int64_t{1000 + (i % 150) * 10}
      << "</accID>\n        <amnt>" << Cents(100000 + i) << "</amnt>\n        <amntTp>" << (i % 2 ? "C" : "D")
      << "</amntTp>\n      </obLine>\n";
  w << "    </openingBalance>\n    <transactions>\n      <linesCount>" << lines
    << "</linesCount>\n      <totalDebit>0</totalDebit>\n      <totalCredit>0</totalCredit>\n";

  std::int64_t trNr = 0;
  // At least 1, because it is a divisor below. What the division drops goes to a further journal:
  // 105 lines give J0 to J9 of about 10 lines and a J10 for the rest.
  const std::int64_t perJournal = std::max<std::int64_t>(1, lines / 10);
  while (g.trLines < lines) {
    const std::int64_t journal = g.trLines / perJournal;
    w << "      <journal>\n        <jrnID>J" << journal << "</jrnID>\n        <desc>Dagboek " << journal
      << "</desc>\n        <jrnTp>" << (journal % 2 ? "S" : "G") << "</jrnTp>\n";
    const std::int64_t journalEnd = std::min(lines, (journal + 1) * perJournal);
    while (g.trLines < journalEnd) {
      ++trNr;
      // Two to five lines, cut to what the journal has left but not below two. With one line left
      // n is 2, and g.trLines ends one past journalEnd.
      const std::int64_t n = std::min<std::int64_t>(2 + rnd(4), std::max<std::int64_t>(2, journalEnd - g.trLines));
      const std::int64_t period = 1 + rnd(12);
      // The tens are 1 or 2 and the units 0 to 8, so days run from 10 to 28 and exist in every
      // month.
      const std::string date = "2023-" + std::string(period < 10 ? "0" : "") + std::to_string(period) + "-" +
                               std::string(1, static_cast<char>('1' + rnd(2))) + std::to_string(rnd(9));
      const char* desc = descs[rnd(6)];
      w << "        <transaction>\n          <nr>" << trNr << "</nr>\n          <desc>" << desc
        << "</desc>\n          <periodNumber>" << period << "</periodNumber>\n          <trDt>" << date
        << "</trDt>\n          <amnt>0</amnt>\n          <amntTp>D</amntTp>\n          <sourceID>S" << rnd(20)
        << "</sourceID>\n          <userID>U" << rnd(5) << "</userID>\n";
      BalancedLines amounts(g);
      for (std::int64_t l = 0; l < n; ++l) {
        const auto [cents, debit] = amounts.next(l, n, rnd);
        // Drawn for every line though only the first writes it; drawing it just there would shift
        // the random values that follow.
        const std::int64_t relation = 1 + rnd(relations);
        w << "          <trLine>\n            <nr>" << (l + 1) << "</nr>\n            <accID>" << (1000 + rnd(accounts) * 10)
          << "</accID>\n            <docRef>D" << trNr << "</docRef>\n            <effDate>" << date
          << "</effDate>\n            <desc>" << desc << " " << l << "</desc>\n            <amnt>" << Cents(cents)
          << "</amnt>\n            <amntTp>" << (debit ? "D" : "C") << "</amntTp>\n";
        if (l == 0) w << "            <custSupID>R" << relation << "</custSupID>\n";
        // The amount is taken as including 21 percent tax, so the tax is 21/121 of it, rounded
        // down: 121.00 gives 21.00.
        if (l == 1)
          w << "            <vat>\n              <vatID>H</vatID>\n              <vatPerc>21</vatPerc>\n"
               "              <vatAmnt>" << Cents(cents * 21 / 121) << "</vatAmnt>\n              <vatAmntTp>"
            << (debit ? "D" : "C") << "</vatAmntTp>\n            </vat>\n";
        // Transactions 50, 100 and so on get a foreign amount one tenth higher: 10.00 becomes
        // 11.00.
        if (l == 0 && trNr % 50 == 0)
          w << "            <currency>\n              <curCode>USD</curCode>\n              <curAmnt>"
            << Cents(cents + cents / 10) << "</curAmnt>\n            </currency>\n";
        w << "          </trLine>\n";
        ++g.trLines;
      }
      w << "        </transaction>\n";
    }
    w << "      </journal>\n";
  }
  const std::int64_t sb = std::max<std::int64_t>(1, lines / 100);
  w << "      <subledgers>\n        <subledger>\n          <sbType>CS</sbType>\n          <sbDesc>Debiteuren</sbDesc>\n"
       "          <linesCount>" << sb << "</linesCount>\n          <totalDebit>0</totalDebit>\n"
       "          <totalCredit>0</totalCredit>\n";
  for (std::int64_t i = 1; i <= sb; ++i, ++g.sbLines)
    w << "          <sbLine>\n            <nr>" << i << "</nr>\n            <jrnID>J0</jrnID>\n            <trNr>" << i
      << "</trNr>\n            <trLineNr>1</trLineNr>\n            <amnt>" << Cents(1000 + i) << "</amnt>\n"
         "            <amntTp>D</amntTp>\n            <custSupID>R" << (1 + i % relations) << "</custSupID>\n"
         "            <invRef>F" << i << "</invRef>\n          </sbLine>\n";
  w << "        </subledger>\n      </subledgers>\n    </transactions>\n  </company>\n</auditfile>\n";
  g.bytes = w.bytes();
  // Closed here and not left to the destructor, so that a failed last write reaches the caller as
  // an exception.
  w.close();
  return g;
}

}  // namespace sorvex::bench
