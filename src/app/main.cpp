// With arguments the program converts on the engine alone (no display);
// with a lone file path, or without arguments, it starts the windows.
#include <filesystem>
#include <iostream>

#include "app/command_line.h"
#include "core/file_size_signal.h"
#include "core/module_state.h"
#include "core/text.h"

#ifdef SORVEX_WITH_UI
#include "app/ui/start_windows.h"
#endif

int main(int argc, char** argv) {
  sorvex::IgnoreFileSizeSignal();
  const std::string text = sorvex::Trim(sorvex::app::sArgumenten(argc, argv));
  if (!text.empty()) {
    if (!sorvex::app::IsFileToOpen(text)) return sorvex::app::RunCommandLine(text, std::cerr);
    // A file opened from the file manager: the windows open it.
    DECLenFUNCTIES::bOpenAppWithFile = true;
    DECLenFUNCTIES::fOpenAppdirect = std::filesystem::absolute(text);
  }
#ifdef SORVEX_WITH_UI
  // The path is ours, not an option for the window system.
  return sorvex::ui::StartWindows(1, argv);
#else
  std::cerr << "Sorvex is zonder vensters gebouwd.\n";
  return sorvex::app::kExitUsage;
#endif
}
