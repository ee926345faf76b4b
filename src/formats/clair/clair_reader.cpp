#include "formats/clair/clair_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/amount_text.h"
#include "core/error_report.h"
#include "core/file_error_text.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/number_text.h"
#include "core/text.h"
#include "formats/xml/line_rules.h"
#include "core/text_utilities.h"
#include "database/format_registry.h"
#include "database/migration.h"
#include "database/ravavide.h"
#include "formats/clair/clair_encoding.h"
#include "formats/clair/clair_text.h"
#include "formats/clair/clair_writer.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/import_notes.h"
#include "formats/xml/import_report.h"
#include "formats/xml/read_progress.h"

namespace sorvex::clair {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;
using xmlimport::Record;

namespace {

constexpr std::int64_t kPollLines = 4096;

constexpr std::string_view kTotalsDiffer =
    "Totalen in de kopregel die niet gelijk zijn aan de som van de boekingsregels: de boekingsregels zijn opgeslagen "
    "zoals het bestand ze geeft.";

// A failure to read the input file, with the system's error number.
class ReadFailure : public std::runtime_error {
 public:
  ReadFailure(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// The file's lines without their endings (CR LF, LF or a lone CR). A line
// is taken up to `maxBytes` bytes: what is longer is no line of this format,
// and its rest is never held in memory.
class LineSource {
 public:
  LineSource(const fs::path& file, std::size_t maxBytes)
      : in_(std::fopen(file.c_str(), "rb")), buf_(1 << 16), maxBytes_(maxBytes) {}
  ~LineSource() {
    if (in_) std::fclose(in_);
  }
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  bool opened() const { return in_ != nullptr; }
  // Whether the line `next` gave last was closed by a line end (the last
  // line of a file may not be).
  bool ended() const { return ended_; }
  // Whether that line went on past `maxBytes` (it holds maxBytes + 1 of
  // them).
  bool tooLong() const { return tooLong_; }

  // True when nothing but line ends, NUL bytes and Ctrl-Z follow: what DOS
  // software leaves after its end-of-file mark. Takes nothing away, so the
  // lines after it read as before when something else follows; looks ahead
  // through a block of its own, so a long tail costs no memory.
  bool onlyPaddingLeft() {
    const auto padding = [](char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x1A'; };
    if (!std::all_of(buf_.begin() + static_cast<std::ptrdiff_t>(pos_), buf_.begin() + static_cast<std::ptrdiff_t>(len_),
                     padding))
      return false;
    const off_t back = ftello(in_);
    std::vector<char> ahead(1 << 16);
    bool only = true;
    for (;;) {
      const std::size_t n = std::fread(ahead.data(), 1, ahead.size(), in_);
      if (n == 0) {
        if (std::ferror(in_)) throw ReadFailure(errno, FileErrorText(errno));
        break;
      }
      if (!std::all_of(ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(n), padding)) {
        only = false;
        break;
      }
    }
    std::clearerr(in_);
    if (back < 0 || fseeko(in_, back, SEEK_SET) != 0) throw ReadFailure(errno, FileErrorText(errno));
    return only;
  }

  bool next(std::string& line) {
    line.clear();
    bool any = false;
    ended_ = false;
    tooLong_ = false;
    for (;;) {
      if (pos_ == len_ && !fill()) return any;
      any = true;
      const char* from = buf_.data() + pos_;
      const char* end = buf_.data() + len_;
      // The first CR or LF: memchr runs far faster than a loop over the bytes.
      const char* stop = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
      if (!stop) stop = end;
      if (const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(stop - from)))
        stop = static_cast<const char*>(cr);
      if (line.size() + static_cast<std::size_t>(stop - from) > maxBytes_) {
        const std::size_t take = maxBytes_ + 1 - line.size();
        line.append(from, take);
        pos_ += take;
        tooLong_ = true;
        return true;
      }
      line.append(from, static_cast<std::size_t>(stop - from));
      pos_ = static_cast<std::size_t>(stop - buf_.data());
      if (stop == end) continue;
      ++pos_;
      if (*stop == '\r') {
        if (pos_ == len_) fill();
        if (pos_ < len_ && buf_[pos_] == '\n') ++pos_;
      }
      ended_ = true;
      return true;
    }
  }

 private:
  bool fill() {
    len_ = std::fread(buf_.data(), 1, buf_.size(), in_);
    pos_ = 0;
    if (len_ == 0 && std::ferror(in_)) throw ReadFailure(errno, FileErrorText(errno));
    return len_ > 0;
  }

  std::FILE* in_;
  std::vector<char> buf_;
  std::size_t maxBytes_;
  std::size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
  bool tooLong_ = false;
};

// Entries in the order their keys first appear; keys compare ignoring case.
template <typename Entry>
class FirstSeen {
 public:
  template <typename Make>
  void offer(const std::string& key, Make&& make) {
    auto [it, added] = index_.try_emplace(ToLowerUtf8(key), entries_.size());
    if (added) entries_.push_back(make());
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

struct Journal {
  std::string code, desc;
};
struct Account {
  std::string id, type, lead, desc;
};
struct Relation {
  std::string id, kind, tax, name, street, postal, city, country;
};

// The details of a relation, by their names in the report.
struct RelationDetail {
  std::string Relation::*member;
  const char* name;
};
constexpr RelationDetail kRelationDetails[] = {
    {&Relation::kind, "soort"},     {&Relation::tax, "btw-nummer"}, {&Relation::name, "naam"},
    {&Relation::street, "straat"},  {&Relation::postal, "postcode"}, {&Relation::city, "plaats"},
    {&Relation::country, "land"},
};

using Listing = xmlimport::ReportListing;

// The fields of each record by their names in the report.
struct NamedField {
  Field field;
  const char* name;
};
constexpr NamedField kHeaderNames[] = {
    {{1, kVersionMark.size()}, "versie"},
    {header::kSoftware, "software"},
    {header::kCompanyIdent, "bedrijfsnummer"},
    {header::kFiscalYear, "boekjaar"},
    {header::kTaxRegIdent, "btw-nummer"},
    {header::kCompanyName, "bedrijfsnaam"},
    {header::kStreet, "straat"},
    {header::kCity, "plaats"},
    {header::kLineCount, "aantal regels"},
    {header::kDateCreated, "aanmaakdatum"},
    {header::kDebitTotal, "debettotaal"},
    {header::kCreditTotal, "credittotaal"},
};
constexpr NamedField kLineNames[] = {
    {line::kJournal, "dagboek"},
    {line::kJournalDesc, "dagboekomschrijving"},
    {line::kPeriod, "periode"},
    {line::kTransaction, "boekingsnummer"},
    {line::kLineNumber, "regelnummer"},
    {line::kFiller1, "vulveld"},
    {line::kDate, "transactiedatum"},
    {line::kAccount, "rekeningnummer"},
    {line::kAccountType, "rekeningsoort"},
    {line::kLeadCode, "rubriek"},
    {line::kAccountDesc, "rekeningomschrijving"},
    {line::kEffDate, "ingangsdatum"},
    {line::kDocRef, "documentnummer"},
    {line::kFiller2, "vulveld"},
    {line::kCostCentre, "kostenplaats"},
    {line::kProject, "project"},
    {line::kProduct, "product"},
    {line::kDescription, "omschrijving"},
    {line::kDebit, "debetbedrag"},
    {line::kCredit, "creditbedrag"},
    {line::kVat, "btw-code"},
    {line::kCurrency, "valuta"},
    {line::kRate, "koers"},
    {line::kRelation, "relatie"},
    {line::kRelationKind, "relatiesoort"},
    {line::kRelationTax, "btw-nummer relatie"},
    {line::kRelationName, "naam relatie"},
    {line::kRelationStreet, "straat relatie"},
    {line::kRelationPostal, "postcode relatie"},
    {line::kRelationCity, "plaats relatie"},
    {line::kRelationCountry, "land relatie"},
};

std::string without(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) out += c;
  return out;
}

void row(std::string_view text) { ErrorModule::AddERRORrow(text); }

void reportFailure(std::string_view adfType, int number, std::string_view message, std::int64_t lineNo,
                   const std::string& line) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", adfType, ADF::sADFsoftware.get());
  row("Foutcode / naam        : " + std::to_string(number) + "  --->  " + std::string(message));
  row("Regel                             : " + std::to_string(lineNo));
  row("");
  AddLineRows(line);
  row(ErrorModule::kDashes);
}

void heading(std::string_view adfType) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", adfType, ADF::sADFsoftware.get());
}

// "<what> Aantal: N", the listed entries and the block's end.
void listBlock(const std::string& what, const Listing& l) {
  row(what + " Aantal: " + std::to_string(l.count));
  xmlimport::ListReportRows(l, "  ");
  row("");
  row(ErrorModule::kDashes);
}

void reportShortLines(std::string_view adfType, const std::string& list) {
  heading(adfType);
  row("Er zijn regels in de auditfile die minder lang zijn dan. verwacht. Mogelijk");
  row("kunnen er fouten in de auditfile zitten.");
  row("");
  row("De volgende regel(s) zijn mogelijk onjuist      : ");
  row(list);
  row("");
  row(ErrorModule::kDashes);
}

// An amount field as the file writes it: with its minus after it (Dutch
// software), its thousands grouped by dots, commas or spaces, or as whole
// cents. Grouping by spaces is taken only with decimals after it: "1 050"
// may be a thousand and fifty or, in cents, ten and a half.
struct FlatAmount {
  AmountReading reading;
  bool minusAfter = false;
  bool spaced = false;
  // How the field was written otherwise than the format's own form, for the
  // report ("minteken achter het bedrag"); empty when it was not.
  std::string otherForm() const {
    std::string how = minusAfter ? "minteken achter het bedrag" : "";
    if (spaced) how += std::string(how.empty() ? "" : ", ") + "spaties tussen de duizendtallen";
    return how;
  }
};
FlatAmount ReadFlatAmount(std::string_view raw) {
  FlatAmount out;
  std::string_view body = raw;
  out.minusAfter = body.size() > 1 && body.back() == '-' && body.find_first_of("+-") == body.size() - 1;
  if (out.minusAfter) body = TrimView(body.substr(0, body.size() - 1));
  const std::optional<std::string> ungrouped = WithoutSpaceGroups(body);
  out.spaced = ungrouped && ungrouped->find_first_of(",.") != std::string::npos;
  if (out.spaced) body = *ungrouped;
  std::string text = FileAmountText(body);
  if (out.minusAfter) text.insert(0, "-");
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  out.reading = ReadAmount(text);
  return out;
}

// Spaces and tabs only (NUL padding included), or nothing: no journal line.
bool blank(const FlatLine& l) { return l.text().find_first_not_of(" \t") == std::string::npos; }

// The amounts of one side that were no number, for the message when the
// header's total of that side then disagrees.
struct RefusedSide {
  std::int64_t count = 0;
  std::int64_t line = 0;
  std::string raw;
};

// A side's total as the lines write it, added in decimal so it rounds to the
// cent as written (0.125 + 0.880 added as doubles lands just under 1.005).
// Whole cents, and what lies below a cent in units of 10^-36; digits past
// the 36th decimal (only exponent forms reach them) are cut.
class ExactSum {
 public:
  // `plain` as ReadAmount gives it: an optional "-", digits, "." and decimals.
  void add(std::string_view plain) {
    std::size_t i = 0;
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative) ++i;
    __int128 cents = 0, rest = 0;
    int after = -1;  // decimals seen, -1 before the point
    for (; i < plain.size(); ++i) {
      const char c = plain[i];
      if (c == '.') {
        after = 0;
        continue;
      }
      if (c < '0' || c > '9') break;
      if (after < 2) {
        cents = cents * 10 + (c - '0');
      } else if (after < 2 + kRestDigits) {
        rest = rest * 10 + (c - '0');
      }
      if (after >= 0) ++after;
    }
    for (int k = std::max(after, 0); k < 2; ++k) cents *= 10;
    for (int k = std::max(after, 2); k < 2 + kRestDigits; ++k) rest *= 10;
    cents_ += negative ? -cents : cents;
    rest_ += negative ? -rest : rest;
    if (rest_ >= kCent) rest_ -= kCent, ++cents_;
    if (rest_ <= -kCent) rest_ += kCent, --cents_;
  }
  void add(const ExactSum& other) {
    cents_ += other.cents_;
    rest_ += other.rest_;
    if (rest_ >= kCent) rest_ -= kCent, ++cents_;
    if (rest_ <= -kCent) rest_ += kCent, --cents_;
  }
  // The total in cents, rounded half away from zero.
  __int128 cents() const {
    __int128 c = cents_, r = rest_;
    // The part below a cent on the side of the whole value.
    if (c > 0 && r < 0) r += kCent, --c;
    if (c < 0 && r > 0) r -= kCent, ++c;
    if (2 * (r < 0 ? -r : r) >= kCent) c += r < 0 ? -1 : 1;
    return c;
  }
  bool zero() const { return cents_ == 0 && rest_ == 0; }
  // The exact total, "-12.345": two decimals at least, more where the
  // amounts had them.
  std::string text() const {
    __int128 c = cents_, r = rest_;
    if (c > 0 && r < 0) r += kCent, --c;
    if (c < 0 && r > 0) r -= kCent, ++c;
    const bool negative = c < 0 || r < 0;
    std::string digits = Digits(c), rest = Digits(r);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    if (r != 0) {
      rest.insert(0, static_cast<std::size_t>(kRestDigits) - rest.size(), '0');
      while (!rest.empty() && rest.back() == '0') rest.pop_back();
      digits += rest;
    }
    return (negative ? "-" : "") + digits;
  }
  // The rounded total as a number, for messages.
  double rounded() const {
    const __int128 c = cents();
    std::string digits = Digits(c);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    return ReadNumber((c < 0 ? "-" : "") + digits);
  }

