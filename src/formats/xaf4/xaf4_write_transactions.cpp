// The transactions: line count and totals, then every journal with its
// transactions, formed from the lines of the journal by transaction number.
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "jobs/job_codes.h"

namespace sorvex::xaf4 {

namespace ADF = DeclaratiesADF;

namespace {

// Lines belong to the journal row with their journal id, company and year;
// NULL and empty company or year are the same administration. The query
// follows the index on (jrnID, Trnr, nr) made at import.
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

struct Field {
  const char* column;
  const char* tag;
};

// The optional text elements of a line after its side, in schema order.
constexpr Field kReferenceFields[] = {
    {"custSupID", "custSupID"},   {"invRef", "invRef"},     {"receivingDocRef", "receivingDocRef"},
    {"shipDocRef", "shipDocRef"}, {"costID", "cost"},       {"prodID", "product"},
    {"projID", "project"},        {"workCostArrRef", "workCostArrRef"}, {"bankAccNr", "bankAccNr"},
    {"offsetBankAccNr", "offsetBankAccNr"}};

struct LineColumns {
  explicit LineColumns(const db::Statement& st) {
    const Columns c(st);
    trnr = c["Trnr"], jrnID = c["jrnID"], trDesc = c["Trdesc"], periodNumber = c["periodNumber"];
    trDt = c["trDt"], effDate = c["effDate"], sourceID = c["sourceID"], userID = c["userID"];
    trDtNumber = c["svx_trDtNumber"], effDateNumber = c["svx_effDateNumber"];
    nr = c["nr"], accID = c["accID"], docRef = c["docRef"], settDate = c["settDate"], desc = c["desc"];
    amnt = c["amnt"], amntTp = c["amntTp"];
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i) references[i] = c[kReferenceFields[i].column];
    vatID = c["vatID"], vatPerc = c["vatPerc"], vatAmnt = c["vatAmnt"], vatAmntTp = c["vatAmntTp"];
    curCode = c["curCode"], curAmnt = c["curAmnt"];
  }
  int trnr, jrnID, trDesc, periodNumber, trDt, effDate, sourceID, userID, trDtNumber, effDateNumber;
  int nr, accID, docRef, settDate, desc, amnt, amntTp;
  int references[std::size(kReferenceFields)];
  int vatID, vatPerc, vatAmnt, vatAmntTp, curCode, curAmnt;
};

class TransactionWriter {
 public:
  explicit TransactionWriter(WriteContext& ctx) : ctx_(ctx), lines_(ctx.conn.prepare(kLineQuery)), c_(lines_) {}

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

  std::vector<std::string> site() const {
    return {"Regel                             : " + std::to_string(ADF::iADFcurrent.load()),
            "Transnr./dagboek         : " + std::string(Text(lines_, c_.trnr)) + " / " +
                std::string(Text(lines_, c_.jrnID))};
  }

  void dateError(std::string_view stored, std::string_view kind) {
    xaf3::AddWriteErrorHead(ctx_, xaf3::kDateErrorNumber, xaf3::DateErrorMessage(stored));
    const auto where = site();
    ErrorModule::AddERRORrow(where[0]);
    ErrorModule::AddERRORrow("Foutieve Datum            : " + std::string(stored));
    ErrorModule::AddERRORrow(where[1]);
    ErrorModule::AddERRORrow("Soort datum.                 : " + std::string(kind));
    ErrorModule::AddERRORrow("");
  }

  void writeHead(const std::string& key) {
    auto& out = ctx_.out;
    out.Open(4, "transaction");
    ctx_.Element(5, "nr", key);
    ctx_.Element(5, "desc", Text(lines_, c_.trDesc));
    ctx_.ElementOrEmptyTag(5, "periodNumber", Text(lines_, c_.periodNumber));
    writeTransactionDate();
    ctx_.Optional(5, "Source", Text(lines_, c_.sourceID));
    ctx_.Optional(5, "User", Text(lines_, c_.userID));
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
      xaf3::AddWriteErrorHead(ctx_, xaf3::kMergedTransactionNumber,
                              "transactienummer komt meer dan eens voor met een andere datum, omschrijving, "
                              "periode, bron of gebruiker: " + key);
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
    dateError(trDtNull ? Text(lines_, c_.effDate) : Text(lines_, c_.trDt), "trDt");
  }

