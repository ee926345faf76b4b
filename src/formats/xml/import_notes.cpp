/*
 * Gathers, under one mutex, what an import read otherwise than the file gave it, and writes it at
 * the end as blocks of Dutch rows in the error report. Recording methods feed listings that count
 * everything but keep the text of the first ten entries only. The counting methods and Report take
 * the same lock; it is not recursive, so a method that holds it must not call another that locks.
 * Apart from that, TransactionNumbers watches the stored rows for numbers that fail to rise, and
 * ReportRepeatedTransactions uses its answer to skip searching the table for repeated transaction
 * numbers.
 */
#include "formats/xml/import_notes.h"

#include "core/error_report.h"
#include "core/module_state.h"

namespace sorvex::xmlimport {

namespace {

void row(std::string_view text) { ErrorModule::AddERRORrow(text); }

// Each block starts here, so writing one also sets the global error flag; a run with nothing to
// report leaves the flag as it was.
void heading(std::string_view adfType) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", adfType, DeclaratiesADF::sADFsoftware.get());
}

}  // namespace

// `count` may exceed the number of kept texts: with 13 counted and 10 kept, ten rows follow and
// then "... en nog 3". The size is cast first so that the comparison and the subtraction are both
// signed.
void ListReportRows(const ReportListing& l, std::string_view indent) {
  for (const auto& entry : l.first) row(std::string(indent) + entry);
  if (l.count > static_cast<std::int64_t>(l.first.size()))
    row(std::string(indent) + "... en nog " + std::to_string(l.count - static_cast<std::int64_t>(l.first.size())));
}

// Readings that are neither refused nor repaired leave before a text is built or the lock is
// taken, so a caller can pass each reading without sorting them out first.
void ImportNotes::amount(const AmountReading& reading, std::string_view where, std::string_view field,
                         std::string_view raw) {
  if (reading.kind != AmountReading::Kind::Refused && reading.kind != AmountReading::Kind::Repaired) return;
  std::string entry = std::string(where) + ", " + std::string(field) + ": \"" + std::string(raw) + "\"";
  std::lock_guard lock(mu_);
  if (reading.kind == AmountReading::Kind::Refused) {
    refused_.add(entry + " (" + std::string(reading.reason) + ")");
  } else {
    repaired_.add(entry + " gelezen als " + reading.text + " (" + std::string(reading.reason) + ")");
  }
}

// With `Debit "100.00"` dropped and `Credit "50.00"` kept, the entry reads: where, a colon, then
// `Debit "100.00" vervangen door Credit "50.00"`.
void ImportNotes::replacedAmount(std::string_view where, std::string_view dropped, std::string_view kept) {
  std::string entry = std::string(where) + ": " + std::string(dropped) + " vervangen door " + std::string(kept);
  // Taken only after the text is built, so that threads inserting at the same time wait for no
  // more than the counter and the push.
  std::lock_guard lock(mu_);
  replaced_.add(std::move(entry));
}

void ImportNotes::refusedDate(std::string_view where, std::string_view field, std::string_view raw) {
  std::string entry = std::string(where) + ", " + std::string(field) + ": \"" + std::string(raw) + "\"";
  std::lock_guard lock(mu_);
  dates_.add(std::move(entry));
}

// Static and without shared state: a caller can gather entries in a ReportListing of its own,
// worded just as otherForm words them, and hand them over later through otherForms(gathered).
std::string ImportNotes::OtherFormEntry(std::string_view where, std::string_view field, std::string_view raw,
                                        std::string_view how) {
  return std::string(where) + ", " + std::string(field) + ": \"" + std::string(raw) + "\" " + std::string(how);
}

void ImportNotes::otherForm(std::string_view where, std::string_view field, std::string_view raw,
                            std::string_view how) {
  std::string entry = OtherFormEntry(where, field, raw, how);
  std::lock_guard lock(mu_);
  otherForms_.add(std::move(entry));
}

