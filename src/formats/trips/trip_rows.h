/*
 * Holds the column lists of the trip tables as X-macros and expands them into one record table per
 * list. Each list names its columns once, and SVX_TRIP_TABLES names the lists, so the XAR reader
 * can build its row numbers and table specifications from the same source. A new column goes into
 * its list; a new table needs a list called SVX_TRIP_ plus its name and an entry in
 * SVX_TRIP_TABLES. The second argument of X is 1 for distances and odometer counts and 0 for the
 * rest, coordinates included.
 */
#pragma once
// Columns of the trip tables that the XAR reader fills. Values are stored as
// the file gives them; the declared column types decide how.
#include "core/db.h"
#include "formats/xml/record_table.h"

namespace sorvex::trips {

using xmlimport::Record;
using xmlimport::RecordTable;

// X(column, holds a number)
#define SVX_TRIP_Algemeen(X)                                                                    \
  X(fileFormat, 0) X(fileFormatVersion, 0) X(dateTimeCreated, 0) X(reportingType, 0)            \
  X(reportingStartDateTime, 0) X(reportingEndDateTime, 0) X(ITServiceProvider_name, 0)          \
  X(ITServiceProvider_identificationNr, 0) X(employerName, 0) X(registrationNr, 0) X(sofiNr, 0)
#define SVX_TRIP_Bestuurders(X)                                                                             \
  X(driverID, 0) X(fiscalStatusCode, 0) X(bsn, 0) X(initials, 0) X(prefix, 0) X(familyName, 0)              \
  X(streetname, 0) X(number, 0) X(numberExtension, 0) X(locationDescription, 0) X(postalCode, 0) X(city, 0) \
  X(country, 0)
#define SVX_TRIP_Voertuigen(X)                                                                          \
  X(vehicleID, 0) X(vehicleRegistrationNr, 0) X(VIN, 0) X(vehicleRegistrationType, 0) X(vehicleName, 0) \
  X(vehicleMake, 0) X(vehicleModel, 0) X(country, 0)
#define SVX_TRIP_Voertuigsystemen(X)                                                                      \
  X(vehicleSystemID, 0) X(distanceDeterminationType, 0) X(locationDeterminationType, 0) X(productName, 0) \
  X(hardwareDesc, 0) X(hardwareVersion, 0) X(softwareDesc, 0) X(softwareVersion, 0) X(firmwareVersion, 0) \
  X(qualityMark, 0) X(qualityMarkNr, 0) X(qualityMarkCertNr, 0)
// Ties a driver to a vehicle for a period, through the identifiers of both.
#define SVX_TRIP_Gebruiksperioden(X) \
  X(usePeriodID, 0) X(driverID, 0) X(vehicleID, 0) X(usePeriodStartDateTime, 0) X(usePeriodEndDateTime, 0)
// Ties a vehicle to the system built into it, likewise with a start and an end.
#define SVX_TRIP_VoertuigEnSysteem(X) \
  X(vehicleAndVehicleSystemID, 0) X(vehicleID, 0) X(vehicleSystemID, 0) X(startDateTime, 0) X(endDateTime, 0)
// One row holds the trip with both its locations: the start and end columns come in pairs, such as
// startCity and endCity, and the reader picks the side from the element it is in.
#define SVX_TRIP_Ritten(X)                                                                              \
  X(tripID, 0) X(history, 0) X(vehicleID, 0) X(driverID, 0) X(tripRegType, 0) X(tripType, 0)            \
  X(tripMixedIndicator, 0) X(tripCommuteIndicator, 0) X(tripDescription, 0) X(tripDistance, 1)          \
  X(tripStartDateTime, 0) X(tripEndDateTime, 0) X(startStreetname, 0) X(startNumber, 0)                 \
  X(startNumberExtension, 0) X(startPostalCode, 0) X(startCity, 0) X(startRegion, 0) X(startCountry, 0) \
  X(startLocationDescription, 0) X(endStreetname, 0) X(endNumber, 0) X(endNumberExtension, 0)           \
  X(endPostalCode, 0) X(endCity, 0) X(endRegion, 0) X(endCountry, 0) X(endLocationDescription, 0)       \
  X(vehicleOdoMeterCountStart, 1) X(vehicleOdoMeterCountEnd, 1) X(vehicleOdoMeterCountEndDateTime, 0)   \
  X(privateDistance, 1) X(businessDistance, 1) X(commuteDistance, 1) X(deviantIndicator, 0)             \
  X(deviantDistance, 1) X(deviantDescription, 0) X(startPointDateTime, 0) X(startLat, 0) X(startLon, 0) \
  X(startSat, 0) X(startFix, 0) X(startDop, 0) X(startPoiID, 0) X(endPointDateTime, 0) X(endLat, 0)     \
  X(endLon, 0) X(endSat, 0) X(endFix, 0) X(endDop, 0) X(endPoiID, 0) X(changeByUserName, 0)             \
  X(changeDateTime, 0) X(changeDescription, 0) X(vehicleOdoMeterCount, 1)
// The tripID is that of the trip around the point; the point element itself has no such field in
// the reader's table.
#define SVX_TRIP_Ritdetailpunten(X) \
  X(tripID, 0) X(pointDateTime, 0) X(lat, 0) X(lon, 0) X(sat, 0) X(fix, 0) X(dop, 0) X(poiID, 0) X(odo, 1)
#define SVX_TRIP_Pois(X)                                                                             \
  X(poiID, 0) X(poiName, 0) X(poiType, 0) X(startDateTime, 0) X(endDateTime, 0) X(lat, 0) X(lon, 0)  \
  X(driverID, 0) X(streetname, 0) X(number, 0) X(locationDescription, 0) X(postalCode, 0) X(city, 0) \
  X(region, 0) X(country, 0)
// An event of a custom type refers to its row in CustomEventTypes by customEventTypeID.
#define SVX_TRIP_Events(X) \
  X(eventID, 0) X(vehicleSystemID, 0) X(dateTime, 0) X(predefinedEventType, 0) X(customEventTypeID, 0)
#define SVX_TRIP_CustomEventTypes(X) X(customEventTypeID, 0) X(customEventType, 0) X(customEventTypeDescription, 0)

// The tables of the set, each with its list of columns SVX_TRIP_<namespace>.
#define SVX_TRIP_TABLES(T)                                                                              \
  T(Algemeen) T(Bestuurders) T(Voertuigen) T(Voertuigsystemen) T(Gebruiksperioden) T(VoertuigEnSysteem) \
  T(Ritten) T(Ritdetailpunten) T(Pois) T(Events) T(CustomEventTypes)
// Pastes the name onto SVX_TRIP_ to find the column list, so a table and its list must be spelled
// alike.
#define SVX_TRIP_TABLE(ns) SVX_RECORD_TABLE(ns, ns, SVX_TRIP_##ns)
// Declares all tables of the set; their columns are then written as Ritten::tripID and the like.
SVX_TRIP_TABLES(SVX_TRIP_TABLE)

}  // namespace sorvex::trips