  void lineDate(int col, std::string_view tag) {
    const auto stored = Text(lines_, col);
    if (stored.empty()) return;
    if (auto d = ReadStoredDate(stored))
      ctx_.out.Date(6, tag, *d);
    else
      dateError(stored, tag);
  }

  void amount(std::int64_t depth, std::string_view tag, int col) {
    const auto where = site();
    WriteStoredAmount(ctx_, lines_, col, depth, tag, {where[0], where[1]});
  }

  void writeLine() {
    auto& out = ctx_.out;
    const auto& row = lines_;
    out.Open(5, "trLine");
    if (const auto nr = Text(row, c_.nr); !nr.empty())
      ctx_.Element(6, "nr", nr);
    else
      ctx_.Element(6, "nr", std::to_string(++lineCounter_));
    ctx_.ElementOrEmptyTag(6, "accID", Text(row, c_.accID));
    ctx_.ElementOrEmptyTag(6, "docRef", Text(row, c_.docRef));
    lineDate(c_.effDate, "effDate");
    lineDate(c_.settDate, "settDate");
    ctx_.Optional(6, "desc", Text(row, c_.desc));
    if (!EmptyText(row, c_.amnt)) amount(6, "amnt", c_.amnt);
    ctx_.Optional(6, "amntTp", Text(row, c_.amntTp));
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i)
      ctx_.Optional(6, kReferenceFields[i].tag, Text(row, c_.references[i]));
    if (const auto vatID = Text(row, c_.vatID); !vatID.empty()) {
      out.Open(6, "vat");
      ctx_.Element(7, "vatID", vatID);
      // A missing percentage is written as 0.
      if (EmptyText(row, c_.vatPerc))
        out.Amount(7, "vatPerc", 0.0);
      else
        amount(7, "vatPerc", c_.vatPerc);
      if (!EmptyText(row, c_.vatAmnt)) {
        amount(7, "vatAmnt", c_.vatAmnt);
        ctx_.Element(7, "vatAmntTp", Text(row, c_.vatAmntTp));
      }
      out.Close(6, "vat");
    }
    const auto curCode = Text(row, c_.curCode);
    if (!curCode.empty() && !EmptyText(row, c_.curAmnt)) {
      out.Open(6, "currency");
      ctx_.Element(7, "curCode", curCode);
      amount(7, "curAmnt", c_.curAmnt);
      out.Close(6, "currency");
    }
    out.Close(5, "trLine");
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

void WriteTransactions(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "transactions");
  xaf3::WriteLineTotals(ctx);

  TransactionWriter writer(ctx);
  auto journals = ctx.conn.prepare("SELECT * FROM dagboek ORDER BY jrnID ASC");
  const Columns jc(journals);
  const int jrnID = jc["jrnID"], desc = jc["desc"], jrnTp = jc["jrnTp"], offsetAccID = jc["offsetAccID"],
            company = jc["companyIdent"], year = jc["fiscalYear"];
  std::set<JournalKey> written;
  while (journals.step()) {
    JournalKey key{optionalText(journals, jrnID), std::string(Text(journals, company)),
                   std::string(Text(journals, year))};
    // A second row of the same journal would write its lines twice.
    if (!written.insert(key).second) continue;
    out.Open(3, "journal");
    ctx.Element(4, "jrnID", Text(journals, jrnID));
    ctx.Element(4, "desc", Text(journals, desc));
    ctx.Optional(4, "jrnTp", Text(journals, jrnTp));
    ctx.Optional(4, "offsetAccID", Text(journals, offsetAccID));
    writer.WriteJournalLines(key);
    out.Close(3, "journal");
    ctx.RowDone();
  }

  auto orphans = ctx.conn.prepare(kOrphanQuery);
  while (orphans.step()) {
    JournalKey key{optionalText(orphans, 0), std::string(Text(orphans, 1)), std::string(Text(orphans, 2))};
    out.Open(3, "journal");
    ctx.Element(4, "jrnID", Text(orphans, 0));
    ctx.Element(4, "desc", "");
    writer.WriteJournalLines(key);
    out.Close(3, "journal");
    ctx.RowDone();
  }
}

}  // namespace sorvex::xaf4
