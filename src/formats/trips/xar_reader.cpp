// The element state machine of the trip reader.
#include "formats/trips/xar_reader.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/stored_date.h"
#include "core/text.h"
#include "formats/trips/trip_rows.h"
#include "formats/xml/record_reader.h"

namespace sorvex::trips {

namespace {

// The elements that steer the reader. Elements that only hold a value are not here but in the
// field tables below; their names give None.
enum Tag : int {
  None,
  auditfile,
  header,
  ITServiceProvider,
  employer,
  drivers,
  driver,
  vehicles,
  vehicle,
  vehicleSystems,
  vehicleSystem,
  usePeriods,
  usePeriod,
  vehicleAndVehicleSystems,
  vehicleAndVehicleSystem,
  trips,
  trip,
  start,
  end,
  point,
  pois,
  poi,
  events,
  event,
  customEventTypeDefinition
};

// Two vocabularies lead to the same tags: vehicleUses and vehicleUse are read just as usePeriods
// and usePeriod are, so the rest of the reader knows only one form.
const xmlimport::NameTable<Tag> kTagNames({{"auditfile", auditfile},
                                           {"header", header},
                                           {"ITServiceProvider", ITServiceProvider},
                                           {"employer", employer},
                                           {"drivers", drivers},
                                           {"driver", driver},
                                           {"vehicles", vehicles},
                                           {"vehicle", vehicle},
                                           {"vehicleSystems", vehicleSystems},
                                           {"vehicleSystem", vehicleSystem},
                                           {"usePeriods", usePeriods},
                                           {"vehicleUses", usePeriods},
                                           {"usePeriod", usePeriod},
                                           {"vehicleUse", usePeriod},
                                           {"vehicleAndVehicleSystems", vehicleAndVehicleSystems},
                                           {"vehicleAndVehicleSystem", vehicleAndVehicleSystem},
                                           {"trips", trips},
                                           {"trip", trip},
                                           {"start", start},
                                           {"end", end},
                                           {"point", point},
                                           {"pois", pois},
                                           {"poi", poi},
                                           {"events", events},
                                           {"event", event},
                                           {"customEventTypeDefinition", customEventTypeDefinition}},
                                          None);

using xmlimport::FieldTable;
using xmlimport::Record;
using xmlimport::NameTable;
using xmlimport::Take;

// The values a record passes to the rows inside it.
enum Carried : int { TripId };

// Serves header, ITServiceProvider and employer together, since all three fill the one general
// row. The bare names "name" and "identificationNr" therefore go to the columns of the service
// provider.
const FieldTable kGeneralFields({SVX_FIELD(Algemeen, fileFormat), SVX_FIELD(Algemeen, fileFormatVersion),
                                 SVX_FIELD(Algemeen, dateTimeCreated), SVX_FIELD(Algemeen, reportingStartDateTime),
                                 SVX_FIELD(Algemeen, reportingEndDateTime),
                                 SVX_FIELD_AS("name", Algemeen, ITServiceProvider_name),
                                 SVX_FIELD_AS("identificationNr", Algemeen, ITServiceProvider_identificationNr),
                                 SVX_FIELD(Algemeen, employerName), SVX_FIELD(Algemeen, registrationNr),
                                 SVX_FIELD(Algemeen, sofiNr)},
                                {});

// A driver without a country gets one in closing().
const FieldTable kDriverFields({SVX_FIELD(Bestuurders, driverID), SVX_FIELD(Bestuurders, fiscalStatusCode),
                                SVX_FIELD(Bestuurders, bsn), SVX_FIELD(Bestuurders, initials),
                                SVX_FIELD(Bestuurders, prefix), SVX_FIELD(Bestuurders, familyName),
                                SVX_FIELD(Bestuurders, streetname), SVX_FIELD(Bestuurders, number),
                                SVX_FIELD(Bestuurders, numberExtension), SVX_FIELD(Bestuurders, locationDescription),
                                SVX_FIELD(Bestuurders, postalCode), SVX_FIELD(Bestuurders, city),
                                SVX_FIELD(Bestuurders, country)},
                               {});

const FieldTable kVehicleFields({SVX_FIELD(Voertuigen, vehicleID), SVX_FIELD(Voertuigen, vehicleRegistrationNr),
                                 SVX_FIELD(Voertuigen, VIN), SVX_FIELD(Voertuigen, vehicleRegistrationType),
                                 SVX_FIELD(Voertuigen, vehicleName), SVX_FIELD(Voertuigen, vehicleMake),
                                 SVX_FIELD(Voertuigen, vehicleModel), SVX_FIELD(Voertuigen, country)},
                                {});

// The published example spells the certificate number "quailityMarkCertNr".
const FieldTable kSystemFields(
    {SVX_FIELD(Voertuigsystemen, vehicleSystemID), SVX_FIELD(Voertuigsystemen, distanceDeterminationType),
     SVX_FIELD(Voertuigsystemen, locationDeterminationType), SVX_FIELD(Voertuigsystemen, productName),
     SVX_FIELD(Voertuigsystemen, hardwareDesc), SVX_FIELD(Voertuigsystemen, hardwareVersion),
     SVX_FIELD(Voertuigsystemen, softwareDesc), SVX_FIELD(Voertuigsystemen, softwareVersion),
     SVX_FIELD(Voertuigsystemen, firmwareVersion), SVX_FIELD(Voertuigsystemen, qualityMark),
     SVX_FIELD(Voertuigsystemen, qualityMarkNr), SVX_FIELD(Voertuigsystemen, qualityMarkCertNr),
     SVX_FIELD_AS("quailityMarkCertNr", Voertuigsystemen, qualityMarkCertNr)},
    {});

// Both vocabularies fill the same columns: vehicleUseID lands in usePeriodID, and the start and
// end times do likewise.
const FieldTable kUsePeriodFields({SVX_FIELD(Gebruiksperioden, usePeriodID),
                                   SVX_FIELD_AS("vehicleUseID", Gebruiksperioden, usePeriodID),
                                   SVX_FIELD(Gebruiksperioden, driverID), SVX_FIELD(Gebruiksperioden, vehicleID),
                                   SVX_FIELD(Gebruiksperioden, usePeriodStartDateTime),
                                   SVX_FIELD_AS("vehicleUseStartDateTime", Gebruiksperioden, usePeriodStartDateTime),
                                   SVX_FIELD(Gebruiksperioden, usePeriodEndDateTime),
                                   SVX_FIELD_AS("vehicleUseEndDateTime", Gebruiksperioden, usePeriodEndDateTime)},
                                  {});

const FieldTable kLinkFields({SVX_FIELD(VoertuigEnSysteem, vehicleAndVehicleSystemID),
                              SVX_FIELD(VoertuigEnSysteem, vehicleID), SVX_FIELD(VoertuigEnSysteem, vehicleSystemID),
                              SVX_FIELD(VoertuigEnSysteem, startDateTime), SVX_FIELD(VoertuigEnSysteem, endDateTime)},
                             {});

// The tripID is also carried as TripId, which hands it to the points and makes filled() key the
// trip. The fields of the start and end locations are left out on purpose: they reach filled()
// without a column and are placed there through kLocationFields.
const FieldTable kTripFields({SVX_FIELD(Ritten, tripID, Take::AsColumn, TripId), SVX_FIELD(Ritten, vehicleID),
                              SVX_FIELD(Ritten, driverID), SVX_FIELD(Ritten, tripRegType), SVX_FIELD(Ritten, tripType),
                              SVX_FIELD(Ritten, tripMixedIndicator), SVX_FIELD(Ritten, tripCommuteIndicator),
                              SVX_FIELD(Ritten, tripDescription), SVX_FIELD(Ritten, tripDistance),
                              SVX_FIELD(Ritten, tripStartDateTime), SVX_FIELD(Ritten, tripEndDateTime),
                              SVX_FIELD(Ritten, vehicleOdoMeterCountStart), SVX_FIELD(Ritten, vehicleOdoMeterCountEnd),
                              SVX_FIELD(Ritten, vehicleOdoMeterCountEndDateTime),
                              SVX_FIELD(Ritten, vehicleOdoMeterCount), SVX_FIELD(Ritten, privateDistance),
                              SVX_FIELD(Ritten, businessDistance), SVX_FIELD(Ritten, commuteDistance),
                              SVX_FIELD(Ritten, deviantIndicator), SVX_FIELD(Ritten, deviantDistance),
                              SVX_FIELD(Ritten, deviantDescription), SVX_FIELD(Ritten, changeByUserName),
                              SVX_FIELD(Ritten, changeDateTime), SVX_FIELD(Ritten, changeDescription)},
                             {});

// Inside a trip's start or end, a location field fills that location's column.
struct LocationColumns {
  // Column numbers in Ritten; -1 is no column, which is what a name outside kLocationFields gives.
  int start = -1, end = -1;
};
// The same element name means another column on each side: "city" goes to startCity inside start
// and to endCity inside end.
const NameTable<LocationColumns> kLocationFields(
    {{"streetname", {Ritten::startStreetname, Ritten::endStreetname}},
     {"number", {Ritten::startNumber, Ritten::endNumber}},
     {"numberExtension", {Ritten::startNumberExtension, Ritten::endNumberExtension}},
     {"postalCode", {Ritten::startPostalCode, Ritten::endPostalCode}},
     {"city", {Ritten::startCity, Ritten::endCity}},
     {"region", {Ritten::startRegion, Ritten::endRegion}},
     {"country", {Ritten::startCountry, Ritten::endCountry}},
     {"locationDescription", {Ritten::startLocationDescription, Ritten::endLocationDescription}},
     {"pointDateTime", {Ritten::startPointDateTime, Ritten::endPointDateTime}},
     {"lat", {Ritten::startLat, Ritten::endLat}},
     {"lon", {Ritten::startLon, Ritten::endLon}},
     {"sat", {Ritten::startSat, Ritten::endSat}},
     {"fix", {Ritten::startFix, Ritten::endFix}},
     {"dop", {Ritten::startDop, Ritten::endDop}},
     {"poiID", {Ritten::startPoiID, Ritten::endPoiID}},
     // The odometer as the start and end points read it.
     {"odo", {Ritten::vehicleOdoMeterCountStart, Ritten::vehicleOdoMeterCountEnd}}},
    {});

// Take::Own leaves pointDateTime to filled(), which has its own rule for a time that can't be
// read. The tripID is not a field here: it comes from the trip, at opening or in flushPoints().
const FieldTable kPointFields({SVX_FIELD(Ritdetailpunten, pointDateTime, Take::Own), SVX_FIELD(Ritdetailpunten, lat),
                               SVX_FIELD(Ritdetailpunten, lon), SVX_FIELD(Ritdetailpunten, sat),
                               SVX_FIELD(Ritdetailpunten, fix), SVX_FIELD(Ritdetailpunten, dop),
                               SVX_FIELD(Ritdetailpunten, poiID), SVX_FIELD(Ritdetailpunten, odo)},
                              {});

const FieldTable kPoiFields({SVX_FIELD(Pois, poiID), SVX_FIELD(Pois, poiName), SVX_FIELD(Pois, poiType),
                             SVX_FIELD(Pois, startDateTime), SVX_FIELD(Pois, endDateTime), SVX_FIELD(Pois, lat),
                             SVX_FIELD(Pois, lon), SVX_FIELD(Pois, driverID), SVX_FIELD(Pois, streetname),
                             SVX_FIELD(Pois, number), SVX_FIELD(Pois, locationDescription),
                             SVX_FIELD(Pois, postalCode), SVX_FIELD(Pois, city), SVX_FIELD(Pois, region),
                             SVX_FIELD(Pois, country)},
                            {});

// The customEventTypeID points to a definition that stands in the same events list.
const FieldTable kEventFields({SVX_FIELD(Events, eventID), SVX_FIELD(Events, vehicleSystemID),
                               SVX_FIELD(Events, dateTime), SVX_FIELD(Events, predefinedEventType),
                               SVX_FIELD(Events, customEventTypeID)},
                              {});

const FieldTable kEventTypeFields({SVX_FIELD(CustomEventTypes, customEventTypeID),
                                   SVX_FIELD(CustomEventTypes, customEventType),
                                   SVX_FIELD(CustomEventTypes, customEventTypeDescription)},
                                  {});

// The rows the reader fills, one per table, named as the table's namespace.
enum Row : int { SVX_TRIP_TABLES(SVX_RECORD_ROW) };
// Expanded from the same list as Row, so that a Row value is also the index of its table's
// specification. Both must keep coming from SVX_TRIP_TABLES.
constexpr xmlimport::RecordSpec kTables[] = {SVX_TRIP_TABLES(SVX_RECORD_SPEC_OF)};
using Tables = xmlimport::RecordTables<kTables>;

// Lists hold records; the general row is gathered from the header and the
// blocks beside it. Phases: 1 the root, the lists and their records below.
using Kind = xmlimport::RecordKind;
// Each entry says in which phase its element may open (parent) and which phase holds inside it. A
// point is reached through 1, 13 (trips), 14 (trip) and 15. Entries without a row are the lists.
// The general blocks are not fresh, so a second block adds to the row of the first, and not
// stored, since storeGeneral() does that itself. A point takes the carried TripId into its tripID
// column when it opens. Phase numbers must stay unique and agree with the parents that refer to
// them.
constexpr Kind kKinds[] = {
    {.tags = {header, ITServiceProvider, employer},
     .parent = 1,
     .phase = 2,
     .row = Algemeen,
     .fields = &kGeneralFields,
     .fresh = false,
     .stored = false},
    {.tags = {drivers}, .parent = 1, .phase = 3},
    {.tags = {driver}, .parent = 3, .phase = 4, .row = Bestuurders, .fields = &kDriverFields},
    {.tags = {vehicles}, .parent = 1, .phase = 5},
    {.tags = {vehicle}, .parent = 5, .phase = 6, .row = Voertuigen, .fields = &kVehicleFields},
    {.tags = {vehicleSystems}, .parent = 1, .phase = 7},
    {.tags = {vehicleSystem}, .parent = 7, .phase = 8, .row = Voertuigsystemen, .fields = &kSystemFields},
    {.tags = {usePeriods}, .parent = 1, .phase = 9},
    {.tags = {usePeriod}, .parent = 9, .phase = 10, .row = Gebruiksperioden, .fields = &kUsePeriodFields},
    {.tags = {vehicleAndVehicleSystems}, .parent = 1, .phase = 11},
    {.tags = {vehicleAndVehicleSystem}, .parent = 11, .phase = 12, .row = VoertuigEnSysteem, .fields = &kLinkFields},
    {.tags = {trips}, .parent = 1, .phase = 13},
    {.tags = {trip}, .parent = 13, .phase = 14, .row = Ritten, .fields = &kTripFields},
    {.tags = {point},
     .parent = 14,
     .phase = 15,
     .row = Ritdetailpunten,
     .fields = &kPointFields,
     .atOpen = {{{TripId, Ritdetailpunten::tripID}}}},
    {.tags = {pois}, .parent = 1, .phase = 16},
    {.tags = {poi}, .parent = 16, .phase = 17, .row = Pois, .fields = &kPoiFields},
    {.tags = {events}, .parent = 1, .phase = 18},
    {.tags = {event}, .parent = 18, .phase = 19, .row = Events, .fields = &kEventFields},
    {.tags = {customEventTypeDefinition},
     .parent = 18,
     .phase = 20,
     .row = CustomEventTypes,
     .fields = &kEventTypeFields},
};
// Must equal the phase of the trip entry in kKinds; starting() and ending() use it to tell a
// trip's start and end from elements of that name elsewhere.
constexpr int kTripPhase = 14;

// Reads one XAR file. The base class walks the elements by kKinds and calls the hooks below; they
// add what the tables can't express: one general row from three blocks, the two locations of a
// trip, points that come before their tripID, trips that occur more than once, and the checks on
// times and drivers. The members hold the state of a single file; what spans the run is shared
// through file_.run.
class XMLxar : public xmlimport::RecordReader {
 public:
  XMLxar(FileState& file, Tables& tables) : RecordReader(file) {
    // Names are looked up by their local part, and auditfile is the one root accepted.
    declareKinds([](std::string_view name) -> int { return kTagNames.findLocal(name); }, {auditfile}, kKinds,
                 tables.tables);
  }
  std::string MissingParts() const override;

