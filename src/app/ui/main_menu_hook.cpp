#include "app/ui/main_menu_hook.h"

namespace {

class NoMenuBar : public MainMenuHook {
 public:
  void Install(QMainWindow&) override {}
  void SetChecked(const std::string&, bool) override {}
  void Refresh() override {}
};

std::shared_ptr<MainMenuHook>& Slot() {
  static std::shared_ptr<MainMenuHook> hook = std::make_shared<NoMenuBar>();
  return hook;
}

}  // namespace

MainMenuHook& MainMenuBar() { return *Slot(); }

void SetMainMenuBar(std::shared_ptr<MainMenuHook> hook) {
  Slot() = hook ? std::move(hook) : std::make_shared<NoMenuBar>();
}
