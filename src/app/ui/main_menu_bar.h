#pragma once
// The main window's menu bar, built from the menu tables: every item is a
// QAction named after its item (objectName), submenus are QMenus, and a
// chosen leaf item runs the command bound to its name.
#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/menu_commands.h"
#include "app/settings_switches.h"
#include "app/ui/main_menu_hook.h"

class QtMainMenuBar : public MainMenuHook {
 public:
  // Binds the commands; the services left empty get the windows' own.
  explicit QtMainMenuBar(sorvex::app::MenuServices services = {});
  ~QtMainMenuBar() override;

  // Builds the bar from the tables and gives it to the window.
  void Install(QMainWindow& window) override;
  void SetChecked(const std::string& item, bool checked) override;
  // Enables every item, then lets the loaded kind switch its groups.
  void Refresh() override;

  // The bar last installed (null before the first install or after its
  // window has gone).
  QMenuBar* Bar() const { return bar_; }
  // The item of that name (and index), or null: the menu's entry accessor.
  QAction* Item(std::string_view name, std::optional<std::int64_t> index = std::nullopt) const;
  sorvex::app::MenuCommands& Commands() { return commands_; }
  sorvex::app::MenuMarks& Marks();

 private:
  class MarkAccess;
  void Dispatch(QAction* item);
  struct Entry {
    std::string name;
    std::int64_t index;
    QPointer<QAction> action;
  };

  QPointer<QMenuBar> bar_;
  // Context of every connection to the bar: they end with this object, so
  // a bar that outlives it runs nothing.
  std::unique_ptr<QObject> guard_;
  std::vector<Entry> entries_;
  sorvex::app::MenuCommands commands_;
  std::unique_ptr<MarkAccess> marks_;
};