 private:
  // Together with ending(), keeps sStartEnd in step with the open location.
  bool starting(int tag) override;
  void opening(const Kind& kind, int tag) override;
  // Gets fields that the tables leave to the reader or that carry a value; pending is the
  // element's name, text its content.
  void filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending,
              std::string_view text) override;
  // Returns whether the finished row is to be stored now; false when the reader keeps it for
  // later.
  bool closing(const Kind& kind) override;
  void ending(int tag) override;
  void rootEnded() override;
  // Collects the driverIDs of the stored drivers for the check on unknown ones.
  void inserted(const xmlimport::RecordTable& table, const Record& row) override;
  // Names a trip that ends before it starts and counts one whose driver has not been seen yet.
  void checkTrip();
  // What a trip is known by in the read; empty without its tripID.
  std::string TripKey() const;
  // Points are grouped by their trip; rows of other tables have no group.
  std::string groupOf(const xmlimport::RecordTable& table, const Record& row) const override;
  // The general row is stored once, before the first list of the file.
  void storeGeneral();
  // Stores the waiting points, with the tripID if it is known by now.
  void flushPoints();

  // The first is set when one of the general blocks opens, the second when the row is stored;
  // neither is reset within a file.
  bool hasGeneral_ = false, generalStored_ = false;
  // Set by header alone. An employer block is enough to start the general row, but not to make the
  // file complete.
  bool headerRead_ = false;
  int sStartEnd = 0;                   // the open start (1) or end (2) location of a trip, 0 outside them
  std::vector<Record> waitingPoints_;  // points read before their trip's tripID
  // The drivers of the file, and the trips whose driver was not among them
  // when the trip was stored: by driverID, with their count and the first.
  std::unordered_set<std::string> drivers_;
  // Kept per driverID, so that a driver with many trips gives one note and not one per trip.
  struct Unknown {
    std::int64_t count = 0;
    std::string first;
  };
  // A sorted map, so the notes come out in the order of the driverIDs, the same on each read.
  std::map<std::string, Unknown> unknownDrivers_;
};

// Heading under which checkTrip() names each such trip with its two times.
constexpr std::string_view kEndsBeforeStart =
    "Ritten die eindigen voordat ze beginnen (tripEndDateTime vóór tripStartDateTime, of waar de rit die niet geeft "
    "de pointDateTime van end vóór die van start): opgeslagen zoals het bestand ze geeft.";
// Used when the copies stand in one file; the next text is for copies spread over the parts of a
// set.
constexpr std::string_view kRepeatedTrips =
    "Ritten die één bestand meer dan eens bevat (zelfde tripID): de rit is één keer opgeslagen, zoals het eerste "
    "exemplaar; punten die gelijk zijn aan die van een eerder exemplaar zijn niet nog eens opgeslagen, andere wel.";
constexpr std::string_view kRepeatedTripsInParts =
    "Ritten die meer dan één deel van de set bevat (zelfde tripID): de rit is één keer opgeslagen, zoals het eerste "
    "deel hem geeft; punten die gelijk zijn aan die van een eerder deel zijn niet nog eens opgeslagen, andere wel.";
// The wording with which the shared bookkeeping of repeated elements reports on trips: the trip is
// the element, its points are the rows.
const xmlimport::RepeatedElements::Words kTripWords{
    .inOneFile = kRepeatedTrips,
    .inParts = kRepeatedTripsInParts,
    .element = "rit met",
    .row = "punt",
    .rows = "punten",
    .otherRow = "ander punt",
    .otherRows = "andere punten",
    .inGroup = " bij een rit die een eerder deel ook bevat",
    .ownDiffers = "; de gegevens van de rit zelf verschillen: die van het eerste exemplaar zijn opgeslagen",
    .partsAlways = true};

// The repeats of a read are named once, after its last part.
struct TripRepeatsNamed {
  // The connection is not used; the object only carries the flag for the run.
  explicit TripRepeatsNamed(db::Connection&) {}
  // Set by the first file that ends, so that a set of several files adds the closing note once.
  bool registered = false;
};

// Heading for the drivers still unknown when the root has ended.
constexpr std::string_view kUnknownDriver =
    "Ritten van een bestuurder die het bestand niet bevat (geen driver met die driverID): opgeslagen zoals het bestand "
    "ze geeft; de gegevens van de bestuurder ontbreken bij deze ritten.";

// A date and time as the file writes it (xs:dateTime, or a date alone for
// its first moment): seconds of the clock it names, and its zone offset in
// seconds when it names one.
struct Moment {
  // Counted from the day zero of DaysFromCivil, before the offset is taken off; only differences
  // between two moments have a meaning.
  double seconds = 0;
  // Empty when the text names no zone, which is not the same as 0, the offset of "Z".
  std::optional<int> offset;
};

// Reads exactly count digits from position at. Gives nothing when the text is too short or another
// character stands there, so a result also proves that the text reaches at + count; ReadMoment
// relies on that before it indexes.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Gives nothing unless the whole text fits. "2024-03-01T08:30:00.5+01:00" gives the seconds of
// that day plus 30600.5 (8 * 3600 + 30 * 60 + 0.5) and offset 3600.
std::optional<Moment> ReadMoment(std::string_view text) {
  text = TrimView(text);
  const auto date = ReadStoredDate(text.substr(0, 10));
  // After the date comes either nothing or a "T"; a date followed directly by a zone is not read.
  if (!date || (text.size() > 10 && text[10] != 'T')) return std::nullopt;
  Moment m;
  m.seconds = static_cast<double>(DaysFromCivil(*date)) * 86400.0;
  std::size_t at = 10;
  if (text.size() > 10) {
    // The hour stands at 11, the minute at 14 and the second at 17. An hour of 24 works out as
    // midnight of the next day: 24 * 3600 is the 86400 of a full day.
    const auto h = Digits(text, 11, 2), mi = Digits(text, 14, 2), se = Digits(text, 17, 2);
    // The digits are tested first: once the seconds are found, the text has at least 19 characters
    // and positions 13 and 16 exist.
    if (!h || !mi || !se || text[13] != ':' || text[16] != ':') return std::nullopt;
    m.seconds += *h * 3600.0 + *mi * 60.0 + *se;
    at = 19;
    if (at < text.size() && text[at] == '.') {
      double scale = 0.1;
      // Each digit counts for a tenth of the one before: ".25" adds 2 * 0.1 + 5 * 0.01. Ends at
      // the first character that is no digit, where the zone may start.
      for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10) m.seconds += (text[at] - '0') * scale;
    }
  }
  // No zone given: offset stays empty.
  if (at == text.size()) return m;
  if (text.substr(at) == "Z") {
    m.offset = 0;
    return m;
  }
  // What is left must be a sign, two digits, a colon and two digits, six characters to the end of
  // the text. The digits are tested before the colon, so that position at + 3 is there to look at.
  const auto oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
  if ((text[at] != '+' && text[at] != '-') || !oh || !om || text.size() != at + 6 || text[at + 3] != ':')
    return std::nullopt;
  // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
  m.offset = (text[at] == '-' ? -1 : 1) * (*oh * 3600 + *om * 60);
  return m;
}