 private:
  // The decimal digits of |v|.
  static std::string Digits(__int128 v) {
    unsigned __int128 u = v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string d;
    do {
      d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
      u /= 10;
    } while (u != 0);
    return d;
  }
  static constexpr int kRestDigits = 34;
  static constexpr __int128 kCent = [] {
    __int128 v = 1;
    for (int k = 0; k < kRestDigits; ++k) v *= 10;
    return v;
  }();
  __int128 cents_ = 0;
  __int128 rest_ = 0;  // below a cent: |rest_| < kCent, either sign
};

// Each transaction's balance (debit less credit) as its lines are stored; a
// transaction is its journal and number, as the analyses group lines. Its
// lines follow each other in a file: a run that balances is done with, one
// that does not is kept, since more lines of it may follow further on. Only
// those are held, so memory does not grow with the file.
class TransactionBalances {
 public:
  static constexpr std::size_t kLinesNamed = 12;

  // One stored line: `signedAmount` as "-12.50" (empty: no amount), `what`
  // its account, side and amount in words.
  void add(const std::string& journal, const std::string& nr, std::int64_t lineNo, const std::string& signedAmount,
           const std::string& what) {
    if (!open_ || run_.journal != journal || run_.nr != nr) {
      close();
      run_ = Run{};
      run_.journal = journal;
      run_.nr = nr;
      run_.firstLine = lineNo;
      open_ = true;
    }
    if (!signedAmount.empty()) run_.sum.add(signedAmount);
    ++run_.lines;
    if (run_.named.size() < kLinesNamed) run_.named.push_back(std::to_string(lineNo) + ": " + what);
  }