void ImportNotes::unbalanced(std::string entry) {
  std::lock_guard lock(mu_);
  unbalanced_.add(std::move(entry));
}

std::int64_t ImportNotes::unbalancedTransactions() const {
  std::lock_guard lock(mu_);
  return unbalanced_.count;
}

// Only the first code of a field keeps its place and value; for later ones just the count goes up.
// Search and push stay under one lock, otherwise two threads could both miss the field and each
// add a record for it.
void ImportNotes::invalidCode(std::string_view field, std::string_view where, std::string_view value) {
  std::lock_guard lock(mu_);
  for (InvalidCode& c : invalidCodes_)
    if (c.field == field) {
      ++c.count;
      return;
    }
  invalidCodes_.push_back({std::string(field), 1, std::string(where) + ": \"" + std::string(value) + "\""});
}

// Counts codes, not fields: two fields with 3 and 4 invalid codes give 7.
std::int64_t ImportNotes::invalidCodes() const {
  std::lock_guard lock(mu_);
  std::int64_t n = 0;
  for (const InvalidCode& c : invalidCodes_) n += c.count;
  return n;
}

void ImportNotes::blankRequired(std::string_view where, std::string_view field, std::string_view what) {
  std::string entry = std::string(where) + ", " + std::string(field) + ": " + std::string(what);
  std::lock_guard lock(mu_);
  blankRequired_.add(std::move(entry));
}

std::int64_t ImportNotes::otherForms() const {
  std::lock_guard lock(mu_);
  return otherForms_.count;
}

std::int64_t ImportNotes::blankRequiredFields() const {
  std::lock_guard lock(mu_);
  return blankRequired_.count;
}

void ImportNotes::missingValueRow(std::string_view table, std::string_view columns, std::string key) {
  std::string entry = std::string(table) + ": " + std::string(columns) + " ontbreekt";
  // Without a key the entry ends after "ontbreekt", rather than showing an empty "(sleutel )".
  if (!key.empty()) entry += " (sleutel " + key + ")";
  std::lock_guard lock(mu_);
  missing_.add(std::move(entry));
}

void ImportNotes::mergedId(std::string_view kind, std::string_view where, std::string_view first,
                           std::string_view second) {
  // The two ids differ only in blanks, so they stand in quotes: `"12" en "12 "` shows a difference
  // that would be lost without them.
  std::string entry = std::string(where) + ", " + std::string(kind) + " \"" + std::string(first) +
                      "\" en \"" + std::string(second) + "\"";
  std::lock_guard lock(mu_);
  merged_.add(std::move(entry));
}

std::int64_t ImportNotes::mergedIds() const {
  std::lock_guard lock(mu_);
  return merged_.count;
}

void ImportNotes::windows1252(std::string_view where) {
  std::lock_guard lock(mu_);
  // The old value is compared before the increment, so only the first call stores its place; later
  // calls just count.
  if (windows1252_++ == 0) windows1252First_ = where;
}

std::int64_t ImportNotes::missingValueRows() const {
  std::lock_guard lock(mu_);
  return missing_.count;
}

std::int64_t ImportNotes::refusedDates() const {
  std::lock_guard lock(mu_);
  return dates_.count;
}

// Counts twice: per table for all ignored rows, and per key for the first ten distinct keys.
// `keyColumns` is kept from the first call for a table and not looked at again.
void ImportNotes::ignoredRow(std::string_view table, std::string_view keyColumns, std::string key) {
  std::lock_guard lock(mu_);
  auto it = ignored_.find(table);
  // The map compares with std::less<>, so a table already known is found from the string_view; a
  // std::string is built only for a new one.
  if (it == ignored_.end()) it = ignored_.emplace(std::string(table), Ignored{std::string(keyColumns), 0, {}}).first;
  auto& ignored = it->second;
  // Raised before the keys are searched, so that a row whose key finds no room in the list is
  // still in the table's total.
  ++ignored.count;
  for (auto& [k, n] : ignored.keys) {
    if (k == key) {
      ++n;
      return;
    }
  }
  // An eleventh distinct key is not stored; its rows show only as the difference between the
  // table's total and the sum of the listed keys, which Report works out.
  if (ignored.keys.size() < kListed) ignored.keys.emplace_back(std::move(key), 1);
}