// True when the end is surely before the start: both on one clock (each
// with its zone, or neither), or else earlier by more than any zone apart.
bool EndsBeforeStart(std::string_view startText, std::string_view endText) {
  const auto start = ReadMoment(startText), end = ReadMoment(endText);
  // A time that is empty or unreadable proves nothing, so the trip is not named.
  if (!start || !end) return false;
  // Taking off the offset puts both on UTC: a start at 10:00+02:00 and an end at 09:00+01:00 are
  // both 08:00, so that end is not before the start. Without zones the clock times are compared as
  // they are.
  if (start->offset.has_value() == end->offset.has_value())
    return end->seconds - end->offset.value_or(0) < start->seconds - start->offset.value_or(0);
  // Only one of the two names a zone. Zones of xs:dateTime run from -14:00 to +14:00, so two
  // clocks are at most 28 hours apart. An end 29 hours earlier on the clock is surely before the
  // start; one 5 hours earlier may not be.
  return end->seconds < start->seconds - 28 * 3600.0;
}

}  // namespace

// The tables are shared by the files of a run, while each file gets a reader of its own, with its
// own drivers and waiting points.
std::unique_ptr<xmlimport::XmlAuditReader> MakeXarReader(FileState& file) {
  return std::make_unique<XMLxar>(file, file.run.shared<Tables>());
}

