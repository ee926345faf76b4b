// The element state machine of the XAF 2.0 reader and its hooks; its fields
// are in xaf2_fields.cpp.
#include "formats/xaf2/xaf2_reader.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "database/migration.h"
#include "formats/xaf2/xaf2_credit_signs.h"
#include "formats/xml/import_notes.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf2 {

using namespace xmlimport;

namespace {

constexpr std::string_view kContradictingCredit =
    "Creditbedragen met een ander teken dan de meeste creditbedragen van het bestand; ook voor deze regels geldt "
    "de tekenregel van het hele bestand.";

// VAT codes stored in this run, by code, company and year: each is stored
// once however many lines name it.
struct VatCodesWritten {
  explicit VatCodesWritten(db::Connection&) {}
  std::unordered_set<std::string> keys;
};

bool ReadsAsZero(std::string_view amount) {
  const std::string s(TrimView(amount));
  return std::strtod(s.c_str(), nullptr) == 0.0;
}

// A line's amount and side under one sign rule.
struct SignedLine {
  bool hasAmount = false;
  std::string amount;
  std::string side;
  bool negative = false;  // the amount had a minus
  std::string difference;  // of a line with both columns: what was stored, in words
};

// `line` as read, with `creditBeside` the credit beside a debit that is not
// zero. A file that writes its credits with a minus in the credit column
// (every credit it has) means the column as the side, in both columns; in
// any other file a minus turns the side. A line with both columns books
// their difference: the debit less the credit, each with its minus (or, in a
// file of negative credits, without).
SignedLine UnderRule(const Record& line, std::string_view creditBeside, bool creditsNegative) {
  namespace L = Transactieregels;
  SignedLine s;
  s.hasAmount = line.isSet(L::amnt);
  s.amount = line.get(L::amnt);
  s.side = line.get(L::amntTp);
  if (!creditBeside.empty()) {
    std::string debit = s.amount, credit(creditBeside);
    if (creditsNegative) {
      DropMinus(debit);
      DropMinus(credit);
    }
    s.amount = AmountDifference(debit, credit);
    const bool toCredit = DropMinus(s.amount);
    s.hasAmount = true;
    s.side = toCredit ? "C" : "D";
    s.difference = "(beide kolommen met een bedrag): het verschil opgeslagen, " +
                   std::string(toCredit ? "credit " : "debet ") + s.amount;
  }
  if (!s.hasAmount) return s;
  s.negative = IsNegativeAmount(s.amount);
  DropMinus(s.amount);
  if (s.negative && !creditsNegative) s.side = std::string(SideOf(s.side, true));
  return s;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, part.size()), part)) return true;
  return false;
}

}  // namespace

XMLxaf2::XMLxaf2(FileState& file, FinancialInserters& rows) : FinancialReader(file, rows), maps_(phaseMaps()) {
  skipRelations_ = laterPartOfSet_ && !file.run.options.bCheckRelaties;
  readsOtherForms_ = true;
  // Where the reader stores dates; the line's transaction date is handed on.
  settleDatesIn({{"Algemeen", "startDate"},
                 {"Algemeen", "endDate"},
                 {"Algemeen", "dateCreated"},
                 {"Transacties", "trDt"},
                 {"Transactieregels", "trDt", true},
                 {"Transactieregels", "effDate"}});
}

std::unique_ptr<XmlAuditReader> MakeXaf2Reader(FileState& file) {
  return std::make_unique<XMLxaf2>(file, file.run.shared<FinancialInserters>());
}

std::string XMLxaf2::MissingParts() const {
  if (rootRead_ && !headerRead_)
    return "Het bestand bevat geen <header> (met de gegevens van de onderneming); het is geen volledige "
           "XAF 2.0-auditfile.";
  return DescribeMissingParts("XAF 2.0", rootName_, rootRead_, true, true);
}

