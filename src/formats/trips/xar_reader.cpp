// The element state machine of the trip reader.
#include "formats/trips/xar_reader.h"

#include <utility>

namespace sorvex::trips {

using xmlimport::NameTable;

namespace {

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
  customEventTypeDefinition,
};

Tag LookupTag(std::string_view name) {
  static const NameTable<Tag> table(
      {{"auditfile", auditfile},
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
  return table.findLocal(name);
}

#define F(ns, name) std::pair<std::string_view, int>{#name, ns::name}

const NameTable<int> kGeneralFields(
    {F(Algemeen, fileFormat), F(Algemeen, fileFormatVersion), F(Algemeen, dateTimeCreated),
     F(Algemeen, reportingStartDateTime), F(Algemeen, reportingEndDateTime),
     {"name", Algemeen::ITServiceProvider_name}, {"identificationNr", Algemeen::ITServiceProvider_identificationNr},
     F(Algemeen, employerName), F(Algemeen, registrationNr), F(Algemeen, sofiNr)},
    -1);

const NameTable<int> kDriverFields(
    {F(Bestuurders, driverID), F(Bestuurders, fiscalStatusCode), F(Bestuurders, bsn), F(Bestuurders, initials),
     F(Bestuurders, prefix), F(Bestuurders, familyName), F(Bestuurders, streetname), F(Bestuurders, number),
     F(Bestuurders, numberExtension), F(Bestuurders, locationDescription), F(Bestuurders, postalCode),
     F(Bestuurders, city), F(Bestuurders, country)},
    -1);

const NameTable<int> kVehicleFields({F(Voertuigen, vehicleID), F(Voertuigen, vehicleRegistrationNr), F(Voertuigen, VIN),
                                     F(Voertuigen, vehicleRegistrationType), F(Voertuigen, vehicleName),
                                     F(Voertuigen, vehicleMake), F(Voertuigen, vehicleModel), F(Voertuigen, country)},
                                    -1);

// The published example spells the certificate number "quailityMarkCertNr".
const NameTable<int> kSystemFields(
    {F(Voertuigsystemen, vehicleSystemID), F(Voertuigsystemen, distanceDeterminationType),
     F(Voertuigsystemen, locationDeterminationType), F(Voertuigsystemen, productName),
     F(Voertuigsystemen, hardwareDesc), F(Voertuigsystemen, hardwareVersion), F(Voertuigsystemen, softwareDesc),
     F(Voertuigsystemen, softwareVersion), F(Voertuigsystemen, firmwareVersion), F(Voertuigsystemen, qualityMark),
     F(Voertuigsystemen, qualityMarkNr), F(Voertuigsystemen, qualityMarkCertNr),
     {"quailityMarkCertNr", Voertuigsystemen::qualityMarkCertNr}},
    -1);

const NameTable<int> kUsePeriodFields(
    {F(Gebruiksperioden, usePeriodID), {"vehicleUseID", Gebruiksperioden::usePeriodID},
     F(Gebruiksperioden, driverID), F(Gebruiksperioden, vehicleID), F(Gebruiksperioden, usePeriodStartDateTime),
     {"vehicleUseStartDateTime", Gebruiksperioden::usePeriodStartDateTime},
     F(Gebruiksperioden, usePeriodEndDateTime), {"vehicleUseEndDateTime", Gebruiksperioden::usePeriodEndDateTime}},
    -1);

const NameTable<int> kLinkFields({F(VoertuigEnSysteem, vehicleAndVehicleSystemID), F(VoertuigEnSysteem, vehicleID),
                                  F(VoertuigEnSysteem, vehicleSystemID), F(VoertuigEnSysteem, startDateTime),
                                  F(VoertuigEnSysteem, endDateTime)},
                                 -1);

const NameTable<int> kTripFields(
    {F(Ritten, tripID), F(Ritten, vehicleID), F(Ritten, driverID), F(Ritten, tripRegType), F(Ritten, tripType),
     F(Ritten, tripMixedIndicator), F(Ritten, tripCommuteIndicator), F(Ritten, tripDescription),
     F(Ritten, tripDistance), F(Ritten, tripStartDateTime), F(Ritten, tripEndDateTime),
     F(Ritten, vehicleOdoMeterCountStart), F(Ritten, vehicleOdoMeterCountEnd),
     F(Ritten, vehicleOdoMeterCountEndDateTime), F(Ritten, privateDistance), F(Ritten, businessDistance),
     F(Ritten, commuteDistance), F(Ritten, deviantIndicator), F(Ritten, deviantDistance),
     F(Ritten, deviantDescription), F(Ritten, changeByUserName), F(Ritten, changeDateTime),
     F(Ritten, changeDescription)},
    -1);

// The location fields of a trip: which start and which end column each fills.
struct LocationColumns {
  int start, end;
};
const NameTable<int> kLocationFields({{"streetname", 0}, {"number", 1}, {"numberExtension", 2}, {"postalCode", 3},
                                      {"city", 4}, {"region", 5}, {"country", 6}, {"locationDescription", 7},
                                      {"pointDateTime", 8}, {"lat", 9}, {"lon", 10}, {"sat", 11}, {"fix", 12},
                                      {"dop", 13}, {"poiID", 14}},
                                     -1);
constexpr LocationColumns kLocationColumns[] = {
    {Ritten::startStreetname, Ritten::endStreetname},
    {Ritten::startNumber, Ritten::endNumber},
    {Ritten::startNumberExtension, Ritten::endNumberExtension},
    {Ritten::startPostalCode, Ritten::endPostalCode},
    {Ritten::startCity, Ritten::endCity},
    {Ritten::startRegion, Ritten::endRegion},
    {Ritten::startCountry, Ritten::endCountry},
    {Ritten::startLocationDescription, Ritten::endLocationDescription},
    {Ritten::startPointDateTime, Ritten::endPointDateTime},
    {Ritten::startLat, Ritten::endLat},
    {Ritten::startLon, Ritten::endLon},
    {Ritten::startSat, Ritten::endSat},
    {Ritten::startFix, Ritten::endFix},
    {Ritten::startDop, Ritten::endDop},
    {Ritten::startPoiID, Ritten::endPoiID},
};

const NameTable<int> kPointFields({F(Ritdetailpunten, pointDateTime), F(Ritdetailpunten, lat),
                                   F(Ritdetailpunten, lon), F(Ritdetailpunten, sat), F(Ritdetailpunten, fix),
                                   F(Ritdetailpunten, dop), F(Ritdetailpunten, poiID), F(Ritdetailpunten, odo)},
                                  -1);

const NameTable<int> kPoiFields({F(Pois, poiID), F(Pois, poiName), F(Pois, poiType), F(Pois, startDateTime),
                                 F(Pois, endDateTime), F(Pois, lat), F(Pois, lon), F(Pois, driverID),
                                 F(Pois, streetname), F(Pois, number), F(Pois, locationDescription),
                                 F(Pois, postalCode), F(Pois, city), F(Pois, region), F(Pois, country)},
                                -1);

const NameTable<int> kEventFields({F(Events, eventID), F(Events, vehicleSystemID), F(Events, dateTime),
                                   F(Events, predefinedEventType), F(Events, customEventTypeID)},
                                  -1);

const NameTable<int> kEventTypeFields({F(CustomEventTypes, customEventTypeID), F(CustomEventTypes, customEventType),
                                       F(CustomEventTypes, customEventTypeDescription)},
                                      -1);

#undef F

bool IsRecordPhase(int phase) {
  switch (phase) {
    case 2:
    case 4:
    case 6:
    case 8:
    case 81:
    case 82:
    case 12:
    case 16:
    case 18:
    case 20:
    case 21: return true;
    default: return false;
  }
}

}  // namespace

XMLxar::XMLxar(FileState& file, TripInserters& rows)
    : RecordReader(file),
      rows_(rows),
      DBrecAlgemeen(Algemeen::kCount),
      DBrecDriver(Bestuurders::kCount),
      DBrecVehicle(Voertuigen::kCount),
      DBrecVehicleSystem(Voertuigsystemen::kCount),
      DBrecUsePeriod(Gebruiksperioden::kCount),
      DBrecVehicleAndSystem(VoertuigEnSysteem::kCount),
      DBrecTrip(Ritten::kCount),
      DBrecTripDetail(Ritdetailpunten::kCount),
      DBrecPOI(Pois::kCount),
      DBrecEvent(Events::kCount),
      DBrecCustomEventType(CustomEventTypes::kCount) {}

std::unique_ptr<xmlimport::XmlAuditReader> MakeXarReader(FileState& file) {
  return std::make_unique<XMLxar>(file, file.run.shared<TripInserters>());
}

void XMLxar::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  enter(name);
  const Tag t = LookupTag(name);
  switch (iXMLfase) {
    case 0:
      if (t == auditfile) {
        readRoot(name, attributes);
        iXMLfase = 1;
      }
      return;
    case 1: startTopLevel(t); return;
    case 12:
      if (t == start || t == end) {
        sStartEnd = t == start ? 1 : 2;
      } else if (t == point) {
        DBrecTripDetail.clear();
        if (tripIdRead_) DBrecTripDetail.set(Ritdetailpunten::tripID, sStore1);
        iXMLfase = 16;
      }
      pend(name);
      return;
    default:
      if (IsRecordPhase(iXMLfase))
        pend(name);
      else
        startInList(t);
      return;
  }
}

void XMLxar::startTopLevel(int tag) {
  switch (tag) {
    case header:
      headerRead_ = true;
      [[fallthrough]];
    case ITServiceProvider:
    case employer:
      // One general record for the three, whichever comes first.
      if (!hasGeneral_) {
        DBrecAlgemeen.clear();
        hasGeneral_ = true;
      }
      iXMLfase = 2;
      return;
    case drivers: storeGeneral(); iXMLfase = 3; return;
    case vehicles: storeGeneral(); iXMLfase = 5; return;
    case vehicleSystems: storeGeneral(); iXMLfase = 7; return;
    case usePeriods: storeGeneral(); iXMLfase = 71; return;
    case vehicleAndVehicleSystems: storeGeneral(); iXMLfase = 72; return;
    case trips: storeGeneral(); iXMLfase = 11; return;
    case pois: storeGeneral(); iXMLfase = 17; return;
    case events: storeGeneral(); iXMLfase = 19; return;
    default: return;
  }
}

void XMLxar::startInList(int tag) {
  const auto open = [this](Record& r, int phase) {
    r.clear();
    iXMLfase = phase;
  };
  switch (iXMLfase) {
    case 3:
      if (tag == driver) open(DBrecDriver, 4);
      return;
    case 5:
      if (tag == vehicle) open(DBrecVehicle, 6);
      return;
    case 7:
      if (tag == vehicleSystem) open(DBrecVehicleSystem, 8);
      return;
    case 71:
      if (tag == usePeriod) open(DBrecUsePeriod, 81);
      return;
    case 72:
      if (tag == vehicleAndVehicleSystem) open(DBrecVehicleAndSystem, 82);
      return;
    case 11:
      if (tag == trip) {
        open(DBrecTrip, 12);
        // Nothing of the trip before carries over.
        sStore1.clear();
        tripIdRead_ = false;
        sStartEnd = 0;
      }
      return;
    case 17:
      if (tag == poi) open(DBrecPOI, 18);
      return;
    case 19:
      if (tag == event) open(DBrecEvent, 20);
      if (tag == customEventTypeDefinition) open(DBrecCustomEventType, 21);
      return;
    default: return;
  }
}

void XMLxar::storeGeneral() {
  if (!hasGeneral_ || generalStored_) return;
  generalStored_ = true;
  store(rows_.algemeen, DBrecAlgemeen);
}

void XMLxar::EndElement(std::string_view name) {
  bData = false;
  leave();
  const Tag t = LookupTag(name);
  if (IsRecordPhase(iXMLfase)) {
    const std::string pending = takePending();
    if (!pending.empty()) field(pending, sDataIN);
  }
  endElementOf(t);
  sDataIN.clear();
}

void XMLxar::field(std::string_view pending, std::string_view text) {
  switch (iXMLfase) {
    case 2: setField(DBrecAlgemeen, rows_.algemeen, kGeneralFields.find(pending), pending, text); return;
    case 4: setField(DBrecDriver, rows_.bestuurders, kDriverFields.find(pending), pending, text); return;
    case 6: setField(DBrecVehicle, rows_.voertuigen, kVehicleFields.find(pending), pending, text); return;
    case 8: setField(DBrecVehicleSystem, rows_.systemen, kSystemFields.find(pending), pending, text); return;
    case 81: setField(DBrecUsePeriod, rows_.gebruik, kUsePeriodFields.find(pending), pending, text); return;
    case 82: setField(DBrecVehicleAndSystem, rows_.koppeling, kLinkFields.find(pending), pending, text); return;
    case 12: {
      // Inside start or end a location field fills that location's column;
      // outside them it has no column.
      const int location = kLocationFields.find(pending);
      if (location >= 0) {
        if (sStartEnd != 0) {
          const LocationColumns& c = kLocationColumns[location];
          setField(DBrecTrip, rows_.ritten, sStartEnd == 1 ? c.start : c.end, pending, text);
        }
        return;
      }
      const int c = kTripFields.find(pending);
      setField(DBrecTrip, rows_.ritten, c, pending, text);
      if (c == Ritten::tripID) {
        sStore1 = text;
        tripIdRead_ = true;
        flushPoints();
      }
      return;
    }
    case 16: setField(DBrecTripDetail, rows_.punten, kPointFields.find(pending), pending, text); return;
    case 18: setField(DBrecPOI, rows_.pois, kPoiFields.find(pending), pending, text); return;
    case 20: setField(DBrecEvent, rows_.events, kEventFields.find(pending), pending, text); return;
    case 21: setField(DBrecCustomEventType, rows_.eventTypes, kEventTypeFields.find(pending), pending, text); return;
    default: return;
  }
}

void XMLxar::storePoint() {
  if (tripIdRead_)
    store(rows_.punten, DBrecTripDetail);
  else
    waitingPoints_.push_back(DBrecTripDetail);
}

void XMLxar::flushPoints() {
  for (Record& p : waitingPoints_) {
    if (tripIdRead_) p.set(Ritdetailpunten::tripID, sStore1);
    store(rows_.punten, p);
  }
  waitingPoints_.clear();
}

void XMLxar::endElementOf(int tag) {
  const auto close = [this](RecordTable& table, const Record& r, int parent) {
    iXMLfase = parent;
    store(table, r);
  };
  switch (iXMLfase) {
    case 1:
      if (tag == auditfile) {
        storeGeneral();
        bEndTag = true;
      }
      return;
    case 2:
      if (tag == header || tag == ITServiceProvider || tag == employer) iXMLfase = 1;
      return;
    case 4:
      if (tag != driver) return;
      if (DBrecDriver.get(Bestuurders::country).empty()) DBrecDriver.set(Bestuurders::country, "NL");
      close(rows_.bestuurders, DBrecDriver, 3);
      return;
    case 6:
      if (tag == vehicle) close(rows_.voertuigen, DBrecVehicle, 5);
      return;
    case 8:
      if (tag == vehicleSystem) close(rows_.systemen, DBrecVehicleSystem, 7);
      return;
    case 81:
      if (tag == usePeriod) close(rows_.gebruik, DBrecUsePeriod, 71);
      return;
    case 82:
      if (tag == vehicleAndVehicleSystem) close(rows_.koppeling, DBrecVehicleAndSystem, 72);
      return;
    case 12:
      if (tag == start || tag == end) {
        sStartEnd = 0;
      } else if (tag == trip) {
        // Points of a trip without an identifier keep none.
        flushPoints();
        close(rows_.ritten, DBrecTrip, 11);
      }
      return;
    case 16:
      if (tag != point) return;
      iXMLfase = 12;
      storePoint();
      return;
    case 18:
      if (tag == poi) close(rows_.pois, DBrecPOI, 17);
      return;
    case 20:
      if (tag == event) close(rows_.events, DBrecEvent, 19);
      return;
    case 21:
      if (tag == customEventTypeDefinition) close(rows_.eventTypes, DBrecCustomEventType, 19);
      return;
    case 3:
    case 5:
    case 7:
    case 71:
    case 72:
    case 11:
    case 17:
    case 19: {
      static constexpr std::pair<int, int> kLists[] = {{3, drivers},    {5, vehicles},   {7, vehicleSystems},
                                                       {71, usePeriods}, {72, vehicleAndVehicleSystems},
                                                       {11, trips},     {17, pois},      {19, events}};
      for (const auto& [phase, list] : kLists)
        if (phase == iXMLfase && tag == list) iXMLfase = 1;
      return;
    }
    default: return;
  }
}

std::string XMLxar::MissingParts() const {
  std::string missing = MissingRoot("XAR", "<auditfile>");
  if (missing.empty() && !headerRead_)
    missing = "Het bestand bevat geen <header>; het is geen volledige XAR-auditfile.";
  return missing;
}

}  // namespace sorvex::trips