  // Names every transaction that, with all its lines, does not balance.
  void report(xmlimport::ImportNotes& notes, const std::string& file) {
    close();
    for (const Run& r : pending_) {
      if (r.sum.zero()) continue;
      std::string entry = "Bestand " + file + ", regel " + std::to_string(r.firstLine) + ": dagboek " + r.journal +
                          ", boeking " + (r.nr.empty() ? std::string("(geen nummer)") : r.nr) + ": " +
                          r.sum.text() + "; regels: ";
      for (std::size_t i = 0; i < r.named.size(); ++i) entry += (i ? "; " : "") + r.named[i];
      if (r.lines > static_cast<std::int64_t>(r.named.size()))
        entry += "; ... en nog " + std::to_string(r.lines - static_cast<std::int64_t>(r.named.size())) + " regels";
      notes.unbalanced(std::move(entry));
    }
  }

 private:
  struct Run {
    std::string journal, nr;
    std::int64_t firstLine = 0;
    std::int64_t lines = 0;
    ExactSum sum;
    std::vector<std::string> named;
  };

  void close() {
    if (!open_) return;
    open_ = false;
    std::string key = run_.journal;
    key += '\x1f';
    key += run_.nr;
    if (const auto it = index_.find(key); it != index_.end()) {
      Run& kept = pending_[it->second];
      kept.sum.add(run_.sum);
      kept.lines += run_.lines;
      for (auto& n : run_.named)
        if (kept.named.size() < kLinesNamed) kept.named.push_back(std::move(n));
      return;
    }
    if (run_.sum.zero()) return;
    index_.emplace(std::move(key), pending_.size());
    pending_.push_back(std::move(run_));
  }

  Run run_;
  bool open_ = false;
  std::vector<Run> pending_;
  std::unordered_map<std::string, std::size_t> index_;
};

class FlatReader {
 public:
  FlatReader(db::Connection& conn, const fs::path& file, bool addRelationType)
      : conn_(conn), file_(file), addRelationType_(addRelationType), ins_(conn, &notes_) {
    periods_ = ADF::bPeriode.load();
    line_ = ins_.transactieregels.newRecord();
  }

  // False when the line is no header of this format.
  bool header(const FlatLine& l);
  void journalLine(const FlatLine& l, std::int64_t lineNo);
  // Why the file is refused against its header (a header cut short,
  // another number of lines), as the whole message; empty when it agrees.
  // The totals refuse nothing. `lines` is the number of journal lines read, `lastLineNo` the
  // number of the last one in the file.
  std::string refusal(std::int64_t lines, std::int64_t lastLineNo) const;
  // Names the header's totals that differ from the lines' sums, and every
  // transaction that does not balance as read.
  void noteTotalsAndBalances();
  void storeMasterData();
  // Decides the order of day and month from every date of the file. A file
  // whose dates read month first only where they read one way has its other
  // dates swapped (this file's rows only).
  void settleDateOrder(std::int64_t linesBefore, std::int64_t headersBefore);
  bool monthFirst() const { return monthFirst_; }
  void headerClosed(bool closed) { headerClosed_ = closed; }
  // The file's encoding, decided from all its bytes before the first line.
  void encoding(const EncodingChoice& choice) { encoding_ = choice; }
  // Names a line whose text contradicts the file's encoding, and keeps the
  // first word outside ASCII as the report's example.
  void checkEncoding(std::string_view bytes, const FlatLine& l, std::int64_t lineNo, TextEncoding lineEncoding);
  // Names every field of the record that holds NUL characters (read as
  // spaces), with its columns and the value stored.
  void nulsInRecord(const FlatLine& l, std::int64_t lineNo);
  // Values not taken as they stood: amounts, dates, the date order, relations
  // whose lines disagree.
  void report(std::string_view adfType) const;

 private:
  std::string where(std::int64_t lineNo) const {
    return "Bestand " + file_.filename().string() + ", regel " + std::to_string(lineNo);
  }
  // The field's date as stored; nothing (and named) when it is no date.
  std::optional<std::string> date(const FlatLine& l, Field f, const char* name, std::int64_t lineNo);
  // The side's amount as stored (0 when refused); one that is taken is added
  // to `sum` as written.
  // One amount field of a line as read; a refused one is kept in `side` for
  // the header's check.
  struct SideAmount {
    std::string raw;
    AmountReading reading;
    bool refused() const { return reading.kind == AmountReading::Kind::Refused; }
    bool empty() const { return reading.kind == AmountReading::Kind::Empty; }
    bool nonZero() const { return !refused() && !empty() && !xmlimport::IsZeroAmount(reading.text); }
  };
  SideAmount amountSide(const FlatLine& l, Field f, std::string_view name, std::int64_t lineNo, RefusedSide& side);
  void offerRelation(const FlatLine& l, std::int64_t lineNo);
  std::string relationID(const std::string& kind, const std::string& id) const {
    return addRelationType_ ? ADF::sRelatiesoort(kind) + id : id;
  }