void ImportNotes::foreignElements(std::string_view uri, std::int64_t count, std::string first) {
  std::lock_guard lock(mu_);
  // Files of one read add theirs in turn: found by name, not by a walk
  // over every namespace met before.
  if (const auto at = foreignIndex_.find(uri); at != foreignIndex_.end()) {
    // The namespace keeps the first element it was recorded with; the `first` of this later call
    // is dropped.
    foreign_[at->second].count += count;
    return;
  }
  // The size before the push is the place the new record gets, so this must come before the
  // push_back. Records are not removed or moved afterwards, which keeps the stored places valid.
  foreignIndex_.emplace(std::string(uri), foreign_.size());
  foreign_.push_back({std::string(uri), count, std::move(first)});
}

std::int64_t ImportNotes::foreignElementCount() const {
  std::lock_guard lock(mu_);
  std::int64_t n = 0;
  for (const Foreign& f : foreign_) n += f.count;
  return n;
}

// Headings are matched on their whole text: a finding worded slightly differently at a second
// place opens a block of its own. New headings go to the end, which gives the report its order.
void ImportNotes::named(std::string_view heading, std::string entry) {
  std::lock_guard lock(mu_);
  for (auto& [h, listing] : named_)
    if (h == heading) {
      listing.add(std::move(entry));
      return;
    }
  named_.emplace_back(std::string(heading), Listing{}).second.add(std::move(entry));
}

namespace {

// Adds the whole count but texts only up to ten. A listing with 8 entries that gets one of 25 with
// 10 texts ends with count 33 and 10 texts, reported as "... en nog 23". The texts are pushed
// directly because add() would count them a second time.
void AddGathered(ReportListing& into, const ReportListing& gathered) {
  into.count += gathered.count;
  for (const std::string& e : gathered.first)
    if (into.first.size() < kReportListed) into.first.push_back(e);
}

}  // namespace

void ImportNotes::otherForms(const ReportListing& gathered) {
  std::lock_guard lock(mu_);
  AddGathered(otherForms_, gathered);
}

void ImportNotes::unbalanced(const ReportListing& gathered) {
  std::lock_guard lock(mu_);
  AddGathered(unbalanced_, gathered);
}

void ImportNotes::named(std::string_view heading, const ReportListing& gathered) {
  // Without this an empty gathering would still create the heading: empty() would turn false and
  // Report would write a block with "Aantal: 0".
  if (gathered.count == 0) return;
  std::lock_guard lock(mu_);
  for (auto& [h, listing] : named_)
    if (h == heading) {
      AddGathered(listing, gathered);
      return;
    }
  AddGathered(named_.emplace_back(std::string(heading), Listing{}).second, gathered);
}

std::int64_t ImportNotes::namedCount(std::string_view heading) const {
  std::lock_guard lock(mu_);
  for (const auto& [h, listing] : named_)
    if (h == heading) return listing.count;
  return 0;
}

// Has to test each kind of note the class holds. A kind added to the class but not here would let
// a run with only such notes pass as having none.
bool ImportNotes::empty() const {
  std::lock_guard lock(mu_);
  return named_.empty() && refused_.count == 0 && repaired_.count == 0 && replaced_.count == 0 && dates_.count == 0 &&
         missing_.count == 0 && merged_.count == 0 && otherForms_.count == 0 && blankRequired_.count == 0 &&
         windows1252_ == 0 && ignored_.empty() && foreign_.empty() && unbalanced_.count == 0 &&
         invalidCodes_.empty();
}

std::int64_t ImportNotes::refusedAmounts() const {
  std::lock_guard lock(mu_);
  return refused_.count;
}