// start and end have no entry in kKinds, so they open no phase: the trip's phase stays in force
// and their fields arrive as fields of the trip.
bool XMLxar::starting(int tag) {
  // Inside a trip, start and end say which location the fields fill.
  if (iXMLfase == kTripPhase && (tag == start || tag == end)) sStartEnd = tag == start ? 1 : 2;
  return false;
}

void XMLxar::opening(const Kind& kind, int tag) {
  switch (kind.row) {
    // A list opens. The general blocks stand before it, so their row is ready to be stored.
    case -1: storeGeneral(); return;
    case Algemeen:
      if (tag == header) headerRead_ = true;
      // One general record for the three blocks, whichever comes first.
      if (!hasGeneral_) {
        // The kind is not fresh, so the row is cleared here, and only for the first block;
        // clearing it again would lose what an earlier block filled in.
        row(Algemeen).clear();
        hasGeneral_ = true;
      }
      return;
    case Ritten:
      // Nothing of the trip before carries over. A trip that the read holds
      // twice is one: its points are kept once.
      forget(TripId);
      sStartEnd = 0;
      // Begins the bookkeeping of a possible repeat. It is followed by keyRepeatable() once the
      // tripID is read, or at the latest in closing(), and then by closeRepeatable().
      openRepeatable();
      return;
    default: return;
  }
}

