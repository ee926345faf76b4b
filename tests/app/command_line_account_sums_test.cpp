// Files written as exporting software writes them, with the forms that have
// misled readers (analysis shares and tax and currency amounts beside the
// line's amount, credits with a minus, element names in either camel case,
// amounts grouped in thousands, day-first dates, blank header totals, a minus
// after the amount, lone CR line ends), converted by the command line as a
// user runs it. Each file's debit and credit per account are known from how
// the test wrote it, never from a reader; the working database must hold
// exactly those, and every transaction written out of balance must be named.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/db.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

using Sums = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;  // account: debit, credit in cents

// Wraps a path for the shell line in Convert, so that spaces in it stay part of one argument. A
// single quote inside the path is not escaped, so the path must hold none.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// A fixed sequence, so every run writes the same files.
struct Numbers {
  // The seed and the running state in one. Rounds that start from the same value draw the same
  // sequence.
  std::uint64_t state;
  // Returns 0 up to and including below - 1. below must be positive, since it is the divisor of
  // the remainder.
  std::int64_t next(std::int64_t below) {
    // Unsigned arithmetic wraps at 64 bits, which this step relies on; a signed state would
    // overflow, which is undefined.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a sequence repeat after a short period, so the upper 31 bits are used.
    // Without the shift, next(2) would simply alternate.
    return static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(below));
  }
};

// Cents with a point and two decimals: 12345 gives "123.45" and 5 gives "0.05". The amount must
// not be negative, as the remainder would then carry its own minus; callers pass the size and
// write the sign themselves.
std::string Plain(std::int64_t cents) {
  std::string s = std::to_string(cents / 100) + ".";
  const std::int64_t c = cents % 100;
  return s + (c < 10 ? "0" : "") + std::to_string(c);
}

// 1.234.567,89
std::string Grouped(std::int64_t cents) {
  // Dots go in from the right, so the positions still to come do not shift: "1234567" becomes
  // "1234.567" at 4, then "1.234.567" at 1. Stopping above 0 keeps a dot from the front of "123".
  std::string whole = std::to_string(cents / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ".");
  const std::int64_t c = cents % 100;
  return whole + "," + (c < 10 ? "0" : "") + std::to_string(c);
}

