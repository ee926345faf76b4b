// Relations with their addresses, bank accounts and change log.
#include "core/text.h"
#include "formats/xaf3/xaf3_reader.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

// Stores one leaf of a relation in DBrecCS. Only the id is trimmed here; the other texts are
// passed on as received, and the two limits go through setAmount.
void XMLxaf3::relationField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::custSupID:
      // sStore1 outlives the relation, and transactionField uses the same member for the
      // transaction number. That is why startInJournal empties it when a transaction opens.
      sStore1 = TrimView(text);
      DBrecCS.set(Relaties::custSupID, sStore1);
      return;
    case Tag::custSupName: DBrecCS.set(Relaties::custSupName, text); return;
    case Tag::contact: DBrecCS.set(Relaties::contact, text); return;
    case Tag::telephone: DBrecCS.set(Relaties::telephone, text); return;
    case Tag::fax: DBrecCS.set(Relaties::fax, text); return;
    case Tag::eMail: DBrecCS.set(Relaties::eMail, text); return;
    case Tag::website: DBrecCS.set(Relaties::website, text); return;
    case Tag::commerceNr: DBrecCS.set(Relaties::commerceNr, text); return;
    case Tag::taxRegistrationCountry: DBrecCS.set(Relaties::taxRegistrationCountry, text); return;
    case Tag::taxRegIdent: DBrecCS.set(Relaties::taxRegIdent, text); return;
    case Tag::relationshipID: DBrecCS.set(Relaties::relationshipID, text); return;
    case Tag::custSupTp: DBrecCS.set(Relaties::custSupTp, text); return;
    case Tag::custSupGrpID: DBrecCS.set(Relaties::custSupGrpID, text); return;
    case Tag::custCreditLimit: setAmount(DBrecCS, Relaties::custCreditLimit, "custCreditLimit", text); return;
    case Tag::supplierLimit: setAmount(DBrecCS, Relaties::supplierLimit, "supplierLimit", text); return;
    default: return;
  }
}

// The tag alone does not decide the target: bankAccNr and userID also occur in journals, lines and
// transactions, where journalField, lineField and transactionField put them in other records. Call
// this only for leaves of a relation's nested parts.
void XMLxaf3::relationPartField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::bankAccNr: DBrecBANKacc.set(Bankrekeningen::bankAccNr, text); return;
    case Tag::bankIdCd: DBrecBANKacc.set(Bankrekeningen::bankIdCd, text); return;
    case Tag::userID:
    case Tag::changeDateTime:
    case Tag::changeDescription: changeField(t, text); return;
    // Everything that is neither bank nor change data goes to addressField, unlisted tags
    // included, so a new kind of part needs its own cases above.
    default: addressField(t, text, true); return;
  }
}

void XMLxaf3::changeField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::userID: DBrecLogboek.set(Logboek::userID, text); return;
    case Tag::changeDateTime: DBrecLogboek.set(Logboek::changeDateTime, text); return;
    case Tag::changeDescription: DBrecLogboek.set(Logboek::changeDescription, text); return;
    default: return;
  }
}

}  // namespace sorvex::xaf3
