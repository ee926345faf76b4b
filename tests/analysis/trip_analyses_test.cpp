// The numbered trip overviews: drivers and vehicles with their trip totals,
// the trips with their addresses; and the published example against
// independent sums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "formats/payroll/xas_fixture.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

// Gives each test its own temporary trip database. The rows are picked for their edge cases: D2
// and V2 have no trips, and R3 names a driver and a vehicle that are in neither table.
class TripAnalysesTest : public ::testing::Test {
 protected:
  // The tables must exist before the inserts. D1 gets R1 and R2: 12.5 + 10 = 22.5 km in 2 trips.
  // Deviant distance counts for R1 (3, indicator 1) but not for R2 (4, indicator 0), so D1's
  // deviant total is 3 and not 7. The 5 km of R3 belong to no listed driver or vehicle.
  void SetUp() override {
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::Trips), database::CreateOutcome::Complete);
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec(R"(
      INSERT INTO Bestuurders (driverID, fiscalStatusCode, bsn, initials, prefix, familyName, city, country)
        VALUES ('D1', 1, '123456782', 'J', 'de', 'Vries', 'Utrecht', 'NL'), ('D2', 2, NULL, 'K', NULL, 'Smit', NULL, 'NL');
      INSERT INTO Voertuigen (vehicleID, vehicleRegistrationNr, VIN, vehicleName, vehicleMake, vehicleModel, country)
        VALUES ('V1', 'AB-12-CD', 'VIN1', 'Bus', 'Merk', 'Model', 'NL'), ('V2', 'EF-34-GH', NULL, NULL, NULL, NULL, 'NL');
      INSERT INTO Ritten (tripID, vehicleID, driverID, tripType, tripDescription, tripDistance, privateDistance,
          businessDistance, commuteDistance, deviantIndicator, deviantDistance, vehicleOdoMeterCountStart,
          vehicleOdoMeterCountEnd, startStreetname, startNumber, startNumberExtension, startPostalCode, startCity,
          endStreetname, endNumber, endNumberExtension, endPostalCode, endCity) VALUES
        ('R1', 'V1', 'D1', 'Z', 'Klant', 12.5, 2, 10.5, 0, 1, 3, 100, 112.5,
         'Dorpsstraat', '12', 'A', '1234 AB', 'Utrecht', 'Dorpsstraat', '12', NULL, '1234 AB', 'Utrecht'),
        ('R2', 'V1', 'D1', 'P', NULL, 10, 0, 10, 0, 0, 4, 112.5, 122.5,
         'Kerkweg', '1', NULL, '2345 CD', NULL, 'Kerkweg', '1', NULL, '2345 CD', 'Amersfoort'),
        ('R3', 'V9', 'D9', 'Z', NULL, 5, 5, 0, 0, NULL, 7, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL, NULL);
    )");
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  // Uses a new ADFanalyse per call, so no result or setting of one overview carries over into the
  // next.
  Dataset xar(std::int64_t number) const {
    ADFanalyse a;
    a.fDatabase = file();
    return a.DSanalyseXAR(number);
  }
  TempDir dir_;
};

