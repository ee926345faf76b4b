#pragma once
// What an import run took otherwise than the file gave it: amounts that are
// not decimal numbers (refused or repaired) and rows a table ignored because
// their key was already stored with other values. Collected while the files
// are read, from any thread that inserts, and reported once at the end of
// the run; a run with notes ends with warnings.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amount_text.h"
#include "core/db.h"
#include "formats/xml/trimmed_ids.h"

namespace sorvex::xmlimport {

// Entries listed per kind in the report; the rest are only counted.
inline constexpr std::size_t kReportListed = 10;

// Values of one kind for the report: all counted, the first listed.
struct ReportListing {
  std::int64_t count = 0;
  std::vector<std::string> first;
  void add(std::string entry) {
    add([&] { return std::move(entry); });
  }
  // Its text is made only while it will be listed (a file may give one on
  // every line).
  template <typename Make>
  void add(Make&& make) {
    ++count;
    if (first.size() < kReportListed) first.push_back(make());
  }
};

// "1 regel", "3 regels": a count with its noun as the report writes it.
inline std::string CountOf(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The listed entries as report rows after `indent`, and "... en nog N".
void ListReportRows(const ReportListing& l, std::string_view indent);

class ImportNotes {
 public:
  static constexpr std::size_t kListed = kReportListed;

  // An amount that was not taken as it stood. `where` names the file and
  // line, `field` the element.
  void amount(const AmountReading& reading, std::string_view where, std::string_view field, std::string_view raw);
  // An amount of a line replaced by a later one of the same line (a line
  // keeps one amount and side): `dropped` and `kept` as "Debit \"100.00\"".
  void replacedAmount(std::string_view where, std::string_view dropped, std::string_view kept);
  // A date that is no date of the calendar (stored empty, NULL).
  void refusedDate(std::string_view where, std::string_view field, std::string_view raw);
  // A value read in another form than the format's own: `how` says which
  // form and what was stored.
  void otherForm(std::string_view where, std::string_view field, std::string_view raw, std::string_view how);
  static std::string OtherFormEntry(std::string_view where, std::string_view field, std::string_view raw,
                                    std::string_view how);
  // A field the format requires a value in that is empty or white space only
  // (stored empty); `what` says which white space.
  void blankRequired(std::string_view where, std::string_view field, std::string_view what);
  std::int64_t otherForms() const;
  std::int64_t blankRequiredFields() const;
  // A transaction whose lines, as read, do not balance: `entry` names it,
  // its difference and its lines.
  void unbalanced(std::string entry);
  std::int64_t unbalancedTransactions() const;
  // A code (a side, a type, a status) that, without the blanks around it, is
  // still none of the format's: counted per field, the first place and value
  // named.
  void invalidCode(std::string_view field, std::string_view where, std::string_view value);
  std::int64_t invalidCodes() const;
  // Two ids of one kind (named as the report names it) that became one when
  // their blanks were dropped.
  void mergedId(std::string_view kind, std::string_view where, std::string_view first, std::string_view second);
  std::int64_t mergedIds() const;
  // Text that was no valid UTF-8 and was read as windows-1252: counted, the
  // first place named.
  void windows1252(std::string_view where);
  // A row `table` refused because `columns` (that it requires) hold no value.
  void missingValueRow(std::string_view table, std::string_view columns, std::string key);
  std::int64_t missingValueRows() const;
  // A row `table` ignored: its key (`key`) was stored before with other values.
  void ignoredRow(std::string_view table, std::string_view keyColumns, std::string key);

  // Elements of the namespace `uri` that a file held and the reading passed
  // over (`count` of them); `first` names the first one and where it stands.
  void foreignElements(std::string_view uri, std::int64_t count, std::string first);
  std::int64_t foreignElementCount() const;

  // A value a reader took, or a row it left out, that does not agree with
  // the rest of its file (a trip that ends before it starts, an element
  // twice, a header total off its lines). `heading` says what was found and
  // what was stored; entries are listed under it, headings in the order
  // first met.
  void named(std::string_view heading, std::string entry);
  std::int64_t namedCount(std::string_view heading) const;

  // Entries gathered apart (for a rule decided at the end of a file), added
  // with their count as if each had been added in turn.
  void otherForms(const ReportListing& gathered);
  void unbalanced(const ReportListing& gathered);
  void named(std::string_view heading, const ReportListing& gathered);

  bool empty() const;
  std::int64_t refusedAmounts() const;
  std::int64_t repairedAmounts() const;
  std::int64_t replacedAmounts() const;
  std::int64_t refusedDates() const;
  std::int64_t ignoredRows(std::string_view table) const;

  // Adds the blocks to the error report (and sets bIsError) when there is
  // anything to say.
  void Report(std::string_view adfType) const;

 private:
  using Listing = ReportListing;
  // Ignored rows of a table, by key: the first keys with their counts.
  struct Ignored {
    std::string keyColumns;
    std::int64_t count = 0;
    std::vector<std::pair<std::string, std::int64_t>> keys;
  };
  mutable std::mutex mu_;
  Listing refused_, repaired_, replaced_, dates_, missing_, merged_, otherForms_, blankRequired_, unbalanced_;
  // Codes that are none, by field in the order first met.
  struct InvalidCode {
    std::string field;
    std::int64_t count = 0;
    std::string first;
  };
  std::vector<InvalidCode> invalidCodes_;
  std::int64_t windows1252_ = 0;
  std::string windows1252First_;
  std::map<std::string, Ignored, std::less<>> ignored_;
  // Elements of other namespaces, by namespace in the order first met.
  struct Foreign {
    std::string uri;
    std::int64_t count = 0;
    std::string first;
  };
  std::vector<Foreign> foreign_;
  std::vector<std::pair<std::string, Listing>> named_;
  std::map<std::string, std::size_t, std::less<>> foreignIndex_;  // uri to its place in foreign_
};

// The transaction numbers as they are stored, per journal, company and year
// (NULL as the empty text). Files number their transactions upwards; while
// every group's numbers rise (shorter before longer, then byte by byte), no
// number repeats and the table need not be searched for repeats. Past
// `groupLimit` groups it stops keeping track and says so.
class TransactionNumbers {
 public:
  static constexpr std::size_t kDefaultGroupLimit = 10'000;
  explicit TransactionNumbers(std::size_t groupLimit = kDefaultGroupLimit) : groupLimit_(groupLimit) {}
  // One stored transaction row.
  void add(std::string_view jrnID, std::string_view nr, std::string_view company, std::string_view year);
  // True when every row was added and no group's number went down or repeated.
  bool rising() const { return rising_; }
  std::int64_t rowCount() const { return rows_; }

 private:
  std::size_t groupLimit_;
  bool rising_ = true;
  std::int64_t rows_ = 0;
  std::string key_;  // scratch
  std::map<std::string, std::string, std::less<>> last_;  // group to its last number
};

// Transactions of one journal, company and year that share their number but
// differ in date, description, period, source or user: a written audit file
// keeps one transaction per number. Only groups holding a row after
// `rowidBefore` (this run's rows) are reported. Returns the number of such
// transaction numbers. With `numbers` gathered from every row of a table
// that was empty before the run, and rising, the table is not searched.
std::int64_t ReportRepeatedTransactions(db::Connection& conn, std::string_view adfType, std::int64_t rowidBefore,
                                        const TransactionNumbers* numbers = nullptr);

}  // namespace sorvex::xmlimport
