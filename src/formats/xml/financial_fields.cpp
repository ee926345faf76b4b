/*
 * Turns the text of audit file elements into column values and hands finished records to the
 * inserters of their tables. FieldMap keeps one rule per tag; apply carries a rule out by
 * normalising the text, setting the column, carrying or copying the value and running its effect.
 * The start methods clear a record and fill it with values carried from the elements around it;
 * the store methods add company and year and insert the row. Records and carried values are shared
 * by these methods, so a start must precede the fields of its element and the store must follow
 * them.
 */
#include "formats/xml/financial_fields.h"

#include <algorithm>
#include <cctype>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xml/line_rules.h"
#include "formats/xml/read_progress.h"

namespace sorvex::xmlimport {

namespace {

// The company and year columns of each record; the change log has no year.
struct Keys {
  // Column numbers; -1 where the record has no such column.
  int company;
  int year;
};
// Indexed by the number of the Rec value, so the entries must keep the order of that enum, here
// and in kColumnCounts. An entry left out at the end would compile and become {0, 0}, and the keys
// would then be written into column 0.
constexpr std::array<Keys, static_cast<std::size_t>(Rec::kCount)> kKeys = {{
    {-1, -1},
    {Algemeen::companyIdent, Algemeen::fiscalYear},
    {Adressen::companyIdent, Adressen::fiscalYear},
    {Relaties::companyIdent, Relaties::fiscalYear},
    {Bankrekeningen::companyIdent, Bankrekeningen::fiscalYear},
    {Logboek::companyIdent, -1},
    {Grootboek::companyIdent, Grootboek::fiscalYear},
    {Basics::companyIdent, Basics::fiscalYear},
    {BTWcodes::companyIdent, BTWcodes::fiscalYear},
    {Perioden::companyIdent, Perioden::fiscalYear},
    {Subadministratie::companyIdent, Subadministratie::fiscalYear},
    {Subadmregel::companyIdent, Subadmregel::fiscalYear},
    {Dagboek::companyIdent, Dagboek::fiscalYear},
    {Transacties::companyIdent, Transacties::fiscalYear},
    {Transactieregels::companyIdent, Transactieregels::fiscalYear},
    {BTWdetails::companyIdent, BTWdetails::fiscalYear},
}};

constexpr std::array<std::size_t, static_cast<std::size_t>(Rec::kCount)> kColumnCounts = {
    0,
    Algemeen::kCount,
    Adressen::kCount,
    Relaties::kCount,
    Bankrekeningen::kCount,
    Logboek::kCount,
    Grootboek::kCount,
    Basics::kCount,
    BTWcodes::kCount,
    Perioden::kCount,
    Subadministratie::kCount,
    Subadmregel::kCount,
    Dagboek::kCount,
    Transacties::kCount,
    Transactieregels::kCount,
    BTWdetails::kCount,
};

// Stands in for a blank journal id; the JournalName rule recognises it by this value.
constexpr std::string_view kNoJournalId = "*EMPTY*";

constexpr Field kAddress[] = {
    {"streetname", Rec::Address, Adressen::streetname}, {"number", Rec::Address, Adressen::number},
    {"numberExtension", Rec::Address, Adressen::numberExtension}, {"property", Rec::Address, Adressen::property},
    {"city", Rec::Address, Adressen::city}, {"postalCode", Rec::Address, Adressen::postalCode},
    {"region", Rec::Address, Adressen::region},
};

constexpr Field kContact[] = {
    {"contact", Rec::Relation, Relaties::contact}, {"telephone", Rec::Relation, Relaties::telephone},
    {"fax", Rec::Relation, Relaties::fax}, {"eMail", Rec::Relation, Relaties::eMail},
    {"website", Rec::Relation, Relaties::website},
};

}  // namespace

const std::span<const Field> kAddressParts = kAddress;
const std::span<const Field> kContactParts = kContact;

// A second add for the same tag replaces its rule, so one tag has one meaning within a map.
void FieldMap::add(std::uint8_t tag, const Field& f) {
  Rule& r = rules_[tag];
  r.used = true;
  r.record = f.record;
  // Narrowed to 8 bits: a column number above 127 does not fit. Negative means no column, as apply
  // tests for col >= 0.
  r.column = static_cast<std::int8_t>(f.column);
  r.norm = f.norm;
  r.carry = f.carry;
  r.alsoRecord = f.alsoRecord;
  r.alsoColumn = static_cast<std::int8_t>(f.alsoColumn);
  r.effect = f.effect;
  r.hook = f.hook;
  r.carryAsRead = f.carryAsRead;
  // The name used in notes about a value: the element's own unless the field gives another.
  r.report = f.report.empty() ? f.element : f.report;
}

FinancialReader::FinancialReader(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      DBrecHeader(record(Rec::Header)),
      DBrecAdress(record(Rec::Address)),
      DBrecCS(record(Rec::Relation)),
      DBrecBANKacc(record(Rec::Bank)),
      DBrecLogboek(record(Rec::Log)),
      DBrecLedger(record(Rec::Ledger)),
      DBrecBasic(record(Rec::Basic)),
      DBrecVATcode(record(Rec::VatCode)),
      DBrecPeriod(record(Rec::Period)),
      DBrecSubadm(record(Rec::Subledger)),
      DBrecSbLine(record(Rec::SubledgerLine)),
      DBrecJRNL(record(Rec::Journal)),
      DBrecTRAN(record(Rec::Transaction)),
      DBrecLINE(record(Rec::Line)),
      DBrecOther(record(Rec::LineVat)),
      sCompanyID(carried(Carry::Company)),
      sJaar(carried(Carry::Year)) {
  // The DBrec members name the slots of records_, which is how storeRelation can set DBrecCS and
  // then store Rec::Relation. Giving each slot its column count by assignment keeps the slot in
  // place.
  for (std::size_t i = 0; i < records_.size(); ++i) records_[i] = Record(kColumnCounts[i]);
  // True from the second file of a set on; startOpeningBalance then returns false.
  laterPartOfSet_ = file.run.options.bMultipleOpgedeeld && file.fileNumber > 1;
}

RowInserter& FinancialReader::table(Rec r) {
  switch (r) {
    case Rec::Header: return rows_.algemeen;
    case Rec::Address: return rows_.adressen;
    case Rec::Relation: return rows_.relaties;
    case Rec::Bank: return rows_.bankrekeningen;
    case Rec::Log: return rows_.logboek;
    case Rec::Ledger: return rows_.grootboek;
    case Rec::Basic: return rows_.basics;
    case Rec::VatCode: return rows_.btwcodes;
    case Rec::Period: return rows_.perioden;
    case Rec::Subledger: return rows_.subadministratie;
    case Rec::SubledgerLine: return rows_.subadmregel;
    case Rec::Journal: return rows_.dagboek;
    case Rec::Transaction: return rows_.transacties;
    case Rec::Line: return rows_.transactieregels;
    // LineVat gets its table from the return below. None and kCount end there as well, so a caller
    // must pass a record that has a table.
    case Rec::LineVat:
    case Rec::None:
    case Rec::kCount: break;
  }
  return rows_.btwdetails;
}

void FinancialReader::setCompanyAndYear(Rec r) {
  const Keys k = kKeys[static_cast<std::size_t>(r)];
  Record& row = record(r);
  // The company column is set without a test, so r must not be Rec::None, whose entry is -1. The
  // year is tested because the change log lacks it.
  row.set(k.company, sCompanyID);
  if (k.year >= 0) row.set(k.year, sJaar);
}

void FinancialReader::setCompanyAddressKeys(Record& address) {
  address.set(Adressen::companyIdent, sCompanyID);
  // The separator keeps company "12" with year "3" apart from "1" with "23".
  std::string key = sCompanyID + '\x1f' + sJaar + '\x1f';
  for (char c : address.get(Adressen::ADRESsoort)) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The first address of a kind for a company and year gets the year; a later one of that kind,
  // compared without regard to case, keeps its year column as it was.
  if (companyAddressKinds_.insert(key).second) address.set(Adressen::fiscalYear, sJaar);
}

void FinancialReader::store(Rec r) {
  // The keys are set at the moment of storing, so they are the company and year known by then, not
  // those at the record's start.
  setCompanyAndYear(r);
  insert(table(r), record(r));
}

std::string FinancialReader::periodNumber(std::string_view text) const {
  return file_.run.options.bPeriode ? DeclaratiesADF::sPeriode(text) : std::string(text);
}

namespace {

// The codes a list holds, space separated.
std::string_view CodesOf(Norm n) {
  switch (n) {
    case Norm::SideCode: return " D C ";
    case Norm::AccountCode: return " B M P ";
    case Norm::RelationCode: return " B C O S ";
    case Norm::JournalCode: return " B C G M O P S T Y Z ";
    case Norm::MutationCode: return " I P Z ";
    case Norm::PurSalCode: return " P S ";
    case Norm::SubledgerCode: return " CS CU SU ZZ ";
    default: return {};
  }
}

bool InList(std::string_view code, std::string_view list) {
  if (code.empty() || code.find(' ') != std::string_view::npos) return false;
  const auto at = list.find(code);
  // The blanks around each code make this a match of whole codes: "C" is found in " CS CU SU ZZ "
  // at 1, but an S follows it, so it is refused. As the code is not empty and holds no blank, it
  // cannot match at either edge of the list, and both neighbours exist.
  return at != std::string_view::npos && list[at - 1] == ' ' && list[at + code.size()] == ' ';
}

IdKind IdKindOf(Rec r) {
  switch (r) {
    case Rec::Relation: return IdKind::Relation;
    case Rec::Journal: return IdKind::Journal;
    case Rec::Transaction: return IdKind::Transaction;
    case Rec::VatCode: return IdKind::VatCode;
    case Rec::Basic: return IdKind::Basic;
    // The ledger has no case of its own and takes Account here, as do the records not named above.
    default: return IdKind::Account;
  }
}

}  // namespace

// Works in a fixed order: normalise and set the column, then carry, copy and effect, so the later
// steps see the stored form. Dates, ids, references and codes are taken from asRead, the other
// norms from text. Amounts, journal ids and copies use the row without a test, so their rules need
// a record.
void FinancialReader::apply(const FieldMap::Rule& rule, std::string_view text, std::string_view asRead) {
  Record* row = rule.record == Rec::None ? nullptr : &record(rule.record);
  const int col = rule.column;
  // Declared outside the switch because value may be a view of it and is used until the end of the
  // method.
  std::string made;  // a value the normaliser made
  bool handOn = false;  // a date or id hands on its stored form only
  std::string_view value = text;
  // Sets value even where the rule has no column, so a rule can serve to carry a value or run an
  // effect alone.
  const auto put = [&](std::string_view v) {
    value = v;
    if (row && col >= 0) row->set(col, v);
  };
  switch (rule.norm) {
    case Norm::Text: put(text); break;
    case Norm::Trim: put(TrimView(text)); break;
    case Norm::TrimIfAny:
      // Returns before the carry, copy and effect too: a blank element leaves an earlier value
      // standing everywhere. RefIfAny does the same.
      if (TrimView(text).empty()) return;
      put(TrimView(text));
      break;
    case Norm::Amount:
    case Norm::Rate:
      setAmount(*row, col, rule.report, text);
      // A rate is stored without its minus. The test skips a column that setAmount left unset.
      if (rule.norm == Norm::Rate && row->isSet(col)) DropMinus(row->slot(col));
      // Read back from the row, so what is handed on is the stored amount and not the text.
      value = row->get(col);
      break;
    case Norm::Date:
      if (const auto date = readDate(rule.report, asRead)) {
        put(*date);
      } else {
        // A refused date is stored and handed on as nothing.
        if (row && col >= 0) row->unset(col);
        value = std::string_view();
      }
      handOn = true;
      break;
    case Norm::Period: put(made = periodNumber(text)); break;
    case Norm::Country: put(made = DeclaratiesADF::sLand(text)); break;
    case Norm::LedgerKind: put(made = LedgerKind(text)); break;
    case Norm::RelationKind: put(made = DeclaratiesADF::sRelatiesoort(text)); break;
    case Norm::JournalKind: put(made = DeclaratiesADF::sDagboektype(TrimView(text))); break;
    case Norm::Id:
      put(takeId(IdKindOf(rule.record), asRead));
      handOn = true;
      break;
    case Norm::Ref:
      put(TrimmedIds::Trimmed(asRead));
      handOn = true;
      break;
    case Norm::RefIfAny:
      if (TrimmedIds::Trimmed(asRead).empty()) return;
      put(TrimmedIds::Trimmed(asRead));
      handOn = true;
      break;
    case Norm::JournalId: {
      // A blank id is no id: one of blanks alone meets the empty one.
      const std::string_view id = takeId(IdKind::Journal, asRead);
      if (id.empty()) {
        // The placeholder is also what the carry below hands on, so transactions and lines can
        // point to this journal.
        put(kNoJournalId);
        row->set(Dagboek::desc, "**** MISSING LEDGER NAME ****");
      } else {
        put(id);
      }
      handOn = true;
      break;
    }
    case Norm::JournalName:
      // Keeps the text set for a missing id from being overwritten by the journal's name. This
      // works when the id was read first and its rule carried it.
      if (carried(Carry::JournalId) != kNoJournalId) put(text);
      break;
    case Norm::CompanyIdent: put(made = CompanyIdentRule(text, file_.run.options)); break;
    case Norm::SideCode:
    case Norm::AccountCode:
    case Norm::RelationCode:
    case Norm::JournalCode:
    case Norm::MutationCode:
    case Norm::PurSalCode:
    case Norm::SubledgerCode: {
      const std::string_view code = TrimmedIds::Trimmed(asRead);
      // Stored before it is checked, so an unknown code is kept as the file gives it. With
      // SideCode, "d" becomes "D" with a note, "X" stays "X" and is noted as invalid, and an empty
      // code is stored without a note.
      put(code);
      if (!code.empty() && !InList(code, CodesOf(rule.norm))) {
        // A code of the list in small letters is that code, as every writer
        // takes it: stored in capitals, so the analyses (which compare with
        // "D" and "C") count the line on the side the writers give it.
        made = ToUpperUtf8(code);
        if (InList(made, CodesOf(rule.norm))) {
          file_.run.notes.otherForm(where(), rule.report, asRead, "(in kleine letters): als \"" + made + "\" opgeslagen");
          put(made);
        } else {
          file_.run.notes.invalidCode(rule.report, where(), code);
        }
      }
      handOn = true;
      break;
    }
    case Norm::Ignore: break;
  }
  if (rule.carry != Carry::None) {
    std::string& carry = carried(rule.carry);
    // With carryAsRead the carried value may differ from the stored one, except where handOn is
    // set: a refused date, for one, must not travel on in its raw form.
    if (!rule.carryAsRead || handOn)
      carry = value;
    else if (rule.norm == Norm::Period)
      carry = periodNumber(asRead);
    else
      carry = asRead;
  }
  if (rule.alsoRecord != Rec::None) CopyColumn(*row, col, record(rule.alsoRecord), rule.alsoColumn);
  switch (rule.effect) {
    case Effect::None: return;
    // Replaces the shared text, while the version is appended to it. The name must therefore be
    // read first, or it would wipe the version.
    case Effect::Software: DeclaratiesADF::sADFsoftware = std::string(value); return;
    case Effect::SoftwareVersion:
      DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(value);
      return;
    case Effect::LinesTotal:
      // A negative total counts as 0.
      StartReadCount(std::max<std::int64_t>(0, LeadingWholeNumber(asRead)));
      return;
    // Runs last, so the hook finds the column, the carried value and the copy already in place.
    case Effect::Hook: fieldHook(rule.hook, value, asRead); return;
  }
}

void FinancialReader::startTransaction() {
  DBrecTRAN.clear();
  DBrecTRAN.set(Transacties::jrnID, carried(Carry::JournalId));
  // Cleared so that a transaction lacking one of these elements does not pass its predecessor's
  // value to its lines. The journal id stays, as it belongs to the journal around the
  // transactions.
  for (Carry c : {Carry::TransactionNr, Carry::Period, Carry::Date, Carry::Description, Carry::Source, Carry::User})
    carried(c).clear();
}

void FinancialReader::startLine() {
  namespace L = Transactieregels;
  unreadLines_.lineRead();
  DBrecLINE.clear();
  // Copies what the transaction has given so far; an element of the transaction that follows its
  // lines does not reach them by this way.
  DBrecLINE.set(L::jrnID, carried(Carry::JournalId));
  DBrecLINE.set(L::Trnr, carried(Carry::TransactionNr));
  DBrecLINE.set(L::periodNumber, carried(Carry::Period));
  DBrecLINE.set(L::trDt, carried(Carry::Date));
  DBrecLINE.set(L::Trdesc, carried(Carry::Description));
  DBrecLINE.set(L::sourceID, carried(Carry::Source));
  DBrecLINE.set(L::userID, carried(Carry::User));
  // A line without a number must not lend the previous line's number to its VAT rows, which
  // startLineVat takes from here.
  carried(Carry::LineNr).clear();
}

void FinancialReader::startLineVat() {
  namespace V = BTWdetails;
  DBrecOther.clear();
  DBrecOther.set(V::Trnr, DBrecTRAN.get(Transacties::nr));
  DBrecOther.set(V::jrnID, carried(Carry::JournalId));
  // The line number is taken when the VAT part starts, so the line's number element has to stand
  // before it.
  DBrecOther.set(V::nr, carried(Carry::LineNr));
  DBrecOther.set(V::Soort, "T");
}

void FinancialReader::storeRelation() {
  // A relation without a kind is stored as "B", one of the codes RelationCode accepts.
  if (DBrecCS.get(Relaties::custSupTp).empty()) DBrecCS.set(Relaties::custSupTp, "B");
  store(Rec::Relation);
  countRow();
}

void FinancialReader::storeJournal() {
  // firstJournal stands first in the condition so that it is called for each journal, also where
  // the id alone would decide. A journal without an id is stored only if that call returns true.
  if (file_.run.firstJournal(DBrecJRNL.get(Dagboek::jrnID), sCompanyID, sJaar) || DBrecJRNL.isSet(Dagboek::jrnID))
    store(Rec::Journal);
}

bool FinancialReader::startOpeningBalance() {
  DeclaratiesADF::sADFstatus = std::string("OPENB");
  DBrecJRNL.clear();
  DBrecJRNL.set(Dagboek::jrnID, "*BB*");
  DBrecJRNL.set(Dagboek::desc, "*Beginbalans*");
  DBrecJRNL.set(Dagboek::jrnTp, "O");
  // The row goes to insert directly and not through store, so its keys are set here.
  setCompanyAndYear(Rec::Journal);
  if (file_.run.firstJournal("*BB*", sCompanyID, sJaar)) insert(rows_.dagboek, DBrecJRNL);
  if (laterPartOfSet_) return false;
  // Reset so that a date or description carried from an earlier part of the file does not end up
  // in the opening lines.
  carried(Carry::Date).clear();
  carried(Carry::Description).clear();
  return true;
}

void FinancialReader::startOpeningLine() {
  namespace L = Transactieregels;
  unreadLines_.lineRead();
  DBrecLINE.clear();
  // The same journal id and transaction number as storeOpeningTransaction writes, which ties these
  // lines to that row.
  DBrecLINE.set(L::jrnID, "*BB*");
  DBrecLINE.set(L::Trnr, "*");
  DBrecLINE.set(L::periodNumber, "0");
  DBrecLINE.set(L::trDt, carried(Carry::Date));
  DBrecLINE.set(L::effDate, carried(Carry::Date));
  const std::string& given = carried(Carry::Description);
  const std::string_view desc = given.empty() ? std::string_view("Beginbalans") : std::string_view(given);
  DBrecLINE.set(L::Trdesc, desc);
  DBrecLINE.set(L::desc, desc);
  // The first line takes the opening-balance date, every later one the
  // file's start date.
  carried(Carry::Date) = carried(Carry::StartDate);
}

void FinancialReader::storeOpeningLine() {
  namespace L = Transactieregels;
  // A line with a side keeps its amount as written; one without takes the
  // side its sign gives, as transaction lines do, and is named.
  const std::string asRead(DBrecLINE.get(L::amnt));
  if (SideFromSign(DBrecLINE, L::amnt, L::amntTp)) {
    MinusTurnsSide(DBrecLINE, L::amnt, L::amntTp);
    // Quotes the amount from the copy taken above, since MinusTurnsSide works on the record
    // itself.
    file_.run.notes.named(kSideFromSign, where() + ", beginbalans, rekening " + std::string(DBrecLINE.get(L::accID)) +
                                             ", amnt \"" + asRead + "\": opgeslagen als " +
                                             std::string(DBrecLINE.get(L::amntTp)));
  }
  // The transaction date is completed first because the effective date falls back on it: with both
  // empty and a start date of 2024-01-01, both become 2024-01-01.
  if (DBrecLINE.get(L::trDt).empty()) DBrecLINE.set(L::trDt, carried(Carry::StartDate));
  if (DBrecLINE.get(L::effDate).empty()) DBrecLINE.set(L::effDate, DBrecLINE.get(L::trDt));
  store(Rec::Line);
  countRow();
}

void FinancialReader::storeOpeningTransaction() {
  namespace T = Transacties;
  DBrecTRAN.clear();
  DBrecTRAN.set(T::nr, "*");
  DBrecTRAN.set(T::jrnID, "*BB*");
  DBrecTRAN.set(T::desc, carried(Carry::Description));
  DBrecTRAN.set(T::periodNumber, file_.run.options.bPeriode ? "00" : "0");
  // Takes the carried date as it stands now: the opening-balance date before the first
  // startOpeningLine, the file's start date after it.
  DBrecTRAN.set(T::trDt, carried(Carry::Date));
  store(Rec::Transaction);
}

void FinancialReader::section(const char* status) {
  DeclaratiesADF::sADFstatus = std::string(status);
  // Restarts the count for the new section. The relaxed store orders nothing else, so another
  // thread may briefly see the new status with the old count.
  DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

void FinancialReader::countRow() { CountReadRow(); }

}  // namespace sorvex::xmlimport
