#pragma once
// The menu commands that only hand over to a window or run of another part
// of the program: the editors, the risk classification, the automated
// exports, the country update, the anonymisation and the manual import.
// Each finds its opener by the window's name; a window that is not built
// yet tells the user so.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::app {

// Openers by window name; each shows its window modally and returns when it
// has closed ("ImportLOOP" runs the whole manual import).
using WindowOpeners = std::map<std::string, std::function<void()>, std::less<>>;

struct WindowCommand {
  std::string_view item;
  std::string_view window;
  bool answer;  // what the handler answers the menu
};

const std::vector<WindowCommand>& WindowCommands();
const WindowCommand* FindWindowCommand(std::string_view item);
bool WindowAvailable(const WindowCommand& command, const WindowOpeners& openers);

// Opens the window. The automated exports get their option form width
// first; after the manual import, whatever its end, the main window is
// brought up to date with the working database.
void RunWindowCommand(const WindowCommand& command, const WindowOpeners& openers,
                      const std::function<void()>& refreshMainWindow);

}  // namespace sorvex::app