std::int64_t ImportNotes::repairedAmounts() const {
  std::lock_guard lock(mu_);
  return repaired_.count;
}

std::int64_t ImportNotes::replacedAmounts() const {
  std::lock_guard lock(mu_);
  return replaced_.count;
}

std::int64_t ImportNotes::ignoredRows(std::string_view table) const {
  std::lock_guard lock(mu_);
  // A lookup that creates nothing: asking after a table without ignored rows gives 0 and does not
  // change what empty() answers.
  const auto it = ignored_.find(table);
  return it == ignored_.end() ? 0 : it->second.count;
}

// Holds the lock for the whole report, so that counts and listed entries belong together; a thread
// that records meanwhile waits. The notes are not cleared, so a second call writes the same blocks
// again.
void ImportNotes::Report(std::string_view adfType) const {
  std::lock_guard lock(mu_);
  // The three kinds of amount notes share one heading and one closing row of dashes. Each part is
  // tested again inside, so that a kind without entries gets no "Aantal: 0".
  if (refused_.count > 0 || repaired_.count > 0 || replaced_.count > 0) {
    heading(adfType);
    if (refused_.count > 0) {
      row("Bedragen die geen getal zijn: niet overgenomen, het bedrag is leeg opgeslagen. Aantal: " +
          std::to_string(refused_.count));
      ListReportRows(refused_, "  ");
      row("");
    }
    if (repaired_.count > 0) {
      row("Bedragen die niet met een decimale punt geschreven zijn, overgenomen als getal. Aantal: " +
          std::to_string(repaired_.count));
      ListReportRows(repaired_, "  ");
      row("");
    }
    if (replaced_.count > 0) {
      row("Regels met zowel een debet- als een creditbedrag: alleen het laatste bedrag is opgeslagen. Aantal: " +
          std::to_string(replaced_.count));
      ListReportRows(replaced_, "  ");
      row("");
    }
    row(ErrorModule::kDashes);
  }
  if (missing_.count > 0) {
    heading(adfType);
    row("Rijen niet opgeslagen: een verplichte waarde ontbreekt. Aantal: " + std::to_string(missing_.count));
    ListReportRows(missing_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (dates_.count > 0) {
    heading(adfType);
    row("Datums die geen bestaande datum zijn: niet overgenomen, de datum is leeg opgeslagen. Aantal: " +
        std::to_string(dates_.count));
    ListReportRows(dates_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (otherForms_.count > 0) {
    heading(adfType);
    row("Waarden in een andere vorm dan die van het formaat, zo gelezen. Aantal: " + std::to_string(otherForms_.count));
    ListReportRows(otherForms_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (unbalanced_.count > 0) {
    heading(adfType);
    row("Boekingen die zoals gelezen niet in evenwicht zijn (debet min credit), zo opgeslagen. Aantal: " +
        std::to_string(unbalanced_.count));
    ListReportRows(unbalanced_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (!invalidCodes_.empty()) {
    heading(adfType);
    row("Codes die ook zonder spaties en regeleinden eromheen geen geldige code zijn, zo opgeslagen:");
    // One row per field and not per code, so this list is not cut at ten.
    for (const InvalidCode& c : invalidCodes_)
      row("  " + c.field + ": " + std::to_string(c.count) + " keer, voor het eerst " + c.first);
    row("");
    row(ErrorModule::kDashes);
  }
  if (blankRequired_.count > 0) {
    heading(adfType);
    row("Verplichte velden zonder waarde (leeg of alleen witruimte): leeg opgeslagen. Aantal: " +
        std::to_string(blankRequired_.count));
    ListReportRows(blankRequired_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (!foreign_.empty()) {
    heading(adfType);
    // The first namespaces met are named; a file with a namespace on every
    // element would otherwise fill the report with them.
    std::int64_t restElements = 0;
    // With 12 namespaces the first ten get two rows each; the elements of the last two are summed
    // in restElements and reported in one row as "... en nog 2 andere namespaces".
    for (std::size_t i = 0; i < foreign_.size(); ++i) {
      const Foreign& f = foreign_[i];
      if (i >= kListed) {
        restElements += f.count;
        continue;
      }
      row(std::to_string(f.count) + " elementen uit een andere namespace (" + f.uri + ") zijn overgeslagen");
      row("  het eerste: " + f.first);
    }
    if (foreign_.size() > kListed)
      row("... en nog " + std::to_string(foreign_.size() - kListed) + " andere namespaces, met samen " +
          std::to_string(restElements) + " overgeslagen elementen");
    row("Zulke elementen (uitbreidingen van een leverancier) zijn geen veld en geen rij van de auditfile; hun inhoud");
    row("is niet opgeslagen.");
    row("");
    row(ErrorModule::kDashes);
  }
  // One block per heading. An entry in named_ is made together with its first note, so the count
  // is above zero here.
  for (const auto& [text, listing] : named_) {
    heading(adfType);
    row(text + " Aantal: " + std::to_string(listing.count));
    ListReportRows(listing, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (merged_.count > 0) {
    heading(adfType);
    row("Nummers die alleen verschillen in spaties aan het begin of eind: de spaties zijn weggelaten en beide zijn "
        "als één nummer opgeslagen. Aantal: " +
        std::to_string(merged_.count));
    ListReportRows(merged_, "  ");
    row("");
    row(ErrorModule::kDashes);
  }
  if (windows1252_ > 0) {
    heading(adfType);
    row("Tekst die geen geldige UTF-8 is, is gelezen als Windows-1252 (" + std::to_string(windows1252_) +
        " keer), voor het eerst: " + windows1252First_ + ".");
    row("");
    row(ErrorModule::kDashes);
  }
  if (!ignored_.empty()) {
    heading(adfType);
    row("Rijen niet opgeslagen: hun sleutel kwam al voor, met andere gegevens. De eerste rij is bewaard.");
    // The tables come in the order of the map, by name, and not in the order in which they were
    // met.
    for (const auto& [table, ignored] : ignored_) {
      row("  " + table + ": " + std::to_string(ignored.count) + " rij(en) genegeerd; sleutel (" +
          ignored.keyColumns + "):");
      std::int64_t listed = 0;
      for (const auto& [key, n] : ignored.keys) {
        row("    " + key + (n > 1 ? " (" + std::to_string(n) + " keer)" : std::string()));
        listed += n;
      }
      // With 25 ignored rows of which 22 carry a listed key, this row says "... en nog 3 met
      // andere sleutels".
      if (ignored.count > listed) row("    ... en nog " + std::to_string(ignored.count - listed) + " met andere sleutels");
    }
    row("");
    row(ErrorModule::kDashes);
  }
}

// Compares each number with the last one of its group only, so memory grows with the groups and
// not with the rows. Once rising_ is false it stays so, and from then on only the rows are
// counted.
void TransactionNumbers::add(std::string_view jrnID, std::string_view nr, std::string_view company,
                             std::string_view year) {
  // Comes before the early return: ReportRepeatedTransactions compares this count with the highest
  // rowid, so rows without a number must count as well.
  ++rows_;
  if (!rising_ || nr.empty()) return;  // an empty number is never a repeat
  key_.clear();
  // The separator keeps the parts apart: journal "1" with company "23" and journal "12" with
  // company "3" would otherwise both start with "123" and share a group.
  key_.append(jrnID).append(1, '\x1f').append(company).append(1, '\x1f').append(year);
  auto it = last_.find(key_);
  if (it == last_.end()) {
    // Too many groups to follow. Here rising_ false means "not known" rather than "a number
    // repeated"; its effect is that the table itself is searched.
    if (last_.size() >= groupLimit_) {
      rising_ = false;
      last_.clear();
      return;
    }
    last_.emplace(key_, std::string(nr));
    return;
  }
  const std::string& before = it->second;
  // Length goes first, so "9" rises to "10", where comparing bytes alone would put "10" before
  // "9". An equal number counts as not rising. As this order is strict, a group that rises at each
  // step cannot hold the same number twice.
  if (nr.size() < before.size() || (nr.size() == before.size() && nr.compare(before) <= 0)) {
    rising_ = false;
    last_.clear();
    return;
  }
  it->second.assign(nr);
}

// Looks for groups of journal, number, company and year with more than one distinct head. A NULL
// journal, company or year counts as empty text, as in TransactionNumbers, and rows with an empty
// number are left out.
std::int64_t ReportRepeatedTransactions(db::Connection& conn, std::string_view adfType, std::int64_t rowidBefore,
                                        const TransactionNumbers* numbers) {
  if (!conn.tableExists("Transacties")) return 0;
  // Every row passed the gathering (rowids count up from an empty table) and
  // no number came twice.
  if (numbers && rowidBefore == 0 && numbers->rising() &&
      conn.queryInt("SELECT ifnull(max(rowid), 0) FROM Transacties") == numbers->rowCount())
    return 0;
  // The numbers that occur more than once (one pass over the table), then
  // of those the ones with more than one distinct head (one more pass).
  auto st = conn.prepare(
      "SELECT k1, nr, k3, k4, count(*) FROM ("
      "SELECT DISTINCT ifnull(jrnID, '') AS k1, nr, ifnull(companyIdent, '') AS k3, ifnull(fiscalYear, '') AS k4, "
      "desc, periodNumber, trDt, sourceID, userID, amnt, amntTp FROM Transacties "
      "WHERE (ifnull(jrnID, ''), nr, ifnull(companyIdent, ''), ifnull(fiscalYear, '')) IN ("
      "SELECT ifnull(jrnID, ''), nr, ifnull(companyIdent, ''), ifnull(fiscalYear, '') FROM Transacties "
      "WHERE nr <> '' GROUP BY 1, 2, 3, 4 HAVING count(*) > 1 AND max(rowid) > ?1)) "
      "GROUP BY 1, 2, 3, 4 HAVING count(*) > 1 ORDER BY 1, 2, 3, 4");
  // A group counts only if its highest rowid lies after this one. With 500 rows stored before the
  // run, a number at rows 10 and 20 is left out, while one at rows 10 and 510 is looked at.
  st.bind(1, rowidBefore);
  std::int64_t found = 0;
  std::vector<std::string> listed;
  {
    // The sorting of a large table goes to a file, not to memory.
    conn.exec("PRAGMA temp_store = FILE");
    struct Restore {
      db::Connection& c;
      ~Restore() {
        try {
          c.exec("PRAGMA temp_store = DEFAULT");
        } catch (...) {
        }
      }
    } restore{conn};
    while (st.step()) {
      // Every result raises `found`, but from the eleventh on no text is made; the rows below
      // report the rest as a number.
      if (++found > static_cast<std::int64_t>(ImportNotes::kListed)) continue;
      listed.push_back("  dagboek " + st.getText(0) + ", transactie " + st.getText(1) + " (bedrijf " +
                       st.getText(2) + ", boekjaar " + st.getText(3) + "): " + std::to_string(st.getInt(4)) +
                       " verschillende");
    }
    st.reset();
  }
  // Returns before the heading, because the heading would set the error flag.
  if (found == 0) return 0;
  heading(adfType);
  row("Transactienummers die in hetzelfde dagboek meer dan eens voorkomen, met een andere datum, omschrijving,");
  row("periode, bron of gebruiker. Aantal: " + std::to_string(found));
  for (const auto& l : listed) row(l);
  if (found > static_cast<std::int64_t>(listed.size()))
    row("  ... en nog " + std::to_string(found - static_cast<std::int64_t>(listed.size())));
  row("Alle regels zijn opgeslagen, maar een geschreven auditfile houdt per nummer een transactie (met de gegevens");
  row("van de eerste).");
  row("");
  row(ErrorModule::kDashes);
  return found;
}

}  // namespace sorvex::xmlimport
