// Totals, journals, transactions and their lines.
#include <memory>
#include <optional>
#include <unordered_set>

#include "core/error_report.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "formats/xaf2/xaf2_write_sections.h"
#include "formats/xaf_write/xaf_journal_walk.h"

namespace sorvex::xaf2 {

namespace ADF = DeclaratiesADF;
using xafwrite::Columns;
using xafwrite::EmptyText;
using xafwrite::StoredNumber;
using xafwrite::Text;

namespace {

struct LineColumns {
  explicit LineColumns(const db::Statement& st) {
    const Columns c(st);
    trnr = c["Trnr"], jrnID = c["jrnID"], trDesc = c["Trdesc"], periodNumber = c["periodNumber"];
    trDt = c["trDt"], effDate = c["effDate"], sourceID = c["sourceID"];
    nr = c["nr"], accID = c["accID"], custSupID = c["custSupID"], docRef = c["docRef"], desc = c["desc"];
    amnt = c["amnt"], amntTp = c["amntTp"], costID = c["costID"], prodID = c["prodID"], projID = c["projID"];
    vatID = c["vatID"], vatPerc = c["vatPerc"], curCode = c["curCode"], curAmnt = c["curAmnt"];
    rowid = c["svx_rowid"];
  }
  int trnr, jrnID, trDesc, periodNumber, trDt, effDate, sourceID;
  int nr, accID, custSupID, docRef, desc, amnt, amntTp, costID, prodID, projID, vatID, vatPerc, curCode, curAmnt;
  int rowid;
};

// The schema keys transactionID and recordID over the whole file. A source
// value that occurs once (and fits the 20 characters) is kept; the others
// get a running number that no source value uses. Values are compared as
// the readers take them back, without the blanks around them: "T1" and
// "T1 " are one id there.
class UniqueIds {
 public:
  // `oncePerValue`: a source value that is kept is asked for once (a line's
  // record id; a transaction key is asked for again for each part of a
  // number booked on several dates).
  explicit UniqueIds(bool oncePerValue) : track_(!oncePerValue) {}

  // A source value of a line; `newGroup` when the line begins another group
  // of that value than those seen, so that a second group makes the value
  // repeated.
  void Add(std::string_view source, bool newGroup) {
    const std::string_view id = TrimView(source);
    if (!newGroup || id.empty()) return;
    if (!used_.insert(id) || id.size() > kMax) repeated_.insert(id);
    if (!track_) track_ = hasControl(source);
  }

  // The id to write; `changed` tells whether it is another than `source`.
  std::string_view Of(std::string_view source, bool& changed) {
    const std::string_view id = TrimView(source);
    changed = id.empty() || source.size() > kMax || repeated_.contains(id);
    // Values that only the characters XML does not allow keep apart ("Q" and
    // "Q" with a control character) are one id once written. Without such
    // characters a value kept is one no other kept value or running number
    // has: asked for once, the values written need not be kept.
    if (!changed && track_) {
      const bool control = hasControl(source);
      if (control) back_ = xafwrite::ReadBackFromXml(source);
      const std::string_view back = control ? std::string_view(back_) : id;
      changed = (isRunningNumber(back) && !used_.contains(back)) || !kept_.insert(back);
    }
    if (!changed) return source;
    do number_ = std::to_string(++counter_);
    while (used_.contains(number_) || kept_.contains(number_));
    return number_;
  }

 private:
  static bool hasControl(std::string_view source) {
    for (const char c : source)
      if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
  }
  // Whether `id` is one of the running numbers given so far; those that a
  // source value has are never given.
  bool isRunningNumber(std::string_view id) const {
    if (id.empty() || id.size() > 18 || id[0] < '1' || id[0] > '9') return false;
    std::int64_t n = 0;
    for (const char c : id) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n <= counter_;
  }