// A test calls Convert first; Err, Stored and NamedUnbalanced then read what that run left in the
// temporary folder. Rounds of one test share the folder, and their expected sums start empty, so a
// conversion has to replace the rows of the one before it.
class CommandLineAccountSums : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { fs::create_directories(dir / "xdg" / "Sorvex"); }
  // Writes the input, runs the program on it through the shell and returns the exit status.
  int Convert(const std::string& name, const std::string& content) {
    WriteFile(dir / name, content);
    // The home, data and config folders all point into the temporary folder, so the run works on
    // its own database and not on the user's. The display variables are removed so that it runs
    // without a screen, and the cd makes the relative out.csv land there too.
    const std::string cmd = "cd " + Quote(dir.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" +
                            " HOME=" + Quote(dir.path()) + " XDG_DATA_HOME=" + Quote(dir / "xdg") +
                            " XDG_CONFIG_HOME=" + Quote(dir / "config") + " " + Quote(SORVEX_PROGRAM) + " " +
                            Quote(dir / name) + " -e CSV00 -o out.csv >" + Quote(dir / "out.txt") + " 2>" +
                            Quote(dir / "err.txt");
    const int status = std::system(cmd.c_str());
    // Anything but a normal exit gives -1, which cannot equal the status the tests ask for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadFile(dir / "err.txt"); }
  Sums Stored() {
    db::Connection c(dir / "xdg" / "Sorvex" / "data.sqlite", db::OpenMode::ReadOnly);
    // Amounts are rounded before the cast because the cast cuts off: 0.29 * 100 is just under 29
    // in floating point and would become 28 cents.
    db::Statement st = c.prepare(
        "SELECT trim(accID), CAST(round(amnt * 100) AS INTEGER), amntTp FROM Transactieregels");
    Sums s;
    while (st.step()) {
      // A first row for an account creates its pair at zero. An account with nothing but zero
      // amounts is therefore still present, and the comparison with the intended sums requires it
      // on both sides.
      auto& a = s[st.getText(0)];
      const std::string side = st.getText(2);
      EXPECT_TRUE(side == "D" || side == "C") << st.getText(0) << " side \"" << side << "\"";
      (side == "C" ? a.second : a.first) += st.getInt(1);
    }
    return s;
  }
  // The transactions the report names as out of balance, by number.
  std::set<std::string> NamedUnbalanced() {
    const std::string err = Err();
    std::set<std::string> out;
    // The text searched for is 10 characters long, so the number starts there and runs to the next
    // colon: ", boeking 5: " gives "5". A transaction named twice counts once in the set.
    for (std::size_t at = err.find(", boeking "); at != std::string::npos; at = err.find(", boeking ", at + 1)) {
      const std::size_t from = at + 10;
      out.insert(err.substr(from, err.find(':', from) - from));
    }
    return out;
  }
};

// The tests pick an account with next(5), so that bound must follow the length of this list.
const char* const kAccounts[] = {"1000", "1300", "1600", "4000", "8000"};

TEST_F(CommandLineAccountSums, Xaf20InEitherSignConventionAndCase) {
  for (const bool negativeCredits : {false, true}) {
    for (const bool upperCamel : {false, true}) {
      SCOPED_TRACE(std::string(negativeCredits ? "negative credits" : "ordinary credits") +
                   (upperCamel ? ", UpperCamel" : ", lowerCamel"));
      // Expects a name that starts with a lower-case letter: "accountID" becomes "AccountID". The
      // arithmetic would spoil a name that is already upper case.
      const auto tag = [&](std::string n) {
        if (upperCamel) n[0] = static_cast<char>(n[0] - 'a' + 'A');
        return n;
      };
      const auto element = [&](const std::string& n, const std::string& v) {
        return "<" + tag(n) + ">" + v + "</" + tag(n) + ">";
      };
      // The four rounds start from 11, 12, 13 and 14, so they draw different amounts.
      Numbers r{negativeCredits * 2u + upperCamel + 11u};
      Sums intended;
      // The entry count is written as 0 although 14 transactions follow; the stored sums must be
      // complete all the same.
      std::string body = "<" + tag("transactions") + ">" + element("numberEntries", "0") + "<" + tag("journal") +
                         ">" + element("journalID", "M") + element("description", "Memoriaal") + "\n";
      for (int t = 1; t <= 14; ++t) {
        const int month = 1 + t % 12;
        // Each third date is day first: t = 12 gives "04-01-2015", which could also be read month
        // first, while t = 4 gives "2015-05-05". The day stays below 10, so one leading zero is
        // enough.
        const std::string date = t % 3 == 0 ? "0" + std::to_string(1 + t % 9) + "-" + (month < 10 ? "0" : "") +
                                                  std::to_string(month) + "-2015"
                                            : "2015-" + std::string(month < 10 ? "0" : "") + std::to_string(month) +
                                                  "-05";
        body += "<" + tag("transaction") + ">" + element("transactionID", std::to_string(t)) +
                element("transactionDate", date) + "\n";
        std::int64_t rest = 0;
        for (int i = 0; i < 3; ++i) {
          const std::string account = kAccounts[r.next(5)];
          std::int64_t cents = 0;
          bool debit = false;
          if (i < 2) {
            cents = 1 + r.next(900000);
            debit = r.next(2) == 0;
          } else {
            // rest is the credit less the debit so far.
            debit = rest > 0;
            // The third line closes the transaction. After a credit of 500 and a debit of 200 rest
            // is 300, so it becomes a debit of 300.
            cents = rest < 0 ? -rest : rest;
            if (cents == 0) cents = 100, debit = true;  // out of balance, and named
          }
          rest += debit ? -cents : cents;
          // About one amount in three is written grouped with a decimal comma, so both notations
          // occur side by side within a file.
          const auto amount = [&](std::int64_t c) { return r.next(3) == 0 ? Grouped(c) : Plain(c); };
          body += "<" + tag("line") + ">" + element("recordID", std::to_string(t * 10 + i)) +
                  element("accountID", account) + element("effectiveDate", date);
          // One credit in the fifth transaction is written in the other
          // convention: read by the file's rule, and named.
          const bool contradicting = t == 5 && !debit;
          if (debit) {
            body += element("debitAmount", amount(cents)) + element("creditAmount", "0.00");
            intended[account].first += cents;
          } else {
            // Ordinary file: a credit is written plain and a contradicting one with a minus.
            // Negative file: the other way round. Transaction 5 has at least one credit whatever
            // is drawn, because two debits make the closing line a credit.
            const bool minus = negativeCredits != contradicting;
            body += element("debitAmount", "0.00") + element("creditAmount", (minus ? "-" : "") + amount(cents));
            // In an ordinary file a minus turns the side.
            if (!negativeCredits && contradicting)
              intended[account].first += cents;
            else
              intended[account].second += cents;
          }
          // Amounts that must not be counted: a fifth of the line's amount as tax and double the
          // amount in the foreign currency. Taking either one for the line's amount would change
          // the stored sums.
          body += element("vatAmount", Plain(cents / 5)) + "<" + tag("currency") + ">" +
                  element("currencyCode", "USD") + element("currencyDebitAmount", Plain(cents * 2)) +
                  element("currencyCreditAmount", "0.00") + "</" + tag("currency") + "></" + tag("line") + ">\n";
        }
        body += "</" + tag("transaction") + ">\n";
      }
      body += "</" + tag("journal") + "></" + tag("transactions") + ">";
      const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header>" +
                               element("auditfileVersion", "CLAIR2.00.00") + element("companyID", "C1") +
                               element("companyName", "Proef BV") + element("fiscalYear", "2015") +
                               element("startDate", "2015-01-01") + element("endDate", "2015-12-31") +
                               "</header>\n" + body + "</auditfile>\n";
      // Stops the test on another status, since the database would then say nothing about this
      // file.
      ASSERT_EQ(Convert("audit.xml", file), 3) << Err();
      EXPECT_EQ(Stored(), intended) << Err();
      const std::string err = Err();
      // Required in both conventions: in the negative file it is the credit without a minus that
      // differs from the rest.
      EXPECT_NE(err.find("Creditbedragen met een ander teken dan de meeste"), std::string::npos) << err;
      // Only the ordinary file's contradicting credit leaves its transaction
      // out of balance.
      EXPECT_EQ(NamedUnbalanced().count("5"), negativeCredits ? 0u : 1u) << err;
    }
  }
}

TEST_F(CommandLineAccountSums, SaftWithAnalysisTaxAndCurrencyAmounts) {
  for (const std::string prefix : {"", "n1:", "s:"}) {
    SCOPED_TRACE("prefix \"" + prefix + "\"");
    const auto element = [&](const std::string& n, const std::string& v) {
      return "<" + prefix + n + ">" + v + "</" + prefix + n + ">";
    };
    Numbers r{prefix.size() + 3u};
    Sums intended;
    std::set<std::string> unbalanced;
    // The analysis share holds an element called Amount, just like the line's debit or credit. It
    // is placed at random before the line's amount, after it, both or not at all, so neither the
    // first nor the last Amount in a line can be relied on.
    const auto analysis = [&]() {
      return element("Analysis", element("AnalysisType", "K") + element("AnalysisID", std::to_string(r.next(50))) +
                                     element("AnalysisAmount", element("Amount", Plain(1 + r.next(99999))) +
                                                                   element("CurrencyCode", "EUR") +
                                                                   element("CurrencyAmount", Plain(1 + r.next(999)))));
    };
    std::string entries;
    for (int t = 1; t <= 12; ++t) {
      const std::string id = "T" + std::to_string(t);
      std::string lines;
      std::int64_t balance = 0;
      for (int i = 0; i < 3; ++i) {
        const std::string account = kAccounts[r.next(5)];
        std::int64_t cents = 1 + r.next(5000000);
        bool debit = r.next(2) == 0;
        if (i == 2) {
          debit = balance < 0;
          // Transactions 5 and 10 get one cent too much. With a balance of 250 the closing credit
          // is 251, which leaves -1.
          cents = (balance < 0 ? -balance : balance) + (t % 5 == 0 ? 1 : 0);
          // When the first two lines cancel out, a closing amount of zero is raised to one cent,
          // and the transaction joins the unbalanced ones.
          if (cents == 0) cents = 1;
        }
        balance += debit ? cents : -cents;
        const std::string side = debit ? "DebitAmount" : "CreditAmount";
        lines += "<" + prefix + "Line>" + element("RecordID", std::to_string(i + 1)) + element("AccountID", account) +
                 (r.next(2) ? analysis() : "") + element("Description", "regel") +
                 element(side, element("Amount", Plain(cents)) + element("CurrencyCode", "USD") +
                                   element("CurrencyAmount", Plain(1 + r.next(99999))) +
                                   element("ExchangeRate", "8.5")) +
                 element("TaxInformation", element("TaxType", "MVA") + element("TaxCode", "3") +
                                               element("TaxPercentage", "25") + element("TaxBase", Plain(cents)) +
                                               element("TaxAmount", element("Amount", Plain(cents / 4)) +
                                                                        element("CurrencyCode", "USD") +
                                                                        element("CurrencyAmount", "1.00"))) +
                 (r.next(2) ? analysis() : "") + "</" + prefix + "Line>\n";
        (debit ? intended[account].first : intended[account].second) += cents;
      }
      // Decided from the final balance and not from t, so that transactions unbalanced by the
      // one-cent minimum are expected too.
      if (balance != 0) unbalanced.insert(id);
      entries += "<" + prefix + "Transaction>" + element("TransactionID", id) + element("Period", "1") +
                 element("TransactionDate", "2015-01-10") + element("Description", "boeking") + "\n" + lines +
                 "</" + prefix + "Transaction>\n";
    }
    std::string accounts;
    for (const char* a : kAccounts) accounts += element("Account", element("AccountID", a) + element("AccountDescription", "R"));
    const std::string ns = "urn:StandardAuditFile-Taxation-Financial:NO";
    // Without a prefix the namespace is declared as xmlns; with "n1:" the colon is cut off and it
    // becomes xmlns:n1.
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + prefix + "AuditFile xmlns" +
        (prefix.empty() ? "" : ":" + prefix.substr(0, prefix.size() - 1)) + "=\"" + ns + "\">" +
        element("Header", element("AuditFileVersion", "1.0") + element("CompanyID", "999") +
                              element("SelectionCriteria", element("SelectionStartDate", "2015-01-01"))) +
        element("MasterFiles", element("GeneralLedgerAccounts", accounts)) + "\n<" + prefix +
        "GeneralLedgerEntries>" + element("NumberOfEntries", "12") + "<" + prefix + "Journal>" +
        element("JournalID", "A") + "\n" + entries + "</" + prefix + "Journal></" + prefix +
        "GeneralLedgerEntries></" + prefix + "AuditFile>\n";
    // T5 and T10 guarantee this; an empty set would leave the check on the names with nothing to
    // find.
    ASSERT_FALSE(unbalanced.empty());
    ASSERT_EQ(Convert("saft.xml", file), 3) << Err();
    EXPECT_EQ(Stored(), intended) << Err();
    // The sets must be equal, so naming a transaction that balances fails as well.
    EXPECT_EQ(NamedUnbalanced(), unbalanced) << Err();
  }
}

// A flat CLAIR file: the header totals blank, right or wrong (a wrong one is
// named, none refuses the file), negative amounts with the minus after them,
// and CRLF, LF or lone CR line ends.
TEST_F(CommandLineAccountSums, ClairWithHeaderTotalsMinusSignsAndLineEnds) {
  const auto sample = TestData("clair/synthetic_CLAIR1.00.00.adf");
  SORVEX_NEED_TEST_DATA(sample);
  const std::string bytes = ReadFile(sample);
  const std::string header = bytes.substr(0, bytes.find("\r\n"));
  const std::size_t first = bytes.find("\r\n") + 2;
  // The sample's second line, without its line end, is the pattern for the lines written here.
  // Columns that are not overwritten keep the sample's values.
  const std::string model = bytes.substr(first, bytes.find("\r\n", first) - first);
  // start counts from 1. The value is padded with spaces or cut to the width, so the record keeps
  // its length and later columns stay in place: put(model, 56, 10, "3") writes "3" and nine
  // spaces.
  const auto put = [](std::string s, std::size_t start, std::size_t width, std::string v) {
    v.resize(width, ' ');
    return s.replace(start - 1, width, v);
  };
  // -123450 becomes "1234,50-". Plain ends in two decimals, so its point is the third character
  // from the end.
  const auto comma = [](std::int64_t cents) {
    std::string s = Plain(cents < 0 ? -cents : cents);
    s[s.size() - 3] = ',';
    return cents < 0 ? s + "-" : s;
  };
  for (const std::string totals : {"blank", "right", "wrong"}) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE("totals " + totals + ", line end " + std::to_string(end.size()) + (end == "\r" ? " CR" : ""));
      // The three words for the totals are equally long, so only the length of the line end
      // changes the seed. Rounds with the same length hold the same transactions and differ just
      // in header totals or line end.
      Numbers r{totals.size() * 7u + end.size()};
      Sums intended;
      std::set<std::string> unbalanced;
      std::vector<std::string> lines;
      std::int64_t debitTotal = 0, creditTotal = 0;
      for (int t = 1; t <= 10; ++t) {
        std::int64_t balance = 0;
        for (int i = 0; i < 3; ++i) {
          const std::string account = kAccounts[r.next(5)];
          std::int64_t debit = 0, credit = 0;
          if (i < 2) {
            // Some amounts negative in their own column, the minus after them.
            (r.next(2) ? debit : credit) = (1 + r.next(2000000)) * (r.next(4) == 0 ? -1 : 1);
          } else {
            // The closing line brings the balance to zero, except in transaction 4, which ends 7
            // cents too high: a balance of 300 gets a credit of 293.
            const std::int64_t rest = -balance + (t == 4 ? 7 : 0);
            (rest >= 0 ? debit : credit) = rest >= 0 ? rest : -rest;
          }
          balance += debit - credit;
          // The totals add the amounts as written, sign included, so a negative debit lowers the
          // debit total and does not raise the credit total.
          debitTotal += debit;
          creditTotal += credit;
          // A debit of -500 gives a net of -500 and is expected as a credit of 500; a credit of
          // -500 is expected as a debit of 500.
          const std::int64_t net = debit - credit;
          (net >= 0 ? intended[account].first : intended[account].second) += net >= 0 ? net : -net;
          std::string l = put(model, 56, 10, std::to_string(t));
          l = put(l, 66, 5, std::to_string(i + 1));
          l = put(l, 101, 15, account);
          l = put(l, 286, 16, comma(debit));
          l = put(l, 302, 16, comma(credit));
          lines.push_back(l);
        }
        if (balance != 0) unbalanced.insert(std::to_string(t));
      }
      std::string h = put(header, 223, 10, std::to_string(lines.size()));
      // A blank total becomes 16 spaces, so the header keeps its length.
      h = put(h, 243, 16, totals == "blank" ? "" : totals == "right" ? comma(debitTotal) : "1,00");
      h = put(h, 259, 16, totals == "blank" ? "" : totals == "right" ? comma(creditTotal) : "2,00");
      // Header and pattern were cut before their own line ends, so the chosen one is the only kind
      // added here, after the last line too.
      std::string file = h + end;
      for (const auto& l : lines) file += l + end;
      ASSERT_EQ(Convert("audit.adf", file), 3) << Err();
      // A line's amount is stored on one side: its debit less its credit.
      EXPECT_EQ(Stored(), intended) << Err();
      EXPECT_EQ(NamedUnbalanced(), unbalanced) << Err();
      // Blank totals must not be reported as differing; only the wrong ones may bring up this
      // message.
      EXPECT_EQ(Err().find("Totalen in de kopregel die niet gelijk zijn") != std::string::npos, totals == "wrong") << Err();
    }
  }
}

}  // namespace
}  // namespace sorvex::test