// A second trip file read beside the first (another employer) that uses the
// same driver, vehicle and trip codes: each driver and vehicle keeps its own
// trips and totals, no trip of either is lost, and every row names its
// employer (registration number, else name) and year.
TEST_F(TripAnalysesTest, SameCodesInTwoAdministrationsKeepTheirOwnTrips) {
  {
    // The rows from SetUp name no administration and are expected under number 1; the new ones
    // carry 2. Employer B has a blank registration number, so its rows must fall back on the name,
    // and its start date gives 2025 as the year.
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec(R"(
      INSERT INTO Bestuurders (driverID, familyName, administratie) VALUES ('D1', 'Jansen', 2);
      INSERT INTO Voertuigen (vehicleID, vehicleRegistrationNr, administratie) VALUES ('V1', 'XY-99-ZZ', 2);
      INSERT INTO Ritten (tripID, vehicleID, driverID, tripDistance, privateDistance, businessDistance,
          commuteDistance, deviantIndicator, deviantDistance, administratie) VALUES
        ('R1', 'V1', 'D1', 40, 40, 0, 0, 1, 1, 2);
      INSERT INTO Algemeen (employerName, registrationNr, reportingStartDateTime, administratie) VALUES
        ('Vervoer A', '12345678', '2024-01-01T00:00:00', 1), ('Vervoer B', ' ', '2025-01-01T00:00:00+01:00', 2);
    )");
  }
  struct Case {
    std::int64_t number;
    std::vector<std::string> lines;  // the key and the six totals (trips: id and distance)
  };
  // Joining on the code alone would give both D1 drivers 22.5 + 40 = 62.5 km and 3 trips. Here
  // Vries keeps 22.5 and Jansen 40. R3 is missing from the driver and vehicle totals but stays in
  // the trip list.
  const std::vector<Case> cases = {
      {1,
       {"D1|Vries|2|22.5|2.0|20.5|0.0|3.0|12345678|2024", "D1|Jansen|1|40.0|40.0|0.0|0.0|1.0|Vervoer B|2025",
        "D2|Smit|0|||||0|12345678|2024"}},
      {2,
       {"V1|AB-12-CD|2|22.5|2.0|20.5|0.0|3.0|12345678|2024", "V1|XY-99-ZZ|1|40.0|40.0|0.0|0.0|1.0|Vervoer B|2025",
        "V2|EF-34-GH|0|||||0|12345678|2024"}},
      {3, {"R1|12.5|12345678|2024", "R2|10.0|12345678|2024", "R3|5.0|12345678|2024", "R1|40.0|Vervoer B|2025"}},
  };
  for (const Case& k : cases) {
    const Dataset ds = xar(k.number);
    std::vector<std::string> lines;
    for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
      std::string line = ds.GetCell(r, 1);
      if (k.number == 3) {
        // Column 10 of the trip overview is tripDistance; cells are counted from 1.
        line += "|" + ds.GetCell(r, 10);
      } else {
        // The second part tells the two owners of one code apart: familyName is column 4 for
        // drivers, the registration number column 2 for vehicles.
        line += "|" + ds.GetCell(r, k.number == 1 ? 4 : 2);
        // Counted from the right, because the overviews differ in width: the last two columns are
        // employer and year, the six before them the totals. With the 16 driver columns that is 9
        // to 14, with the 15 vehicle columns 8 to 13.
        for (std::int64_t c = ds.colcount - 7; c <= ds.colcount - 2; ++c) line += "|" + ds.GetCell(r, c);
      }
      line += "|" + ds.GetCell(r, ds.colcount - 1) + "|" + ds.GetCell(r, ds.colcount);
      lines.push_back(line);
    }
    // Both sides are sorted, so the row order is left open.
    EXPECT_EQ(Sorted(lines), Sorted(k.lines)) << k.number;
  }
}

