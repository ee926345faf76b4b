// The transactions: line count and totals, then every journal with its
// transactions, formed from the lines of the journal by transaction number.
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
#include "formats/xaf3/xaf3_write_context.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf3 {

namespace ADF = DeclaratiesADF;

namespace {

// Lines belong to the journal row with their journal id, company and year;
// NULL and empty company or year are the same administration.
constexpr const char* kLineQuery =
    "SELECT *, CAST(trDt AS INTEGER) AS svx_trDtNumber, CAST(effDate AS INTEGER) AS svx_effDateNumber "
    "FROM Transactieregels WHERE jrnID IS ?1 AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 "
    "ORDER BY Trnr, nr";

// Journal ids of lines that no journal row holds; they are written under a
// journal of their own id, so that every line counted is also written.
constexpr const char* kOrphanQuery =
    "SELECT DISTINCT t.jrnID, ifnull(t.companyIdent, ''), ifnull(t.fiscalYear, '') FROM Transactieregels AS t "
    "WHERE NOT EXISTS (SELECT 1 FROM Dagboek AS d WHERE d.jrnID IS t.jrnID "
    "AND ifnull(d.companyIdent, '') = ifnull(t.companyIdent, '') "
    "AND ifnull(d.fiscalYear, '') = ifnull(t.fiscalYear, '')) ORDER BY 1, 2, 3";

using JournalKey = std::tuple<std::optional<std::string>, std::string, std::string>;

constexpr const char* kReferenceFields[] = {"recRef",   "matchKeyID",      "custSupID",  "invRef",
                                            "orderRef", "receivingDocRef", "shipDocRef", "costID",
                                            "prodID",   "projID",          "artGrpID"};
// Of these, XAF 3.1 has custSupID, invRef and the last four.
constexpr bool kReferenceIn31[] = {false, false, true, true, false, false, false, true, true, true, true};

struct LineColumns {
  explicit LineColumns(const db::Statement& st) {
    const Columns c(st);
    trnr = c["Trnr"], jrnID = c["jrnID"], trDesc = c["Trdesc"], periodNumber = c["periodNumber"];
    trDt = c["trDt"], effDate = c["effDate"], sourceID = c["sourceID"], userID = c["userID"];
    trDtNumber = c["svx_trDtNumber"], effDateNumber = c["svx_effDateNumber"];
    nr = c["nr"], accID = c["accID"], docRef = c["docRef"], desc = c["desc"];
    amnt = c["amnt"], amntTp = c["amntTp"];
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i) references[i] = c[kReferenceFields[i]];
    vatID = c["vatID"], vatPerc = c["vatPerc"], vatAmnt = c["vatAmnt"], vatAmntTp = c["vatAmntTp"];
    curCode = c["curCode"], curAmnt = c["curAmnt"];
  }
  int trnr, jrnID, trDesc, periodNumber, trDt, effDate, sourceID, userID, trDtNumber, effDateNumber;
  int nr, accID, docRef, desc, amnt, amntTp;
  int references[std::size(kReferenceFields)];
  int vatID, vatPerc, vatAmnt, vatAmntTp, curCode, curAmnt;
};

void dateErrorBlock(WriteContext& ctx, std::string_view stored, const db::Statement& row, const LineColumns& c,
                    std::string_view kind) {
  AddWriteErrorHead(ctx, kDateErrorNumber, DateErrorMessage(stored));
  ErrorModule::AddERRORrow("Regel                             : " + std::to_string(ADF::iADFcurrent.load()));
  ErrorModule::AddERRORrow("Foutieve Datum            : " + std::string(stored));
  ErrorModule::AddERRORrow("Transnr./dagboek         : " + std::string(Text(row, c.trnr)) + " / " +
                           std::string(Text(row, c.jrnID)));
  ErrorModule::AddERRORrow("Soort datum.                 : " + std::string(kind));
  ErrorModule::AddERRORrow("");
}

class TransactionWriter {
 public:
  TransactionWriter(WriteContext& ctx) : ctx_(ctx), lines_(ctx.conn.prepare(kLineQuery)), c_(lines_) {}

  // The transactions of one journal (its lines selected by the key).
  void WriteJournalLines(const JournalKey& key) {
    lines_.reset();
    lines_.bind(1, std::get<0>(key));
    lines_.bind(2, std::get<1>(key));
    lines_.bind(3, std::get<2>(key));
    std::string openKey;
    bool any = false;
    while (lines_.step()) {
      any = true;
      std::string trKey(Text(lines_, c_.trnr));
      if (trKey.empty()) trKey = generatedKey();
      if (openKey.empty() || !EqualsNoCase(trKey, openKey)) {
        if (!openKey.empty()) ctx_.out.Close(4, "transaction");
        writeHead(trKey);
        openKey = std::move(trKey);
      } else {
        checkSameHead(openKey);
      }
      writeLine();
      ADF::iADFcurrent.fetch_add(1);
      ctx_.RowDone();
    }
    lines_.reset();
    if (any) ctx_.out.Close(4, "transaction");
  }

