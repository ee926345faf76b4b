#pragma once
// The two exports of "Overige Exports" that the export panel does not
// offer: the German GDPdU archive (an export job) and the Visionplanner
// import sheet (written at once).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "jobs/job_starters.h"

namespace sorvex::app {

// A save dialog: the chosen file, nothing when cancelled.
using SaveFileChooser = std::function<std::optional<std::filesystem::path>(const jobs::FileDialogSpec& request)>;

// Whether a writer of the GDPdU archive is built in.
bool GdpduAvailable();

// The GDPdU export job (save dialog, progress window, error report, the
// folder remembered); without its writer the user is told it is not
// available yet.
void RunGdpduExport(const std::function<void(const std::string& code)>& runExportJob);

// The save dialog of the planning sheet (it starts in the folder last saved
// to and leaves that setting alone), then the sheet; a failure is told.
void RunPlanningSheetExport(const SaveFileChooser& choose);

}  // namespace sorvex::app