void XMLxaf2::StartElement(std::string_view name, const char**) {
  bData = true;
  const Tag t = LookupTag(name);
  if (rootName_.empty()) rootName_ = name;
  switch (iXMLfase) {
    case 0:
      if (t == Tag::auditfile) {
        rootRead_ = true;
        bEndTag = false;
        iXMLfase = 1;
      }
      return;
    case 1:
      switch (t) {
        case Tag::header:
          if (headerRead_) RefuseSecondPart(name);
          headerRead_ = true;
          DBrecHeader.clear();
          DBrecHeader.set(Algemeen::ADFtype, "2.0");
          DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
          DBrecAdress.clear();
          DBrecAdress.set(Adressen::custSupID, "****");
          DBrecAdress.set(Adressen::ADRESsoort, "S");
          DBrecAdress.set(Adressen::ADRESstatus, "C");
          iXMLfase = 2;
          return;
        case Tag::generalLedger:
          section("GRB");
          iXMLfase = 3;
          return;
        case Tag::customersSuppliers:
          section("REL");
          // A later part of a split set passes over its relations when asked to.
          iXMLfase = skipRelations_ ? 1 : 5;
          return;
        case Tag::transactions:
          section("TRAN");
          iXMLfase = 8;
          return;
        default: return;
      }
    case 3:
      if (t == Tag::ledgerAccount) {
        DBrecLedger.clear();
        iXMLfase = 4;
      }
      return;
    case 5:
      if (t == Tag::customerSupplier) {
        DBrecCS.clear();
        DBrecCS.set(Relaties::CUSTstatus, "C");
        // Addresses take this relation's id, never the one before.
        carried(Carry::RelationId).clear();
        iXMLfase = 6;
      }
      return;
    case 6:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        DBrecAdress.clear();
        DBrecAdress.set(Adressen::custSupID, carried(Carry::RelationId));
        DBrecAdress.set(Adressen::ADRESsoort, t == Tag::streetAddress ? "S" : "P");
        DBrecAdress.set(Adressen::ADRESstatus, "C");
        iXMLfase = 7;
      } else {
        recordTag(t);
      }
      return;
    case 8:
      if (t == Tag::numberEntries) {
        recordTag(t);
      } else if (t == Tag::journal) {
        DBrecJRNL.clear();
        // Each journal hands its transactions its own id only.
        carried(Carry::JournalId).clear();
        iXMLfase = 9;
      } else {
        // A line outside a journal and transaction: named, not dropped.
        notALine(name, t == Tag::line);
      }
      return;
    case 9:
      if (t == Tag::transaction) {
        startTransaction();
        rules_[kOrdinary].balance.start();
        balancesAlike_ = true;
        iXMLfase = 10;
      } else {
        // A line outside a transaction has no transaction number or date of
        // its own in XAF 2.0: named with its count, never silently dropped.
        notALine(name, t == Tag::line);
        recordTag(t == Tag::line ? Tag::Unknown : t);
      }
      return;
    case 10:
      if (t == Tag::line) {
        startLine();
        // XAF 2.0 names no user: the source stands for it.
        DBrecLINE.set(Transactieregels::userID, carried(Carry::Source));
        lineVat_.clear();
        amountFrom_ = AmountFrom::None;
        creditBeside_.clear();
        lineDebitWritten_ = lineCreditWritten_ = false;
        lineCredit_.clear();
        iXMLfase = 11;
      } else {
        notALine(name, false);
        recordTag(t);
      }
      return;
    case 11:
      if (t == Tag::debitAmount) lineDebitWritten_ = true;
      recordTag(t);
      return;
    case 2:
    case 4:
    case 7: recordTag(t); return;
    default: return;
  }
}

void XMLxaf2::EndElement(std::string_view name) {
  bData = false;
  finishText();
  const Tag field = sXMLtag;
  if (field != Tag::None && field != Tag::Unknown) {
    if (const FieldMap* map = maps_[static_cast<std::size_t>(iXMLfase)])
      if (applyField(*map, field, TrimView(sDataIN), sDataIN) && iXMLfase == 8) sXMLtag = Tag::None;
  }
  if (iXMLfase == 2 || iXMLfase == 4 || iXMLfase == 6 || iXMLfase == 7 || iXMLfase == 9 || iXMLfase == 10 ||
      iXMLfase == 11)
    sXMLtag = Tag::None;
  close(LookupTag(name));
  sDataIN.clear();
}