// Called at every list and once more at the end of the root, for a file without lists. Does
// nothing when no general block was opened or the row has been stored before.
void XMLxar::storeGeneral() {
  if (!hasGeneral_ || generalStored_) return;
  generalStored_ = true;
  store(table(Algemeen), row(Algemeen));
}

// Fields after the location belong to the trip itself again, so a later "city" must not find a
// column.
void XMLxar::ending(int tag) {
  if (iXMLfase == kTripPhase && (tag == start || tag == end)) sStartEnd = 0;
}

void XMLxar::filled(const Kind& kind, const xmlimport::Field& field, std::string_view pending, std::string_view text) {
  if (kind.row == Ritdetailpunten && field.column == Ritdetailpunten::pointDateTime) {
    // A time that is no time of the calendar is named and stored empty; the
    // point keeps its place, coordinates and odometer.
    Record& p = row(Ritdetailpunten);
    // Fills the column only when the text can be read as its type; the next line tells by isSet
    // whether it did.
    fillColumn(Ritdetailpunten, field.column, pending, text);
    // Blank text leaves the column unset; only text that says something but can't be read becomes
    // an empty value.
    if (!p.isSet(field.column) && !TrimView(text).empty()) p.set(field.column, "");
    return;
  }
  if (kind.row != Ritten) return;
  if (field.carry == TripId) {
    // The tripID has just been read and is already carried. The trip is keyed before its waiting
    // points are stored, in the same order as in closing(), so that the points are stored under
    // the key.
    keyRepeatable(TripKey());
    flushPoints();
  } else if (field.column < 0 && sStartEnd != 0) {
    // Only inside start or end does a location field have a column.
    const LocationColumns location = kLocationFields.find(pending);
    // The same field outside start and end has sStartEnd 0 and does not get here.
    fillColumn(Ritten, sStartEnd == 1 ? location.start : location.end, pending, text);
  }
}