// No row is put in Algemeen here, so companyIdent and fiscalYear stay empty and the expected lines
// end in two empty fields.
TEST_F(TripAnalysesTest, DriversVehiclesAndTrips) {
  const Dataset drivers = xar(1);
  EXPECT_THAT(drivers.sHead, ElementsAre("driverID", "initials", "prefix", "familyName", "fiscalStatusCode", "bsn",
                                         "city", "country", "AantalRitten", "TotaalKilometers", "TotaalPriv\xC3\xA9",
                                         "TotaalZakelijk", "TotaalWoonWerk", "TotaalAfwijkend", "companyIdent",
                                         "fiscalYear"));
  EXPECT_EQ(Letters(drivers), "CCCSCCSCIIIIIICC");
  // Only a deviant trip adds its deviant distance; a driver without trips
  // has no sums but counts 0.
  EXPECT_THAT(Sorted(Lines(drivers)), ElementsAre("D1|J|de|Vries|1|123456782|Utrecht|NL|2|22.5|2.0|20.5|0.0|3.0||",
                                                  "D2|K||Smit|2|||NL|0|||||0||"));

  const Dataset vehicles = xar(2);
  EXPECT_EQ(Letters(vehicles), "CCSSCCCIIIIIICC");
  EXPECT_EQ(vehicles.GetHead(2), "vehicleRegistrationNr");
  // V9 of trip R3 gets no row of its own: the overview starts from the listed vehicles, not from
  // the trips.
  EXPECT_THAT(Sorted(Lines(vehicles)), ElementsAre("V1|AB-12-CD|VIN1|Bus|Merk|Model|NL|2|22.5|2.0|20.5|0.0|3.0||",
                                                   "V2|EF-34-GH|||||NL|0|||||0||"));

  const Dataset trips = xar(3);
  EXPECT_THAT(trips.sHead, ElementsAre("tripID", "driverID", "vehicleID", "tripType", "beginpunt", "eindpunt",
                                       "tripDescription", "OdoMtrStart", "OdoMtrEnd", "tripDistance",
                                       "privateDistance", "businessDistance", "commuteDistance", "companyIdent",
                                       "fiscalYear"));
  EXPECT_EQ(Letters(trips), "CCCCSSSIIIIIICC");
  // House number and extension are joined without a space (12 and A give 12A). R2 has a start
  // street and postal code but no start city, and its begin point is then wholly empty. R3 keeps
  // its codes D9 and V9 although neither is listed.
  EXPECT_THAT(Sorted(Lines(trips)),
              ElementsAre("R1|D1|V1|Z|Dorpsstraat 12A, 1234 AB Utrecht|Dorpsstraat 12, 1234 AB Utrecht|Klant|100.0|"
                          "112.5|12.5|2.0|10.5|0.0||",
                          "R2|D1|V1|P||Kerkweg 1, 2345 CD Amersfoort||112.5|122.5|10.0|0.0|10.0|0.0||",
                          "R3|D9|V9|Z||||||5.0|5.0|0.0|0.0||"));
  // A number outside 1 to 3 gives a dataset without columns instead of an error.
  for (std::int64_t n : {0, 4, 10}) EXPECT_EQ(xar(n).colcount, 0) << n;
}

// Adds nothing to the import fixture; it gives the tests on the published example a suite name of
// their own.
class TripExampleTest : public PayrollImportTest {};

TEST_F(TripExampleTest, PublishedExampleTotalsMatchTheTrips) {
  const auto sample = TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  const auto result = importAs("XAR", {sample});
  // The comparisons below read the tables that this import fills, so they make no sense after a
  // failed one.
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
  ADFanalyse a;
  a.fDatabase = database();
  auto sum = ColumnSum;
  // Takes the first number of the result, so the queries passed to it must yield a single value.
  auto scalar = [&](const std::string& sql) { return FirstNumber(rows(sql)); };
  const Dataset drivers = a.DSanalyseXAR(1), vehicles = a.DSanalyseXAR(2), trips = a.DSanalyseXAR(3);
  // One row per driver, with or without trips: a join that repeats a driver per trip or drops one
  // without trips changes this count.
  EXPECT_EQ(drivers.rowcount, static_cast<std::int64_t>(scalar("SELECT COUNT(*) FROM Bestuurders")));
  EXPECT_EQ(vehicles.rowcount, static_cast<std::int64_t>(scalar("SELECT COUNT(*) FROM Voertuigen")));
  EXPECT_EQ(trips.rowcount, static_cast<std::int64_t>(scalar("SELECT COUNT(*) FROM Ritten")));
  // With an empty import the counts would agree at 0 and prove nothing.
  EXPECT_GT(trips.rowcount, 0);
  // The subquery leaves out trips of unlisted drivers, which have no row in the driver overview to
  // be added to. The vehicle sums below do the same for vehicles.
  EXPECT_DOUBLE_EQ(sum(drivers, "TotaalKilometers"),
                   scalar("SELECT SUM(tripDistance) FROM Ritten WHERE driverID IN (SELECT driverID FROM Bestuurders)"));
  EXPECT_DOUBLE_EQ(sum(vehicles, "AantalRitten"),
                   scalar("SELECT COUNT(*) FROM Ritten WHERE vehicleID IN (SELECT vehicleID FROM Voertuigen)"));
  EXPECT_DOUBLE_EQ(sum(vehicles, "TotaalZakelijk"),
                   scalar("SELECT SUM(businessDistance) FROM Ritten WHERE vehicleID IN (SELECT vehicleID FROM Voertuigen)"));
  // No subquery here, since the trip overview also holds trips whose driver or vehicle is not
  // listed.
  EXPECT_DOUBLE_EQ(sum(trips, "tripDistance"), scalar("SELECT SUM(tripDistance) FROM Ritten"));
}

}  // namespace
}  // namespace sorvex::test