void XMLxaf2::fieldHook(std::uint8_t hook, std::string_view text, std::string_view asRead) {
  namespace J = Dagboek;
  namespace L = Transactieregels;
  switch (hook) {
    case kJournalType:
      if (DBrecJRNL.get(J::jrnTp).empty()) DBrecJRNL.set(J::jrnTp, DeclaratiesADF::sDagboektype(text));
      return;
    case kJournalTypeFromDesc: {
      // A description naming an opening balance makes an unset or memorial
      // journal an opening-balance journal.
      const std::string_view tp = DBrecJRNL.get(J::jrnTp);
      if (DeclaratiesADF::sDagboektype(asRead) == "O" && (tp.empty() || tp == "M")) DBrecJRNL.set(J::jrnTp, "O");
      return;
    }
    case kEffectiveDate: {
      // As every date field: a date, or a date and time, stored as read;
      // anything that is no date is named and stored empty.
      if (const auto date = readDate("effectiveDate", asRead))
        DBrecLINE.set(L::effDate, *date);
      else
        DBrecLINE.unset(L::effDate);
      return;
    }
    case kDebitAmount:
      DBrecLINE.set(L::amntTp, "D");
      DBrecLINE.set(L::amntOriginalSign, "P");
      amountFrom_ = AmountFrom::Debit;
      return;
    case kCreditAmount:
      // The first credit of the line shows the file's convention, or not.
      if (!lineCreditWritten_) {
        lineCreditWritten_ = true;
        lineCredit_ = text;
      }
      if (!DBrecLINE.isSet(L::amnt) || ReadsAsZero(DBrecLINE.get(L::amnt))) {
        setAmount(DBrecLINE, L::amnt, "creditAmount", text);
        DBrecLINE.set(L::amntTp, "C");
        DBrecLINE.set(L::amntOriginalSign, "P");
        amountFrom_ = AmountFrom::Credit;
      } else {
        // Both columns: read (and named when refused) as any amount, kept for
        // the line's difference.
        Record credit(L::kCount);
        setAmount(credit, L::amnt, "creditAmount", text);
        if (credit.isSet(L::amnt) && !ReadsAsZero(credit.get(L::amnt))) creditBeside_ = credit.get(L::amnt);
      }
      return;
    case kCurrencyCreditAmount:
      // A zero beside the debit's currency amount does not wipe it out.
      if (!DBrecLINE.isSet(L::curAmnt) || ReadsAsZero(DBrecLINE.get(L::curAmnt)))
        setAmount(DBrecLINE, L::curAmnt, "currencyCreditAmount", text);
      return;
    case kVatCode: {
      text = takeId(xmlimport::IdKind::VatCode, asRead);
      if (text.empty()) return;  // no code: nothing to name
      DBrecLINE.set(L::vatID, text);
      auto& written = file_.run.shared<VatCodesWritten>().keys;
      std::string key(text);
      key.append(1, '\x1f').append(sCompanyID).append(1, '\x1f').append(sJaar);
      if (written.insert(std::move(key)).second) {
        DBrecVATcode.clear();
        DBrecVATcode.set(BTWcodes::vatID, text);
        store(Rec::VatCode);
      }
      return;
    }
    case kVatAmount: {
      namespace V = BTWdetails;
      Record vat(V::kCount);
      setAmount(vat, V::vatAmnt, "vatAmount", text);
      CopyColumn(DBrecLINE, L::vatID, vat, V::vatID);
      vat.set(V::Trnr, DBrecLINE.get(L::Trnr));
      vat.set(V::jrnID, DBrecLINE.get(L::jrnID));
      vat.set(V::nr, DBrecLINE.get(L::nr));
      vat.set(V::companyIdent, sCompanyID);
      vat.set(V::fiscalYear, sJaar);
      lineVat_.push_back(std::move(vat));
      return;
    }
    default: return;
  }
}

void XMLxaf2::close(Tag t) {
  switch (iXMLfase) {
    case 1:
      if (t == Tag::auditfile) {
        bEndTag = true;
        iXMLfase = 0;
      }
      return;
    case 2:
      if (t == Tag::header) {
        if (file_.bFirst) {
          insert(rows_.algemeen, DBrecHeader);
          setCompanyAddressKeys(DBrecAdress);
          insert(rows_.adressen, DBrecAdress);
        }
        iXMLfase = 1;
      }
      return;
    case 3:
      if (t == Tag::generalLedger) iXMLfase = 1;
      return;
    case 4:
      if (t == Tag::ledgerAccount) {
        if (TrimView(sCompanyID).empty()) sCompanyID = DeclaratiesADF::sGetcompanyIdent();
        store(Rec::Ledger);
        countRow();
        iXMLfase = 3;
      }
      return;
    case 5:
      if (t == Tag::customersSuppliers) iXMLfase = 1;
      return;
    case 6:
      if (t == Tag::customerSupplier) {
        if (file_.run.options.bCheckRelaties && TrimView(sCompanyID).empty())
          sCompanyID = DeclaratiesADF::sGetcompanyIdent();
        storeRelation();
        iXMLfase = 5;
      }
      return;
    case 7:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        store(Rec::Address);
        iXMLfase = 6;
      }
      return;
    case 8:
      if (t == Tag::transactions) iXMLfase = 1;
      return;
    case 9:
      if (t == Tag::journal) endJournal();
      return;
    case 10:
      if (t == Tag::transaction) {
        noteUnbalanced();
        store(Rec::Transaction);
        // numberEntries, the total, counts transactions.
        countRow();
        carried(Carry::Description).clear();
        iXMLfase = 9;
      }
      return;
    case 11:
      if (t == Tag::line) endLine();
      return;
    default: return;
  }
}

