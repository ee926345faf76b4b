#pragma once
// Where the menu bar meets the start-up and the main window. The menu bar is
// made in main_menu_bar.*; until it is set the hook does nothing.
#include <QMainWindow>
#include <memory>
#include <string>

class MainMenuHook {
 public:
  virtual ~MainMenuHook() = default;
  // Installs the menu bar on the main window (before its other attributes).
  virtual void Install(QMainWindow& window) = 0;
  // Sets the check mark of a menu item, by its name.
  virtual void SetChecked(const std::string& item, bool checked) = 0;
  // Re-enables the items by DeclaratiesADF::sADFmainType (RefreshMenuBar).
  virtual void Refresh() = 0;
};

// The hook in force; one that does nothing until the menu bar is set.
MainMenuHook& MainMenuBar();
void SetMainMenuBar(std::shared_ptr<MainMenuHook> hook);