  static constexpr std::size_t kMax = 20;
  // Every source value (trimmed), those of more than one group, and the
  // source values written as they are (as read back), when they are kept
  // track of: where a value can be asked for twice, or some value has a
  // control character.
  xafwrite::IdSet used_, repeated_, kept_;
  bool track_;
  std::string number_, back_;
  std::int64_t counter_ = 0;
};

}  // namespace

struct JournalIds::Ids {
  UniqueIds transactions{false}, records{true};
};

namespace {

// The transaction ids of a journal walk by number (or by document) and the
// record ids, from one pass over the lines: a transaction key makes as many
// transactions as distinct stored values it has within a journal of a
// company and year.
JournalIds::Ids collectIds(db::Connection& conn, bool byDocument) {
  JournalIds::Ids ids;
  auto st = conn.prepare(byDocument ? "SELECT docRef, jrnID, companyIdent, fiscalYear, nr FROM Transactieregels"
                                    : "SELECT Trnr, jrnID, companyIdent, fiscalYear, nr FROM Transactieregels");
  xafwrite::IdSet groups;
  // The lines of a transaction mostly follow each other: a line of the
  // group before is no new group.
  std::string group, previous;
  while (st.step()) {
    if (const std::string_view key = Text(st, 0), id = TrimView(key); !id.empty()) {
      group.assign(Text(st, 1));
      group += '\x1f';
      group += Text(st, 2);
      group += '\x1f';
      group += Text(st, 3);
      group += '\x1f';
      group += key;
      if (group != previous) {
        ids.transactions.Add(key, groups.insert(group));
        previous.swap(group);
      }
    }
    ids.records.Add(Text(st, 4), true);
  }
  return ids;
}

class TransactionWriter {
 public:
  TransactionWriter(WriteContext& ctx, bool byDocument, JournalIds::Ids ids)
      : ctx_(ctx),
        lines_(ctx.conn.prepare(byDocument ? xafwrite::kJournalLinesByDocument : xafwrite::kJournalLinesByNumber)),
        c_(lines_),
        keys_(byDocument ? c_.docRef : c_.trnr, nullptr),
        transactionIds_(std::move(ids.transactions)),
        recordIds_(std::move(ids.records)) {}

  db::Statement& Lines() { return lines_; }
  xafwrite::TransactionKeys& Keys() { return keys_; }
  // The shared line rules: false for a line left out; changes are named.
  bool KeepLine() {
    line_ = ctx_.Lines().Decide(lines_, rules_);
    xafwrite::NoteDecision(ctx_.fits, line_, lines_, rules_);
    return line_.written();
  }
  std::int64_t SignedCents() const { return line_.debit ? line_.cents : -line_.cents; }

  // A transaction holds one period and date: a number booked in two is
  // written as two transactions.
  void SplitsNumbersByPart() {}
  // Each transaction balanced to the cent, or named.
  void NamesUnbalanced() {}
  void OpenTransaction(const std::string& key) { writeHead(key); }
  void SameTransaction(const std::string&) {}
  void WriteLine() { writeLine(); }
  void CloseTransaction() { ctx_.out.Close(3, "transaction"); }

 private:
  void writeHead(const std::string& key) {
    auto& out = ctx_.out;
    out.Open(3, "transaction");
    bool changed = false;
    const std::string_view id = transactionIds_.Of(key, changed);
    ctx_.out.Element(4, "transactionID", id);
    trKey_ = std::string(Text(lines_, c_.jrnID)) + "/" + key;
    // The walk opens a key again where its date or period changes: that
    // later part gets a number of its own.
    const bool laterPart = !TrimView(key).empty() && key == openedKey_ && journalRow_ == Text(lines_, c_.jrnID);
    openedKey_ = key;
    journalRow_.assign(Text(lines_, c_.jrnID));
    // Lines without a key get a running number; the walk names them.
    if (laterPart)
      ctx_.fits.Note("transactienummer op meer dan één datum of in meer dan één periode van een dagboek: per datum "
                     "en periode een transactie geschreven, de latere onder een eigen nummer",
                     "transacties",
                     trKey_ + " (" +
                         xafwrite::BookingPartText(xafwrite::BookingPart(
                             Text(lines_, c_.trDt), Text(lines_, c_.effDate), Text(lines_, c_.periodNumber))) +
                         ") onder " + std::string(id));
    else if (changed && !key.empty())
      ctx_.fits.Note("transactionID komt meer dan eens voor in het bestand of is langer dan 20 tekens: vervangen "
                     "door een volgnummer",
                     "transacties", trKey_);
    ctx_.out.Element(4, "description", Text(lines_, c_.trDesc));
    ctx_.out.ElementOrEmptyTag(4, "period", Text(lines_, c_.periodNumber));
    writeTransactionDate();
    ctx_.out.Optional(4, "sourceID", Text(lines_, c_.sourceID));
  }

