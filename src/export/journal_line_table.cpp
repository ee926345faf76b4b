/*
 * Turns stored journal lines into flat export rows and gathers the remarks that go to the error
 * report after an export. RowBuilder joins each selected line with three in-memory directories,
 * for relations, company names and written company identifiers, which must be filled before the
 * first row is built. It holds them by reference, so they have to outlive it. The note classes are
 * fed with each built row while the statement still stands on that line, and report at the end.
 * Column positions tie it together: the select list, the Sel and Col enums and the relation array
 * have to change as one.
 */
#include "export/journal_line_table.h"

#include <cctype>
#include <sqlite3.h>

#include <cstdlib>
#include <set>
#include <tuple>

#include "core/amount_text.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "database/main_filter_selection.h"
#include "database/migration.h"

namespace sorvex::flat {

// Every line once: a line whose journal or account row is missing keeps
// empty journal or account columns, and a key defined twice gives its first
// row only.
#define SVX_FLAT_FROM                                                                                          \
  " FROM Transactieregels t"                                                                                    \
  " LEFT JOIN (SELECT jrnID, companyIdent, fiscalYear, \"desc\", jrnTp, min(rowid) FROM Dagboek"               \
  " GROUP BY jrnID, companyIdent, fiscalYear) d"                                                                \
  " ON d.jrnID = t.jrnID AND d.companyIdent = t.companyIdent AND d.fiscalYear = t.fiscalYear"                   \
  " LEFT JOIN (SELECT accID, companyIdent, fiscalYear, accDesc, accTp, leadCode, leadReference, min(rowid)"     \
  " FROM Grootboek GROUP BY accID, companyIdent, fiscalYear) g"                                                 \
  " ON g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear"

// The order is a contract with RowBuilder::Build. Positions 0 to 21 go straight into the row
// columns with the same index, the Sel enum names positions from 22 on, and t.rowid must stay at
// 34, the value of kSelectionRowid.
#define SVX_FLAT_COLUMNS                                                                                          \
  "SELECT t.jrnID, d.desc, d.jrnTp, t.periodNumber, t.Trnr, t.Trdesc, t.trDt, t.sourceID, t.userID, t.nr, "       \
  "t.accID, g.accDesc, g.accTp, g.leadCode, g.leadReference, t.effDate, t.docRef, t.costID, t.projID, t.prodID, " \
  "t.qntity, t.desc, t.amnt, t.amntTp, t.vatID, t.curCode, t.bankAccNr, t.invRef, t.orderRef, t.receivingDocRef, " \
  "t.shipDocRef, t.custSupID, t.companyIdent, t.fiscalYear, t.rowid"

const std::string_view kSelection = SVX_FLAT_COLUMNS SVX_FLAT_FROM " ORDER BY t.rowid";

// Sharing the FROM part keeps the count equal to the rows of kSelection: left joins on subqueries
// grouped by the join key neither drop a line nor repeat one.
const std::string_view kSelectionCount = "SELECT count(*)" SVX_FLAT_FROM;

namespace {

// The main company and year filter on the lines, as FilterUPDATE keeps it.
std::string MainFilterOnLines() {
  // Two conditions X and Y give " WHERE t.X AND t.Y", and none gives an empty string. Each
  // condition has to start with a bare column name, because the prefix "t." is glued to it;
  // companyIdent and fiscalYear also exist in d and g and would be ambiguous without it.
  std::string where;
  for (const std::string& condition : {DeclaratiesADF::sFILTERentity.get(), DeclaratiesADF::sFILTERyear.get()}) {
    if (condition.empty()) continue;
    where += where.empty() ? " WHERE t." : " AND t.";
    where += condition;
  }
  return where;
}

}  // namespace

// The macros expand to adjacent string literals, which the compiler joins before the first plus,
// so they must remain pure literals. The filter has to land between the joins and ORDER BY.
std::string FilteredSelection() { return SVX_FLAT_COLUMNS SVX_FLAT_FROM + MainFilterOnLines() + " ORDER BY t.rowid"; }

std::string FilteredSelectionCount() { return "SELECT count(*)" SVX_FLAT_FROM + MainFilterOnLines(); }

#undef SVX_FLAT_COLUMNS
#undef SVX_FLAT_FROM

// One row per current relation: each address kind is unique per relation,
// so the joins never repeat a relation.
const std::string_view kRelationQuery =
    "SELECT r.custSupID, r.companyIdent, r.fiscalYear, r.custSupTp, r.custSupName, "
    "s.streetname, s.number, s.numberExtension, s.postalCode, s.city, s.country, "
    "p.streetname, p.number, p.numberExtension, p.postalCode, p.city, p.country, "
    "r.telephone, r.fax, r.eMail, r.website, r.contact, r.taxRegIdent, r.commerceNr, r.custCreditLimit, "
    "r.supplierLimit FROM Relaties r "
    "LEFT JOIN Adressen s ON s.custSupID = r.custSupID AND s.companyIdent = r.companyIdent AND "
    "s.fiscalYear = r.fiscalYear AND s.ADRESsoort = 'S' AND s.ADRESstatus = 'C' "
    "LEFT JOIN Adressen p ON p.custSupID = r.custSupID AND p.companyIdent = r.companyIdent AND "
    "p.fiscalYear = r.fiscalYear AND p.ADRESsoort = 'P' AND p.ADRESstatus = 'C' "
    "WHERE r.CUSTstatus = 'C' ORDER BY r.rowid";

// Rowid order matters here: CompanyNames keeps the first name it is given for a key.
const std::string_view kCompanyQuery = "SELECT companyIdent, fiscalYear, companyName FROM Algemeen ORDER BY rowid";

namespace {

// NULL becomes empty text, so columns of a journal or account that the left join did not find come
// out the same as columns stored empty.
std::string_view text(const db::Statement& st, int column) {
  return st.isNull(column) ? std::string_view() : st.getTextView(column);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is required, as std::tolower is undefined for negative char values.
  // Folding goes byte by byte, so in the default C locale only ASCII letters change and multi-byte
  // UTF-8 letters still compare exactly.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the argument, so the caller's string must live as long as the view is
// used.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Selection columns (kSelection).
enum Sel : int { kAmnt = 22, kAmntTp = 23, kVatID = 24, kCustSupID = 31, kCompanyIdent = 32, kFiscalYear = 33 };

// Two decimals, or all the decimals of an amount stored with more: the
// table lists the lines as stored, and cents rounded line by line would put
// their transaction out of balance without a word.
std::string amountForm(double value, char point) {
  // Most stored amounts have cents at most: no shortest form to build.
  if (WholeUnits(value, 2)) return FormatNumber(value, 2, point, '\0');
  // Reached only by values that WholeUnits does not accept at two decimals. With a plain form of
  // "12.345" the dot is at 2 and 6 - 2 - 1 = 3 decimals follow, so the text is kept and only its
  // dot is replaced: "12,345" for a comma as decimal sign. No dot, or at most two decimals after
  // it, falls back to the two-decimal form.
  std::string plain = PlainNumber(value);
  const auto dot = plain.find('.');
  if (dot == std::string::npos || plain.size() - dot - 1 <= 2) return FormatNumber(value, 2, point, '\0');
  plain[dot] = point;
  return plain;
}

// A stored text that is no number stays as it is.
std::string amountText(const db::Statement& st, char point) {
  // SQLite types values one by one, so the amount column may hold a number in one row and text in
  // the next. Text that ReadAmount recognises as a number goes through the same formatting as a
  // stored number, and NULL gives an empty amount, not zero.
  const int type = st.columnType(kAmnt);
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return amountForm(st.getDouble(kAmnt), point);
  const AmountReading reading = ReadAmount(text(st, kAmnt));
  if (reading.kind == AmountReading::Kind::Number) return amountForm(std::strtod(reading.text.c_str(), nullptr), point);
  return std::string(text(st, kAmnt));
}

}  // namespace

std::string AddressText(std::string_view street, std::string_view number, std::string_view extension) {
  std::string out(street);
  out += ' ';
  out += number;
  out += extension;
  // Trimming removes the joining blank when the street or everything after it is missing: no
  // street and number "12" gives "12", three empty parts give "". The copy is needed because trim
  // returns a view into the local string.
  return std::string(trim(out));
}

void RelationDirectory::Fill(db::Connection& conn) {
  entries_.clear();
  auto st = conn.prepare(kRelationQuery);
  while (st.step()) {
    Key key{lower(text(st, 0)), lower(text(st, 1)), lower(text(st, 2))};
    // Rows arrive in rowid order, so skipping a known key lets the earliest stored relation win
    // and avoids building values that would be thrown away.
    if (entries_.count(key)) continue;
    RelationValues v;
    auto& t = v.text;
    // Index i here ends up in row column kFirstRelationValue + i. The street address takes three
    // query columns and fills one value, as does the postal address, so query positions and value
    // positions drift apart.
    t[0] = text(st, 3);
    t[1] = text(st, 4);
    t[2] = AddressText(text(st, 5), text(st, 6), text(st, 7));
    t[3] = text(st, 8);
    t[4] = text(st, 9);
    t[5] = text(st, 10);
    t[6] = AddressText(text(st, 11), text(st, 12), text(st, 13));
    // The remaining twelve values are copied one to one with a shift of seven: t[7] is the postal
    // address's postcode from query column 14, t[18] the supplier limit from column 25, which
    // Build places in column 51.
    for (int i = 7; i < 19; ++i) t[i] = text(st, i + 7);
    entries_.emplace(std::move(key), std::move(v));
  }
}

const RelationValues* RelationDirectory::Lookup(std::string_view custSupID, std::string_view companyIdent,
                                                std::string_view fiscalYear) const {
  // The key is folded in the same way as in Fill, otherwise codes that differ only in letter case
  // would miss. The returned pointer refers to the map's own entry and lasts until the next Fill
  // clears it.
  const auto it = entries_.find(Key{lower(custSupID), lower(companyIdent), lower(fiscalYear)});
  return it == entries_.end() ? nullptr : &it->second;
}

void CompanyNames::Fill(db::Connection& conn) {
  names_.clear();
  auto st = conn.prepare(kCompanyQuery);
  while (st.step()) Add(text(st, 0), text(st, 1), text(st, 2));
}

void CompanyNames::Add(std::string_view companyIdent, std::string_view fiscalYear, std::string_view name) {
  // emplace leaves an existing entry alone, so a later Add for the same company and year never
  // replaces the name.
  names_.emplace(std::make_pair(lower(companyIdent), lower(fiscalYear)), std::string(name));
}

std::string_view CompanyNames::Lookup(std::string_view companyIdent, std::string_view fiscalYear) const {
  const auto it = names_.find(std::make_pair(lower(companyIdent), lower(fiscalYear)));
  return it == names_.end() ? std::string_view() : std::string_view(it->second);
}

void CompanyIdentifiers::Fill(db::Connection& conn) {
  // Only codes reported by MadeUpCodes are stored; a code that is absent from the map counts as
  // the company's own identifier.
  own_.clear();
  for (auto& [key, own] : database::MadeUpCodes(conn)) own_.emplace(key, std::move(own));
}

std::string_view CompanyIdentifiers::Lookup(std::string_view code, std::string_view fiscalYear) const {
  // Keys are compared exactly here, without the case folding of the other two directories. When
  // nothing is found the result is the caller's own view, otherwise a view into the map, so it
  // must be copied before either goes away.
  const auto it = own_.find(std::make_pair(std::string(code), std::string(fiscalYear)));
  return it == own_.end() ? code : std::string_view(it->second);
}

void ReportUnseparatedAdministrations(db::Connection& conn, const CompanyIdentifiers& idents, bool nameColumn) {
  if (!conn.tableExists("Algemeen")) return;
  // (written identifier, year[, name]) -> the names of its administrations
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> written;
  {
    // Header rows are grouped by what the table will show. Two made-up codes without an identifier
    // of their own, both in 2023, share the key ("", "2023", "") and are reported together; with
    // nameColumn their differing names split them into separate keys and nothing is reported.
    auto st = conn.prepare("SELECT ifnull(companyIdent, ''), ifnull(fiscalYear, ''), ifnull(companyName, '') "
                           "FROM Algemeen" + database::MainFilterWhere() + " ORDER BY rowid");
    std::set<std::pair<std::string, std::string>> seen;
    while (st.step()) {
      // Duplicates are judged by the stored code and year, before translation, so a repeated
      // header row of one administration does not count as a second one.
      if (!seen.emplace(text(st, 0), text(st, 1)).second) continue;
      auto& names = written[{std::string(idents.Lookup(text(st, 0), text(st, 1))), std::string(text(st, 1)),
                             nameColumn ? lower(text(st, 2)) : std::string()}];
      names.emplace_back(text(st, 2));
    }
  }
  bool headed = false;
  for (const auto& [key, names] : written) {
    if (names.size() < 2) continue;
    // The heading is written at the first conflict only, so an export without conflicts leaves the
    // report untouched and several conflicts share one block.
    if (!headed)
      ErrorModule::AddBlockHeading("WRITE", DeclaratiesADF::sADFtype.get(), DeclaratiesADF::sADFsoftware.get());
    headed = true;
    std::string list;
    // Three names are joined as "A, B en C": the last one gets " en ", the ones between a comma.
    for (std::size_t i = 0; i < names.size(); ++i)
      list += (i == 0 ? "" : i + 1 == names.size() ? " en " : ", ") + (names[i].empty() ? "(geen naam)" : names[i]);
    const std::string& ident = std::get<0>(key);
    ErrorModule::AddERRORrow("De regels van " + list + " staan in deze tabel onder hetzelfde bedrijfsnummer (" +
                             (ident.empty() ? std::string("leeg: geen eigen bedrijfsnummer") : ident) +
                             ") en boekjaar " + (std::get<1>(key).empty() ? "(geen)" : std::get<1>(key)) +
                             ": de tabel houdt ze niet uit elkaar. Kies met het hoofdfilter één administratie om "
                             "elk apart te schrijven.");
  }
  if (!headed) return;
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
  ErrorModule::bIsError.store(true);
}

void RowBuilder::Build(const db::Statement& st, Row& row) const {
  // Kinds are set again for each row because the caller may reuse the Row, and a line without a
  // relation turns the relation columns, limits included, into text.
  for (std::size_t i = 0; i < kColumnCount; ++i) row[i].kind = kColumns[i].kind;
  for (std::size_t i = 0; i < kDebet; ++i) row[i].text = text(st, static_cast<int>(i));

  const std::string amount = amountText(st, point_);
  // The side without the amount shows a formatted zero, not a blank, with the same decimal sign as
  // the amount.
  const std::string zero = FormatNumber(0, 2, point_, '\0');
  // The one trimming rule of codes: a side with blanks around it is the side.
  const std::string_view side = TrimView(text(st, kAmntTp));
  // Anything other than D or d is treated as credit, including an empty side; SideNote reports the
  // unknown ones.
  const bool debit = side == "D" || side == "d";
  row[kDebet].text = debit ? amount : zero;
  row[kCredit].text = debit ? zero : amount;
  // Saldo is debit minus credit, made by editing the text so that its decimals stay exactly as
  // formatted. A credit of 100.00 becomes "-100.00", and a credit of -25.00 loses its sign and
  // becomes "25.00".
  if (debit || amount.empty())
    row[kSaldo].text = amount;
  else if (amount.front() == '-')
    row[kSaldo].text = amount.substr(1);
  else
    row[kSaldo].text = "-" + amount;

  // Selection columns 24 to 31 go to row columns 25 to 32, one further, because Saldo is computed
  // and has no column in the selection.
  for (int i = 0; i < 8; ++i) row[kSaldo + 1 + i].text = text(st, kVatID + i);

  const RelationValues* rel = relations_.Lookup(text(st, kCustSupID), text(st, kCompanyIdent), text(st, kFiscalYear));
  for (std::size_t i = 0; i < kRelationValueCount; ++i) {
    Value& v = row[kFirstRelationValue + i];
    if (rel) {
      v.text = rel->text[i];
    } else {
      v.text.clear();
      v.kind = CellKind::Text;  // no relation: the limits are no numbers either
    }
  }
  // The program's own code for a company without an identifier is no
  // identifier of the company's.
  row[52].text = idents_.Lookup(text(st, kCompanyIdent), text(st, kFiscalYear));
  row[53].text = text(st, kFiscalYear);
  // The name is looked up by the stored code, not by the identifier written in column 52, since
  // the directory is keyed by the codes of the header rows.
  row[kCompanyName].text = companies_.Lookup(text(st, kCompanyIdent), text(st, kFiscalYear));
}

namespace {

constexpr std::size_t kFirstShown = 5;

// More than two digits after the decimal sign of a listed amount.
bool moreThanCents(std::string_view amount) {
  // Both signs are searched because the decimal sign depends on the export. "12,345" has its sign
  // at 2 and three digits after it, so it counts; "12.34" does not. The digit check below keeps
  // out stored texts that merely contain a dot or comma.
  const auto sign = amount.find_last_of(".,");
  if (sign == std::string_view::npos || amount.size() - sign - 1 <= 2) return false;
  return amount.find_first_not_of("0123456789", sign + 1) == std::string_view::npos;
}

}  // namespace

void MoreDecimalsNote::Add(const Row& row, std::int64_t line) {
  // Saldo carries the amount whichever side the line is on, so one column is enough to test. The
  // row must have been built first.
  if (!moreThanCents(row[kSaldo].text)) return;
  ++count_;
  if (first_.size() < kFirstShown)
    first_.push_back("regel " + std::to_string(line) + " (" + row[0].text + " " + row[4].text + ": " +
                     row[kSaldo].text + ")");
}

void SideNote::Add(const db::Statement& st, const Row& row, std::int64_t line) {
  // The stored side is not part of the row, so it is read from the statement, which must still be
  // on the line the row was built from.
  const std::string_view stored = text(st, kAmntTp);
  const std::string_view side = TrimView(stored);
  const bool known = side == "D" || side == "d" || side == "C" || side == "c";
  // Unknown takes precedence over padded. " D " trims to one character out of three and is padded,
  // " X " is unknown, and a plain "D" is neither.
  Kind* kind = !known ? &unknown_ : side.size() != stored.size() ? &padded_ : nullptr;
  if (!kind) return;
  ++kind->count;
  if (kind->first.size() < kFirstShown) {
    std::string shown;
    // Line breaks and tabs are shown as blanks so that each example stays on one line of the
    // report.
    for (const char c : stored) shown += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    kind->first.push_back("regel " + std::to_string(line) + " (" + row[0].text + " " + row[4].text + ": \"" + shown +
                          "\")");
  }
}

void SideNote::Report() const {
  const auto block = [](const Kind& k, std::string_view what) {
    if (k.count == 0) return;
    // Set only when a kind has lines, so two empty kinds leave the error flag as it was.
    ErrorModule::bIsError.store(true);
    ErrorModule::AddBlockHeading("WRITE", DeclaratiesADF::sADFtype.get(), DeclaratiesADF::sADFsoftware.get());
    ErrorModule::AddERRORrow(std::string(what) + ": " + std::to_string(k.count) + (k.count == 1 ? " regel" : " regels"));
    std::string lines;
    for (const auto& l : k.first) lines += (lines.empty() ? "" : ", ") + l;
    if (k.count > static_cast<std::int64_t>(k.first.size())) lines += ", ...";
    ErrorModule::AddERRORrow("Eerste                        : " + lines);
    ErrorModule::AddERRORrow("");
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  };
  block(padded_, "amntTp met spaties of regeleinden eromheen: het bedrag staat aan zijn kant (Debet of Credit)");
  block(unknown_, "amntTp is geen D of C: het bedrag staat onder Credit");
}

void MoreDecimalsNote::Report(bool shownWithTwo) const {
  // Unlike SideNote::Report this leaves bIsError alone, as the amounts are written correctly and
  // the message is only informative.
  if (count_ == 0) return;
  ErrorModule::AddBlockHeading("WRITE", DeclaratiesADF::sADFtype.get(), DeclaratiesADF::sADFsoftware.get());
  ErrorModule::AddERRORrow("Bedragen met meer dan twee decimalen, geschreven zoals opgeslagen" +
                           std::string(shownWithTwo ? " (getoond met twee decimalen)" : "") + ": " +
                           std::to_string(count_) + (count_ == 1 ? " regel" : " regels"));
  std::string lines;
  for (const auto& l : first_) lines += (lines.empty() ? "" : ", ") + l;
  // The count covers all such lines while at most five are kept: with seven, five are listed and
  // followed by dots.
  if (count_ > static_cast<std::int64_t>(first_.size())) lines += ", ...";
  ErrorModule::AddERRORrow("Eerste                        : " + lines);
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
}

}  // namespace sorvex::flat
