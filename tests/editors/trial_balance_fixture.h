/*
 * Fills the external trial balance and the mapping tables with rows that each serve an edge case
 * of the editor tests. The constructor writes to two databases in turn, the data file of the base
 * fixture and the settings database, and both connections close before a test begins.
 */
#pragma once
// The editor fixture with an external trial balance and a settings database
// holding two mapping groups.
#include "core/settings_store.h"
#include "editors/journal_fixture.h"
#include "support/settings_fixture.h"

namespace sorvex::test {

class TrialBalanceFixture : public JournalFixture {
 public:
  TrialBalanceFixture() {
    db::Connection c(data());
    // The tests count on this order and these amounts: for A1 they add up to 0.004 and 0.02, one
    // on each side of the 0.01 margin.
    c.exec(
        "INSERT INTO Kolommenbalans (accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious, mappingGroup, companyIdent, "
        "fiscalYear) VALUES "
        "('7', 'Zeven', '4.1', 10.0, -5.0, 'G', 'A1', '2023'),"
        "('12', 'Twaalf', NULL, -10.0, 5.0, 'G', 'A1', '2023'),"
        "('123', 'Honderd', '', NULL, NULL, 'G', 'A1', '2023'),"
        "('1234', 'Duizend', '1', 0.004, 0.02, 'G', 'A1', '2023'),"
        "('7', 'Zeven B', '', 1.0, 1.0, 'G', 'B''2', '2023')");
    db::Connection s = DECLenFUNCTIES::OpenSettingsDatabase();
    s.exec("INSERT INTO Mappinggroep (Mappinggroep) VALUES ('Eigen'), ('Bravo'), ('alfa')");
    // Some rows are there to be left out: 4.1.2 with a level that does not fit its number, 4a1.1
    // as a near match of 4_1, and 8 without a level.
    s.exec(
        "INSERT INTO Mappings (Mappingnr, Omschrijving, Niveau, Mappinggroep) VALUES "
        "('4', ' Kosten ', '1', 'Eigen'), ('10', 'Tien', '1', 'Eigen'), ('2', 'Twee', '1', 'Eigen'),"
        "('4.1', 'Personeel', '2', 'Eigen'), ('4.10', 'Huisvesting', '2', 'Eigen'), ('4.2', 'Auto', '2', 'Eigen'),"
        "('4.1.2', 'Fout niveau', '2', 'Eigen'), ('4.1.1', 'Lonen', '3', 'Eigen'),"
        "('4.1.1.1', 'Bruto', '4', 'Eigen'), ('4_1', 'Joker', '1', 'Eigen'), ('4a1.1', 'Niet onder joker', '2', "
        "'Eigen'), ('4_1.1', 'Onder joker', '2', 'Eigen'), ('9', 'Ander', '1', 'Bravo'), ('8', 'Zonder', NULL, "
        "'Eigen')");
  }

 private:
  // Members are built before the constructor body runs, so this is in place when the body opens
  // the settings database.
  SettingsFixture settings_;
};

}  // namespace sorvex::test
