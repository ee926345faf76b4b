/*
 * Starts two exports from the menu: one hands a format code to the caller's export job, the other
 * asks for a file and writes the sheet within the same call.
 */
#include "app/export_commands.h"

#include "app/menu_commands.h"
#include "core/user_notifier.h"
#include "database/format_registry.h"
#include "export/planning_sheet.h"

namespace sorvex::app {

bool GdpduAvailable() {
  return static_cast<bool>(database::FormatRegistry::Instance().Writer(database::writecode::kGDPdU));
}

void RunGdpduExport(const std::function<void(const std::string& code)>& runExportJob) {
  // An empty callback gets the same message as a missing writer, so a command that starts no job
  // still answers the user.
  if (!GdpduAvailable() || !runExportJob) {
    Notifier().Message(kNotAvailable);
    return;
  }
  runExportJob(std::string(database::writecode::kGDPdU));
}

void RunPlanningSheetExport(const SaveFileChooser& choose) {
  if (!choose) return;
  jobs::FileDialogSpec request;
  request.title = jobs::kSaveTitle;
  request.typeName = "Excel";
  request.extensions = "xlsx";
  request.suggestedName = "sjabloon.xlsx";
  request.folder = jobs::StartFolder("SaveFolder", false);
  const auto chosen = choose(request);
  if (!chosen) return;
  // Tells the user itself when the sheet cannot be written.
  DECLenFUNCTIES::WriteVisionPlanner(*chosen);
}

}  // namespace sorvex::app