  db::Connection& conn_;
  fs::path file_;
  bool addRelationType_;
  // What the header announces, and what the lines add up to.
  std::size_t headerLength_ = 0;
  bool headerClosed_ = true;
  std::string headerCount_, headerDebit_, headerCredit_;
  ExactSum debitSum_, creditSum_;
  TransactionBalances balances_;
  RefusedSide refusedDebit_, refusedCredit_;
  bool periods_ = true;
  // Dates that read one way only: day first (counted, the first named) and
  // month first (listed).
  std::int64_t dayFirstDates_ = 0;
  std::string dayFirstExample_;
  Listing monthFirstDates_;
  std::string monthFirstExample_;
  bool monthFirst_ = false;
  EncodingChoice encoding_;
  std::int64_t otherEncodingLines_ = 0;  // lines read in another encoding than the file's
  std::string encodingExample_;
  Listing relationConflicts_;
  Listing twoDigitYears_;
  Listing nulFields_;
  xmlimport::ImportNotes notes_;
  xmlimport::FinancialInserters ins_;
  Record line_;
  std::string company_, year_, journal_;
  FirstSeen<Journal> journals_;
  FirstSeen<Account> accounts_;
  std::vector<Relation> relations_;
  std::unordered_map<std::string, std::size_t> relationIndex_;
};

std::optional<std::string> FlatReader::date(const FlatLine& l, Field f, const char* name, std::int64_t lineNo) {
  const std::string raw = l.field(f);
  FileDate d = ReadFileDate(raw);
  const auto named = [&] { return "regel " + std::to_string(lineNo) + ", " + name + " \"" + raw + "\""; };
  if (d.twoDigitYear && !d.stored.empty())
    twoDigitYears_.add([&] { return where(lineNo) + ", " + name + ": \"" + raw + "\" jaar " + d.stored.substr(0, 4); });
  switch (d.kind) {
    case FileDate::Kind::Empty:
    case FileDate::Kind::Either: break;
    case FileDate::Kind::NoDate: notes_.refusedDate(where(lineNo), name, raw); return std::nullopt;
    case FileDate::Kind::DayFirst:
      if (dayFirstDates_++ == 0) dayFirstExample_ = named();
      break;
    case FileDate::Kind::MonthFirst:
      if (monthFirstDates_.count == 0) monthFirstExample_ = named();
      monthFirstDates_.add([&] { return where(lineNo) + ", " + name + ": \"" + raw + "\" gelezen als " + d.stored; });
      break;
  }
  return std::move(d.stored);
}

void FlatReader::nulsInRecord(const FlatLine& l, std::int64_t lineNo) {
  const std::vector<std::size_t>& nuls = l.nulsInRecord();
  if (nuls.empty()) return;
  const std::span<const NamedField> names = lineNo == 1 ? std::span<const NamedField>(kHeaderNames)
                                                        : std::span<const NamedField>(kLineNames);
  for (std::size_t i = 0; i < nuls.size();) {
    const NamedField* in = nullptr;
    for (const NamedField& n : names)
      if (nuls[i] >= n.field.start && nuls[i] < n.field.start + n.field.width) in = &n;
    // The NULs of this field, or the run of them past the last field.
    const auto sameEntry = [&](std::size_t k) {
      return in ? nuls[k] < in->field.start + in->field.width : nuls[k] == nuls[k - 1] + 1;
    };
    std::size_t j = i + 1;
    while (j < nuls.size() && sameEntry(j)) ++j;
    const std::size_t count = j - i;
    const std::size_t first = nuls[i], last = nuls[j - 1];
    nulFields_.add([&] {
      std::string e = where(lineNo) + ", kolom " + std::to_string(first);
      if (last != first) e += "-" + std::to_string(last);
      e += in ? std::string(" (") + in->name + ")" : std::string(" (na de velden)");
      e += ": " + std::to_string(count) + (count == 1 ? " NUL-teken" : " NUL-tekens") + ", gelezen als spatie";
      if (in && std::string_view(in->name) != "vulveld")
        e += "; het veld is opgeslagen als \"" + l.field(in->field) + "\"";
      return e;
    });
    i = j;
  }
}

bool FlatReader::header(const FlatLine& l) {
  if (l.length() < kVersionMark.size() || !EqualsNoCase(l.chars(1, kVersionMark.size()), kVersionMark))
    return false;
  namespace H = header;
  if (ADF::bUniekeCompanyID.load()) {
    company_ = database::UniqueCompanyCode();
  } else {
    company_ = database::RowCompanyCode(l.field(H::kCompanyIdent));
  }

  const std::string yearField = l.field(H::kFiscalYear);
  const std::string four = yearField.substr(0, 4);
  const bool isYear = four.size() == 4 && four.find_first_not_of("0123456789") == std::string::npos;
  year_ = isYear ? four : std::string();

  const std::string software = l.field(H::kSoftware);
  ADF::sADFsoftware = software;
  headerLength_ = l.length();
  headerCount_ = l.field(H::kLineCount);
  headerDebit_ = l.field(H::kDebitTotal);
  headerCredit_ = l.field(H::kCreditTotal);
  const std::string count = l.field(H::kLineCount);
  const double total = ReadNumber(count);
  ADF::iADFtotal.store(total > 0 && total < 9e18 ? static_cast<std::int64_t>(total) : 0);
  ADF::sADFstatus = std::string(job::kPhaseTRAN);

  if (!l.field(Field{H::kStreet.start, H::kStreet.width + H::kCity.width}).empty()) {
    namespace A = xmlimport::Adressen;
    Record a = ins_.adressen.newRecord();
    a.set(A::custSupID, kCompanyAddressID);
    a.set(A::ADRESsoort, "S");
    a.set(A::ADRESstatus, "C");
    a.set(A::streetname, l.field(H::kStreet));
    a.set(A::city, l.field(H::kCity));
    a.set(A::companyIdent, company_);
    // Of this administration's year, as its other rows.
    a.set(A::fiscalYear, year_);
    ins_.adressen.insert(a);
  }

  namespace G = xmlimport::Algemeen;
  Record g = ins_.algemeen.newRecord();
  g.set(G::ADFtype, "1.0");
  g.set(G::sourceFileName, file_.filename().string());
  g.set(G::softwareDesc, software);
  g.set(G::companyIdent, company_);
  if (isYear) {
    g.set(G::fiscalYear, year_);
    g.set(G::startDate, year_ + "-01-01");
    g.set(G::endDate, year_ + "-12-31");
  }
  g.set(G::taxRegIdent, l.field(H::kTaxRegIdent));
  g.set(G::companyName, l.field(H::kCompanyName));
  if (const auto created = date(l, H::kDateCreated, "aanmaakdatum", 1)) g.set(G::dateCreated, *created);
  g.set(G::curCode, "EUR");
  ins_.algemeen.insert(g);
  return true;
}

FlatReader::SideAmount FlatReader::amountSide(const FlatLine& l, Field f, std::string_view name,
                                              std::int64_t lineNo, RefusedSide& side) {
  SideAmount out;
  out.raw = l.field(f);
  const FlatAmount a = ReadFlatAmount(out.raw);
  out.reading = a.reading;
  if (out.refused() && side.count++ == 0) {
    side.line = lineNo;
    side.raw = out.raw;
  }
  if (out.reading.kind == AmountReading::Kind::Repaired) notes_.amount(out.reading, where(lineNo), name, out.raw);
  if (const std::string how = a.otherForm(); !how.empty() && !out.refused())
    notes_.otherForm(where(lineNo) + ", kolom " + std::to_string(f.start), name, out.raw,
                     "(" + how + "): gelezen als " + out.reading.text);
  return out;
}

void FlatReader::offerRelation(const FlatLine& l, std::int64_t lineNo) {
  namespace L = line;
  const std::string id = l.field(L::kRelation);
  if (id.empty()) return;
  Relation seen{id,
                l.field(L::kRelationKind),
                without(l.field(L::kRelationTax), "."),
                l.field(L::kRelationName),
                l.field(L::kRelationStreet),
                l.field(L::kRelationPostal),
                l.field(L::kRelationCity),
                l.field(L::kRelationCountry)};
  const auto [it, added] = relationIndex_.try_emplace(ToLowerUtf8(id), relations_.size());
  if (added) {
    relations_.push_back(std::move(seen));
    return;
  }
  // Each detail comes from the first line that gives it; a later line that
  // gives another one is named.
  Relation& kept = relations_[it->second];
  for (const auto& d : kRelationDetails) {
    std::string& have = kept.*d.member;
    const std::string& now = seen.*d.member;
    if (now.empty() || have == now) continue;
    if (have.empty()) {
      have = now;
      continue;
    }
    // Texts that differ may still say the same; most lines repeat them as they stand.
    bool same = false;
    if (d.member == &Relation::kind) same = ADF::sRelatiesoort(have) == ADF::sRelatiesoort(now);
    if (d.member == &Relation::tax) same = without(have, " ") == without(now, " ");
    if (d.member == &Relation::country) same = ADF::sLand(have) == ADF::sLand(now);
    if (!same)
      relationConflicts_.add([&] {
        return where(lineNo) + ", relatie " + id + ", " + d.name + ": \"" + now + "\" (opgeslagen: \"" + have + "\")";
      });
  }
}

void FlatReader::journalLine(const FlatLine& l, std::int64_t lineNo) {
  namespace L = line;
  namespace T = xmlimport::Transactieregels;
  const std::string code = l.field(L::kJournal);
  const std::string journalDesc = l.field(L::kJournalDesc);
  if (!code.empty()) {
    journal_ = code;
    journals_.offer(code, [&] { return Journal{code, journalDesc}; });
  } else {
    journal_ = std::string(kUnknownJournal);
    journals_.offer(journal_, [&] {
      return Journal{journal_, journalDesc.empty() ? std::string(kUnknownJournalDesc) : journalDesc};
    });
  }
  const std::string account = l.field(L::kAccount);
  accounts_.offer(account, [&] {
    return Account{account, l.field(L::kAccountType), l.field(L::kLeadCode), l.field(L::kAccountDesc)};
  });
  offerRelation(l, lineNo);
  const std::string relation = l.field(L::kRelation);
  const std::string kind = l.field(L::kRelationKind);

  Record& r = line_;
  r.clear();
  r.set(T::jrnID, journal_);
  r.set(T::Trnr, l.field(L::kTransaction));
  const std::string period = l.field(L::kPeriod);
  r.set(T::periodNumber, periods_ ? ADF::sPeriode(period) : period);
  const auto effDate = date(l, L::kEffDate, "ingangsdatum", lineNo);
  // A line without a transaction date takes its effective date; one whose
  // date is no date keeps none.
  const auto trDt = l.field(L::kDate).empty() ? effDate : date(l, L::kDate, "transactiedatum", lineNo);
  if (trDt) r.set(T::trDt, *trDt);
  r.set(T::sourceID, "");
  r.set(T::userID, "");
  r.set(T::nr, l.field(L::kLineNumber));
  r.set(T::accID, account);
  if (effDate) r.set(T::effDate, *effDate);
  r.set(T::docRef, l.field(L::kDocRef));
  r.set(T::costID, l.field(L::kCostCentre));
  r.set(T::prodID, l.field(L::kProduct));
  r.set(T::desc, l.field(L::kDescription));
  r.set(T::curCode, l.field(L::kCurrency));
  r.set(T::vatID, l.field(L::kVat));
  r.set(T::custSupID, relation.empty() ? relation : relationID(kind, relation));
  const SideAmount debit = amountSide(l, L::kDebit, "debetbedrag", lineNo, refusedDebit_);
  const SideAmount credit = amountSide(l, L::kCredit, "creditbedrag", lineNo, refusedCredit_);
  // A field that is no amount beside one that is keeps the line's amount:
  // the other side is stored and the field named. Without any amount the
  // line is stored without one. The header's totals are held against what
  // is stored.
  const bool stored = (!debit.refused() && !credit.refused()) || (debit.refused() && credit.nonZero()) ||
                      (credit.refused() && debit.nonZero());
  const bool debitTaken = stored && !debit.refused() && !debit.empty();
  const bool creditTaken = stored && !credit.refused() && !credit.empty();
  for (const auto& [side, name, other, otherName] :
       {std::tuple{&debit, "debetbedrag", &credit, "creditbedrag"},
        std::tuple{&credit, "creditbedrag", &debit, "debetbedrag"}}) {
    if (!side->refused()) continue;
    if (stored)
      notes_.otherForm(where(lineNo), name, side->raw,
                       "is geen bedrag (" + std::string(side->reading.reason) + "): als leeg gelezen; het " +
                           otherName + " \"" + std::string(TrimView(other->raw)) + "\" van de regel is opgeslagen");
    else
      notes_.amount(side->reading, where(lineNo) + ", kolom " + std::to_string((side == &debit ? L::kDebit : L::kCredit).start),
                    name, side->raw);
  }
  // The line's amount is debit less credit, exact in the file's decimals.
  std::string amount = "0";
  if (debitTaken) debitSum_.add(debit.reading.text);
  if (creditTaken) creditSum_.add(credit.reading.text);
  if (debitTaken && creditTaken) {
    amount = xmlimport::AmountDifference(debit.reading.text, credit.reading.text);
    if (debit.nonZero() && credit.nonZero())
      notes_.otherForm(where(lineNo), "debetbedrag en creditbedrag",
                       std::string(TrimView(debit.raw)) + "\" en \"" + std::string(TrimView(credit.raw)),
                       "(beide met een bedrag): het verschil opgeslagen, " +
                           std::string(xmlimport::IsNegativeAmount(amount) ? "credit " : "debet ") +
                           (xmlimport::IsNegativeAmount(amount) ? amount.substr(1) : amount));
  } else if (debitTaken) {
    amount = debit.reading.text;
  } else if (creditTaken) {
    amount = xmlimport::AmountDifference("0", credit.reading.text);
  }
  const std::string signedAmount = stored ? amount : std::string();
  const bool toCredit = xmlimport::IsNegativeAmount(amount);
  xmlimport::DropMinus(amount);
  r.set(T::amntTp, toCredit ? "C" : "D");
  if (stored) r.set(T::amnt, amount);
  balances_.add(journal_, std::string(r.get(T::Trnr)), lineNo, signedAmount,
                account + " " + (toCredit ? "C " : "D ") + (stored ? amount : std::string("(geen bedrag)")));
  r.set(T::amntOriginalSign, "P");
  r.set(T::companyIdent, company_);
  r.set(T::fiscalYear, year_);
  ins_.transactieregels.insert(r);
}

std::string FlatReader::refusal(std::int64_t lines, std::int64_t lastLineNo) const {
  const std::string incomplete = " Een onvolledig bestand wordt niet ingelezen.";
  const std::string refused = " Het bestand wordt niet ingelezen.";
  // A header closed by its line end may leave its blank last fields out; one
  // that stops before its line count, or that the file ends in, is cut off.
  if (headerLength_ < header::kLineCount.start || (!headerClosed_ && headerLength_ < kHeaderLength))
    return "De kopregel is afgekapt: hij houdt op bij kolom " + std::to_string(headerLength_ + 1) + " en mist " +
           (headerLength_ < header::kLineCount.start ? "het aantal regels en de totalen"
                                                      : "(een deel van) het aantal regels of de totalen") +
           " (een volledige kopregel telt " + std::to_string(kHeaderLength) + " tekens)." + incomplete;
  const bool countIsNumber =
      !headerCount_.empty() && headerCount_.find_first_not_of("0123456789") == std::string::npos;
  if (!countIsNumber)
    return "Het aantal regels in de kopregel (\"" + headerCount_ + "\", regel 1, kolom " +
           std::to_string(header::kLineCount.start) +
           ") is geen getal; zonder dat aantal is niet na te gaan of het bestand volledig is." + refused;
  const std::string found = "De kopregel noemt " + headerCount_ + " boekingsregels, maar het bestand bevat er " +
                            std::to_string(lines) + ": ";
  if (headerCount_.size() > 18 || std::stoll(headerCount_) > lines)
    return found + "minder regels dan de kopregel noemt; het bestand houdt op bij regel " +
           std::to_string(lastLineNo) + "." + incomplete;
  if (std::stoll(headerCount_) < lines)
    return found + "meer regels dan de kopregel noemt (de laatste boekingsregel is regel " +
           std::to_string(lastLineNo) + ")." + refused;
  return {};
}

void FlatReader::noteTotalsAndBalances() {
  // The totals as the lines give them (same reading), to the cent. A blank
  // total says nothing; one that differs is named, the lines are kept.
  struct Side {
    const char* total;
    const char* amount;
    const std::string* field;
    Field headerField, lineField;
    const ExactSum* sum;
    const RefusedSide* refused;
  };
  for (const Side& s : {Side{"debettotaal", "debetbedrag", &headerDebit_, header::kDebitTotal, line::kDebit,
                             &debitSum_, &refusedDebit_},
                        Side{"credittotaal", "creditbedrag", &headerCredit_, header::kCreditTotal, line::kCredit,
                             &creditSum_, &refusedCredit_}}) {
    if (s.field->empty()) continue;
    // Read as the lines' amounts are.
    const FlatAmount flat = ReadFlatAmount(*s.field);
    const AmountReading& a = flat.reading;
    if (const std::string how = flat.otherForm(); !how.empty() && a.kind == AmountReading::Kind::Number)
      notes_.otherForm(where(1) + ", kolom " + std::to_string(s.headerField.start), s.total, *s.field,
                       "(" + how + "): gelezen als " + a.text);
    const std::string sumText = FormatDutch(s.sum->rounded(), 2);
    const std::string at = where(1) + ", kolom " + std::to_string(s.headerField.start) + ", " + s.total + " \"" +
                           *s.field + "\"";
    std::string entry;
    if (a.kind != AmountReading::Kind::Number) {
      entry = at + ": geen bedrag; de " + s.amount + "en van de boekingsregels tellen op tot " + sumText;
    } else {
      ExactSum announced;
      announced.add(a.text);
      if (announced.cents() == s.sum->cents()) continue;
      entry = at + ": de " + s.amount + "en van de boekingsregels tellen op tot " + sumText;
    }
    if (s.refused->count > 0) {
      const RefusedSide& r = *s.refused;
      entry += " zonder " + xmlimport::CountOf(r.count, std::string(s.amount), std::string(s.amount) + "en") +
               (r.count == 1 ? " dat geen bedrag is" : " die geen bedrag zijn") + " (het eerste: regel " + std::to_string(r.line) +
               ", kolom " + std::to_string(s.lineField.start) + ", \"" + r.raw + "\")";
    }
    notes_.named(kTotalsDiffer, std::move(entry));
  }
  balances_.report(notes_, file_.filename().string());
}

void FlatReader::storeMasterData() {
  ADF::sADFstatus = std::string(job::kPhaseGRB);
  {
    namespace G = xmlimport::Grootboek;
    Record g = ins_.grootboek.newRecord();
    for (const auto& a : accounts_.entries()) {
      g.clear();
      g.set(G::accID, a.id);
      g.set(G::accDesc, a.desc);
      g.set(G::accTp, ADF::sGrootboeksoort(a.type));
      g.set(G::leadCode, a.lead);
      g.set(G::companyIdent, company_);
      g.set(G::fiscalYear, year_);
      ins_.grootboek.insert(g);
    }
  }
  {
    namespace D = xmlimport::Dagboek;
    Record d = ins_.dagboek.newRecord();
    for (const auto& j : journals_.entries()) {
      d.clear();
      d.set(D::jrnID, j.code);
      d.set(D::desc, j.desc);
      d.set(D::jrnTp, ADF::sDagboektype(j.desc));
      d.set(D::companyIdent, company_);
      d.set(D::fiscalYear, year_);
      ins_.dagboek.insert(d);
    }
  }
  ADF::sADFstatus = std::string(job::kPhaseREL);
  namespace R = xmlimport::Relaties;
  namespace A = xmlimport::Adressen;
  Record rel = ins_.relaties.newRecord();
  Record adr = ins_.adressen.newRecord();
  for (const auto& e : relations_) {
    const std::string id = relationID(e.kind, e.id);
    rel.clear();
    rel.set(R::custSupID, id);
    rel.set(R::CUSTstatus, "C");
    rel.set(R::custSupName, e.name);
    rel.set(R::taxRegIdent, without(e.tax, ". "));
    rel.set(R::custSupTp, ADF::sRelatiesoort(e.kind));
    rel.set(R::companyIdent, company_);
    rel.set(R::fiscalYear, year_);
    ins_.relaties.insert(rel);
    adr.clear();
    adr.set(A::custSupID, id);
    adr.set(A::ADRESsoort, "S");
    adr.set(A::ADRESstatus, "C");
    adr.set(A::streetname, e.street);
    adr.set(A::city, e.city);
    adr.set(A::postalCode, e.postal);
    adr.set(A::country, ADF::sLand(e.country));
    adr.set(A::companyIdent, company_);
    adr.set(A::fiscalYear, year_);
    ins_.adressen.insert(adr);
  }
}

void FlatReader::settleDateOrder(std::int64_t linesBefore, std::int64_t headersBefore) {
  monthFirst_ = monthFirstDates_.count > 0 && dayFirstDates_ == 0;
  if (!monthFirst_) return;
  // Dates that read both ways were stored day first: their day and month
  // change places. A date that reads month first only was stored so already
  // (its day is above 12, so it is left alone here).
  const auto swap = [&](const char* table, const char* column, std::int64_t after) {
    const std::string c = db::quoteIdent(column);
    conn_.execute("UPDATE " + db::quoteIdent(table) + " SET " + c + " = substr(" + c + ", 1, 5) || substr(" + c +
                      ", 9, 2) || substr(" + c + ", 5, 3) WHERE rowid > ?1 AND length(" + c +
                      ") = 10 AND CAST(substr(" + c + ", 6, 2) AS INTEGER) <= 12 AND CAST(substr(" + c +
                      ", 9, 2) AS INTEGER) <= 12",
                  after);
  };
  swap("Transactieregels", "trDt", linesBefore);
  swap("Transactieregels", "effDate", linesBefore);
  swap("Algemeen", "dateCreated", headersBefore);
}

void FlatReader::checkEncoding(std::string_view bytes, const FlatLine& l, std::int64_t lineNo,
                               TextEncoding lineEncoding) {
  const auto wordAt = [](const std::string& t) {
    const auto at = std::find_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (at == t.end()) return std::string();
    std::size_t from = static_cast<std::size_t>(at - t.begin()), to = from;
    while (from > 0 && t[from - 1] != ' ') --from;
    while (to < t.size() && t[to] != ' ') ++to;
    return std::string(FirstUtf8Characters(t.substr(from, to - from), 40));
  };
  if (lineNo == encoding_.firstLine && encodingExample_.empty()) encodingExample_ = wordAt(l.text());
  const bool other = lineEncoding != encoding_.encoding && std::any_of(bytes.begin(), bytes.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x80;
                     });
  // What in the line does not fit the encoding it is read in.
  std::string what;
  if (const Contradiction c = FindContradiction(bytes, lineEncoding); c.found()) {
    const std::string page = CodePageName(lineEncoding);
    what = "\"" + c.shown + "\" ";
    if (c.asUtf8.empty()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", c.byte);
      what += std::string("bevat de byte 0x") + hex + ", die in " + page + " geen teken is (opgeslagen als U+00" + hex + ")";
    } else if (lineEncoding == TextEncoding::UTF8) {
      what += "is tekst die twee keer als UTF-8 is gecodeerd: eenmaal teruggezet is het \"" + c.asUtf8 + "\"";
    } else {
      what += "is als UTF-8 gelezen \"" + c.asUtf8 + "\" (tekst in UTF-8 in een " + (other ? "regel" : "bestand") +
              " in " + page + ")";
    }
  }
  if (other) {
    ++otherEncodingLines_;
    notes_.named("Regels in een andere codering dan de rest van het bestand (" + ShortEncodingName(encoding_) +
                     "): elke regel is in velden verdeeld in de codering waarin hij past, zodat zijn velden en "
                     "bedragen op hun plaats blijven, en zo opgeslagen. Controleer deze tekst.",
                 where(lineNo) + ": gelezen als " + CodePageName(lineEncoding) + ": \"" + wordAt(l.text()) + "\"" +
                     (what.empty() ? "" : "; " + what));
    return;
  }
  if (what.empty()) return;
  notes_.named("Regels waarvan de tekst niet past bij de codering van het hele bestand (" + ShortEncodingName(encoding_) +
                   "): ze zijn gelezen zoals de rest van het bestand, zodat elk veld op zijn plaats blijft, en zo "
                   "opgeslagen. Controleer deze tekst.",
               where(lineNo) + ": " + what);
}

void FlatReader::report(std::string_view adfType) const {
  if (encoding_.codePageLines > 0) {
    heading(adfType);
    const std::string page = EncodingName(encoding_);
    const std::string pageName = CodePageName(encoding_.codePage);
    if (encoding_.encoding == TextEncoding::UTF8)
      row("De tekst van dit bestand is UTF-8, behalve " + std::to_string(encoding_.codePageLines) +
          (encoding_.codePageLines == 1 ? " regel: die is" : " regels: die zijn") + " gelezen als " + page + ".");
    else if (otherEncodingLines_ == 0)
      row("De tekst van dit bestand is geen UTF-8. Het hele bestand is gelezen als " + page + ".");
    else
      row("De tekst van dit bestand is geen UTF-8. Het bestand is gelezen als " + page + ", behalve " +
          std::to_string(otherEncodingLines_) + (otherEncodingLines_ == 1 ? " regel" : " regels") +
          " in UTF-8 (hieronder genoemd).");
    std::string points;
    for (std::size_t k = 0; k < kCodePages.size(); ++k)
      points += (k ? ", " : "") + CodePageName(kCodePages[k]) + " " + std::to_string(encoding_.points[k]);
    if (encoding_.noneFits)
      row("Geen van de codetabellen Windows-1252, 850 en 437 leest de tekens boven 127 (" +
          std::to_string(encoding_.codePageBytes) + ") als letters (punten: " + points +
          "); controleer de tekst van het bestand.");
    else
      row("Onder die codetabel lezen de tekens boven 127 (" + std::to_string(encoding_.codePageBytes) +
          ") het best als letters en tekens in hun woorden (punten: " + points + ").");
    row("Voor het eerst op regel " + std::to_string(encoding_.firstLine) + ": \"" + encodingExample_ + "\".");
    if (encoding_.close) {
      const std::string other = CodePageName(encoding_.runnerUp);
      row("");
      row("De tekst leest onder " + other + " bijna even goed als onder " + pageName +
          ": het bestand zelf beslist niet welke de juiste is. Deze woorden luiden in " + other + " anders (" +
          std::to_string(encoding_.doubtful.size()) + "):");
      constexpr std::size_t kShown = 20;
      for (std::size_t k = 0; k < encoding_.doubtful.size() && k < kShown; ++k) {
        const DoubtfulWord& w = encoding_.doubtful[k];
        row("  regel " + std::to_string(w.line) + ": \"" + w.chosen + "\" (in " + other + ": \"" + w.other + "\")");
      }
      if (encoding_.doubtful.size() > kShown)
        row("  ... en nog " + std::to_string(encoding_.doubtful.size() - kShown) + " woorden.");
    }
    row("");
    row("Bestand               : " + file_.filename().string());
    row(ErrorModule::kDashes);
  }
  notes_.Report(adfType);
  if (monthFirst_) {
    heading(adfType);
    row("De datums in dit bestand staan met de maand voor de dag: " + monthFirstExample_ +
        " bestaat alleen zo, en geen datum bestaat alleen met de dag voor de maand.");
    row("Dag en maand zijn daarom in alle datums van dit bestand omgewisseld.");
    row("");
    row("Bestand               : " + file_.filename().string());
    row(ErrorModule::kDashes);
  } else if (monthFirstDates_.count > 0) {
    heading(adfType);
    row("Datums in twee volgordes: sommige datums bestaan alleen met de dag voor de maand (" + dayFirstExample_ +
        "), andere alleen met de maand voor de dag.");
    listBlock("Elke datum is gelezen met de dag voor de maand, behalve deze, die alleen met de maand voor de dag "
              "bestaan.",
              monthFirstDates_);
  }
  if (twoDigitYears_.count > 0) {
    heading(adfType);
    listBlock("Datums met een jaartal van twee cijfers: 00 tot en met 49 is gelezen als 2000 tot en met 2049, 50 tot "
              "en met 99 als 1950 tot en met 1999.",
              twoDigitYears_);
  }
  if (nulFields_.count > 0) {
    heading(adfType);
    listBlock("Velden met NUL-tekens binnen de regel (geen opvulling na de regel): elk NUL-teken is als spatie "
              "gelezen; een veld van alleen NUL-tekens is leeg opgeslagen.",
              nulFields_);
  }
  if (relationConflicts_.count > 0) {
    heading(adfType);
    listBlock("Relaties met verschillende gegevens op verschillende regels: van elk gegeven is de eerst gegeven "
              "waarde opgeslagen.",
              relationConflicts_);
  }
}

}  // namespace