  // KeepLine left out every line without a date (trDt, else effDate).
  void writeTransactionDate() {
    if (line_.date) ctx_.out.Date(4, "transactionDate", *line_.date);
  }

  void writeLine() {
    auto& out = ctx_.out;
    const auto& row = lines_;
    out.Open(4, "line");
    bool changed = false;
    const auto nr = Text(row, c_.nr);
    if (!nr.empty()) {
      ctx_.out.Element(5, "recordID", recordIds_.Of(nr, changed));
      if (changed)
        ctx_.fits.Note("recordID komt meer dan eens voor in het bestand of is langer dan 20 tekens: vervangen door "
                       "een volgnummer",
                       "regels", trKey_ + "/" + std::string(nr));
    } else {
      ctx_.out.Element(5, "recordID", recordIds_.Of("", changed));
    }
    const auto accID = Text(row, c_.accID);
    if (!ctx_.keys.Holds(ctx_.keys.accounts, accID))
      ctx_.fits.Note("accountID van de regel staat niet in het grootboek: " + ctx_.valueFit.AgainstSchema(),
                     "regels", accID.empty() ? std::string_view("leeg") : accID);
    ctx_.out.ElementOrEmptyTag(5, "accountID", accID);
    if (const auto id = Text(row, c_.custSupID); !id.empty() && !ctx_.keys.Holds(ctx_.keys.relations, id))
      ctx_.fits.Note("custSupID van de regel staat niet bij de relaties: niet geschreven", "regels", id);
    else
      ctx_.out.Optional(5, "custSupID", id);
    ctx_.out.Optional(5, "documentID", Text(row, c_.docRef));
    if (const auto eff = Text(row, c_.effDate); !eff.empty()) {
      if (const auto d = ReadStoredDate(eff)) {
        out.Date(5, "effectiveDate", *d);
        if (StoredTimeDropped(eff))
          xafwrite::NoteTimeDropped(ctx_.fits, xafwrite::linekind::kEffDateTime, eff, row, rules_);
      } else {
        reportDate(eff, "effDate");
      }
    }
    ctx_.out.Optional(5, "description", Text(row, c_.desc));
    const bool debit = line_.debit;
    out.Unescaped(5, debit ? "debitAmount" : "creditAmount", xafwrite::CentsText(line_.cents, '.'));
    ctx_.out.Optional(5, "costDesc", Text(row, c_.costID));
    ctx_.out.Optional(5, "productDesc", Text(row, c_.prodID));
    ctx_.out.Optional(5, "projectDesc", Text(row, c_.projID));
    if (const auto vatID = Text(row, c_.vatID); !vatID.empty()) {
      out.Open(5, "vat");
      ctx_.out.Element(6, "vatCode", vatID);
      writeAmount(6, "vatPercentage", c_.vatPerc);
      out.Close(5, "vat");
    }
    // The schema wants an amount in every currency element.
    if (const auto curCode = Text(row, c_.curCode); !curCode.empty() && !EmptyText(row, c_.curAmnt)) {
      out.Open(5, "currency");
      ctx_.out.Element(6, "currencyCode", curCode);
      writeAmount(6, debit ? "currencyDebitAmount" : "currencyCreditAmount", c_.curAmnt);
      out.Close(5, "currency");
    }
    out.Close(4, "line");
  }

