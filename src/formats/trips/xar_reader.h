#pragma once
// Reader of trip-registration audit files (XAR, class XMLxar). Lists at the
// top of the file hold records (drivers, vehicles, systems, use periods,
// links, trips with their points, points of interest, events); each record
// becomes one row when its element ends. A trip's start and end locations
// fill fixed pairs of columns.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trips/trip_rows.h"
#include "formats/xml/record_reader.h"

namespace sorvex::trips {

using xmlimport::FileState;

class XMLxar : public xmlimport::RecordReader {
 public:
  XMLxar(FileState& file, TripInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  std::string MissingParts() const override;

 private:
  void startTopLevel(int tag);
  void startInList(int tag);
  void field(std::string_view pending, std::string_view text);
  void endElementOf(int tag);
  // The general row is stored once, before the first list of the file.
  void storeGeneral();
  void storePoint();
  void flushPoints();

  TripInserters& rows_;
  Record DBrecAlgemeen, DBrecDriver, DBrecVehicle, DBrecVehicleSystem, DBrecUsePeriod, DBrecVehicleAndSystem,
      DBrecTrip, DBrecTripDetail, DBrecPOI, DBrecEvent, DBrecCustomEventType;
  bool hasGeneral_ = false, generalStored_ = false;
  bool headerRead_ = false;
  std::string sStore1;      // tripID of the open trip
  bool tripIdRead_ = false;  // the open trip gave its tripID
  int sStartEnd = 0;         // the open start (1) or end (2) location of a trip, 0 outside them
  std::vector<Record> waitingPoints_;  // points read before their trip's tripID
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeXarReader(FileState& file);

}  // namespace sorvex::trips
