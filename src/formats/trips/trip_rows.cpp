/*
 * Binds each trip table to one database connection, with its own inserter per table. The inserters
 * all get the same notes object, so whatever they report on an import ends up together. A table
 * added to the set needs a line here too.
 */
#include "formats/trips/trip_rows.h"

namespace sorvex::trips {

TripInserters::TripInserters(db::Connection& conn, xmlimport::ImportNotes* notes)
    : algemeen(SVX_RECORD_TABLE_OF(conn, Algemeen, notes)),
      bestuurders(SVX_RECORD_TABLE_OF(conn, Bestuurders, notes)),
      voertuigen(SVX_RECORD_TABLE_OF(conn, Voertuigen, notes)),
      systemen(SVX_RECORD_TABLE_OF(conn, Voertuigsystemen, notes)),
      gebruik(SVX_RECORD_TABLE_OF(conn, Gebruiksperioden, notes)),
      koppeling(SVX_RECORD_TABLE_OF(conn, VoertuigEnSysteem, notes)),
      ritten(SVX_RECORD_TABLE_OF(conn, Ritten, notes)),
      punten(SVX_RECORD_TABLE_OF(conn, Ritdetailpunten, notes)),
      pois(SVX_RECORD_TABLE_OF(conn, Pois, notes)),
      events(SVX_RECORD_TABLE_OF(conn, Events, notes)),
      eventTypes(SVX_RECORD_TABLE_OF(conn, CustomEventTypes, notes)) {}

}  // namespace sorvex::trips
