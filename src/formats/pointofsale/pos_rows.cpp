/*
 * Builds the set of point-of-sale table inserters, one member per record kind, all bound to a
 * single database connection and sharing one notes object.
 */
#include "formats/pointofsale/pos_rows.h"

namespace sorvex::pointofsale {

// Members are initialised in the order the class declares them, not the order listed here, so keep
// the two aligned. Member and record names can differ: transacties pairs with Kassatransacties,
// and regels with Kassatransactieregels.
PosInserters::PosInserters(db::Connection& conn, xmlimport::ImportNotes* notes)
    : algemeen(SVX_RECORD_TABLE_OF(conn, Algemeen, notes)),
      adressen(SVX_RECORD_TABLE_OF(conn, Adressen, notes)),
      relaties(SVX_RECORD_TABLE_OF(conn, Relaties, notes)),
      medewerkers(SVX_RECORD_TABLE_OF(conn, Medewerkers, notes)),
      artikelen(SVX_RECORD_TABLE_OF(conn, Artikelen, notes)),
      grootboek(SVX_RECORD_TABLE_OF(conn, Grootboek, notes)),
      basics(SVX_RECORD_TABLE_OF(conn, Basics, notes)),
      btwcodes(SVX_RECORD_TABLE_OF(conn, BTWcodes, notes)),
      perioden(SVX_RECORD_TABLE_OF(conn, Perioden, notes)),
      locaties(SVX_RECORD_TABLE_OF(conn, Locaties, notes)),
      kassaregisters(SVX_RECORD_TABLE_OF(conn, Kassaregisters, notes)),
      events(SVX_RECORD_TABLE_OF(conn, Events, notes)),
      transacties(SVX_RECORD_TABLE_OF(conn, Kassatransacties, notes)),
      regels(SVX_RECORD_TABLE_OF(conn, Kassatransactieregels, notes)),
      btwdetails(SVX_RECORD_TABLE_OF(conn, BTWdetails, notes)),
      dagboek(SVX_RECORD_TABLE_OF(conn, Dagboek, notes)) {}

}  // namespace sorvex::pointofsale