void XMLxaf2::endJournal() {
  namespace J = Dagboek;
  if (DBrecJRNL.get(J::jrnTp).empty()) DBrecJRNL.set(J::jrnTp, DeclaratiesADF::sDagboektype(DBrecJRNL.get(J::desc)));
  // A journal met again adds its transactions only; its row is still offered
  // to the table, which keeps the first and notes a repeat with other fields.
  file_.run.firstJournal(DBrecJRNL.get(J::jrnID), sCompanyID, sJaar);
  store(Rec::Journal);
  iXMLfase = 8;
}

// The vote of the open line; a line whose credit shows the other convention
// than the file's is read by the file's rule, and named.
void XMLxaf2::countVote() {
  const CreditSignVote v = lineCreditWritten_ ? VoteOfLine(lineDebitWritten_, lineCredit_) : CreditSignVote::None;
  if (v == CreditSignVote::None) return;
  const SignRule shown = v == CreditSignVote::Negative ? kNegative : kOrdinary;
  ++votes_[shown];
  // Under a heading of their own: the notes on dates and amounts in other
  // forms, of which the report shows only the first, must not hide them.
  rules_[shown == kNegative ? kOrdinary : kNegative].contradicting.add([&] {
    return where() + ", creditAmount: \"" + std::string(TrimView(lineCredit_)) + "\" " +
           (shown == kOrdinary
                ? "(zonder minteken, terwijl de meeste creditbedragen van het bestand er een hebben): "
                  "gelezen volgens de regel van het bestand, als credit"
                : "(met een minteken naast de debetkolom, terwijl de meeste creditbedragen van het "
                  "bestand er geen hebben): gelezen volgens de regel van het bestand, het minteken "
                  "keert de zijde om");
  });
}

void XMLxaf2::endLine() {
  namespace L = Transactieregels;
  namespace V = BTWdetails;
  countVote();
  // Without a minus and a second column both rules store the line alike.
  std::array<SignedLine, 2> under;
  under[kOrdinary] = UnderRule(DBrecLINE, creditBeside_, false);
  if (creditBeside_.empty() && !under[kOrdinary].negative)
    under[kNegative] = under[kOrdinary];
  else
    under[kNegative] = UnderRule(DBrecLINE, creditBeside_, true);
  if (!under[kOrdinary].difference.empty()) {
    const std::string asRead = "debet " + std::string(DBrecLINE.get(L::amnt)) + ", credit " + creditBeside_;
    constexpr std::string_view kField = "debitAmount en creditAmount";
    if (under[kOrdinary].difference == under[kNegative].difference) {
      file_.run.notes.otherForm(where(), kField, asRead, under[kOrdinary].difference);
    } else {
      for (const SignRule r : {kOrdinary, kNegative})
        rules_[r].otherForms.add(
            [&] { return ImportNotes::OtherFormEntry(where(), kField, asRead, under[r].difference); });
    }
  }
  creditBeside_.clear();
  if (under[kNegative].negative && !rules_[kNegative].ruleNamed) {
    rules_[kNegative].ruleNamed = true;
    rules_[kNegative].otherForms.add([&] {
      return ImportNotes::OtherFormEntry(
          where(), amountFrom_ == AmountFrom::Credit ? "creditAmount" : "debitAmount", "-" + under[kNegative].amount,
          "(het bestand schrijft zijn creditbedragen met een minteken): in beide kolommen geeft de kolom de zijde en "
          "is het minteken weggelaten");
    });
  }
  const SignRule rule = leadingRule();
  const SignedLine& s = under[rule];
  const SignedLine& other = under[rule == kOrdinary ? kNegative : kOrdinary];
  const bool negative = s.negative;  // the same under both rules
  const std::string& side = s.side;
  const std::string& otherSide = other.side;
  if (s.hasAmount) DBrecLINE.set(L::amnt, s.amount);
  if (!side.empty()) DBrecLINE.set(L::amntTp, side);
  // The currency amount stands on the line's side as well.
  if (negative && DBrecLINE.isSet(L::curAmnt)) DropMinus(DBrecLINE.slot(L::curAmnt));
  setCompanyAndYear(Rec::Line);
  SignFix fix;
  const bool differs = side != otherSide || (s.hasAmount && s.amount != other.amount);
  fix.turnsVat = side != otherSide;
  RuleState& stored = rules_[rule];
  for (Record& vat : lineVat_) {
    SetVatSide(vat, V::vatAmnt, V::vatAmntTp, negative, DBrecLINE.get(L::amntTp));
    CopyColumn(vat, V::vatAmnt, DBrecLINE, L::vatAmnt);
    CopyColumn(vat, V::vatAmntTp, DBrecLINE, L::vatAmntTp);
    insert(rows_.btwdetails, vat, fix.turnsVat ? &stored.rowids : nullptr);
    if (fix.turnsVat) ++fix.vatRows;
  }
  // Opening balances of a split set are taken from its first file only.
  const bool skipOpening = laterPartOfSet_ && DeclaratiesADF::bOBonlyFirstxaf.load() &&
                           ContainsNoCase(DBrecLINE.get(L::desc), "Opening balance") &&
                           DBrecLINE.get(L::desc).find('-') != std::string_view::npos;
  if (!skipOpening) {
    insert(rows_.transactieregels, DBrecLINE, differs ? &stored.rowids : nullptr);
    fix.line = differs;
    // One balance while the rules read the transaction's lines alike.
    if (balancesAlike_ && differs) {
      rules_[kNegative].balance = rules_[kOrdinary].balance;
      balancesAlike_ = false;
    }
    for (const SignRule r : {kOrdinary, kNegative}) {
      if (r == kNegative && balancesAlike_) break;
      rules_[r].balance.add(under[r].hasAmount ? std::string_view(under[r].amount) : std::string_view(),
                            under[r].side, DBrecLINE.get(L::nr), DBrecLINE.get(L::accID));
    }
  } else {
    for (RuleState& r : rules_) r.balance.skipped();
  }
  if (fix.line || fix.vatRows != 0) {
    fix.otherSide = otherSide.empty() ? 0 : otherSide.front();
    if (other.hasAmount && other.amount != s.amount) {
      fix.otherAmount = static_cast<std::int32_t>(stored.otherAmounts.size());
      stored.otherAmounts.push_back(other.amount);
    }
    stored.fixes.push_back(fix);
  }
  iXMLfase = 10;
}

