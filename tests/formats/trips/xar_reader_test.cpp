// Trip-registration files (XAR) into the trip tables: the published example
// inside its signed envelope, and the rules of each record kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "database/format_recognition.h"
#include "formats/payroll/xas_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A whole file has its header: one is put in front when the body has none.
std::string Xar(const std::string& body) {
  // The search is for the exact text "<header>", so a body that brings its own header, as the
  // cases built from header + ... do, keeps just that one. A second header would no longer be a
  // plain file of one header and its records.
  const std::string header = body.find("<header>") == std::string::npos ? "<header></header>" : "";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">" +
         header + body + "</auditfile>\n";
}

class XarReaderTest : public PayrollImportTest {
 protected:
  // The name given to the written file matters: the expected report texts quote it as "Bestand
  // ritten.xml".
  xmlimport::XmlImportResult importXar(const std::string& xml) { return importAs("XAR", {write("ritten.xml", xml)}); }
};

// The rows are compared through SELECT *, so the test holds the order and number of the columns as
// well as their values. Fields are joined by "|" and "~" stands for a column without a value.
TEST_F(XarReaderTest, PublishedExampleFillsEveryTable) {
  const auto sample = std::filesystem::path(SORVEX_TESTDATA_DIR) / "xar" / "XmlAuditfileEnvelopeRrs1.2_example.xml";
  SORVEX_NEED_TEST_DATA(sample);
  const auto result = importAs("XAR", {sample});
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  // The example uses this one moment throughout. It is expected back with its "-05:00", so times
  // are stored as the text of the file and not converted to another zone.
  const std::string t = "2001-12-17T09:30:47-05:00";
  EXPECT_THAT(storedRows("SELECT * FROM Algemeen"),
              ElementsAre("Stringaaaaaaaaaaa|1.2|" + t + "|~|" + t + "|" + t + "|String|Stringaa|String|Stringaaaaaa|Stringaaa"));
  // The foreign address follows the Dutch one: its fields are the last.
  EXPECT_THAT(storedRows("SELECT * FROM Bestuurders"),
              ElementsAre("String|1|Stringaaa|String|String|String|String|String|Stri|String|String|String|AD"));
  EXPECT_THAT(storedRows("SELECT * FROM Voertuigen"), ElementsAre("String|String|String|1|String|String|String|AD"));
  EXPECT_THAT(storedRows("SELECT * FROM Voertuigsystemen"),
              ElementsAre("String|1|1|String|String|String|String|String|String|0|String|123456789012"));
  EXPECT_THAT(storedRows("SELECT * FROM Gebruiksperioden"), ElementsAre("String|String|String|" + t + "|" + t));
  EXPECT_THAT(storedRows("SELECT * FROM VoertuigEnSysteem"), ElementsAre("String|String|String|" + t + "|" + t));
  // The eight location columns of a trip, written once because Ritten holds them twice in a row,
  // first for the start and then for the end. The third has no value in either.
  const std::string location = "String|String|~|String|String|String|AD|String";
  // The seven columns of a trip's start or end point, also used twice below. Ritdetailpunten gets
  // the loose points instead, one row each.
  const std::string point = t + "|0.0|0.0|0|0|0.0|String";
  EXPECT_THAT(storedRows("SELECT * FROM Ritten"),
              ElementsAre("String|~|String|String|0|1|0|0|String|0.0|~|~|" + location + "|" + location +
                          "|0.0|0.0|~|0.0|0.0|0.0|0|0.0|String|" + point + "|" + point + "|String|" + t +
                          "|String|0.0"));
  EXPECT_THAT(storedRows("SELECT * FROM Ritdetailpunten"), ElementsAre("1|String|" + t + "|0.0|0.0|0|0|0.0|~|0.0"));
  EXPECT_THAT(storedRows("SELECT * FROM Pois"),
              ElementsAre("String|String|1|" + t + "|" + t + "|0.0|0.0|String|String|String|String|String|String|String|AD"));
  EXPECT_THAT(storedRows("SELECT * FROM Events"), ElementsAre("String|String|" + t + "|1|String"));
  EXPECT_THAT(storedRows("SELECT * FROM CustomEventTypes"), ElementsAre("String|String|String"));
}

