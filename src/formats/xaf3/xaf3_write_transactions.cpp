// The transactions: line count and totals, then every journal with its
// transactions, formed from the lines of the journal by transaction number.
#include <optional>
#include <string>
#include <unordered_set>

#include "core/number_text.h"
#include "core/text.h"
#include "formats/xaf3/xaf3_write_sections.h"
#include "formats/xaf_write/xaf_transaction_lines.h"

namespace sorvex::xaf3 {

namespace {

// The order is that of the elements in trLine. kCustSupID and kReferenceIn31 refer to these fields
// by position, so inserting or moving one means changing them as well.
constexpr const char* kReferenceFields[] = {"recRef",   "matchKeyID",      "custSupID",  "invRef",
                                            "orderRef", "receivingDocRef", "shipDocRef", "costID",
                                            "prodID",   "projID",          "artGrpID"};
// Of these, XAF 3.1 has custSupID, invRef and the last four.
constexpr std::size_t kCustSupID = 2;
constexpr bool kReferenceIn31[] = {false, false, true, true, false, false, false, true, true, true, true};

// Writes the current row of lines_, the statement held by the base class, either as the head of a
// transaction or as one line. It adds the column positions of the reference fields, looked up once
// in the constructor. One object serves all journals of the file.
class TransactionWriter : public TransactionLines {
 public:
  explicit TransactionWriter(WriteContext& ctx) : TransactionLines(ctx) {
    const Columns c(lines_);
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i) references_[i] = c[kReferenceFields[i]];
  }

  // Takes the head fields from the row on which lines_ stands, so the statement must already be on
  // a row of this transaction. BeginHead comes before the first element and HeadWritten after the
  // last. The element stays open for the lines until CloseTransaction.
  void OpenTransaction(const std::string& key) {
    auto& out = ctx_.out;
    BeginHead(key);
    out.Open(4, "transaction");
    out.Element(5, "nr", TransactionNumber(key));
    out.Element(5, "desc", Text(lines_, c_.trDesc));
    out.ElementOrEmptyTag(5, "periodNumber", PeriodNumber());
    WriteTransactionDate();
    out.Optional(5, "sourceID", Text(lines_, c_.sourceID));
    if (!ctx_.xaf31) out.Optional(5, "userID", Text(lines_, c_.userID));
    HeadWritten();
  }

  void CloseTransaction() { ctx_.out.Close(4, "transaction"); }

  void WriteLine() {
    auto& out = ctx_.out;
    const auto& row = lines_;
    out.Open(5, "trLine");
    out.Element(6, "nr", LineNumber());
    const auto accID = Text(row, c_.accID);
    // An unknown account is noted but still written below, unlike an unknown custSupID, which is
    // dropped. Every line therefore gets an accID element, if need be an empty one.
    if (!ctx_.keys.Holds(ctx_.keys.accounts, accID))
      ctx_.fits.Note("accID van de regel staat niet in het grootboek: " + ctx_.valueFit.AgainstSchema(), "regels",
                     accID.empty() ? std::string_view("leeg") : accID);
    out.ElementOrEmptyTag(6, "accID", accID);
    out.ElementOrEmptyTag(6, "docRef", Text(row, c_.docRef));
    WriteEffDate();
    out.Optional(6, "desc", Text(row, c_.desc));
    WriteAmountAndSide();
    // For 3.1 the flags let custSupID, invRef, costID, prodID, projID and artGrpID through. The
    // version test comes first, so a field that is not written causes no note either.
    for (std::size_t i = 0; i < std::size(kReferenceFields); ++i) {
      if (ctx_.xaf31 && !kReferenceIn31[i]) continue;
      const auto value = Text(row, references_[i]);
      // A reference to a relation that was not taken up would point at nothing in the file, so it
      // is noted and left out. An empty value skips this test and is left to Optional.
      if (i == kCustSupID && !value.empty() && !ctx_.keys.Holds(ctx_.keys.relations, value)) {
        ctx_.fits.Note("custSupID van de regel staat niet bij de relaties: niet geschreven", "regels", value);
        continue;
      }
      out.Optional(6, kReferenceFields[i], value);
    }
    // The vat element depends on the code alone: a line with a VAT percentage or amount but no
    // vatID gets none.
    if (const auto vatID = Text(row, c_.vatID); !vatID.empty()) {
      out.Open(6, "vat");
      out.Element(7, "vatID", vatID);
      // A missing percentage is written as 0.
      const auto perc = EmptyText(row, c_.vatPerc) ? std::optional<double>(0.0) : StoredNumber(row, c_.vatPerc);
      // There are three outcomes: an empty column has become 0.0 above, a readable number is
      // written in the form of the version, and a text that is no number is reported instead of
      // passing for 0.
      if (!perc)
        ReportNoNumber("vatPerc", c_.vatPerc);
      else if (ctx_.xaf31)
        out.Unescaped(7, "vatPerc", FormatNumber(*perc, 3, '.', '\0'));
      else
        out.Amount(7, "vatPerc", *perc);
      WriteVatAmount();
      out.Close(6, "vat");
    }
    const auto curCode = Text(row, c_.curCode);
    // The currency element needs both a code and an amount. CurrencyFits comes last, so it is
    // asked only about lines that have both.
    if (!curCode.empty() && !EmptyText(row, c_.curAmnt) && CurrencyFits(curCode)) {
      out.Open(6, "currency");
      out.Element(7, "curCode", curCode);
      WriteLineAmount(7, "curAmnt", c_.curAmnt);
      out.Close(6, "currency");
    }
    out.Close(5, "trLine");
  }

 private:
  int references_[std::size(kReferenceFields)];
};

}  // namespace

// Opens the transactions element and leaves it open: WriteXAF3 closes it after this call. Closing
// it here as well would unbalance the file.
void WriteTransactions(WriteContext& ctx) {
  auto& out = ctx.out;
  out.Open(2, "transactions");
  WriteLineTotals(ctx);

  TransactionWriter writer(ctx);
  std::unordered_set<std::string> journalIds;
  ForEachJournal(ctx, [&](const JournalRow& journal, const JournalKey& key) {
    // Lines of another company or year without a header of their own share
    // the file: a journal code can then occur twice.
    if (!journalIds.insert(std::string(journal.jrnID)).second)
      ctx.fits.Note("jrnID komt in het bestand meer dan eens voor (regels van een administratie zonder eigen header): " +
                        ctx.valueFit.AgainstSchema(),
                    "dagboeken", journal.jrnID);
    // A repeated journal code is only noted. The second journal is still written as an element of
    // its own, so none of its lines are lost.
    out.Open(3, "journal");
    out.Element(4, "jrnID", journal.jrnID);
    out.Element(4, "desc", journal.desc);
    // A type that does not fit costs the journal only its jrnTp element; the other fields and the
    // lines are written as usual.
    if (JournalTypeFits(journal.jrnTp, ctx, journal.jrnID)) out.Optional(4, "jrnTp", journal.jrnTp);
    out.Optional(4, "offsetAccID", journal.offsetAccID);
    out.Optional(4, "bankAccNr", journal.bankAccNr);
    WriteJournalLines(ctx, writer, key);
    out.Close(3, "journal");
  });
}

}  // namespace sorvex::xaf3