// A cancel ends the scan; the read that follows sees it too.
EncodingChoice ScanFlatFileEncoding(const fs::path& file) {
  LineSource in(file, kMaxLineBytes);
  EncodingEvidence evidence;
  if (!in.opened()) return evidence.decide();
  std::string bytes;
  for (std::int64_t lineNo = 1; in.next(bytes) && !in.tooLong(); ++lineNo) {
    if (lineNo == 1 && bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    evidence.line(bytes, lineNo);
    if (lineNo % kPollLines == 0 && job::StopRequested()) break;
  }
  return evidence.decide();
}

FlatReadResult ReadFlatFile(const fs::path& database, const fs::path& file, bool addRelationType) {
  const std::string adfType = ADF::sADFtype.get();
  FlatReadResult result;
  const auto fail = [&]() {
    job::RequestAbort();
    return result;
  };
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    xmlimport::ReportMissingFile(adfType, file);
    return fail();
  }
  std::optional<db::Connection> conn;
  try {
    conn.emplace(database, db::OpenMode::ReadWrite);
    if (!conn->tableExists("Transactieregels")) throw db::Error(1, "de tabel Transactieregels ontbreekt");
  } catch (const db::Error& e) {
    xmlimport::ReportDatabaseNotOpened(adfType, database, e.what());
    return fail();
  }

  std::int64_t lineNo = 0;
  std::string current;
  std::string shortLines;
  bool monthFirst = false;
  try {
    LineSource in(file, kMaxLineBytes);
    if (!in.opened()) {
      const int number = errno;
      reportFailure(adfType, number, FileErrorText(number), 0, std::string());
      return fail();
    }
    db::Transaction tx(*conn);
    const std::int64_t linesBefore = conn->queryInt("SELECT ifnull(max(rowid), 0) FROM Transactieregels");
    const std::int64_t headersBefore = conn->queryInt("SELECT ifnull(max(rowid), 0) FROM Algemeen");
    FlatReader reader(*conn, file, addRelationType);
    // One encoding for the whole file, from all its bytes: a line never
    // changes how the others read.
    const EncodingChoice encoding = ScanFlatFileEncoding(file);
    reader.encoding(encoding);
    std::string bytes;
    // The last journal line (or the header): its number, length and whether
    // it was closed.
    std::int64_t journalLines = 0, lastLineNo = 0;
    std::size_t lastLength = 0;
    bool lastClosed = true;
    bool dosEnd = false;
    while (!dosEnd && in.next(bytes)) {
      ++lineNo;
      // A byte-order mark is no part of the version mark.
      if (lineNo == 1 && bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
      bool closed = in.ended();
      // DOS software ends a file with Ctrl-Z, at the end of the last line or
      // on a line of its own, with line ends or NUL padding after it: the
      // file ends there, whole.
      if (const auto mark = bytes.find('\x1A');
          mark != std::string::npos &&
          bytes.find_first_not_of(std::string_view("\x1A\0", 2), mark) == std::string::npos && in.onlyPaddingLeft()) {
        bytes.resize(mark);
        closed = true;
        dosEnd = true;
      }
      // Fields are character positions in the line's own encoding.
      const TextEncoding lineEncoding = LineEncoding(bytes, encoding);
      const FlatLine l(bytes, lineEncoding);
      current = l.text();
      const bool notFlat = lineNo == 1 && (l.length() < kVersionMark.size() ||
                                           !EqualsNoCase(l.chars(1, kVersionMark.size()), kVersionMark));
      if (!dosEnd && in.tooLong() && !notFlat) {
        tx.rollback();
        const bool nuls = bytes.find_first_not_of('\0') == std::string::npos;
        xmlimport::ReportUnreadableContent(
            adfType,
            "Regel " + std::to_string(lineNo) + " is langer dan een regel van een CLAIR-auditfile kan zijn: na " +
                std::to_string(kMaxLineBytes) + " bytes komt nog geen regeleinde, terwijl een boekingsregel " +
                std::to_string(kLineLength) + " tekens telt (" + std::to_string(kLineBufferBytes) +
                " bytes met de opvulling). " +
                (nuls ? "De regel bestaat tot daar uit NUL-bytes: het bestand is na regel " +
                            std::to_string(lineNo - 1) + " opgevuld of beschadigd. "
                      : std::string()) +
                "Het bestand wordt niet ingelezen.",
            file);
        return fail();
      }
      if (l.recordLength() > kLineLength && !notFlat) {
        tx.rollback();
        xmlimport::ReportUnreadableContent(
            adfType,
            "Regel " + std::to_string(lineNo) + " is langer dan een record van een CLAIR-auditfile: er staat tekst tot kolom " +
                std::to_string(l.recordLength()) + ", terwijl een boekingsregel " + std::to_string(kLineLength) +
                " tekens telt en de kopregel " + std::to_string(kHeaderLength) +
                ". Wat na de laatste kolom staat, hoort bij geen veld. Het bestand wordt niet ingelezen.",
            file);
        return fail();
      }
      reader.checkEncoding(bytes, l, lineNo, lineEncoding);
      if (lineNo == 1) {
        if (!reader.header(l)) {
          tx.rollback();
          xmlimport::ReportUnreadableContent(
              adfType, "De eerste regel begint niet met \"" + std::string(kVersionMark) + "\": dit is geen CLAIR-auditfile.",
              file);
          return fail();
        }
        reader.nulsInRecord(l, 1);
        reader.headerClosed(closed);
        lastLineNo = 1;
        lastClosed = closed;
        continue;
      }
      if (blank(l)) continue;
      // A line that stops before its amounts was cut short, whatever ends it.
      if (closed && l.length() < line::kDebit.start) {
        tx.rollback();
        xmlimport::ReportUnreadableContent(
            adfType,
            "Het bestand is afgekapt: regel " + std::to_string(lineNo) + " houdt op bij kolom " +
                std::to_string(l.length() + 1) + ", voor de bedragen (een volledige boekingsregel telt " +
                std::to_string(kLineLength) + " tekens). Een onvolledig bestand wordt niet ingelezen.",
            file);
        return fail();
      }
      reader.nulsInRecord(l, lineNo);
      ++journalLines;
      lastLineNo = lineNo;
      lastLength = l.length();
      lastClosed = closed;
      if (l.length() < kShortLine) shortLines += std::to_string(lineNo) + " | ";
      reader.journalLine(l, lineNo);
      // A header declaring fewer lines than follow has its total raised.
      xmlimport::SetReadCount(journalLines);
      if (lineNo % kPollLines == 0 && job::StopRequested()) {
        tx.rollback();
        xmlimport::ReportCancelled(adfType, file);
        return result;
      }
    }
    if (lineNo == 0) {
      tx.rollback();
      xmlimport::ReportUnreadableContent(adfType, "Het bestand is leeg: dit is geen CLAIR-auditfile.", file);
      return fail();
    }
    // A file counts as read only when it is whole and holds what its header
    // announces. A last line that stops short without a line end was cut off.
    std::string refusal;
    if (lastLineNo > 1 && !lastClosed && lastLength < kLineLength)
      refusal = "Het bestand is afgekapt: regel " + std::to_string(lastLineNo) + " houdt op bij kolom " +
                std::to_string(lastLength + 1) + ", zonder regeleinde (een volledige boekingsregel telt " +
                std::to_string(kLineLength) + " tekens). Een onvolledig bestand wordt niet ingelezen.";
    else
      refusal = reader.refusal(journalLines, lastLineNo);
    if (!refusal.empty()) {
      tx.rollback();
      xmlimport::ReportUnreadableContent(adfType, refusal, file);
      return fail();
    }
    reader.noteTotalsAndBalances();
    reader.storeMasterData();
    reader.settleDateOrder(linesBefore, headersBefore);
    tx.commit();
    monthFirst = reader.monthFirst();
    reader.report(adfType);
  } catch (const ReadFailure& e) {
    reportFailure(adfType, e.number(), e.what(), lineNo, current);
    return fail();
  } catch (const db::Error& e) {
    reportFailure(adfType, e.code(), xmlimport::StoreFailureText(e.code(), e.what()), lineNo, current);
    return fail();
  } catch (const std::exception& e) {
    reportFailure(adfType, 0, e.what(), lineNo, current);
    return fail();
  }
  conn.reset();
  if (!shortLines.empty()) reportShortLines(adfType, shortLines);
  result.ok = true;
  result.monthFirst = monthFirst;
  ADF::bADFklaar.store(true, std::memory_order_release);
  return result;
}

void RegisterClair(database::FormatRegistry& registry) {
  registry.SetReader(database::readcode::kADF, [](RAVavide& engine, const database::ReadRequest& request) {
    engine.bUSAdateADF = false;
    const auto r = ReadFlatFile(engine.fDatabase, engine.fAuditfileIN.empty() ? fs::path() : engine.fAuditfileIN[0],
                                request.addRelationType);
    engine.bUSAdateADF = r.monthFirst;
    return r.ok;
  });
  registry.SetWriter(database::writecode::kADF,
                     [](RAVavide& engine, std::string_view) { return WriteFlatFile(engine.fDatabase, engine.fAuditfileOUT); });
}

}  // namespace sorvex::clair
