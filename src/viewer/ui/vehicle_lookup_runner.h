#pragma once
// The registration lookup of a double-clicked licence plate, run off the
// window thread: the viewer shows that it waits and stays responsive, and
// the answer opens on top of it once it arrives on the window thread. A
// viewer closed in the meantime drops the answer.
#include <string>

namespace sorvex::ui {

class ADFWindowDetails;

// Starts the lookup for the viewer; false, and nothing started, while the
// viewer still waits for an earlier one.
bool StartVehicleLookup(ADFWindowDetails& viewer, const std::string& plate);
// True while the viewer waits for a lookup.
bool VehicleLookupBusy(const ADFWindowDetails& viewer);
// Lookups whose worker has not finished yet.
int VehicleLookupsRunning();

}  // namespace sorvex::ui