 private:
  std::string generatedKey() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "*%06lld*", static_cast<long long>(++generated_));
    return buf;
  }

  void writeHead(const std::string& key) {
    auto& out = ctx_.out;
    out.Open(4, "transaction");
    out.Element(5, "nr", key);
    out.Element(5, "desc", Text(lines_, c_.trDesc));
    out.ElementOrEmptyTag(5, "periodNumber", Text(lines_, c_.periodNumber));
    writeTransactionDate();
    out.Optional(5, "sourceID", Text(lines_, c_.sourceID));
    if (!ctx_.xaf31) out.Optional(5, "userID", Text(lines_, c_.userID));
    lineCounter_ = 0;
    for (std::size_t i = 0; i < std::size(head_); ++i) head_[i] = Text(lines_, headColumn(i));
    headReported_ = false;
  }

  int headColumn(std::size_t i) const {
    const int cols[] = {c_.trDesc, c_.periodNumber, c_.trDt, c_.sourceID, c_.userID};
    return cols[i];
  }

  // Lines of one number that came from transactions with other heads (the
  // same number twice in a journal) are written under the first head: a
  // value that is lost so is said, once per transaction.
  void checkSameHead(const std::string& key) {
    if (headReported_) return;
    for (std::size_t i = 0; i < std::size(head_); ++i) {
      const std::string_view value = Text(lines_, headColumn(i));
      if (value.empty() || value == head_[i]) continue;
      headReported_ = true;
      AddWriteErrorHead(ctx_, kMergedTransactionNumber,
                        "transactienummer komt meer dan eens voor met een andere datum, omschrijving, periode, "
                        "bron of gebruiker: " + key);
      ErrorModule::AddERRORrow("Transnr./dagboek         : " + key + " / " + std::string(Text(lines_, c_.jrnID)));
      ErrorModule::AddERRORrow("Alle regels zijn geschreven, onder een transactie met de gegevens van de eerste.");
      ErrorModule::AddERRORrow("");
      return;
    }
  }

  // trDt, else effDate, else 1 January 1900; a date counts as missing when
  // it is NULL or reads as the whole number 0.
  void writeTransactionDate() {
    const bool trDtNull = lines_.isNull(c_.trDt);
    const bool trDtMissing = trDtNull || lines_.getInt(c_.trDtNumber) == 0;
    std::string_view source;
    if (!trDtMissing)
      source = Text(lines_, c_.trDt);
    else if (!lines_.isNull(c_.effDateNumber) && lines_.getInt(c_.effDateNumber) != 0)
      source = Text(lines_, c_.effDate);
    else {
      ctx_.out.Line(5, "<trDt>1900-01-01</trDt>");
      return;
    }
    if (auto d = ReadStoredDate(source)) {
      ctx_.out.Date(5, "trDt", *d);
      return;
    }
    const std::string_view reported = trDtNull ? Text(lines_, c_.effDate) : Text(lines_, c_.trDt);
    dateErrorBlock(ctx_, reported, lines_, c_, "trDt");
  }

  void writeLine() {
    auto& out = ctx_.out;
    const auto& row = lines_;
    out.Open(5, "trLine");
    if (const auto nr = Text(row, c_.nr); !nr.empty())
      out.Element(6, "nr", nr);
    else
      out.Element(6, "nr", std::to_string(++lineCounter_));
    out.ElementOrEmptyTag(6, "accID", Text(row, c_.accID));
    out.ElementOrEmptyTag(6, "docRef", Text(row, c_.docRef));
    if (const auto eff = Text(row, c_.effDate); !eff.empty()) {
      if (auto d = ReadStoredDate(eff))
        out.Date(6, "effDate", *d);
      else
        dateErrorBlock(ctx_, eff, row, c_, "effDate");
    }
    out.Optional(6, "desc", Text(row, c_.desc));
    if (!EmptyText(row, c_.amnt)) writeAmount(6, "amnt", c_.amnt);
    out.Optional(6, "amntTp", Text(row, c_.amntTp));
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i)
      if (!ctx_.xaf31 || kReferenceIn31[i]) out.Optional(6, kReferenceFields[i], Text(row, c_.references[i]));
    if (const auto vatID = Text(row, c_.vatID); !vatID.empty()) {
      out.Open(6, "vat");
      out.Element(7, "vatID", vatID);
      // A missing percentage is written as 0.
      const auto perc = EmptyText(row, c_.vatPerc) ? std::optional<double>(0.0) : StoredNumber(row, c_.vatPerc);
      if (!perc)
        reportNoNumber("vatPerc", c_.vatPerc);
      else if (ctx_.xaf31)
        out.Unescaped(7, "vatPerc", FormatNumber(*perc, 3, '.', '\0'));
      else
        out.Amount(7, "vatPerc", *perc);
      if (!EmptyText(row, c_.vatAmnt)) {
        writeAmount(7, "vatAmnt", c_.vatAmnt);
        out.Element(7, "vatAmntTp", Text(row, c_.vatAmntTp));
      }
      out.Close(6, "vat");
    }
    const auto curCode = Text(row, c_.curCode);
    if (!curCode.empty() && !EmptyText(row, c_.curAmnt)) {
      out.Open(6, "currency");
      out.Element(7, "curCode", curCode);
      writeAmount(7, "curAmnt", c_.curAmnt);
      out.Close(6, "currency");
    }
    out.Close(5, "trLine");
  }

  // A stored text that is not a number is reported, not written as another
  // number.
  void writeAmount(std::int64_t depth, std::string_view tag, int col) {
    if (const auto v = StoredNumber(lines_, col))
      ctx_.out.Amount(depth, tag, *v);
    else
      reportNoNumber(tag, col);
  }

  void reportNoNumber(std::string_view tag, int col) {
    const std::string stored(Text(lines_, col));
    AddWriteErrorHead(ctx_, kAmountErrorNumber, "bedrag is geen getal en is niet geschreven: " + stored);
    ErrorModule::AddERRORrow("Regel                             : " + std::to_string(ADF::iADFcurrent.load()));
    ErrorModule::AddERRORrow("Transnr./dagboek         : " + std::string(Text(lines_, c_.trnr)) + " / " +
                             std::string(Text(lines_, c_.jrnID)));
    ErrorModule::AddERRORrow("Veld                          : " + std::string(tag));
    ErrorModule::AddERRORrow("");
  }

  WriteContext& ctx_;
  db::Statement lines_;
  LineColumns c_;
  std::int64_t generated_ = 0;    // keys made for lines without a transaction number, over the whole file
  std::int64_t lineCounter_ = 0;  // numbers of the lines of a transaction that have none
  std::string head_[5];           // description, period, date, source and user of the open transaction
  bool headReported_ = false;
};