bool XMLxar::closing(const Kind& kind) {
  switch (kind.row) {
    case Bestuurders:
      // Done before the row is stored; a country that the file does give is kept.
      if (row(Bestuurders).get(Bestuurders::country).empty()) row(Bestuurders).set(Bestuurders::country, "NL");
      return true;
    case Ritten:
      // Points of a trip without an identifier keep none.
      if (!repeatableKeyed()) keyRepeatable(TripKey());
      flushPoints();
      // Waits for the end of the trip, since the times and the driverID may stand anywhere in it.
      checkTrip();
      // Hands over the trip's own values, by which a later copy can be told to differ. Comes last,
      // after the points are stored.
      closeRepeatable(ValuesOf(row(Ritten)));
      return true;
    case Ritdetailpunten:
      // The tripID was put into the row at opening, so the point can be stored as it is.
      if (known(TripId)) return true;
      // A copy is kept, because the row is used again for the next point. It is stored by
      // flushPoints(), either at the tripID or at the end of the trip.
      waitingPoints_.push_back(row(Ritdetailpunten));
      return false;
    default: return true;
  }
}

void XMLxar::checkTrip() {
  const Record& t = row(Ritten);
  const std::string trip = where() + ": rit \"" + std::string(t.get(Ritten::tripID)) + "\"";
  // Most producers write the times only in the trip's start and end points.
  const auto moment = [&](int own, int point, const char* name) {
    if (!TrimView(t.get(own)).empty()) return std::string(t.get(own));
    if (TrimView(t.get(point)).empty()) return std::string();
    return std::string(t.get(point)) + " (" + name + "/pointDateTime)";
  };
  const std::string begins = moment(Ritten::tripStartDateTime, Ritten::startPointDateTime, "start");
  const std::string ends = moment(Ritten::tripEndDateTime, Ritten::endPointDateTime, "end");
  // Cuts the mark off again at the first space, so that only the time is compared. The view points
  // into the string passed in, so it must not be given a temporary.
  const auto time = [](const std::string& shown) { return std::string_view(shown).substr(0, shown.find(' ')); };
  if (EndsBeforeStart(time(begins), time(ends)))
    file_.run.notes.named(kEndsBeforeStart, trip + " begint " + begins + " en eindigt " + ends);
  const std::string driver(t.get(Ritten::driverID));
  // The driver is already known. Otherwise the trip is only counted, as the drivers may still
  // follow; rootEnded() decides. A trip without a driverID is counted under the empty name.
  if (drivers_.count(driver) != 0) return;
  Unknown& u = unknownDrivers_[driver];
  // Only the first trip is kept for the note; the others just raise the count.
  if (u.count++ == 0) u.first = trip;
}

