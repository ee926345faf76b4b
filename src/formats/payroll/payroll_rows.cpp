/*
 * Builds one inserter per payroll table, each on the same connection and with the same import
 * notes.
 */
#include "formats/payroll/payroll_rows.h"

namespace sorvex::payroll {

// Picks up conn and notes by name from the constructor's parameters, so renaming either one there
// breaks the expansion.
#define SVX_PAY_MAKE(ns) SVX_RECORD_TABLE_OF(conn, ns, notes)

// The member car goes with the namespace auto_, because auto is a C++ keyword and can name
// neither.
PayrollInserters::PayrollInserters(db::Connection& conn, xmlimport::ImportNotes* notes)
    : algemeen(SVX_PAY_MAKE(Algemeen)),
      inhoudingsplichtige(SVX_PAY_MAKE(Inhoudingsplichtige)),
      heffing(SVX_PAY_MAKE(InhoudingsplichtigeHeffing)),
      looncomponent(SVX_PAY_MAKE(looncomponent)),
      sectorfonds(SVX_PAY_MAKE(specPremieSectorfonds)),
      basics(SVX_PAY_MAKE(Basics)),
      werknemer(SVX_PAY_MAKE(werknemer)),
      legitimatiebewijs(SVX_PAY_MAKE(legitimatiebewijs)),
      adressen(SVX_PAY_MAKE(adressen)),
      inkVast(SVX_PAY_MAKE(inkomstenverhoudingVast)),
      sector(SVX_PAY_MAKE(sector)),
      car(SVX_PAY_MAKE(auto_)),
      loontijdvak(SVX_PAY_MAKE(loontijdvak)),
      uren(SVX_PAY_MAKE(urenregistratie)),
      variabel(SVX_PAY_MAKE(VariabelDetailElement)),
      wknrLooncomponent(SVX_PAY_MAKE(wknrLooncomponent)),
      grondslag(SVX_PAY_MAKE(wknrGrondslagPremieloon)) {}

#undef SVX_PAY_MAKE

}  // namespace sorvex::payroll