std::optional<std::string> optionalText(const db::Statement& st, int col) {
  if (st.isNull(col)) return std::nullopt;
  return std::string(st.getTextView(col));
}

}  // namespace

void WriteLineTotals(WriteContext& ctx) {
  auto& out = ctx.out;
  // Every line is written exactly once (under its journal, or under its own
  // journal id), so the count and totals are those of the lines written.
  auto totals = ctx.conn.prepare(
      "SELECT count(*), total(CASE WHEN amntTp = 'D' AND typeof(amnt) IN ('integer', 'real') THEN amnt END), "
      "total(CASE WHEN amntTp = 'C' AND typeof(amnt) IN ('integer', 'real') THEN amnt END) FROM Transactieregels");
  totals.step();
  const std::int64_t count = totals.getInt(0);
  const double debit = totals.getDouble(1);
  const double credit = totals.getDouble(2);
  totals.reset();
  out.Unescaped(3, "linesCount", std::to_string(count));
  ADF::sADFstatus = std::string(jobs::kPhaseTRAN);
  ADF::iADFtotal.store(count);
  ADF::iADFcurrent.store(0);
  ctx.NoteProgress();
  out.Amount(3, "totalDebit", debit);
  out.Amount(3, "totalCredit", credit);
}

void WriteTransactions(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "transactions");
  WriteLineTotals(ctx);

  TransactionWriter writer(ctx);
  auto journals = ctx.conn.prepare("SELECT * FROM dagboek ORDER BY jrnID ASC");
  const Columns jc(journals);
  const int jrnID = jc["jrnID"], desc = jc["desc"], jrnTp = jc["jrnTp"], offsetAccID = jc["offsetAccID"],
            bankAccNr = jc["bankAccNr"], company = jc["companyIdent"], year = jc["fiscalYear"];
  std::set<JournalKey> written;
  while (journals.step()) {
    JournalKey key{optionalText(journals, jrnID), std::string(Text(journals, company)),
                   std::string(Text(journals, year))};
    // A second row of the same journal would write its lines twice.
    if (!written.insert(key).second) continue;
    out.Open(3, "journal");
    out.Element(4, "jrnID", Text(journals, jrnID));
    out.Element(4, "desc", Text(journals, desc));
    out.Optional(4, "jrnTp", Text(journals, jrnTp));
    out.Optional(4, "offsetAccID", Text(journals, offsetAccID));
    out.Optional(4, "bankAccNr", Text(journals, bankAccNr));
    writer.WriteJournalLines(key);
    out.Close(3, "journal");
    ctx.RowDone();
  }

  auto orphans = ctx.conn.prepare(kOrphanQuery);
  while (orphans.step()) {
    JournalKey key{optionalText(orphans, 0), std::string(Text(orphans, 1)), std::string(Text(orphans, 2))};
    out.Open(3, "journal");
    out.Element(4, "jrnID", Text(orphans, 0));
    out.Element(4, "desc", "");
    writer.WriteJournalLines(key);
    out.Close(3, "journal");
    ctx.RowDone();
  }
}

}  // namespace sorvex::xaf3