void XMLxar::inserted(const xmlimport::RecordTable& t, const Record& r) {
  // The hook runs for every table, so the driver table is picked out by its address.
  if (&t == &table(Bestuurders)) drivers_.emplace(r.get(Bestuurders::driverID));
}

// A trip 42 is known as tripID "42". An empty identifier counts as none, or all trips with one
// would pass for copies of each other.
std::string XMLxar::TripKey() const {
  return known(TripId) && !carried(TripId).empty() ? "tripID \"" + carried(TripId) + "\"" : std::string();
}

std::string XMLxar::groupOf(const xmlimport::RecordTable& t, const Record& r) const {
  return &t == &table(Ritdetailpunten) ? std::string(r.get(Ritdetailpunten::tripID)) : std::string();
}

void XMLxar::rootEnded() {
  // For a file without any list, where opening() never stored the general row.
  storeGeneral();
  // The flag is shared by the run: the first file to end registers the note, the later ones skip
  // it.
  if (auto& once = file_.run.shared<TripRepeatsNamed>(); !once.registered) {
    once.registered = true;
    const xmlimport::RepeatedElements* repeats = &repeatedElements();
    xmlimport::ImportNotes* notes = &file_.run.notes;
    // Runs after the last part, when copies spread over several parts are known as well. It
    // captures pointers and not the reader, which belongs to one file; what they point to has to
    // last until the end of the run.
    file_.run.atEnd.push_back([repeats, notes] { repeats->name(*notes, kTripWords); });
  }
  // A driver listed after its trips is no unknown one.
  for (const auto& [driver, u] : unknownDrivers_) {
    // The trip came before its driver in the file, but the driver was stored after all.
    if (drivers_.count(driver) != 0) continue;
    file_.run.notes.named(kUnknownDriver, (driver.empty() ? "zonder driverID" : "driverID \"" + driver + "\"") + ", " +
                                              xmlimport::CountOf(u.count, "rit", "ritten") +
                                              ", de eerste: " + u.first);
  }
}

void XMLxar::flushPoints() {
  for (Record& p : waitingPoints_) {
    // Without a known TripId, at the end of a trip that has none, the points are stored with no
    // tripID.
    if (known(TripId)) p.set(Ritdetailpunten::tripID, carried(TripId));
    store(table(Ritdetailpunten), p);
  }
  // A trip can flush twice, at its tripID and at its end; clearing keeps points from being stored
  // again or passing to the next trip.
  waitingPoints_.clear();
}

// Gives one message at most, and an empty one for a complete file. A missing root goes first,
// since without it there can be no header to ask for.
std::string XMLxar::MissingParts() const {
  std::string missing = MissingRoot("XAR", "<auditfile>");
  if (missing.empty() && !headerRead_)
    missing = "Het bestand bevat geen <header>; het is geen volledige XAR-auditfile.";
  return missing;
}

}  // namespace sorvex::trips
