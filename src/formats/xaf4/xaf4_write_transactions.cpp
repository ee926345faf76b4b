// The transactions: line count and totals, then every journal with its
// transactions, formed from the lines of the journal by transaction number.
#include <string>

#include "core/text.h"
#include "formats/xaf4/xaf4_write_sections.h"
#include "formats/xaf_write/xaf_transaction_lines.h"

namespace sorvex::xaf4 {

namespace {

// Pairs a column of the lines query with the element it is written as; they differ for costID,
// prodID and projID.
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

// The XAF 3 walk and checks, with the XAF 4.0 elements, each value fitted
// to the schema.
class TransactionWriter : public xafwrite::TransactionLines {
 public:
  // ctx4_ is the same context the base class receives, kept under its XAF 4.0 type to reach
  // Element and Optional. Column positions are looked up once here, so that each line needs only
  // an index.
  explicit TransactionWriter(WriteContext& ctx) : TransactionLines(ctx), ctx4_(ctx) {
    const Columns c(lines_);
    settDate_ = c["settDate"];
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i) references_[i] = c[kReferenceFields[i].column];
  }

  // Takes the head fields from the row lines_ stands on, so it must run while a line of this
  // transaction is current, before stepping on. BeginHead and HeadWritten enclose the writing of
  // the head.
  void OpenTransaction(const std::string& key) {
    BeginHead(key);
    ctx4_.out.Open(4, "transaction");
    ctx4_.Element(5, "nr", TransactionNumber(key));
    ctx4_.Element(5, "desc", Text(lines_, c_.trDesc));
    ctx4_.ElementOrEmptyTag(5, "periodNumber", PeriodNumber());
    WriteTransactionDate();
    ctx4_.Optional(5, "Source", Text(lines_, c_.sourceID));
    ctx4_.Optional(5, "User", Text(lines_, c_.userID));
    HeadWritten();
  }

  void CloseTransaction() { ctx4_.out.Close(4, "transaction"); }

  // Writes the current row without stepping. The order of the calls is the order of the elements
  // in the file, so a new element has to be put in its schema position.
  void WriteLine() {
    auto& out = ctx4_.out;
    const auto& row = lines_;
    out.Open(5, "trLine");
    ctx4_.Element(6, "nr", LineNumber());
    ctx4_.ElementOrEmptyTag(6, "accID", Text(row, c_.accID));
    ctx4_.ElementOrEmptyTag(6, "docRef", Text(row, c_.docRef));
    WriteEffDate();
    WriteLineDate(settDate_, "settDate");
    ctx4_.Optional(6, "desc", Text(row, c_.desc));
    WriteAmountAndSide();
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i)
      ctx4_.Optional(6, kReferenceFields[i].tag, Text(row, references_[i]));
    // The code alone decides: a line with a percentage or VAT amount but no vatID gets no vat
    // element.
    if (const auto vatID = Text(row, c_.vatID); !vatID.empty()) {
      out.Open(6, "vat");
      ctx4_.Element(7, "vatID", vatID);
      // A missing percentage is written as 0.
      if (EmptyText(row, c_.vatPerc))
        out.Amount(7, "vatPerc", 0.0);
      else
        WriteLineAmount(7, "vatPerc", c_.vatPerc);
      WriteVatAmount();
      out.Close(6, "vat");
    }
    const auto curCode = Text(row, c_.curCode);
    // A currency element needs both a code and an amount. CurrencyFits comes last, so it is asked
    // only about lines that have both.
    if (!curCode.empty() && !EmptyText(row, c_.curAmnt) && CurrencyFits(curCode)) {
      out.Open(6, "currency");
      ctx4_.Element(7, "curCode", curCode);
      WriteLineAmount(7, "curAmnt", c_.curAmnt);
      out.Close(6, "currency");
    }
    out.Close(5, "trLine");
  }

 private:
  WriteContext& ctx4_;
  int settDate_;
  // Runs parallel to kReferenceFields: references_[i] is the column position for entry i.
  int references_[std::size(kReferenceFields)];
};

}  // namespace

// Leaves the transactions element open on return; WriteXAF4 closes it, together with company and
// auditfile. The totals come first because they precede the journals in the document.
void WriteTransactions(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "transactions");
  xafwrite::WriteLineTotals(ctx);

  // One writer serves all journals, so its column lookup is done once, not per journal.
  TransactionWriter writer(ctx);
  xafwrite::ForEachJournal(ctx, [&](const xafwrite::JournalRow& journal, const xafwrite::JournalKey& key) {
    out.Open(3, "journal");
    ctx.Element(4, "jrnID", journal.jrnID);
    ctx.Element(4, "desc", journal.desc);
    // A type that does not fit leaves out only this element; the journal and its lines are still
    // written.
    if (xafwrite::JournalTypeFits(journal.jrnTp, ctx, journal.jrnID)) ctx.Optional(4, "jrnTp", journal.jrnTp);
    ctx.Optional(4, "offsetAccID", journal.offsetAccID);
    xafwrite::WriteJournalLines(ctx, writer, key);
    out.Close(3, "journal");
  });
}

}  // namespace sorvex::xaf4