  // A NULL is written as zero; a stored text that is no number is reported
  // and not written as some other number.
  void writeAmount(std::int64_t depth, std::string_view tag, int col) {
    const auto v = lines_.isNull(col) ? std::optional<double>(0.0) : StoredNumber(lines_, col);
    if (v) {
      ctx_.out.Amount(depth, tag, *v);
      return;
    }
    const std::string stored(Text(lines_, col));
    xafwrite::AddWriteErrorHead(ctx_, xafwrite::kAmountErrorNumber, "bedrag is geen getal en is niet geschreven: " + stored);
    lineRows(tag);
  }

  void reportDate(std::string_view stored, std::string_view kind) {
    xafwrite::AddWriteErrorHead(ctx_, xafwrite::kDateErrorNumber, xafwrite::DateErrorMessage(stored));
    lineRows(kind);
  }

  void lineRows(std::string_view field) { xafwrite::AddLineSiteRows(lines_, c_.trnr, c_.jrnID, field); }

  WriteContext& ctx_;
  db::Statement lines_;
  LineColumns c_;
  xafwrite::TransactionKeys keys_;  // by number or document reference
  UniqueIds transactionIds_, recordIds_;
  xafwrite::LineRuleColumns rules_{c_.rowid, c_.amnt, c_.amntTp, c_.trDt, c_.effDate, c_.jrnID, c_.trnr, c_.nr};
  xafwrite::LineDecision line_;  // of the current line
  std::string trKey_;  // journal/number of the open transaction
  // The key and journal of the transaction opened last.
  std::string openedKey_, journalRow_;
};

// Grouped by document, the file holds no transaction number: each number
// the source has is named, and so is each number spread over documents and
// each document that joins lines of more than one number (or also lines
// without one), for the reader of the file gets the documents back as its
// transactions.
void noteDocumentGroups(WriteContext& ctx) {
  constexpr const char* kBlank = "char(32, 9, 10, 13)";
  auto numbers = ctx.conn.prepare(
      std::string("SELECT ifnull(jrnID, ''), Trnr, count(DISTINCT ifnull(docRef, '')) FROM Transactieregels "
                  "WHERE trim(ifnull(Trnr, ''), ") + kBlank +
      ") <> '' GROUP BY ifnull(companyIdent, ''), ifnull(fiscalYear, ''), jrnID, Trnr ORDER BY 1, 2");
  while (numbers.step()) {
    const std::string key = std::string(Text(numbers, 0)) + "/" + std::string(Text(numbers, 1));
    ctx.fits.Note("transactienummer niet geschreven: een plat bestand waarvan niet elke regel een nummer heeft, wordt "
                  "per documentnummer (docRef) als transactie geschreven, met het documentnummer als transactionID",
                  "transacties", key);
    if (numbers.getInt(2) > 1)
      ctx.fits.Note("transactienummer over meer dan één documentnummer: per documentnummer een transactie geschreven",
                    "transacties", key);
  }
  auto documents = ctx.conn.prepare(
      std::string("SELECT ifnull(jrnID, ''), ifnull(docRef, '') FROM Transactieregels "
                  "GROUP BY ifnull(companyIdent, ''), ifnull(fiscalYear, ''), jrnID, docRef "
                  "HAVING count(DISTINCT trim(ifnull(Trnr, ''), ") + kBlank + ")) > 1 ORDER BY 1, 2");
  while (documents.step())
    ctx.fits.Note("documentnummer met regels van meer dan één transactienummer (of ook zonder nummer): als één "
                  "transactie geschreven",
                  "documenten", std::string(Text(documents, 0)) + "/" + std::string(Text(documents, 1)));
}

}  // namespace

struct JournalIds::Aside {
  explicit Aside(db::Connection& conn) : thread(conn) {}
  std::optional<Ids> ids;  // before the thread, which is stopped first
  xafwrite::LinePrefetch thread;
};

JournalIds::JournalIds(WriteContext& ctx) : ctx_(ctx), aside_(std::make_unique<Aside>(ctx.conn)) {
  const bool byDocument = ctx.lineGroups == xafwrite::LineGroups::ByDocument;
  if (!aside_->thread.RunAside([aside = aside_.get(), byDocument](db::Connection& own) {
        aside->ids = collectIds(own, byDocument);
      }))
    aside_.reset();
}

JournalIds::~JournalIds() = default;

JournalIds::Ids JournalIds::Take() {
  if (aside_) {
    try {
      aside_->thread.WaitAside();
    } catch (const db::Error&) {
      // Collected again below on the writer's own connection, whose failure,
      // if any, is the one reported.
    }
    std::optional<Ids> ids = std::move(aside_->ids);
    aside_.reset();
    if (ids) return std::move(*ids);
  }
  return collectIds(ctx_.conn, ctx_.lineGroups == xafwrite::LineGroups::ByDocument);
}

xafwrite::LineGroups LineGroupsOf(db::Connection& conn) {
  // Flat-file data is grouped by document reference unless every line has a
  // transaction number.
  auto head = conn.prepare("SELECT ADFtype FROM Algemeen ORDER BY rowid LIMIT 1");
  if (!head.step() || Text(head, 0) != "1.0") return xafwrite::LineGroups::ByNumber;
  head.reset();
  return conn.queryInt("SELECT count(Trnr) FROM Transactieregels WHERE Trnr <> ''") !=
                 conn.queryInt("SELECT count(accID) FROM Transactieregels")
             ? xafwrite::LineGroups::ByDocument
             : xafwrite::LineGroups::ByNumber;
}

void WriteJournals(WriteContext& ctx, JournalIds& ids) {
  auto& out = ctx.out;
  out.Open(1, "transactions");
  // The lines as the shared line rules write them, summed in cents.
  const xafwrite::LineTotals& totals = ctx.Lines().Totals();
  out.Unescaped(2, "numberEntries", std::to_string(totals.lines));
  ADF::iADFtotal.store(totals.rows);
  ADF::iADFcurrent.store(0);
  ctx.NoteProgress();
  out.Unescaped(2, "totalDebit", xafwrite::CentsText(totals.debit, '.'));
  out.Unescaped(2, "totalCredit", xafwrite::CentsText(totals.credit, '.'));

  // The groups the line plan balanced.
  const bool byDocument = ctx.lineGroups == xafwrite::LineGroups::ByDocument;
  if (byDocument) noteDocumentGroups(ctx);
  TransactionWriter writer(ctx, byDocument, ids.Take());
  std::unordered_set<std::string> journalIds;
  xafwrite::ForEachJournal(ctx, [&](const xafwrite::JournalRow& journal, const xafwrite::JournalKey& key) {
    ADF::sADFstatus = std::string(job::kPhaseTRAN);
    // Lines of another company or year without a header of their own share
    // the file: a journal code can then occur twice.
    if (!journalIds.insert(std::string(journal.jrnID)).second)
      ctx.fits.Note("journalID " + std::string(journal.jrnID) +
                        " komt in het bestand meer dan eens voor (regels van een administratie zonder eigen header): "
                        "ongewijzigd geschreven (het bestand voldoet daar niet aan het schema)",
                    "dagboeken", journal.jrnID);
    out.Open(2, "journal");
    out.Element(3, "journalID", journal.jrnID);
    out.Element(3, "description", journal.desc);
    if (!journal.fromLines) out.Element(3, "type", journal.jrnTp);
    xafwrite::WriteJournalLines(ctx, writer, key);
    out.Close(2, "journal");
  });
}

}  // namespace sorvex::xaf2
