// Ledger accounts, basics, VAT codes and periods.
#include "core/text.h"
#include "formats/xaf3/xaf3_reader.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

// Only fills records; endContainer stores the one whose element ends. A vatDesc inside a period
// thus lands in the VAT record and is not stored with the period. The next basic, vatCode or
// period clears all three records, so nothing stray reaches a later row.
void XMLxaf3::masterItemField(Tag t, std::string_view text) {
  // Matched by field name alone, whatever the item.
  switch (t) {
    case Tag::accID:
      // Overwrites the namespace that ensureHeader reads from sHulp, so the header row has to
      // exist before the first account is read.
      sHulp = TrimView(text);
      DBrecLedger.set(Grootboek::accID, sHulp);
      return;
    case Tag::accDesc:
    // Both spellings of the element fill one column; if an account has both, the later one stays.
    case Tag::accDesct: DBrecLedger.set(Grootboek::accDesc, text); return;
    case Tag::accTp: DBrecLedger.set(Grootboek::accTp, text); return;
    case Tag::leadCode: DBrecLedger.set(Grootboek::leadCode, text); return;
    case Tag::leadDescription: DBrecLedger.set(Grootboek::leadDescription, text); return;
    case Tag::leadReference: DBrecLedger.set(Grootboek::leadReference, text); return;
    case Tag::leadCrossRef: DBrecLedger.set(Grootboek::leadCrossRef, text); return;

    case Tag::basicType: DBrecBasic.set(Basics::basicType, text); return;
    case Tag::basicID: DBrecBasic.set(Basics::basicID, text); return;
    case Tag::basicDesc: DBrecBasic.set(Basics::basicDesc, text); return;

    case Tag::vatID: DBrecVATcode.set(BTWcodes::vatID, text); return;
    case Tag::vatDesc: DBrecVATcode.set(BTWcodes::vatDesc, text); return;
    case Tag::vatToPayAccID: DBrecVATcode.set(BTWcodes::vatToPayAccID, text); return;
    case Tag::vatToClaimAccID: DBrecVATcode.set(BTWcodes::vatToClaimAccID, text); return;

    // The only value here converted before it is set, by the function periodNumber.
    case Tag::periodNumber: DBrecPeriod.set(Perioden::periodNumber, periodNumber(text)); return;
    case Tag::periodDesc: DBrecPeriod.set(Perioden::periodDesc, text); return;
    case Tag::startDatePeriod: DBrecPeriod.set(Perioden::startDatePeriod, text); return;
    case Tag::startTimePeriod: DBrecPeriod.set(Perioden::startTimePeriod, text); return;
    case Tag::endDatePeriod: DBrecPeriod.set(Perioden::endDatePeriod, text); return;
    case Tag::endTimePeriod: DBrecPeriod.set(Perioden::endTimePeriod, text); return;
    default: return;
  }
}

}  // namespace sorvex::xaf3
