#include "app/window_commands.h"

#include "app/menu_commands.h"
#include "export/form_module.h"
#include "core/user_notifier.h"

namespace sorvex::app {

namespace {
constexpr std::string_view kManualImport = "ImportLOOP";
constexpr std::string_view kAutoExport = "WindowAutomatiseren";
constexpr std::string_view kFileInformation = "ADFWindowINFO";
constexpr std::string_view kAnonymise = "WindowANONIEM";
}  // namespace

const std::vector<WindowCommand>& WindowCommands() {
  static const std::vector<WindowCommand> commands{
      {"MImanualImport", kManualImport, false},
      {"MIkobaExternEDITOR", "WindowKOBAeditor", false},
      {"MIRISKcalculation", "WindowRiskScore", false},
      {"MIautoExport", kAutoExport, false},
      {"MEMUrgsADD", "WindowRGSadd", false},
      {"MIzoektermenSetup", "WindowZoektermen", false},
      {"MImappingEDIT", "WindowSETUPeigenMapping", false},
      {"MIGRBsoortEDIT", "WindowACCTP", true},
      {"MIJRNomschEDIT", "WindowJOURNAL", true},
      {"MIcountryFillrelaties", "WindowCountryUpdate", false},
      {"MIadfINFO", "ADFWindowINFO", true},
      {"MIxafANONIEM", "WindowANONIEM", false},
  };
  return commands;
}

const WindowCommand* FindWindowCommand(std::string_view item) {
  for (const auto& c : WindowCommands())
    if (c.item == item) return &c;
  return nullptr;
}

bool WindowAvailable(const WindowCommand& command, const WindowOpeners& openers) {
  const auto it = openers.find(command.window);
  return it != openers.end() && it->second;
}

void RunWindowCommand(const WindowCommand& command, const WindowOpeners& openers,
                      const std::function<void()>& refreshMainWindow) {
  if (!WindowAvailable(command, openers)) {
    Notifier().Message(kNotAvailable);
    return;
  }
  if (command.window == kAutoExport) FormModule::iFormwidth = 390;
  openers.find(command.window)->second();
  // An import, an edited name or identifier, or names made anonymous show in
  // the current-file panel.
  if ((command.window == kManualImport || command.window == kFileInformation || command.window == kAnonymise) &&
      refreshMainWindow)
    refreshMainWindow();
}

}  // namespace sorvex::app