void XMLxaf2::noteUnbalanced() {
  for (const SignRule r : {kOrdinary, kNegative}) {
    const TransactionBalance& b = rules_[balancesAlike_ ? kOrdinary : r].balance;
    if (b.named())
      rules_[r].unbalanced.add(
          [&] { return b.entry(where(), carried(Carry::JournalId), DBrecTRAN.get(Transacties::nr)); });
  }
}

void XMLxaf2::RowsStored() {
  settleDates();
  const SignRule rule = leadingRule();
  putRight(rules_[rule == kOrdinary ? kNegative : kOrdinary]);
  const RuleState& won = rules_[rule];
  file_.run.notes.otherForms(won.otherForms);
  file_.run.notes.named(kContradictingCredit, won.contradicting);
  file_.run.notes.unbalanced(won.unbalanced);
}

// The lines stored under the rule that lost, as the file's rule stores them:
// one update per line, by rowid.
void XMLxaf2::putRight(const RuleState& stored) {
  if (stored.fixes.empty()) return;
  constexpr std::string_view kTurned = "CASE {} WHEN 'D' THEN 'C' WHEN 'C' THEN 'D' ELSE {} END";
  const auto turned = [&](std::string_view column) {
    std::string sql(kTurned);
    for (std::size_t at; (at = sql.find("{}")) != std::string::npos;) sql.replace(at, 2, column);
    return sql;
  };
  db::Connection& c = file_.run.DBbf;
  db::Statement line = c.prepare("UPDATE Transactieregels SET amnt = coalesce(?1, amnt), amntTp = ?2, vatAmntTp = "
                                 "CASE WHEN ?3 THEN " + turned("vatAmntTp") + " ELSE vatAmntTp END WHERE rowid = ?4");
  db::Statement vat = c.prepare("UPDATE BTWdetails SET vatAmntTp = " + turned("vatAmntTp") + " WHERE rowid = ?1");
  std::size_t next = 0;
  const auto rowid = [&] { return next < stored.rowids.size() ? stored.rowids[next++] : std::int64_t{0}; };
  for (const SignFix& f : stored.fixes) {
    for (std::uint32_t k = 0; k < f.vatRows; ++k) {
      vat.bind(1, rowid());
      vat.run();
    }
    if (!f.line) continue;
    if (f.otherAmount >= 0)
      line.bind(1, stored.otherAmounts[static_cast<std::size_t>(f.otherAmount)]);
    else
      line.bind(1, db::Null{});
    if (f.otherSide != 0)
      line.bind(2, std::string_view(&f.otherSide, 1));
    else
      line.bind(2, db::Null{});
    line.bind(3, f.turnsVat ? 1 : 0);
    line.bind(4, rowid());
    line.run();
  }
}

}  // namespace sorvex::xaf2