// The published example with its default namespace declared on the
// envelope instead of on <auditfile>, as some XML libraries write it: the
// same document in meaning.
std::string WithNamespaceOnTheEnvelope(std::string xml) {
  // The leading space belongs to the text that moves. Taking it away leaves "<auditfile Id=" with
  // a single space, and putting it in right after the envelope's name separates the attribute from
  // that name.
  const std::string declaration = " xmlns=\"http://www.auditfiles.nl/XAR/1.2\"";
  const auto own = xml.find(declaration);
  // This is EXPECT and not ASSERT because the function returns a string, and ASSERT macros of
  // GoogleTest can only be used in functions returning void. After a miss, erase at npos throws
  // std::out_of_range, so the test does not go on with an unchanged text.
  EXPECT_NE(own, std::string::npos);
  xml.erase(own, declaration.size());
  const std::string envelope = "<env:auditfileEnvelope";
  // Searched after the erase, so that the position fits the text as it is by then.
  const auto at = xml.find(envelope);
  EXPECT_NE(at, std::string::npos);
  xml.insert(at + envelope.size(), declaration);
  return xml;
}

// The published file is imported first and its tables dumped as the yardstick; then the rewritten
// file goes through recognition and import, and must give the same dump.
TEST_F(XarReaderTest, NamespaceOnTheEnvelopeReadsAsOnTheRoot) {
  const auto sample = std::filesystem::path(SORVEX_TESTDATA_DIR) / "xar" / "XmlAuditfileEnvelopeRrs1.2_example.xml";
  SORVEX_NEED_TEST_DATA(sample);
  ASSERT_EQ(importAs("XAR", {sample}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // Must be taken before newDatabase below, which replaces the tables it reads.
  const auto asPublished = dumpSet(database::TableSetKind::Trips);
  // Two empty dumps would be equal too, and the comparison at the end would then prove nothing.
  ASSERT_FALSE(asPublished.empty());

  const std::string moved = WithNamespaceOnTheEnvelope(ReadFile(sample));
  // Shows that the root element lost its namespace and nothing else: its Id is still there and the
  // tag closes right after it.
  ASSERT_NE(moved.find("<auditfile Id=\"idAuditfile\">"), std::string::npos);
  const auto file = write("ritten_envelop.xml", moved);
  // Recognition has to see through the envelope as well. The code it finds, not a fixed "XAR", is
  // what the import below is given, so a wrong answer stops the test here.
  const auto recognised = database::RecogniseFile(file);
  ASSERT_EQ(recognised.code, "XAR");
  EXPECT_EQ(recognised.mainType, "RIT");
  // A new database and a cleared report keep the rows and messages of the first import out of the
  // second result.
  newDatabase();
  ErrorModule::ResetERROR();
  const auto result = importAs(recognised.code, {file});
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(dumpSet(database::TableSetKind::Trips), asPublished);
}

// One small file and the rows it must leave behind. The rows are compared in order, so queries
// that return several sort by rowid, the order of storing.
struct XarCase {
  const char* name;
  std::string file;
  // A query that begins with "SELECT *" is read through storedRows, one that names its columns
  // through rows; the loop below chooses by that text.
  std::string query;
  std::vector<std::string> stored;
};

TEST_F(XarReaderTest, EachRecordTakesItsFields) {
  // Holds the text "<header>", so Xar puts no empty one in front of it.
  const std::string header = "<header><fileFormat>XAR</fileFormat></header>";
  // One trip with several traps: the start has its city inside <address> and the end has it
  // directly, the end spells LAT in capitals, "Nergens" stands in the trip but outside both
  // locations, and the point has a lat of 1.5 that must not replace the 52.1 of the start.
  const std::string trip = [] {
    return std::string("<trips><trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D</driverID>"
                       "<start><lat>52.1</lat><address><city>Delft</city></address></start>"
                       "<end><LAT>52.2</LAT><city>Gouda</city></end>"
                       "<city>Nergens</city>"
                       "<point><pointDateTime>2024-01-02T10:00:00</pointDateTime><lat>1.5</lat><lon>2.5</lon></point>"
                       "</trip></trips>");
  }();
  // Each case sets one rule against its likeliest mistake. An absent and an empty country both
  // become NL, while BE stays; the empty <driver/> is still a row, "~|NL". Two empty <drivers/>
  // must not store the general row twice. The point that precedes <tripID>R2</tripID> must wait
  // for that id, as taking the last one known would give R1. In the carry-over case R1 ends in A,
  // and the loose city B of R2 must leave its endCity empty.
  const std::vector<XarCase> cases = {
      {"drivers get NL when they give no country", Xar(header + "<drivers><driver><driverID>A</driverID></driver>"
                                                                "<driver><driverID>B</driverID><country/></driver>"
                                                                "<driver><driverID>C</driverID><country>BE</country>"
                                                                "</driver><driver/></drivers>"),
       "SELECT driverID, country FROM Bestuurders ORDER BY rowid", {"A|NL", "B|NL", "C|BE", "~|NL"}},
      {"the general row is stored once, also without drivers",
       Xar("<ITServiceProvider><name>P</name></ITServiceProvider>" + header +
           "<vehicles><vehicle><vehicleID>V</vehicleID></vehicle></vehicles><drivers/><drivers/>"),
       "SELECT fileFormat, ITServiceProvider_name FROM Algemeen", {"XAR|P"}},
      {"a file with only a header keeps it", Xar(header), "SELECT fileFormat FROM Algemeen", {"XAR"}},
      {"use periods under either name",
       Xar("<usePeriods><usePeriod><usePeriodID>U1</usePeriodID><driverID>D</driverID><vehicleID>V</vehicleID>"
           "<usePeriodStartDateTime>2024-01-01T08:00:00</usePeriodStartDateTime></usePeriod><vehicleUse><vehicleUseID>U2</vehicleUseID>"
           "<driverID>D</driverID><vehicleID>V</vehicleID><vehicleUseStartDateTime>2024-01-02T08:00:00</vehicleUseStartDateTime>"
           "<vehicleUseEndDateTime>2024-01-03T08:00:00</vehicleUseEndDateTime></vehicleUse></usePeriods>"),
       "SELECT * FROM Gebruiksperioden ORDER BY rowid", {"U1|D|V|2024-01-01T08:00:00|~", "U2|D|V|2024-01-02T08:00:00|2024-01-03T08:00:00"}},
      {"start and end fill their own columns; a location field outside them none", Xar(trip),
       "SELECT tripID, startLat, startCity, endLat, endCity, (SELECT count(*) FROM Ritten WHERE "
       "'Nergens' IN (startCity, endCity)) FROM Ritten",
       {"R1|52.1|Delft|52.2|Gouda|0"}},
      {"a point's fields are its own", Xar(trip), "SELECT tripID, pointDateTime, lat, lon FROM Ritdetailpunten",
       {"R1|2024-01-02T10:00:00|1.5|2.5"}},
      {"a point before its trip's id takes that id, not the previous trip's",
       Xar("<trips><trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D</driverID></trip>"
           "<trip><point><pointDateTime>2024-01-02T11:00:00</pointDateTime><lat>1</lat><lon>2</lon></point><tripID>R2</tripID>"
           "<vehicleID>V</vehicleID><driverID>D</driverID></trip></trips>"),
       "SELECT tripID FROM Ritdetailpunten", {"R2"}},
      {"the location of a trip does not carry into the next",
       Xar("<trips><trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D</driverID><end><city>A</city></end>"
           "</trip><trip><tripID>R2</tripID><vehicleID>V</vehicleID><driverID>D</driverID><city>B</city></trip></trips>"),
       "SELECT tripID, endCity FROM Ritten ORDER BY rowid", {"R1|A", "R2|~"}},
      {"points of interest have no number extension",
       Xar("<pois><poi><poiID>P</poiID><poiType>1</poiType><streetname>S</streetname><numberExtension>A</numberExtension>"
           "<postalCode>1000AA</postalCode><city>C</city><country>NL</country></poi></pois>"),
       "SELECT poiID, streetname, number, city FROM Pois", {"P|S|~|C"}},
      {"custom event types only inside events",
       Xar("<customEventTypeDefinition><customEventTypeID>X</customEventTypeID><customEventType>t</customEventType>"
           "<customEventTypeDescription>d</customEventTypeDescription></customEventTypeDefinition><events>"
           "<customEventTypeDefinitions><customEventTypeDefinition><customEventTypeID>C</customEventTypeID>"
           "<customEventType>t</customEventType><customEventTypeDescription>d</customEventTypeDescription>"
           "</customEventTypeDefinition></customEventTypeDefinitions></events>"),
       "SELECT customEventTypeID FROM CustomEventTypes", {"C"}},
      {"names match in any case; a driver outside drivers is no driver",
       Xar("<driver><driverID>X</driverID></driver><VEHICLES><Vehicle><VEHICLEID>V</VEHICLEID><vin>123</vin></Vehicle>"
           "</VEHICLES>"),
       "SELECT vehicleID, VIN, (SELECT count(*) FROM Bestuurders) FROM Voertuigen", {"V|123|0"}},
  };
  for (const XarCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables; rows left by an earlier one would show up in the
    // queries, which have no filter on the file.
    newDatabase();
    ErrorModule::ResetERROR();
    const auto result = importXar(c.file);
    // Only the outcome is checked, not the error flag: several of these files hold trips without
    // listing their driver, which the reader may report although the rows are stored.
    EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // A whole row ends with the administration number of the read.
    EXPECT_THAT(c.query.rfind("SELECT *", 0) == 0 ? storedRows(c.query) : rows(c.query), ElementsAreArray(c.stored));
  }
}

// The second driver repeats the id A, and the trip has no vehicleID, which the stored trips
// elsewhere in these tests do have. Both rows are refused, yet the import finishes: a refused row
// raises the error flag and is reported, but does not stop the read.
TEST_F(XarReaderTest, RowsTheTablesRefuseAreNamedInTheReport) {
  const auto result = importXar(Xar("<drivers><driver><driverID>A</driverID><familyName>Eerste</familyName></driver>"
                                    "<driver><driverID>A</driverID><familyName>Tweede</familyName></driver></drivers>"
                                    "<trips><trip><tripID>R1</tripID><driverID>D</driverID></trip></trips>"));
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
  // The first row with an id stays; the later one does not overwrite it.
  EXPECT_THAT(rows("SELECT driverID, familyName FROM Bestuurders"), ElementsAre("A|Eerste"));
  EXPECT_EQ(count("Ritten"), 0);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const std::string report = ErrorModule::ReportText();
  EXPECT_THAT(report, HasSubstr("Bestuurders"));
  EXPECT_THAT(report, HasSubstr("Ritten"));
}

std::string Trip(const std::string& id, const std::string& driver, const std::string& start, const std::string& end) {
  return "<trip><tripID>" + id + "</tripID><vehicleID>V</vehicleID><driverID>" + driver +
         "</driverID><tripStartDateTime>" + start + "</tripStartDateTime><tripEndDateTime>" + end +
         "</tripEndDateTime></trip>";
}

// Trips are stored as the file gives them; one that ends before it starts,
// or whose driver the file does not hold, is named.
TEST_F(XarReaderTest, TripsTheFileContradictsAreNamed) {
  struct NamedCase {
    const char* name;
    std::string file;
    std::vector<std::string> named;  // empty: read without a word
  };
  // Holds D and not X, so trips of X have an unknown driver. These are reported per driver with a
  // count and the first trip: R1 and R2 of X give "2 ritten" with R1 named, and R3 of D is left
  // out of the count.
  const std::string drivers = "<drivers><driver><driverID>D</driverID></driver></drivers>";
  const std::string day = "2024-01-05T";
  // The opening part of the heading, shared by the cases that expect it; the rest of the sentence
  // is not compared.
  const std::string endsEarly = "Ritten die eindigen voordat ze beginnen (tripEndDateTime vóór tripStartDateTime";
  // Equal times are in order. A half second is later than .25, although 5 is less than 25 as a
  // whole number. With zones, 10:00+02:00 is 08:00Z and so before 09:30Z, while 11:00+02:00 is
  // 09:00Z and so before 10:00Z. An end without a zone is open: 09:00 may be 14:00Z at -05:00,
  // which is after the 10:00Z of R1, but no zone brings 5 January up to the 7 January of R2. A
  // date alone counts from its midnight, so 23:00 the day before is earlier.
  const std::vector<NamedCase> cases = {
      {"a trip in order", Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00", day + "11:00:00") + "</trips>"), {}},
      {"a trip that ends as it starts", Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00", day + "10:00:00") + "</trips>"), {}},
      {"a trip that ends before it starts",
       Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00", day + "09:59:59") + "</trips>"),
       {endsEarly, "Bestand ritten.xml, regel 2: rit \"R1\" begint 2024-01-05T10:00:00 en eindigt 2024-01-05T09:59:59"}},
      {"fractions of a second count",
       Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00.5", day + "10:00:00.25") + "</trips>"), {endsEarly}},
      {"a day earlier", Xar(drivers + "<trips>" + Trip("R1", "D", "2024-01-05", "2024-01-04T23:00:00") + "</trips>"),
       {endsEarly}},
      {"zones are taken into account: later on the clock of another zone",
       Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00+02:00", day + "09:30:00Z") + "</trips>"), {}},
      {"earlier once the zones are taken into account",
       Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00Z", day + "11:00:00+02:00") + "</trips>"), {endsEarly}},
      {"one with a zone and one without: only what is earlier in every zone",
       Xar(drivers + "<trips>" + Trip("R1", "D", day + "10:00:00Z", day + "09:00:00") + Trip("R2", "D", "2024-01-07T10:00:00Z", day + "09:00:00") + "</trips>"),
       {"rit \"R2\" begint"}},
      {"a driver the file does not hold",
       Xar(drivers + "<trips>" + Trip("R1", "X", day + "10:00:00", day + "11:00:00") +
           Trip("R2", "X", day + "12:00:00", day + "13:00:00") + Trip("R3", "D", day + "14:00:00", day + "15:00:00") +
           "</trips>"),
       {"Ritten van een bestuurder die het bestand niet bevat (geen driver met die driverID)",
        "driverID \"X\", 2 ritten, de eerste: Bestand ritten.xml, regel 2: rit \"R1\""}},
      {"drivers listed after the trips", Xar("<trips>" + Trip("R1", "D", day + "10:00:00", day + "11:00:00") + "</trips>" + drivers), {}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    EXPECT_EQ(importXar(c.file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // Every trip is stored, named or not.
    std::int64_t trips = 0;
    // With its closing bracket the pattern matches neither "<trips>" nor "<tripID>", so the count
    // is that of the trips in the file.
    for (auto at = c.file.find("<trip>"); at != std::string::npos; at = c.file.find("<trip>", at + 1)) ++trips;
    EXPECT_EQ(count("Ritten"), trips);
    const std::string report = ErrorModule::ReportText();
    if (c.named.empty()) {
      // A trip with nothing wrong must leave the flag down as well; the texts below are for the
      // other cases.
      EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
      continue;
    }
    // Naming a trip counts as an error for the flag, even though the trip itself was stored.
    EXPECT_TRUE(ErrorModule::bIsError.load());
    for (const std::string& n : c.named) EXPECT_THAT(report, HasSubstr(n));
  }
}

// A trip as trip software writes it: its times and odometer readings only in
// its start and end points, a reading of its own for the whole trip.
std::string PointTrip(const std::string& id, const std::string& start, const std::string& end,
                      const std::string& odoStart, const std::string& odoEnd, const std::string& own = "") {
  // An empty time or reading leaves its element out altogether, so a case can have a point that
  // lacks one. The position and address are written either way.
  const auto point = [](const char* tag, const std::string& time, const std::string& odo) {
    std::string p = std::string("<") + tag + ">";
    if (!time.empty()) p += "<pointDateTime>" + time + "</pointDateTime>";
    p += "<lat>52.1</lat><lon>5.1</lon>";
    if (!odo.empty()) p += "<odo>" + odo + "</odo>";
    return p + "<address><city>Utrecht</city></address></" + tag + ">";
  };
  // The trip has no tripStartDateTime or tripEndDateTime, so its times can come only from the
  // points. The loose <point> at the end repeats the start's time and reading after the end point
  // has been read; a reader that mixed the two up would store 1000 as the end reading instead of
  // 1012.5.
  return "<trip><tripID>" + id + "</tripID><vehicleID>V</vehicleID>" +
         (own.empty() ? "" : "<vehicleOdoMeterCount>" + own + "</vehicleOdoMeterCount>") +
         "<driverID>D</driverID><tripDistance>12.5</tripDistance>" + point("start", start, odoStart) +
         point("end", end, odoEnd) + "<point><pointDateTime>" + start +
         "</pointDateTime><lat>52.1</lat><lon>5.1</lon><odo>" + odoStart + "</odo></point></trip>";
}

TEST_F(XarReaderTest, TimesAndReadingsOfTheStartAndEndPoints) {
  const std::string drivers = "<drivers><driver><driverID>D</driverID></driver></drivers>";
  const std::string heading = "Ritten die eindigen voordat ze beginnen";
  // The stored rows show where each reading went, the named text what was said about the times.
  struct PointCase {
    const char* name;
    std::string trips;
    std::vector<std::string> stored;  // tripID, the odometer columns, the trip's own reading
    std::string named;                // "": read without a word
  };
  // In the second case the report adds "(start/pointDateTime)" to tell where the time was found.
  // In the third the trip's own 06:00 to 10:00 is in order while its points run from 08:00 back to
  // 07:00, so silence proves that the trip's own times were used. In the last, 2028 stays in its
  // own column and the start column stays empty. That case must remain last, as the trip list
  // below is read from its database.
  const std::vector<PointCase> cases = {
      {"in order", PointTrip("R1", "2024-03-01T08:00:00", "2024-03-01T09:00:00", "1000", "1012.5"),
       {"R1|1000.0|1012.5|~"}, ""},
      {"ends before it starts, the times only in its points",
       PointTrip("R1", "2024-03-01T08:00:00+01:00", "2024-03-01T07:30:00+01:00", "1000", "1012"),
       {"R1|1000.0|1012.0|~"},
       "rit \"R1\" begint 2024-03-01T08:00:00+01:00 (start/pointDateTime) en eindigt 2024-03-01T07:30:00+01:00 "
       "(end/pointDateTime)"},
      {"the trip's own times come first",
       "<trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D</driverID>"
       "<tripStartDateTime>2024-03-01T06:00:00</tripStartDateTime><tripEndDateTime>2024-03-01T10:00:00"
       "</tripEndDateTime><start><pointDateTime>2024-03-01T08:00:00</pointDateTime></start><end><pointDateTime>"
       "2024-03-01T07:00:00</pointDateTime></end></trip>",
       {"R1|~|~|~"}, ""},
      {"a reading for the whole trip is kept beside those of its points",
       PointTrip("R1", "2024-03-01T08:00:00", "2024-03-01T09:00:00", "", "2040", "2028"), {"R1|~|2040.0|2028.0"}, ""},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    // Stops at a failed import, since the rows and the list checked afterwards depend on it.
    ASSERT_EQ(importXar(Xar(drivers + "<trips>" + c.trips + "</trips>")).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_THAT(rows("SELECT tripID, vehicleOdoMeterCountStart, vehicleOdoMeterCountEnd, vehicleOdoMeterCount "
                     "FROM Ritten ORDER BY tripID"),
                ElementsAreArray(c.stored));
    const std::string report = ErrorModule::ReportText();
    if (c.named.empty()) {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
    } else {
      EXPECT_THAT(report, HasSubstr(heading));
      EXPECT_THAT(report, HasSubstr(c.named));
    }
  }
  // The trip list shows the readings; the trip's own stands for a start
  // point without one.
  ADFanalyse a;
  // The database is still the one of the last case in the loop: R1 without a start reading, with
  // 2040 at its end and 2028 for the whole trip.
  a.fDatabase = database();
  const Dataset list = a.DSanalyseXAR(3);
  // The cells below are read from row 1, so there has to be one.
  ASSERT_EQ(list.rowcount, 1);
  // Columns count from 1, which leaves 0 free to mean that the heading was not found.
  std::int64_t start = 0, end = 0;
  for (std::int64_t col = 1; col <= list.colcount; ++col) {
    if (list.GetHead(col) == "OdoMtrStart") start = col;
    if (list.GetHead(col) == "OdoMtrEnd") end = col;
  }
  // Without these two checks a renamed heading would lead to reading a cell in column 0.
  ASSERT_GT(start, 0);
  ASSERT_GT(end, 0);
  // The list fills in what the table leaves empty: vehicleOdoMeterCountStart has no value for this
  // trip, and 2028 comes from vehicleOdoMeterCount.
  EXPECT_EQ(list.GetCell(1, start), "2028.0");
  // The end point has a reading, so the trip's own 2028 does not take its place.
  EXPECT_EQ(list.GetCell(1, end), "2040.0");
}

}  // namespace
}  // namespace sorvex::test
